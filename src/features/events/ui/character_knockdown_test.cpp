/*
 * Runs CharacterKnockdown on a real Animator and a two-bone body, then checks the root position,
 * the hips height and the reported times and blends. The fixture stands the hips at 1 m and the
 * test clip moves nothing but the hips, so their height alone tells lying (0.2 m) from standing (1
 * m). Time passes only through the seconds given to Begin, Recover and Tick, which lets the tests
 * land on exact points of a blend. The last test looks at the animator instead, before and after a
 * knock-down borrows it.
 */
#include "features/events/ui/character_knockdown.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {
namespace {

using Engine::Vec3;
using Engine::Animation::Animator;
using Engine::Animation::HumanBone;

// A clip that lowers the hips from 1 m to 0.2 m over its length.
class LyingClip final : public IKnockdownClip {
public:
    explicit LyingClip(float seconds) : length(seconds) {}
    float length;
    float Length() const override { return length; }
    // Linear in time: a 1 s clip puts the hips at 1 m at 0 s, 0.6 m at 0.5 s and 0.2 m at 1 s. The
    // length must be above zero because it is the divisor, and the time is not clamped here.
    void Sample(Animator& animator, float seconds) const override {
        auto* hips = animator.GetBoneTransform(HumanBone::Hips);
        hips->SetLocalPosition({0.0f, 1.0f - 0.8f * (seconds / length), 0.0f});
    }
};

class CharacterKnockdownTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        body = &_engine.CreateObject("Body");
        // Must be set before the first Bone call, which maps each bone through this pointer.
        animator = &body->AddComponent<Animator>();
        animator->SetIsHuman(true);
        auto& hips = Bone(*body, HumanBone::Hips, "Hips", {0.0f, 1.0f, 0.0f});
        // A child of the hips, so it stands 1.6 m above the body and moves with them when a clip
        // lowers them.
        Bone(hips, HumanBone::Head, "Head", {0.0f, 0.6f, 0.0f});
    }
    Engine::SceneObject& Bone(Engine::SceneObject& parent, HumanBone bone, const std::string& name, Vec3 local) {
        auto& object = parent.CreateChild(name);
        object.GetTransform().SetLocalPosition(local);
        animator->SetBoneTransform(bone, &object);
        return object;
    }
    float HipsHeight() const { return animator->GetBoneTransform(HumanBone::Hips)->LocalPosition().y; }

    Engine::SceneObject* body = nullptr;
    Animator* animator = nullptr;
    std::shared_ptr<LyingClip> gettingUp = std::make_shared<LyingClip>(1.0f);
};

// Each call breaks one requirement and leaves the others met, so the message shows which check
// fired. The head mapping is removed last because the first two calls need it in place.
TEST_F(CharacterKnockdownTest, RefusesABodyItCannotKnockDown) {
    auto refused = [&](Engine::Transform* root, Animator* a, std::shared_ptr<const IKnockdownClip> up,
                       const char* text) {
        try {
            CharacterKnockdown knockdown(root, a, std::move(up), nullptr, nullptr);
            // Reached only if the constructor accepts the bad input; the expected text names the
            // failing case.
            ADD_FAILURE() << text;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), text);
        }
    };
    refused(nullptr, animator, gettingUp, "Knockdown requires a root and mapped Humanoid Animator.");
    refused(&body->GetTransform(), animator, nullptr, "Knockdown requires a non-looping Humanoid getting-up clip.");
    animator->SetBoneTransform(HumanBone::Head, nullptr);
    refused(&body->GetTransform(), animator, gettingUp, "Missing hips/head mapping.");
}

TEST_F(CharacterKnockdownTest, JoiningLateSkipsTheEntryBlendAndTheCarSlideEasesOut) {
    CharacterKnockdown knockdown(&body->GetTransform(), animator, gettingUp, std::make_shared<LyingClip>(1.0f), nullptr);
    // 0.5 s left of 2 s means the fall began 1.5 s ago. That is past both the 0.45 s entry blend
    // and the 0.6 s slide, so both are already finished without a Tick.
    knockdown.Begin({10.0f, 0.0f, 0.0f}, 0.5f, 2.0f, true);
    EXPECT_FLOAT_EQ(knockdown.Elapsed(), 1.5f);
    EXPECT_FLOAT_EQ(knockdown.EntryBlend(), 1.0f);
    EXPECT_NEAR(HipsHeight(), 0.2f, 1e-5);  // the falling clip's end
    // 3 m equals half of 10 m/s times 0.6 s, the distance covered by a speed that falls evenly to
    // zero.
    EXPECT_NEAR(body->GetTransform().Position().x, 3.0f, 1e-5);  // slid the whole 3 m
    knockdown.End();
    EXPECT_NEAR(HipsHeight(), 1.0f, 1e-5);  // back to standing
}

