// Lists that scroll by the wheel and by a finger: a window of three rows onto ten, through UiSystem.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/scripted_input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_system.h"

namespace {

using engine::Button;
using engine::Engine;
using engine::GameObject;
using engine::UiRect;
using engine::Vec2;

constexpr float kFrame = 1.0f / 60.0f;
constexpr Vec2 kScreen{1280, 720};  // the default reference resolution: screen pixels = canvas units

GameObject* rectObject(Engine& e, const std::string& name, GameObject* parent, UiRect r) {
    GameObject* g = e.createObject(name, parent);
    auto* rt = g->addComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->offsetMin = {r.x, r.y};
    rt->offsetMax = {r.x + r.w, r.y + r.h};
    return g;
}

// A 400 x 300 window at (100, 100) onto ten rows of one button each, 100 apart: three rows fit, the
// other seven (700 units) lie below.
struct ListFixture {
    std::unique_ptr<Engine> e = std::make_unique<Engine>(engine::EngineConfig{"/tmp/nonexistent-assets"});
    engine::UiSystem ui{*e, kScreen};
    GameObject* canvas = nullptr;
    engine::ScrollView* view = nullptr;
    engine::Scrollbar* bar = nullptr;
    std::vector<Button*> rows;
    std::vector<int> clicks = std::vector<int>(10, 0);
    std::vector<int> ups = std::vector<int>(10, 0);

    explicit ListFixture(float step = 100) {
        e->addSystem(&ui);
        canvas = e->createObject("Canvas");
        canvas->addComponent<engine::Canvas>();
        GameObject* v = rectObject(*e, "View", canvas, {100, 100, 400, 300});
        GameObject* content = rectObject(*e, "Content", v, {0, 0, 380, 1000});
        for (int i = 0; i < 10; ++i) {
            GameObject* b = rectObject(*e, "Row" + std::to_string(i), content, {0, i * 100.0f, 380, 90});
            b->addComponent<engine::Image>();
            rows.push_back(b->addComponent<Button>());
            rows.back()->onClick.addListener([this, i] { ++clicks[size_t(i)]; });
            rows.back()->onPointerUp.addListener([this, i] { ++ups[size_t(i)]; });
        }
        GameObject* b = rectObject(*e, "Bar", v, {380, 0, 20, 300});
        b->addComponent<engine::Image>();
        bar = b->addComponent<engine::Scrollbar>();
        bar->direction = engine::SlideDirection::TopToBottom;
        view = v->addComponent<engine::ScrollView>();
        view->content = content;
        view->scrollbar = bar;
        view->step = step;
        frame();
    }
    ~ListFixture() { e->removeSystem(&ui); }

