#pragma once

// The per-scene root of the player feature on every device. It creates and owns the local avatar with its own
// body and one RemotePlayerPresenter per other player whose poses arrive through the pose bridge, binds the
// on-screen controls, merges seven input blocks into one "is gameplay input allowed" state, runs the per-frame
// presentation of all players and raises PresentationTicked last in every tick. It keeps the display camera's
// position and frustum for distance and view culling. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "features/player/shared/player_pose_bridges.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Sprite;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Settings {
struct LocalSettingsData;
}  // namespace Quorvane::Pellowick::Settings

namespace Quorvane::Pellowick::Features::Player::Client {

class LocalPlayerAvatar;
class MobilePlayerControls;
class RemotePlayerPresenter;

class PlayerFeatureRoot final : public Engine::Component {
public:
    static constexpr std::string_view DefaultInteractionIconKey = "interact";
    // Added to the distance limit for bounds that were near before: at tier 0, and at every other tier.
    static constexpr float NearTierHysteresisMeters = 1.0f;
    static constexpr float StandardTierHysteresisMeters = 2.0f;

    PlayerFeatureRoot();
    ~PlayerFeatureRoot() override;

    // Scene-set references. The local player template carries LocalPlayerAvatar, FirstPersonMotor,
    // InputSystemPlayerInputSource, a character controller and a camera below; the body template carries a
    // RemotePlayerPresenter with its parts. The presentation parent is this object's node when unset.
    void SetLocalPlayerTemplate(std::shared_ptr<const Engine::ObjectTemplate> localPlayerTemplate);
    void SetPlayerBodyTemplate(std::shared_ptr<const Engine::ObjectTemplate> playerBodyTemplate);
    void SetPresentationParent(Engine::Transform* parent);
    void SetShowMobileControlsInEditor(bool show) noexcept { _showMobileControlsInEditor = show; }

    // Life cycle. Initialize raises InvalidOperationError "PlayerFeatureRoot is already initialized.",
    // ArgumentError ("A local player ID is required.", "localPlayerId") for a blank id, ArgumentNullError
    // ("replicationBridge"), then InvalidOperationError for a missing local or body template. A failure part-way
    // leaves what was made; Shutdown clears it. The bridge must outlive the root or its Shutdown.
    void Initialize(std::string_view localPlayerId, Shared::IPlayerPoseReplicationBridge* replicationBridge,
                    Engine::Vec3 spawnPosition, Engine::Quat spawnRotation);
    void Tick(float unscaledDeltaTime);
    // Ignored before Initialize; resuming restarts every remote player's interpolation first.
    void SetApplicationPaused(bool paused);
    // Destroys everything the root made; the application block, joystick type, icon key, display tier and camera
    // override keep their values.
    void Shutdown();
    // InvalidOperationError "Player must initialize before binding controls UI." before Initialize;
    // ArgumentNullError ("controls").
    void AttachMobileControls(MobilePlayerControls* controls);

    // Input blocks; each stores its flag and refreshes the input state.
    void SetGameplayInputBlocked(bool blocked);
    void SetUiInputBlocked(bool blocked);
    void SetApplicationInputBlocked(bool blocked);
    void SetFilmingInputBlocked(bool blocked);
    void SetKnockdownInputBlocked(bool blocked);
    void SetSeatedInputBlocked(bool blocked);
    // The player types into a text field (the chat): no walking, looking or interacting on the typed keys.
    void SetTypingInputBlocked(bool blocked);
    bool IsTyping() const noexcept { return _typingInputBlocked; }
    bool IsInteractionInputBlocked() const noexcept;
    bool CanControlFilmingCamera() const noexcept;
    bool CanRotateSeatedView() const noexcept;
    bool IsSeated() const noexcept { return _seatedInputBlocked; }
    bool IsKnockedDown() const noexcept { return _knockdownInputBlocked; }

    // Lookups.
    LocalPlayerAvatar* LocalPlayer() const;
    Shared::IPlayerPoseReplicationBridge* PoseBridge() const noexcept { return _bridge; }
    std::size_t RemotePlayerCount() const noexcept { return _remotePlayers.size(); }
    bool IsInitialized() const noexcept { return _initialized; }
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    bool ShouldShowMobileControls() const;
    // False for an empty id, an unknown one or a destroyed presenter.
    bool TryGetRemotePlayer(std::string_view playerId, RemotePlayerPresenter*& presenter) const;
    // The local avatar's own body for the local id, otherwise TryGetRemotePlayer.
    bool TryGetPlayerBody(std::string_view playerId, RemotePlayerPresenter*& presenter) const;
    // The local avatar's position (when active), then every active remote player's, in id order.
    void AppendPresentedPlayerPositions(std::vector<Engine::Vec3>& positions) const;

