#include "game/level/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <queue>

#include "platform/core/register.h"

namespace game {

ENGINE_REGISTER(RoadNetwork, "RoadNetwork", "") {
    t.field("nodes", &RoadNetwork::nodes);
    t.field("edges", &RoadNetwork::edges);
    t.field("oneway", &RoadNetwork::oneway);
    t.field("lane", &RoadNetwork::lane);
}

namespace {
engine::Vec3 flat(engine::Vec3 v) { return {v.x, 0, v.z}; }
// Right of a direction on the ground, for a driver facing it.
engine::Vec3 rightOf(engine::Vec3 d) { return {d.z, 0, -d.x}; }
float cross(engine::Vec3 a, engine::Vec3 b) { return a.x * b.z - a.z * b.x; }

// Parameter of the point of segment ab nearest to p, and its distance.
std::pair<float, float> project(engine::Vec3 p, engine::Vec3 a, engine::Vec3 b) {
    engine::Vec3 ab = flat(b - a), ap = flat(p - a);
    float len2 = ab.sqrLength();
    float t = len2 > 0 ? std::clamp(ap.dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    engine::Vec3 q = a + (b - a) * t;
    return {t, flat(p - q).length()};
}

// Where the lines p1 + s d1 and p2 + t d2 meet; the middle of p1 and p2 when they run (nearly) straight on.
engine::Vec3 meet(engine::Vec3 p1, engine::Vec3 d1, engine::Vec3 p2, engine::Vec3 d2) {
    float c = cross(d1, d2);
    if (std::fabs(c) < 0.05f) return (p1 + p2) * 0.5f;
    float s = cross(p2 - p1, d2) / c;
    return p1 + d1 * s;
}

// Stretches of the approach to a kerb-side target: the sideways move into the bay is made over this
// distance, and the bus drives this far straight along the bay before the target.
constexpr float kSideways = 22.0f;
constexpr float kStraightIn = 12.0f;
// A pull-out from a bay back into the lane takes this much street.
constexpr float kPullOut = 20.0f;
}  // namespace

bool RoadNetwork::isOneway(int a, int b) const {
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        bool fwd = edges[e] == a && edges[e + 1] == b, back = edges[e] == b && edges[e + 1] == a;
        if (fwd || back) return e / 2 < oneway.size() && oneway[e / 2] != 0;
    }
    return false;
}

bool RoadNetwork::drivable(int from, int to) const {
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        bool one = e / 2 < oneway.size() && oneway[e / 2] != 0;
        if (edges[e] == from && edges[e + 1] == to) return true;
        if (edges[e] == to && edges[e + 1] == from && !one) return true;
    }
    return false;
}

RoadNetwork::Place RoadNetwork::locate(engine::Vec3 p, float yawDeg) const {
    Place best;
    best.distance = std::numeric_limits<float>::max();
    bool bestOneway = false;
    engine::Vec3 heading = engine::forwardOfYaw(yawDeg);
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        int a = edges[e], b = edges[e + 1];
        if (a < 0 || b < 0 || size_t(a) >= nodes.size() || size_t(b) >= nodes.size()) continue;
        auto [t, d] = project(p, nodes[size_t(a)], nodes[size_t(b)]);
        if (d < best.distance) {
            best = {a, b, t, d, 0};
            bestOneway = e / 2 < oneway.size() && oneway[e / 2] != 0;
        }
    }
    if (best.a < 0) return best;
    if (!bestOneway && flat(nodes[size_t(best.b)] - nodes[size_t(best.a)]).dot(heading) < 0) {
        std::swap(best.a, best.b);
        best.t = 1 - best.t;
    }
    engine::Vec3 dir = flat(nodes[size_t(best.b)] - nodes[size_t(best.a)]);
    best.side = rightOf(dir).dot(flat(p - nodes[size_t(best.a)]));
    return best;
}

