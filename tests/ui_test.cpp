// Interface state: clamped values, rect layout, hit testing and the pointer path through UiSystem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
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
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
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
using engine::Scrollbar;
using engine::SlideDirection;
using engine::Slider;
using engine::Text;
using engine::UiRect;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;
constexpr Vec2 kScreen{1280, 720};  // equal to the default reference resolution: screen = canvas units
// NaN compares false with everything, so a clamp built from plain comparisons can let it through.
// The infinities check the two ends of the range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::unique_ptr<Engine> makeEngine() {
    // The assets folder is one that should not exist, so these tests depend on objects built in
    // code or on scene JSON they write themselves.
    return std::make_unique<Engine>(engine::EngineConfig{"/tmp/nonexistent-assets"});
}

// Loads scene JSON through the real loader and makes it active; returns the loader's error, if any.
std::string loadScene(Engine& e, const std::string& json) {
    std::string path = testing_support::uniqueTempPath("ui_test_scene", ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it. A named stream would still be open at that point and might
    // hold unwritten text.
    std::ofstream(path) << json;
    auto result = e.loader().loadSceneFile(path, "UiTest");
    // The file is removed before the result is examined, so a scene that fails to load leaves
    // nothing behind either.
    std::remove(path.c_str());
    if (!result.scene) return result.error;
    // Activation takes over ownership of the scene, so result.scene must not be used after this.
    e.activateScene(std::move(result.scene));
    return "";
}

// An object whose rect is r within its parent (anchored at the parent's top-left corner).
GameObject* rectObject(Engine& e, const std::string& name, GameObject* parent, UiRect r) {
    GameObject* g = e.createObject(name, parent);
    auto* rt = g->addComponent<RectTransform>();
    // With both anchors on the parent's top-left corner the offsets become plain distances from
    // it, and the parent's size plays no part. For r = {100, 100, 200, 100} the offsets are (100,
    // 100) and (300, 200).
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->offsetMin = {r.x, r.y};
    rt->offsetMax = {r.x + r.w, r.y + r.h};
    return g;
}

// The canvas gets no RectTransform, because its area comes from its reference resolution. Among
// canvases, the higher sortOrder lies on top.
GameObject* makeCanvas(Engine& e, const std::string& name, int sortOrder = 0) {
    GameObject* g = e.createObject(name);
    g->addComponent<Canvas>()->sortOrder = sortOrder;
    return g;
}

// The Image gives the button something to draw. Hit testing needs the rect from rectObject: a
// Button on an object without one is passed over.
Button* makeButton(Engine& e, const std::string& name, GameObject* parent, UiRect r) {
    GameObject* g = rectObject(e, name, parent, r);
    g->addComponent<Image>();
    return g->addComponent<Button>();
}

// An empty string stands for "no button hit", so buttons used with this helper need a name that is
// not empty.
std::string hitName(Engine& e, Vec2 p) {
    Button* b = engine::hitTestButton(e, p, kScreen);
    return b ? b->gameObject().name : "";
}

// ---------------------------------------------------------------- values

TEST(UiValues, FillAmountSliderAndScrollbarClampEverySetValue) {
    auto e = makeEngine();
    GameObject* g = e->createObject("Widgets");
    auto* image = g->addComponent<Image>();
    auto* slider = g->addComponent<Slider>();
    auto* bar = g->addComponent<Scrollbar>();
    struct Case {
        float in, out;
    };
    // Inputs inside the range come back unchanged, those outside stop at 0 or 1, and NaN becomes
    // 0. The comparisons below are exact, since clamping must not disturb a value that is already
    // valid.
    for (const Case& c : {Case{0.3f, 0.3f}, Case{-0.5f, 0.0f}, Case{2.5f, 1.0f}, Case{1.0f, 1.0f},
                          Case{0.0f, 0.0f}, Case{kNaN, 0.0f}, Case{kInf, 1.0f}, Case{-kInf, 0.0f}}) {
        image->setFillAmount(c.in);
        slider->setValue(c.in);
        bar->setValue(c.in);
        EXPECT_EQ(image->fillAmount(), c.out) << c.in;
        EXPECT_EQ(slider->value(), c.out) << c.in;
        EXPECT_EQ(bar->value(), c.out) << c.in;
        // The silent setters skip the event but not the clamp, so they have to give the same
        // results as setValue.
        slider->setValueWithoutNotify(c.in);
        bar->setValueWithoutNotify(c.in);
        EXPECT_EQ(slider->value(), c.out) << c.in;
        EXPECT_EQ(bar->value(), c.out) << c.in;
    }
}

// Loading goes through the same clamp as the setters but must stay silent. Otherwise handlers
// bound in a scene would run while its objects are still being set up.
TEST(UiValues, SceneDataIsClampedAndLoadingFiresNoChangeEvent) {
    struct Case {
        const char* in;
        float out;
    };
    for (const Case& c : {Case{"0.25", 0.25f}, Case{"2.5", 1.0f}, Case{"-1", 0.0f}}) {
        // A new engine for each case keeps the objects of the previous scene from answering the
        // find calls below.
        auto e = makeEngine();
        std::string v = c.in;
        // The change event would switch Flag off if loading fired it.
        std::string error = loadScene(*e, R"({"objects": [
            {"name": "Flag"},
            {"name": "Bar", "components": [{"type": "Image", "fillAmount": )" +
                                              v + R"(}]},
            {"name": "Slide", "components": [{"type": "Slider", "value": )" +
                                              v + R"(,
                "onValueChanged": [{"target": "Flag", "method": "SetActive", "arg": false}]}]},
            {"name": "Scroll", "components": [{"type": "Scrollbar", "value": )" +
                                              v + R"(, "size": 0.5,
                "onValueChanged": [{"target": "Flag", "method": "SetActive", "arg": false}]}]}]})");
        // This has to be an ASSERT: after a failed load the find calls below would return null and
        // be dereferenced.
        ASSERT_EQ(error, "") << c.in;
        EXPECT_EQ(e->find("Bar")->getComponent<Image>()->fillAmount(), c.out) << c.in;
        EXPECT_EQ(e->find("Slide")->getComponent<Slider>()->value(), c.out) << c.in;
        EXPECT_EQ(e->find("Scroll")->getComponent<Scrollbar>()->value(), c.out) << c.in;
        EXPECT_EQ(e->find("Scroll")->getComponent<Scrollbar>()->size, 0.5f);
        // find passes over objects that are switched off, so a null Flag means that one of the
        // bound SetActive handlers ran.
        EXPECT_NE(e->find("Flag"), nullptr) << "a change event fired while loading " << c.in;
    }
}