    engine::Input& in() { return engine::Input::of(*e); }
    void frame() { e->frame(kFrame); }
    void wheelAt(Vec2 p, float notches) {
        in().setPointer(p);
        in().addScrollWheel(notches);
        frame();
    }
    // Rows shown now, as their indices.
    std::vector<int> shown() const {
        std::vector<int> out;
        for (int i = 0; i < 10; ++i)
            if (rows[size_t(i)]->gameObject().activeSelf()) out.push_back(i);
        return out;
    }
};

constexpr Vec2 kInView{300, 250};

// A modal panel over the whole screen, on a canvas above the list's.
GameObject* coverWithPopup(ListFixture& f) {
    GameObject* c = f.e->createObject("Popup");
    c->addComponent<engine::Canvas>()->sortOrder = 5;
    rectObject(*f.e, "Shade", c, {0, 0, kScreen.x, kScreen.y})->addComponent<engine::Image>();
    f.frame();
    return c;
}

TEST(UiScroll, EachWheelNotchMovesOneRowClampedAtBothEndsAndTheBarFollows) {
    ListFixture f;
    EXPECT_EQ(f.shown(), (std::vector<int>{0, 1, 2}));
    struct Case {
        float notches, scrolled;
        std::vector<int> shown;
    };
    for (const Case& c : {Case{1, 100, {1, 2, 3}}, Case{2, 300, {3, 4, 5}}, Case{-1, 200, {2, 3, 4}},
                          Case{20, 700, {7, 8, 9}}, Case{1, 700, {7, 8, 9}}, Case{-30, 0, {0, 1, 2}},
                          Case{-1, 0, {0, 1, 2}}}) {
        f.wheelAt(kInView, c.notches);
        EXPECT_FLOAT_EQ(f.view->scrolled(), c.scrolled) << c.notches;
        EXPECT_FLOAT_EQ(f.bar->value(), c.scrolled / 700.0f) << c.notches;
        EXPECT_EQ(f.shown(), c.shown) << c.notches;
    }
}

TEST(UiScroll, TheWheelScrollsOnlyTheListUnderAnUncoveredPointer) {
    ListFixture f;
    f.wheelAt({50, 50}, 1);    // beside the window
    f.wheelAt({300, 450}, 1);  // below it, where hidden rows would lie
    EXPECT_FLOAT_EQ(f.view->scrolled(), 0.0f);
    // A panel over the list keeps the wheel to itself.
    GameObject* popup = coverWithPopup(f);
    f.wheelAt(kInView, 1);
    EXPECT_FLOAT_EQ(f.view->scrolled(), 0.0f);
    popup->setActive(false);
    f.frame();
    f.wheelAt(kInView, 1);
    EXPECT_FLOAT_EQ(f.view->scrolled(), 100.0f);
}

TEST(UiScroll, PreciseWheelFractionsAddUpToRowsAndAListWithoutStepMovesAFixedAmount) {
    ListFixture rows;
    rows.wheelAt(kInView, 0.4f);
    EXPECT_FLOAT_EQ(rows.view->scrolled(), 0.0f);
    rows.wheelAt(kInView, 0.7f);
    EXPECT_FLOAT_EQ(rows.view->scrolled(), 100.0f);

    ListFixture smooth(0);
    smooth.wheelAt(kInView, 2);
    EXPECT_FLOAT_EQ(smooth.view->scrolled(), 2 * engine::ScrollView::kWheelUnits);
    EXPECT_FLOAT_EQ(smooth.bar->value(), 2 * engine::ScrollView::kWheelUnits / 700.0f);
}

TEST(UiScroll, ScriptedWheelTurnsReachTheListWhereThePointerIs) {
    ListFixture f;
    engine::ScriptedInput script(*f.e);
    f.e->addSystem(&script);
    script.movePointer(kInView);
    script.turnWheel(2);
    // The backend runs after the interface in this engine: the turn reaches the list in the next frame,
    // once, while behaviours read it in the frame it came.
    f.frame();
    EXPECT_EQ(f.in().scrollWheel(), 0.0f);  // cleared at the frame end
    f.frame();
    f.frame();
    EXPECT_FLOAT_EQ(f.view->scrolled(), 200.0f);
    f.e->removeSystem(&script);
}

TEST(UiScroll, AfterAScrollTheHoverFindsTheRowNowUnderThePointerInTheSameFrame) {
    ListFixture f;
    f.in().setPointer({300, 150});  // Row0
    f.frame();
    ASSERT_EQ(f.ui.hoveredControl(), f.rows[0]);
    f.wheelAt({300, 150}, 1);
    EXPECT_EQ(f.ui.hoveredControl(), f.rows[1]);
}

TEST(UiScroll, ADragMovesTheListWithThePointerAndClicksNothing) {
    ListFixture f;
    f.in().setPointer({300, 260});  // Row1
    f.in().setPointerButton(true);
    f.frame();
    EXPECT_EQ(f.ui.pressedControl(), f.rows[1]);
    f.in().setPointer({300, 250});  // within the threshold: still a press
    f.frame();
    EXPECT_EQ(f.ui.draggedList(), nullptr);
    EXPECT_FLOAT_EQ(f.view->scrolled(), 0.0f);
    f.in().setPointer({300, 110});  // 150 up from the press
    f.frame();
    EXPECT_EQ(f.ui.draggedList(), f.view);
    EXPECT_EQ(f.ui.pressedControl(), nullptr);
    EXPECT_EQ(f.ups[1], 1);                       // the button was let go when the drag began
    EXPECT_FLOAT_EQ(f.view->scrolled(), 150.0f);  // follows the finger, between rows
    EXPECT_FLOAT_EQ(f.bar->value(), 150.0f / 700.0f);
    f.in().setPointer({300, 60});  // out of the window: the drag goes on
    f.frame();
    EXPECT_FLOAT_EQ(f.view->scrolled(), 200.0f);
    f.in().setPointer({300, 150});
    f.in().setPointerButton(false);
    f.frame();
    EXPECT_EQ(f.clicks, std::vector<int>(10, 0));
    EXPECT_EQ(f.ups[1], 1);
    EXPECT_EQ(f.ui.draggedList(), nullptr);
    EXPECT_FLOAT_EQ(f.view->scrolled(), 100.0f);  // 110 when let go: the nearest whole row
    // Dragged past the end, it stops there.
    f.in().setPointer({300, 380});
    f.in().setPointerButton(true);
    f.frame();
    f.in().setPointer({300, -2000});
    f.frame();
    EXPECT_FLOAT_EQ(f.view->scrolled(), 700.0f);
    f.in().setPointerButton(false);
    f.frame();
    EXPECT_EQ(f.clicks, std::vector<int>(10, 0));
}

TEST(UiScroll, APressThatStaysPutClicksTheRowUnderIt) {
    ListFixture f;
    f.wheelAt(kInView, 1);
    f.in().setPointer({300, 150});  // Row1 now
    f.in().setPointerButton(true);
    f.frame();
    f.in().setPointer({306, 158});  // a finger's wobble, under the threshold
    f.frame();
    f.in().setPointerButton(false);
    f.frame();
    EXPECT_EQ(f.clicks[1], 1);
    EXPECT_FLOAT_EQ(f.view->scrolled(), 100.0f);
}

TEST(UiScroll, DraggingTheScrollbarIsTheBarsOwnDragNotAListDrag) {
    ListFixture f;
    f.in().setPointer({490, 110});
    f.in().setPointerButton(true);
    f.frame();
    f.in().setPointer({490, 400});
    f.frame();
    EXPECT_EQ(f.ui.draggedList(), nullptr);
    EXPECT_FLOAT_EQ(f.bar->value(), 1.0f);
    f.in().setPointerButton(false);
    f.frame();
    EXPECT_FLOAT_EQ(f.view->scrolled(), 700.0f);
}

}  // namespace
