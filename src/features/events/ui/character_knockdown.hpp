#pragma once

// A knock-down played on a humanoid character without physics: it holds the character where it fell, slides it
// by a car's knock-back over 0.6 s, poses it with the falling clip (or the first frame of the getting-up clip),
// plays the getting-up clip when the target recovers and blends back to the standing pose over the last tenth.
// While down it gives the first-person camera an eye point on the head.
//
// The engine's bodies carry the main humanoid bones only: the pose covers the hips and every transform under
// them; the clip is sampled by hand through IKnockdownClip (the engine has no clip playback). The animator's
// controller, parameter values, layer weights, root motion and culling are kept and given back.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::Combat::UI {

class IKnockdownClip {
public:
    virtual ~IKnockdownClip() = default;
    virtual float Length() const = 0;
    virtual void Sample(Engine::Animation::Animator& animator, float seconds) const = 0;
};

class CharacterKnockdown {
public:
    using PrepareRecoveryPose = std::function<bool()>;

    // ArgumentError "Knockdown requires a root and mapped Humanoid Animator.", "Knockdown requires a non-looping
    // Humanoid getting-up clip." (missing or of length 0), "Missing hips/head mapping.".
    CharacterKnockdown(Engine::Transform* root, Engine::Animation::Animator* animator,
                       std::shared_ptr<const IKnockdownClip> gettingUp, std::shared_ptr<const IKnockdownClip> falling,
                       PrepareRecoveryPose prepareRecoveryPose);
    CharacterKnockdown(const CharacterKnockdown&) = delete;
    CharacterKnockdown& operator=(const CharacterKnockdown&) = delete;
    ~CharacterKnockdown() { Dispose(); }

    void Begin(Engine::Vec3 velocity, float remainingSeconds, float totalSeconds, bool vehicleKnockBack);
    void Recover(Engine::Vec3 standingPosition, float remainingSeconds, float totalSeconds);
    void Tick(float deltaSeconds);
    void End();
    void Dispose();

    bool Active() const noexcept { return _active; }
    bool Recovering() const noexcept { return _recovering; }
    float Elapsed() const noexcept { return _elapsed; }
    float ClipTime() const noexcept { return _clipTime; }
    float EntryBlend() const noexcept { return _entryBlend; }
    float RecoveryBlend() const noexcept { return _recovering ? _recoverBlend : 0.0f; }
    bool UsesPlaceholderFall() const noexcept { return !_falling; }
    // The first-person eye point in front of the head and the head's rotation turned to face as the root did.
    Engine::Vec3 EyePosition() const;
    Engine::Quat EyeRotation() const;
    const Engine::Transform* Head() const noexcept { return _head; }

private:
    struct Pose {
        Engine::Vec3 Position;
        Engine::Quat Rotation;
    };

    std::vector<Pose> CurrentPose() const;
    void TakeOver();
    void GiveBack();
    void Start(float remainingSeconds);

    Engine::Transform* _root;
    Engine::ObjectRef<Engine::Animation::Animator> _animator;
    std::shared_ptr<const IKnockdownClip> _gettingUp;
    std::shared_ptr<const IKnockdownClip> _falling;
    PrepareRecoveryPose _prepareRecoveryPose;
    Engine::Transform* _head = nullptr;
    std::vector<Engine::Transform*> _bones;  // the hips and everything under them, hierarchy order
    std::vector<Pose> _standing;
    std::vector<Pose> _entry;
    Engine::Vec3 _eyeOffset{0.0f};
    Engine::Quat _headOrientation{1.0f, 0.0f, 0.0f, 0.0f};
    const IKnockdownClip* _clip = nullptr;
    bool _active = false;
    bool _recovering = false;
    bool _disposed = false;
    bool _tookOver = false;
    float _elapsed = 0.0f;
    float _duration = 0.01f;
    float _entryElapsed = 0.0f;
    float _recoverBlend = 0.0f;
    float _clipTime = 0.0f;
    float _entryBlend = 0.0f;
    Engine::Vec3 _anchor{0.0f};
    Engine::Quat _anchorRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Vec3 _vehicleDisplacement{0.0f};
    std::shared_ptr<const Engine::Animation::AnimatorController> _savedController;
    std::vector<std::pair<Engine::Animation::AnimatorParameter, float>> _savedParameters;  // value as a float
    std::vector<float> _savedLayerWeights;
    bool _savedRootMotion = false;
    bool _savedEnabled = true;
    Engine::Animation::AnimatorCullingMode _savedCulling{};
};

}  // namespace Quorvane::Pellowick::Features::Combat::UI