TEST(UiValues, ValueChangedFiresOnlyForRealChangesThroughSetValue) {
    auto e = makeEngine();
    GameObject* g = e->createObject("Widgets");
    auto* slider = g->addComponent<Slider>();
    auto* bar = g->addComponent<Scrollbar>();
    int sliderChanges = 0, barChanges = 0;
    slider->onValueChanged.addListener([&] { ++sliderChanges; });
    bar->onValueChanged.addListener([&] { ++barChanges; });

    slider->setValue(0.5f);
    bar->setValue(0.5f);
    EXPECT_EQ(sliderChanges, 1);
    EXPECT_EQ(barChanges, 1);
    slider->setValue(0.5f);  // same value
    bar->setValue(0.5f);
    EXPECT_EQ(sliderChanges, 1);
    EXPECT_EQ(barChanges, 1);
    slider->setValue(1.0f);
    // The clamp comes before the comparison with the old value: 3.0 becomes 1.0, which the slider
    // already holds, so the count stays at 2. Comparing first would report a change that nobody
    // can see.
    slider->setValue(3.0f);  // clamps to the value it already has
    EXPECT_EQ(sliderChanges, 2);
    // The value really moves here, from 1.0 to 0.1 on the slider and from 0.5 to 0.1 on the bar,
    // yet neither count may rise.
    slider->setValueWithoutNotify(0.1f);
    bar->setValueWithoutNotify(0.1f);
    EXPECT_EQ(sliderChanges, 2);
    EXPECT_EQ(barChanges, 1);
}

// ---------------------------------------------------------------- layout

