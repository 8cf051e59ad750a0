// The street's begging stalls in the built scene: one for every stall building, at its cell and quarter turn, with
// the trigger the player aims at, its kneeling and dancing loops, the seat HUD it opens and its sign facing the street
// on a world canvas beside the mat (not edge-on, not left at the canvas's origin); a sold stall leaves the scene.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/canvas.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "session/store_scene/store_scene_buildings_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Construction::Shared::BuildableInstanceDto;
using Construction::Shared::OutdoorConstruction;
using Engine::Vec3;

class StoreSceneBeggingTest : public Testing::StoreSceneWithBuildingsTest {
protected:
    static BuildableInstanceDto Stall(std::string id, std::int32_t x, std::int32_t z, std::int32_t turns) {
        return Building(std::move(id), OutdoorConstruction::StallDefinition, OutdoorConstruction::AreaId, x, z, turns);
    }
};

TEST_F(StoreSceneBeggingTest, AStallStandsWhereItsBuildingIsWithItsSignFacingTheStreet) {
    ASSERT_NE(store->Begging, nullptr);
    EXPECT_EQ(store->Begging->StallCount(), 0U) << "no stall building, no stall";

    const struct {
        BuildableInstanceDto Building;
        Vec3 Middle;  // the 2 x 2 footprint's middle
        Vec3 Street;  // the way the stall faces
    } stalls[] = {
        {Stall("stall.a", 10, -24, 0), {4.75F, 0.0F, -12.25F}, {0.0F, 0.0F, -1.0F}},
        {Stall("stall.b", 16, -24, 1), {7.75F, 0.0F, -11.75F}, {-1.0F, 0.0F, 0.0F}},
    };
    Apply({stalls[0].Building, stalls[1].Building, {"shelf.1", "buildable.shelf.ambient.basic", {}}});
    ASSERT_EQ(store->Begging->StallCount(), 2U) << "a shelf is no stall";
    for (const auto& expected : stalls) {
        SCOPED_TRACE(expected.Building.InstanceId);
        auto* view = store->Begging->Stall(expected.Building.InstanceId);
        ASSERT_NE(view, nullptr);
        const auto& parts = view->Parts();
        ASSERT_NE(parts.OperatorAnchor, nullptr);
        EXPECT_LT(glm::length(Vec3(parts.OperatorAnchor->Position().x, 0.0F, parts.OperatorAnchor->Position().z) -
                              expected.Middle),
                  0.3F)
            << "the player kneels on the mat";
        EXPECT_GT(glm::dot(parts.OperatorAnchor->Forward(), expected.Street), 0.99F) << "facing the street";
        ASSERT_NE(parts.InteractionCollider, nullptr);
        EXPECT_TRUE(parts.InteractionCollider->IsTrigger());
        EXPECT_TRUE(view->OwnsInteractionCollider(*parts.InteractionCollider));
        ASSERT_NE(view->AnimationFor(false), nullptr);
        ASSERT_NE(view->AnimationFor(true), nullptr);
        EXPECT_GT(view->AnimationFor(false)->Length(), 0.0F);
        EXPECT_NE(parts.SeatHudTemplate, nullptr);
        ASSERT_NE(parts.Money, nullptr);
        ASSERT_EQ(parts.SignLines.size(), 3U);

        // The sign: a world canvas whose board stands over the stall and faces the street, readable from it.
        auto* board = parts.SignLines.front()->GetTransform().Parent();
        ASSERT_NE(board, nullptr);
        auto* canvas = board->Parent()->Object().GetComponent<Engine::Canvas>();
        ASSERT_NE(canvas, nullptr);
        EXPECT_FALSE(canvas->IsScreenSpace());
        const Vec3 at = board->Position();
        const auto* post = view->GetTransform().Parent()->Object().FindChild("SignPost");
        ASSERT_NE(post, nullptr);
        const Vec3 stick = post->GetTransform().Position();
        EXPECT_LT(glm::length(Vec3(at.x - stick.x, 0.0F, at.z - stick.z)), 0.1F) << "the board stands on its post";
        EXPECT_GT(at.y, 0.5F);
        const Vec3 readable = board->Rotation() * Vec3(0.0F, 0.0F, -1.0F);
        EXPECT_GT(glm::dot(readable, expected.Street), 0.99F) << "not edge-on: its face is towards the street";
        view->PresentSign("本人创业失败\nv我50\n东山再起还你5万！");
        EXPECT_EQ(parts.SignLines[1]->Text(), "v我50");
    }

    Engine::ObjectRef<Engine::SceneObject> gone(&store->Begging->Stall("stall.b")->Object());
    Apply({stalls[0].Building});
    _engine.Step(1.0 / 60.0);
    EXPECT_EQ(store->Begging->Stall("stall.b"), nullptr);
    EXPECT_EQ(gone.Get(), nullptr) << "a sold stall leaves the scene";
    EXPECT_NE(store->Begging->Stall("stall.a"), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreScene
