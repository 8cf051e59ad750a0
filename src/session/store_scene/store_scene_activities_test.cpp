// The store's activity parts in the built scene: the claw machine's prizes resting on its pile within the machine
// and its operator spot, the handcart's home and the flyer rack reachable on foot from the entrance without standing
// in anyone's way, and a litter view for every litter kind of the packaged cleaning table.

#include <gtest/gtest.h>

#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "features/claw/shared/claw_wire.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"
#include "session/store_scene/store_scene_content_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

class StoreSceneActivitiesTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        store = StoreScene::Build(_engine.Scenes().ActiveScene(), packaged.Content());
        navigation = store->ShoppingNavigation();
    }

    // A player's walk from inside the entrance to the floor under `point` (sampled within 0.5 m).
    bool WalksFromTheEntrance(Vec3 point) {
        Vec3 from{};
        Vec3 to{};
        std::vector<Vec3> corners;
        return navigation->SamplePosition(store->CustomerEntry->GetTransform().Position(), 0.3F, from) &&
               navigation->SamplePosition(Vec3(point.x, 0.0F, point.z), 0.5F, to) &&
               glm::length(Vec3(to.x - point.x, 0.0F, to.z - point.z)) < 0.5F &&
               navigation->CalculatePath(from, to, corners) && corners.size() >= 2;
    }

    static bool Solid(const Engine::SceneObject& object) {
        for (const auto* collider : object.GetComponentsInChildren<Engine::Physics::Collider>(true)) {
            if (!collider->IsTrigger()) {
                return true;
            }
        }
        return false;
    }

    Testing::PackagedStoreContent packaged;
    std::unique_ptr<StoreScene> store;
    std::shared_ptr<StoreSceneNavigation> navigation;
};

TEST_F(StoreSceneActivitiesTest, TheClawMachinesPrizesRestOnItsPileAndItsOperatorSpotIsReachable) {
    ASSERT_NE(store->Claw, nullptr);
    auto& site = store->Claw->Site();
    const auto state = site.InitialState();
    EXPECT_EQ(state.Id, StoreSceneClaw::MachineId);
    ASSERT_EQ(state.Poses.size(), StoreSceneClaw::PrizeCount);
    for (const auto& pose : state.Poses) {
        EXPECT_TRUE(pose.Valid()) << "prize " << pose.Id;
        EXPECT_GE(pose.Y, Features::Lottery::Shared::ClawWire::PileFloor) << "prize " << pose.Id << " on the pile";
    }
    // The operator stands in front of the glass, inside the room, on floor a player walks to.
    const Vec3 standing = site.OperatorPosition();
    EXPECT_GT(glm::length(standing - store->Claw->GetTransform().Position()), 0.6F);
    EXPECT_TRUE(WalksFromTheEntrance(standing));
    const auto* target = store->Claw->Object().GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), StoreSceneClaw::MachineId);
}

// On a device that only watches the machine, its fingers follow the claw's head as another player steers it, frame
// by frame, and turn to the angles the operator reports.
TEST_F(StoreSceneActivitiesTest, TheWatchedClawsFingersFollowItsHead) {
    ASSERT_NE(store->Claw, nullptr);
    auto& site = store->Claw->Site();
    site.Bind(false, [] { return false; }, [] { return false; }, [] {});
    auto state = site.InitialState();
    state.Owner = "player.other";
    state.Lease = 1;
    state.Revision = 1;
    state.Phase = Features::Lottery::Shared::ClawPhase::Aiming;
    const auto frames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            site.Advance(1.0 / 60.0);
            _engine.Step(1.0 / 60.0);
        }
    };
    site.Present(state);
    frames(10);
    // The operator steers: later frames of the same round move the claw away from where it was first shown.
    for (std::uint32_t step = 1; step <= 15; ++step) {
        state.Revision = 1 + step;
        state.Sequence = step;
        state.X = 0.01F * static_cast<float>(step);
        state.Z = -0.0067F * static_cast<float>(step);
        state.FingerAngles = {6.0F, 6.0F, 6.0F};
        site.Present(state);
        frames(6);
    }
    frames(30);
    const auto* head = store->Claw->Object().FindChild("Gantry/Carriage/Lift/Head");
    ASSERT_NE(head, nullptr);
    const Vec3 headAt = head->GetTransform().Position();
    const Vec3 machine = store->Claw->GetTransform().Position();
    ASSERT_GT(glm::length(Vec3(headAt.x - machine.x, 0.0F, headAt.z - machine.z)), 0.1F) << "the claw moved off centre";
    int fingers = 0;
    for (const auto* blade : store->Claw->Object().GetComponentsInChildren<Engine::Physics::BoxCollider>(true)) {
        if (blade->Object().Name() != "Finger") {
            continue;
        }
        ++fingers;
        EXPECT_LT(glm::length(blade->Object().GetTransform().Position() - headAt), 0.1F) << "finger " << fingers;
    }
    EXPECT_EQ(fingers, 3);
    // The head hangs at the lift's height: under the rail while aiming, and down at the pile when the claw descends.
    const auto headHeight = [&] {
        return store->Claw->GetTransform().InverseTransformPoint(head->GetTransform().Position()).y;
    };
    EXPECT_NEAR(headHeight(), Features::Lottery::Shared::ClawWire::ParkedHeight, 0.01F);
    state.Revision += 1;
    state.Cycle = 1;
    state.Phase = Features::Lottery::Shared::ClawPhase::Descending;
    state.Height = 0.97F;
    site.Present(state);
    frames(120);
    EXPECT_NEAR(headHeight(), 0.97F, 0.01F);
    site.Unbind();
}

