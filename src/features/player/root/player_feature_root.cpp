/*
 * Turns pose frames and removals from the bridge into scene objects and advances them once per
 * frame. Initialize subscribes to the bridge and spawns the local avatar with its body; after that
 * HandleRemotePose creates or feeds one presenter per remote id, Tick drives the avatar, the
 * remotes, the culling planes and the subscribers in that order, and Shutdown takes it all down.
 * Scene objects are held through references that can turn null between calls, so they are resolved
 * again before use. The input flags meet in RefreshInputState, and control settings stay in fields
 * so that controls attached later can catch up.
 */
#include "features/player/root/player_feature_root.hpp"

#include <cmath>
#include <exception>
#include <utility>

#include <glm/gtc/matrix_access.hpp>

#include "engine/core/engine_instance.hpp"
#include "engine/core/layer_claim.hpp"
#include "engine/core/layer_names.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/screen_info.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/visibility/local_body_visibility.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "engine/render/camera.hpp"
#include "presentation/settings/local_settings_data.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

namespace {

// The cast is unchecked, so T has to be the type that was stored in the reference; the field
// comments in the header name it. It needs the complete type, which the header only
// forward-declares. A null reference stays null.
template <class T>
T* As(const Engine::ObjectRef<Engine::Component>& ref) {
    return static_cast<T*>(ref.Get());
}

}  // namespace

PlayerFeatureRoot::PlayerFeatureRoot() = default;
PlayerFeatureRoot::~PlayerFeatureRoot() = default;

void PlayerFeatureRoot::SetLocalPlayerTemplate(std::shared_ptr<const Engine::ObjectTemplate> localPlayerTemplate) {
    _localPlayerTemplate = std::move(localPlayerTemplate);
}

// Read again for each new remote player, so a change after Initialize shows on players who appear
// later and not on those already present.
void PlayerFeatureRoot::SetPlayerBodyTemplate(std::shared_ptr<const Engine::ObjectTemplate> playerBodyTemplate) {
    _playerBodyTemplate = std::move(playerBodyTemplate);
}

void PlayerFeatureRoot::SetPresentationParent(Engine::Transform* parent) {
    _presentationParent = parent != nullptr ? &parent->Object() : nullptr;
}

// Resolved at each spawn: if the chosen parent has been destroyed, new objects go below this
// root's own node.
Engine::Transform& PlayerFeatureRoot::PresentationParent() const {
    Engine::SceneObject* parent = _presentationParent.Get();
    return parent != nullptr ? parent->GetTransform() : GetTransform();
}

// All checks come before the first change of state, so a refused call leaves the root as it was.
void PlayerFeatureRoot::Initialize(std::string_view localPlayerId,
                                   Shared::IPlayerPoseReplicationBridge* replicationBridge,
                                   Engine::Vec3 spawnPosition, Engine::Quat spawnRotation) {
    if (_initialized) {
        throw Foundation::InvalidOperationError("PlayerFeatureRoot is already initialized.");
    }
    if (Foundation::Text::IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A local player ID is required.", "localPlayerId");
    }
    if (replicationBridge == nullptr) {
        throw Foundation::ArgumentNullError("replicationBridge");
    }
    if (_localPlayerTemplate == nullptr) {
        throw Foundation::InvalidOperationError("PlayerFeatureRoot is missing its local player template.");
    }
    if (_playerBodyTemplate == nullptr) {
        throw Foundation::InvalidOperationError("PlayerFeatureRoot is missing its remote player template.");
    }

    // The id and bridge are set before subscribing because HandleRemotePose compares against the
    // id. A set bridge also tells Shutdown that there is something to clear when a later step
    // throws. Poses that arrive during the rest of this method are dropped, as _initialized is
    // still false.
    _localPlayerId = std::string(localPlayerId);
    _bridge = replicationBridge;
    _poseSubscription = _bridge->RemotePoseReceived().Subscribe(
        [this](const Shared::RemotePlayerPoseFrame& frame) { HandleRemotePose(frame); });
    _removedSubscription = _bridge->RemotePlayerRemoved().Subscribe(
        [this](const std::string& playerId) { HandleRemotePlayerRemoved(playerId); });

    Engine::EngineInstance& engine = GetEngine();
    Engine::SceneObject& avatarObject =
        engine.Instantiate(*_localPlayerTemplate, spawnPosition, spawnRotation, &PresentationParent());
    avatarObject.SetName("LocalPlayer[" + _localPlayerId + "]");
    auto* avatar = avatarObject.GetComponent<LocalPlayerAvatar>();
    if (avatar == nullptr) {
        avatarObject.Destroy();
        throw Foundation::InvalidOperationError("The local player template requires a LocalPlayerAvatar.");
    }
    // Stored before the avatar's own Initialize, so that Shutdown can find and destroy it if that
    // call throws.
    _localPlayer = avatar;
    avatar->Initialize(_bridge, spawnPosition, spawnRotation);

    // The own body's first-person split puts the head on its own layer.
    Engine::ClaimLayer(engine.Layers(), LocalBodyVisibility::HeadLayerName);
    // Parented to the avatar, so the body moves along with it.
    Engine::SceneObject& bodyObject = engine.Instantiate(*_playerBodyTemplate, avatarObject.GetTransform());
    bodyObject.SetName("PlayerBody");
    auto* body = bodyObject.GetComponent<RemotePlayerPresenter>();
    if (body == nullptr) {
        bodyObject.Destroy();
        throw Foundation::InvalidOperationError("The player body template requires a RemotePlayerPresenter.");
    }
    avatar->BindBody(body, _localPlayerId);

    // Handlers run while IsInitialized() is still false, so a handler that calls
    // AttachMobileControls here gets an InvalidOperationError.
    _localPlayerInitialized.Raise(*avatar);
    _initialized = true;
}

