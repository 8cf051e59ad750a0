#pragma once

// Construction mode on one device, without an engine: entering and leaving (camera swap, exclusive UI session,
// gameplay input block), choosing a new buildable or a standing building, the preview validated live on a grid of
// the replica's buildings with service warnings, quarter turns, confirm, sell, the move lease and its renewal
// every 5 s, the host's answers, and the overhead camera and pointer rules. The scene side (preview copy, cameras,
// UI layers, sounds, picking) is the IConstructionModeScene; the live preview to other players is the
// IConstructionLivePreview. Gameplay refusals are ErrorRaised texts, never exceptions. Main thread only; results
// may arrive inside the call that sent the request (every state change is made before sending).
//
// Request ids are "construction." + 32 hex digits; move leases go as "construction.begin.", "construction.renew."
// and "construction.end." (not tracked) + the lease id. A preview that is not outdoor is clamped into its area on
// every change, the protected passage counting as blocked; the street stall and stockroom previews are not
// clamped and show ProtectedPassage. Validation rebuilds the grid from the replica each time, suspending the
// buildings under a move lease.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/construction/client/construction_client_runtime.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/mode/construction_camera_rig.hpp"
#include "features/construction/mode/construction_pointer_input.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_grid.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

enum class ConstructionModeState : std::int32_t {
    Inactive = 0,
    CatalogOpen = 1,
    PreviewNew = 2,
    PreviewMove = 3,
    Submitting = 4
};
enum class PointerOwner : std::int32_t { None = 0, Ui = 1, Preview = 2, Camera = 3 };

// What the mode asks of the scene. Every member has a neutral default so a test scene overrides what it needs.
class IConstructionModeScene {
public:
    virtual ~IConstructionModeScene() = default;
    virtual bool IsPlayerSeated() const { return false; }
    virtual bool HasExclusiveUiSession() const { return false; }
    // Hides the modal, panel, gameplay-control and HUD layers (begin) or brings them back (end).
    virtual void SetExclusiveUiSession(bool /*open*/) {}
    virtual void SetGameplayInputBlocked(bool /*blocked*/) {}
    // The construction camera replaces the gameplay camera (true) or hands back to it (false).
    virtual void SetConstructionCamera(bool /*active*/) {}
    virtual void ApplyCamera(const ConstructionCameraRig& /*rig*/) {}
    virtual std::optional<WorldPoint> LocalPlayerPosition() const { return std::nullopt; }
    virtual void PlaySound(std::string_view /*id*/, float /*volume*/) {}
    virtual void LogWarning(std::string_view /*text*/) {}
    // The preview copy: created for a definition, posed at a world point and yaw, coloured, destroyed.
    virtual void CreatePreview(const Shared::BuildableDefinition& /*definition*/) {}
    virtual void PosePreview(WorldPoint /*position*/, float /*yawDegrees*/) {}
    virtual void ShowPreviewState(bool /*valid*/, Shared::FacilityAvailability /*own*/) {}
    virtual void DestroyPreview() {}
    // The ground overlay of free cells for the selection's area ("" without one) while the mode is active.
    virtual void RefreshGroundPreview(bool /*visible*/, std::string_view /*areaId*/,
                                      std::string_view /*movingInstanceId*/) {}
    virtual bool IsOverUi(ScreenPoint /*point*/) const { return false; }
    // Whether the camera ray meets a renderer of the preview copy (the footprint is tested by the controller).
    virtual bool HitsPreviewRenderer(ScreenPoint /*point*/) const { return false; }
    // The standing building's id under the point (network entity or shelf fixture), none otherwise.
    virtual std::optional<std::string> FindBuildingAt(ScreenPoint /*point*/) const { return std::nullopt; }
};

// The live preview shown to other players (absent: no live preview).
class IConstructionLivePreview {
public:
    virtual ~IConstructionLivePreview() = default;
    virtual void SubmitLocal(bool active, std::string_view definitionId, const Shared::GridPoseDto& pose,
                             float visualYawDegrees, bool valid) = 0;
    virtual bool IsOccupiedByRemotePlayer(const Shared::BuildableRuntimeRule& rule,
                                          const Shared::GridPoseDto& pose) const = 0;
};

