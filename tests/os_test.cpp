#include "platform/os/os.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// TZ is only read again by tzset(), so it is called after setting and after restoring.
class ScopedTz {
public:
    explicit ScopedTz(const char* tz) : env_(std::make_unique<ScopedEnv>("TZ", tz)) { tzset(); }
    ~ScopedTz() {
        env_.reset();
        tzset();
    }

private:
    std::unique_ptr<ScopedEnv> env_;
};

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "stopline-os-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class OsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::setStderr(false);
        log::clearHistory();
    }
};

// ---- local clock ----

std::string show(const LocalDateTime& t) {
    return ::testing::PrintToString(std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second});
}

struct DayCase {
    LocalDateTime t;
    int expected;  // datetime.date(y, m, d).toordinal() - 1
};

TEST_F(OsTest, DayNumberMatchesKnownDates) {
    const DayCase cases[] = {
        {{1, 1, 1, 0, 0, 0}, 0},
        {{1, 12, 31, 0, 0, 0}, 364},
        {{2, 1, 1, 0, 0, 0}, 365},
        {{4, 3, 1, 0, 0, 0}, 1155},      // year 4 is the first leap year
        {{100, 3, 1, 0, 0, 0}, 36218},   // 100 is not
        {{400, 3, 1, 0, 0, 0}, 145791},  // 400 is
        {{1900, 2, 28, 0, 0, 0}, 693653},
        {{1900, 3, 1, 0, 0, 0}, 693654},  // no Feb 29 in 1900
        {{1970, 1, 1, 0, 0, 0}, 719162},
        {{2000, 1, 1, 0, 0, 0}, 730119},
        {{2000, 2, 29, 0, 0, 0}, 730178},
        {{2000, 3, 1, 0, 0, 0}, 730179},
        {{2024, 2, 29, 0, 0, 0}, 738944},
        {{2024, 3, 1, 0, 0, 0}, 738945},
        {{2026, 12, 22, 0, 0, 0}, 739971},
        {{2026, 12, 22, 23, 59, 59}, 739971},  // the time of day never rounds up to the next day
        {{9999, 12, 31, 23, 59, 59}, 3652058},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.t));
        EXPECT_EQ(dayNumber(c.t), c.expected);
    }
}

struct TickCase {
    LocalDateTime t;
    int64_t expected;  // (datetime(...) - datetime(1, 1, 1)) // timedelta(microseconds=1) * 10
};

TEST_F(OsTest, TicksCountTenMillionPerSecond) {
    const TickCase cases[] = {
        {{1, 1, 1, 0, 0, 0}, 0},
        {{1, 1, 1, 0, 0, 1}, 10'000'000},
        {{1970, 1, 1, 0, 0, 0}, 621355968000000000},
        {{2000, 1, 1, 12, 34, 56}, 630823268960000000},
        {{2026, 12, 22, 23, 59, 59}, 639335807990000000},
        {{9999, 12, 31, 23, 59, 59}, 3155378975990000000},  // past 32 bits everywhere: no int overflow
        {{2025, 13, 1, 0, 0, 0}, 639028224000000000},       // carries into 2026-01-01
        {{2026, 1, 1, 0, 60, 0}, 639028224000000000 + 3600 * kTicksPerSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.t));
        EXPECT_EQ(ticksSinceYearOne(c.t), c.expected);
    }
}

TEST_F(OsTest, FixedClockReturnsWhatItWasSetTo) {
    FixedLocalClock fixed({2026, 12, 22, 8, 30, 0});
    const LocalClock& clock = fixed;
    EXPECT_EQ(clock.now(), (LocalDateTime{2026, 12, 22, 8, 30, 0}));
    fixed.set({2027, 1, 1, 0, 0, 1});
    EXPECT_EQ(clock.now(), (LocalDateTime{2027, 1, 1, 0, 0, 1}));
    EXPECT_EQ(dayNumber(clock.now()) - dayNumber({2026, 12, 22, 0, 0, 0}), 10);
}

