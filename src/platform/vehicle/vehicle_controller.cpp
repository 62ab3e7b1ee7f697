#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/core/engine.h"
#include "platform/core/playable_sound.h"
#include "platform/core/register.h"
#include "platform/input/axes.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/handling.h"

namespace engine {

ENGINE_REGISTER(VehicleController, "VehicleController", "") {
    t.field("mass", &VehicleController::mass);
    t.field("maxEngineForce", &VehicleController::maxEngineForce);
    t.field("maxSpeed", &VehicleController::maxSpeed);
    t.field("reverseMaxSpeed", &VehicleController::reverseMaxSpeed);
    t.field("brakeForce", &VehicleController::brakeForce);
    t.field("maxSteerAngle", &VehicleController::maxSteerAngle);
    t.field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle);
    t.field("wheelBase", &VehicleController::wheelBase);
    t.field("rearAxleOffset", &VehicleController::rearAxleOffset);
    t.field("lateralGrip", &VehicleController::lateralGrip);
    t.field("rollingResistance", &VehicleController::rollingResistance);
    t.field("gears", &VehicleController::gears);
    t.field("steerRate", &VehicleController::steerRate);
    t.field("semiAutomaticGearbox", &VehicleController::semiAutomaticGearbox);
    t.field("canControl", &VehicleController::canControl);
    t.method("StartEngine", &VehicleController::StartEngine);
    t.method("KillEngine", &VehicleController::KillEngine);
}

namespace {

// The input with the largest magnitude wins, so a resting analog stick or a phone held not quite level
// does not water down a key that is held.
float strongest(std::initializer_list<float> values) {
    float best = 0;
    for (float v : values)
        if (std::fabs(v) > std::fabs(best)) best = v;
    return best;
}

// Turns a ground-plane vector by a yaw angle (radians, +Z towards +X).
Vec3 turned(Vec3 v, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c};
}

Vec3 rightOf(Vec3 forward) { return {forward.z, 0.0f, -forward.x}; }
}  // namespace

void VehicleController::StartEngine() {
    engineRunning = true;
    if (PlayableSound* hum = engineSound(); hum && hum->canPlay() && !hum->isPlaying()) hum->play();
}

void VehicleController::KillEngine() {
    engineRunning = false;
    if (PlayableSound* hum = engineSound()) hum->stop();
}

PlayableSound* VehicleController::engineSound() const {
    if (!attached_) return nullptr;
    // Components join at the end of the list, so the first match stays the first while it lasts.
    if (Component* c = humComponent_.get(); c && !c->isDestroyPending() && hum_->soundClip() == "engine")
        return hum_;
    // The object's components of any type, not a registered component type: the sound's own class
    // belongs to a module the vehicle does not see.
    for (auto& c : gameObject().components()) {
        if (c->isDestroyPending()) continue;
        if (auto* s = dynamic_cast<PlayableSound*>(c.get()); s && s->soundClip() == "engine") {
            humComponent_ = Ref<Component>(c.get());
            hum_ = s;
            return s;
        }
    }
    humComponent_ = Ref<Component>();
    hum_ = nullptr;
    return nullptr;
}

Rigidbody* VehicleController::body() const { return gameObject().getComponent<Rigidbody>(); }

float VehicleController::speed() const {
    Rigidbody* rb = body();
    if (!rb) return 0;
    return rb->velocity().dot(forwardOfYaw(rb->yaw()));
}

void VehicleController::onCreate() {
    attached_ = true;
    if (Rigidbody* rb = body()) rb->mass = mass;
    keepUpright();
}

void VehicleController::onUpdate() {
    if (!engineRunning) return;
    PlayableSound* hum = engineSound();
    if (!hum) return;
    // The engine sounds come in pitches up to twice idle; pushed past maxSpeed (a shove from behind)
    // the hum stays at the top one.
    float revs = maxSpeed > 0 ? std::fabs(speedKmh()) / maxSpeed : 0.0f;
    hum->setPitch(1.0f + std::min(revs, 1.0f));
}

DriverControls VehicleController::readControls() const {
    const Input& in = Input::of(engine());
    auto key = [&](Key a, Key b) { return in.getKey(a) || in.getKey(b) ? 1.0f : 0.0f; };
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };

    float vertical = std::clamp(in.getAxis(axes::kVertical), -1.0f, 1.0f);
    float throttle = std::max({key(Key::Up, Key::W), vertical, 0.0f});
    float brake = std::max({key(Key::Down, Key::S), -vertical, 0.0f});
    float keys = key(Key::Right, Key::D) - key(Key::Left, Key::A);
    // The on-screen pedals are there in every mode; only the steering differs.
    throttle = std::max(throttle, unit(in.getAxis(axes::kPedalGas)));
    brake = std::max(brake, unit(in.getAxis(axes::kPedalBrake)));
    float modeSteer = 0;
    switch (MobileInput::mode()) {
        case 0:
            modeSteer = unit(in.getAxis(axes::kSteerRight)) - unit(in.getAxis(axes::kSteerLeft));
            break;
        case 1:
            modeSteer = in.getAxis(axes::kTilt);
            break;
        case 2:
            modeSteer = in.getAxis(axes::kSteeringWheel);
            break;
        default:
            break;  // an unknown mode leaves the keyboard and the shared axes
    }

    DriverControls c;
    c.throttle = throttle;
    c.brake = brake;
    c.steer = std::clamp(strongest({keys, in.getAxis(axes::kHorizontal), modeSteer}), -1.0f, 1.0f);
    c.handbrake = in.getKey(Key::Space);
    return c;
}

