#include "platform/core/memory.h"

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace engine {

bool returnFreedMemory() {
#if defined(__GLIBC__)
    // Besides shrinking the heap's top, this releases the whole pages inside free blocks.
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

std::size_t residentBytes() {
#if defined(__linux__)
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long size = 0, resident = 0;
    int read = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    return std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

}  // namespace engine
