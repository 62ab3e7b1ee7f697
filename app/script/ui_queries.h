#pragma once
// What a player sees of the interface and where a click lands: the visible texts top to bottom, the
// button a script names, and what the pointer would hit at a point.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace app::script {

struct VisibleText {
    std::string text;
    engine::UiRect screenRect;
};

// Every text active in the hierarchy, enabled, under an enabled canvas, not empty and not fully
// transparent, ordered by its top edge on screen (then its left edge, then drawing order).
std::vector<VisibleText> visibleTexts(engine::Engine& engine, engine::Vec2 screenSize);
// True when a visible text contains `part`.
bool textVisible(engine::Engine& engine, const std::string& part);

struct ButtonSearch {
    engine::Button* button = nullptr;  // visible and interactable; null when none is
    std::string why;                   // when null: the reason, naming a hidden match if there was one
};

// The button a script means by `target`: the one whose object name is target, else whose path from its
// scene root (A/B/C) is, else whose subtree holds a text that is exactly target. Of several matches
// the visible, interactable one counts.
ButtonSearch findButton(engine::Engine& engine, const std::string& target);

// What a scroll or drag aims at: a button as findButton finds it, else an object shown on a canvas
// whose name or path is target. Null with the reason when there is none.
engine::GameObject* findShownObject(engine::Engine& engine, const std::string& target, std::string* why);

// The centre of an object's rect on screen.
engine::Vec2 screenCentre(engine::GameObject& obj, engine::Vec2 screenSize);
// What takes the pointer at a screen point, for messages: "Canvas/Popup/OK (a button)",
// "Canvas/Advert (an image that blocks the pointer)" or "nothing".
std::string describeHitAt(engine::Engine& engine, engine::Vec2 screenPoint, engine::Vec2 screenSize,
                          engine::GameObject** hitObject = nullptr);

}  // namespace app::script
