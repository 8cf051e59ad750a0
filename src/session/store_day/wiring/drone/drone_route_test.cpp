// The drones' flight route (the grid cell of a coordinate, the three-point route over a clear cruise, a cruise
// around a wall, the search window and the cell budget) and the escape from enclosing boxes.

#include "session/store_day/wiring/drone/drone_route.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/engine_options_for_tests.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

// A wall across the cruise plane at x = `x` (1 m thick) from z = `fromZ` to `toZ`; a leg is blocked when any point
// sampled every 0.1 m along it falls inside.
DroneFlightRoute::Clear Wall(float x, float fromZ, float toZ) {
    return [=](const DronePoint& a, const DronePoint& b) {
        const float length = std::hypot(b[0] - a[0], b[2] - a[2]);
        const int samples = std::max(1, static_cast<int>(std::ceil(length / 0.1f)));
        for (int i = 0; i <= samples; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(samples);
            const float px = a[0] + (b[0] - a[0]) * t;
            const float pz = a[2] + (b[2] - a[2]) * t;
            if (std::abs(px - x) <= 0.5f && pz >= fromZ && pz <= toZ) {
                return false;
            }
        }
        return true;
    };
}

TEST(DroneFlightRouteTest, CellsRoundToTheNearestIntegerWithHalvesToEven) {
    const std::vector<std::pair<float, std::int64_t>> cases = {
        {2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {-0.5f, 0}, {2.49f, 2}, {2.51f, 3}, {-1.2f, -1}};
    for (const auto& [value, cell] : cases) {
        EXPECT_EQ(DroneFlightRoute::Cell(value), cell) << value;
    }
}

TEST(DroneFlightRouteTest, AClearCruiseIsThreePointsAndAHighStartRaisesTheCruise) {
    const auto open = [](const DronePoint&, const DronePoint&) { return true; };
    DroneRoutePoints route;
    ASSERT_TRUE(DroneFlightRoute::TryPlan({1, 0.5f, 2}, {6, 1, -3}, 2.5f, open, route));
    EXPECT_EQ(route, (DroneRoutePoints{{1, 2.5f, 2}, {6, 2.5f, -3}, {6, 1, -3}}));

    ASSERT_TRUE(DroneFlightRoute::TryPlan({1, 4, 2}, {6, 1, -3}, 2.5f, open, route));
    EXPECT_EQ(route.front(), (DronePoint{1, 4, 2}));  // the climb has no length
    EXPECT_EQ(route.size(), 3u);

    const auto noClimb = [](const DronePoint& a, const DronePoint& b) { return !(a[1] != b[1] && a[0] == 1.0f); };
    EXPECT_FALSE(DroneFlightRoute::TryPlan({1, 0.5f, 2}, {6, 1, -3}, 2.5f, noClimb, route));
    EXPECT_TRUE(route.empty());
}

TEST(DroneFlightRouteTest, ABlockedCruiseGoesAroundTheWallInsideTheWindowOnly) {
    struct Case {
        const char* Name;
        float WallFrom, WallTo;
        bool Planned;
    };
    // The start and end cells lie at z = 0, so the window reaches z = -10 to 10.
    const std::vector<Case> cases = {
        {"a wall with a gap at z = 4", -20.0f, 3.4f, true},
        {"a wall open only at z = 10", -20.0f, 9.4f, true},
        {"a wall open only beyond the window", -20.0f, 10.6f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto clear = Wall(5.0f, c.WallFrom, c.WallTo);
        DroneRoutePoints route;
        ASSERT_EQ(DroneFlightRoute::TryPlan({0, 0, 0}, {10, 0, 0}, 2.0f, clear, route), c.Planned);
        if (!c.Planned) {
            continue;
        }
        EXPECT_EQ(route.front(), (DronePoint{0, 2, 0}));
        EXPECT_EQ(route.back(), (DronePoint{10, 0, 0}));
        EXPECT_EQ(route[route.size() - 2], (DronePoint{10, 2, 0}));
        EXPECT_LE(route.size(), DroneFlightRoute::MaximumPoints);
        DronePoint from{0, 0, 0};
        for (const auto& point : route) {
            EXPECT_TRUE(clear(from, point));
            from = point;
        }
    }
}

TEST(DroneFlightRouteTest, ARouteOfMoreThan128PointsFails) {
    // Only one-cell cruise legs are clear: the route is A, one point per cell after the first, B and the end.
    const auto shortLegs = [](const DronePoint& a, const DronePoint& b) {
        return !(a[1] == 2.0f && b[1] == 2.0f && std::abs(b[0] - a[0]) > 1.0f);
    };
    const std::vector<std::pair<float, bool>> cases = {{125.0f, true}, {126.0f, false}};
    for (const auto& [x, planned] : cases) {
        DroneRoutePoints route;
        EXPECT_EQ(DroneFlightRoute::TryPlan({0, 0, 0}, {x, 0, 0}, 2.0f, shortLegs, route), planned) << x;
        EXPECT_EQ(route.size(), planned ? 128u : 0u) << x;
    }
}

TEST(DroneFlightRouteTest, TheSearchTakesAtMost1800Cells) {
    // The goal cell is walled in on every side, the window (221 x 21 cells) is larger than the budget: the search
    // stops after 1,800 cells instead of visiting every reachable one.
    std::set<std::pair<float, float>> expanded;
    const auto clear = [&expanded](const DronePoint& a, const DronePoint& b) {
        const bool cruise = a[1] == 2.0f && b[1] == 2.0f;
        if (cruise && std::abs(a[0] - b[0]) + std::abs(a[2] - b[2]) == 1.0f) {
            expanded.emplace(a[0], a[2]);
        }
        const bool intoGoal = b[0] == 200.0f && b[2] == 0.0f && (a[0] != 200.0f || a[2] != 0.0f);
        const bool straight = std::abs(b[0] - a[0]) > 1.0f;
        return !(cruise && (intoGoal || straight));
    };
    DroneRoutePoints route;
    EXPECT_FALSE(DroneFlightRoute::TryPlan({0, 0, 0}, {200, 0, 0}, 2.0f, clear, route));
    EXPECT_LE(expanded.size(), static_cast<std::size_t>(DroneFlightRoute::SearchBudget));
    EXPECT_GT(expanded.size(), static_cast<std::size_t>(DroneFlightRoute::SearchBudget) - 10);
}


// A drone at (0, 1, 0) whose body a crate (x 0.3 to 0.9) or a shelf overlaps.
class DroneEscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine->Scenes().Register("Stockroom", [](Engine::Scene) {});
        Engine->Start("Stockroom");
        Escape = std::make_unique<DroneBoxEscape>(*Engine, Scene());
    }
    Engine::Scene Scene() { return Engine->Scenes().ActiveScene(); }
    void Add(const char* name, Engine::Vec3 at, Engine::Vec3 size) {
        auto& object = Scene().CreateObject(name);
        object.GetTransform().SetPosition(at);
        object.AddComponent<Engine::Physics::BoxCollider>(size);
        Engine->Physics().SyncTransforms();
    }
    static bool Crates(const Engine::Physics::Collider& collider) { return collider.ObjectName() == "Crate"; }

    std::unique_ptr<Engine::EngineInstance> Engine =
        std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions());
    std::unique_ptr<DroneBoxEscape> Escape;
};

