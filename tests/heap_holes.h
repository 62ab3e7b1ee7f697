#pragma once
// Holes in the heap, for tests of handing freed memory back to the system.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Whether this build's allocator is the C library's own (a sanitizer brings its own heap).
inline constexpr bool kPlainHeap =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// Like a scene load's scratch: many mid-sized blocks, written, then freed, with a block still in use
// after them, so the freed stretch lies inside the heap and not at its end. Returns the pin.
inline std::unique_ptr<char[]> leaveA32MegabyteHole() {
    constexpr size_t kBlock = 16 * 1024, kBlocks = 2048;
    std::vector<std::unique_ptr<char[]>> scratch;
    for (size_t i = 0; i <= kBlocks; ++i) {
        scratch.emplace_back(new char[kBlock]);
        std::fill_n(scratch.back().get(), kBlock, char(i));
        // The blocks escape, so the compiler cannot leave out the allocations it sees freed unread.
        asm volatile("" : : "r"(scratch.back().get()) : "memory");
    }
    // The last block, taken from the heap's end after all the others, stays: the hole lies below it.
    std::unique_ptr<char[]> pin = std::move(scratch.back());
    scratch.clear();
    return pin;
}