TEST(UiLayout, RectsComposeThroughNestedRectTransforms) {
    auto e = makeEngine();
    GameObject* canvas = e->createObject("Canvas");
    // The reference size differs from the default and is not square, so a layout that used a fixed
    // size or swapped the axes would miss the expected numbers.
    canvas->addComponent<Canvas>()->referenceResolution = {1000, 500};
    auto* canvasRect = canvas->addComponent<RectTransform>();  // ignored: a canvas fills its own rect
    canvasRect->offsetMin = {7, 7};

    GameObject* panel = e->createObject("Panel", canvas);
    auto* p = panel->addComponent<RectTransform>();
    p->anchorMin = {0, 0};
    p->anchorMax = {1, 1};
    p->offsetMin = {10, 20};
    p->offsetMax = {-10, -20};
    panel->addComponent<Image>();

    GameObject* holder = e->createObject("Holder", panel);  // no rect: lies on the panel's
    holder->addComponent<Text>();

    GameObject* box = e->createObject("Box", holder);
    auto* b = box->addComponent<RectTransform>();
    b->anchorMin = b->anchorMax = {0.5f, 0.0f};  // top centre
    b->offsetMin = {-50, 0};
    b->offsetMax = {50, 40};
    box->addComponent<Image>();

    GameObject* leaf = e->createObject("Leaf", box);
    auto* l = leaf->addComponent<RectTransform>();
    l->anchorMin = {0, 0};
    l->anchorMax = {1, 1};
    l->offsetMin = {5, 5};
    l->offsetMax = {-5, -5};
    leaf->addComponent<Text>();

    GameObject* corner = e->createObject("Corner", panel);
    auto* k = corner->addComponent<RectTransform>();
    k->anchorMin = k->anchorMax = {1, 1};  // bottom right
    k->offsetMin = {-30, -10};
    k->offsetMax = {0, 0};
    corner->addComponent<Image>();

    EXPECT_EQ(canvasRect->rectInCanvas(), (UiRect{0, 0, 1000, 500}));
    // Stretched anchors make the offsets insets from each edge: left 10, top 20, right 1000 - 10 =
    // 990 and bottom 500 - 20 = 480, which gives 980 x 460.
    EXPECT_EQ(p->rectInCanvas(), (UiRect{10, 20, 980, 460}));
    // Holder passes the panel's rect on, so the anchor lies at x = 10 + 0.5 * 980 = 500 and y =
    // 20. Offsets from -50 to 50 and from 0 to 40 then give 450 to 550 across and 20 to 60 down.
    EXPECT_EQ(b->rectInCanvas(), (UiRect{450, 20, 100, 40}));
    EXPECT_EQ(l->rectInCanvas(), (UiRect{455, 25, 90, 30}));
    // The panel's bottom-right corner is (990, 480). Going back 30 and 10 from it puts the
    // top-left corner at (960, 470).
    EXPECT_EQ(k->rectInCanvas(), (UiRect{960, 470, 30, 10}));
    EXPECT_EQ(RectTransform::rectOf(*holder), (UiRect{10, 20, 980, 460}));

    // The renderer's list must lay out exactly as rectInCanvas does, in draw order.
    std::vector<std::string> order;
    for (const engine::UiElement& el : engine::uiDrawList(*e)) {
        order.push_back(el.object->name);
        EXPECT_EQ(el.rect, RectTransform::rectOf(*el.object)) << el.object->name;
    }
    // The order is depth first: a parent comes before its children, and a whole subtree before the
    // next sibling, which is why Corner follows Leaf. The canvas itself has nothing to draw and is
    // absent.
    EXPECT_EQ(order, (std::vector<std::string>{"Panel", "Holder", "Box", "Leaf", "Corner"}));
}

TEST(UiLayout, ScreenPointsMapToTheFittedCentredCanvas) {
    auto e = makeEngine();
    auto* canvas = e->createObject("Canvas")->addComponent<Canvas>();
    struct Case {
        Vec2 screen, px, canvasPoint;
    };
    // The canvas is scaled by the smaller of the two screen ratios and centred. At 1920 x 720 the
    // scale is 1 and (1920 - 1280) / 2 = 320 pixels remain on each side. At 640 x 720 the scale is
    // 0.5, the canvas is 360 high, and 180 pixels remain above and below.
    for (const Case& c : {
             Case{{1280, 720}, {640, 360}, {640, 360}},
             Case{{2560, 1440}, {1280, 720}, {640, 360}},
             Case{{2560, 1440}, {0, 0}, {0, 0}},
             Case{{1920, 720}, {320, 0}, {0, 0}},  // wider: bars left and right
             Case{{1920, 720}, {1600, 720}, {1280, 720}},
             Case{{640, 720}, {0, 180}, {0, 0}},  // taller: bars above and below
             Case{{640, 720}, {640, 540}, {1280, 720}},
         }) {
        Vec2 got = canvas->screenToCanvas(c.px, c.screen);
        EXPECT_FLOAT_EQ(got.x, c.canvasPoint.x) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(got.y, c.canvasPoint.y) << c.screen.x << "x" << c.screen.y;
        // Mapping the result back must return the starting pixel, so the two conversions have to
        // use the same scale and margins.
        Vec2 back = canvas->canvasToScreen(got, c.screen);
        EXPECT_FLOAT_EQ(back.x, c.px.x);
        EXPECT_FLOAT_EQ(back.y, c.px.y);
    }
}

// ---------------------------------------------------------------- hit testing

