#pragma once
// Drives the running level's bus the way a player would: it only sets the input axes "Vertical" and
// "Horizontal" at the start of each frame, planning on the map's road network towards the armed stop
// and stopping inside its window. Used by the level validator and by headless demonstration runs.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/input/input.h"

namespace game {

class Autopilot {
public:
    // screenSize: the screen the interface is laid out on (the headless one is 1280 x 720).
    explicit Autopilot(engine::Engine& e, engine::Vec2 screenSize = {1280, 720})
        : engine_(e), screenSize_(screenSize) {}
    // Takes over the engine's input script.
    void install();
    // One frame of driving; for an input backend that runs the autopilot among other sources.
    void drive(engine::Input& input);

    struct Telemetry {
        float speed = 0;
        float distanceToStop = 0;
        int replans = 0;
    };
    const Telemetry& telemetry() const { return telemetry_; }

private:
    void pressStart(engine::Input& input);
    void replan(engine::Vec3 busPos, float yaw, engine::Vec3 target);

    engine::Engine& engine_;
    engine::Vec2 screenSize_;
    // STOPLINE_AUTOPILOT_TRACE set: plans and a line of state twice a second go to standard error.
    const bool trace_ = std::getenv("STOPLINE_AUTOPILOT_TRACE") != nullptr;
    bool startPressed_ = false;
    std::vector<engine::Vec3> path_;
    std::vector<float> legs_;     // legs_[k]: length of the leg from path_[k] to path_[k + 1]
    std::vector<uint8_t> bends_;  // bends_[k]: the path turns at path_[k]
    size_t segment_ = 0;
    const void* plannedFor_ = nullptr;  // the stop the path leads to
    double plannedAt_ = -100;
    double stuckSince_ = -1;
    double reverseUntil_ = -1;
    Telemetry telemetry_;
};

}  // namespace game
