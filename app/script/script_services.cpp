/*
 * Feeds a script's input into the engine frame by frame and shifts the date the game sees. Calls
 * such as queueClick, holdKey and setAutopilot only store what is wanted; beginFrame, the hook the
 * constructor installs, carries it out. There the autopilot writes first, then the fingers, then
 * the script's keys and axes, and finally one click or one pointer step, so a later writer
 * overrides an earlier one.
 */
#include "script/script_services.h"

#include "game/level/Autopilot.h"
#include "platform/input/axes.h"

namespace app::script {

engine::SystemInfo headlessDevice(const std::string& operatingSystem, int memoryMB) {
    engine::SystemInfo s;
    s.operatingSystem = operatingSystem.empty() ? kHeadlessOperatingSystem : operatingSystem;
    s.memoryMB = memoryMB > 0 ? memoryMB : kHeadlessMemoryMB;
    s.appVersion = engine::appVersion();
    s.appIdentifier = engine::kAppIdentifier;
    return s;
}

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar algorithms).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // January and February count as the end of the previous year, which puts a leap day last.
    // 2024-02-29 becomes year 2023 with doy 365, and the result is 19782.
    y -= m <= 2;
    // Integer division truncates toward zero, so a negative year is lowered by 399 first to round
    // down; yoe then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses the count above: day 19783 gives yoe 24, doy 0 and mp 0, which is 2024-03-01.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}
}  // namespace

engine::LocalDateTime addDays(engine::LocalDateTime t, int days) {
    civilFromDays(daysFromCivil(t.year, t.month, t.day) + days, t.year, t.month, t.day);
    return t;
}

engine::LocalDateTime ShiftedLocalClock::now() const { return addDays(base_->now(), days_); }

ScriptServices::ScriptServices(engine::Engine& engine, engine::Vec2 screenSize)
    : engine_(engine), screenSize_(screenSize), fingers_(engine) {
    clock_ = &engine_.provide<engine::LocalClock>(std::make_unique<ShiftedLocalClock>());
    engine::Input::of(engine_).setScript([this](engine::Input& in, float) { beginFrame(in); });
}

// The hook captures this object, so it must be gone before the members are; the engine has to
// outlive this object.
ScriptServices::~ScriptServices() { engine::Input::of(engine_).setScript(nullptr); }

void ScriptServices::queueClick(engine::Vec2 screenPoint) {
    clickQueued_ = true;
    click_ = screenPoint;
}

void ScriptServices::setAutopilot(bool on, bool touch) {
    if (on && !autopilot_) autopilot_ = std::make_unique<game::Autopilot>(engine_, screenSize_);
    // Changing between keys and touch needs a release as much as turning off does, or the old
    // mode's input would stay held.
    if (autopilotOn_ && (!on || touch != touchAutopilot_)) {
        releaseAutopilot_ = true;
        // Reads the mode being left, so it has to come before touchAutopilot_ is overwritten
        // below.
        releaseFingers_ = touchAutopilot_;
    }
    autopilotOn_ = on;
    touchAutopilot_ = on && touch;
}

void ScriptServices::reapplyAxes() {
    engine::Input& in = engine::Input::of(engine_);
    for (auto& [name, v] : axes_) in.setAxis(name, v);
}

void ScriptServices::beginFrame(engine::Input& in) {
    if (releaseAutopilot_) {
        releaseAutopilot_ = false;
        in.setAxis(engine::axes::kVertical, 0);
        in.setAxis(engine::axes::kHorizontal, 0);
        if (releaseFingers_) fingers_.releaseAll();
        releaseFingers_ = false;
        // A queued click sets the button itself further down, so the release is left to it.
        if (!clickQueued_) in.setPointerButton(false);
    }
    if (autopilotOn_) {
        autopilot_->drive(in);
        if (touchAutopilot_) {
            // What the autopilot would have put on the keys goes to the pedals and the wheel.
            float throttle = in.getAxis(engine::axes::kVertical),
                  steer = in.getAxis(engine::axes::kHorizontal);
            in.setAxis(engine::axes::kVertical, 0);
            // The steering axis is cleared only when drive returns true; otherwise the autopilot's
            // value stays on it.
            if (fingers_.drive(throttle, steer)) in.setAxis(engine::axes::kHorizontal, 0);
        }
    }
    fingers_.beginFrame(in);
    // The script's own keys and axes come last, so that they win over the autopilot's.
    for (auto& [k, down] : keys_) in.setKey(k, down);
    // Entries are never removed, so an axis set once is written again each frame, even at 0.
    for (auto& [name, v] : axes_) in.setAxis(name, v);
    if (clickQueued_) {
        clickQueued_ = false;
        // Down and up before the frame: the interface sees both edges in this frame and clicks what
        // its hit test finds at the point.
        in.setPointer(click_);
        in.setPointerButton(true);
        in.setPointerButton(false);
    } else if (!pointerSteps_.empty()) {
        PointerStep step = pointerSteps_.front();
        pointerSteps_.pop_front();
        in.setPointer(step.at);
        if (step.button >= 0) in.setPointerButton(step.button == 1);
        if (step.wheel != 0) in.addScrollWheel(step.wheel);
    }
}

}  // namespace app::script
