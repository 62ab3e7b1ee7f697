#pragma once
// One stop of a route. It counts only while the component is enabled: the level controller enables
// the stop it arms and disables the stop it has just served.
#include "platform/core/behaviour.h"
#include "platform/core/type_registry.h"

namespace game {

class BusStopAreaScript;

class BusStopScript : public engine::Behaviour {
    ENGINE_COMPONENT(BusStopScript)
public:
    engine::Ref<engine::GameObject> startPoint;  // the level controller's object, set by its set-up
    int id = 0;                                  // index in the route, set by the controller's set-up
    engine::Ref<BusStopAreaScript> area;

    void onCreate() override;
    void StopDetected(BusStopAreaScript* detected);
};

}  // namespace game