// While paused the whole frame is skipped, including the camera update and PresentationTicked.
void PlayerFeatureRoot::Tick(float unscaledDeltaTime) {
    if (!_initialized || _paused) {
        return;
    }
    LocalPlayerAvatar* avatar = LocalPlayer();
    const Engine::Transform* view = nullptr;
    if (avatar != nullptr) {
        // These four flags withhold input for this tick. The UI, knockdown and seated flags reach
        // the avatar through SetPaused in RefreshInputState.
        const bool processInput =
            !_gameplayInputBlocked && !_applicationInputBlocked && !_filmingInputBlocked && !_typingInputBlocked;
        // The avatar goes first, so that the nameplates and the culling camera below work with
        // this frame's view.
        avatar->Tick(unscaledDeltaTime, processInput);
        view = avatar->ViewTransform();
    }
    // A presenter's tick may end in a removal (through the bridge); walk a copy, kept between frames.
    _tickedRemotes.clear();
    for (const auto& [id, ref] : _remotePlayers) {
        _tickedRemotes.push_back(ref);
    }
    for (const auto& ref : _tickedRemotes) {
        // Null for a presenter that an earlier one's tick destroyed. A player added during the
        // walk is not in the copy and gets its first tick in the next frame.
        if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
            presenter->Tick(unscaledDeltaTime);
            presenter->TickNameplate(view);
        }
    }
    // Runs after the avatar has moved and before the subscribers, whose distance and view tests
    // then use this frame's camera.
    UpdateDisplayCamera();
    // The frame's presenters are independent: one that throws is logged and the others still draw this frame.
    const Engine::Logger& log = GetEngine().Log();
    _presentationTicked.RaiseEach(
        [this, &log](std::exception_ptr error) { log.Exception("PlayerFeatureRoot", std::move(error), this); },
        unscaledDeltaTime);
}

