/*
 * Checks the put-back target from its construction to the requests it sends and the outline it
 * shows. MakeTool supplies tools with a known renderer size, Create builds the target, and Refresh
 * stands in for the per-frame update. Since reach and the volume's state change only in that
 * update, tests move the player first and refresh before they look. Requests are read from the
 * fixture's shared recorder.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/image.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/storage_test_scene_for_tests.hpp"
#include "features/inventory/storage/tool_storage_target.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::IsRequestId;

class ToolStorageTest : public Testing::StorageSceneTest {
protected:
    // A networked tool at `position` whose renderer spans `size` around `position` + `offset`.
    NetworkCarryableEntity& MakeTool(const std::string& entityId, const std::string& contentId, Engine::Vec3 position,
                                     Engine::Vec3 size = {0.1f, 1.2f, 0.4f}, Engine::Vec3 offset = {0.0f, 0.5f, 0.0f}) {
        auto& object = _engine.CreateObject(entityId);
        object.SetActive(false);
        object.GetTransform().SetPosition(position);
        // The sprite is named after the content id, so a test can recognise the tool's icon by
        // name.
        object.AddComponent<Interaction::CarryableEntity>().SetSceneValues(
            entityId, Interaction::CarryableKind::Tool, contentId, "工具", std::make_shared<Engine::Sprite>(contentId));
        // The mesh sits on a child moved by the offset, which lets the bounds centre differ from
        // the tool's own position.
        auto& model = object.CreateChild("Model");
        model.GetTransform().SetLocalPosition(offset);
        model.AddComponent<Engine::MeshRenderer>().SetSharedMesh(Engine::Mesh::Box(size));
        auto& tool = object.AddComponent<NetworkCarryableEntity>();
        tool.SetNetworkRuntime(&_carryRequests);
        object.SetActive(true);
        return tool;
    }

    void Refresh(ToolStorageTarget& target) { target.RefreshAvailability(_hand, &_player->GetTransform()); }
};

TEST_F(ToolStorageTest, CreateBuildsTheTargetAroundTheStoredPose) {
    auto& broom = MakeTool("tool.broom.1", "tool.broom", {2.0f, 0.0f, 1.0f});
    auto& hook = ToolStorageTarget::Create(broom);
    EXPECT_TRUE(broom.StorageAnchorCaptured());
    // The stored position is the tool's origin, whereas the target object below sits at the centre
    // of the bounds, half a metre higher.
    EXPECT_EQ(broom.StoragePosition(), Engine::Vec3(2.0f, 0.0f, 1.0f));
    EXPECT_EQ(hook.Object().Name(), "Tool Storage tool.broom.1");
    EXPECT_TRUE(hook.Object().ActiveSelf());
    EXPECT_EQ(hook.Object().GetScene(), broom.Object().GetScene());
    EXPECT_EQ(hook.GetTransform().Position(), Engine::Vec3(2.0f, 0.5f, 1.0f)) << "the bounds centre";
    auto* volume = hook.Volume();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->IsTrigger());
    EXPECT_FALSE(volume->Enabled());
    // The sides come from 0.1, 1.2 and 0.4 plus 0.04 each; the first gives 0.14 and is raised to
    // the minimum of 0.22.
    EXPECT_NEAR(volume->Size().x, 0.22f, 1e-5f);
    EXPECT_NEAR(volume->Size().y, 1.24f, 1e-5f);
    EXPECT_NEAR(volume->Size().z, 0.44f, 1e-5f);
    auto* target = hook.Object().GetComponent<Interaction::InteractionTarget>();
    EXPECT_EQ(target->TargetId(), "tool.broom.1.storage");
    EXPECT_EQ(target->DisplayName(), "扫帚挂位");
    EXPECT_EQ(target->ActionText(), "归位");
    EXPECT_EQ(target->ActionIconKey(), "insert");
    EXPECT_FLOAT_EQ(target->MaxDistance(), 3.0f);
    EXPECT_EQ(target->Action(), &hook);
    EXPECT_EQ(hook.Icon()->Name(), "tool.broom");

    auto& gun = MakeTool("tool.gun.1", "tool.pricing_gun", {0.0f, 1.0f, 0.0f}, {0.2f, 0.1f, 0.2f}, Engine::Vec3(0.0f));
    auto& stand = ToolStorageTarget::Create(gun);
    EXPECT_EQ(stand.DisplayName(), "定价枪台位");
    // The gun's height of 0.1 plus 0.04 is also under the minimum, so half the volume's height is
    // 0.11 in the next check.
    EXPECT_NEAR(stand.Volume()->Size().y, 0.22f, 1e-5f);
    EXPECT_NEAR(stand.GetTransform().Position().y, 1.0f - 0.05f + 0.025f + 0.11f, 1e-5f)
        << "the volume's bottom 0.025 m above the stand's bounds";

    auto& bare = _engine.CreateObject("Bare").AddComponent<NetworkCarryableEntity>();
    EXPECT_THROW(ToolStorageTarget::Create(bare), Foundation::ArgumentError) << "no carryable";
}

TEST_F(ToolStorageTest, UsableOnlyWhileHoldingThatToolWithinReach) {
    auto& broom = MakeTool("tool.broom.1", "tool.broom", {0.0f, 0.0f, 0.0f});
    auto& gun = MakeTool("tool.gun.1", "tool.pricing_gun", {5.0f, 0.0f, 0.0f});
    auto& hook = ToolStorageTarget::Create(broom);
    Hold(broom);
    // Moves the held tool far away to show that reach is measured from the captured position and
    // not from the tool.
    broom.GetTransform().SetPosition({9.0f, 9.0f, 9.0f});  // where the hand is does not matter

    // 3.3 from the hook is just beyond the reach of 3.25, and the 3.2 used further down is just
    // inside it.
    PlacePlayer({0.0f, 0.0f, -3.3f});
    Refresh(hook);
    EXPECT_FALSE(hook.IsInRange());
    EXPECT_FALSE(hook.Volume()->Enabled()) << "cannot be aimed at";
    EXPECT_FALSE(hook.TryInteract(_hand));

    PlacePlayer({0.0f, 0.0f, -3.2f});
    Refresh(hook);
    EXPECT_TRUE(hook.IsInRange());
    EXPECT_TRUE(hook.Volume()->Enabled());
    EXPECT_TRUE(hook.OwnsInteractionCollider(*hook.Volume()));
    EXPECT_TRUE(hook.CanInteract(_hand));

    // A null player transform clears the reach flag, so the flag has to be refreshed again before
    // the runtime check below can stand on its own.
    hook.RefreshAvailability(_hand, nullptr);
    EXPECT_FALSE(hook.CanInteract(_hand)) << "no player transform";
    Refresh(hook);
    // The runtime is read on each CanInteract call, so no refresh is needed after it is removed or
    // put back.
    broom.SetNetworkRuntime(nullptr);
    EXPECT_FALSE(hook.CanInteract(_hand)) << "tool not bound to a runtime";
    broom.SetNetworkRuntime(&_carryRequests);

    // Holding the pricing gun next to the broom hook.
    _hand->ApplyAuthoritativeRelease(broom.Carryable());
    broom.Carryable()->ApplyAuthoritativeAvailable({0.0f, 0.0f, 0.0f}, Engine::IdentityRotation());
    Hold(gun);
    // The player still stands within reach of the broom's hook, so the refusal comes from holding
    // a different tool.
    Refresh(hook);
    EXPECT_FALSE(hook.CanInteract(_hand));
    EXPECT_FALSE(hook.Volume()->Enabled());
    // Covers the attempt made out of reach above: it was refused before a request was sent.
    EXPECT_TRUE(_carryRequests.Drops.empty());
}

TEST_F(ToolStorageTest, PutBackAsksForTheStoredPoseOncePerGap) {
    auto& broom = MakeTool("tool.broom.1", "tool.broom", {0.0f, 0.0f, 0.0f});
    auto& hook = ToolStorageTarget::Create(broom);
    Hold(broom);
    PlacePlayer({0.0f, 0.0f, -1.0f});
    Refresh(hook);

    // A refusal must not start the gap, which is why the next attempt succeeds with no time
    // stepped in between.
    _carryRequests.Accept = false;
    EXPECT_FALSE(hook.TryInteract(_hand)) << "refused by the runtime";
    _carryRequests.Accept = true;
    EXPECT_TRUE(hook.TryInteract(_hand));
    // 0.1 is short of the 0.25 gap; the later step of 0.16 brings the total to 0.26 and opens it
    // again.
    StepFrames(1, 0.1);
    EXPECT_FALSE(hook.TryInteract(_hand)) << "0.1 s after the first";
    ASSERT_EQ(_carryRequests.Drops.size(), 1u);
    const auto& drop = _carryRequests.Drops[0];
    EXPECT_EQ(drop.EntityId, "tool.broom.1");
    EXPECT_TRUE(drop.ReturnToStorage);
    // The zero position is what goes with a return to storage. Here it equals the broom's stored
    // position too, so the flag above is what tells the two apart.
    EXPECT_EQ(drop.Position, Engine::Vec3(0.0f));
    EXPECT_EQ(drop.Rotation, Engine::IdentityRotation());
    EXPECT_TRUE(IsRequestId(drop.RequestId));
    StepFrames(1, 0.16);
    EXPECT_TRUE(hook.TryInteract(_hand));
    EXPECT_EQ(_carryRequests.Drops.size(), 2u);
}

TEST_F(ToolStorageTest, OutlineFollowsTheHighlightAndUsability) {
    auto& broom = MakeTool("tool.broom.1", "tool.broom", {0.0f, 0.0f, 0.0f});
    auto& hook = ToolStorageTarget::Create(broom);
    Hold(broom);
    PlacePlayer({0.0f, 0.0f, -1.0f});
    Refresh(hook);
    auto* target = hook.Object().GetComponent<Interaction::InteractionTarget>();
    // Goes through the interaction target, which passes the highlight on to the hook and so causes
    // the outline to be built.
    target->SetHighlighted(true);
    auto* renderer = hook.Outline().Renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->Enabled());
    EXPECT_EQ(renderer->Shadows(), Engine::ShadowMode::Off);
    // The outline mesh is one bar thickness taller than the volume, here 1.24 plus the bar.
    EXPECT_NEAR(renderer->SharedMesh()->Bounds().Size().y, hook.Volume()->Size().y + StorageOutline::BarThickness,
                1e-5f);

    // At 4.0 the hook is out of reach, so the refresh has to clear both the target's highlight and
    // the outline.
    PlacePlayer({0.0f, 0.0f, -4.0f});
    Refresh(hook);
    EXPECT_FALSE(target->IsHighlighted()) << "a disabled volume drops the highlight";
    EXPECT_FALSE(renderer->Enabled());

    PlacePlayer({0.0f, 0.0f, -1.0f});
    Refresh(hook);
    target->SetHighlighted(true);
    // No refresh follows: disabling the component hides the outline at once, and CanInteract
    // checks the enabled state itself.
    hook.SetEnabled(false);
    EXPECT_FALSE(renderer->Enabled());
    EXPECT_FALSE(hook.CanInteract(_hand));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