TEST(UiHitTest, TopmostUsableButtonWinsAndOthersFallThrough) {
    // A covers x 100 to 300 and y 100 to 200, while B covers x 150 to 350 and y 120 to 220. The
    // first point lies in both, the next two in one each, and the last in neither.
    const Vec2 overlap{200, 150}, onlyA{110, 110}, onlyB{340, 210}, outside{10, 10};
    struct Case {
        const char* what;
        std::function<void(Engine&, Button& a, Button& b)> setup;
        const char* atOverlap;
        const char* atOnlyA;
        const char* atOnlyB;
    };
    const std::vector<Case> cases = {
        {"later sibling is on top", [](Engine&, Button&, Button&) {}, "B", "A", "B"},
        {"non-interactable", [](Engine&, Button&, Button& b) { b.interactable = false; }, "A", "A", ""},
        {"inactive", [](Engine&, Button&, Button& b) { b.gameObject().setActive(false); }, "A", "A", ""},
        {"disabled", [](Engine&, Button&, Button& b) { b.setEnabled(false); }, "A", "A", ""},
        {"inactive parent",
         [](Engine& e, Button&, Button& b) {
             // B itself stays active and only its new parent is switched off, so the hit test must
             // consider the ancestors and not just the button's own flag.
             GameObject* group = e.createObject("Group", b.gameObject().parent());
             b.gameObject().setParent(group, false);
             group->setActive(false);
         },
         "A", "A", ""},
        {"button without a rect is ignored",
         [](Engine& e, Button&, Button& b) {
             // This button is the last sibling, so it would lie above both A and B if a missing
             // rect were taken to mean the parent's area.
             e.createObject("NoRect", b.gameObject().parent())->addComponent<Button>();
         },
         "B", "A", "B"},
        {"a child is above its parent, below the parent's later siblings",
         [](Engine& e, Button& a, Button&) {
             // The child's rect is relative to A, so it covers A exactly. It wins where A alone
             // was hit, but B still wins the overlap because B's subtree comes after the whole of
             // A's.
             makeButton(e, "AChild", &a.gameObject(), {0, 0, 200, 100});
         },
         "B", "AChild", "B"},
    };
    for (const Case& c : cases) {
        // The setups change the object tree, so each case starts from a new engine.
        auto e = makeEngine();
        GameObject* canvas = makeCanvas(*e, "Canvas");
        Button* a = makeButton(*e, "A", canvas, {100, 100, 200, 100});
        Button* b = makeButton(*e, "B", canvas, {150, 120, 200, 100});
        c.setup(*e, *a, *b);
        EXPECT_EQ(hitName(*e, overlap), c.atOverlap) << c.what;
        EXPECT_EQ(hitName(*e, onlyA), c.atOnlyA) << c.what;
        EXPECT_EQ(hitName(*e, onlyB), c.atOnlyB) << c.what;
        EXPECT_EQ(hitName(*e, outside), "") << c.what;
    }
}

TEST(UiHitTest, HigherSortOrderCanvasWins) {
    struct Case {
        int firstOrder, secondOrder;
        bool secondEnabled;
        const char* expected;
    };
    // Both buttons fill the screen, so the canvases alone decide. With equal orders the canvas
    // created later wins, a disabled canvas drops out whatever its order, and negative orders
    // compare as signed numbers, so -3 lies above -7.
    for (const Case& c : {Case{5, 1, true, "First"}, Case{1, 5, true, "Second"}, Case{0, 0, true, "Second"},
                          Case{1, 5, false, "First"}, Case{-3, -7, true, "First"}}) {
        auto e = makeEngine();
        makeButton(*e, "First", makeCanvas(*e, "C1", c.firstOrder), {0, 0, 1280, 720});
        GameObject* second = makeCanvas(*e, "C2", c.secondOrder);
        makeButton(*e, "Second", second, {0, 0, 1280, 720});
        second->getComponent<Canvas>()->setEnabled(c.secondEnabled);
        EXPECT_EQ(hitName(*e, {640, 360}), c.expected) << c.firstOrder << " vs " << c.secondOrder;
    }
}

TEST(UiHitTest, RaycastImagesAboveAButtonBlockIt) {
    struct Case {
        const char* what;
        bool panelFirst;  // created before the button, so drawn below it
        bool raycastTarget;
        bool panelEnabled;
        int panelCanvasOrder;  // 0: the button's canvas; otherwise a canvas of its own with that order
        const char* expected;
    };
    for (const Case& c : {
             Case{"modal panel above", false, true, true, 0, ""},
             Case{"panel that ignores the pointer", false, false, true, 0, "A"},
             Case{"disabled panel image", false, true, false, 0, "A"},
             Case{"panel below the button", true, true, true, 0, "A"},
             Case{"panel on a higher canvas", true, true, true, 1, ""},
             Case{"panel on a lower canvas", false, true, true, -1, "A"},
         }) {
        auto e = makeEngine();
        GameObject* canvas = makeCanvas(*e, "Canvas");
        GameObject* panelParent = c.panelCanvasOrder ? makeCanvas(*e, "Other", c.panelCanvasOrder) : canvas;
        // The panel is made by a lambda so that it can be created on either side of the button.
        // Creation order is sibling order, and that decides which of the two lies on top within
        // one canvas.
        auto makePanel = [&] {
            auto* img = rectObject(*e, "Panel", panelParent, {0, 0, 1280, 720})->addComponent<Image>();
            img->raycastTarget = c.raycastTarget;
            img->setEnabled(c.panelEnabled);
        };
        if (c.panelFirst) makePanel();
        Button* a = makeButton(*e, "A", canvas, {100, 100, 200, 100});
        // The button's label and icon lie above it but are part of it.
        GameObject* icon = rectObject(*e, "Icon", &a->gameObject(), {0, 0, 200, 100});
        icon->addComponent<Image>();
        icon->addComponent<Text>();
        if (!c.panelFirst) makePanel();
        // The point lies inside the button, its icon and the panel. An empty expected name means
        // the panel swallowed the pointer, while "A" means the pointer passed the panel or met the
        // button first.
        EXPECT_EQ(hitName(*e, {150, 150}), c.expected) << c.what;
    }
}

TEST(UiHitTest, ImagesInsideANonInteractableButtonLetThePointerThrough) {
    auto e = makeEngine();
    GameObject* canvas = makeCanvas(*e, "Canvas");
    makeButton(*e, "A", canvas, {100, 100, 200, 100});
    Button* b = makeButton(*e, "B", canvas, {100, 100, 200, 100});
    rectObject(*e, "Icon", &b->gameObject(), {0, 0, 200, 100})->addComponent<Image>();
    // B and its icon lie exactly over A. An image normally stops the pointer, but one that belongs
    // to an unusable button must not, or the icon would shield A although B itself lets the
    // pointer through.
    b->interactable = false;
    EXPECT_EQ(hitName(*e, {150, 150}), "A");
}

TEST(UiHitTest, ClickFiresOnlyWhenTheButtonCanBeUsed) {
    struct Case {
        bool interactable, active, enabled;
        int clicks;
    };
    for (const Case& c : {Case{true, true, true, 1}, Case{false, true, true, 0}, Case{true, false, true, 0},
                          Case{true, true, false, 0}}) {
        auto e = makeEngine();
        Button* b = makeButton(*e, "B", makeCanvas(*e, "Canvas"), {0, 0, 10, 10});
        int clicks = 0;
        b->onClick.addListener([&] { ++clicks; });
        b->interactable = c.interactable;
        b->gameObject().setActive(c.active);
        b->setEnabled(c.enabled);
        // The click is made directly, without pointer or hit test, so click() has to check for
        // itself that the button is interactable, active and enabled.
        b->click();
        EXPECT_EQ(clicks, c.clicks) << c.interactable << c.active << c.enabled;
    }
}

// ---------------------------------------------------------------- the pointer path

struct Counts {
    int down = 0, up = 0, click = 0;
};

// The listeners keep a reference to n, so the Counts object must live as long as the button can
// still fire.
void count(Button& b, Counts& n) {
    b.onPointerDown.addListener([&n] { ++n.down; });
    b.onPointerUp.addListener([&n] { ++n.up; });
    b.onClick.addListener([&n] { ++n.click; });
}

TEST(UiPointer, HeadlessClickReachesTheTopmostButtonOnce) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    GameObject* canvas = makeCanvas(*e, "Canvas");
    Button* below = makeButton(*e, "Below", canvas, {100, 100, 200, 100});
    Button* top = makeButton(*e, "Top", canvas, {100, 100, 200, 100});
    Counts nBelow, nTop;
    count(*below, nBelow);
    count(*top, nTop);

    engine::clickAt(*e, ui, {150, 150});
    // Another half second of frames would reveal a click that repeats or a release that is handled
    // twice.
    e->runFor(0.5f, kFrame);
    EXPECT_EQ(nTop.down, 1);
    EXPECT_EQ(nTop.up, 1);
    EXPECT_EQ(nTop.click, 1);
    EXPECT_EQ(nBelow.down + nBelow.up + nBelow.click, 0);

    top->interactable = false;  // now the click falls through
    engine::clickAt(*e, ui, {150, 150});
    // clickAt completes the press and the release before it returns, so the counts can be read
    // without running further frames. Top keeps its single click from before, and Below gets its
    // first.
    EXPECT_EQ(nTop.click, 1);
    EXPECT_EQ(nBelow.click, 1);
}

