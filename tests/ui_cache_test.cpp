// The interface's draw list is kept between frames: every kind of change must still show in the next
// frame, both in the list the painter draws and in what the pointer hovers, and a still interface must
// not be walked again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "temp_path.h"

namespace {

using engine::Button;
using engine::Canvas;
using engine::Engine;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Text;
using engine::UiElement;
using engine::UiRect;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;
constexpr Vec2 kScreen{1280, 720};
constexpr Vec2 kPointer{150, 150};

GameObject* rectObject(Engine& e, const std::string& name, GameObject* parent, UiRect r) {
    GameObject* g = e.createObject(name, parent);
    auto* rt = g->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->offsetMin = {r.x, r.y};
    rt->offsetMax = {r.x + r.w, r.y + r.h};
    return g;
}

std::string describe(const UiElement& e) {
    auto ptr = [](const void* p) { return p ? "+" : "-"; };
    return e.object->name + " " + std::to_string(e.rect.x) + "," + std::to_string(e.rect.y) + "," +
           std::to_string(e.rect.w) + "," + std::to_string(e.rect.h) + " image" + ptr(e.image) + " raw" +
           ptr(e.rawImage) + " text" + ptr(e.text) + " control" + ptr(e.selectable) + " owner" +
           ptr(e.owner) + " rt" + ptr(e.rectTransform);
}

std::vector<std::string> describe(const std::vector<UiElement>& list) {
    std::vector<std::string> out;
    for (const UiElement& e : list) out.push_back(describe(e));
    return out;
}

// A canvas with a panel (a blocking image) beside a button under the pointer, a second canvas above.
struct CacheFixture : ::testing::Test {
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(engine::EngineConfig{"/tmp/nonexistent-assets"});
    engine::UiSystem ui{*eng, kScreen};
    GameObject* canvas = nullptr;
    GameObject* top = nullptr;
    GameObject* panel = nullptr;
    GameObject* group = nullptr;  // no components of its own: a node only through its child
    Button* button = nullptr;
    Button* other = nullptr;

    void SetUp() override {
        eng->addSystem(&ui);
        canvas = eng->createObject("Canvas");
        canvas->addComponent<Canvas>();
        top = eng->createObject("Top");
        top->addComponent<Canvas>()->sortOrder = 1;
        panel = rectObject(*eng, "Panel", canvas, {600, 100, 200, 200});
        panel->addComponent<Image>();
        group = eng->createObject("Group", canvas);
        GameObject* b = rectObject(*eng, "Button", group, {100, 100, 200, 100});
        b->addComponent<Image>();
        b->addComponent<Text>()->text = "Go";
        button = b->addComponent<Button>();
        GameObject* o = rectObject(*eng, "Other", top, {900, 400, 100, 100});
        o->addComponent<Image>();
        other = o->addComponent<Button>();
        engine::Input::of(*eng).setPointer(kPointer);
        eng->frame(kFrame);
    }
    void TearDown() override { eng->removeSystem(&ui); }