// In UTC the local clock must agree with time(): catches a wrong year or month base.
TEST_F(OsTest, SystemClockAgreesWithTimeInUtc) {
    ScopedTz tz("UTC");
    constexpr int64_t kUnixEpochTicks = 621355968000000000;
    const int64_t before = std::time(nullptr);
    const LocalDateTime now = SystemLocalClock().now();
    const int64_t after = std::time(nullptr);
    const int64_t seconds = (ticksSinceYearOne(now) - kUnixEpochTicks) / kTicksPerSecond;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

// A zone without daylight saving, nine hours ahead of UTC: the clock reports local, not UTC, time.
TEST_F(OsTest, SystemClockReportsLocalTime) {
    ScopedTz tz("STL-9");
    constexpr int64_t kUnixEpochTicks = 621355968000000000;
    const int64_t before = std::time(nullptr);
    const LocalDateTime now = SystemLocalClock().now();
    const int64_t after = std::time(nullptr);
    const int64_t seconds = (ticksSinceYearOne(now) - kUnixEpochTicks) / kTicksPerSecond - 9 * 3600;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

// ---- system information ----

TEST_F(OsTest, OperatingSystemJoinsTheNonEmptyParts) {
    struct Case {
        const char *sysname, *release, *machine, *expected;
    };
    const Case cases[] = {
        {"Linux", "6.1.0", "x86_64", "Linux 6.1.0 x86_64"},
        {"Linux", "", "aarch64", "Linux aarch64"},
        {"", "6.1.0", "", "6.1.0"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatOperatingSystem(c.sysname, c.release, c.machine), c.expected);
    }
}

TEST_F(OsTest, MemoryIsWholeMegabytesAndZeroWhenUnknown) {
    struct Case {
        long pages, pageSize;
        int expected;
    };
    const Case cases[] = {
        {262144, 4096, 1024},    // 1 GiB
        {262143, 4096, 1023},    // rounds down
        {255, 4096, 0},          // under a megabyte
        {4194304, 4096, 16384},  // 16 GiB: pages * size is past 32 bits
        {-1, 4096, 0},           // sysconf failed
        {262144, -1, 0},
        {0, 4096, 0},
        {LONG_MAX, 4096, INT_MAX},  // would overflow the multiplication
        {LONG_MAX / 4096, 4096, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pages << " x " << c.pageSize);
        EXPECT_EQ(memoryMegabytes(c.pages, c.pageSize), c.expected);
    }
}

TEST_F(OsTest, ReadsThisMachine) {
    const SystemInfo info = readSystemInfo();
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(info.operatingSystem, std::string(u.sysname) + " " + u.release + " " + u.machine);
    EXPECT_GT(info.memoryMB, 0);
    EXPECT_EQ(info.appIdentifier, "com.stopline.game");
#ifdef STOPLINE_VERSION
    EXPECT_EQ(info.appVersion, std::string(STOPLINE_VERSION).empty() ? "0.0.0" : STOPLINE_VERSION);
#else
    EXPECT_EQ(info.appVersion, "0.0.0");
#endif
}

// ---- links ----

TEST_F(OsTest, OnlyPlainWebLinksAreOpenable) {
    struct Case {
        std::string url;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/path?q=1&r=2#frag", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"HtTp://example.com:8080/", true},
        {"https://player@example.com/", true},
        {"https://[::1]:8443/", true},
        {"https://example.com?x=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"https://", false},
        {"http://", false},
        {"https:///path", false},  // no host
        {"https://:443/", false},
        {"https://player@/", false},
        {"https://[]/", false},
        {"https://[::1", false},
        {"http://exa mple.com", false},
        {" https://example.com", false},
        {"https://example.com/\nInjected: yes", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {std::string("https://example.com/\0x", 22), false},
        {"-rf", false},
        {"ftp://x", false},
        {"httpx://example.com", false},
        {"https:example.com", false},
        {"https:/example.com", false},
        {"mailto:driver@example.com", false},
        {"data:text/html,hi", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.url));
        EXPECT_EQ(isOpenableLink(c.url), c.openable);
    }
}

// What the launcher is handed: bytes of 0x80 and above after the host percent-encoded; refused are
// C1 controls, bidirectional overrides and isolates, malformed UTF-8, non-ASCII hosts and links past
// 8 KiB once encoded.
TEST_F(OsTest, LinksReachTheLauncherAsAsciiOrNotAtAll) {
    const std::string base = "https://example.com/";
    struct Case {
        std::string url;
        std::optional<std::string> handed;
    };
    const Case cases[] = {
        {"https://example.com/stra\xc3\x9f"
         "e?q=\xc3\xbc#\xe2\x82\xac",
         "https://example.com/stra%C3%9Fe?q=%C3%BC#%E2%82%AC"},
        {"https://example.com?\xf0\x9f\x9a\x8c", "https://example.com?%F0%9F%9A%8C"},
        {"https://example.com/\xc2\xa0", "https://example.com/%C2%A0"},         // no-break space: U+00A0
        {"https://example.com/\xe2\x81\xaa", "https://example.com/%E2%81%AA"},  // U+206A, past the isolates
        {"https://xn--exmple-cua.com/", "https://xn--exmple-cua.com/"},
        {"https://ex\xc3\xa4mple.com/", std::nullopt},
        {"https://pl\xc3\xa4yer@example.com/", std::nullopt},
        {"https://example.com:\xd9\xa8/", std::nullopt},
        {"https://example.com/\xc2\x80", std::nullopt},  // C1: U+0080 ... U+009F
        {"https://example.com/\xc2\x85", std::nullopt},
        {"https://example.com/\xc2\x9f", std::nullopt},
        {"https://example.com/\xe2\x80\xaa", std::nullopt},  // U+202A ... U+202E
        {"https://example.com/?\xe2\x80\xae"
         "exe.txt",
         std::nullopt},
        {"https://example.com/\xe2\x81\xa6", std::nullopt},  // U+2066 ... U+2069
        {"https://example.com/#\xe2\x81\xa9", std::nullopt},
        {"https://example.com/\x85", std::nullopt},              // a lone continuation byte
        {"https://example.com/\xc0\xaf", std::nullopt},          // overlong
        {"https://example.com/\xed\xa0\x80", std::nullopt},      // a surrogate
        {"https://example.com/\xe2\x80", std::nullopt},          // cut short
        {"https://example.com/\xf4\x90\x80\x80", std::nullopt},  // past U+10FFFF
        {base + std::string(kMaxLinkBytes - base.size(), 'a'),
         base + std::string(kMaxLinkBytes - base.size(), 'a')},
        {base + std::string(kMaxLinkBytes - base.size() + 1, 'a'), std::nullopt},
        {base + std::string(kMaxLinkBytes - base.size() - 2, 'a') + "\xc3\xbc",
         std::nullopt},  // 6 once encoded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.url.substr(0, 60)));
        EXPECT_EQ(openableLink(c.url), c.handed);
        EXPECT_EQ(isOpenableLink(c.url), c.handed.has_value());
    }
    RecordingLinkOpener recording;
    EXPECT_TRUE(recording.open(cases[0].url));
    EXPECT_EQ(recording.opened, std::vector<std::string>{*cases[0].handed});
}

TEST_F(OsTest, RecordingOpenerRecordsGoodLinksInOrder) {
    RecordingLinkOpener opener;
    LinkOpener& links = opener;
    EXPECT_TRUE(links.open("https://example.com/store"));
    EXPECT_TRUE(links.open("HTTP://example.com/credits"));
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"https://example.com/store", "HTTP://example.com/credits"}));
    EXPECT_TRUE(log::history().empty());
}

