/*
 * Plays a character's fall and getting up by writing bone poses itself while the Animator's
 * controller is detached. Begin records the standing pose and takes the Animator over, Tick
 * samples a clip and blends it with recorded poses, and Recover switches to the getting-up clip at
 * a new position. End hands the Animator back. Tick stops advancing at the duration but doesn't
 * finish the knock-down, so the owner has to call Recover and End.
 */
#include "features/events/ui/character_knockdown.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

using Engine::Quat;
using Engine::Vec3;
using Engine::Animation::HumanBone;

namespace {

float Smoothstep(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return 3.0f * x * x - 2.0f * x * x * x;
}

void Collect(Engine::Transform& node, std::vector<Engine::Transform*>& out) {
    out.push_back(&node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Collect(node.GetChild(i), out);
    }
}

}  // namespace

CharacterKnockdown::CharacterKnockdown(Engine::Transform* root, Engine::Animation::Animator* animator,
                                       std::shared_ptr<const IKnockdownClip> gettingUp,
                                       std::shared_ptr<const IKnockdownClip> falling,
                                       PrepareRecoveryPose prepareRecoveryPose)
    : _root(root),
      _animator(animator),
      _gettingUp(std::move(gettingUp)),
      _falling(std::move(falling)),
      _prepareRecoveryPose(std::move(prepareRecoveryPose)) {
    if (!root || !animator || !animator->IsHuman()) {
        throw Foundation::ArgumentError("Knockdown requires a root and mapped Humanoid Animator.", "animator");
    }
    // Written as a negated comparison so that a NaN length is refused as well as zero and negative
    // ones.
    if (!_gettingUp || !(_gettingUp->Length() > 0.0f)) {
        throw Foundation::ArgumentError("Knockdown requires a non-looping Humanoid getting-up clip.", "gettingUp");
    }
    if (_falling && !(_falling->Length() > 0.0f)) {
        throw Foundation::ArgumentError("Falling requires a non-looping Humanoid clip.", "falling");
    }
    auto* hips = animator->GetBoneTransform(HumanBone::Hips);
    _head = animator->GetBoneTransform(HumanBone::Head);
    if (!hips || !_head) {
        throw Foundation::ArgumentError("Missing hips/head mapping.", "animator");
    }
    // The order of this list is fixed from here on: recorded poses are matched to bones by index.
    Collect(*hips, _bones);
    // The eye point is stored in the head's own space, so it follows the head during the fall.
    // Both eye values are taken from the pose at construction.
    _eyeOffset = _head->InverseTransformPoint(_head->Position() + _root->Forward() * 0.09f + _root->Up() * 0.06f);
    _headOrientation = glm::inverse(_head->Rotation()) * _root->Rotation();
}

std::vector<CharacterKnockdown::Pose> CharacterKnockdown::CurrentPose() const {
    std::vector<Pose> pose;
    pose.reserve(_bones.size());
    for (const auto* bone : _bones) {
        pose.push_back({bone->LocalPosition(), bone->LocalRotation()});
    }
    return pose;
}

// Saves what detaching the controller would lose. Without a controller, no state machine competes
// with the sampled poses. A second call is ignored, as it would overwrite the saved state with the
// detached one. Triggers are recorded as 0 and not put back.
void CharacterKnockdown::TakeOver() {
    auto* animator = _animator.Get();
    if (!animator || _tookOver) {
        return;
    }
    _savedController = animator->Controller();
    _savedRootMotion = animator->ApplyRootMotion();
    _savedCulling = animator->CullingMode();
    _savedParameters.clear();
    for (const auto& parameter : animator->Parameters()) {
        using Kind = Engine::Animation::AnimatorParameterKind;
        const float value = parameter.Kind == Kind::Float     ? animator->GetFloat(parameter.NameHash)
                            : parameter.Kind == Kind::Int     ? static_cast<float>(animator->GetInteger(parameter.NameHash))
                            : parameter.Kind == Kind::Bool    ? (animator->GetBool(parameter.NameHash) ? 1.0f : 0.0f)
                                                              : 0.0f;
        _savedParameters.emplace_back(parameter, value);
    }
    _savedLayerWeights.clear();
    for (int layer = 0; layer < animator->LayerCount(); ++layer) {
        _savedLayerWeights.push_back(animator->GetLayerWeight(layer));
    }
    animator->SetController(nullptr);
    animator->SetApplyRootMotion(false);
    animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
    animator->SetEnabled(true);
    _tookOver = true;
}