TEST_F(CharacterKnockdownTest, WithoutAFallingClipTheLyingPoseIsTheFirstGettingUpFrameFadedIn) {
    CharacterKnockdown knockdown(&body->GetTransform(), animator, gettingUp, nullptr, nullptr);
    EXPECT_TRUE(knockdown.UsesPlaceholderFall());
    // All 2 s remain, so nothing has elapsed and the entry blend starts at 0.
    knockdown.Begin({0.0f, 0.0f, 0.0f}, 2.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(knockdown.EntryBlend(), 0.0f);
    knockdown.Tick(0.225f);
    EXPECT_FLOAT_EQ(knockdown.ClipTime(), 0.0f);
    EXPECT_NEAR(knockdown.EntryBlend(), 0.5f, 1e-5);  // half way through 0.45 s
    // The total is now 0.525 s, past the 0.45 s blend, so the value has to stop at 1.
    knockdown.Tick(0.3f);
    EXPECT_FLOAT_EQ(knockdown.EntryBlend(), 1.0f);
}

TEST_F(CharacterKnockdownTest, RecoveryPlaysTheClipThenBlendsToStanding) {
    CharacterKnockdown knockdown(&body->GetTransform(), animator, gettingUp, nullptr, nullptr);
    knockdown.Begin({0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, false);
    knockdown.Recover({1.0f, 0.0f, 0.0f}, 2.0f, 2.0f);
    EXPECT_TRUE(knockdown.Recovering());
    // 1.8 s of 2 s is the 90 % mark: the clip has reached its end and the blend to standing has
    // not begun.
    knockdown.Tick(1.8f);
    EXPECT_FLOAT_EQ(knockdown.ClipTime(), 1.0f);  // the getting-up clip ends at 90 %
    EXPECT_FLOAT_EQ(knockdown.RecoveryBlend(), 0.0f);
    knockdown.Tick(0.1f);
    // 1.9 s is halfway through the last tenth, which runs from 1.8 s to 2 s.
    EXPECT_NEAR(knockdown.RecoveryBlend(), 0.5f, 1e-4);
    knockdown.Tick(0.1f);
    EXPECT_FLOAT_EQ(knockdown.RecoveryBlend(), 1.0f);
    // The clip's own end leaves the hips at 0.2 m, so 1 m here proves that the standing pose has
    // fully replaced it.
    EXPECT_NEAR(HipsHeight(), 1.0f, 1e-4);
    EXPECT_NEAR(body->GetTransform().Position().x, 1.0f, 1e-5);
    knockdown.Dispose();
    EXPECT_FALSE(knockdown.Active());
    knockdown.Begin({0.0f, 0.0f, 0.0f}, 1.0f, 2.0f, false);  // disposed: nothing
    EXPECT_FALSE(knockdown.Active());
}

TEST_F(CharacterKnockdownTest, TheAnimatorGetsItsControllerValuesAndFlagsBack) {
    auto controller = std::make_shared<Engine::Animation::AnimatorController>("Walk");
    controller->AddParameter("Speed", Engine::Animation::AnimatorParameterKind::Float, 0.0f);
    controller->AddParameter("Carrying", Engine::Animation::AnimatorParameterKind::Bool, 0.0f);
    animator->SetController(controller);
    // These values differ from the parameters' defaults of 0 and false, so a controller put back
    // without its saved values would fail the checks below.
    animator->SetFloat(Animator::Hash("Speed"), 2.5f);
    animator->SetBool(Animator::Hash("Carrying"), true);
    animator->SetApplyRootMotion(true);
    CharacterKnockdown knockdown(&body->GetTransform(), animator, gettingUp, nullptr, nullptr);
    knockdown.Begin({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, false);
    EXPECT_FALSE(animator->HasController());
    EXPECT_FALSE(animator->ApplyRootMotion());
    knockdown.End();
    EXPECT_EQ(animator->Controller(), controller);
    EXPECT_FLOAT_EQ(animator->GetFloat(Animator::Hash("Speed")), 2.5f);
    EXPECT_TRUE(animator->GetBool(Animator::Hash("Carrying")));
    EXPECT_TRUE(animator->ApplyRootMotion());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::UI