// Both openers refuse the same way: false, nothing recorded or started, exactly one log line that
// cannot be split into more lines by what the link contains.
TEST_F(OsTest, OpenersRefuseBadLinksWithOneLogLine) {
    const std::string bad[] = {"file:///etc/passwd",
                               "javascript:alert(1)",
                               "",
                               "-rf",
                               "https://example.com/\nerror: forged line",
                               "https://",
                               std::string(5000, 'x'),
                               "https://example.com/\xe2\x80\xae\nerror: forged line",
                               "https://example.com/" + std::string(kMaxLinkBytes, 'a')};
    RecordingLinkOpener recording;
    SystemLinkOpener system("stopline-launcher-that-does-not-exist");
    LinkOpener* openers[] = {&recording, &system};
    for (LinkOpener* opener : openers) {
        for (const auto& url : bad) {
            SCOPED_TRACE(::testing::PrintToString(url.substr(0, 60)));
            log::clearHistory();
            EXPECT_FALSE(opener->open(url));
            ASSERT_EQ(log::history().size(), 1u);
            EXPECT_EQ(log::history()[0].find('\n'), std::string::npos);
            EXPECT_LT(log::history()[0].size(), 400u);
        }
    }
    EXPECT_TRUE(recording.opened.empty());
}

// Children of this process, as the kernel lists them; empty set when the kernel does not offer the list.
std::optional<std::set<pid_t>> childProcesses() {
    std::error_code ec;
    std::set<pid_t> out;
    bool any = false;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        if (!in) continue;
        any = true;
        pid_t pid;
        while (in >> pid) out.insert(pid);
    }
    if (ec || !any) return std::nullopt;
    return out;
}

