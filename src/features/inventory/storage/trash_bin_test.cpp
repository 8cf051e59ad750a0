#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/particles/particle_system.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/storage/storage_test_scene_for_tests.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "features/inventory/storage/trash_bin_lid_presentation.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::IsRequestId;

// A bare particle system is enough here, as the tests count instances and look at their position.
// An effect built this way has ended by the time a test ticks the player 1.5 s.
std::shared_ptr<const VisualEffects::VisualEffectDefinition> Effect(const std::string& name) {
    auto effect = std::make_shared<Engine::ObjectTemplate>(
        name, [](Engine::SceneObject& root) { root.AddComponent<Engine::ParticleSystem>(); });
    return std::make_shared<VisualEffects::VisualEffectDefinition>(effect, 1.0f);
}

class TrashBinTest : public Testing::StorageSceneTest {
protected:
    std::shared_ptr<const VisualEffects::VisualEffectDefinition> _disposal = Effect("Disposal");
    std::unique_ptr<VisualEffects::VisualEffectPlayer> _effects;
    TrashBinEntity* _bin = nullptr;
    Interaction::InteractionTarget* _target = nullptr;
    TrashBinLidPresentation* _lid = nullptr;
    Engine::SceneObject* _effectAnchor = nullptr;

    // The object stays inactive while its components are added and given their values, because the
    // lid needs its scene values before it is first enabled. SetActive(true) then enables
    // components that are already set up.
    void SetUp() override {
        StorageSceneTest::SetUp();
        _effects = std::make_unique<VisualEffects::VisualEffectPlayer>(_engine, _engine.Scenes().ActiveScene(), 8);
        auto& object = _engine.CreateObject("Bin");
        object.SetActive(false);
        object.GetTransform().SetPosition({4.0f, 0.0f, 0.0f});
        // With the bin at (4, 0, 0) this local offset puts the anchor at (4, 0.8, 0) in the world,
        // the position the effect test expects.
        _effectAnchor = &object.CreateChild("Effect Anchor");
        _effectAnchor->GetTransform().SetLocalPosition({0.0f, 0.8f, 0.0f});
        auto& lid = object.CreateChild("Lid");
        // A closed rotation other than identity lets the lid test tell a turn relative to the
        // closed pose from one that overwrites it.
        lid.GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
        _bin = &object.AddComponent<TrashBinEntity>();
        _bin->SetSceneValues(_disposal, &_effectAnchor->GetTransform());
        _target = &object.AddComponent<Interaction::InteractionTarget>();
        _target->SetSceneValues("bin.1", "垃圾桶", "丢弃");
        _lid = &object.AddComponent<TrashBinLidPresentation>();
        _lid->SetSceneValues(_target, &lid.GetTransform());
        object.SetActive(true);
        _bin->BindInventory(_runtime);
    }

    // Unbinding comes first, so the bin stops its effects while the player it borrowed still
    // exists.
    void TearDown() override {
        _bin->UnbindEffects();
        _effects->Dispose();
    }
};

TEST_F(TrashBinTest, TextsAndEmptyCartDisposal) {
    // The bin is given no id of its own in SetUp; this one is the id set on the target beside it.
    // Likewise the target's action is the bin without the two being joined by hand.
    EXPECT_EQ(_bin->BinEntityId(), "bin.1");
    EXPECT_EQ(_target->Action(), _bin);
    EXPECT_EQ(_bin->DisplayName(), "垃圾桶");
    EXPECT_EQ(_target->ActionIconKey(), "trash");
    EXPECT_EQ(_bin->Icon(), nullptr);

    EXPECT_EQ(_bin->ActionText(), "丢弃货箱");
    EXPECT_FALSE(_bin->CanInteract(_hand)) << "empty hands without an empty cart box";
    EXPECT_FALSE(_bin->TryInteract(_hand));

    // With nothing held, this flag alone turns the bin from refusing to accepting, and changes the
    // text from disposing of a box to disposing of an empty one.
    _runtime->CanDisposeCart = true;
    EXPECT_EQ(_bin->ActionText(), "丢弃空箱");
    // A missing hand is refused even while the cart could be disposed of.
    EXPECT_FALSE(_bin->CanInteract(nullptr));
    EXPECT_TRUE(_bin->TryInteract(_hand));
    ASSERT_EQ(_runtime->Requests.size(), 1u);
    EXPECT_EQ(_runtime->Requests[0].Kind, "dispose-cart");
    EXPECT_EQ(_runtime->Requests[0].Place, "bin.1");
    EXPECT_TRUE(IsRequestId(_runtime->Requests[0].RequestId));

    _runtime->Accept = false;
    EXPECT_FALSE(_bin->TryInteract(_hand)) << "the runtime's refusal is the answer";
    _runtime->Accept = true;
    // The runtime still says the cart can go, but an unbound bin no longer hears it and falls back
    // to the box text.
    _bin->BindInventory(nullptr);
    EXPECT_FALSE(_bin->CanInteract(_hand));
    EXPECT_EQ(_bin->ActionText(), "丢弃货箱");
    _bin->BindInventory(_runtime);
    // The runtime is bound again and willing, so the refusal comes from the disabled bin.
    _bin->SetEnabled(false);
    EXPECT_FALSE(_bin->CanInteract(_hand));
}

