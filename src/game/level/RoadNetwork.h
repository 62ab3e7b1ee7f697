#pragma once
// The streets of a map as a graph: crossings as nodes, drivable street segments as edges. Scene data
// of every map; the autopilot plans its routes on it.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/type_registry.h"

namespace game {

class RoadNetwork : public engine::Behaviour {
    ENGINE_COMPONENT(RoadNetwork)
public:
    std::vector<engine::Vec3> nodes;
    std::vector<int> edges;  // pairs of node indices

    struct Place {
        int a = -1, b = -1;  // the edge, a towards b
        float t = 0;         // 0 at a, 1 at b
        float distance = 0;  // from the edge's centre line
    };
    // The edge nearest to a point, oriented along the given heading (yaw in degrees).
    Place locate(engine::Vec3 p, float yawDeg) const;
    // A drivable polyline from the bus's place to the target point, without turning back on a street.
    // Empty when the target cannot be reached.
    std::vector<engine::Vec3> route(engine::Vec3 from, float yawDeg, engine::Vec3 target) const;
};

}  // namespace game
