/*
 * Gathers a description of the machine and the build into one SystemInfo value, with fallbacks for
 * a failed uname, an unknown memory size and a missing version.
 */
#include "platform/os/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

namespace engine {

std::string formatOperatingSystem(std::string_view sysname, std::string_view release,
                                  std::string_view machine) {
    std::string out;
    for (std::string_view part : {sysname, release, machine}) {
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

int memoryMegabytes(long pages, long pageSize) {
    if (pages <= 0 || pageSize <= 0) return 0;
    constexpr int64_t kMB = 1024 * 1024;
    const int64_t p = pages, s = pageSize;
    // Checked by division, since p * s itself could overflow; a product past INT64_MAX bytes is
    // over 8 million million megabytes, far above INT_MAX.
    if (p > INT64_MAX / s) return INT_MAX;
    // 262144 pages of 4096 bytes give 1024; a remainder below one megabyte is dropped.
    const int64_t mb = p * s / kMB;
    return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

std::string appVersion() {
#ifdef STOPLINE_VERSION
    // An empty definition (project without a version) is treated like none.
    const std::string v = STOPLINE_VERSION;
    if (!v.empty()) return v;
#endif
    return "0.0.0";
}

SystemInfo readSystemInfo() {
    SystemInfo info;
    utsname u{};
    if (uname(&u) == 0)
        info.operatingSystem = formatOperatingSystem(u.sysname, u.release, u.machine);
    else
        info.operatingSystem = "unknown";
    // sysconf returns -1 for a value it cannot determine, which becomes 0 here.
    info.memoryMB = memoryMegabytes(sysconf(_SC_PHYS_PAGES), sysconf(_SC_PAGESIZE));
    info.appVersion = appVersion();
    info.appIdentifier = kAppIdentifier;
    return info;
}

}  // namespace engine