// Reads a file the launcher stand-in writes in one rename; the launcher runs detached, so we poll.
// The bound is generous: it only stops a broken build from hanging the suite.
std::optional<std::vector<std::string>> awaitLines(const fs::path& file) {
    for (int i = 0; i < 2000; ++i) {
        if (fs::exists(file)) {
            std::ifstream in(file);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

bool bitSet(const std::string& hexMask, int signal) {
    return (std::stoull(hexMask, nullptr, 16) >> (signal - 1)) & 1u;
}

// The game may ignore SIGPIPE (networking) and block signals in its threads; the launcher gets neither.
class ScopedSignalState {
public:
    ScopedSignalState() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ign, &oldPipe_);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &block, &oldMask_);
    }
    ~ScopedSignalState() {
        sigaction(SIGPIPE, &oldPipe_, nullptr);
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }

private:
    struct sigaction oldPipe_ {};
    sigset_t oldMask_{};
};

// Points the standard descriptors at a file for a while, so that the launcher's /dev/null cannot come
// from whatever the test runner happened to give us.
class ScopedStdio {
public:
    explicit ScopedStdio(const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        for (int i = 0; i < 3; ++i) {
            saved_[i] = fcntl(i, F_DUPFD_CLOEXEC, 3);
            dup2(fd, i);
        }
        close(fd);
    }
    ~ScopedStdio() {
        for (int i = 0; i < 3; ++i) {
            dup2(saved_[i], i);
            close(saved_[i]);
        }
    }

private:
    int saved_[3];
};

