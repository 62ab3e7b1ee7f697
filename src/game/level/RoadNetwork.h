#pragma once
// The streets of a map as a graph: crossings and the bends of curved streets as nodes, drivable street
// segments as edges, some of them one-way. Scene data of every map; the autopilot plans its routes on
// it. Traffic drives on the right: a route keeps to the right-hand lane and reaches a stop that lies
// off the centre line (a kerb-side bay) from the direction that has the stop on its right.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace game {

class RoadNetwork : public engine::Behaviour {
    ENGINE_COMPONENT(RoadNetwork)
public:
    std::vector<engine::Vec3> nodes;
    std::vector<int> edges;   // pairs of node indices
    std::vector<int> oneway;  // per edge (pair): 1 when it may only be driven from its first node on
    float lane = 0;           // the driving line's distance right of the centre line on two-way edges

    struct Place {
        int a = -1, b = -1;  // the edge, a towards b
        float t = 0;         // 0 at a, 1 at b
        float distance = 0;  // from the edge's centre line
        float side = 0;      // > 0: the point lies right of the centre line seen from a towards b
    };
    // The edge nearest to a point, oriented along the given heading (yaw in degrees); a one-way edge
    // keeps its own direction.
    Place locate(engine::Vec3 p, float yawDeg) const;
    // A drivable polyline from the bus's place to the target point along the right-hand lanes, without
    // turning back on a street and against no one-way edge. A target off the centre line is reached
    // driving with it on the right, the last stretch straight along its street. Empty when the target
    // cannot be reached.
    std::vector<engine::Vec3> route(engine::Vec3 from, float yawDeg, engine::Vec3 target) const;

    bool isOneway(int a, int b) const;      // the edge a-b exists and is one-way
    bool drivable(int from, int to) const;  // an edge joins them and may be driven from `from`

private:
    float laneOf(int a, int b) const { return isOneway(a, b) ? 0.0f : lane; }
};

}  // namespace game
