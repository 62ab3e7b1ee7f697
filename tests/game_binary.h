#pragma once
// Runs the game binary as a child process, the way the end-to-end tests drive it: a scratch directory
// of the test's own, the arguments, an optional script, and what the run printed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

using Lines = std::vector<std::string>;

// A directory named after the running test and this process (CTest runs a file's tests in parallel
// processes), removed when the test ends. Made at once unless `create` is false, for tests that check
// what the game itself makes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& stem, bool create = true)
        : path_(std::filesystem::temp_directory_path() /
                ("stopline-" + stem + "-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        if (create) std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// An argument quoted for the shell, whatever it holds.
inline std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// What a run printed on standard output, as one text.
struct RawRun {
    int exitCode = -1;
    std::string out;
};

// Runs the game binary on the arguments; `redirect` says where standard error goes ("2>/dev/null",
// "2>&1", ...).
inline RawRun runBinary(const std::vector<std::string>& args, const std::string& redirect = "2>/dev/null") {
    std::string cmd = shellQuoted(STOPLINE_BINARY);
    for (const auto& a : args) {
        cmd += ' ';
        cmd += shellQuoted(a);
    }
    cmd += ' ';
    cmd += redirect;
    RawRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline Lines splitLines(const std::string& s) {
    Lines out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A run's standard output line by line, and its standard error when it was kept.
struct GameRun {
    int exitCode = -1;
    Lines out;
    std::string log;

    // The value the last `print pref KEY` (or `print prefs`) line gave for the key, "" when none did.
    std::string pref(const std::string& key) const {
        std::string v;
        for (const auto& l : out)
            if (l.rfind(key + "\t", 0) == 0) v = l.substr(l.rfind('\t') + 1);
        return v;
    }
    // The script's failure line, "" when it has none.
    std::string failure() const {
        for (const auto& l : out)
            if (l.rfind("FAIL", 0) == 0) return l;
        return "";
    }
    bool printed(const std::string& line) const {
        for (const auto& l : out)
            if (l == line) return true;
        return false;
    }
};

// Runs the game binary on the arguments with standard error dropped, or kept in `log` through the
// file `logFile` when one is named.
inline GameRun runGame(const std::vector<std::string>& args, const std::string& logFile = "") {
    RawRun raw = runBinary(args, logFile.empty() ? "2>/dev/null" : "2>" + shellQuoted(logFile));
    GameRun r;
    r.exitCode = raw.exitCode;
    r.out = splitLines(raw.out);
    if (!logFile.empty()) {
        std::ifstream err(logFile);
        r.log.assign(std::istreambuf_iterator<char>(err), {});
    }
    return r;
}

// Writes the script to "script.txt" in the directory and runs the game on it with the arguments.
inline GameRun runScript(const ScratchDir& dir, const std::string& script, std::vector<std::string> args,
                         const std::string& logFile = "") {
    const std::string file = dir.file("script.txt");
    std::ofstream(file) << script;
    args.insert(args.end(), {"--script", file});
    return runGame(args, logFile);
}

// The names of the usage events recorded in the data directory, as `analytics dump` prints them
// ("TIME<TAB>NAME" a line).
inline Lines analyticsEvents(const std::string& dataDir) {
    Lines names;
    for (const std::string& l : splitLines(runBinary({"analytics", "dump", "--data-dir", dataDir}).out)) {
        auto tab = l.find('\t');
        names.push_back(tab == std::string::npos ? l : l.substr(tab + 1));
    }
    return names;
}

}  // namespace testing_support
