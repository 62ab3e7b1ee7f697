#include "platform/os/data_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/log.h"

namespace engine {
namespace {

std::string join(std::string base, const char* leaf) {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base.empty() || base.back() != '/') base += '/';
    return base + leaf;
}

// $HOME, or the password database when HOME is unset (e.g. started from a service manager).
std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    return {};
}

}  // namespace

std::string resolveDataDir(const std::string& overrideDir) {
    if (!overrideDir.empty()) return overrideDir;
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return join(xdg, "stopline");
    const std::string home = homeDir();
    if (home.empty()) {
        log::warn("no home directory known; keeping data in the current directory");
        return ".local/share/stopline";
    }
    return join(home, ".local/share/stopline");
}

bool ensureDirectory(const std::string& dir) {
    if (dir.empty()) {
        log::error("cannot create directory: no path given");
        return false;
    }
    // Walk the path one component at a time; "a//b/" and a trailing slash are fine.
    size_t pos = 0;
    while (pos < dir.size()) {
        size_t end = dir.find('/', pos);
        if (end == std::string::npos) end = dir.size();
        if (end == pos) {  // leading or doubled slash
            pos = end + 1;
            continue;
        }
        const std::string prefix = dir.substr(0, end);
        pos = end + 1;
        if (mkdir(prefix.c_str(), 0700) == 0) {
            // mkdir is subject to the umask; created directories are meant to be exactly 0700.
            chmod(prefix.c_str(), 0700);
            continue;
        }
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        log::error("cannot create directory ", dir, ": ", prefix, ": ",
                   err == EEXIST ? "exists and is not a directory" : std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace engine