TEST(UiPointer, ScriptedInputEdgesClickOnceToo) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    Button* b = makeButton(*e, "B", makeCanvas(*e, "Canvas"), {100, 100, 200, 100});
    Counts n;
    count(*b, n);
    int frame = 0;
    engine::Input::of(*e).setScript([&frame](engine::Input& in, float) {
        ++frame;
        in.setPointer({150, 150});
        // The button is held in frames 3, 4 and 5, which makes one press edge at frame 3 and one
        // release edge at frame 6. The script repeats the same state in the other frames, and that
        // must not count as a new edge.
        in.setPointerButton(frame >= 3 && frame < 6);
    });
    e->runFor(10 * kFrame, kFrame);
    EXPECT_EQ(n.down, 1);
    EXPECT_EQ(n.up, 1);
    EXPECT_EQ(n.click, 1);
}

TEST(UiPointer, PressOnOneButtonReleasedOnAnotherClicksNothing) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    GameObject* canvas = makeCanvas(*e, "Canvas");
    Button* a = makeButton(*e, "A", canvas, {100, 100, 100, 100});
    Button* b = makeButton(*e, "B", canvas, {300, 100, 100, 100});
    Counts nA, nB;
    count(*a, nA);
    count(*b, nB);
    engine::Input& in = engine::Input::of(*e);

    in.setPointer({150, 150});
    in.setPointerButton(true);
    e->frame(kFrame);
    // The pointer moves to B while the button is held, and gets a frame of its own there, so the
    // interface has seen it over B before the release.
    in.setPointer({350, 150});
    e->frame(kFrame);
    in.setPointerButton(false);
    e->frame(kFrame);
    EXPECT_EQ(nA.down, 1);
    // The release goes to the button that took the press, wherever the pointer is by then. A gets
    // its up without a click, and B gets nothing, since the press did not start there.
    EXPECT_EQ(nA.up, 1);
    EXPECT_EQ(nA.click, 0);
    EXPECT_EQ(nB.down + nB.up + nB.click, 0);
}

