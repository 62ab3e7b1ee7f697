#pragma once
// The trigger volume of a stop. While the bus is inside it brakes the bus every physics step and judges
// whether it has stopped correctly: inside the position window, at right angles to the area's forward
// direction (either way), slower than maxSpeed, and finally standing still.
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace engine {
class Collider;
class MeshRenderer;
}  // namespace engine

namespace game {

class BusStopAreaScript : public engine::Behaviour {
    ENGINE_COMPONENT(BusStopAreaScript)
public:
    engine::Vec2 tolarance{0, 0};  // half-widths of the window along world X and world Z
    float maxSpeed = 0;
    float areaFriction = 0;
    float tolaranceAreaFriction = 0;
    float angleDifferenceTolarance = 0;  // degrees
    bool showOnEnter = false;
    bool debug = true;
    engine::Color entercolor{0, 0, 0, 0};
    engine::Color exitcolor{0, 0, 0, 0};
    engine::Ref<engine::MeshRenderer> mr;
    bool disabled = true;
    bool closed = true;
    bool marketEnabled = false;
    float markerEffectDirection = 1;
    float markerEffectHeight = 0;
    float markerEffectSpeed = 0;
    engine::Vec3 markerCurrent{0, 0, 0};
    engine::Ref<engine::GameObject> markerTransform;
    engine::Ref<engine::GameObject> Cube;
    bool converted = false;

    void onCreate() override;
    void onUpdate() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    void Activate();
    void Deactivate();
    void enableMarker();
    void disableMarker();
    void StopDetected();

    // Bus yaw minus area yaw minus 90, in [0, 360): 0 or 180 when the bus stands at right angles.
    static float HeadingDifference(float busYaw, float areaYaw);
    static bool HeadingAccepted(float difference, float tolerance);

private:
    void paintCube(engine::Color c);
    engine::Vec3 markerRest_{0, 0, 0};  // the marker's local position when the area was created
};

}  // namespace game
