/*
 * Holds a stop's state in two flags and drives it from trigger callbacks. Activate clears disabled
 * and closed and shows the marker. Each onTriggerStay then brakes the bus and tests position,
 * heading and speed in turn, until a full standstill sets disabled and reports through
 * StopDetected to the BusStopScript above. Deactivate sets both flags; while closed is clear, a
 * player leaving the trigger re-arms the area. onUpdate only bobs the marker, between enableMarker
 * and disableMarker.
 */
#include "game/level/BusStopAreaScript.h"

#include <cmath>

#include "game/level/BusStopScript.h"
#include "platform/core/log.h"
#include "platform/core/register.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace game {

ENGINE_REGISTER(BusStopAreaScript, "BusStopAreaScript", "") {
    t.field("tolarance", &BusStopAreaScript::tolarance);
    t.field("maxSpeed", &BusStopAreaScript::maxSpeed);
    t.field("areaFriction", &BusStopAreaScript::areaFriction);
    t.field("tolaranceAreaFriction", &BusStopAreaScript::tolaranceAreaFriction);
    t.field("angleDifferenceTolarance", &BusStopAreaScript::angleDifferenceTolarance);
    t.field("showOnEnter", &BusStopAreaScript::showOnEnter);
    t.field("debug", &BusStopAreaScript::debug);
    t.field("entercolor", &BusStopAreaScript::entercolor);
    t.field("exitcolor", &BusStopAreaScript::exitcolor);
    t.field("markerEffectDirection", &BusStopAreaScript::markerEffectDirection);
    t.field("markerEffectHeight", &BusStopAreaScript::markerEffectHeight);
    t.field("markerEffectSpeed", &BusStopAreaScript::markerEffectSpeed);
    t.method("Activate", &BusStopAreaScript::Activate);
    t.method("Deactivate", &BusStopAreaScript::Deactivate);
    t.method("enableMarker", &BusStopAreaScript::enableMarker);
    t.method("disableMarker", &BusStopAreaScript::disableMarker);
    t.method("StopDetected", &BusStopAreaScript::StopDetected);
}

void BusStopAreaScript::onCreate() {
    markerTransform = gameObject().findChild("BusStopMarker");
    // The rest pose has to be read before the marker is first shown, because onUpdate moves it
    // from then on and both marker methods restore this value.
    if (auto* m = markerTransform.get()) markerRest_ = m->transform().localPosition();
    Cube = gameObject().findChild("Cube");
    mr = gameObject().getComponent<engine::MeshRenderer>();
    disabled = true;
    closed = true;
    disableMarker();
}

void BusStopAreaScript::Activate() {
    disabled = false;
    closed = false;
    enableMarker();
}

void BusStopAreaScript::Deactivate() {
    disabled = true;
    // With closed set, the bus driving out of the trigger afterwards does not re-arm the area in
    // onTriggerExit.
    closed = true;
    disableMarker();
}

// The marker goes back to the rest position it was created at rather than by its summed offset, which
// float rounding would leave a little off, and so that showing it twice cannot shift its rest.
void BusStopAreaScript::enableMarker() {
    markerCurrent = {0, 0, 0};
    marketEnabled = true;
    if (auto* m = markerTransform.get()) {
        m->transform().setLocalPosition(markerRest_);
        m->setActive(true);
    }
}

void BusStopAreaScript::disableMarker() {
    // onTriggerStay calls this on every step, so a marker that is already hidden is left alone.
    if (!marketEnabled) return;
    marketEnabled = false;
    if (auto* m = markerTransform.get()) {
        m->transform().setLocalPosition(markerRest_);
        m->setActive(false);
    }
}

void BusStopAreaScript::StopDetected() {
    if (auto* stop = gameObject().getComponentInParent<BusStopScript>()) stop->StopDetected(this);
}

// Adding whole turns only lifts negative values. For yaws in [0, 360) the start value lies between
// -450 and 270, so at most two turns are added: bus 10 and area 350 give -430, then -70, then 290.
float BusStopAreaScript::HeadingDifference(float busYaw, float areaYaw) {
    float a = busYaw - areaYaw - 90.0f;
    while (a < 0) a += 360.0f;
    return a;
}