struct DroneOffer {
    std::string Label;
    bool Enabled = false;
    bool Placeable = false;
};

struct ConstructionModeTexts {
    static constexpr std::string_view Seated = "请先收摊再进入建造。";
    static constexpr std::string_view NoRoom = "当前开放区域无法容纳此建筑，请先扩建";
    static constexpr std::string_view RemotePlayer = "有其他玩家站在这里，请等他走开";
    static constexpr std::string_view Passage = "门口通道不能摆摊，请移到绿色区域";
    static constexpr std::string_view Invalid = "此处无法放置：请避开建筑与墙体，或移回建造范围";
    static constexpr std::string_view DronePadSale = "开局停机坪不能出售，可在停稳后移动。";
    static constexpr std::string_view WireBudget = "建造数据提交失败，请重试或反馈此问题。";
    static constexpr std::string_view WireBudgetDetail = "Command commit exceeds the safe wire budget.";
    static constexpr std::string_view ServiceBlocked = "可放置，但服务区受阻，设施将停用";
    static constexpr std::string_view EntranceDisconnected = "可放置，但入口不通，设施将停用";
    // "已达到全店放置上限（<n>个）。"
    static std::string InstanceLimit(std::int32_t limit);
    // "放置后有 <n> 个设施不可用，请检查红色标记"
    static std::string OthersLoseService(std::size_t count);
};

struct ConstructionModeSettings {
    WorldPoint GridOrigin;
    float CellSize = 0.5f;
    ConstructionCameraSettings Camera;
    float LeaseRenewSeconds = 5.0f;
    float TurnSeconds = 0.16f;
};

class ConstructionModeController final : private IConstructionPointerSink {
public:
    struct Hooks {
        std::function<std::optional<DroneOffer>()> SecondDroneOffer;
        std::function<void()> PurchaseSecondDrone;
        std::function<std::string()> SellBlockedReason;
        std::function<std::string(const Shared::BuildableDefinition&)> ProductLockReason;
        std::function<std::string(const Shared::BuildableDefinition&)> PurchaseBlockReason;
        // Why the local player may not build here ("" when it may): the catalog locks every entry with it, and
        // choosing, placing, moving and selling are refused on this device with it before anything is sent.
        std::function<std::string()> ManagementLockReason;
    };

    // ArgumentNullError "scene", "catalog", "replica", "gateway" in that order. The gateway is used for move
    // leases when `movePreviews` is given. `newId` makes the 32-hex-digit ids (random when empty).
    ConstructionModeController(IConstructionModeScene* scene, Shared::BuildableCatalog* catalog,
                               const Client::ConstructionReplica* replica, Client::IConstructionCommandGateway* gateway,
                               Client::IConstructionMovePreviewGateway* movePreviews,
                               IConstructionLivePreview* livePreview, ConstructionModeSettings settings = {},
                               std::function<std::string()> newId = {});
    ~ConstructionModeController() override;
    ConstructionModeController(const ConstructionModeController&) = delete;
    ConstructionModeController& operator=(const ConstructionModeController&) = delete;

    Hooks& MutableHooks() noexcept { return _hooks; }

    void EnterMode();
    void ExitMode();
    bool SelectNew(std::string_view definitionId);
    bool SelectExisting(std::string_view instanceId);
    void Rotate(std::int32_t delta);
    void RotateClockwise() { Rotate(1); }
    void RotateCounterClockwise() { Rotate(-1); }
    void CancelPreview();
    void ConfirmPreview();
    void SellSelected();
    void ToggleGroundPreview();

