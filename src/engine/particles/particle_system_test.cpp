/*
 * Checks the playback state through whole engine frames: the scaled and unscaled clocks, the end
 * of a run with its stop action, and how commands spread to children. The fixture's engine
 * supplies the objects and the frames, and MakeSystem gives short cycles that end after a few
 * steps.
 */
#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/particles/particle_system.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

class ParticleSystemTest : public Testing::EngineTest {
protected:
    ParticleSystem& MakeSystem(SceneObject& object, bool loop = false, double duration = 0.5) {
        auto& system = object.AddComponent<ParticleSystem>();
        system.SetLoop(loop);
        system.SetDuration(duration);
        return system;
    }
};

TEST_F(ParticleSystemTest, NonLoopingSystemEndsOnScaledTimeAndRunsItsStopAction) {
    auto& object = _engine.CreateObject("Puff");
    auto& system = MakeSystem(object);
    system.SetStopAction(ParticleStopAction::Disable);
    system.Play(false);
    _engine.Time().SetTimeScale(0.0);
    // At time scale 0 these frames add nothing, so the later count starts from zero: four frames
    // reach 0.4 of 0.5, and the fifth ends the run.
    StepFrames(10, 0.1);
    EXPECT_TRUE(system.IsPlaying());
    _engine.Time().SetTimeScale(1.0);
    StepFrames(4, 0.1);
    EXPECT_TRUE(system.IsPlaying());
    StepFrames(1, 0.1);
    EXPECT_FALSE(system.IsPlaying());
    EXPECT_FALSE(system.HasParticles());
    EXPECT_FALSE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, UnscaledSystemIgnoresTimeScaleAndLoopingOneKeepsPlaying) {
    auto& unscaled = MakeSystem(_engine.CreateObject("Unscaled"));
    unscaled.SetUseUnscaledTime(true);
    auto& looping = MakeSystem(_engine.CreateObject("Looping"), true);
    unscaled.Play();
    looping.Play();
    _engine.Time().SetTimeScale(0.5);
    // Six frames give the unscaled system 0.6 s, past its 0.5, but the looping one only 0.3 s,
    // short of a wrap.
    StepFrames(6, 0.1);
    EXPECT_FALSE(unscaled.IsPlaying());
    EXPECT_TRUE(looping.IsPlaying());
    EXPECT_NEAR(looping.Time(), 0.3, 1e-9);
}

TEST_F(ParticleSystemTest, ChildrenFollowOnlyWhenAskedAndInactiveSystemsDoNotPlay) {
    auto& root = _engine.CreateObject("Root");
    auto& parent = MakeSystem(root);
    parent.SetPlayOnAwake(false);
    auto& childObject = root.CreateChild("Child");
    auto& child = MakeSystem(childObject);
    // Undoes the start on enable, so that the child plays later only if the parent's command
    // reaches it.
    child.Stop(false, true);
    auto& hidden = MakeSystem(root.CreateChild("Hidden"));
    hidden.Object().SetActive(false);

    parent.Play(false);
    EXPECT_TRUE(parent.IsPlaying());
    EXPECT_FALSE(child.IsPlaying());
    parent.Play(true);
    EXPECT_TRUE(child.IsPlaying());
    EXPECT_FALSE(hidden.IsPlaying());

    // Stopping without clearing leaves the child's particle flag set, which gives the Clear below
    // something to remove.
    root.GetComponent<ParticleSystem>()->Stop(true, false);
    EXPECT_FALSE(child.IsPlaying());
    EXPECT_TRUE(child.HasParticles());
    parent.Clear(true);
    EXPECT_FALSE(child.HasParticles());
    EXPECT_THROW(parent.SetDuration(0.0), Foundation::ArgumentOutOfRangeError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
