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
}

namespace {
engine::Vec3 flat(engine::Vec3 v) { return {v.x, 0, v.z}; }

// Parameter of the point of segment ab nearest to p, and its distance.
std::pair<float, float> project(engine::Vec3 p, engine::Vec3 a, engine::Vec3 b) {
    engine::Vec3 ab = flat(b - a), ap = flat(p - a);
    float len2 = ab.sqrLength();
    float t = len2 > 0 ? std::clamp(ap.dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    engine::Vec3 q = a + (b - a) * t;
    return {t, flat(p - q).length()};
}
}  // namespace

RoadNetwork::Place RoadNetwork::locate(engine::Vec3 p, float yawDeg) const {
    Place best;
    best.distance = std::numeric_limits<float>::max();
    engine::Vec3 heading = engine::forwardOfYaw(yawDeg);
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        int a = edges[e], b = edges[e + 1];
        if (a < 0 || b < 0 || size_t(a) >= nodes.size() || size_t(b) >= nodes.size()) continue;
        auto [t, d] = project(p, nodes[size_t(a)], nodes[size_t(b)]);
        if (d < best.distance) {
            best = {a, b, t, d};
        }
    }
    if (best.a >= 0 && flat(nodes[size_t(best.b)] - nodes[size_t(best.a)]).dot(heading) < 0) {
        std::swap(best.a, best.b);
        best.t = 1 - best.t;
    }
    return best;
}

std::vector<engine::Vec3> RoadNetwork::route(engine::Vec3 from, float yawDeg, engine::Vec3 target) const {
    Place start = locate(from, yawDeg);
    Place goal = locate(target, yawDeg);
    if (start.a < 0 || goal.a < 0) return {};
    auto node = [&](int i) { return nodes[size_t(i)]; };
    std::vector<engine::Vec3> out{from};

    // Target ahead on the same street: drive straight on.
    bool sameEdge = (goal.a == start.a && goal.b == start.b) || (goal.a == start.b && goal.b == start.a);
    if (sameEdge) {
        float tGoal = goal.a == start.a ? goal.t : 1 - goal.t;
        if (tGoal > start.t) {
            out.push_back(target);
            return out;
        }
    }

    std::map<int, std::vector<int>> adj;
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
        adj[edges[e]].push_back(edges[e + 1]);
        adj[edges[e + 1]].push_back(edges[e]);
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
    while (!open.empty()) {
        State s = open.top();
        open.pop();
        if (s.goal) {
            reached = {s.from, s.at};
            break;
        }
        if (s.cost > best[{s.from, s.at}] + 1e-4f) continue;
        // Entering the target's street from either end ends the search.
        if ((s.at == goal.a && s.from != goal.b) || (s.at == goal.b && s.from != goal.a))
            open.push({s.cost + (target - node(s.at)).length(), s.from, s.at, true});
        auto& next = adj[s.at];
        for (int w : next) {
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
    for (int n : chain) out.push_back(node(n));
    out.push_back(target);
    return out;
}

}  // namespace game