TEST_F(OsTest, SystemOpenerStartsTheLauncherDetachedWithTheLinkAsOneArgument) {
    const auto childrenBefore = childProcesses();
    if (!childrenBefore) GTEST_SKIP() << "kernel does not list child processes";
    TempDir dir;
    const fs::path seen = dir.path() / "seen";
    const fs::path launcher = dir.path() / "launcher";
    const fs::path release = dir.path() / "release";
    const fs::path done = dir.path() / "done";
    // A descriptor the game has open without close-on-exec (a log file, a database).
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    {
        std::ofstream script(launcher);
        script << "#!/bin/sh\n"
                  "fd0=$(readlink /proc/$$/fd/0)\n"
                  "fd1=$(readlink /proc/$$/fd/1)\n"
                  "fd2=$(readlink /proc/$$/fd/2)\n"
                  "if [ -e /proc/$$/fd/"
               << leaked
               << " ]; then fd=open; else fd=closed; fi\n"
                  "stat=$(cat /proc/$$/stat)\n"
                  "ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                  "blk=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)\n"
                  "printf '%s\\n' \"$#\" \"$1\" \"$fd0\" \"$fd1\" \"$fd2\" \"$fd\" \"$stat\" \"$ign\" "
                  "\"$blk\" > "
               << seen
               << ".tmp\n"
                  "mv "
               << seen << ".tmp " << seen
               << "\n"
                  // Stay running until the test lets go, like a browser would: open() must not wait for it.
                  "i=0\n"
                  "while [ ! -e "
               << release
               << " ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n"
                  "if [ -e "
               << release << " ]; then echo released; else echo waited; fi > " << done
               << ".tmp\n"
                  "mv "
               << done << ".tmp " << done << "\n";
    }
    fs::permissions(launcher, fs::perms::owner_all);

    // Quotes, $(...), backticks and ; would all do something if a shell saw the link.
    const std::string url = "https://example.com/a?b=1&c=$(touch${IFS}pwned);'\"`id`|*";
    ASSERT_TRUE(isOpenableLink(url));
    bool opened;
    {
        ScopedSignalState signals;
        ScopedStdio stdio(dir.path() / "stdio");
        opened = SystemLinkOpener(launcher.string()).open(url);
    }
    close(leaked);
    std::ofstream(release).put('\n');
    EXPECT_TRUE(opened);
    EXPECT_TRUE(log::history().empty());
    // The middle process was reaped before open() returned and the launcher is not our child.
    EXPECT_EQ(childProcesses(), childrenBefore);

    const auto lines = awaitLines(seen);
    ASSERT_TRUE(lines) << "launcher never ran";
    ASSERT_EQ(lines->size(), 9u);
    EXPECT_EQ((*lines)[0], "1");
    EXPECT_EQ((*lines)[1], url);
    EXPECT_EQ((*lines)[2], "/dev/null");
    EXPECT_EQ((*lines)[3], "/dev/null");
    EXPECT_EQ((*lines)[4], "/dev/null");
    EXPECT_EQ((*lines)[5], "closed");
    // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...; comm is "launcher", without spaces.
    std::istringstream stat((*lines)[6]);
    std::string pid, comm, state;
    long ppid = 0, pgrp = 0, session = 0;
    stat >> pid >> comm >> state >> ppid >> pgrp >> session;
    EXPECT_NE(ppid, getpid());
    EXPECT_NE(session, getsid(0));
    EXPECT_FALSE(bitSet((*lines)[7], SIGPIPE));
    EXPECT_FALSE(bitSet((*lines)[8], SIGUSR1));
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_EQ(awaitLines(done), std::vector<std::string>{"released"});
}

// A launcher that cannot be started is reported, though it fails in the detached grandchild.
TEST_F(OsTest, SystemOpenerReportsALauncherThatCannotStart) {
    const auto childrenBefore = childProcesses();
    TempDir dir;
    const fs::path notExecutable = dir.path() / "launcher";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    for (const std::string& launcher :
         {std::string("stopline-launcher-that-does-not-exist"), notExecutable.string()}) {
        SCOPED_TRACE(launcher);
        log::clearHistory();
        EXPECT_FALSE(SystemLinkOpener(launcher).open("https://example.com"));
        ASSERT_EQ(log::history().size(), 1u);
        EXPECT_NE(log::history()[0].find("cannot start " + launcher), std::string::npos) << log::history()[0];
    }
    EXPECT_EQ(childProcesses(), childrenBefore);
}

// With SIGCHLD ignored the kernel reaps the middle process itself and waitpid reports ECHILD; the
// launcher's start is still known.
TEST_F(OsTest, SystemOpenerWorksWhenChildSignalsAreIgnored) {
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGCHLD, &ign, &old);
    const bool opened = SystemLinkOpener("true").open("https://example.com");
    const bool missing =
        SystemLinkOpener("stopline-launcher-that-does-not-exist").open("https://example.com");
    sigaction(SIGCHLD, &old, nullptr);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(missing);
    EXPECT_EQ(log::history().size(), 1u);
}

// ---- data directory ----