// The first two tests cover the wrap around 0, the third the opposite direction. With t = 10 it
// accepts above 350, below 10 and between 170 and 190; the limits themselves are rejected.
bool BusStopAreaScript::HeadingAccepted(float a, float t) {
    return a > 360.0f - t || a < t || (180.0f - t < a && a < 180.0f + t);
}

void BusStopAreaScript::onTriggerStay(engine::Collider& other) {
    if (disabled) return;
    engine::GameObject& body = other.gameObject();
    if (body.tag != "Player") return;
    disableMarker();

    engine::Vec3 offset = body.transform().position() - transform().position();
    auto* rb = other.attachedRigidbody();
    if (!rb) return;
    // This brake acts in the whole trigger, before the window is tested. It divides once per
    // callback, so its strength depends on the physics step rate: a friction of 0.25 turns 5 into
    // 4, and 0 leaves the speed unchanged.
    engine::Vec3 v = rb->velocity() / (1.0f + areaFriction);
    rb->setVelocity(v);
    if (debug) engine::log::info("Fark : ", offset.x, ",", offset.z);

    if (!(std::fabs(offset.x) < tolarance.x && std::fabs(offset.z) < tolarance.y)) {
        // Nothing hides the area's mesh again once the bus has shown it.
        if (auto* r = mr.get()) r->setEnabled(showOnEnter);
        return;
    }

    float a = HeadingDifference(rb->transform().eulerAngles().y, transform().eulerAngles().y);
    float speed = v.length();
    if (debug) engine::log::info("INAREA Speed : ", speed);
    bool heading = HeadingAccepted(a, angleDifferenceTolarance);
    if (debug) engine::log::info("INAREA Angle : ", heading ? "True" : "False", " A:", a);
    if (!(heading && speed < maxSpeed)) return;

    // Stacks on the area brake, but speed keeps the value from before it. With areaFriction 0.25
    // and tolaranceAreaFriction 1, a bus at 4 is judged at 3.2 and leaves the step at 1.6.
    rb->setVelocity(v / (1.0f + tolaranceAreaFriction));
    // Judged on the speed left after this step's area brake, before the window brake: the stop
    // completes in the first step in which that speed is below 0.001.
    if (speed < 0.001f) {
        rb->setVelocity({0, 0, 0});
        // Set before reporting, so that later contacts return at the top and the stop is not
        // reported twice, and so that a handler arming this area again is not overwritten.
        disabled = true;
        StopDetected();
    }
}

void BusStopAreaScript::paintCube(engine::Color c) {
    auto* cube = Cube.get();
    if (!cube) return;
    if (auto* r = cube->getComponent<engine::MeshRenderer>()) r->material().color = c;
}

// Any collider recolours the cube, on entry and on exit; the player tag matters only for
// re-arming.
void BusStopAreaScript::onTriggerEnter(engine::Collider&) { paintCube(entercolor); }

void BusStopAreaScript::onTriggerExit(engine::Collider& other) {
    paintCube(exitcolor);
    // An armed stop that the bus left without stopping correctly can be served again.
    if (other.gameObject().tag == "Player" && !closed) {
        disabled = false;
        enableMarker();
    }
}

void BusStopAreaScript::onUpdate() {
    if (!marketEnabled) return;
    float dt = engine().time().deltaTime();
    engine::Vec3 step = engine::Vec3{0, 1, 0} * (dt * markerEffectDirection * markerEffectSpeed);
    markerCurrent += step;
    // The step runs along world up, whereas the rest pose is kept in local space.
    if (auto* m = markerTransform.get()) m->transform().setPosition(m->transform().position() + step);
    // The length has no sign, so one test serves both ends of the swing. converted allows a single
    // reversal per overshoot: with a height of 0.5 and steps of 0.2 the marker turns at 0.6, and a
    // shorter step back that still ends outside cannot turn it again.
    if (markerCurrent.length() > markerEffectHeight) {
        if (!converted) {
            converted = true;
            markerEffectDirection = -markerEffectDirection;
        }
    } else {
        converted = false;
    }
}

}  // namespace game