    // The frame step: keys of this frame, then touches (or, when they did not handle the frame, the mouse).
    struct FrameInput {
        bool ToggleKey = false;  // B
        bool Escape = false;
        bool Enter = false;
        bool TurnClockwise = false;         // E
        bool TurnCounterClockwise = false;  // Q
        std::vector<TouchSample> Touches;
        struct Mouse {
            ScreenPoint Position;
            bool Pressed = false;  // left button went down this frame
            bool Held = false;
            bool Released = false;
            float Scroll = 0.0f;
        };
        std::optional<Mouse> MouseState;  // none without a mouse
        float ScreenWidth = 1920.0f;
        float ScreenHeight = 1080.0f;
        ScreenRect SafeArea{0.0f, 0.0f, 1920.0f, 1080.0f};
    };
    void Tick(float unscaledDeltaSeconds, const FrameInput& input);
    // The input state is dropped (focus lost, paused, component disabled while inactive).
    void ResetInput() override;

    bool IsActive() const noexcept { return _state != ConstructionModeState::Inactive; }
    ConstructionModeState State() const noexcept { return _state; }
    const std::shared_ptr<Shared::BuildableDefinition>& SelectedDefinition() const noexcept { return _definition; }
    const Shared::GridPoseDto& PreviewPose() const noexcept { return _pose; }
    float PreviewYawDegrees() const noexcept { return _targetYaw; }
    float DisplayYawDegrees() const noexcept { return _displayYaw; }
    bool PreviewValid() const noexcept { return _previewValid; }
    bool PreviewBlockedByPlayer() const noexcept { return _blockedByPlayer; }
    Shared::ConstructionPlacementError PlacementError() const noexcept { return _placementError; }
    bool IsMovingSelection() const noexcept { return _movingInstanceId.has_value(); }
    const std::optional<std::string>& MovingInstanceId() const noexcept { return _movingInstanceId; }
    const std::optional<std::string>& ServiceWarning() const noexcept { return _serviceWarning; }
    bool IsOutdoorPreview() const;
    bool GroundPreviewVisible() const noexcept { return _groundPreviewVisible; }
    float PlacementBottomScreenY = 0.0f;
    PointerOwner Owner() const noexcept { return _owner; }
    const ConstructionCameraRig& Camera() const noexcept { return _camera; }
    Shared::BuildableCatalog& Catalog() const noexcept { return *_catalog; }
    const std::optional<std::string>& PendingRequestId() const noexcept { return _pendingRequestId; }
    const std::optional<std::string>& MoveLeaseId() const noexcept { return _moveLeaseId; }

    // The grid conversions of the overhead camera.
    Shared::GridPoseDto WorldToPose(WorldPoint world, std::int32_t quarterTurns);
    WorldPoint PoseToWorld(const Shared::GridPoseDto& pose) const;
    // The area the selection stands in (stockroom, street or the main store of the replica's progress).
    const Shared::ConstructionGridAreaRules& CurrentArea();
    // The rectangle of every build area the camera focus is kept over.
    Shared::ConstructionGridAreaRules CameraArea();

    Foundation::Event<bool>& ModeChanged() noexcept { return _modeChanged; }
    Foundation::Event<>& CatalogRequested() noexcept { return _catalogRequested; }
    Foundation::Event<>& ManageRequested() noexcept { return _manageRequested; }
    Foundation::Event<>& PreviewRequested() noexcept { return _previewRequested; }
    Foundation::Event<std::string_view>& ErrorRaised() noexcept { return _errorRaised; }
    Foundation::Event<const Shared::AvailabilityMap*>& PreviewServicesChanged() noexcept { return _servicesChanged; }
    Foundation::Event<bool>& GroundPreviewVisibilityChanged() noexcept { return _groundChanged; }

