#pragma once
// Holes in the heap and resident library code, for tests of handing memory back to the system.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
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

// The kilobytes resident in the executable mappings of the loaded libraries whose path contains
// `name`, as the system counts them page by page; -1 where none is mapped or the system does not tell.
inline long residentCodeKb(const char* name) {
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return -1;
    long kb = -1;
    bool inCode = false;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        char perms[8] = {};
        unsigned long a = 0, b = 0;
        if (std::sscanf(line, "%lx-%lx %7s", &a, &b, perms) == 3) {
            inCode = std::strcmp(perms, "r-xp") == 0 && std::strstr(line, name) != nullptr;
            if (inCode && kb < 0) kb = 0;
            continue;
        }
        long rss = 0;
        if (inCode && std::sscanf(line, "Rss: %ld kB", &rss) == 1) kb += rss;
    }
    std::fclose(f);
    return kb;
}
