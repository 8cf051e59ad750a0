// The employee world over a real navmesh and the real inventory authority.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/staff/world/testing/employee_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {
namespace {

using Testing::EmployeeStoreFixture;

EmployeePoint P(const Engine::Vec3& v) { return {v.x, v.y, v.z}; }
// Horizontal distance only, because mesh points may float slightly above the floor heights the
// tests use.
float Flat(const EmployeePoint& a, const EmployeePoint& b) { return std::hypot(a.X - b.X, a.Z - b.Z); }

class EmployeeStoreWorldTest : public EmployeeStoreFixture {};

TEST_F(EmployeeStoreWorldTest, EmployeesWalkEveryAreaTheStaffRoomIncluded) {
    std::vector<EmployeePoint> corners;
    ASSERT_TRUE(world->TryPath(P(store.Door), P(store.BackRoom), corners));
    // A complete path holds at least its start and its end.
    ASSERT_GE(corners.size(), 2u);
    EXPECT_LT(Flat(corners.front(), P(store.Door)), 0.1f);
    EXPECT_LT(Flat(corners.back(), P(store.BackRoom)), 0.1f);
    EXPECT_LE(corners.size(), EmployeeStoreWorld::MaximumCorners);

    struct Case {
        const char* name;
        EmployeePoint from, to;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three targets have no complete path from the door; the last case has a good target
    // but a NaN start, which must be refused before it reaches the mesh.
    for (const auto& c : {Case{"inside a shelf", P(store.Door), P(store.InsideShelf)},
                          Case{"far off the floor", P(store.Door), {40.0f, 0.0f, 40.0f}},
                          Case{"two floors up", P(store.Door), {0.0f, 6.0f, 5.0f}},
                          Case{"not a number", {nan, 0.0f, 0.0f}, P(store.BackRoom)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(world->TryPath(c.from, c.to, corners));
    }
}

TEST_F(EmployeeStoreWorldTest, StepsAndStandingPointsStayOnTheFloor) {
    EXPECT_TRUE(world->CanWalk({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 5.1f}));
    EXPECT_TRUE(world->CanWalk({6.0f, 0.0f, 14.0f}, {6.0f, 0.0f, 14.1f}));  // the staff room
    // Refused only if both stages of CanWalk say no: the ray stops more than 0.05 short, and the
    // retry with snapped ends does not rescue the step.
    EXPECT_FALSE(world->CanWalk({-4.0f, 0.0f, 6.0f}, {-3.0f, 0.0f, 6.0f}));  // into shelf A

    EXPECT_TRUE(world->IsStandingPositionValid({0.0f, 0.0f, 5.0f}));
    EXPECT_TRUE(world->IsStandingPositionValid(P(store.BackRoom)));
    EXPECT_FALSE(world->IsStandingPositionValid(P(store.InsideShelf)));
    EXPECT_FALSE(world->IsStandingPositionValid({0.0f, 1.0f, 5.0f}));  // a metre above the floor
    EmployeePoint point;
    // 0.02 above the floor is within the tolerance of 0.1, so the point is accepted and lands on
    // the mesh with x and z practically unchanged.
    EXPECT_TRUE(world->TryStandingPoint({0.0f, 0.02f, 5.0f}, point));
    EXPECT_LT(Flat(point, {0.0f, 0.0f, 5.0f}), 0.01f);
    EXPECT_FALSE(world->TryStandingPoint(P(store.InsideShelf), point));
}

TEST_F(EmployeeStoreWorldTest, TheEntranceAndReadinessFollowTheMeshAndTheInventory) {
    EmployeePoint entrance;
    ASSERT_TRUE(world->Ready());
    ASSERT_TRUE(world->TrySpawn(entrance));
    EXPECT_LT(Flat(entrance, {0.0f, 0.0f, 0.5f}), 0.01f);

    // Never built, so this adapter has an inventory but no mesh; the one after it has the mesh but
    // no inventory. Each half of Ready is thus tested alone.
    Engine::Navigation::NavigationWorld unbuilt{Testing::StoreNavigationSettings()};
    EmployeeStoreWorld noMesh{unbuilt, authority.get(), nullptr, places};
    EXPECT_FALSE(noMesh.Ready());
    EXPECT_FALSE(noMesh.TrySpawn(entrance));
    EmployeeStoreWorld noInventory{navigation, nullptr, nullptr, places};
    EXPECT_FALSE(noInventory.Ready());
    // With no inventory the plan is rejected before the employee is looked at, so an empty state
    // will do.
    EXPECT_FALSE(noInventory.Pickup({}).Accepted());
}

TEST_F(EmployeeStoreWorldTest, TheNearestBinIsTheShortestWalk) {
    std::string id;
    EmployeePoint point;
    ASSERT_TRUE(world->TryBin({0.0f, 0.0f, 1.0f}, id, point));
    EXPECT_EQ(id, "bin.1");
    // From inside the staff room the other bin has the shorter walk, so the choice depends on the
    // origin and not on the listing order.
    ASSERT_TRUE(world->TryBin({6.0f, 0.0f, 14.0f}, id, point));
    EXPECT_EQ(id, "bin.2");  // in the staff room, which only employees walk
    EXPECT_LT(Flat(point, {6.0f, 0.0f, 15.0f}), 0.1f);

    // No MakeWorld is needed, as the list is read again on each TryBin call. The second bin stands
    // on open floor, so only its empty id rules it out.
    bins = {{"bin.inside-shelf", P(store.InsideShelf)}, {"", {0.0f, 0.0f, 5.0f}}};
    EXPECT_FALSE(world->TryBin({0.0f, 0.0f, 1.0f}, id, point));  // unreachable or without an id
}

TEST_F(EmployeeStoreWorldTest, BoxesShelvesAndDropPointsComeFromTheInventory) {
    Rebuild(WithSlottedBox(Inventory::Server::Testing::SmallWorld(), "box.r1", "rack.1.slot.1"));
    // The adapter holds a raw pointer to the inventory authority, so it is made anew after
    // Rebuild.
    MakeWorld();
    auto inventory = world->Inventory();
    // Returns a copy. An unknown id records a failure and yields an empty box, so the test runs on
    // instead of reading past the list.
    const auto box = [&](const std::string& id) {
        for (const auto& b : inventory.Boxes) {
            if (b.BoxEntityId == id) {
                return b;
            }
        }
        ADD_FAILURE() << id;
        return Server::ProductBoxStateDto{};
    };
    EXPECT_TRUE(world->CanTakeBox(box("box.r1")));
    EXPECT_FALSE(world->CanTakeBox(box("box.loose")));  // on the floor, not in storage
    // Only the slot id of a local copy changes. The box id still leads to a valid access point, so
    // the refusal can come only from the cart prefix.
    auto carted = box("box.r1");
    carted.BoxStorageSlotId = "player.handcart.slot.1";
    EXPECT_FALSE(world->CanTakeBox(carted));
    EmployeePoint point;
    ASSERT_TRUE(world->TryBoxStoragePoint("box.r1", point));
    EXPECT_LT(Flat(point, {3.0f, 0.0f, 1.0f}), 0.1f);

    ASSERT_TRUE(world->TryShelf("shelf.1", "lane.a", point));
    EXPECT_LT(Flat(point, {4.5f, 0.0f, 1.2f}), 0.1f);
    EXPECT_TRUE(world->TryShelf("shelf.1", "lane.b", point));  // unlabelled
    // An unknown lane on a known shelf, then a known lane name on an unknown shelf: the two
    // lookups fail separately.
    EXPECT_FALSE(world->TryShelf("shelf.1", "lane.z", point));
    EXPECT_FALSE(world->TryShelf("shelf.9", "lane.a", point));
    // Unlike the bin list, a callback replaced in places reaches the adapter only through a new
    // MakeWorld.
    places.ShelfOperational = [](std::string_view) { return false; };
    MakeWorld();
    EXPECT_FALSE(world->TryShelf("shelf.1", "lane.a", point));

    // A spot beside the loose box at (1, 0, 0)... but not on it.
    ASSERT_TRUE(world->TryDropPoint({0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.2f}, point));
    // The wished point is only 0.2 from the box, so the centre is refused. The first point of the
    // next ring, (1.5, 0.2), is sqrt(0.25 + 0.04) = 0.54 away and far enough.
    EXPECT_GE(Flat(point, {1.0f, 0.0f, 0.0f}), EmployeeStoreWorld::DropSpacing);
    EXPECT_TRUE(world->IsStandingPositionValid(point));
    // The search goes at most 2 from the wished point, so none of its candidates comes near the
    // floor.
    EXPECT_FALSE(world->TryDropPoint({0.0f, 0.0f, 1.0f}, {40.0f, 0.0f, 40.0f}, point));
}

TEST_F(EmployeeStoreWorldTest, ALaneWhoseProductTheShelfCannotTakeIsRefused) {
    // Set on the running authority without a new MakeWorld: TryShelf asks it on each call, so the
    // rule applies at once.
    authority->ConfigureShelfProductAcceptance([](std::string_view, std::string_view productId) {
        return productId != "milk";
    });
    EmployeePoint point;
    EXPECT_FALSE(world->TryShelf("shelf.1", "lane.a", point));
    EXPECT_TRUE(world->TryShelf("shelf.1", "lane.b", point));  // unlabelled
}

TEST_F(EmployeeStoreWorldTest, ACleanerSweepsFromWhereItStandsOrTheNearestSpotInReachAndSight) {
    const Server::EmployeeLitter litter{"litter-1", {0.0f, 0.0f, 5.0f}};
    EmployeePoint point;
    // In reach (1.2 m) and sight: where it stands.
    ASSERT_TRUE(world->TryCleanPoint({0.0f, 0.0f, 6.1f}, litter, point));
    // Exact equality is intended: 1.1 from the litter is in reach, so the origin comes back as
    // given, without snapping.
    EXPECT_EQ(Flat(point, {0.0f, 0.0f, 6.1f}), 0.0f);
    // Out of reach: 0.75 m from the litter on the side it comes from.
    ASSERT_TRUE(world->TryCleanPoint({0.0f, 0.0f, 9.0f}, litter, point));
    EXPECT_NEAR(Flat(point, litter.Position), EmployeeStoreWorld::CleaningStandDistance, 0.05f);
    // The cleaner comes from z = 9, so the candidate at z = 5.75 has the shortest walk and those
    // on the far side lose.
    EXPECT_GT(point.Z, litter.Position.Z);
    // A wall in the way of every line: nowhere to sweep from.
    places.LineClear = [](const EmployeePoint&, const EmployeePoint&) { return false; };
    MakeWorld();
    EXPECT_FALSE(world->TryCleanPoint({0.0f, 0.0f, 6.1f}, litter, point));

    // Without a cleaning service there is no litter and no sweep.
    EXPECT_TRUE(world->Litter().empty());
    Server::EmployeeState cleaner;
    cleaner.Position = {0.0f, 0.0f, 6.1f};
    EXPECT_EQ(world->Clean(cleaner).Detail(), "清洁服务未就绪");
    // With one, the sweep is its plan, with the reach and the sight test from where the cleaner stands.
    float reach = 0.0f;
    // With no line test left, reach alone decides what the cleaner sees.
    places.LineClear = {};
    places.Clean = [&reach](const Server::EmployeeState&, float r, const std::function<bool(const EmployeePoint&)>& sees) {
        reach = r;
        // From z = 6.1 the litter at 5.0 is 1.1 away and seen, while 4.8 is 1.3 away and beyond
        // the reach of 1.2. Accepting only this pair proves that the test measures from the
        // cleaner's position.
        return sees({0.0f, 0.0f, 5.0f}) && !sees({0.0f, 0.0f, 4.8f}) ? AuthorityCommandPlan::AcceptNoChange()
                                                                        : AuthorityCommandPlan::Reject(
                                                                              Pellowick::Server::Commands::
                                                                                  AuthorityCommandRejection::Conflict,
                                                                              "sight");
    };
    MakeWorld();
    EXPECT_TRUE(world->Clean(cleaner).Accepted());
    // The adapter holds a copy of the callback, but the captured reference still writes to this
    // local variable.
    EXPECT_EQ(reach, EmployeeStoreWorld::CleaningReach);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::World
