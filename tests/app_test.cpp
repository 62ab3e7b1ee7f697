// The executable end to end: start-up scenes, the save after a first run, level runs and the
// validator, each run as a child process on a fresh data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_binary.h"

namespace {

using GameRun = testing_support::RawRun;

// Runs the game binary with the arguments and captures standard output.
GameRun runGame(const std::vector<std::string>& args) { return testing_support::runBinary(args); }

std::vector<std::string> lines(const std::string& s) { return testing_support::splitLines(s); }

// The data directory is left to the game to make.
class AppTest : public ::testing::Test {
protected:
    std::string data() const { return dir.string(); }
    testing_support::ScratchDir scratch{"app", false};
    const std::filesystem::path dir = scratch.path();
};

TEST_F(AppTest, FirstRunShowsTheSplashThenTheMenuAndWritesTheDefaultsOnce) {
    GameRun run = runGame({"--headless", "--seconds", "12", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{"scene Splash", "scene 0-MENU"}));

    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    ASSERT_EQ(dump.exitCode, 0);
    auto rows = lines(dump.out);
    auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_TRUE(has("DatabaseCreated\tint\t1"));
    EXPECT_TRUE(has("Busses_count\tint\t2"));
    EXPECT_TRUE(has("Busses_0\tstring\tgolf"));
    EXPECT_TRUE(has("Levels_0\tstring\tFunMap1"));
    EXPECT_TRUE(has("Gold\tint\t2000"));
    for (int bus = 0; bus < 10; ++bus)
        EXPECT_TRUE(has("BusMaterial" + std::to_string(bus) + "-0-0\tint\t1")) << bus;
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));

    runGame({"--headless", "--seconds", "12", "--data-dir", data()});
    EXPECT_EQ(runGame({"prefs", "dump", "--data-dir", data()}).out, dump.out);
}

TEST_F(AppTest, DumpOfAnEmptyDirectoryWritesNothing) {
    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_EQ(dump.exitCode, 0);
    EXPECT_EQ(dump.out, "");
}

TEST_F(AppTest, AutopilotWinsALevelTheSameWayTwice) {
    GameRun first = runGame({"--headless", "--level", "3", "--autopilot", "--data-dir", data() + "/a"});
    GameRun second = runGame({"--headless", "--level", "3", "--autopilot", "--data-dir", data() + "/b"});
    ASSERT_EQ(first.exitCode, 0);
    auto a = lines(first.out), b = lines(second.out);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back().rfind("result won level=3 ", 0), 0u) << a.back();
    EXPECT_NE(a.back().find("gold=4000"), std::string::npos)
        << a.back();  // 2000 at start + the reward of level 3
    EXPECT_EQ(a, b);
}

TEST_F(AppTest, FreeMapPaysEveryServedStopIntoTheSave) {
    GameRun run = runGame(
        {"--headless", "--level", "FunMap3", "--autopilot", "--seconds", "300", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0);
    std::string last = lines(run.out).back();
    int stops = 0, gold = 0;
    ASSERT_EQ(std::sscanf(last.substr(last.find("gold=")).c_str(), "gold=%d stops=%d", &gold, &stops), 2)
        << last;
    EXPECT_GE(stops, 5);
    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_NE(dump.out.find("Gold\tint\t" + std::to_string(gold) + "\n"), std::string::npos);
    EXPECT_GT(gold, 2000);
}

TEST_F(AppTest, UnknownLevelIsRefused) {
    GameRun run = runGame({"--headless", "--level", "71", "--data-dir", data()});
    EXPECT_EQ(run.exitCode, 2);
}

TEST_F(AppTest, ValidatorWinsEveryMission) {
    GameRun run = runGame({"--validate-levels", "--data-dir", data()});
    auto rows = lines(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "missions won: 70/70");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(rows.size(), 71u);
}

}  // namespace