// Presses and releases that all arrive before one frame, as a touchpad tap or a fast mouse gives:
// each reaches the interface in order and where it happened.
TEST(UiPointer, EveryPressAndReleaseWithinOneFrameCounts) {
    struct Step {
        Vec2 at;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicksA, clicksB, downsA;
    };
    const Vec2 onA{150, 150}, onB{350, 150}, off{700, 600};
    const Case cases[] = {
        {"a tap", {{onA, true}, {onA, false}}, 1, 0, 1},
        {"two taps", {{onA, true}, {onA, false}, {onA, true}, {onA, false}}, 2, 0, 2},
        {"a tap on each", {{onA, true}, {onA, false}, {onB, true}, {onB, false}}, 1, 1, 1},
        {"pressed on A, let go on B", {{onA, true}, {onB, false}}, 0, 0, 1},
        {"pressed beside, let go on A", {{off, true}, {onA, false}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = makeEngine();
        engine::UiSystem ui(*e, kScreen);
        e->addSystem(&ui);
        GameObject* canvas = makeCanvas(*e, "Canvas");
        Button* a = makeButton(*e, "A", canvas, {100, 100, 100, 100});
        Button* b = makeButton(*e, "B", canvas, {300, 100, 100, 100});
        Counts nA, nB;
        count(*a, nA);
        count(*b, nB);
        e->frame(kFrame);
        engine::Input& in = engine::Input::of(*e);
        for (const Step& s : c.steps) {
            // The position is set before the button state so that the edge is recorded at this
            // step's point. No frame runs between steps, so comparing the held state once per
            // frame would miss the taps: they begin and end released.
            in.setPointer(s.at);
            in.setPointerButton(s.down);
        }
        e->frame(kFrame);
        // The second frame would show an event being handled twice: the counts must be the same as
        // if it had not run.
        e->frame(kFrame);
        EXPECT_EQ(nA.click, c.clicksA);
        EXPECT_EQ(nB.click, c.clicksB);
        EXPECT_EQ(nA.down, c.downsA);
        // Each down on A is paired with one up, even when the release happens over B. A press that
        // began beside A gives neither.
        EXPECT_EQ(nA.up, c.downsA);
        EXPECT_EQ(ui.pressedControl(), nullptr);
    }
}

// The window's events come in after the interface has looked in a frame (its system runs later): a
// tap delivered then reaches the interface in the next frame, not lost when the frame's edges end.
TEST(UiPointer, ATapThatArrivesAfterTheInterfaceLookedClicksInTheNextFrame) {
    // Stands in for a window backend: it feeds queued taps into Input at the start of a frame, but
    // after the interface has already had its turn.
    struct LateTap : engine::EngineSystem {
        engine::Engine* e = nullptr;
        std::vector<Vec2> taps;
        void onFrameStart() override {
            for (Vec2 at : taps) {
                engine::Input::of(*e).setPointer(at);
                engine::Input::of(*e).setPointerButton(true);
                engine::Input::of(*e).setPointerButton(false);
            }
            // Emptying the list makes each tap arrive once, although this runs in every frame.
            taps.clear();
        }
    };
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    LateTap tap;
    tap.e = e.get();
    // Systems run in the order they were added, so this must come after ui. Added first, the tap
    // would be seen in the same frame and the check for 0 clicks would fail.
    e->addSystem(&tap);
    Button* b = makeButton(*e, "B", makeCanvas(*e, "Canvas"), {100, 100, 100, 100});
    Counts n;
    count(*b, n);
    tap.taps = {{150, 150}};
    e->frame(kFrame);
    EXPECT_EQ(n.click, 0) << "the interface had looked before the tap came";
    e->frame(kFrame);
    EXPECT_EQ(n.click, 1);
    tap.taps = {{150, 150}, {150, 150}, {150, 150}};
    // The first frame delivers the three taps behind the interface, and the second lets it take
    // them all, which brings the total from 1 to 4.
    e->frame(kFrame);
    e->frame(kFrame);
    EXPECT_EQ(n.click, 4);
    e->removeSystem(&tap);

    // Events nobody takes do not pile up: a press older than one frame end is gone.
    e->removeSystem(&ui);
    engine::Input::of(*e).setPointerButton(true);
    engine::Input::of(*e).setPointerButton(false);
    // Two frames are needed because events outlive one frame end, which is what saves the late
    // taps above. The second frame end drops them.
    e->frame(kFrame);
    e->frame(kFrame);
    EXPECT_TRUE(engine::Input::of(*e).takePointerButtonEvents().empty());
}

TEST(UiPointer, HoverAndPressedFollowThePointer) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    Button* b = makeButton(*e, "B", makeCanvas(*e, "Canvas"), {100, 100, 100, 100});
    engine::Input& in = engine::Input::of(*e);
    struct Step {
        Vec2 at;
        bool held, hovered, pressed;
    };
    // The third step leaves the button while holding, which clears both flags. The fourth returns
    // without a new press and finds it pressed again, so the press still belongs to B and
    // pressed() shows it only while the pointer is over it.
    for (const Step& s : {Step{{150, 150}, false, true, false}, Step{{150, 150}, true, true, true},
                          Step{{500, 500}, true, false, false}, Step{{150, 150}, true, true, true},
                          Step{{150, 150}, false, true, false}, Step{{500, 500}, false, false, false}}) {
        in.setPointer(s.at);
        in.setPointerButton(s.held);
        e->frame(kFrame);
        EXPECT_EQ(b->hovered(), s.hovered) << s.at.x << " held " << s.held;
        EXPECT_EQ(b->pressed(), s.pressed) << s.at.x << " held " << s.held;
    }
}

TEST(UiPointer, SceneButtonCallsItsBoundHandler) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    ASSERT_EQ(loadScene(*e, R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Panel", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                 "offsetMin": [0, 0], "offsetMax": [0, 0]},
                {"type": "Image"}], "children": [
                {"name": "Close", "components": [
                    {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                     "offsetMin": [-100, -25], "offsetMax": [100, 25]},
                    {"type": "Image"},
                    {"type": "Button", "onClick": [{"target": "Canvas/Panel", "method": "SetActive", "arg": false}]}
                ]}]}]}]})"),
              "");
    // Close is anchored at the centre (640, 360) and reaches 100 to each side and 25 up and down,
    // so it spans x 540 to 740 and y 335 to 385. This point misses it and must leave the panel
    // open.
    engine::clickAt(*e, ui, {100, 100});  // on the panel, off the button
    ASSERT_NE(e->find("Panel"), nullptr);
    engine::clickAt(*e, ui, {640, 360});
    // The handler switched the panel off, and find does not return inactive objects.
    EXPECT_EQ(e->find("Panel"), nullptr);
}