TEST_F(TrashBinTest, ConfiguredHeldBoxIsDisposedThroughTheRuntime) {
    auto& odd = MakeBox("box.odd", true, Interaction::CarryableKind::OrderBox);
    Hold(odd);
    // The cart is made disposable on purpose: a held box that the bin refuses must not fall
    // through to disposing of the cart.
    _runtime->CanDisposeCart = true;
    EXPECT_FALSE(_bin->CanInteract(_hand)) << "a box that is not configured";
    EXPECT_FALSE(_bin->TryInteract(_hand));
    _hand->ApplyAuthoritativeRelease(odd.Carryable());

    auto& box = MakeBox("box.7", true);
    Hold(box);
    EXPECT_TRUE(_bin->CanInteract(_hand));
    EXPECT_TRUE(_bin->TryInteract(_hand));
    // A count of one also shows that the attempt with the unconfigured box sent nothing.
    ASSERT_EQ(_runtime->Requests.size(), 1u);
    EXPECT_EQ(_runtime->Requests[0].Kind, "dispose");
    EXPECT_EQ(_runtime->Requests[0].EntityId, "box.7");
    EXPECT_EQ(_runtime->Requests[0].Place, "bin.1");
    EXPECT_TRUE(IsRequestId(_runtime->Requests[0].RequestId));
    EXPECT_EQ(_hand->HeldEntity(), box.Carryable()) << "the hand changes only when the host commits";

    _runtime->Accept = false;
    EXPECT_FALSE(_bin->TryInteract(_hand)) << "refused by the runtime";
    _runtime->Accept = true;
    _bin->BindInventory(nullptr);
    EXPECT_FALSE(_bin->TryInteract(_hand)) << "a networked box needs the bin's runtime";
    EXPECT_TRUE(box.Object().ActiveSelf());

    auto& other = _engine.CreateObject("Not a box");
    other.AddComponent<Interaction::CarryableEntity>().SetSceneValues("tool.broom.1", Interaction::CarryableKind::Tool,
                                                                      "tool.broom", "扫帚");
    // The hand is emptied before it takes the broom, so the refusal below concerns the tool and
    // not the box.
    _hand->ApplyAuthoritativeRelease(box.Carryable());
    Hold(*other.GetComponent<Interaction::CarryableEntity>());
    EXPECT_FALSE(_bin->CanInteract(_hand)) << "only product boxes go in the bin";
}

TEST_F(TrashBinTest, OfflineDisposalRemovesTheBoxAtOnceAndPlaysTheEffect) {
    _bin->BindEffects(_effects.get());
    auto& box = MakeBox("box.offline");
    // The reference can be asked whether the object is alive after its destruction, when the plain
    // box reference may no longer be used.
    Engine::ObjectRef<Engine::SceneObject> boxObject(&box.Object());
    Hold(box);
    EXPECT_TRUE(_bin->TryInteract(_hand));
    EXPECT_FALSE(_hand->HasHeldEntity());
    // Either being destroyed or being inactive counts as vanished here; after the next frame the
    // object must really be gone.
    EXPECT_FALSE(boxObject.IsAlive() && boxObject->ActiveInHierarchy()) << "the box vanishes at once";
    EXPECT_EQ(_bin->RunningEffectCount(), 1u);
    EXPECT_EQ(_effects->ActiveCount(), 1);
    StepFrames(1);
    EXPECT_FALSE(boxObject.IsAlive());
    // The runtime is bound throughout, yet an offline box is disposed of without asking it.
    EXPECT_TRUE(_runtime->Requests.empty());
}

