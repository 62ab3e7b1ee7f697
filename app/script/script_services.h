#pragma once
// Where a script run touches the engine's services: the input backend that plays the script's clicks,
// keys and axes (and the autopilot) at the start of each frame, a local clock the script moves by whole
// days, the fixed device description of unattended runs, and the advert stand-ins' behaviour.
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/ads/ad_stand_in_state.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/os/clock.h"
#include "platform/os/system_info.h"
#include "script/control_fingers.h"

namespace game {
class Autopilot;
}

namespace app::script {

// The device an unattended run reports unless told otherwise: a desktop that passes every advert rule
// (not the excluded phone system, memory well above both limits).
inline constexpr const char* kHeadlessOperatingSystem = "Linux 6.1.0 x86_64";
inline constexpr int kHeadlessMemoryMB = 8192;

// The fixed description, with the given system text and memory where they are set (empty, 0: not set).
engine::SystemInfo headlessDevice(const std::string& operatingSystem = "", int memoryMB = 0);

// Another clock (by default the machine's local time) moved by whole days; the time of day stays.
class ShiftedLocalClock : public engine::LocalClock {
public:
    explicit ShiftedLocalClock(
        std::unique_ptr<engine::LocalClock> base = std::make_unique<engine::SystemLocalClock>())
        : base_(std::move(base)) {}
    engine::LocalDateTime now() const override;
    void shiftDays(int days) { days_ += days; }
    int days() const { return days_; }

private:
    std::unique_ptr<engine::LocalClock> base_;
    int days_ = 0;
};

// The same date and time `days` later (earlier when negative), across months, years and leap days.
engine::LocalDateTime addDays(engine::LocalDateTime t, int days);

class ScriptServices {
public:
    // Takes over the engine's input script and clock for the run. screenSize: the screen the interface
    // is laid out on (the autopilot presses its buttons there).
    ScriptServices(engine::Engine& engine, engine::Vec2 screenSize);
    ~ScriptServices();
    ScriptServices(const ScriptServices&) = delete;
    ScriptServices& operator=(const ScriptServices&) = delete;

    // A press and a release at a screen point, both before the next frame.
    void queueClick(engine::Vec2 screenPoint);
    // The pointer's steps, one a frame from the next on: where it goes, its button (held or not; absent:
    // as it was) and the wheel turned there. Clicks come first when both are queued.
    struct PointerStep {
        engine::Vec2 at{};
        int button = -1;  // 1: down, 0: up, -1: unchanged
        float wheel = 0;
    };
    void queuePointer(const PointerStep& step) { pointerSteps_.push_back(step); }
    void holdKey(engine::Key key, bool down) { keys_[key] = down; }
    void setAxis(const std::string& name, float value) { axes_[name] = value; }
    // The level autopilot; it keeps driving across scene loads until turned off. With `touch` it drives
    // through the on-screen pedals and wheel instead of the keys' axes.
    void setAutopilot(bool on, bool touch = false);
    // Fingers on the on-screen controls (press, release).
    ControlFingers& fingers() { return fingers_; }
    // The script's axes once more, after the on-screen controls have written theirs, so that the
    // script's "PedalGas" wins over an untouched pedal's 0.
    void reapplyAxes();
    void moveClock(int days) { clock_->shiftDays(days); }
    // The advert stand-ins' behaviour: the engine's, when the run has the stand-ins.
    engine::AdStandInState& ads() {
        if (auto* s = engine_.findService<engine::AdStandInState>()) return *s;
        return ads_;
    }

private:
    void beginFrame(engine::Input& in);

    engine::Engine& engine_;
    engine::Vec2 screenSize_;
    ShiftedLocalClock* clock_ = nullptr;  // owned by the engine
    std::unique_ptr<game::Autopilot> autopilot_;
    bool autopilotOn_ = false;
    bool touchAutopilot_ = false;
    bool releaseFingers_ = false;  // ... and the fingers it drove with
    ControlFingers fingers_;
    bool releaseAutopilot_ = false;  // the autopilot was just turned off: let go of what it held
    std::map<engine::Key, bool> keys_;
    std::map<std::string, float> axes_;
    bool clickQueued_ = false;
    engine::Vec2 click_{};
    std::deque<PointerStep> pointerSteps_;
    engine::AdStandInState ads_;
};

}  // namespace app::script
