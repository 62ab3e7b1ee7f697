#include "platform/core/memory.h"

#include <cstdint>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>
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

#if defined(__linux__)
namespace {

// A library with text relocations has had its code written to at load: those pages are the process's
// own copy and must stay.
bool hasTextRelocations(const dl_phdr_info& lib) {
    for (int i = 0; i < lib.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = lib.dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(lib.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
    }
    return false;
}

struct CodeRelease {
    std::string_view name;
    uintptr_t page = 0;
    std::size_t released = 0;
};

int releaseCodeOf(dl_phdr_info* lib, size_t, void* data) {
    auto& job = *static_cast<CodeRelease*>(data);
    if (!lib->dlpi_name || std::string_view(lib->dlpi_name).find(job.name) == std::string_view::npos) return 0;
    if (hasTextRelocations(*lib)) return 0;
    for (int i = 0; i < lib->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = lib->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X) || (ph.p_flags & PF_W)) continue;
        // Whole pages inside the segment only: a page it shares with a neighbouring one keeps.
        uintptr_t begin = lib->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
        begin = (begin + job.page - 1) & ~(job.page - 1);
        end &= ~(job.page - 1);
        if (end <= begin) continue;
        // The loader's lock is held while this runs, so the library cannot go away under it.
        if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0) job.released += end - begin;
    }
    return 0;
}

}  // namespace
#endif

std::size_t releaseLibraryCode(std::string_view fileNamePart) {
#if defined(__linux__)
    if (fileNamePart.empty()) return 0;
    CodeRelease job{fileNamePart, uintptr_t(sysconf(_SC_PAGESIZE)), 0};
    dl_iterate_phdr(releaseCodeOf, &job);
    return job.released;
#else
    (void)fileNamePart;
    return 0;
#endif
}

std::uint64_t threadPageFaults() {
#if defined(__linux__) && defined(RUSAGE_THREAD)
    rusage use{};
    if (getrusage(RUSAGE_THREAD, &use) != 0) return 0;
    return std::uint64_t(use.ru_minflt) + std::uint64_t(use.ru_majflt);
#else
    return 0;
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