void PlayerFeatureRoot::UpdateDisplayCamera() {
    if (LocalPlayerAvatar* avatar = LocalPlayer()) {
        if (Engine::Transform* view = avatar->ViewTransform()) {
            Engine::Component* cached = _playerCamera.Get();
            // The camera is looked up again only when the cached one is gone or the avatar's view
            // is now another object. If the view has no camera, the reference stays null and the
            // lookup repeats each frame.
            if (cached == nullptr || &cached->Object() != &view->Object()) {
                _playerCamera = view->Object().GetComponent<Engine::Camera>();
            }
        }
    }
    Engine::Camera* camera = PresentationCameraOverride();
    if (camera == nullptr) {
        camera = As<Engine::Camera>(_playerCamera);
    }
    // Clearing the flag makes both culling tests answer true. Tier 2 uses this for unlimited
    // distance, so view culling is off there too and HasDisplayCamera() is false.
    if (_displayDistanceTier == 2 || camera == nullptr) {
        _hasDisplayCamera = false;
        return;
    }
    _hasDisplayCamera = camera->IsActiveAndEnabled();
    if (!_hasDisplayCamera) {
        return;
    }
    _cameraPosition = camera->GetTransform().Position();
    const Engine::ScreenInfo& screen = GetEngine().Screen();
    // A screen without a size gets a square aspect instead of a division by zero. The casts keep
    // the fraction: 1920 by 1080 gives 1.78, not 1.
    const float aspect = screen.Width() > 0 && screen.Height() > 0
                             ? static_cast<float>(screen.Width()) / static_cast<float>(screen.Height())
                             : 1.0f;
    const Engine::Mat4 clip = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    const Engine::Vec4 row0 = glm::row(clip, 0);
    const Engine::Vec4 row1 = glm::row(clip, 1);
    const Engine::Vec4 row2 = glm::row(clip, 2);
    const Engine::Vec4 row3 = glm::row(clip, 3);
    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Each half of
    // such a pair is one plane over world points: row3 + row0 is w + x, and row3 - row0 is w - x.
    // A point with x = -3 and w = 2 gives -1 on the first plane and is outside. The normals
    // therefore point into the view.
    _displayPlanes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    for (Engine::Vec4& plane : _displayPlanes) {
        // Dividing by the normal's length turns a plane's result into a distance in world units. A
        // zero normal is left as it is, since dividing by it would give NaN or infinity.
        const float length = glm::length(Engine::Vec3(plane));
        if (length > 0.0f) {
            plane /= length;
        }
    }
}

void PlayerFeatureRoot::SetApplicationPaused(bool paused) {
    if (!_initialized) {
        return;
    }
    // Only the change from paused to running counts. Poses keep arriving during a pause while no
    // presenter is ticked, so the interpolation starts afresh.
    if (_paused && !paused) {
        for (const auto& [id, ref] : _remotePlayers) {
            if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
                presenter->ResetInterpolation();
            }
        }
    }
    _paused = paused;
    RefreshInputState();
}

// A set bridge without _initialized means that Initialize stopped part-way, and that is cleared
// too. A second call finds both unset and returns.
void PlayerFeatureRoot::Shutdown() {
    if (!_initialized && _bridge == nullptr) {
        return;
    }
    // Unsubscribed first, so that no pose can create a player while the rest is being taken down.
    _poseSubscription.Reset();
    _removedSubscription.Reset();

    if (LocalPlayerAvatar* avatar = LocalPlayer()) {
        avatar->Shutdown();
        avatar->Object().Destroy();
    }
    // The controls were attached from outside, so they are reset and let go, not destroyed.
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->ResetControls();
    }
    // The map is emptied before any handler runs: a lookup from a handler finds no remote player,
    // and nothing a handler does to the map can disturb this loop.
    auto remotes = std::exchange(_remotePlayers, {});
    for (const auto& [id, ref] : remotes) {
        if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
            _remotePlayerRemoving.Raise(*presenter);
        }
        // Resolved a second time because a handler may have destroyed the object.
        if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
            presenter->Object().Destroy();
        }
    }

    _localPlayerId.clear();
    _bridge = nullptr;
    _localPlayer.Reset();
    _mobileControls.Reset();
    _playerCamera.Reset();
    _hasDisplayCamera = false;
    _dropControlVisible = false;
    _interactionControlVisible = false;
    _secondaryControlVisible = false;
    _secondaryActionText.clear();
    _interactionActionText.clear();
    _interactionIcon.reset();
    _interactionHoldProgress = -1.0f;
    _initialized = false;
    // The flags are cleared directly, without RefreshInputState, so this raises no
    // InteractionInputBlocked.
    _gameplayInputBlocked = false;
    _uiInputBlocked = false;
    _filmingInputBlocked = false;
    _knockdownInputBlocked = false;
    _seatedInputBlocked = false;
    _paused = false;
}

// Covers an object destroyed without an explicit Shutdown; after one it does nothing.
void PlayerFeatureRoot::OnDestroy() { Shutdown(); }

void PlayerFeatureRoot::AttachMobileControls(MobilePlayerControls* controls) {
    if (!_initialized) {
        throw Foundation::InvalidOperationError("Player must initialize before binding controls UI.");
    }
    if (controls == nullptr) {
        throw Foundation::ArgumentNullError("controls");
    }
    LocalPlayerAvatar* avatar = LocalPlayer();
    // Bound to a null input source when the avatar's object has already gone.
    controls->Bind(avatar != nullptr ? avatar->InputSource() : nullptr);
    _mobileControls = controls;
    // Brings the new controls up to the stored settings first, then RefreshInputState enables or
    // disables them for the current blocks.
    ReplayControlPresentation(*controls);
    RefreshInputState();
}

