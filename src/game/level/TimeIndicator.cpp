#include "game/level/TimeIndicator.h"

#include <string>

#include "game/level/StartPointScript.h"
#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(TimeIndicator, "TimeIndicator", "") {
    t.field("text", &TimeIndicator::text);
    t.field("sp", &TimeIndicator::sp);
    t.method("timer", &TimeIndicator::timer);
}

void TimeIndicator::onStart() {
    invoke("timer", 1.0f, [this] { timer(); });
}

void TimeIndicator::timer() {
    if (!sp) sp = engine().findObjectOfType<StartPointScript>();
    // Without a controller there is no deadline to show, as in a level without a limit.
    float remaining = sp ? sp->endingTime - engine().time().time() : 0.0f;
    if (remaining <= 0) {
        gameObject().setActive(false);
        return;
    }
    int s = int(remaining);
    if (auto* t = text.get())
        t->text = std::to_string(s / 60) + (s % 60 < 10 ? ":0" : ":") + std::to_string(s % 60);
    invoke("timer", 1.0f, [this] { timer(); });
}

}  // namespace game
