#pragma once
// Handing memory the process has freed back to the system.
#include <cstddef>

namespace engine {

// Gives the pages of freed heap blocks back to the system. A scene load parses its files and builds
// its objects through large scratch buffers; once they are freed the allocator keeps their pages,
// and the frames that follow fill other parts of the heap, so the process would carry both.
// Returns false where the C library offers no way to do it.
bool returnFreedMemory();

// What the process holds resident now, in bytes (0 where the system does not tell).
std::size_t residentBytes();

}  // namespace engine