void PlayerFeatureRoot::ReplayControlPresentation(MobilePlayerControls& controls) const {
    controls.SetJoystickType(_joystickType);
    controls.SetDropVisible(_dropControlVisible);
    controls.SetSecondaryInteractionPresentation(_secondaryControlVisible, _secondaryActionText);
    controls.SetInteractionPresentation(_interactionControlVisible, _interactionActionText, _interactionIcon,
                                        _interactionHoldProgress, _interactionIconKey);
}

void PlayerFeatureRoot::RefreshInputState() {
    const bool blocked = IsInteractionInputBlocked();
    // Raised on every refresh that finds input blocked, not only on the change. Setting the UI
    // flag and then the seated flag raises it twice, and releasing one of them raises it again, so
    // handlers have to tolerate repeats. It comes before the _initialized check, so a block set
    // before Initialize is announced too.
    if (blocked) {
        _interactionInputBlocked.Raise();
    }
    if (!_initialized) {
        return;
    }
    if (LocalPlayerAvatar* avatar = LocalPlayer()) {
        avatar->SetPaused(blocked);
    }
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->SetInputEnabled(!blocked);
    }
}

void PlayerFeatureRoot::SetGameplayInputBlocked(bool blocked) {
    _gameplayInputBlocked = blocked;
    RefreshInputState();
}

void PlayerFeatureRoot::SetUiInputBlocked(bool blocked) {
    _uiInputBlocked = blocked;
    RefreshInputState();
}

// Can be set before Initialize; the flag is stored either way and survives Shutdown.
void PlayerFeatureRoot::SetApplicationInputBlocked(bool blocked) {
    _applicationInputBlocked = blocked;
    RefreshInputState();
}

void PlayerFeatureRoot::SetFilmingInputBlocked(bool blocked) {
    _filmingInputBlocked = blocked;
    RefreshInputState();
}

void PlayerFeatureRoot::SetKnockdownInputBlocked(bool blocked) {
    _knockdownInputBlocked = blocked;
    RefreshInputState();
}

void PlayerFeatureRoot::SetSeatedInputBlocked(bool blocked) {
    _seatedInputBlocked = blocked;
    RefreshInputState();
}

void PlayerFeatureRoot::SetTypingInputBlocked(bool blocked) {
    // An unchanged value returns early, so repeated calls while typing do not raise
    // InteractionInputBlocked again.
    if (_typingInputBlocked == blocked) {
        return;
    }
    _typingInputBlocked = blocked;
    RefreshInputState();
}

// Any one of the seven flags or the pause is enough, so releasing one block does not restore input
// while another is held.
bool PlayerFeatureRoot::IsInteractionInputBlocked() const noexcept {
    return _paused || _gameplayInputBlocked || _uiInputBlocked || _applicationInputBlocked || _filmingInputBlocked ||
           _knockdownInputBlocked || _seatedInputBlocked || _typingInputBlocked;
}

// The filming flag is left out: with that flag alone set, player input is blocked but the filming
// camera can still be steered. The typing flag does not count either.
bool PlayerFeatureRoot::CanControlFilmingCamera() const noexcept {
    return !_paused && !_applicationInputBlocked && !_uiInputBlocked && !_gameplayInputBlocked &&
           !_knockdownInputBlocked && !_seatedInputBlocked;
}

// Needs the seated flag, which by itself blocks the other player input. The filming and typing
// flags have no say here.
bool PlayerFeatureRoot::CanRotateSeatedView() const noexcept {
    return _seatedInputBlocked && !_applicationInputBlocked && !_paused && !_gameplayInputBlocked &&
           !_uiInputBlocked && !_knockdownInputBlocked;
}

LocalPlayerAvatar* PlayerFeatureRoot::LocalPlayer() const { return As<LocalPlayerAvatar>(_localPlayer); }

MobilePlayerControls* PlayerFeatureRoot::BoundMobileControls() const {
    return As<MobilePlayerControls>(_mobileControls);
}

