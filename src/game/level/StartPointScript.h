#pragma once
// The level controller: one per level, placed where the bus starts. It owns the run of the level from
// the scene start to the win or the loss: the bus, the route's stops, lives, the time limit, the
// result panels and the reward.
#include <vector>

#include "game/level/LoseReason.h"
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"
#include "platform/ui/text.h"

namespace engine {
class VehicleController;
}

namespace game {

class BusStopScript;
class BusStopAreaScript;
class SensorScript;

class StartPointScript : public engine::Behaviour {
    ENGINE_COMPONENT(StartPointScript)
public:
    // The controller of the running level; a destroyed controller reads as absent.
    static engine::Ref<StartPointScript> activeScript;

    bool SpawnBus = true;
    float time = 0;  // seconds; 0: no limit
    int gain = 0;
    int firstGain = 0;
    bool isFreeMap = false;
    int timeGain = 0;
    int life = 0;
    int lifemax = 0;
    engine::Ref<engine::Text> lifetext;
    engine::Ref<engine::GameObject> camera;
    engine::Ref<engine::GameObject> canvas;
    std::vector<engine::Ref<engine::GameObject>> busStops;
    int busStopIndex = 0;
    float endingTime = 0;
    engine::Ref<engine::GameObject> bus;
    engine::Ref<engine::GameObject> arrow;
    float arrow_dist = 5;
    float lastCollide = 0;
    engine::Ref<engine::GameObject> loseScreen;
    engine::Ref<engine::GameObject> winScreen;
    engine::Ref<engine::GameObject> winScreenGainText;
    engine::Ref<engine::GameObject> loseScreenGainText;
    bool skipping = false;
    bool failed = false;
    LoseReason::Reason reason = LoseReason::Reason::lose;

    void onStart() override;
    void onUpdate() override;

    void StartEngine();
    void collide();
    void UpdateLifes();
    void ActivateFirstBusStop();
    float getRemainingTime() const;
    void TimeOut();
    void NextStop(BusStopScript* stop, BusStopAreaScript* area);
    void SkipLevel();
    void ResetGame();
    void Win();
    void Lose();
    void GiveExtraTime();

    // Neither won nor showing the lose panel: the pause menu is open to the player only then.
    bool running() const { return !won_ && !lost_; }
    // The win came from SkipLevel: nothing was paid, so there is nothing to double.
    bool wonBySkip() const { return won_ && wonBySkip_; }

private:
    float now() const;
    engine::VehicleController* vehicle() const;
    SensorScript* firstSensor() const;
    void setSensorMute(bool on);
    void arm(int index);
    void showLoss();
    bool won_ = false;
    bool wonBySkip_ = false;
    bool lost_ = false;  // the lose panel is up: only a resume or a skip goes on from here
};

}  // namespace game
