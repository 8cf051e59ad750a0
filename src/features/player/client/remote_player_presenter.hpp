#pragma once

// One player's body. Remote mode buffers the pose frames that arrive and plays them back a little in the past
// (RemotePosePlayback); local mode is the local player's own body under the avatar, fed its velocity and pitch
// directly. Both drive the body animation, pitch held props with the view and show a nameplate.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/player/client/remote_pose_playback.hpp"
#include "features/player/shared/character_animation_state.hpp"
#include "features/player/shared/player_pose_frame.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Engine {
class Canvas;
class TextLabel;
namespace Animation {
class Animator;
}
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Player::Client {

class CharacterAnimationPresenter;
class RemoteCarryIk;

class RemotePlayerPresenter final : public Engine::Component, public Shared::ICharacterAnimationStateProvider {
public:
    static constexpr std::size_t BufferCapacity = RemotePosePlayback::BufferCapacity;
    static constexpr double RecoveryGapSeconds = RemotePosePlayback::RecoveryGapSeconds;
    static constexpr std::size_t NameLabelMaximumTextElements = 12;
    static constexpr float CarryPitchFactor = 0.65f;
    static constexpr float CarryPitchMinimum = -35.0f;
    static constexpr float CarryPitchMaximum = 45.0f;
    static constexpr float CarryLookPivotHeight = 1.2f;

    // Scene-set parts. The animation presenter and the carry IK are looked for below this object when unset.
    void SetLookPivot(Engine::SceneObject* pivot) noexcept { _lookPivot = pivot; }
    void SetAnimationPresenter(CharacterAnimationPresenter* presenter);
    void SetRemoteCarrySocket(Engine::SceneObject* socket) noexcept { _remoteCarrySocket = socket; }
    void SetCarryIk(RemoteCarryIk* carryIk);
    void SetNameplate(Engine::Canvas* nameplate);
    void SetNameLabel(Engine::TextLabel* label);
    void SetNameplateMaxDistance(float metres) noexcept { _nameplateMaxDistance = metres; }
    void SetTuning(const RemotePoseTuning& tuning) noexcept { _playback.SetTuning(tuning); }

    // Remote mode. ArgumentError: "A remote presenter requires a player ID." ("playerId") for a blank id,
    // "The initial remote pose must be finite." ("initialPose") for a pose that is not.
    void Initialize(std::string_view playerId, const Shared::PlayerPoseFrame& initialPose);
    // Local mode: no nameplate, and the body animates even off screen.
    void InitializeLocal(std::string_view playerId);

    // False when rejected (no pose yet, not finite, old in sequence or old in time).
    bool PushPose(const Shared::PlayerPoseFrame& pose);
    // Remote mode presentation of one frame.
    void Tick(double unscaledDeltaTime);
    // Local mode presentation of one frame.
    void TickLocal(float dt, Engine::Vec3 velocity, float pitch);
    // Shows the nameplate within range and in front of `view`, facing it.
    void TickNameplate(const Engine::Transform* view);
    // nullopt stands for no name (shown as the fallback).
    void SetDisplayName(std::optional<std::string_view> displayName);
    // Restarts playback from the newest pose without a visible jump.
    void ResetInterpolation();
    void SetInteractionAnchor(Engine::SceneObject* anchor);
    void ClearInteractionAnchor(Engine::SceneObject* anchor);
    void SetExternalPoseControl(bool enabled);
    // Takes over an outfit's skinned renderers (meshes, materials, bones by name, bounds); all or nothing.
    // InvalidOperationError: "Outfit renderer layout does not match player rig." or
    // "Outfit bone mapping is incomplete."
    void ReplaceOutfit(const Engine::SceneObject& outfit);
    // Stores a valid state for presentation; false (and nothing stored) for an invalid one.
    bool ApplyAnimationState(const Shared::CharacterAnimationState& state);

    const std::string& PlayerId() const noexcept { return _playerId; }
    const std::string& DisplayName() const noexcept { return _displayName; }
    std::uint32_t LastSequence() const noexcept { return _playback.LastSequence(); }
    std::size_t BufferedPoseCount() const noexcept { return _playback.BufferedPoseCount(); }
    double InterpolationDelay() const noexcept { return _playback.InterpolationDelay(); }
    Engine::Vec3 PresentationVelocity() const noexcept { return _presentationVelocity; }
    const Shared::CharacterAnimationState& AnimationState() const override { return _animationState; }
    Engine::SceneObject* RemoteCarrySocket() const noexcept { return _remoteCarrySocket.Get(); }
    RemoteCarryIk* CarryIk() const noexcept;
    Engine::SceneObject* CarryActionSocket() const noexcept { return _carryActionSocket.Get(); }
    Engine::SceneObject* CarryLookPivot() const noexcept { return _carryLookPivot.Get(); }
    Engine::Animation::Animator* BodyAnimator() const;
    bool ExternalPoseControl() const noexcept { return _externalPoseControl; }
    Engine::SceneObject* InteractionAnchor() const noexcept { return _interactionAnchor.Get(); }
    const RemotePosePlayback& Playback() const noexcept { return _playback; }

private:
    CharacterAnimationPresenter* AnimationPresenter() const noexcept;
    void PrepareSharedBody();
    PresentedBody Presented() const;
    bool AnchorActive() const;
    void FollowAnchor(float dt);
    void PlaceAt(const TimedPose& pose);
    void TickSharedBody(float dt, Engine::Vec3 velocity, bool teleported, float pitch);

    Engine::ObjectRef<Engine::SceneObject> _lookPivot;
    Engine::ObjectRef<Engine::Component> _animationPresenter;  // a CharacterAnimationPresenter
    Engine::ObjectRef<Engine::SceneObject> _remoteCarrySocket;
    Engine::ObjectRef<Engine::Component> _carryIk;  // a RemoteCarryIk
    Engine::ObjectRef<Engine::Component> _nameplate;  // a Canvas
    Engine::ObjectRef<Engine::Component> _nameLabel;  // a TextLabel
    float _nameplateMaxDistance = 25.0f;

    RemotePosePlayback _playback;
    std::string _playerId;
    std::optional<std::string> _lastDisplayName;
    Engine::Vec3 _presentationVelocity{0.0f};
    Shared::CharacterAnimationState _animationState;
    bool _externalPoseControl = false;
    Engine::ObjectRef<Engine::SceneObject> _interactionAnchor;
    std::string _displayName{"玩家"};
    Engine::ObjectRef<Engine::SceneObject> _carryActionSocket;
    Engine::ObjectRef<Engine::SceneObject> _carryLookPivot;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
