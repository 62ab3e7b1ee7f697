#include "game/level/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/level/BusStopAreaScript.h"
#include "game/level/BusStopScript.h"
#include "game/level/RoadNetwork.h"
#include "game/level/StartPointScript.h"
#include "platform/input/axes.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/vehicle/vehicle_controller.h"

namespace game {

namespace {
engine::Vec3 flat(engine::Vec3 v) { return {v.x, 0, v.z}; }

constexpr float kTurnSpeed = 5.0f;  // m/s through corners and curves

// Distance along the polyline from the point nearest to p on segment i to its end; legs[k] is the
// length of the leg from path[k] to path[k + 1].
float remainingLength(const std::vector<engine::Vec3>& path, const std::vector<float>& legs, size_t i,
                      engine::Vec3 p) {
    if (path.size() < 2) return 0;
    float d = flat(path[i + 1] - p).length();
    for (size_t k = i + 1; k + 1 < path.size(); ++k) d += legs[k];
    return d;
}
// Replaces each sharp corner by an arc, so that the bus is steered through the turn from its start
// rather than cutting or overshooting it. Where the legs are too short for the radius the arc is
// tightened to fit them: two corners share the leg between them by how much each wants, so that the
// slight bends of a curved street leave the sharp turn next to them its room.
std::vector<engine::Vec3> roundCorners(const std::vector<engine::Vec3>& path, float radius) {
    if (path.size() < 3) return path;
    size_t n = path.size();
    std::vector<float> turn(n, 0), want(n, 0), len(n, 0);  // len[k]: leg from k to k + 1
    for (size_t k = 0; k + 1 < n; ++k) len[k] = flat(path[k + 1] - path[k]).length();
    for (size_t k = 1; k + 1 < n; ++k) {
        engine::Vec3 in = flat(path[k] - path[k - 1]).normalized(),
                     out = flat(path[k + 1] - path[k]).normalized();
        turn[k] = std::acos(std::clamp(in.dot(out), -1.0f, 1.0f));
        if (turn[k] >= 0.05f && turn[k] <= 2.5f) want[k] = radius * std::tan(turn[k] / 2);
    }
    // The share of leg k (between corners k and k + 1) that corner `at` may use.
    auto share = [&](size_t leg, size_t at) {
        bool ends = leg == 0 || leg + 2 == n;  // the bus's place or the target at the leg's other end
        if (ends) return 0.45f * len[leg];
        float both = want[leg] + want[leg + 1];
        return both > 0 ? 0.9f * len[leg] * want[at] / both : 0.0f;
    };
    std::vector<engine::Vec3> out{path.front()};
    for (size_t k = 1; k + 1 < n; ++k) {
        float tangent = std::min({want[k], share(k - 1, k), share(k, k)});
        if (want[k] <= 0 || tangent < 1.0f) {
            out.push_back(path[k]);
            continue;
        }
        engine::Vec3 in = flat(path[k] - path[k - 1]).normalized(),
                     outDir = flat(path[k + 1] - path[k]).normalized();
        engine::Vec3 a = path[k] - in * tangent, b = path[k] + outDir * tangent;
        // Quadratic Bezier through the corner: close to the arc and tangent at both ends.
        const int steps = 8;
        for (int i = 0; i <= steps; ++i) {
            float t = float(i) / steps;
            engine::Vec3 p = a * ((1 - t) * (1 - t)) + path[k] * (2 * (1 - t) * t) + b * (t * t);
            out.push_back(p);
        }
    }
    out.push_back(path.back());
    return out;
}
}  // namespace

void Autopilot::install() {
    engine::Input::of(engine_).setScript([this](engine::Input& in, float) { drive(in); });
}

void Autopilot::replan(engine::Vec3 busPos, float yaw, engine::Vec3 target) {
    path_.clear();
    segment_ = 0;
    plannedAt_ = engine_.time().timeExact();
    telemetry_.replans++;
    auto* roads = engine_.findObjectOfType<RoadNetwork>();
    if (roads) path_ = roads->route(busPos, yaw, target);
    if (path_.size() < 2) path_ = {busPos, target};
    // A long bus turns on a wide line: half as wide again as its tightest circle at the speed it takes
    // corners with (the steering narrows with speed), at least 10 m.
    float radius = 10.0f;
    if (StartPointScript* sp = StartPointScript::activeScript.get(); sp && sp->bus.get()) {
        if (auto* vc = sp->bus.get()->getComponent<engine::VehicleController>()) {
            float share = std::clamp(kTurnSpeed * 3.6f / std::max(vc->maxSpeed, 1.0f), 0.0f, 1.0f);
            float steerDeg = vc->maxSteerAngle + (vc->highSpeedSteerAngle - vc->maxSteerAngle) * share;
            float steer = std::max(steerDeg, 5.0f) * engine::kDegToRad;
            radius = std::clamp(1.5f * vc->wheelBase / std::tan(steer), 10.0f, 20.0f);
        }
    }
    path_ = roundCorners(path_, radius);
    // What every frame reads of the path's shape, worked out once per plan.
    legs_.assign(path_.size(), 0.0f);
    bends_.assign(path_.size(), 0);
    for (size_t k = 0; k + 1 < path_.size(); ++k) legs_[k] = flat(path_[k + 1] - path_[k]).length();
    for (size_t k = 1; k + 1 < path_.size(); ++k) {
        engine::Vec3 in1 = flat(path_[k] - path_[k - 1]).normalized();
        engine::Vec3 out1 = flat(path_[k + 1] - path_[k]).normalized();
        // Rounded corners come as runs of small bends.
        bends_[k] = std::acos(std::clamp(in1.dot(out1), -1.0f, 1.0f)) > 0.05f;
    }
    if (trace_) {
        std::fprintf(stderr, "plan:");
        for (auto& p : path_) std::fprintf(stderr, " (%.1f,%.1f)", p.x, p.z);
        std::fprintf(stderr, "\n");
    }
}

void Autopilot::pressStart(engine::Input& in) {
    if (startPressed_) {
        in.setPointerButton(false);
        startPressed_ = false;
        return;
    }
    for (auto* button : engine_.findObjectsOfType<engine::Button>()) {
        if (button->gameObject().name != "StartEngine" || !button->interactable) continue;
        auto* rect = button->gameObject().getComponent<engine::RectTransform>();
        auto* canvas = button->gameObject().getComponentInParent<engine::Canvas>();
        if (!rect || !canvas) continue;
        engine::UiRect r = canvas->canvasToScreen(rect->rectInCanvas(), screenSize_);
        in.setPointer({r.x + r.w / 2, r.y + r.h / 2});
        in.setPointerButton(true);
        startPressed_ = true;
        return;
    }
}

void Autopilot::drive(engine::Input& in) {
    if (startPressed_) {
        pressStart(in);
        return;
    }
    in.setAxis(engine::axes::kVertical, 0);
    in.setAxis(engine::axes::kHorizontal, 0);
    StartPointScript* sp = StartPointScript::activeScript.get();
    if (!sp) return;
    engine::GameObject* busObj = sp->bus.get();
    if (!busObj) return;
    auto* vc = busObj->getComponent<engine::VehicleController>();
    if (!vc) return;
    if (auto* lose = sp->loseScreen.get(); lose && lose->activeInHierarchy()) return;
    if (auto* win = sp->winScreen.get(); win && win->activeInHierarchy()) return;
    if (sp->busStopIndex < 0 || size_t(sp->busStopIndex) >= sp->busStops.size()) return;
    engine::GameObject* stop = sp->busStops[size_t(sp->busStopIndex)].get();
    if (!stop || !stop->activeInHierarchy()) return;  // the first stop is armed one second in
    auto* bs = stop->getComponent<BusStopScript>();
    BusStopAreaScript* area = bs ? bs->area.get() : nullptr;
    if (!area) return;

    // A bus whose engine is off is started with the level's start button, clicked like a player would.
    if (!vc->engineRunning) {
        pressStart(in);
        return;
    }

    // The stop is judged by the position of the bus's tagged collider; steer that point.
    engine::GameObject* colliders = busObj->findChild("Colliders");
    engine::GameObject* probe =
        colliders && !colliders->children().empty() ? colliders->children().front().get() : busObj;
    engine::Vec3 pos = flat(probe->transform().position());
    float yaw = busObj->transform().eulerAngles().y;
    engine::Vec3 heading = engine::forwardOfYaw(yaw);
    engine::Vec3 target = flat(area->transform().position());

    if (plannedFor_ != stop || path_.size() < 2) {
        replan(pos, yaw, target);
        plannedFor_ = stop;
    }

    // Progress along the path: the segment whose span holds the projection of the bus.
    while (segment_ + 2 < path_.size()) {
        engine::Vec3 a = path_[segment_], b = path_[segment_ + 1];
        engine::Vec3 ab = flat(b - a);
        float len2 = ab.sqrLength();
        float t = len2 > 0 ? flat(pos - a).dot(ab) / len2 : 1;
        if (t < 1) break;
        ++segment_;
    }
    float v = vc->speed();
    float remaining = remainingLength(path_, legs_, segment_, pos);
    // Past the stop along its street: negative.
    engine::Vec3 last = flat(path_.back() - path_[path_.size() - 2]).normalized();
    if (segment_ + 2 >= path_.size() && flat(target - pos).dot(last) < 0)
        remaining = -flat(target - pos).length();
    telemetry_.speed = v;
    telemetry_.distanceToStop = remaining;

    // Pure pursuit from the rear axle towards a point a speed-dependent distance ahead on the path.
    engine::Vec3 rear = pos + heading * vc->rearAxleOffset;
    // A look-ahead shorter than the wheelbase makes a long bus weave and run wide out of a turn.
    float lookahead = std::clamp(3.0f + 0.6f * std::fabs(v), std::max(5.0f, 1.2f * vc->wheelBase),
                                 std::max(10.0f, 1.8f * vc->wheelBase));
    engine::Vec3 aim = path_.back() + last * 30.0f;  // beyond the stop the street goes on
    {
        float need = lookahead;
        engine::Vec3 from = pos;
        bool found = false;
        for (size_t k = segment_; k + 1 < path_.size(); ++k) {
            engine::Vec3 to = path_[k + 1];
            float len = flat(to - from).length();
            if (len >= need) {
                aim = from + flat(to - from).normalized() * need;
                found = true;
                break;
            }
            need -= len;
            from = to;
        }
        if (!found) aim = path_.back() + last * need;
    }
    engine::Vec3 toAim = flat(aim - rear);
    float alpha = engine::deltaAngle(yaw, engine::yawOf(toAim)) * engine::kDegToRad;
    float ld = std::max(toAim.length(), 1.0f);
    float delta = std::atan2(2.0f * vc->wheelBase * std::sin(alpha), ld) * engine::kRadToDeg;
    float speedShare = std::clamp(std::fabs(v) * 3.6f / std::max(vc->maxSpeed, 1.0f), 0.0f, 1.0f);
    float maxSteer = vc->maxSteerAngle + (vc->highSpeedSteerAngle - vc->maxSteerAngle) * speedShare;
    float steer = std::clamp(delta / std::max(maxSteer, 1.0f), -1.0f, 1.0f);
    if (v < 0) steer = -steer;

    // Speed: a cruise speed, slower before turns, and a braking curve onto the stop.
    const float cruise = 12.0f;
    const float decel = 2.2f;
    float vTarget = cruise;
    {
        float along = flat(path_[segment_ + 1] - pos).length();
        for (size_t k = segment_ + 1; k + 1 < path_.size(); ++k) {
            float vTurn = bends_[k] ? kTurnSpeed : cruise;
            vTarget = std::min(vTarget, std::sqrt(vTurn * vTurn + 2 * decel * along));
            along += legs_[k];
            if (along > 80) break;
        }
    }
    float creep = std::min(area->maxSpeed * 0.75f, 2.4f);
    float window = std::min(area->tolarance.x, area->tolarance.y);
    float stopLead = 0.15f * std::fabs(v) + 0.1f;
    engine::Vec3 off = pos - target;
    bool inWindow =
        std::fabs(off.x) < area->tolarance.x - 0.05f && std::fabs(off.z) < area->tolarance.y - 0.05f;
    if (inWindow && remaining < 6.0f) {
        vTarget = 0;  // inside the window: let the stop's brakes bring the bus to rest
    } else if (remaining > stopLead) {
        vTarget = std::min(vTarget, std::sqrt(creep * creep + 2 * decel * std::max(remaining - 2.0f, 0.0f)));
    } else if (remaining > -window) {
        vTarget = 0;  // coast: the stop's own brakes bring the bus to rest inside the window
    } else {
        vTarget = -creep;  // overshot: back up
    }

    // Stuck against something: back off for a moment, then plan afresh from where the bus stands.
    double now = engine_.time().timeExact();
    if (now < reverseUntil_) {
        in.setAxis(engine::axes::kVertical, -1);
        in.setAxis(engine::axes::kHorizontal, -steer);
        if (now + 0.05 >= reverseUntil_) replan(pos, yaw, target);
        return;
    }
    // Standing in the stop's area without the stop completing (the heading is off) counts as stuck too.
    bool standing = std::fabs(v) < 0.2f && (vTarget > 0.5f ? std::fabs(remaining) > 5.0f : true);
    if (standing) {
        if (stuckSince_ < 0) stuckSince_ = now;
        if (now - stuckSince_ > (vTarget > 0.5f ? 2.0 : 4.0)) {
            reverseUntil_ = now + 2.5;
            stuckSince_ = -1;
        }
    } else {
        stuckSince_ = -1;
    }

    float throttle;
    if (vTarget == 0) {
        throttle = v > creep * 1.5f ? -1.0f : 0.0f;
    } else {
        throttle = std::clamp(0.6f * (vTarget - v), -1.0f, 1.0f);
        if (vTarget > 0 && v < -0.05f) throttle = 1;
    }
    in.setAxis(engine::axes::kVertical, throttle);
    in.setAxis(engine::axes::kHorizontal, steer);
    if (trace_ && engine_.time().frameCount() % 30 == 0)
        std::fprintf(stderr,
                     "t=%.1f pos=(%.1f,%.1f) yaw=%.0f v=%.2f rem=%.1f seg=%zu/%zu thr=%.2f steer=%.2f eng=%d "
                     "life=%d\n",
                     engine_.time().time(), pos.x, pos.z, yaw, v, remaining, segment_, path_.size(), throttle,
                     steer, int(vc->engineRunning), sp->life);

    // A bus pushed off its path (a collision, an overshoot) gets a fresh plan now and then.
    if (engine_.time().timeExact() - plannedAt_ > 3.0) {
        engine::Vec3 a = path_[segment_], b = path_[segment_ + 1];
        engine::Vec3 ab = flat(b - a).normalized();
        engine::Vec3 off = flat(pos - a) - ab * flat(pos - a).dot(ab);
        if (off.length() > 4.0f) replan(pos, yaw, target);
    }
}

}  // namespace game