void CharacterKnockdown::GiveBack() {
    auto* animator = _animator.Get();
    if (!animator || !_tookOver) {
        return;
    }
    animator->SetController(_savedController);  // resets parameters and weights: put them back
    if (_savedController) {
        using Kind = Engine::Animation::AnimatorParameterKind;
        for (const auto& [parameter, value] : _savedParameters) {
            if (parameter.Kind == Kind::Float) {
                animator->SetFloat(parameter.NameHash, value);
            } else if (parameter.Kind == Kind::Int) {
                animator->SetInteger(parameter.NameHash, static_cast<std::int32_t>(value));
            } else if (parameter.Kind == Kind::Bool) {
                animator->SetBool(parameter.NameHash, value != 0.0f);
            }
        }
        // Bounded by both counts, in case the layers differ from those saved.
        for (int layer = 0; layer < animator->LayerCount() && layer < static_cast<int>(_savedLayerWeights.size());
             ++layer) {
            animator->SetLayerWeight(layer, _savedLayerWeights[static_cast<std::size_t>(layer)]);
        }
    }
    animator->SetApplyRootMotion(_savedRootMotion);
    animator->SetCullingMode(_savedCulling);
    _savedController.reset();
    _tookOver = false;
}

void CharacterKnockdown::Start(float remainingSeconds) {
    // With 1.5 of 2 seconds left, playback starts at 0.5. More time left than the duration is
    // clamped to the start.
    _elapsed = std::clamp(_duration - remainingSeconds, 0.0f, _duration);
    // The value 1 lies beyond the longest entry blend of 0.45 seconds.
    _entryElapsed = _elapsed > 0.01f ? 1.0f : 0.0f;  // joining a knock-down under way skips the entry blend
    Tick(0.0f);
}

void CharacterKnockdown::Begin(Vec3 velocity, float remainingSeconds, float totalSeconds, bool vehicleKnockBack) {
    if (_disposed) {
        return;
    }
    // A hit during a knock-down first restores the standing pose; otherwise the lying pose would
    // be recorded as standing.
    End();
    _recoverBlend = 0.0f;
    _active = true;
    _recovering = false;
    // The factor 0.3 fits the 0.6 second ease in Tick: its slope starts at 2, so the slide begins
    // at 2 * 0.3 / 0.6 = 1 times the given velocity.
    _vehicleDisplacement = vehicleKnockBack ? velocity * 0.3f : Vec3(0.0f);
    _anchor = _root->Position();
    _anchorRotation = _root->Rotation();
    if (auto* animator = _animator.Get()) {
        // Must be read before TakeOver, which enables the Animator.
        _savedEnabled = animator->Enabled();
    }
    _standing = CurrentPose();
    _entry = _standing;
    TakeOver();
    _clip = _falling ? _falling.get() : _gettingUp.get();
    _duration = std::max(totalSeconds, 0.01f);
    Start(remainingSeconds);
}

void CharacterKnockdown::Recover(Vec3 standingPosition, float remainingSeconds, float totalSeconds) {
    if (!_active) {
        return;
    }
    // The lying pose is recorded before the hook below can change the bones, so getting up starts
    // from what is on screen.
    _entry = CurrentPose();
    // The controller is back in place while the hook runs, and TakeOver then saves its state
    // again.
    GiveBack();
    _anchor = standingPosition;
    _vehicleDisplacement = Vec3(0.0f);
    _root->SetPosition(standingPosition);
    if (_prepareRecoveryPose && _prepareRecoveryPose()) {
        _standing = CurrentPose();
    }
    TakeOver();
    _clip = _gettingUp.get();
    _recoverBlend = 0.0f;
    _recovering = true;
    _duration = std::max(totalSeconds > 0.0f ? totalSeconds : remainingSeconds, 0.01f);
    Start(remainingSeconds);
}

