#pragma once
// What the game reports about the machine it runs on (diagnostics, analytics, support mails).
// Game code takes a SystemInfo value, so tests hand it a made-up one instead of reading the machine.
#include <string>
#include <string_view>

namespace engine {

struct SystemInfo {
    std::string operatingSystem;  // e.g. "Linux 6.1.0-18-amd64 x86_64"
    int memoryMB = 0;             // physical memory; 0 when unknown
    std::string appVersion;
    std::string appIdentifier;
};

inline constexpr const char* kAppIdentifier = "com.stopline.game";

// Reads the real machine: uname, sysconf and the build's version.
SystemInfo readSystemInfo();

// The pieces readSystemInfo is made of, kept separate so their edge cases can be tested.
// Joins the non-empty parts with single spaces.
std::string formatOperatingSystem(std::string_view sysname, std::string_view release,
                                  std::string_view machine);
// Whole megabytes of pages * pageSize; 0 when either is unknown (negative or zero), clamped to int.
int memoryMegabytes(long pages, long pageSize);
// The build's version, "0.0.0" when built without one.
std::string appVersion();

}  // namespace engine
