#include "platform/os/links.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/core/log.h"

namespace engine {
namespace {

bool isControlOrSpace(unsigned char c) { return c <= 0x20 || c == 0x7f; }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The link as it may appear in the log: a refused link can hold newlines (which would forge extra
// log lines) or be huge, so control characters are escaped and the length is capped.
std::string printable(const std::string& url) {
    constexpr size_t kMaxShown = 200;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    for (; i < url.size() && out.size() < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (i < url.size()) out += "...";
    return out;
}

bool acceptOrLog(const std::string& url) {
    if (isOpenableLink(url)) return true;
    log::warn("refusing to open link \"", printable(url), "\"");
    return false;
}

// Runs in the grandchild, after fork: async-signal-safe calls only, everything else was prepared before.
[[noreturn]] void execLauncher(char* const argv[], int fdLimit) {
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull < 0) _exit(127);
    if (dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(127);
    // The browser may outlive the game; it must not hold on to our log file, database or sockets.
    if (close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < fdLimit; ++fd) close(fd);
    // Ignored signals and the signal mask survive exec; the launcher gets the defaults.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv);
    _exit(127);  // launcher missing: fail quietly, nobody is waiting for us
}

}  // namespace

bool isOpenableLink(const std::string& url) {
    for (char c : url)
        if (isControlOrSpace(static_cast<unsigned char>(c))) return false;
    std::string_view rest(url);
    if (startsWithNoCase(rest, "http://"))
        rest.remove_prefix(7);
    else if (startsWithNoCase(rest, "https://"))
        rest.remove_prefix(8);
    else
        return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return !host.empty();
}

bool RecordingLinkOpener::open(const std::string& url) {
    if (!acceptOrLog(url)) return false;
    opened.push_back(url);
    return true;
}

bool SystemLinkOpener::open(const std::string& url) {
    if (!acceptOrLog(url)) return false;

    char* const argv[] = {const_cast<char*>(launcher_.c_str()), const_cast<char*>(url.c_str()), nullptr};
    rlimit lim{};
    int fdLimit = 1024;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 65536)
        fdLimit = static_cast<int>(lim.rlim_cur);

    const pid_t child = fork();
    if (child < 0) {
        log::error("cannot start ", launcher_, ": ", std::strerror(errno));
        return false;
    }
    if (child == 0) {
        // The middle process leaves the game's session and exits at once: the launcher is adopted by
        // init, so it never becomes our zombie and we never wait on the browser.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) _exit(1);
        if (grandchild > 0) _exit(0);
        execLauncher(argv, fdLimit);
    }

    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    // ECHILD: SIGCHLD is ignored, so the kernel reaped the middle process itself; it had nothing to report.
    if (r < 0 && errno == ECHILD) return true;
    if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        log::error("cannot start ", launcher_, ": the launcher process could not be created");
        return false;
    }
    return true;
}

}  // namespace engine