TEST_F(DroneEscapeTest, ACrateGivesTheNearestFreePointAndOnlyStepsOutOfIt) {
    Add("Crate", {0.6f, 1.0f, 0.0f}, Engine::Vec3(0.6f));
    DroneRoutePoints route;
    EXPECT_FALSE(Escape->ClearStep({0, 1, 0}, {-0.05f, 1, 0}));  // no escape planned yet
    ASSERT_TRUE(Escape->TryPlan({0, 1, 0}, Crates, route));
    ASSERT_EQ(route.size(), 1u);
    EXPECT_NEAR(route[0][0], -0.2f, 1e-4f);  // -x: the body clears x = 0.3 after four steps
    EXPECT_FLOAT_EQ(route[0][1], 1.0f);
    EXPECT_FLOAT_EQ(route[0][2], 0.0f);
    struct Step {
        const char* Name;
        DronePoint To;
        bool Allowed;
    };
    const std::vector<Step> steps = {
        {"away from the crate", {-0.05f, 1, 0}, true},
        {"sideways, equally deep", {0, 1, 0.05f}, true},
        {"towards its centre", {0.05f, 1, 0}, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        EXPECT_EQ(Escape->ClearStep({0, 1, 0}, step.To), step.Allowed);
    }
    Escape->Clear();
    EXPECT_FALSE(Escape->ClearStep({0, 1, 0}, {-0.05f, 1, 0}));
}

TEST_F(DroneEscapeTest, AShelfIsNoBoxToEscapeFrom) {
    Add("Crate", {0.6f, 1.0f, 0.0f}, Engine::Vec3(0.6f));
    Add("Shelf", {-0.6f, 1.0f, 0.0f}, Engine::Vec3(0.6f));
    DroneRoutePoints route;
    EXPECT_FALSE(Escape->TryPlan({0, 1, 0}, Crates, route));
    EXPECT_FALSE(Escape->Escaping());
    EXPECT_FALSE(Escape->TryPlan({0, 5, 0}, Crates, route));  // nothing overlaps: no escape either
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
