// The garage played through the game binary, as a player would: a bus and one of its colours bought
// and driven in mission 1, and purchases refused for too little money. Each test has a fresh data
// directory.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "game_binary.h"
#include "platform/render/png_writer.h"

namespace {

using Lines = testing_support::Lines;

struct GarageRun : testing_support::GameRun {
    // What the n-th `print prefs` (from 0) printed: its lines come just before its "ok" line.
    Lines dump(int n) const {
        Lines d;
        int seen = 0;
        for (const auto& l : out) {
            if (l.rfind("ok ", 0) != 0 && l.rfind("FAIL", 0) != 0) {
                d.push_back(l);
                continue;
            }
            if (l == "ok print prefs" && seen++ == n) return d;
            d.clear();
        }
        return {};
    }
};

class GarageScriptTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    // `mode` is --headless or --offscreen; standard error is dropped.
    GarageRun play(const std::string& mode, const std::string& script) {
        GarageRun r;
        static_cast<testing_support::GameRun&>(r) =
            testing_support::runScript(dir_, script, {mode, "--data-dir", path("data")});
        return r;
    }

    testing_support::ScratchDir dir_{"garage"};
};

// The menu up, the consent given, the welcome screen and the first daily reward out of the way.
const std::string kMenu = "until scene 0-MENU\nclick Accept\nclick FirstScreenClose\nwait 0.5\nclick Day1\n";

std::array<int, 3> pixel(const engine::ImageData& img, int x, int y) {
    const uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}
// By hue, not brightness: a face turned from the sun is a dark red, still red; yellow has as much green
// as red, red has little of either other channel.
bool red(std::array<int, 3> c) { return c[0] > 60 && c[0] > 2 * c[1] && c[0] > 2 * c[2]; }
bool yellow(std::array<int, 3> c) { return c[0] > 60 && c[1] > c[0] / 2 && c[0] > 2 * c[2] && c[1] > 2 * c[2]; }

TEST_F(GarageScriptTest, ABusAndItsColourBoughtInTheGarageAreWhatMissionOneIsDrivenIn) {
    const std::string garage = path("garage.png"), preview = path("preview.png"), level = path("level.png");
    GarageRun r = play("--offscreen", kMenu +
                                          "set pref Gold int 100000\n"
                                          "click Garage\n"
                                          "wait 1.5\n"
                                          "click NextBus\n"
                                          "click NextBus\n"
                                          "expect text \"Metro Line\"\n"
                                          "expect text \"25,000\"\n"
                                          "screenshot \"" +
                                          garage +
                                          "\"\n"
                                          "click Buy\n"
                                          "expect pref Gold 75000\n"
                                          "expect pref Busses_2 \"audi sedan\"\n"
                                          "expect pref CurrentBus 2\n"
                                          "expect pref CurrentBusMaterialIndex 0\n"
                                          "expect pref CurrentBusMaterialIsTexture 0\n"
                                          "click ChangeColor\n"
                                          "click Colour2\n"
                                          "expect text \"1,250$\"\n"
                                          "screenshot \"" +
                                          preview +
                                          "\"\n"
                                          "click Buy\n"
                                          "expect pref Gold 73750\n"
                                          "expect pref BusMaterial2-0-1 1\n"
                                          "click Select\n"
                                          "expect pref CurrentBus 2\n"
                                          "expect pref CurrentBusMaterialIndex 1\n"
                                          "click Back\n"
                                          "wait 1.2\n"
                                          "click Play\n"
                                          "wait 1.2\n"
                                          "click Level1\n"
                                          "until scene \"1-ASIL BOLUM\"\n"
                                          "wait 2\n"
                                          "print prefs\n"
                                          "screenshot \"" +
                                          level + "\"\n");
    if (r.exitCode == 1 && r.out.empty()) GTEST_SKIP() << "no offscreen OpenGL here";
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    EXPECT_EQ(r.pref("Gold"), "73750");
    EXPECT_EQ(r.pref("CurrentBus"), "2");
    EXPECT_EQ(r.pref("CurrentBusMaterialIndex"), "1");
    EXPECT_EQ(r.pref("CurrentBusMaterialIsTexture"), "0");
    EXPECT_EQ(r.pref("LoadingLevel"), "1");

    std::string why;
    engine::ImageData g = engine::readImageFile(garage, &why);
    engine::ImageData p = engine::readImageFile(preview, &why);
    engine::ImageData l = engine::readImageFile(level, &why);
    ASSERT_FALSE(g.empty() || p.empty() || l.empty()) << why;
    // The bus's side on the platform, below its windows: yellow (colour 0) in the showroom, red once
    // colour 2 is shown.
    EXPECT_TRUE(yellow(pixel(g, 760, 420)));
    EXPECT_TRUE(red(pixel(p, 760, 420)));
    // In the level the follow camera looks at the bus's back, in the middle of the picture, below the
    // rear window.
    EXPECT_TRUE(red(pixel(l, 640, 470)));
}

// With too little money each purchase shows the popup and the save stays exactly as it was.
TEST_F(GarageScriptTest, TooLittleMoneyShowsThePopupAndLeavesTheSaveAsItWas) {
    GarageRun r = play("--headless", kMenu +
                                         "set pref Gold int 999\n"
                                         "click Garage\n"
                                         "wait 1.5\n"
                                         "print prefs\n"
                                         "click ChangeColor\n"
                                         "click Colour2\n"
                                         "expect text \"1,000$\"\n"
                                         "click Buy\n"
                                         "expect text \"Not enough gold or pearls\"\n"
                                         "print prefs\n"
                                         "click GarageNoMoneyOk\n"
                                         "expect no text \"Not enough gold or pearls\"\n"
                                         "click NextBus\n"
                                         "click NextBus\n"
                                         "click Buy\n"
                                         "expect text \"Not enough gold or pearls\"\n"
                                         "click GarageNoMoneyOk\n"
                                         "click NextBus\n"  // bmw: 30 pearls, 10 owned
                                         "expect text \"30\"\n"
                                         "click Buy\n"
                                         "expect text \"Not enough gold or pearls\"\n"
                                         "print prefs\n");
    ASSERT_EQ(r.exitCode, 0) << r.failure();
    Lines before = r.dump(0);
    ASSERT_GT(before.size(), 20u);
    EXPECT_EQ(r.dump(1), before);
    EXPECT_EQ(r.dump(2), before);
}

}  // namespace