bool PlayerFeatureRoot::ShouldShowMobileControls() const {
    return GetEngine().App().IsMobilePlatform() || _showMobileControlsInEditor;
}

// The output is null whenever the result is false. The map's transparent comparison lets the view
// be looked up without building a string.
bool PlayerFeatureRoot::TryGetRemotePlayer(std::string_view playerId, RemotePlayerPresenter*& presenter) const {
    presenter = nullptr;
    if (playerId.empty()) {
        return false;
    }
    const auto found = _remotePlayers.find(playerId);
    if (found == _remotePlayers.end()) {
        return false;
    }
    presenter = As<RemotePlayerPresenter>(found->second);
    return presenter != nullptr;
}

bool PlayerFeatureRoot::TryGetPlayerBody(std::string_view playerId, RemotePlayerPresenter*& presenter) const {
    // The stored id is empty before Initialize and after Shutdown, so without the first check an
    // empty id would match it. The local id never falls through to the remote players, even when
    // there is no body.
    if (!playerId.empty() && playerId == _localPlayerId) {
        LocalPlayerAvatar* avatar = LocalPlayer();
        presenter = avatar != nullptr ? avatar->Body() : nullptr;
        return presenter != nullptr;
    }
    return TryGetRemotePlayer(playerId, presenter);
}

// Adds to the vector without clearing it, so the caller empties a reused one.
void PlayerFeatureRoot::AppendPresentedPlayerPositions(std::vector<Engine::Vec3>& positions) const {
    if (LocalPlayerAvatar* avatar = LocalPlayer(); avatar != nullptr && avatar->Object().ActiveInHierarchy()) {
        positions.push_back(avatar->GetTransform().Position());
    }
    for (const auto& [id, ref] : _remotePlayers) {
        auto* presenter = As<RemotePlayerPresenter>(ref);
        if (presenter != nullptr && presenter->Object().ActiveInHierarchy()) {
            positions.push_back(presenter->GetTransform().Position());
        }
    }
}

bool PlayerFeatureRoot::IntersectsDisplayView(const Engine::Bounds& bounds) const {
    if (!_hasDisplayCamera) {
        return true;
    }
    for (const Engine::Vec4& plane : _displayPlanes) {
        const Engine::Vec3 normal(plane);
        // The box corner furthest along the plane's normal.
        const Engine::Vec3 corner = bounds.Center + glm::sign(normal) * bounds.Extents;
        if (glm::dot(normal, corner) + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}

bool PlayerFeatureRoot::WithinDisplayDistance(const Engine::Bounds& bounds, float nearMeters, float standardMeters,
                                              bool previouslyNear) const {
    if (!_hasDisplayCamera) {
        return true;
    }
    const bool nearTier = _displayDistanceTier == 0;
    float limit = nearTier ? nearMeters : standardMeters;
    // The wider limit keeps bounds near the edge from switching back and forth. At tier 0 with
    // nearMeters 10, something at 10.5 m stays near if it was near, but does not become near until
    // it is within 10 m.
    if (previouslyNear) {
        limit += nearTier ? NearTierHysteresisMeters : StandardTierHysteresisMeters;
    }
    // Measured to the nearest point of the box, so a camera inside it has distance 0. Comparing
    // squares saves the square root.
    const Engine::Vec3 offset = bounds.ClosestPoint(_cameraPosition) - _cameraPosition;
    return glm::dot(offset, offset) <= limit * limit;
}

Engine::Camera* PlayerFeatureRoot::PresentationCameraOverride() const { return As<Engine::Camera>(_cameraOverride); }

// Takes effect for culling at the next Tick, when the camera and planes are computed again.
void PlayerFeatureRoot::SetPresentationCameraOverride(Engine::Camera* camera) { _cameraOverride = camera; }

void PlayerFeatureRoot::SetJoystickType(std::int32_t type) {
    _joystickType = type;
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->SetJoystickType(type);
    }
}

void PlayerFeatureRoot::ApplyDeviceSettings(const Settings::LocalSettingsData& settings) {
    SetJoystickType(settings.JoystickType);
    SetDisplayDistanceTier(settings.DisplayDistance);
}

void PlayerFeatureRoot::SetDropControlVisible(bool visible) {
    _dropControlVisible = visible;
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->SetDropVisible(visible);
    }
}