TEST_F(StoreSceneActivitiesTest, TheCartAndTheRackStandWherePlayersWalkAndBlockNobody) {
    ASSERT_NE(store->Handcart, nullptr);
    ASSERT_NE(store->FlyerRack, nullptr);
    EXPECT_FALSE(store->Handcart->Shown()) << "hidden until the business tree unlocks it";
    const struct {
        const char* Name;
        Engine::SceneObject* Object;
        Vec3 Reached;
        const char* TargetId;
    } parts[] = {
        {"handcart", &store->Handcart->Object(), store->Handcart->GetTransform().Position(), "player.handcart"},
        {"rack", &store->FlyerRack->Object(), store->FlyerRack->PickupAnchor()->Position() + Vec3(0.0F, 0.0F, 0.6F),
         "flyers.entrance"},
    };
    for (const auto& part : parts) {
        EXPECT_FALSE(Solid(*part.Object)) << part.Name;
        EXPECT_TRUE(WalksFromTheEntrance(part.Reached)) << part.Name;
        const auto* target = part.Object->GetComponent<Features::Interaction::InteractionTarget>();
        ASSERT_NE(target, nullptr) << part.Name;
        EXPECT_EQ(target->TargetId(), part.TargetId);
    }
}

TEST_F(StoreSceneActivitiesTest, EveryPackagedLitterKindHasAView) {
    ASSERT_NE(store->Litter, nullptr);
    const auto rules = DataTables::Testing::DefaultCatalog().Load<DataTables::CleaningRuleData>("cleaning");
    ASSERT_EQ(rules.size(), 1U);
    EXPECT_NO_THROW(store->Litter->Validate(rules.front()));
}

// The business board hangs on the west wall (which no expansion opens), its face turned into the shop, in front of
// floor a player walks to from the entrance; nothing of it is solid and its target's action is the board. A store
// whose tree is off, or a scene built without the tree's record, has no board.
TEST_F(StoreSceneActivitiesTest, TheBusinessBoardHangsOnTheWestWallFacingTheShop) {
    EXPECT_EQ(store->BusinessBoard.Board, nullptr) << "no record, no board";
    auto growth = Features::Progression::Testing::DefaultBusinessGrowth();
    auto content = packaged.Content();
    content.BusinessGrowth = &growth;
    Engine::EngineInstance other{Engine::Testing::TestOptions()};
    other.Scenes().Register("Main", [](Engine::Scene) {});
    other.Start("Main");
    const auto withBoard = StoreScene::Build(other.Scenes().ActiveScene(), content);
    auto* board = withBoard->BusinessBoard.Board;
    ASSERT_NE(board, nullptr);
    const Vec3 face = board->GetTransform().Position();
    EXPECT_GT(board->GetTransform().Forward().x, 0.99F);
    EXPECT_LT(face.x, -11.5F) << "against the west wall";
    EXPECT_FALSE(Solid(*withBoard->BusinessBoard.Root));
    // Its viewing spot is reached on foot from the entrance, as the other parts are.
    const Vec3 viewing = face + board->GetTransform().Forward() * 2.0F;
    const auto walks = withBoard->ShoppingNavigation();
    Vec3 from{};
    Vec3 to{};
    std::vector<Vec3> corners;
    ASSERT_TRUE(walks->SamplePosition(withBoard->CustomerEntry->GetTransform().Position(), 0.3F, from));
    ASSERT_TRUE(walks->SamplePosition(Vec3(viewing.x, 0.0F, viewing.z), 0.5F, to));
    EXPECT_LT(glm::length(Vec3(to.x - viewing.x, 0.0F, to.z - viewing.z)), 0.5F);
    EXPECT_TRUE(walks->CalculatePath(from, to, corners) && corners.size() >= 2);
    const auto* target = board->Object().GetComponent<Features::Interaction::InteractionTarget>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->TargetId(), StoreSceneBusinessBoard::TargetId);
    EXPECT_EQ(target->ActionText(), "经营树");

    growth.Enabled = false;
    Engine::EngineInstance closed{Engine::Testing::TestOptions()};
    closed.Scenes().Register("Main", [](Engine::Scene) {});
    closed.Start("Main");
    EXPECT_EQ(StoreScene::Build(closed.Scenes().ActiveScene(), content)->BusinessBoard.Board, nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
