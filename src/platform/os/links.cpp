#include "platform/os/links.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/core/log.h"

namespace engine {
namespace {

bool isControlOrSpace(unsigned char c) { return c <= 0x20 || c == 0x7f; }

// Decodes the UTF-8 sequence that starts at s[i] into *cp and returns its length, or 0 when it is not
// well-formed (a stray continuation byte, a truncated or overlong sequence, a surrogate, past U+10FFFF).
size_t decodeUtf8(std::string_view s, size_t i, char32_t* cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t len;
    char32_t min;
    if (lead >= 0xc2 && lead <= 0xdf) {
        len = 2, min = 0x80, *cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        len = 3, min = 0x800, *cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        len = 4, min = 0x10000, *cp = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        *cp = (*cp << 6) | (byte(i + k) & 0x3f);
    }
    if (*cp < min || *cp > 0x10ffff || (*cp >= 0xd800 && *cp <= 0xdfff)) return 0;
    return len;
}

// C1 controls, and the bidirectional embeddings, overrides and isolates, which can make a link read
// as another one.
bool isHiddenControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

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
// log lines) or be huge, so control characters and non-ASCII bytes are escaped and the length is
// capped.
std::string printable(const std::string& url) {
    constexpr size_t kMaxShown = 200;
    static const char* kHex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    for (; i < url.size() && out.size() < kMaxShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // Bytes of 0x80 and above are escaped too: a bidirectional override would reorder the line.
        if (c < 0x20 || c >= 0x7f) {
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

std::optional<std::string> acceptOrLog(const std::string& url) {
    auto link = openableLink(url);
    if (!link) log::warn("refusing to open link \"", printable(url), "\"");
    return link;
}

// The launcher could not be started: tell the game why, through the report pipe, and end.
[[noreturn]] void failExec(int report) {
    const int e = errno;
    ssize_t written = write(report, &e, sizeof e);
    (void)written;
    _exit(127);
}

// Runs in the grandchild, after fork: async-signal-safe calls only, everything else was prepared before.
// `report` is the close-on-exec end of a pipe: a successful exec closes it unwritten, a failed one
// writes its errno there.
[[noreturn]] void execLauncher(char* const argv[], int fdLimit, int report) {
    // Above the standard descriptors, which are about to be replaced.
    report = fcntl(report, F_DUPFD_CLOEXEC, 3);
    if (report < 0) _exit(127);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull < 0) failExec(report);
    if (dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) failExec(report);
    // The browser may outlive the game; it must not hold on to our log file, database or sockets.
    // The report descriptor closes itself at exec.
    if ((report > 3 && close_range(3, unsigned(report) - 1, 0) != 0) ||
        close_range(unsigned(report) + 1, ~0U, 0) != 0)
        for (int fd = 3; fd < fdLimit; ++fd)
            if (fd != report) close(fd);
    // Ignored signals and the signal mask survive exec; the launcher gets the defaults.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(argv[0], argv);
    failExec(report);
}

}  // namespace

std::optional<std::string> openableLink(const std::string& url) {
    if (url.size() > kMaxLinkBytes) return std::nullopt;
    for (size_t i = 0; i < url.size();) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x80) {
            if (isControlOrSpace(c)) return std::nullopt;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t len = decodeUtf8(url, i, &cp);
        if (len == 0 || isHiddenControl(cp)) return std::nullopt;
        i += len;
    }

    std::string_view rest(url);
    if (startsWithNoCase(rest, "http://"))
        rest.remove_prefix(7);
    else if (startsWithNoCase(rest, "https://"))
        rest.remove_prefix(8);
    else
        return std::nullopt;
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    // A host in other letters than ASCII can pass for another one; only its ASCII (punycode) form is
    // accepted, and the rest of the authority keeps to ASCII with it.
    for (char c : authority)
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;

    static const char* kHex = "0123456789ABCDEF";
    const size_t pathStart = url.size() - rest.size() + authorityEnd;
    std::string out = url.substr(0, pathStart);
    for (size_t i = pathStart; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    if (out.size() > kMaxLinkBytes) return std::nullopt;
    return out;
}

bool isOpenableLink(const std::string& url) { return openableLink(url).has_value(); }

bool RecordingLinkOpener::open(const std::string& url) {
    auto link = acceptOrLog(url);
    if (!link) return false;
    opened.push_back(std::move(*link));
    return true;
}

bool SystemLinkOpener::open(const std::string& url) {
    const auto link = acceptOrLog(url);
    if (!link) return false;

    char* const argv[] = {const_cast<char*>(launcher_.c_str()), const_cast<char*>(link->c_str()), nullptr};
    rlimit lim{};
    int fdLimit = 1024;
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < 65536)
        fdLimit = static_cast<int>(lim.rlim_cur);

    // The launcher's exec reports through this pipe: closed unwritten on success, its errno on failure.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        log::error("cannot start ", launcher_, ": ", std::strerror(errno));
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        const int e = errno;
        close(report[0]);
        close(report[1]);
        log::error("cannot start ", launcher_, ": ", std::strerror(e));
        return false;
    }
    if (child == 0) {
        // The middle process leaves the game's session and exits at once: the launcher is adopted by
        // init, so it never becomes our zombie and we never wait on the browser.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) _exit(1);
        if (grandchild > 0) _exit(0);
        execLauncher(argv, fdLimit, report[1]);
    }
    close(report[1]);

    int status = 0;
    pid_t r;
    do {
        r = waitpid(child, &status, 0);
    } while (r < 0 && errno == EINTR);
    // ECHILD: SIGCHLD is ignored, so the kernel reaped the middle process itself; the pipe still tells.
    const bool middleFailed =
        !(r < 0 && errno == ECHILD) && (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0);

    // Returns once the launcher has exec'd or failed to: the browser itself is never waited for.
    int execError = 0;
    ssize_t n;
    do {
        n = read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (middleFailed) {
        log::error("cannot start ", launcher_, ": the launcher process could not be created");
        return false;
    }
    if (n > 0) {
        log::error("cannot start ", launcher_, ": ",
                   n == ssize_t(sizeof execError) ? std::strerror(execError) : "exec failed");
        return false;
    }
    return true;
}

}  // namespace engine
