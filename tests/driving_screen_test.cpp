// The driving screen through the game binary and the shipped level scene: a mission won and one lost
// with nothing but the on-screen pedals and wheel, and the pictures of the screen (the counters'
// icons, the START button, the pedals and the wheel, the pause, lose and win panels).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game/data/GameConfigs.h"
#include "game_binary.h"
#include "platform/render/png_writer.h"

namespace {

using ScreenRun = testing_support::GameRun;

class DrivingScreenTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }
    ScreenRun level(const std::string& mode, const std::string& id, const std::string& script) {
        return testing_support::runScript(dir_, script, {mode, "--data-dir", path("data"), "--level", id},
                                          path("log.txt"));
    }
    testing_support::ScratchDir dir_{"driving"};
};

// The autopilot plans as always, but its throttle and steering reach the bus only as fingers on the
// pedals and the wheel: without the on-screen controls the bus would not move.
TEST_F(DrivingScreenTest, AMissionIsWonWithTheOnScreenPedalsAndWheel) {
    ScreenRun r = level("--headless", "1",
                        "wait 0.2\n"
                        "autopilot touch\n"
                        "until text \"LEVEL COMPLETE\" 200\n"
                        "autopilot off\n"
                        "print pref Gold\n");
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_EQ(r.pref("Gold"), std::to_string(2000 + game::GameConfigs::LevelReward[0]));
}

// Full lock and the gas pedal, then the brake pedal to back off, over and over: the bus runs into the
// houses until its lives are gone.
TEST_F(DrivingScreenTest, RammingTheHousesWithThePedalsAndTheWheelLosesTheLives) {
    std::string script =
        "wait 0.2\n"
        "click StartEngine\n"
        "press SteeringWheel 135\n";
    for (int i = 0; i < 6; ++i)
        script +=
            "press PedalGas\n"
            "wait 4\n"
            "release PedalGas\n"
            "press PedalBrake\n"
            "wait 3\n"
            "release PedalBrake\n";
    script +=
        "expect text \"LEVEL FAILED\"\n"
        "expect text \"You lost your lives.\"\n"
        "expect no text \"Time is up!\"\n";
    ScreenRun r = level("--headless", "11", script);
    EXPECT_EQ(r.exitCode, 0) << r.failure();
}

TEST_F(DrivingScreenTest, ControlsThatAreNotOnTheScreenCannotBePressed) {
    // The wheel is the default steering; its mode has no steering pads.
    ScreenRun r = level("--headless", "1", "wait 0.1\npress SteerLeft\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.failure().find("not shown in this steering mode"), std::string::npos) << r.failure();
    // The menu's showroom bus stands with its vehicle controller off: no pedals there.
    r = testing_support::runScript(dir_,
                                   "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 1\n"
                                   "press PedalGas\n",
                                   {"--headless", "--data-dir", path("data")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.failure().find("no level is being played"), std::string::npos) << r.failure();
}

using Rgb = std::array<int, 3>;

Rgb at(const engine::ImageData& img, int x, int y) {
    const uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}
bool red(Rgb c) { return c[0] > c[1] + 80 && c[0] > c[2] + 80; }
bool green(Rgb c) { return c[1] > c[0] + 50 && c[1] > c[2] + 30; }
bool blue(Rgb c) { return c[2] > c[0] + 80 && c[2] > c[1] + 40; }
bool orange(Rgb c) { return c[0] > 170 && c[0] > c[2] + 100 && c[1] > c[2] + 40; }
bool white(Rgb c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool light(Rgb c) { return c[0] > 170 && c[1] > 170 && c[2] > 170; }
bool gold(Rgb c) { return c[0] > 180 && c[1] > 110 && c[2] < 90; }
int brightness(const engine::ImageData& img, int x0, int y0, int x1, int y1) {
    long sum = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            Rgb c = at(img, x, y);
            sum += c[0] + c[1] + c[2];
        }
    return int(sum / (3 * n));
}

TEST_F(DrivingScreenTest, TheScreenShowsItsIconsControlsAndPanelsInOneLook) {
    const std::string start = path("start.png"), pressed = path("pressed.png"), paused = path("paused.png"),
                      lost = path("lost.png"), won = path("won.png");
    ScreenRun r = level("--offscreen", "21",
                        "wait 1.2\n"
                        "screenshot \"" +
                            start +
                            "\"\n"
                            "click StartEngine\n"
                            "press PedalGas\n"
                            "screenshot \"" +
                            pressed +
                            "\"\n"
                            "release PedalGas\n"
                            "click Pause\n"
                            "wait 6\n"  // the pause interstitial
                            "screenshot \"" +
                            paused +
                            "\"\n"
                            "click Resume\n"
                            "until text \"Time is up!\" 300\n"
                            "wait 6\n"  // the loss interstitial
                            "screenshot \"" +
                            lost +
                            "\"\n"
                            "set pref Pearl int 8\n"
                            "click SkipPearl\n"
                            "screenshot \"" +
                            won + "\"\n");
    if (r.exitCode == 1 && r.out.empty()) GTEST_SKIP() << "no offscreen OpenGL here";
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    // Every picture the screen names is there, the arrow's model too.
    EXPECT_EQ(r.log.find("not found"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("arrow.glb"), std::string::npos) << r.log;

    std::string why;
    engine::ImageData s = engine::readImageFile(start, &why), p = engine::readImageFile(pressed, &why),
                      pa = engine::readImageFile(paused, &why), l = engine::readImageFile(lost, &why),
                      w = engine::readImageFile(won, &why);
    ASSERT_FALSE(s.empty() || p.empty() || pa.empty() || l.empty() || w.empty()) << why;

    // The counters' icons: the heart beside the lives, the clock's face beside the time, the pearl.
    EXPECT_TRUE(red(at(s, 58, 62)));
    EXPECT_TRUE(light(at(s, 570, 62)));
    EXPECT_TRUE(orange(at(s, 578, 39)));
    EXPECT_TRUE(light(at(s, 982, 50)));
    // START in the primary actions' orange, with the white key's blade.
    EXPECT_TRUE(orange(at(s, 540, 520)));
    EXPECT_TRUE(white(at(s, 578, 554)));
    // The pedals carry their arrows, green up on the gas and red down on the brake, and the wheel its
    // orange mark at the top.
    EXPECT_TRUE(green(at(s, 1177, 494)));
    EXPECT_TRUE(red(at(s, 1027, 538)));
    EXPECT_TRUE(orange(at(s, 205, 360)));
    // A held pedal is pressed in: darker than when it is let go.
    EXPECT_LT(brightness(p, 1110, 560, 1240, 680) + 10, brightness(s, 1110, 560, 1240, 680));

    // One frame for the three panels, each with its title band in its own colour; the reward and the
    // gold earned beside a coin.
    EXPECT_TRUE(blue(at(pa, 380, 120)));
    EXPECT_TRUE(red(at(l, 300, 110)));
    EXPECT_TRUE(gold(at(l, 536, 252)));
    EXPECT_TRUE(green(at(w, 300, 110)));
    EXPECT_TRUE(gold(at(w, 536, 234)));
}

}  // namespace