std::vector<engine::Vec3> RoadNetwork::route(engine::Vec3 from, float yawDeg, engine::Vec3 target) const {
    Place start = locate(from, yawDeg);
    Place goal = locate(target, yawDeg);
    if (start.a < 0 || goal.a < 0) return {};
    auto node = [&](int i) { return flat(nodes[size_t(i)]); };
    from = flat(from);
    target = flat(target);

    // A target beside the lane is reached with it on the right; one on a one-way street along the
    // street; one on the centre line (or near it) from either end.
    bool oneEnd = false;
    if (isOneway(goal.a, goal.b)) {
        oneEnd = true;
    } else if (goal.distance > 1.0f) {
        oneEnd = true;
        if (goal.side < 0) {
            std::swap(goal.a, goal.b);
            goal.t = 1 - goal.t;
            goal.side = -goal.side;
        }
    }
    engine::Vec3 goalDir = flat(node(goal.b) - node(goal.a)).normalized();
    float goalLane = laneOf(goal.a, goal.b);
    // Beside the lane: the last stretch moves sideways into the target's line and runs straight along it.
    bool beside = std::fabs(goal.side - goalLane) > 1.0f && oneEnd;
    float goalAlong = flat(target - node(goal.a)).dot(goalDir);

    // The approach to the target from a point `at` on its street's lane (`at` lies before the target).
    auto approach = [&](std::vector<engine::Vec3>& out, float alongFrom) {
        if (beside) {
            float laneAt = goalAlong - kStraightIn - kSideways;
            // Points close behind a corner would tighten its arc beyond what a long bus can turn.
            float gap = alongFrom > 0 ? 4.0f : 20.0f;
            if (laneAt > alongFrom + gap)
                out.push_back(node(goal.a) + goalDir * laneAt + rightOf(goalDir) * goalLane);
            float inAt = goalAlong - kStraightIn;
            if (inAt > alongFrom + gap) out.push_back(target - goalDir * kStraightIn);
        }
        out.push_back(target);
    };

    std::vector<engine::Vec3> out{from};
    engine::Vec3 startDir = flat(node(start.b) - node(start.a)).normalized();
    float startLen = flat(node(start.b) - node(start.a)).length();
    float startAlong = start.t * startLen;
    float startLane = laneOf(start.a, start.b);
    // A bus standing beside its lane (in a bay) pulls out into the lane first, when the street leaves room.
    float afterPullOut = startAlong;
    if (std::fabs(start.side - startLane) > 1.0f && startAlong + kPullOut < startLen - 10.0f) {
        afterPullOut = startAlong + kPullOut;
        out.push_back(node(start.a) + startDir * afterPullOut + rightOf(startDir) * startLane);
    }

    // Target ahead on the same street, the way the bus drives: straight on.
    if (goal.a == start.a && goal.b == start.b) {
        // Already on the target's street: pull in from here when the sideways move stays gentle;
        // otherwise round the block and come again.
        float room = beside ? kStraightIn + std::fabs(goal.side - start.side) / 0.3f : 0.0f;
        if (goalAlong > afterPullOut + room) {
            approach(out, std::max(afterPullOut, 0.01f));
            return out;
        }
    }

    std::map<int, std::vector<int>> adj;
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        bool one = e / 2 < oneway.size() && oneway[e / 2] != 0;
        adj[edges[e]].push_back(edges[e + 1]);
        if (!one) adj[edges[e + 1]].push_back(edges[e]);
    }
    // States are arrivals at a node from a neighbour, so that the route never turns back on a street
    // (a bus cannot turn round within one).
    struct State {
        float cost;
        int from, at;
        bool goal;
        bool operator>(const State& o) const { return cost > o.cost; }
    };
    std::priority_queue<State, std::vector<State>, std::greater<State>> open;
    std::map<std::pair<int, int>, std::pair<int, int>> cameFrom;
    std::map<std::pair<int, int>, float> best;
    float startCost = (node(start.b) - from).length();
    open.push({startCost, start.a, start.b, false});
    best[{start.a, start.b}] = startCost;
    cameFrom[{start.a, start.b}] = {-1, -1};
    std::pair<int, int> reached{-1, -1};
    int entry = -1;  // the node the target's street is entered from
    while (!open.empty()) {
        State s = open.top();
        open.pop();
        if (s.goal) {
            reached = {s.from, s.at};
            entry = s.at;
            break;
        }
        if (s.cost > best[{s.from, s.at}] + 1e-4f) continue;
        // Entering the target's street from an allowed end ends the search.
        if (s.at == goal.a && s.from != goal.b)
            open.push({s.cost + (target - node(s.at)).length(), s.from, s.at, true});
        if (!oneEnd && s.at == goal.b && s.from != goal.a)
            open.push({s.cost + (target - node(s.at)).length(), s.from, s.at, true});
        for (int w : adj[s.at]) {
            if (w == s.from) continue;  // no turning back, not even at a dead end
            float c = s.cost + (node(w) - node(s.at)).length();
            auto key = std::make_pair(s.at, w);
            auto it = best.find(key);
            if (it != best.end() && it->second <= c) continue;
            best[key] = c;
            cameFrom[key] = {s.from, s.at};
            open.push({c, s.at, w, false});
        }
    }
    if (reached.second < 0) return {};
    std::vector<int> chain;
    for (auto k = reached; k.second >= 0; k = cameFrom[k]) chain.push_back(k.second);
    std::reverse(chain.begin(), chain.end());
    // The last edge of the drive is the target's street, entered at `entry`.
    int exitNode = entry == goal.a ? goal.b : goal.a;
    chain.insert(chain.begin(), start.a);
    chain.push_back(exitNode);

    // The lane line: each street's centre line moved right by its lane, corners where two meet.
    for (size_t k = 1; k + 1 < chain.size(); ++k) {
        int p = chain[k - 1], c = chain[k], n = chain[k + 1];
        engine::Vec3 d1 = flat(node(c) - node(p)).normalized(), d2 = flat(node(n) - node(c)).normalized();
        engine::Vec3 p1 = node(c) + rightOf(d1) * laneOf(p, c), p2 = node(c) + rightOf(d2) * laneOf(c, n);
        out.push_back(meet(p1, d1, p2, d2));
    }
    if (entry == goal.a) {
        approach(out, 0.0f);
    } else {
        out.push_back(target);
    }
    return out;
}

}  // namespace game