TEST_F(TrashBinTest, DisposalEffectsPlayAtTheAnchorAndStop) {
    EXPECT_EQ(_bin->PlayDisposalEffect(), nullptr) << "no effect player";
    _bin->BindEffects(_effects.get());
    auto* instance = _bin->PlayDisposalEffect();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetTransform().Position(), Engine::Vec3(4.0f, 0.8f, 0.0f));
    ASSERT_NE(_bin->PlayDisposalEffect(), nullptr);
    EXPECT_EQ(_bin->RunningEffectCount(), 2u);

    // The two ended effects drop out of the bin's count by the next play: three were started, and
    // one remains counted.
    _effects->Tick(1.5f);  // both ended on their own
    ASSERT_NE(_bin->PlayDisposalEffect(), nullptr);
    EXPECT_EQ(_bin->RunningEffectCount(), 1u) << "ended effects are forgotten";
    _bin->StopDisposalEffects();
    EXPECT_EQ(_bin->RunningEffectCount(), 0u);
    EXPECT_EQ(_effects->ActiveCount(), 0);

    _bin->PlayDisposalEffect();
    // Unlike the stop above, disabling also makes the bin refuse new effects, although the player
    // is still bound.
    _bin->SetEnabled(false);
    EXPECT_EQ(_effects->ActiveCount(), 0) << "disabling stops the bin's effects";
    EXPECT_EQ(_bin->PlayDisposalEffect(), nullptr);
    _bin->SetEnabled(true);

    _bin->PlayDisposalEffect();
    _bin->UnbindEffects();
    EXPECT_EQ(_effects->ActiveCount(), 0);
    EXPECT_EQ(_bin->PlayDisposalEffect(), nullptr);

    // This player already holds another definition under the bin's effect key, so binding must
    // raise an error instead of playing the wrong effect. It is local to the test and is disposed
    // of here, as TearDown handles the shared player.
    VisualEffects::VisualEffectPlayer conflicting(_engine, _engine.Scenes().ActiveScene(), 2);
    conflicting.Register("inventory.trash-disposal", Effect("Other"));
    EXPECT_THROW(_bin->BindEffects(&conflicting), Foundation::InvalidOperationError);
    conflicting.Dispose();
}

TEST_F(TrashBinTest, LidOpensWhileAimedAtAndClosesAfterTheDelay) {
    const Engine::Quat closed = _lid->Lid()->LocalRotation();
    _target->SetHighlighted(true);
    EXPECT_TRUE(_lid->IsOpenRequested());
    // Half of the 0.28 s opening: cubic ease-out gives 1 - 0.5^3 = 0.875, or -87.5 degrees, inside
    // the bounds below.
    StepFrames(1, 0.14);
    EXPECT_LT(_lid->Angle(), -80.0f) << "cubic ease-out is past half way at half time";
    EXPECT_GT(_lid->Angle(), -100.0f);
    // The total of 0.29 s is past the opening's end, so the angle rests exactly on its target.
    StepFrames(1, 0.15);
    EXPECT_FLOAT_EQ(_lid->Angle(), -100.0f);
    // Multiplying on the right turns the lid about its own x axis, after the closed rotation.
    const Engine::Quat open = closed * Engine::AngleAxis(-100.0f, Engine::RightAxis());
    // A quaternion and its negative are the same rotation, so the dot product is compared by size.
    EXPECT_NEAR(std::abs(glm::dot(_lid->Lid()->LocalRotation(), open)), 1.0f, 1e-5f);

    _target->SetHighlighted(false);
    EXPECT_FALSE(_lid->IsOpenRequested());
    StepFrames(1, 0.09);
    EXPECT_FLOAT_EQ(_lid->Angle(), -100.0f) << "the close waits for its delay";
    // The delay of 0.1 s ends within this step, leaving 0.01 s for the close. The next step brings
    // the close to 0.16 s, half its length, and the last to 0.34 s, past its end.
    StepFrames(1, 0.02);
    StepFrames(1, 0.15);
    EXPECT_LT(_lid->Angle(), -1.0f) << "a full close takes 0.32 s";
    StepFrames(1, 0.18);
    EXPECT_FLOAT_EQ(_lid->Angle(), 0.0f);
}

TEST_F(TrashBinTest, LidCaughtOpeningClosesFromWhereItStopped) {
    _target->SetHighlighted(true);
    // 0.05 of 0.28 s gives about 1 - 0.821^3 = 0.446, so the lid is caught near -44.6 degrees.
    StepFrames(1, 0.05);
    _target->SetHighlighted(false);
    const float caught = _lid->Angle();
    EXPECT_LT(caught, -10.0f);
    EXPECT_GT(caught, -60.0f);
    StepFrames(1, 0.09);
    EXPECT_FLOAT_EQ(_lid->Angle(), caught) << "held during the close delay";
    // The close lasts |caught| / 100 x 0.32 s.
    const double closing = std::abs(caught) / 100.0 * 0.32;
    // The first 0.01 s uses up the rest of the delay, and the remainder is half the shortened
    // close. From -44.6 degrees the whole close takes about 0.143 s.
    StepFrames(1, 0.01 + closing * 0.5);
    EXPECT_GT(_lid->Angle(), caught);
    EXPECT_LT(_lid->Angle(), 0.0f);
    StepFrames(1, closing * 0.5 + 0.01);
    EXPECT_FLOAT_EQ(_lid->Angle(), 0.0f);

    _target->SetHighlighted(true);
    StepFrames(1, 0.1);
    // The target is still highlighted, so it is the disabling that clears the open request.
    _lid->SetEnabled(false);
    EXPECT_FALSE(_lid->IsOpenRequested());
    EXPECT_FLOAT_EQ(_lid->Angle(), 0.0f) << "disabling snaps the lid shut";
    // 0.3 s would be enough to finish the 0.28 s opening if its tween were still running.
    StepFrames(1, 0.3);
    EXPECT_FLOAT_EQ(_lid->Angle(), 0.0f) << "the tween died with the component";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