void VehicleController::keepUpright() {
    // The plane simulates yaw only; a bus placed with pitch or roll would keep it forever. A turn about
    // the vertical alone (what the physics writes back each step) has no x or z part: nothing to undo,
    // and no angles need to be read off it.
    Quat q = transform().rotation();
    if (q.x == 0 && q.z == 0) return;
    Vec3 e = q.toEuler();
    if (std::fabs(deltaAngle(0, e.x)) > 1e-3f || std::fabs(deltaAngle(0, e.z)) > 1e-3f)
        transform().setEulerAngles({0, e.y, 0});
}

void VehicleController::onFixedUpdate() {
    Rigidbody* rb = body();
    if (!rb) return;
    if (rb->mass != mass) rb->mass = mass;
    keepUpright();

    const float dt = engine().time().fixedDeltaTime();
    controls_ = canControl && engineRunning ? readControls() : DriverControls{};
    float step = std::max(steerRate, 0.0f) * dt;
    steer_ = std::clamp(controls_.steer, steer_ - step, steer_ + step);

    // Box2D moves the centre of mass in a straight line over a step and turns the body about it. The
    // model works with the rear axle's chord instead (its displacement over a step divided by the step):
    // the bicycle's rear axle runs on a circle, and a chord of that circle points along the heading
    // half-way through the step. Reading the last chord back and writing the next one that way keeps the
    // rear axle exactly on its circle, without the outward spiral of a plain Euler step.
    const Vec3 fwd = forwardOfYaw(rb->yaw());
    const float lastTurn = rb->angularVelocity().y * kDegToRad * dt;
    Vec3 com = rb->worldCenterOfMass();
    Vec3 rear = rb->position() + fwd * rearAxleOffset;
    com.y = rear.y = 0;
    const Vec3 arm = rear - com;
    Vec3 v = rb->velocity();
    v.y = 0;
    Vec3 chord = v + (arm - turned(arm, -lastTurn)) / dt;
    Vec3 lastHeading = turned(fwd, -0.5f * lastTurn);

    DriverControls applied = controls_;
    applied.steer = steer_;
    handling::Drive drive = handling::stepDrive(*this, {chord.dot(lastHeading), gear_}, applied, dt);
    gear_ = drive.gear;

    // Sideways sliding at the rear axle (a collision's shove; the model itself makes none) dies away at
    // the grip's rate.
    float sideways = chord.dot(rightOf(lastHeading)) * std::exp(-std::max(lateralGrip, 0.0f) * dt);
    float omega = handling::yawRate(*this, drive.speed, steer_);
    float turn = omega * dt;
    Vec3 heading = turned(fwd, 0.5f * turn);
    Vec3 nextChord = heading * drive.speed + rightOf(heading) * sideways;
    Vec3 newVelocity = nextChord - (turned(arm, turn) - arm) / dt;

    // Box2D damps velocities by 1 / (1 + dt × damping) within the step. The model has resistances of its
    // own, so the body's damping (there for a bus left to itself) is undone in advance; contacts still see
    // the intended velocities, as damping comes before Box2D solves them.
    float linear = 1.0f + dt * std::max(rb->drag, 0.0f);
    float angular = 1.0f + dt * std::max(rb->angularDrag, 0.0f);
    rb->setVelocity(newVelocity * linear);
    rb->setAngularVelocity({0, omega * kRadToDeg * angular, 0});
}

void VehicleController::onCollisionEnter(const Collision& c) {
    // The listeners (the life counter) hear every collision before anything of the controller's own.
    for (VehicleCollisionListener* l : gameObject().getComponents<VehicleCollisionListener>())
        l->onVehicleCollision(c);
    ++collisions_;
}

// ---------------------------------------------------------------- stats

// topSpeedKmh: maxSpeed, the top speed with the semi-automatic gearbox.
// acceleration: 1 - exp(-a / 2 m/s²) for the mean acceleration a from rest to 80 % of the top speed at
//   full throttle (gear forces less rolling resistance, see handling::timeToSpeed); it saturates
//   instead of clipping, so a stronger bus always shows a longer bar.
// handling: 0.45 × tightness + 0.35 × agility + 0.2 × grip, where
//   tightness = (20 m - R) / 15 m for the turning radius at rest R = wheelBase / tan(maxSteerAngle),
//   agility   = (80 m - R) / 60 m for the radius at top speed R = wheelBase / tan(highSpeedSteerAngle),
//   grip      = lateralGrip / (lateralGrip + 3 /s), each clamped to 0..1.
VehicleStats statsOf(const VehicleController& vc) {
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    auto radius = [&](float angle) {
        float t = std::tan(std::clamp(angle, 0.0f, 89.0f) * kDegToRad);
        return t > 0 ? vc.wheelBase / t : 1e9f;
    };

    VehicleStats s;
    s.topSpeedKmh = std::max(vc.maxSpeed, 0.0f);
    float target = 0.8f * handling::topSpeed(vc);
    float t = handling::timeToSpeed(vc, target);
    s.acceleration =
        target > 0 && std::isfinite(t) ? 1.0f - std::exp(-target / std::max(t, 1e-3f) / 2.0f) : 0.0f;
    float tightness = unit((20.0f - radius(vc.maxSteerAngle)) / 15.0f);
    float agility = unit((80.0f - radius(vc.highSpeedSteerAngle)) / 60.0f);
    float grip = vc.lateralGrip > 0 ? vc.lateralGrip / (vc.lateralGrip + 3.0f) : 0.0f;
    s.handling = unit(0.45f * tightness + 0.35f * agility + 0.2f * grip);
    return s;
}

}  // namespace engine