// A headless run must not load the window, OpenGL, font and sound libraries: their loading was most of
// its start-up. The windowed modes still work, from the program beside it.
TEST_F(AppTest, HeadlessProgramLoadsNoGraphicsLibrariesAndHandsPicturesOn) {
    // What the program itself needs: a preload of the environment (the sanitizer run preloads the GL
    // driver) is not the program's doing.
    std::string cmd = std::string("env -u LD_PRELOAD LD_TRACE_LOADED_OBJECTS=1 '") + STOPLINE_BINARY + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string loaded;
    std::array<char, 4096> buf;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) loaded.append(buf.data(), n);
    ::pclose(p);
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << loaded;
    for (const char* lib : {"libSDL2", "libepoxy", "libfontconfig", "libGL", "libX11"})
        EXPECT_EQ(loaded.find(lib), std::string::npos) << lib << " is loaded:\n" << loaded;

    std::filesystem::path png = dir / "shot.png";
    std::filesystem::create_directories(dir);
    GameRun run = runGame({"--screenshot", png.string(), "--seconds", "0.1", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("screenshot "), std::string::npos) << run.out;
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// The bench prints its figures and ends on "fps F", which scripts read.
TEST_F(AppTest, RenderBenchEndsWithTheFramesPerSecond) {
    for (const char* quality : {"0", "2", "5"}) {
        SCOPED_TRACE(quality);
        GameRun run = runGame({"--render-bench", "--level", "1", "--quality", quality, "--seconds", "0.3",
                               "--data-dir", data()});
        ASSERT_EQ(run.exitCode, 0);
        auto rows = lines(run.out);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), std::string("quality ") + quality);
        const std::string& last = rows.back();
        ASSERT_EQ(last.rfind("fps ", 0), 0u) << last;
        char* end = nullptr;
        double fps = std::strtod(last.c_str() + 4, &end);
        EXPECT_EQ(*end, '\0') << last;
        EXPECT_GT(fps, 0.0);
    }
}

// Given a number of frames, the bench draws exactly that many, whatever the time they take, and says
// how busy it kept the processor over them.
TEST_F(AppTest, RenderBenchTimesTheFramesItIsGiven) {
    GameRun run = runGame({"--render-bench", "--level", "1", "--quality", "2", "--frames", "4", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\nframes 4 in "), std::string::npos) << run.out;
    const size_t at = run.out.find("\nprocessor ");
    ASSERT_NE(at, std::string::npos) << run.out;
    double processor = -1, cores = -1;
    EXPECT_EQ(std::sscanf(run.out.c_str() + at, "\nprocessor %lf s, %lf cores busy", &processor, &cores), 2);
    EXPECT_GT(processor, 0.0);
    EXPECT_GT(cores, 0.0);
    EXPECT_NE(runGame({"--render-bench", "--frames", "0", "--data-dir", data()}).exitCode, 0);

    // 25 frames are runs of 10, 10 and 5, reported just before the last line: the median run is not
    // slower than the slowest, and no run of at least 5 frames took longer than all 25 together.
    run = runGame({"--render-bench", "--level", "1", "--quality", "2", "--frames", "25", "--data-dir", data()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const size_t runs = run.out.find("\nfps over each 10 frames: ");
    const size_t timed = run.out.find("\nframes 25 in ");
    ASSERT_NE(runs, std::string::npos) << run.out;
    ASSERT_NE(timed, std::string::npos) << run.out;
    double median = -1, slowest = -1, fps = -1, took = -1;
    ASSERT_EQ(std::sscanf(run.out.c_str() + runs, "\nfps over each 10 frames: median %lf, slowest %lf\nfps %lf",
                          &median, &slowest, &fps),
              3)
        << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + timed, "\nframes 25 in %lf s", &took), 1) << run.out;
    EXPECT_GT(slowest, 0.0);
    EXPECT_GE(median, slowest);
    // Allowing for the printed figures' rounding: the time to 0.01 s, the rate to 0.1.
    EXPECT_GE(slowest + 0.05, 5.0 / (took + 0.005));
}

// The rendering benchmark in a level measures what a player at that quality sees: at 5 the lens dirt
// the options' setter turns on, at 4 none; and the player's own stored choice survives the run.
TEST_F(AppTest, RenderBenchInALevelDrawsWhatThePlayerAtThatQualitySees) {
    for (const auto& [quality, expected] :
         {std::pair{"5", "world to the window, post edges off, lens dirt on"},
          std::pair{"4", "world offscreen, post edges on, lens dirt off"},
          std::pair{"2", "world to the window, post edges off, lens dirt off"}}) {
        SCOPED_TRACE(std::string("quality ") + quality);
        GameRun run = runGame({"--render-bench", "--level", "40", "--quality", quality, "--seconds", "0.1",
                               "--data-dir", data()});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(std::string("quality ") + quality), std::string::npos) << run.out;
    }
    GameRun dump = runGame({"prefs", "dump", "--data-dir", data()});
    EXPECT_NE(dump.out.find("QualityLevel\tint\t2\n"), std::string::npos) << dump.out;
}