void CharacterKnockdown::Tick(float deltaSeconds) {
    auto* animator = _animator.Get();
    if (!_active) {
        return;
    }
    if (!animator) {
        End();
        return;
    }
    const float delta = std::max(0.0f, deltaSeconds);
    _entryElapsed += delta;
    _elapsed = std::min(_duration, _elapsed + delta);
    const float s = std::min(_elapsed / 0.6f, 1.0f);
    // Eases out: after 0.3 seconds s is 0.5 and k is 0.75, so three quarters of the slide are
    // done.
    const float k = 1.0f - (1.0f - s) * (1.0f - s);
    const Vec3 slide = _anchor + _vehicleDisplacement * k;
    float standingBlend = 0.0f;
    if (_recovering) {
        // The clip fills the first 90% of the time and the rest blends into the standing pose.
        // With a duration of 2 the clip ends at 1.8, and at 1.9 the blend is half done.
        _clipTime = std::min(_elapsed / _duration / 0.9f, 1.0f) * _gettingUp->Length();
        _entryBlend = Smoothstep(_entryElapsed / std::min(0.2f * _duration, 0.2f));
        standingBlend = Smoothstep((_elapsed / _duration - 0.9f) / 0.1f);
        _recoverBlend = standingBlend;
    } else if (_falling) {
        // A clip longer than the duration is sped up to fit; a shorter one runs at its own speed
        // and holds its last frame.
        _clipTime = std::min(_elapsed / std::min(_duration, _falling->Length()), 1.0f) * _falling->Length();
        _entryBlend = Smoothstep(_entryElapsed / 0.12f);
    } else {
        // Without a falling clip, the first frame of the getting-up clip serves as the lying pose.
        _clipTime = 0.0f;
        _entryBlend = Smoothstep(_entryElapsed / 0.45f);
    }
    _clip->Sample(*animator, _clipTime);
    // Set after sampling, so the clip has no say in where the root stands.
    _root->SetPositionAndRotation(slide, _anchorRotation);
    for (std::size_t i = 0; i < _bones.size(); ++i) {
        auto* bone = _bones[i];
        const Vec3 sampled = glm::mix(bone->LocalPosition(), _standing[i].Position, standingBlend);
        const Quat sampledRotation = Engine::Slerp(bone->LocalRotation(), _standing[i].Rotation, standingBlend);
        // Two blends in a row: the sampled pose moves towards standing, then the recorded entry
        // pose fades into that result.
        bone->SetLocalPositionAndRotation(glm::mix(_entry[i].Position, sampled, _entryBlend),
                                          Engine::Slerp(_entry[i].Rotation, sampledRotation, _entryBlend));
    }
}

void CharacterKnockdown::End() {
    if (!_active) {
        return;
    }
    GiveBack();
    if (auto* animator = _animator.Get()) {
        for (std::size_t i = 0; i < _bones.size() && i < _standing.size(); ++i) {
            _bones[i]->SetLocalPositionAndRotation(_standing[i].Position, _standing[i].Rotation);
        }
        // Any slide is dropped: the root returns to where Begin found it, or to the position given
        // to Recover.
        _root->SetPositionAndRotation(_anchor, _anchorRotation);
        animator->SetEnabled(_savedEnabled);
        if (_prepareRecoveryPose) {
            _prepareRecoveryPose();
        }
        if (animator->Enabled() && animator->HasController()) {
            // Evaluates the controller at once with no time passing, so its pose replaces the
            // recorded one without waiting for the next update.
            animator->Update(0.0f);
        }
    }
    _active = false;
    _recovering = false;
}

void CharacterKnockdown::Dispose() {
    if (_disposed) {
        return;
    }
    End();
    // From now on Begin does nothing, so the Animator can't be taken over again.
    _disposed = true;
}

Vec3 CharacterKnockdown::EyePosition() const { return _head->TransformPoint(_eyeOffset); }

// In the pose at construction the head rotation cancels out and this equals the root's rotation;
// later it turns with the head.
Quat CharacterKnockdown::EyeRotation() const { return _head->Rotation() * _headOrientation; }

}  // namespace Quorvane::Pellowick::Features::Combat::UI
