/*
 * Checks which action BroomAttackTarget offers and runs, and how UsesFemaleVoice finds a mesh. The
 * tests build real scene objects, a carry slot and a tool, and steer the outcome through local
 * variables that the bound callbacks read by reference.
 */
#include "features/events/ui/broom_attack_target.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/events/ui/combat_hit_voice.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {
namespace {

using Interaction::CarryableEntity;
using Interaction::CarryableKind;
using Interaction::PlayerCarrySlot;

// Stands in for another interaction on the character: usable decides whether it takes over, and
// used counts how often it ran. It doesn't implement the icon interface, which the icon fallback
// check relies on.
class FakeContext final : public Interaction::IInteractionAction {
public:
    bool CanInteract(PlayerCarrySlot*) override { return usable; }
    bool TryInteract(PlayerCarrySlot*) override { return ++used > 0; }
    std::string DisplayName() const override { return "顾客"; }
    std::string ActionText() const override { return "结账"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }

    bool usable = false;
    int used = 0;
};

class BroomAttackTargetTest : public Engine::Testing::EngineTest {
protected:
    // The engine is set up in the constructor, and the empty SetUp below keeps GoogleTest from
    // running the same setup a second time.
    BroomAttackTargetTest() { EngineTest::SetUp(); }
    void SetUp() override {}

    PlayerCarrySlot& Slot() {
        auto& player = _engine.CreateObject("Player");
        auto& socket = player.CreateChild("Socket");
        auto& slot = player.AddComponent<PlayerCarrySlot>();
        slot.BindViewHoldSocket(&socket.GetTransform());
        return slot;
    }
    // The tool reaches the slot through its InteractionTarget, as a pickup would, not by setting
    // the held entity directly. A failed ASSERT leaves only this helper, so the calling test goes
    // on.
    void GiveBroom(PlayerCarrySlot& slot, const char* content = "tool.broom") {
        auto& tool = _engine.CreateObject("Tool");
        auto& carryable = tool.AddComponent<CarryableEntity>();
        carryable.SetSceneValues("tool.1", CarryableKind::Tool, content, "扫帚", nullptr);
        auto& target = tool.AddComponent<Interaction::InteractionTarget>();
        ASSERT_TRUE(target.TryInteract(&slot));
    }
};

TEST_F(BroomAttackTargetTest, TheSwingNeedsTheBroomOrAllowedBareHands) {
    auto& target = _engine.CreateObject("Customer").AddComponent<BroomAttackTarget>();
    bool available = true;
    bool barehanded = false;
    int attacks = 0;
    auto& slot = Slot();
    EXPECT_FALSE(target.CanInteract(&slot));  // not bound
    target.Bind("顾客", [&] { return available; }, [&] { return ++attacks > 0; }, [&] { return barehanded; });
    EXPECT_FALSE(target.CanInteract(&slot));  // empty hand, bare hands not allowed
    EXPECT_FALSE(target.CanInteract(nullptr));
    barehanded = true;
    EXPECT_TRUE(target.TryInteract(&slot));
    EXPECT_EQ(attacks, 1);
    GiveBroom(slot);
    // Bare hands are forbidden again, so only the held broom can make the next check pass.
    barehanded = false;
    EXPECT_TRUE(target.CanInteract(&slot));
    available = false;
    // The broom is still held here, so the refusal comes from availability alone.
    EXPECT_FALSE(target.TryInteract(&slot));
    EXPECT_EQ(target.ActionText(), "挥击");
    EXPECT_EQ(target.ActionIconKey(), "strike");
    EXPECT_EQ(target.DisplayName(), "顾客");
}

TEST_F(BroomAttackTargetTest, AUsableContextActionTakesPrecedence) {
    auto& target = _engine.CreateObject("Customer").AddComponent<BroomAttackTarget>();
    int attacks = 0;
    target.Bind("顾客", [] { return true; }, [&] { return ++attacks > 0; }, [] { return true; });
    FakeContext context;
    target.SetContextAction(&context);
    auto& slot = Slot();
    context.usable = true;
    EXPECT_TRUE(target.TryInteract(&slot));
    EXPECT_EQ(context.used, 1);
    EXPECT_EQ(attacks, 0);
    EXPECT_EQ(target.ActionText(), "结账");
    EXPECT_EQ(target.ActionIconKey(), "interact");
    // The next TryInteract chooses afresh, so the swing runs and the text changes back without a
    // new Bind.
    context.usable = false;
    EXPECT_TRUE(target.TryInteract(&slot));
    EXPECT_EQ(attacks, 1);
    EXPECT_EQ(target.ActionText(), "挥击");
}

using CombatHitVoiceTest = BroomAttackTargetTest;

// The outfit carries a box from a separate Mesh::Box() call and must not match, so the search goes
// by the mesh object and not by its shape. The hair then carries the listed mesh itself. With an
// empty list nothing can match, even though that mesh is still there.
TEST_F(CombatHitVoiceTest, AFemaleVoiceMeshAnywhereUnderTheCharacterPicksTheFemaleVoice) {
    const auto female = Engine::Mesh::Box();
    auto& character = _engine.CreateObject("Customer");
    auto& outfit = character.CreateChild("Outfit");
    outfit.AddComponent<Engine::SkinnedMeshRenderer>().SetSharedMesh(Engine::Mesh::Box());
    EXPECT_FALSE(UsesFemaleVoice(character, {female}));
    auto& hair = character.CreateChild("Hair");
    hair.AddComponent<Engine::SkinnedMeshRenderer>().SetSharedMesh(female);
    hair.SetActive(false);
    EXPECT_TRUE(UsesFemaleVoice(character, {female}));  // inactive ones count
    EXPECT_FALSE(UsesFemaleVoice(character, {}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::UI
