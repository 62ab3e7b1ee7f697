// The route planner on small hand-built street networks: one-way streets are driven only their own
// way, and a roundabout is driven counter-clockwise (traffic keeps right, the island on the left).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/level/RoadNetwork.h"

namespace {

using engine::Vec3;

struct Street {
    int a, b;
    bool oneway;  // may only be driven from a towards b
};

std::unique_ptr<game::RoadNetwork> network(const std::vector<Vec3>& nodes,
                                           const std::vector<Street>& streets) {
    auto net = std::make_unique<game::RoadNetwork>();
    net->nodes = nodes;
    for (const Street& s : streets) {
        net->edges.push_back(s.a);
        net->edges.push_back(s.b);
        net->oneway.push_back(s.oneway ? 1 : 0);
    }
    net->lane = 2.0f;
    return net;
}

// Whether the polyline runs along the segment p-q: a point of it, sampled every metre, lies on the
// segment away from its ends.
bool runsAlong(const std::vector<Vec3>& route, Vec3 p, Vec3 q) {
    Vec3 d = q - p;
    float len = d.length();
    d = d * (1.0f / len);
    for (size_t k = 0; k + 1 < route.size(); ++k) {
        Vec3 step = route[k + 1] - route[k];
        int n = int(step.length()) + 1;
        for (int i = 0; i <= n; ++i) {
            Vec3 o = route[k] + step * (float(i) / float(n)) - p;
            float along = o.x * d.x + o.z * d.z;
            float across = std::fabs(o.x * d.z - o.z * d.x);
            if (along > 10 && along < len - 10 && across < 4) return true;
        }
    }
    return false;
}

// A block with a street on its west side, 0 (0,0) - 3 (0,100), and a way round it further west. The
// bus drives west towards node 0; the stop lies on the north street, kerb-side for an eastbound bus.
struct OnewayCase {
    const char* name;
    bool oneway;
    bool northwards;  // the west street's own way, when one-way
    bool takesShortCut;
};

class OnewayStreet : public ::testing::TestWithParam<OnewayCase> {};

TEST_P(OnewayStreet, IsDrivenOnlyItsOwnWay) {
    const OnewayCase& c = GetParam();
    std::vector<Vec3> nodes{{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {-100, 0, 0}, {-100, 0, 100}};
    Street west = c.northwards ? Street{0, 3, c.oneway} : Street{3, 0, c.oneway};
    auto net = network(
        nodes,
        {{0, 1, false}, {1, 2, false}, {2, 3, false}, west, {0, 4, false}, {4, 5, false}, {5, 3, false}});
    // Heading west (yaw 270) in the right-hand lane, which lies north of the centre line.
    auto route = net->route({60, 0, 2}, 270, {50, 0, 98});
    ASSERT_GE(route.size(), 2u);
    EXPECT_NEAR(route.front().x, 60, 0.01f);
    EXPECT_NEAR(route.back().x, 50, 0.01f);
    EXPECT_NEAR(route.back().z, 98, 0.01f);
    EXPECT_EQ(runsAlong(route, nodes[0], nodes[3]), c.takesShortCut);
    // The way round, when taken, is driven all the way.
    EXPECT_EQ(runsAlong(route, nodes[4], nodes[5]), !c.takesShortCut);
}

INSTANTIATE_TEST_SUITE_P(Planner, OnewayStreet,
                         ::testing::Values(OnewayCase{"TwoWay", false, false, true},
                                           OnewayCase{"OnewayItsWay", true, true, true},
                                           OnewayCase{"OnewayAgainst", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Planner, NoRouteWhenOnlyAOnewayStreetAgainstItsWayLeadsThere) {
    // A dead end reached only through a one-way street that leads out of it.
    auto net = network({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{0, 1, false}, {2, 1, true}});
    EXPECT_TRUE(net->route({20, 0, -2}, 90, {150, 0, 0}).empty());
    EXPECT_TRUE(net->drivable(2, 1));
    EXPECT_FALSE(net->drivable(1, 2));
}

// A roundabout of eight one-way pieces at 25 m round (0,0), driven from +X towards +Z, and four arms
// 100 m long. The bus comes up the south arm heading north (+Z).
std::unique_ptr<game::RoadNetwork> roundabout(bool ringOneway) {
    std::vector<Vec3> nodes;
    const float r = 25.0f;
    for (int k = 0; k < 8; ++k) {
        float a = float(k) * 3.14159265f / 4;
        nodes.push_back({r * std::cos(a), 0, r * std::sin(a)});
    }
    // Arm ends east, north, west, south; the ring nodes 0, 2, 4, 6 lie at those angles.
    nodes.push_back({125, 0, 0});
    nodes.push_back({0, 0, 125});
    nodes.push_back({-125, 0, 0});
    nodes.push_back({0, 0, -125});
    std::vector<Street> streets;
    for (int k = 0; k < 8; ++k) streets.push_back({k, (k + 1) % 8, ringOneway});
    for (int arm = 0; arm < 4; ++arm) streets.push_back({8 + arm, 2 * arm, false});
    return network(nodes, streets);
}

// Degrees the route turns round the roundabout's middle while on the ring: > 0 counter-clockwise.
float aroundTheIsland(const std::vector<Vec3>& route) {
    float total = 0;
    for (size_t k = 0; k + 1 < route.size(); ++k) {
        Vec3 p = route[k], q = route[k + 1];
        if (std::hypot(p.x, p.z) > 35 || std::hypot(q.x, q.z) > 35) continue;
        float d = std::atan2(q.z, q.x) - std::atan2(p.z, p.x);
        while (d > 3.14159265f) d -= 2 * 3.14159265f;
        while (d < -3.14159265f) d += 2 * 3.14159265f;
        total += d * 180 / 3.14159265f;
    }
    return total;
}

struct ExitCase {
    const char* name;
    Vec3 target;    // in the lane leaving the roundabout on that arm
    float degrees;  // round the island from the south entry to that exit, counter-clockwise
};

class Roundabout : public ::testing::TestWithParam<ExitCase> {};

TEST_P(Roundabout, IsDrivenCounterClockwiseToEveryExit) {
    const ExitCase& c = GetParam();
    auto net = roundabout(true);
    auto route = net->route({2, 0, -100}, 0, c.target);
    ASSERT_GE(route.size(), 3u);
    EXPECT_NEAR(route.back().x, c.target.x, 0.01f);
    EXPECT_NEAR(route.back().z, c.target.z, 0.01f);
    // Corners are cut a little, so the arc is not quite the whole way between the nodes.
    EXPECT_NEAR(aroundTheIsland(route), c.degrees, 30) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Planner, Roundabout,
                         ::testing::Values(ExitCase{"East", {80, 0, -2}, 90},
                                           ExitCase{"North", {2, 0, 80}, 180},
                                           ExitCase{"West", {-80, 0, 2}, 270},
                                           // Back down the arm it came up: once round.
                                           ExitCase{"South", {-2, 0, -80}, 360}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Planner, RoundaboutWithoutItsOnewayPiecesTakesTheShortWayRound) {
    // The same turn to the west on a two-way ring: a quarter turn the other way. What keeps the bus
    // going counter-clockwise on the real one is the ring's one-way pieces.
    auto net = roundabout(false);
    auto route = net->route({2, 0, -100}, 0, {-80, 0, 2});
    ASSERT_GE(route.size(), 3u);
    EXPECT_NEAR(aroundTheIsland(route), -90, 30);
}

}  // namespace