TEST(UiPointer, DraggingASliderSetsItsValueUntilRelease) {
    auto e = makeEngine();
    engine::UiSystem ui(*e, kScreen);
    e->addSystem(&ui);
    auto* slider =
        rectObject(*e, "Slider", makeCanvas(*e, "Canvas"), {100, 300, 400, 20})->addComponent<Slider>();
    int changes = 0;
    slider->onValueChanged.addListener([&] { ++changes; });
    engine::Input& in = engine::Input::of(*e);
    in.setPointer({200, 310});
    in.setPointerButton(true);
    e->frame(kFrame);
    // The slider spans x 100 to 500, so the press alone already sets (200 - 100) / 400 = 0.25,
    // without any movement.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    in.setPointer({400, 900});  // off the slider vertically: still dragging
    e->frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    in.setPointer({900, 310});
    e->frame(kFrame);
    // The pointer is past the right end: (900 - 100) / 400 = 2, clamped to 1.
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    in.setPointerButton(false);
    e->frame(kFrame);
    // This point is back within the slider's rect, but the release has ended the drag, so moving
    // there must not change the value.
    in.setPointer({150, 310});
    e->frame(kFrame);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    // One change for each of 0.25, 0.75 and 1. The release and the later move add none.
    EXPECT_EQ(changes, 3);
}

TEST(UiControls, SlidersAndScrollbarsMapThePointerByDirection) {
    const UiRect r{100, 200, 400, 100};
    struct Case {
        SlideDirection d;
        Vec2 p;
        float value;
    };
    // The x cases lie (200 - 100) / 400 = 0.25 along the rect and the y cases (225 - 200) / 100 =
    // 0.25. The reversed directions measure from the other end and give 0.75.
    for (const Case& c : {Case{SlideDirection::LeftToRight, {200, 250}, 0.25f},
                          Case{SlideDirection::RightToLeft, {200, 250}, 0.75f},
                          Case{SlideDirection::TopToBottom, {300, 225}, 0.25f},
                          Case{SlideDirection::BottomToTop, {300, 225}, 0.75f}}) {
        auto e = makeEngine();
        GameObject* g = e->createObject("W");
        auto* slider = g->addComponent<Slider>();
        slider->direction = c.d;
        // The rect is passed in, so the controls can be tried without a canvas or any layout.
        slider->dragTo(r, c.p);
        EXPECT_FLOAT_EQ(slider->value(), c.value) << int(c.d);
        // The fill ends where the pointer is.
        UiRect fill = slider->fillRect(r);
        EXPECT_TRUE(fill.w > 0 && fill.h > 0);
        float fillEnd = engine::positionAlong(r, {fill.x, fill.y}, c.d);
        float fillFar = engine::positionAlong(r, {fill.x + fill.w, fill.y + fill.h}, c.d);
        // Which corner is the moving end depends on the direction, so the larger position is
        // taken. For RightToLeft at 0.75 the fill runs from x = 200 to 500: its left edge lies at
        // 0.75 and its right edge at 0.
        EXPECT_FLOAT_EQ(std::max(fillEnd, fillFar), c.value) << int(c.d);

        auto* bar = g->addComponent<Scrollbar>();
        bar->direction = c.d;
        bar->size = 0.25f;
        bar->dragTo(r, c.p);
        // The handle is centred on the pointer.
        UiRect h = bar->handleRect(r);
        // The centre is compared and not value(), since the handle's own length shortens its
        // travel. Left to right, the handle is 100 long with 300 to travel, so x = 200 gives a
        // value of (200 - 100 - 50) / 300 = 1/6, and the handle spans 150 to 250 around the
        // pointer.
        EXPECT_FLOAT_EQ(engine::positionAlong(r, {h.x + h.w / 2, h.y + h.h / 2}, c.d), c.value) << int(c.d);
    }
}

TEST(UiControls, ScrollbarHandleStaysInsideTheBar) {
    auto e = makeEngine();
    auto* bar = e->createObject("Bar")->addComponent<Scrollbar>();
    bar->size = 0.2f;
    const UiRect r{0, 0, 1000, 20};
    struct Case {
        float px, value;
    };
    // A size of 0.2 makes the handle 200 wide and leaves 800 of travel, so the value is (px - 100)
    // / 800: 100 gives 0, 500 gives 0.5 and 900 gives 1. At 0 and 990 the handle cannot be centred
    // on the pointer without leaving the bar, so the value is clamped.
    for (const Case& c :
         {Case{100, 0.0f}, Case{0, 0.0f}, Case{500, 0.5f}, Case{900, 1.0f}, Case{990, 1.0f}}) {
        bar->dragTo(r, {c.px, 10});
        EXPECT_FLOAT_EQ(bar->value(), c.value) << c.px;
        UiRect h = bar->handleRect(r);
        EXPECT_GE(h.x, r.x) << c.px;
        // The small allowance covers float rounding when the handle touches the far end.
        EXPECT_LE(h.x + h.w, r.x + r.w + 1e-3f) << c.px;
        EXPECT_FLOAT_EQ(h.w, 200.0f);
    }
}

}  // namespace