    // Pointer calls (the touch input and the mouse reach them; tests may call them directly).
    void BeginPointer(ScreenPoint position) override;
    void DragPointer(ScreenPoint position) override;
    void EndPointer(ScreenPoint position) override;
    void ClearPointer() override;
    void ZoomCamera(float delta) override;

private:
    // Raises the management lock reason and answers true when the local player may not build.
    bool RefusedByManagementLock();
    bool CanPurchase(const Shared::BuildableDefinition& definition);
    std::shared_ptr<const Shared::BuildableRuntimeRule> RuleOf(const Shared::BuildableDefinition& definition);
    void CreatePreview(std::shared_ptr<Shared::BuildableDefinition> definition);
    void RefreshPreview(bool animateRotation);
    void EvaluatePreviewValidity();
    // A grid of the replica's buildings (moving ones suspended) over every build area.
    Shared::ConstructionGrid PreviewGrid();
    // The preview's own entry of a service evaluation (Available when it has none).
    Shared::FacilityAvailability OwnAvailability(const Shared::AvailabilityMap& services) const;
    // Moves a new stall's start pose to the nearest cell where it may stand and be served, when it is not one.
    void PreferServedStart();
    void PublishLive(bool active);
    void DestroyPreview();
    void RefreshGroundPreview();
    void HandleCommandCompleted(const Client::ConstructionCommandResult& result);
    void SendMovePreview(std::string requestId, bool active, bool renew);
    void TickLease(float deltaSeconds);
    void TickTurn(float deltaSeconds);
    void HandleMouse(const FrameInput::Mouse& mouse);
    bool IsInsidePreview(ScreenPoint position) const;
    bool IsExistingBuildable(std::string_view id) const;
    void CentreCameraOnPreview();
    void ApplyCamera();
    std::string NewId();

    IConstructionModeScene* _scene;
    Shared::BuildableCatalog* _catalog;
    const Client::ConstructionReplica* _replica;
    Client::IConstructionCommandGateway* _gateway;
    Client::IConstructionMovePreviewGateway* _movePreviews;
    IConstructionLivePreview* _livePreview;
    ConstructionModeSettings _settings;
    std::function<std::string()> _newId;
    Hooks _hooks;
    Foundation::Subscription _completedSubscription;

    ConstructionModeState _state = ConstructionModeState::Inactive;
    std::shared_ptr<Shared::BuildableDefinition> _definition;
    std::optional<std::string> _movingInstanceId;
    bool _hasPreview = false;
    Shared::GridPoseDto _pose;
    float _targetYaw = 0.0f;
    float _displayYaw = 0.0f;
    float _turnFrom = 0.0f;
    float _turnElapsed = -1.0f;  // below 0: no turn animation
    bool _previewValid = false;
    bool _blockedByPlayer = false;
    Shared::ConstructionPlacementError _placementError = Shared::ConstructionPlacementError::None;
    std::optional<std::string> _serviceWarning;
    bool _groundPreviewVisible = true;
    std::optional<Shared::ConstructionGridAreaRules> _movementArea;
    std::int32_t _movementOpenedCount = -1;
    std::optional<Shared::ConstructionGridAreaRules> _outdoorArea;
    std::map<std::string, std::shared_ptr<const Shared::BuildableRuntimeRule>, std::less<>> _rules;

    std::optional<std::string> _pendingRequestId;
    bool _submittingMove = false;
    std::optional<std::string> _moveLeaseId;
    std::optional<std::string> _beginMoveRequestId;
    std::optional<std::string> _renewMoveRequestId;
    float _moveRenewTime = 0.0f;

    ConstructionCameraRig _camera;
    ConstructionTouchInput _touch;
    PointerOwner _owner = PointerOwner::None;
    ScreenPoint _pointerDown;
    ScreenPoint _previousPointer;
    bool _pointerDragged = false;
    std::optional<std::string> _pressedInstanceId;
    WorldPoint _dragOffset;
    ScreenRect _safeArea{0.0f, 0.0f, 1920.0f, 1080.0f};

    Foundation::Event<bool> _modeChanged;
    Foundation::Event<> _catalogRequested;
    Foundation::Event<> _manageRequested;
    Foundation::Event<> _previewRequested;
    Foundation::Event<std::string_view> _errorRaised;
    Foundation::Event<const Shared::AvailabilityMap*> _servicesChanged;
    Foundation::Event<bool> _groundChanged;
};

}  // namespace Quorvane::Pellowick::Construction::Mode
