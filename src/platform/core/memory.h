#pragma once
// Handing memory back to the system: freed heap and idle library code; and what the process holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

// Gives the pages of freed heap blocks back to the system. A scene load parses its files and builds
// its objects through large scratch buffers; once they are freed the allocator keeps their pages,
// and the frames that follow fill other parts of the heap, so the process would carry both.
// Returns false where the C library offers no way to do it.
bool returnFreedMemory();

// Drops the resident pages of the machine code of every loaded library whose file name contains
// `fileNamePart`; the system maps them in again from the file (still in its cache) when that code next
// runs. For code that runs in bursts and lies idle between them: a software GL driver's shader compiler
// runs only while the driver meets new state, and leaves tens of megabytes of its code resident after.
// Only segments that are executable and never writable are touched, so no data can be lost. Returns
// the bytes dropped; 0 where no such library is loaded or the system offers no way to do it.
std::size_t releaseLibraryCode(std::string_view fileNamePart);

// Page faults the calling thread has taken so far, minor and major (0 where the system does not tell):
// a rise of hundreds between two points means the thread touched megabytes of memory it had not used.
std::uint64_t threadPageFaults();

// What the process holds resident now, in bytes (0 where the system does not tell).
std::size_t residentBytes();

}  // namespace engine