TEST_F(OsTest, DataDirFollowsOverrideThenXdgThenHome) {
    struct Case {
        std::string overrideDir;
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/stopline", "/xdg", "/home/driver", "/srv/stopline"},
        {"relative/data", std::nullopt, "/home/driver", "relative/data"},  // taken as given
        {"", "/xdg/share", "/home/driver", "/xdg/share/stopline"},
        {"", "/xdg/share/", "/home/driver", "/xdg/share/stopline"},
        {"", "/", "/home/driver", "/stopline"},
        {"", "xdg/share", "/home/driver", "/home/driver/.local/share/stopline"},  // relative: ignored
        {"", "", "/home/driver", "/home/driver/.local/share/stopline"},
        {"", std::nullopt, "/home/driver", "/home/driver/.local/share/stopline"},
        {"", std::nullopt, "/home/driver/", "/home/driver/.local/share/stopline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "override=" << c.overrideDir << " xdg=" << c.xdg.value_or("(unset)")
                     << " home=" << c.home.value_or("(unset)"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(resolveDataDir(c.overrideDir), c.expected);
    }
}

// Without HOME the account's home directory from the password database is used.
TEST_F(OsTest, DataDirWithoutHomeUsesTheAccount) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    const passwd* pw = getpwuid(getuid());
    std::string accountHome = pw && pw->pw_dir ? pw->pw_dir : "";
    while (accountHome.size() > 1 && accountHome.back() == '/') accountHome.pop_back();
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
        ScopedEnv env("HOME", home);
        log::clearHistory();
        if (accountHome.empty()) {
            EXPECT_EQ(resolveDataDir(""), ".local/share/stopline");
            EXPECT_EQ(log::history().size(), 1u);
        } else {
            EXPECT_EQ(resolveDataDir(""), (fs::path(accountHome) / ".local/share/stopline").string());
            EXPECT_TRUE(log::history().empty());
        }
    }
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

private:
    mode_t old_;
};

mode_t modeOf(const fs::path& p) {
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Created directories are 0700 whatever the umask (0277 would leave them unwritable and stop the next
// level); directories that already existed keep their mode.
TEST_F(OsTest, EnsureDirectoryCreatesParentsAs0700) {
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
        SCOPED_TRACE(::testing::Message() << "umask " << std::oct << mask);
        TempDir dir;
        const fs::path existing = dir.path() / "existing";
        ASSERT_EQ(mkdir(existing.c_str(), 0755), 0);
        ASSERT_EQ(chmod(existing.c_str(), 0755), 0);
        log::clearHistory();
        {
            ScopedUmask um(mask);
            EXPECT_TRUE(ensureDirectory((existing / "a/b/c").string()));
        }
        EXPECT_TRUE(log::history().empty());
        EXPECT_EQ(modeOf(existing), mode_t{0755});
        for (const char* sub : {"a", "a/b", "a/b/c"}) {
            SCOPED_TRACE(sub);
            EXPECT_TRUE(fs::is_directory(existing / sub));
            EXPECT_EQ(modeOf(existing / sub), mode_t{0700});
        }
    }
}

TEST_F(OsTest, EnsureDirectoryAcceptsExistingAndOddlySpelledPaths) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    const std::pair<std::string, const char*> cases[] = {
        {"", "."},  // the temp directory itself
        {"/", "."},          {"/x/", "x"},          {"//y//z", "y/z"},
        {"/./w/./v", "w/v"}, {"/link/u", "real/u"},  // through a symlink to a directory
    };
    for (const auto& [suffix, created] : cases) {
        SCOPED_TRACE(suffix);
        log::clearHistory();
        EXPECT_TRUE(ensureDirectory(dir.path().string() + suffix));
        EXPECT_TRUE(fs::is_directory(dir.path() / created));
        EXPECT_TRUE(log::history().empty());
    }
}

TEST_F(OsTest, EnsureDirectoryFailsWithOneLogLine) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "not a directory";
    const std::string cases[] = {
        "",
        (dir.path() / "file").string(),       // the directory itself is a file
        (dir.path() / "file/save").string(),  // a parent is a file
        (dir.path() / "file/a/b").string(),
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        log::clearHistory();
        EXPECT_FALSE(ensureDirectory(path));
        EXPECT_EQ(log::history().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "file/a"));
}

}  // namespace
}  // namespace engine