    // Display culling; both answer true while there is no display camera (or at tier 2).
    bool IntersectsDisplayView(const Engine::Bounds& bounds) const;
    bool WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                               bool previouslyNear) const;
    // 0 near, 1 standard, 2 unlimited.
    std::int32_t DisplayDistanceTier() const noexcept { return _displayDistanceTier; }
    void SetDisplayDistanceTier(std::int32_t tier) noexcept { _displayDistanceTier = tier; }
    // Replaces the player's camera for culling while set (and alive).
    Engine::Camera* PresentationCameraOverride() const;
    void SetPresentationCameraOverride(Engine::Camera* camera);
    bool HasDisplayCamera() const noexcept { return _hasDisplayCamera; }
    Engine::Vec3 DisplayCameraPosition() const noexcept { return _cameraPosition; }

    // Control presentation: stored and forwarded to the bound controls; replayed onto controls attached later.
    void SetJoystickType(std::int32_t type);
    void SetDropControlVisible(bool visible);
    void SetSecondaryInteractionControl(bool visible, std::string_view actionText);
    void SetInteractionControl(bool visible, std::string_view actionText, std::shared_ptr<const Engine::Sprite> icon,
                               float holdProgress, std::string_view actionIconKey);
    // Not stored; hidden while interaction input is blocked.
    void SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                               const Engine::Camera* camera);
    std::int32_t JoystickType() const noexcept { return _joystickType; }
    // The device settings that belong to the player feature: the joystick type and the display distance tier.
    void ApplyDeviceSettings(const Settings::LocalSettingsData& settings);
    MobilePlayerControls* BoundMobileControls() const;

    Foundation::Event<LocalPlayerAvatar&>& LocalPlayerInitialized() noexcept { return _localPlayerInitialized; }
    Foundation::Event<RemotePlayerPresenter&>& RemotePlayerInitialized() noexcept { return _remotePlayerInitialized; }
    Foundation::Event<RemotePlayerPresenter&>& RemotePlayerRemoving() noexcept { return _remotePlayerRemoving; }
    // The unscaled frame delta of the tick that raised it. A subscriber's error is logged as an exception of the
    // area "PlayerFeatureRoot" and the subscribers after it still run.
    Foundation::Event<float>& PresentationTicked() noexcept { return _presentationTicked; }
    Foundation::Event<>& InteractionInputBlocked() noexcept { return _interactionInputBlocked; }

protected:
    void OnDestroy() override;

private:
    void HandleRemotePose(const Shared::RemotePlayerPoseFrame& frame);
    void HandleRemotePlayerRemoved(const std::string& playerId);
    void RefreshInputState();
    void UpdateDisplayCamera();
    Engine::Transform& PresentationParent() const;
    void DestroyObject(Engine::SceneObject& object) const;
    void ReplayControlPresentation(MobilePlayerControls& controls) const;

    std::shared_ptr<const Engine::ObjectTemplate> _localPlayerTemplate;
    std::shared_ptr<const Engine::ObjectTemplate> _playerBodyTemplate;
    Engine::ObjectRef<Engine::SceneObject> _presentationParent;
    bool _showMobileControlsInEditor = false;

    // Ordinal (byte-wise) order of player ids.
    std::map<std::string, Engine::ObjectRef<Engine::Component>, std::less<>> _remotePlayers;
    std::vector<Engine::ObjectRef<Engine::Component>> _tickedRemotes;  // Tick's copy of the presenters
    std::string _localPlayerId;
    Shared::IPlayerPoseReplicationBridge* _bridge = nullptr;
    Foundation::Subscription _poseSubscription;
    Foundation::Subscription _removedSubscription;
    Engine::ObjectRef<Engine::Component> _localPlayer;     // a LocalPlayerAvatar
    Engine::ObjectRef<Engine::Component> _mobileControls;  // a MobilePlayerControls

    std::int32_t _joystickType = 0;
    bool _dropControlVisible = false;
    bool _interactionControlVisible = false;
    bool _secondaryControlVisible = false;
    std::string _secondaryActionText;
    std::string _interactionActionText;
    std::shared_ptr<const Engine::Sprite> _interactionIcon;
    std::string _interactionIconKey{DefaultInteractionIconKey};
    float _interactionHoldProgress = -1.0f;

    bool _initialized = false;
    bool _gameplayInputBlocked = false;
    bool _uiInputBlocked = false;
    bool _applicationInputBlocked = false;
    bool _filmingInputBlocked = false;
    bool _knockdownInputBlocked = false;
    bool _seatedInputBlocked = false;
    bool _typingInputBlocked = false;
    bool _paused = false;

    std::int32_t _displayDistanceTier = 1;
    Engine::ObjectRef<Engine::Component> _cameraOverride;  // an Engine::Camera
    std::array<Engine::Vec4, 6> _displayPlanes{};
    Engine::ObjectRef<Engine::Component> _playerCamera;  // an Engine::Camera
    Engine::Vec3 _cameraPosition{0.0f};
    bool _hasDisplayCamera = false;

    Foundation::Event<LocalPlayerAvatar&> _localPlayerInitialized;
    Foundation::Event<RemotePlayerPresenter&> _remotePlayerInitialized;
    Foundation::Event<RemotePlayerPresenter&> _remotePlayerRemoving;
    Foundation::Event<float> _presentationTicked;
    Foundation::Event<> _interactionInputBlocked;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