    // The kept list and hover must agree with a fresh walk of the scenes.
    void expectAsWalked(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(describe(ui.drawList()), describe(engine::uiDrawList(*eng)));
        engine::Selectable* expect = engine::raycastUi(*eng, kPointer, kScreen).selectable;
        EXPECT_EQ(ui.hoveredControl(), expect);
        for (Button* b : {button, other})
            if (b && b != expect) {
                EXPECT_FALSE(b->hovered()) << b->gameObject().name;
            }
        if (expect) {
            EXPECT_TRUE(expect->hovered());
        }
    }
};

TEST_F(CacheFixture, EveryChangeShowsInTheNextFrame) {
    ASSERT_EQ(ui.hoveredControl(), button);
    struct Case {
        const char* what;
        std::function<void(CacheFixture&)> change;
    };
    const Case cases[] = {
        {"rect moved away from the pointer",
         [](CacheFixture& f) { f.button->gameObject().getComponent<RectTransform>()->offsetMin.x = 160; }},
        {"rect moved back",
         [](CacheFixture& f) { f.button->gameObject().getComponent<RectTransform>()->offsetMin.x = 100; }},
        {"canvas resolution changed",
         [](CacheFixture& f) {
             f.canvas->getComponent<Canvas>()->referenceResolution = {640, 360};
         }},
        {"canvas resolution back",
         [](CacheFixture& f) {
             f.canvas->getComponent<Canvas>()->referenceResolution = {1280, 720};
         }},
        {"control not interactable", [](CacheFixture& f) { f.button->interactable = false; }},
        {"control interactable again", [](CacheFixture& f) { f.button->interactable = true; }},
        {"image disabled",
         [](CacheFixture& f) { f.button->gameObject().getComponent<Image>()->setEnabled(false); }},
        {"image enabled",
         [](CacheFixture& f) { f.button->gameObject().getComponent<Image>()->setEnabled(true); }},
        {"text added", [](CacheFixture& f) { f.panel->addComponent<Text>()->text = "Hi"; }},
        {"component-less parent switched off", [](CacheFixture& f) { f.group->setActive(false); }},
        {"component-less parent switched on", [](CacheFixture& f) { f.group->setActive(true); }},
        {"control disabled", [](CacheFixture& f) { f.button->setEnabled(false); }},
        {"control enabled", [](CacheFixture& f) { f.button->setEnabled(true); }},
        {"blocker moved over the button",
         [](CacheFixture& f) { f.panel->getComponent<RectTransform>()->offsetMin.x = 0; }},
        {"blocker lets the pointer through",
         [](CacheFixture& f) { f.panel->getComponent<Image>()->raycastTarget = false; }},
        {"new element created",
         [](CacheFixture& f) {
             rectObject(*f.eng, "New", f.canvas, {0, 0, 10, 10})->addComponent<Image>();
         }},
        {"button reparented into the upper canvas",
         [](CacheFixture& f) { f.button->gameObject().setParent(f.top); }},
        {"canvas order swapped", [](CacheFixture& f) { f.top->getComponent<Canvas>()->sortOrder = -1; }},
        {"canvas switched off", [](CacheFixture& f) { f.top->setActive(false); }},
        {"canvas switched on", [](CacheFixture& f) { f.top->setActive(true); }},
        {"element destroyed", [](CacheFixture& f) { f.eng->destroy(f.panel); }},
    };
    for (const Case& c : cases) {
        c.change(*this);
        // Seen in the frame in which it happened, by the painter after the updates...
        EXPECT_EQ(describe(ui.drawList()), describe(engine::uiDrawList(*eng))) << c.what << " (same frame)";
        eng->frame(kFrame);
        // ...and by the pointer in the next frame.
        expectAsWalked(c.what);
    }
}

TEST_F(CacheFixture, SceneSwitchReplacesTheInterface) {
    std::string path = testing_support::uniqueTempPath("ui_cache_scene", ".json");
    std::ofstream(path) << R"({"objects": [
        {"name": "NextCanvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "NextButton", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                 "offsetMin": [0, 0], "offsetMax": [400, 400]},
                {"type": "Image"}, {"type": "Button"}]}]}]})";
    auto result = eng->loader().loadSceneFile(path, "Next");
    std::remove(path.c_str());
    ASSERT_TRUE(result.scene) << result.error;
    button = other = nullptr;  // they go with the old scene
    eng->activateScene(std::move(result.scene));
    eng->frame(kFrame);
    expectAsWalked("scene switched");
    ASSERT_NE(ui.hoveredControl(), nullptr);
    EXPECT_EQ(ui.hoveredControl()->gameObject().name, "NextButton");
}

TEST_F(CacheFixture, AStillInterfaceIsNotWalkedAgain) {
    eng->frame(kFrame);
    ui.drawList();  // the first look walks the scenes; each frame below the painter looks again
    uint64_t walks = ui.drawListRebuilds();
    for (int i = 0; i < 30; ++i) {
        engine::Input::of(*eng).setPointer(
            {float(100 + i), 150});  // hover follows the pointer without a walk
        button->gameObject().getComponent<Text>()->text = std::to_string(i);
        eng->frame(kFrame);
        ui.drawList();
    }
    EXPECT_EQ(ui.drawListRebuilds(), walks);
    EXPECT_EQ(ui.hoveredControl(), button);
    panel->setActive(false);
    eng->frame(kFrame);
    ui.drawList();
    EXPECT_EQ(ui.drawListRebuilds(), walks + 1);
}

