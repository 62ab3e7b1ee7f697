// The executable and its save: `prefs dump` only reads, and two copies of the game never share a data
// directory. Each case runs the game as child processes on a fresh data directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_binary.h"

namespace {

namespace fs = std::filesystem;

// Standard output and standard error together.
using GameRun = testing_support::RawRun;

GameRun runGame(const std::vector<std::string>& args) { return testing_support::runBinary(args, "2>&1"); }

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file of a directory with its bytes and modification time.
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& f : fs::directory_iterator(dir))
        out[f.path().filename().string()] =
            readFile(f.path()) + "@" + std::to_string(f.last_write_time().time_since_epoch().count());
    return out;
}

// The data directory is left to the game to make.
class SaveAppTest : public ::testing::Test {
protected:
    std::string data() const { return dir.string(); }
    testing_support::ScratchDir scratch{"save", false};
    const fs::path dir = scratch.path();
};

TEST_F(SaveAppTest, DumpCreatesNothingAndChangesNoFile) {
    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_FALSE(fs::exists(dir)) << "no data directory is made for a dump";

    ASSERT_EQ(runGame({"--headless", "--seconds", "1", "--data-dir", data()}).exitCode, 0);
    const auto before = contents(dir);
    dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_NE(dump.out.find("Gold\tint\t2000\n"), std::string::npos) << dump.out;
    EXPECT_EQ(contents(dir), before) << "the store, its companions and the log are untouched";
}

TEST_F(SaveAppTest, DumpOfADamagedSaveSaysSoAndLeavesItAsItIs) {
    fs::create_directories(dir);
    {
        std::ofstream f(dir / "prefs.db", std::ios::binary);
        f << "volume=80\nthis is no database\n";
    }
    const auto before = contents(dir);
    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_NE(dump.exitCode, 0);
    EXPECT_NE(dump.out.find("damaged"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("prefs.db"), std::string::npos) << dump.out;
    EXPECT_EQ(contents(dir), before);
}

// A game that keeps running until it is killed, with its standard output on a pipe.
struct RunningGame {
    pid_t pid = -1;
    int out = -1;
    explicit RunningGame(const std::string& dataDir) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl(STOPLINE_BINARY, STOPLINE_BINARY, "--headless", "--data-dir", dataDir.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    // Waits for the first scene: by then the game holds its data directory and has written its defaults.
    bool started() {
        std::string seen;
        char c;
        while (seen.find('\n') == std::string::npos && ::read(out, &c, 1) == 1) seen += c;
        return seen.rfind("scene ", 0) == 0;
    }
    ~RunningGame() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0) ::close(out);
    }
};

TEST_F(SaveAppTest, ASecondGameOnTheSameDataDirectoryRefusesToStartWhileDumpsStillRead) {
    RunningGame first(data());
    ASSERT_TRUE(first.started());

    GameRun second = runGame({"--headless", "--seconds", "1", "--data-dir", data()});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.out.find("another copy of the game is using the data directory"), std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("scene "), std::string::npos) << "the second copy never starts";
    GameRun level = runGame({"--headless", "--level", "3", "--autopilot", "--data-dir", data()});
    EXPECT_NE(level.exitCode, 0) << level.out;

    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0) << dump.out;
    EXPECT_NE(dump.out.find("DatabaseCreated\tint\t1\n"), std::string::npos) << dump.out;

    // The kernel releases the lock however the first game ends.
    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    first.pid = -1;
    GameRun after = runGame({"--headless", "--seconds", "1", "--data-dir", data()});
    EXPECT_EQ(after.exitCode, 0) << after.out;
}

}  // namespace
