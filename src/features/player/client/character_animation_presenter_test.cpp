/*
 * Drives the presenter on a player body, or on a bare object in the last test, and reads the
 * results back from the animator, or from the presenter's smoothed values where the easing itself
 * matters. The presenter initialises on a test's first Tick, so set-up before that point is what
 * Initialize sees. Expected numbers rest on walk speed 3.2, run speed 5.2 and damping 12.
 */
#include "features/player/client/character_animation_presenter.hpp"

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/player/client/player_body_for_tests.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Shared::CharacterAnimationActionType;
using Shared::CharacterAnimationState;
using Shared::CharacterMotionSample;

class CharacterAnimationPresenterTest : public Engine::Testing::EngineTest {
protected:
    Testing::PlayerBody _body;
    Engine::Animation::Animator* _animator = nullptr;
    CharacterAnimationPresenter* _presenter = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        // Needs _engine, so the base SetUp has to run first; the two pointers below are taken from
        // this body.
        _body = Testing::BuildPlayerBody(_engine);
        _animator = _body.BodyAnimator;
        _presenter = _body.Animation;
    }

    static CharacterMotionSample Forward(float speed) { return {0.0f, speed, speed, false}; }

    void Tick(float dt, float speed, const CharacterAnimationState& state = CharacterAnimationState::Idle()) {
        _presenter->Tick(dt, state, Forward(speed));
    }

    bool IsMoving() const { return _animator->GetBool(CharacterAnimationPresenter::IsMovingId()); }
};

TEST_F(CharacterAnimationPresenterTest, InitializeTurnsRootMotionOffAndWritesParameters) {
    // Switched on first, so the check for false shows that the first Tick's Initialize turned it
    // off.
    _animator->SetApplyRootMotion(true);
    CharacterAnimationState carrying;
    carrying.IsCarrying = true;
    carrying.ActionType = CharacterAnimationActionType::Restock;
    Tick(0.1f, 3.2f, carrying);
    EXPECT_TRUE(_presenter->IsInitialized());
    EXPECT_FALSE(_animator->ApplyRootMotion());
    EXPECT_TRUE(_animator->GetBool(CharacterAnimationPresenter::IsCarryingId()));
    EXPECT_EQ(_animator->GetInteger(CharacterAnimationPresenter::ActionTypeId()), 2);
    EXPECT_GT(_animator->GetFloat(CharacterAnimationPresenter::MoveYId()), 0.0f);
    EXPECT_FLOAT_EQ(_animator->GetFloat(CharacterAnimationPresenter::MoveXId()), 0.0f);
    EXPECT_TRUE(IsMoving());
}

TEST_F(CharacterAnimationPresenterTest, IsMovingOutlastsTheStopUntilTheSpeedHasDecayed) {
    // Two seconds of steady walking bring the smoothed fraction to its target of 3.2 / 5.2 =
    // 0.615.
    for (int i = 0; i < 200; ++i) {
        Tick(0.01f, 3.2f);
    }
    ASSERT_NEAR(_presenter->SmoothedSpeed(), 3.2f / 5.2f, 1e-3f);
    double stoppedFor = 0.0;
    // The 2 s cap ends the loop if the flag never clears.
    while (IsMoving() && stoppedFor < 2.0) {
        Tick(0.001f, 0.0f);
        stoppedFor += 0.001;
    }
    // The fraction decays as 0.615 * exp(-12 t) and reaches 0.01 at t = ln(61.5) / 12 = 0.343 s.
    EXPECT_NEAR(stoppedFor, 0.343, 0.01);
    EXPECT_LE(_presenter->SmoothedSpeed(), CharacterAnimationPresenter::MovingSpeedFraction);
}

TEST_F(CharacterAnimationPresenterTest, RunSpeedBoostsPlayback) {
    struct Case {
        float speed;
        float playback;
    };
    // One tick per case is enough, as playback follows the raw speed. 0.02 is under the default
    // epsilon of 0.03, 4.2 lies halfway and gives 1 + 0.35 * 0.5, and 7.0 is held at the full
    // boost.
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.02f, 1.0f}, Case{2.0f, 1.0f}, Case{3.2f, 1.0f},
                         Case{4.2f, 1.175f}, Case{5.2f, 1.35f}, Case{7.0f, 1.35f}}) {
        Tick(0.1f, c.speed);
        EXPECT_NEAR(_animator->Speed(), c.playback, 1e-5f) << c.speed;
    }
    EXPECT_FLOAT_EQ(CharacterAnimationPresenter::PlaybackSpeed(6.0f, 3.2f, 3.2f), 1.0f) << "no run range";
}

