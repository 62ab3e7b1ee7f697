#pragma once
// What the game reports about the machine it runs on (diagnostics, analytics, support mails).
// Game code takes a SystemInfo value, so tests hand it a made-up one instead of reading the machine.
#include <string>
#include <string_view>
#include <utility>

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

// The engine's service: the machine's information, or a made-up one for tests and scripted runs.
class SystemInfoSource {
public:
    virtual ~SystemInfoSource() = default;
    virtual const SystemInfo& info() const = 0;
};

// Reads the machine once, when made.
class MachineSystemInfo : public SystemInfoSource {
public:
    MachineSystemInfo() : info_(readSystemInfo()) {}
    const SystemInfo& info() const override { return info_; }

private:
    SystemInfo info_;
};

class FixedSystemInfo : public SystemInfoSource {
public:
    explicit FixedSystemInfo(SystemInfo info) : info_(std::move(info)) {}
    const SystemInfo& info() const override { return info_; }
    void set(SystemInfo info) { info_ = std::move(info); }

private:
    SystemInfo info_;
};

// The pieces readSystemInfo is made of, kept separate so their edge cases can be tested.
// Joins the non-empty parts with single spaces.
std::string formatOperatingSystem(std::string_view sysname, std::string_view release,
                                  std::string_view machine);
// Whole megabytes of pages * pageSize; 0 when either is unknown (negative or zero), clamped to int.
int memoryMegabytes(long pages, long pageSize);
// The build's version, "0.0.0" when built without one.
std::string appVersion();

}  // namespace engine
