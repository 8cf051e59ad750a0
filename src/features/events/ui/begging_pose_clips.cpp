/*
 * Turns a time in seconds into bone positions and rotations for two looping poses. The clip
 * objects hold no state, so the pose depends on the time alone and the caller keeps the clock.
 * Each sample writes absolute local values and leaves out a bone the rig lacks. The clap curve is
 * computed apart from the dance but peaks where its arm swing does, so its times and the dance's
 * beat have to change together.
 */
#include "features/events/ui/begging_pose_clips.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {
namespace {

using Engine::Animation::HumanBone;

constexpr float StandingHipsMeters = 0.95f;
constexpr float Tau = 6.2831853f;

// Replaces the local rotation instead of adding to it, so sampling twice at one time gives the
// same pose.
void Turn(Engine::Animation::Animator& animator, HumanBone bone, float degrees, Engine::Vec3 axis) {
    if (auto* transform = animator.GetBoneTransform(bone)) {
        transform->SetLocalRotation(Engine::AngleAxis(degrees, axis));
    }
}

// Kneeling: thighs straight down, shins folded back along the ground, the back bowing forward and up again.
class PrayingClip final : public IBeggingPoseClip {
public:
    float Length() const override { return BeggingPoseClips::PrayingSeconds; }
    void Sample(Engine::Animation::Animator& animator, float seconds) const override {
        // One full sine per loop: at 0.6 s the phase is 1, giving the spine 20° and the head 4°;
        // at 1.8 s it is -1, giving 4° and 16°.
        const float phase = std::sin(Tau * seconds / BeggingPoseClips::PrayingSeconds);
        if (auto* hips = animator.GetBoneTransform(HumanBone::Hips)) {
            hips->SetLocalPositionAndRotation({0.0f, BeggingPoseClips::KneelingHipsMeters, -0.05f},
                                              Engine::IdentityRotation());
        }
        Turn(animator, HumanBone::Spine, 12.0f + 8.0f * phase, Engine::RightAxis());
        Turn(animator, HumanBone::Head, 10.0f - 6.0f * phase, Engine::RightAxis());
        // A turn of 0° still has to be written, or the thighs would keep whatever rotation they
        // had before.
        for (auto bone : {HumanBone::LeftUpperLeg, HumanBone::RightUpperLeg}) {
            Turn(animator, bone, 0.0f, Engine::RightAxis());
        }
        for (auto bone : {HumanBone::LeftLowerLeg, HumanBone::RightLowerLeg}) {
            Turn(animator, bone, 90.0f, Engine::RightAxis());
        }
    }
};

// A bouncing step: the body rises on each beat, the legs swing in turn and the arms come up to the clap.
class DancingClip final : public IBeggingPoseClip {
public:
    float Length() const override { return BeggingPoseClips::DancingSeconds; }
    void Sample(Engine::Animation::Animator& animator, float seconds) const override {
        const float t = seconds / BeggingPoseClips::DancingSeconds;
        // The absolute value makes the beat peak twice a loop, at t = 0.25 and 0.75, while the
        // sway swings once to each side.
        const float beat = std::abs(std::sin(Tau * t));
        const float sway = std::sin(Tau * t);
        if (auto* hips = animator.GetBoneTransform(HumanBone::Hips)) {
            hips->SetLocalPositionAndRotation({0.06f * sway, StandingHipsMeters - 0.08f + 0.08f * beat, 0.0f},
                                              Engine::AngleAxis(10.0f * sway, Engine::UpAxis()));
        }
        // Clamping the sway and its negative at 0 lets one leg lift at a time: at t = 0.25 the
        // left thigh is at -25° and its shin at 35°, with the right leg straight.
        Turn(animator, HumanBone::LeftUpperLeg, -25.0f * std::max(0.0f, sway), Engine::RightAxis());
        Turn(animator, HumanBone::RightUpperLeg, -25.0f * std::max(0.0f, -sway), Engine::RightAxis());
        Turn(animator, HumanBone::LeftLowerLeg, 35.0f * std::max(0.0f, sway), Engine::RightAxis());
        Turn(animator, HumanBone::RightLowerLeg, 35.0f * std::max(0.0f, -sway), Engine::RightAxis());
        Turn(animator, HumanBone::LeftUpperArm, -60.0f - 40.0f * beat, Engine::RightAxis());
        Turn(animator, HumanBone::RightUpperArm, -60.0f - 40.0f * beat, Engine::RightAxis());
    }
};

}  // namespace

std::shared_ptr<const IBeggingPoseClip> BeggingPoseClips::Praying() { return std::make_shared<const PrayingClip>(); }

std::shared_ptr<const IBeggingPoseClip> BeggingPoseClips::Dancing() { return std::make_shared<const DancingClip>(); }

float BeggingPoseClips::DanceClap(float normalizedTime) {
    // Subtracting the floor wraps times outside one loop, negative ones too: -0.75 becomes 0.25.
    const float t = normalizedTime - std::floor(normalizedTime);
    const float nearest = std::min({std::abs(t - 0.25f), std::abs(t - 0.75f)});
    // Falls linearly to 0 at 0.12 from a clap: t = 0.31 is 0.06 away and gives 0.5.
    return std::clamp(1.0f - nearest / 0.12f, 0.0f, 1.0f);
}

}  // namespace Quorvane::Pellowick::Features::Begging::Client
