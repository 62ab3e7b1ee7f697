/*
 * Answers a script's questions about the interface from the engine's live objects, keeping nothing
 * between calls. Texts come from the draw list, while buttons and other objects are searched in
 * the object tree and then tested for being shown. findShownObject builds on findButton and reuses
 * its reason when both searches fail. Positions are turned from canvas to screen units with the
 * screen size the caller passes, so that size must match the one the interface is laid out on.
 */
#include "script/ui_queries.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/text.h"

namespace app::script {

std::vector<VisibleText> visibleTexts(engine::Engine& engine, engine::Vec2 screenSize) {
    std::vector<VisibleText> out;
    for (const engine::UiElement& e : engine::uiDrawList(engine)) {
        if (!e.text || e.text->text.empty() || e.text->color.a <= 0.0f) continue;
        std::string line = e.text->text;
        // Keeps each text on a single line of output.
        std::replace(line.begin(), line.end(), '\n', ' ');
        out.push_back({line, e.canvas->canvasToScreen(e.rect, screenSize)});
    }
    // Edges are compared exactly, so a text even slightly lower sorts later; the stable sort
    // leaves full ties in drawing order.
    std::stable_sort(out.begin(), out.end(), [](const VisibleText& a, const VisibleText& b) {
        if (a.screenRect.y != b.screenRect.y) return a.screenRect.y < b.screenRect.y;
        return a.screenRect.x < b.screenRect.x;
    });
    return out;
}

// Searches the text as stored: a part that spans a line break must contain the newline, although
// visibleTexts shows a space there.
bool textVisible(engine::Engine& engine, const std::string& part) {
    for (const engine::UiElement& e : engine::uiDrawList(engine))
        if (e.text && e.text->color.a > 0.0f && e.text->text.find(part) != std::string::npos) return true;
    return false;
}

namespace {

// Empty when a player could press the button now; otherwise why not.
std::string unusable(const engine::Button& b) {
    const engine::GameObject& g = b.gameObject();
    if (!g.activeInHierarchy()) return g.path() + " is not shown (it or a parent is inactive)";
    if (!b.enabled()) return g.path() + " has its button disabled";
    if (!b.interactable) return g.path() + " is not interactable";
    engine::Canvas* canvas = engine::canvasOf(g);
    if (!canvas) return g.path() + " lies under no canvas";
    if (!canvas->isActiveAndEnabled()) return g.path() + " lies under a disabled canvas";
    return "";
}

bool holdsText(const engine::Button& b, const std::string& target) {
    for (auto* t : b.gameObject().getComponentsInChildren<engine::Text>(true))
        if (t->text == target) return true;
    return false;
}

}  // namespace

ButtonSearch findButton(engine::Engine& engine, const std::string& target) {
    std::vector<engine::Button*> all = engine.findObjectsOfType<engine::Button>(true);
    std::string firstProblem;
    // Returns the first usable match in list order. firstProblem is shared by the three passes, so
    // the reason reported belongs to the earliest match that failed.
    auto pick = [&](auto&& matches) -> engine::Button* {
        for (auto* b : all) {
            if (!matches(*b)) continue;
            std::string why = unusable(*b);
            if (why.empty()) return b;
            if (firstProblem.empty()) firstProblem = why;
        }
        return nullptr;
    };
    engine::Button* b = pick([&](const engine::Button& x) { return x.gameObject().name == target; });
    // The later passes also run when the name matched only unusable buttons. With a hidden button
    // named Play and a shown one whose text is Play, the text pass returns the shown one.
    if (!b) b = pick([&](const engine::Button& x) { return x.gameObject().path() == target; });
    if (!b) b = pick([&](const engine::Button& x) { return holdsText(x, target); });
    if (b) return {b, ""};
    if (!firstProblem.empty()) return {nullptr, firstProblem};
    return {nullptr, "no button is named " + target + ", has that path or holds that text"};
}

engine::GameObject* findShownObject(engine::Engine& engine, const std::string& target, std::string* why) {
    ButtonSearch found = findButton(engine, target);
    if (found.button) return &found.button->gameObject();
    // Only being shown counts here, so a button refused above as not interactable can still be
    // found by its name or path, though not by its text.
    for (auto* rt : engine.findObjectsOfType<engine::RectTransform>()) {
        engine::GameObject& g = rt->gameObject();
        if (g.name != target && g.path() != target) continue;
        engine::Canvas* canvas = engine::canvasOf(g);
        if (g.activeInHierarchy() && canvas && canvas->isActiveAndEnabled()) return &g;
    }
    if (why) *why = found.why + "; nor is an object of that name or path shown";
    return nullptr;
}

engine::Vec2 screenCentre(engine::GameObject& obj, engine::Vec2 screenSize) {
    engine::Canvas* canvas = engine::canvasOf(obj);
    engine::UiRect r = engine::RectTransform::rectOf(obj);
    // Without a canvas the rect is used unconverted.
    if (canvas) r = canvas->canvasToScreen(r, screenSize);
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

std::string describeHitAt(engine::Engine& engine, engine::Vec2 screenPoint, engine::Vec2 screenSize,
                          engine::GameObject** hitObject) {
    engine::UiHit hit = engine::raycastUi(engine, screenPoint, screenSize);
    // Written on a miss too, as null, so the caller never reads a stale object.
    if (hitObject) *hitObject = hit.object;
    if (!hit.object) return "nothing";
    if (hit.selectable) return hit.object->path() + " (a control)";
    return hit.object->path() + " (an image that blocks the pointer)";
}

}  // namespace app::script