// Hover is looked up when someone asks, once a frame: frames in which nobody asks check nothing, and
// whatever changed meanwhile shows at the first look.
TEST_F(CacheFixture, FramesInWhichNobodyAsksCheckNothing) {
    ASSERT_EQ(ui.hoveredControl(), button);
    uint64_t checks = ui.drawListChecks();
    for (int i = 0; i < 10; ++i) eng->frame(kFrame);
    EXPECT_EQ(ui.drawListChecks(), checks);
    EXPECT_EQ(ui.hoveredControl(), button);
    EXPECT_EQ(ui.drawListChecks(), checks + 1);
    // Asked again in the same frame, by the control or the system: looked up once.
    EXPECT_TRUE(button->hovered());
    EXPECT_FALSE(button->pressed());
    EXPECT_FALSE(other->hovered());
    EXPECT_EQ(ui.drawListChecks(), checks + 1);
}

TEST_F(CacheFixture, ChangesMadeWhileNobodyLooksShowAtTheFirstLook) {
    struct Case {
        const char* what;
        std::function<void(CacheFixture&)> change;
    };
    auto rect = [](CacheFixture& f) { return f.button->gameObject().getComponent<RectTransform>(); };
    const Case cases[] = {
        {"label changed",
         [](CacheFixture& f) { f.button->gameObject().getComponent<Text>()->text = "Stop"; }},
        {"rect moved away", [rect](CacheFixture& f) { rect(f)->offsetMin.x = 160; }},
        {"rect moved back", [rect](CacheFixture& f) { rect(f)->offsetMin.x = 100; }},
        {"control not interactable", [](CacheFixture& f) { f.button->interactable = false; }},
        {"control interactable again", [](CacheFixture& f) { f.button->interactable = true; }},
        {"button hidden", [](CacheFixture& f) { f.button->gameObject().setActive(false); }},
        {"button shown", [](CacheFixture& f) { f.button->gameObject().setActive(true); }},
        {"parent hidden", [](CacheFixture& f) { f.group->setActive(false); }},
        {"parent shown", [](CacheFixture& f) { f.group->setActive(true); }},
        {"blocker over the button",
         [](CacheFixture& f) { f.panel->getComponent<RectTransform>()->offsetMin.x = 0; }},
        {"moved away and back unseen",
         [rect](CacheFixture& f) {
             rect(f)->offsetMin.x = 700;
             f.eng->frame(kFrame);
             f.panel->getComponent<RectTransform>()->offsetMin.x = 600;
             f.eng->frame(kFrame);
             rect(f)->offsetMin.x = 100;
         }},
    };
    for (const Case& c : cases) {
        c.change(*this);
        for (int i = 0; i < 3; ++i) eng->frame(kFrame);
        // Hover asked for first, before anything else has looked at the interface.
        EXPECT_EQ(ui.hoveredControl(), engine::raycastUi(*eng, kPointer, kScreen).selectable) << c.what;
        expectAsWalked(c.what);
    }
    bool labelShown = false;
    for (const UiElement& e : ui.drawList())
        if (e.object == &button->gameObject()) labelShown = e.text && e.text->text == "Stop";
    EXPECT_TRUE(labelShown);
}

// The hover of a frame is the one for the pointer where the frame found it, whenever it is asked for.
TEST_F(CacheFixture, HoverIsForThePointerAtTheFrameStart) {
    engine::Input::of(*eng).setPointer({950, 450});  // over the other button
    eng->frame(kFrame);
    engine::Input::of(*eng).setPointer(kPointer);  // moved after the frame started: the next one sees it
    EXPECT_EQ(ui.hoveredControl(), other);
    EXPECT_TRUE(other->hovered());
    EXPECT_FALSE(button->hovered());
    eng->frame(kFrame);
    EXPECT_TRUE(button->hovered());
    EXPECT_EQ(ui.hoveredControl(), button);
}

}  // namespace