TEST_F(CharacterAnimationPresenterTest, StateSpeedCountsAndTeleportsStandStill) {
    // The sample is at rest, so the larger of the two speeds is the state's 5.2.
    _presenter->Tick(0.1f, CharacterAnimationState::Idle().WithMovementSpeed(5.2f), Forward(0.0f));
    EXPECT_GT(_presenter->SmoothedSpeed(), 0.0f) << "the state's speed moves the body";
    // Zeroes the smoothing left by the tick above, so an exact 0 can be expected after the
    // teleport.
    _presenter->Initialize();
    _presenter->Tick(0.1f, CharacterAnimationState::Idle(), CharacterMotionSample{0.0f, 5.0f, 5.0f, true});
    EXPECT_EQ(_presenter->SmoothedSpeed(), 0.0f);
    EXPECT_FALSE(IsMoving());
    EXPECT_EQ(_animator->Speed(), 1.0f);
}

TEST_F(CharacterAnimationPresenterTest, DiagonalDirectionIsLimitedToLengthOne) {
    for (int i = 0; i < 100; ++i) {
        // 6.0 / 5.2 = 1.154 on both axes is a length of 1.63, scaled back to 0.707 each; the
        // repeats let the smoothing settle there.
        _presenter->Tick(0.1f, CharacterAnimationState::Idle(), CharacterMotionSample{6.0f, 6.0f, 8.5f, false});
    }
    EXPECT_NEAR(glm::length(_presenter->SmoothedDirection()), 1.0f, 1e-4f);
}

TEST_F(CharacterAnimationPresenterTest, InvalidInputAndNonPositiveStepsAreIgnored) {
    Tick(0.1f, 3.0f);
    // Each ignored tick below must leave this value exactly as it is; the first two fail on dt,
    // the others on a negative speed in the state or the sample.
    const float speed = _presenter->SmoothedSpeed();
    Tick(0.0f, 5.0f);
    Tick(-0.1f, 5.0f);
    Tick(0.1f, 5.0f, CharacterAnimationState::Idle().WithMovementSpeed(-1.0f));
    _presenter->Tick(0.1f, CharacterAnimationState::Idle(), CharacterMotionSample{0.0f, 0.0f, -1.0f, false});
    EXPECT_EQ(_presenter->SmoothedSpeed(), speed);
}

TEST_F(CharacterAnimationPresenterTest, NewerActionSequenceFiresOnceAcrossTheWrap) {
    auto action = [](std::uint32_t sequence, CharacterAnimationActionType type) {
        CharacterAnimationState state;
        state.ActionSequence = sequence;
        state.ActionType = type;
        return state;
    };
    auto fired = [this] {
        const bool set = _animator->GetTrigger(CharacterAnimationPresenter::ActionStartedId());
        _animator->Update(0.0f);  // triggers reset after an animation step
        return set;
    };
    Tick(0.1f, 0.0f, action(4'294'967'295u, CharacterAnimationActionType::Scan));
    EXPECT_FALSE(fired()) << "the first state only records its sequence";
    EXPECT_EQ(_presenter->LastAppliedActionSequence(), 4'294'967'295u);
    // 0 follows 4294967295 after the wrap and has to count as newer.
    Tick(0.1f, 0.0f, action(0, CharacterAnimationActionType::Scan));
    EXPECT_TRUE(fired());
    Tick(0.1f, 0.0f, action(0, CharacterAnimationActionType::Scan));
    EXPECT_FALSE(fired()) << "the same sequence fires once";
    Tick(0.1f, 0.0f, action(1, CharacterAnimationActionType::None));
    EXPECT_FALSE(fired()) << "None is recorded, never fired";
    EXPECT_EQ(_presenter->LastAppliedActionSequence(), 1u);
}

TEST_F(CharacterAnimationPresenterTest, ParametersOfAnotherKindAreLeftAlone) {
    auto controller = std::make_shared<Engine::Animation::AnimatorController>("Odd");
    controller->AddParameter("MoveX", Engine::Animation::AnimatorParameterKind::Int);
    controller->AddParameter("IsMoving", Engine::Animation::AnimatorParameterKind::Float);
    auto& object = _engine.CreateObject("Odd");
    auto& animator = object.AddComponent<Engine::Animation::Animator>();
    // Has to come before the first Tick, which finds this animator on the object and records its
    // parameters.
    animator.SetController(controller);
    auto& presenter = object.AddComponent<CharacterAnimationPresenter>();
    presenter.Tick(0.1f, CharacterAnimationState::Idle(), CharacterMotionSample{5.0f, 0.0f, 5.0f, false});
    EXPECT_EQ(animator.GetInteger(CharacterAnimationPresenter::MoveXId()), 0);
    EXPECT_EQ(animator.GetFloat(CharacterAnimationPresenter::IsMovingId()), 0.0f);
    // Refused writes don't stop the smoothing, which still moves towards 5.0 / 5.2.
    EXPECT_GT(presenter.SmoothedDirection().x, 0.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Client
