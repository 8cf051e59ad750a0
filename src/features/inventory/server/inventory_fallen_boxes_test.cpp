// Boxes that fell out of the world come back at the drop area, as system plans of the host.

#include <gtest/gtest.h>

#include <cmath>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/testing/inventory_service_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

// The first recovered box lands exactly here and the next one a LayerHeight higher, so that they
// do not overlap.
constexpr InventoryPositionDto DropArea{2.0f, 0.5f, 8.0f};

// Recovers boxes from a world that already contains fallen ones. A drop area must be set first;
// then RecoverFallenBoxes queues the plans and returns their number, and CommitTogether commits
// them. PlanFallenBoxRecovery hands out the plans for a test to commit itself.
class FallenBoxesTest : public InventoryServiceFixture {
public:
    // SmallWorld with two loose boxes below the floor bound (one just above it) and a stored one far below.
    static InventorySnapshotDto FallenWorld() {
        auto world = WithSlottedBox(SmallWorld(), "box.stored", "rack.1.slot.1");
        // back() is box.stored, which was just added. It lies deeper than both fallen boxes, so
        // its slot is what exempts it.
        world.Boxes.back().SetPosition(Shared::PhysicsPositionDto{3.0f, -40.0f, 2.0f});
        world.Boxes.push_back(MilkBox("box.fallen.a", {1.0f, -12.0f, 0.0f}));
        world.Boxes.push_back(MilkBox("box.fallen.b", {1.5f, -30.0f, 0.0f}));
        // Exactly on the bound, which does not count as fallen: a box has to be below it.
        world.Boxes.push_back(MilkBox("box.low", {1.0f, InventoryAuthorityRuntime::WorldFloorBound, 0.0f}));
        return world;
    }
    void SetUp() override { Rebuild(FallenWorld()); }
};

TEST_F(FallenBoxesTest, LooseBoxesBelowTheFloorBoundComeBackAtTheDropArea) {
    // Without a drop area there is no place to put the boxes, so nothing is planned rather than an
    // error raised.
    EXPECT_TRUE(authority->PlanFallenBoxRecovery().empty()) << "no drop area yet";
    EXPECT_EQ(authority->RecoverFallenBoxes(), 0);
    EXPECT_THROW(authority->SetDropArea(InventoryPositionDto{std::nanf(""), 0.0f, 0.0f}), Foundation::ArgumentError);

    authority->ConfigureHostBoxPhysics("p1");  // before activation, as the session does
    Resync();
    authority->SetDropArea(DropArea);
    // A copy from before the recovery. It serves for box.fallen.b as well, since MilkBox builds
    // both with the same starting revision and epoch.
    const auto before = *FindBox("box.fallen.a");
    EXPECT_EQ(authority->RecoverFallenBoxes(), 2);
    // No plans are passed in; the two commits are the ones RecoverFallenBoxes queued.
    const auto commits = CommitTogether({});
    ASSERT_EQ(commits.size(), 2u);
    for (std::size_t index = 0; index < commits.size(); ++index) {
        const auto& commit = commits[index];
        EXPECT_EQ(commit.Operation, InventoryOperationKind::PhysicsOwnerRecovered);
        EXPECT_EQ(commit.ActorPlayerId, "@authority");
        EXPECT_EQ(commit.RequestId, "authority.fallen-box-recovery");
        const auto box = FindBox(commit.Box->BoxEntityId);
        EXPECT_EQ(box->Revision, before.Revision + 1);
        EXPECT_EQ(box->PhysicsOwnershipEpoch(), before.PhysicsOwnershipEpoch() + 1);
        EXPECT_EQ(box->PhysicsOwnerPlayerId(), "p1") << "the host simulates it again";
        // Index 0 adds nothing, so the first box is at height 0.5; index 1 adds one layer.
        const float layer = ProductBoxStateDto::LayerHeight * static_cast<float>(index);
        EXPECT_EQ(box->Position(), (Shared::PhysicsPositionDto{DropArea.X, DropArea.Y + layer, DropArea.Z}));
    }
    EXPECT_EQ(commits[0].Box->BoxEntityId, "box.fallen.a");
    EXPECT_FLOAT_EQ(FindBox("box.low")->Position().Y, InventoryAuthorityRuntime::WorldFloorBound);
    EXPECT_FLOAT_EQ(FindBox("box.stored")->Position().Y, -40.0f) << "stored boxes rest on their slot";
    EXPECT_EQ(authority->RecoverFallenBoxes(), 0) << "nothing has fallen any more";
}

TEST_F(FallenBoxesTest, WithoutABoxSimulationHostTheBoxRestsAtTheDropArea) {
    authority->SetDropArea(DropArea);
    // There is one plan per fallen box, so committing the first recovers box.fallen.a alone. With
    // no host configured it gets no owner and is put to sleep, as nobody would simulate its fall.
    const auto plans = authority->PlanFallenBoxRecovery();
    ASSERT_EQ(plans.size(), 2u);
    Commit(plans[0]);
    const auto box = FindBox("box.fallen.a");
    EXPECT_EQ(box->PhysicsOwnerPlayerId(), "");
    EXPECT_TRUE(box->Physics->Sleeping);
    EXPECT_FLOAT_EQ(box->Position().Y, DropArea.Y);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
