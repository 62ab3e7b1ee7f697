/*
 * Holds the clock values that game code reads and that Engine, as a friend, may write.
 */
#pragma once
// The game clock: scaled seconds since start (stands still at time scale 0), frame times, fixed steps.
#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;  // 50 Hz physics steps

    float time() const { return float(time_); }
    // Near 100000 seconds neighbouring floats lie about 0.008 apart, so deadlines are better
    // compared as doubles.
    double timeExact() const { return time_; }
    // Code that scales by deltaTime() gets 0.02 inside a fixed step and the frame's own value
    // elsewhere.
    float deltaTime() const { return inFixedStep_ ? kFixedDeltaTime : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return kFixedDeltaTime; }
    float timeScale() const { return timeScale_; }
    // A negative scale becomes 0.
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    float realtimeSinceStartup() const { return float(realtime_); }
    double realtimeExact() const { return realtime_; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class Engine;
    double time_ = 0;
    double realtime_ = 0;
    double fixedAccumulator_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