void PlayerFeatureRoot::SetSecondaryInteractionControl(bool visible, std::string_view actionText) {
    _secondaryControlVisible = visible;
    // Stored as an own string, because the view may not outlive the call and the text is needed
    // again for controls attached later.
    _secondaryActionText = std::string(actionText);
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->SetSecondaryInteractionPresentation(visible, _secondaryActionText);
    }
}

void PlayerFeatureRoot::SetInteractionControl(bool visible, std::string_view actionText,
                                              std::shared_ptr<const Engine::Sprite> icon, float holdProgress,
                                              std::string_view actionIconKey) {
    _interactionControlVisible = visible;
    _interactionActionText = std::string(actionText);
    // The parameter is empty after the move, so the call below has to pass the field.
    _interactionIcon = std::move(icon);
    _interactionHoldProgress = holdProgress;
    _interactionIconKey = std::string(actionIconKey);
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        controls->SetInteractionPresentation(visible, _interactionActionText, _interactionIcon, holdProgress,
                                            _interactionIconKey);
    }
}

void PlayerFeatureRoot::SetTargetActionPrompt(bool visible, std::string_view text, Engine::Vec3 worldPoint,
                                              const Engine::Camera* camera) {
    if (MobilePlayerControls* controls = BoundMobileControls()) {
        // The block is checked at the time of this call; nothing is kept to show the prompt again
        // once the block ends.
        controls->SetTargetActionPrompt(visible && !IsInteractionInputBlocked(), text, worldPoint, camera);
    }
}

void PlayerFeatureRoot::HandleRemotePose(const Shared::RemotePlayerPoseFrame& frame) {
    // Drops the local player's own poses, which would otherwise create a second body, and poses
    // with NaN or infinite values.
    if (!_initialized || frame.PlayerId() == _localPlayerId || !frame.Pose().IsFinite()) {
        return;
    }
    LocalPlayerAvatar* avatar = LocalPlayer();
    const Engine::Transform* view = avatar != nullptr ? avatar->ViewTransform() : nullptr;
    if (const auto found = _remotePlayers.find(frame.PlayerId()); found != _remotePlayers.end()) {
        if (auto* presenter = As<RemotePlayerPresenter>(found->second)) {
            // The name is taken over only together with an accepted pose, so a frame that PushPose
            // refuses changes neither.
            if (presenter->PushPose(frame.Pose())) {
                presenter->SetDisplayName(std::string_view(frame.DisplayName()));
            }
            return;
        }
        // Its object went away without a removal: present the player afresh.
        _remotePlayers.erase(found);
    }
    Engine::SceneObject& object = GetEngine().Instantiate(*_playerBodyTemplate, PresentationParent());
    object.SetName("RemotePlayer[" + frame.PlayerId() + "]");
    auto* presenter = object.GetComponent<RemotePlayerPresenter>();
    if (presenter == nullptr) {
        object.Destroy();
        throw Foundation::InvalidOperationError("The player body template requires a RemotePlayerPresenter.");
    }
    // The object is not in the map yet, so it has to be destroyed here or nothing would remove it.
    // The next pose for this id then starts over.
    try {
        presenter->Initialize(frame.PlayerId(), frame.Pose());
    } catch (...) {
        object.Destroy();
        throw;
    }
    presenter->SetDisplayName(std::string_view(frame.DisplayName()));
    // Ticked once right away, so the nameplate does not wait for the next Tick to get the current
    // view.
    presenter->TickNameplate(view);
    _remotePlayers.emplace(frame.PlayerId(), Engine::ObjectRef<Engine::Component>(presenter));
    // Raised after the player is in the map, so a handler can already find it with
    // TryGetRemotePlayer.
    _remotePlayerInitialized.Raise(*presenter);
}

void PlayerFeatureRoot::HandleRemotePlayerRemoved(const std::string& playerId) {
    if (playerId.empty()) {
        return;
    }
    const auto found = _remotePlayers.find(playerId);
    if (found == _remotePlayers.end()) {
        return;
    }
    // Copied because erasing invalidates the iterator. The entry goes first, so during the event
    // lookups no longer find the player, while the presenter passed to the handlers still exists.
    const Engine::ObjectRef<Engine::Component> ref = found->second;
    _remotePlayers.erase(found);
    if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
        _remotePlayerRemoving.Raise(*presenter);
    }
    // Resolved again, since a handler may have destroyed the object already.
    if (auto* presenter = As<RemotePlayerPresenter>(ref)) {
        presenter->Object().Destroy();
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
