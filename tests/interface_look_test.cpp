// One look across the shipped interface: every panel and button that stands on its own (not stretched
// over its parent, as a dim or a fill is) has the game's rounded corners, in the menus, on the driving
// screen, in the quiz and in the promotion slots; the promotion pictures, which a slot shows whole,
// carry those corners themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/png_writer.h"

namespace {

using nlohmann::json;

const std::string kAssets = STOPLINE_DEFAULT_ASSETS;

json readJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

const json* component(const json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const auto& c : object["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// Objects whose plain Image (no sprite) is laid out at a fixed size and has square corners.
void squarePanels(const json& object, const std::string& parent, std::vector<std::string>& out) {
    std::string path = parent + "/" + object.value("name", "?");
    const json* rt = component(object, "RectTransform");
    const json* img = component(object, "Image");
    if (rt && img && img->value("sprite", "").empty()) {
        bool stretched =
            rt->value("anchorMin", json::array({0, 0})) != rt->value("anchorMax", json::array({0, 0}));
        if (!stretched && img->value("cornerRadius", 0.0) <= 0) out.push_back(path);
    }
    if (object.contains("children"))
        for (const auto& c : object["children"]) squarePanels(c, path, out);
}

TEST(InterfaceLook, EveryPanelAndButtonOfTheShippedInterfaceHasRoundedCorners) {
    std::vector<std::string> files;
    json build = readJson(kAssets + "/scenes/build.json");
    ASSERT_TRUE(build.contains("scenes"));
    for (const auto& s : build["scenes"])
        files.push_back(kAssets + "/scenes/" + s.get<std::string>() + ".json");
    for (const auto& entry : std::filesystem::directory_iterator(kAssets + "/prefabs"))
        if (entry.path().extension() == ".json") files.push_back(entry.path().string());
    int seen = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        json doc = readJson(f);
        ASSERT_FALSE(doc.is_discarded());
        std::vector<std::string> square;
        for (const auto& o : doc["objects"]) squarePanels(o, "", square);
        for (const auto& p : square) ADD_FAILURE() << p << " has square corners";
        seen += doc.dump().find("\"Image\"") != std::string::npos;
    }
    // The menu, the level and the quiz's prefab at least have an interface to look at.
    EXPECT_GE(seen, 3);
}

// The quiz by name: its buttons, its result panels' frames and title bands, and every answer.
TEST(InterfaceLook, TheQuizsPanelsButtonsAndAnswersAreRounded) {
    json quiz = readJson(kAssets + "/prefabs/QuizPanel.json");
    ASSERT_FALSE(quiz.is_discarded());
    const json& root = quiz["objects"][0];
    auto child = [](const json& o, const std::string& name) -> const json* {
        if (o.contains("children"))
            for (const auto& c : o["children"])
                if (c.value("name", "") == name) return &c;
        return nullptr;
    };
    auto expectRounded = [&](const json* o, const std::string& path) {
        ASSERT_TRUE(o) << path << " is missing";
        const json* img = component(*o, "Image");
        ASSERT_TRUE(img) << path;
        EXPECT_GT(img->value("cornerRadius", 0.0), 0) << path;
    };
    expectRounded(child(root, "Back"), "Back");
    for (const char* panel : {"TrueMenu", "FalseMenu", "WinMenu"}) {
        const json* p = child(root, panel);
        ASSERT_TRUE(p) << panel;
        expectRounded(child(*p, "Frame"), std::string(panel) + "/Frame");
        expectRounded(child(*p, "Band"), std::string(panel) + "/Band");
        std::string action = std::string(panel) == "TrueMenu" ? "Next" : "TryAgain";
        expectRounded(child(*p, action), std::string(panel) + "/" + action);
    }
    const json* questions = child(root, "Questions");
    ASSERT_TRUE(questions);
    int answers = 0;
    for (const auto& q : (*questions)["children"])
        for (const auto& a : q["children"])
            if (a.value("name", "").rfind("Answer", 0) == 0) {
                expectRounded(&a, q.value("name", "") + "/" + a.value("name", ""));
                ++answers;
            }
    EXPECT_GE(answers, 3 * int((*questions)["children"].size()));
}

TEST(InterfaceLook, ThePromotionPicturesHaveTransparentRoundedCorners) {
    for (int n = 1; n <= 3; ++n) {
        std::string path = kAssets + "/promo/" + std::to_string(n) + ".png";
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::string why;
        engine::ImageData img = engine::decodeImageBytes(bytes, &why);
        ASSERT_FALSE(img.empty()) << why;
        auto alpha = [&](int x, int y) {
            return int(img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4 + 3]);
        };
        int w = img.width, h = img.height;
        using Points = std::vector<std::pair<int, int>>;
        for (auto [x, y] : Points{{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {3, 3}, {w - 4, h - 4}})
            EXPECT_EQ(alpha(x, y), 0) << "corner pixel " << x << "," << y;
        // The straight edges and the middle are the picture itself.
        for (auto [x, y] : Points{{w / 2, 0}, {0, h / 2}, {w - 1, h / 2}, {w / 2, h - 1}, {w / 2, h / 2}})
            EXPECT_EQ(alpha(x, y), 255) << "pixel " << x << "," << y;
    }
}

}  // namespace
