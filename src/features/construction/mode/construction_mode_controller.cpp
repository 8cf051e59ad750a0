/*
 * Runs construction mode as a state machine: the catalog leads to a preview of a new or existing
 * facility, a submission waits for the gateway's answer, and the answer leads back to the catalog
 * or the preview. The selected definition, pose and moving instance are shared by every step, and
 * RefreshPreview carries each pose change to the scene, the validity check and the live preview.
 * Request ids tie late answers to the step that sent them; DestroyPreview ends the move lease and
 * clears the selection.
 */
#include "features/construction/mode/construction_mode_controller.hpp"

#include <random>

#include "core/foundation/errors.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"

namespace Quorvane::Pellowick::Construction::Mode {
namespace {

using Shared::ConstructionPlacementError;
using Shared::FacilityAvailability;
using Texts = ConstructionModeTexts;

// C++ remainders keep the sign of the dividend, so adding 4 and reducing again brings negatives
// into 0..3: -1 becomes 3 and 5 becomes 1.
std::int32_t NormalTurns(std::int64_t turns) { return static_cast<std::int32_t>(((turns % 4) + 4) % 4); }

std::string RandomHexId() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id(32, '0');
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // One 64-bit draw supplies 16 digits of 4 bits each, so the 32-character id needs a fresh
        // draw at 0 and 16.
        if (i % 16 == 0) {
            bits = engine();
        }
        id[i] = Digits[bits & 0xF];
        bits >>= 4;
    }
    return id;
}

}  // namespace

std::string ConstructionModeTexts::InstanceLimit(std::int32_t limit) {
    return "已达到全店放置上限（" + std::to_string(limit) + "个）。";
}

std::string ConstructionModeTexts::OthersLoseService(std::size_t count) {
    return "放置后有 " + std::to_string(count) + " 个设施不可用，请检查红色标记";
}

// Scene, catalog, replica and gateway are required; the move-preview gateway and live preview may
// be null, and the code checks them before use. The pointers are not owned and have to outlive the
// controller, whose destructor may still call them.
ConstructionModeController::ConstructionModeController(
    IConstructionModeScene* scene, Shared::BuildableCatalog* catalog, const Client::ConstructionReplica* replica,
    Client::IConstructionCommandGateway* gateway, Client::IConstructionMovePreviewGateway* movePreviews,
    IConstructionLivePreview* livePreview, ConstructionModeSettings settings, std::function<std::string()> newId)
    : _scene(scene),
      _catalog(catalog),
      _replica(replica),
      _gateway(gateway),
      _movePreviews(movePreviews),
      _livePreview(livePreview),
      _settings(settings),
      _newId(std::move(newId)),
      _camera(settings.Camera, settings.GridOrigin, settings.CellSize) {
    if (!_scene) {
        throw Foundation::ArgumentNullError("scene");
    }
    if (!_catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!_gateway) {
        throw Foundation::ArgumentNullError("gateway");
    }
    _scene->SetConstructionCamera(false);
    // Subscribed last, once the required pointers are checked, since the handler uses the scene
    // and the captured this.
    _completedSubscription = _gateway->Completed().Subscribe(
        [this](const Client::ConstructionCommandResult& result) { HandleCommandCompleted(result); });
}

ConstructionModeController::~ConstructionModeController() {
    // Unsubscribing first keeps a completion from arriving while the destructor is leaving the
    // mode.
    _completedSubscription.Reset();
    if (IsActive()) {
        ExitMode();
    }
}

std::string ConstructionModeController::NewId() { return _newId ? _newId() : RandomHexId(); }

bool ConstructionModeController::IsOutdoorPreview() const {
    return _definition && (Shared::OutdoorConstruction::IsStall(_definition->DefinitionId()) ||
                           Shared::StockroomConstruction::IsStockroom(_definition->DefinitionId()));
}

// Compiles a rule on first use and keeps it by definition id, so the repeated checks of a preview
// share one rule object.
std::shared_ptr<const Shared::BuildableRuntimeRule> ConstructionModeController::RuleOf(
    const Shared::BuildableDefinition& definition) {
    auto found = _rules.find(definition.DefinitionId());
    if (found == _rules.end()) {
        found = _rules.emplace(definition.DefinitionId(), Shared::BuildableRuleCompiler::CompileRule(definition)).first;
    }
    return found->second;
}

// Depends on _definition, which must therefore be set before asking for a selection's area. The
// store area is cached and rebuilt when the opened count changes, so a returned reference should
// not be held across a later call.
const Shared::ConstructionGridAreaRules& ConstructionModeController::CurrentArea() {
    if (_definition && Shared::StockroomConstruction::IsStockroom(_definition->DefinitionId())) {
        return _catalog->StockroomArea();
    }
    if (_definition && Shared::OutdoorConstruction::IsStall(_definition->DefinitionId())) {
        if (!_outdoorArea) {
            _outdoorArea = _catalog->OutdoorArea();
        }
        return *_outdoorArea;
    }
    const Shared::StoreExpansionProgress progress = _replica->Expansion().value_or(Shared::StoreExpansionProgress{});
    if (!_movementArea || _movementOpenedCount != progress.OpenedCount) {
        _movementArea = _catalog->ExpansionRules().CreateArea(progress);
        _movementOpenedCount = progress.OpenedCount;
    }
    return *_movementArea;
}

// Builds one box around the store, outdoor and stockroom areas, gaps included: spans 0..9 and
// 12..20 on one axis give 0..20. Areas with a maximum below their minimum are empty and skipped,
// so they cannot stretch the box.
Shared::ConstructionGridAreaRules ConstructionModeController::CameraArea() {
    const Shared::StoreExpansionProgress progress = _replica->Expansion().value_or(Shared::StoreExpansionProgress{});
    Shared::ConstructionGridAreaRules camera;
    camera.AreaId = "construction.camera";
    bool any = false;
    const auto widen = [&](const Shared::ConstructionGridAreaRules& area) {
        if (area.MaxX < area.MinX || area.MaxZ < area.MinZ) {
            return;
        }
        // The first non-empty area sets the box outright; otherwise the default bounds would be
        // merged into it as if they were an area.
        camera.MinX = any ? std::min(camera.MinX, area.MinX) : area.MinX;
        camera.MaxX = any ? std::max(camera.MaxX, area.MaxX) : area.MaxX;
        camera.MinZ = any ? std::min(camera.MinZ, area.MinZ) : area.MinZ;
        camera.MaxZ = any ? std::max(camera.MaxZ, area.MaxZ) : area.MaxZ;
        any = true;
    };
    widen(_catalog->ExpansionRules().CreateArea(progress));
    widen(_catalog->OutdoorArea());
    widen(_catalog->StockroomArea());
    if (!any) {
        camera.MinX = camera.MinZ = 0;
        camera.MaxX = camera.MaxZ = -1;  // nothing allowed: the clamp answers the origin
    }
    return camera;
}

void ConstructionModeController::EnterMode() {
    if (_state != ConstructionModeState::Inactive || _scene->HasExclusiveUiSession()) {
        return;
    }
    if (_scene->IsPlayerSeated()) {
        _errorRaised.Raise(Texts::Seated);
        return;
    }
    ResetInput();
    _scene->SetExclusiveUiSession(true);
    _scene->SetGameplayInputBlocked(true);
    _scene->SetConstructionCamera(true);
    // Without a known player position the camera starts over the grid origin. Clamping comes after
    // placing, so a player outside the buildable areas still gets a view of them.
    const WorldPoint focus = _scene->LocalPlayerPosition().value_or(_settings.GridOrigin);
    _camera.PlaceOver(focus);
    _camera.Clamp(CameraArea());
    ApplyCamera();
    // The state has to change before the ground refresh, which does nothing while the mode is
    // inactive.
    _state = ConstructionModeState::CatalogOpen;
    RefreshGroundPreview();
    _catalogRequested.Raise();
    _modeChanged.Raise(true);
}

void ConstructionModeController::ExitMode() {
    if (_state == ConstructionModeState::Inactive) {
        return;
    }
    // Runs while the mode still counts as active, so the lease end and the inactive live preview
    // go out first. It also clears the begin and renew ids; with the pending id dropped below, a
    // late answer matches nothing.
    DestroyPreview();
    _pendingRequestId.reset();
    _scene->SetConstructionCamera(false);
    _scene->SetGameplayInputBlocked(false);
    _scene->SetExclusiveUiSession(false);
    _state = ConstructionModeState::Inactive;
    // Calls the scene directly because the controller's own refresh returns early once the state
    // is Inactive.
    _scene->RefreshGroundPreview(false, "", "");
    _modeChanged.Raise(false);
}

bool ConstructionModeController::RefusedByManagementLock() {
    if (!_hooks.ManagementLockReason) {
        return false;
    }
    const std::string reason = _hooks.ManagementLockReason();
    if (reason.empty()) {
        return false;
    }
    _errorRaised.Raise(reason);
    return true;
}

// Raises the first refusal it meets, in the order product lock, instance limit, purchase hook. It
// runs both on selection and on confirmation, since the replica or the hooks' answers may change
// while the preview is open.
bool ConstructionModeController::CanPurchase(const Shared::BuildableDefinition& definition) {
    if (_hooks.ProductLockReason) {
        if (std::string reason = _hooks.ProductLockReason(definition); !reason.empty()) {
            _errorRaised.Raise(reason);
            return false;
        }
    }
    const std::int32_t limit = definition.Data().MaximumInstances;
    // A limit of 0 or less means no cap. With a limit of 3, three placed instances of this
    // definition refuse a fourth.
    if (limit > 0) {
        std::int64_t count = 0;
        for (const auto& [id, instance] : _replica->Instances()) {
            count += instance.DefinitionId == definition.DefinitionId() ? 1 : 0;
        }
        if (count >= limit) {
            _errorRaised.Raise(Texts::InstanceLimit(limit));
            return false;
        }
    }
    if (_hooks.PurchaseBlockReason) {
        if (std::string reason = _hooks.PurchaseBlockReason(definition); !reason.empty()) {
            _errorRaised.Raise(reason);
            return false;
        }
    }
    return true;
}

// Returns true only when a preview was opened. False also covers the second-drone case that buys
// through a hook without placing anything, so it does not mean that nothing happened.
bool ConstructionModeController::SelectNew(std::string_view definitionId) {
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (_state != ConstructionModeState::CatalogOpen || !_catalog->TryGet(definitionId, definition) || !definition ||
        !definition->IsBound() || definition->Data().Retired) {
        return false;
    }
    if (RefusedByManagementLock()) {
        return false;
    }
    if (definitionId == Shared::StockroomConstruction::DroneDefinition) {
        const std::optional<DroneOffer> offer = _hooks.SecondDroneOffer ? _hooks.SecondDroneOffer() : std::nullopt;
        if (!offer || !offer->Enabled) {
            return false;
        }
        // An enabled offer that is not placeable is bought on the spot and the catalog stays open.
        if (!offer->Placeable) {
            if (_hooks.PurchaseSecondDrone) {
                _hooks.PurchaseSecondDrone();
            }
            return false;
        }
    }
    if (!CanPurchase(*definition)) {
        return false;
    }
    // Set before CurrentArea, which picks the area by the selected definition. Clearing the moving
    // id makes OwnAvailability look under the preview's key rather than an instance's.
    _definition = definition;
    _movingInstanceId.reset();
    const std::int32_t turns = Shared::StockroomConstruction::IsStockroom(definition->DefinitionId()) ? 0 : 2;
    // The preview starts at the ground point under the screen centre, then moves to the pose the
    // clamp allows. If the clamp finds none, the selection is undone and the catalog stays open.
    const Shared::GridPoseDto requested = WorldToPose(_camera.GroundPointAt(_camera.ScreenCentre()), turns);
    Shared::GridPoseDto clamped;
    if (!ConstructionMovementBounds::TryClampPose(CurrentArea(), *RuleOf(*definition), requested, clamped)) {
        _definition.reset();
        _errorRaised.Raise(Texts::NoRoom);
        return false;
    }
    _pose = clamped;
    if (Shared::OutdoorConstruction::IsStall(definition->DefinitionId())) {
        PreferServedStart();
    }
    CreatePreview(definition);
    if (IsOutdoorPreview()) {
        CentreCameraOnPreview();
    }
    _state = ConstructionModeState::PreviewNew;
    RefreshPreview(false);
    _previewRequested.Raise();
    return true;
}

// Opens a move at the instance's own pose. With a move-preview gateway the controller first asks
// for a lease and waits in Submitting, so turning, cancelling and confirming are refused until the
// answer; without one the move starts at once.
bool ConstructionModeController::SelectExisting(std::string_view instanceId) {
    if (_state != ConstructionModeState::CatalogOpen) {
        return false;
    }
    const std::optional<Shared::BuildableInstanceDto> instance = _replica->TryGet(instanceId);
    std::shared_ptr<Shared::BuildableDefinition> definition;
    if (!instance || !_catalog->TryGet(instance->DefinitionId, definition) || !definition || !definition->IsBound()) {
        return false;
    }
    if (RefusedByManagementLock()) {
        return false;
    }
    _definition = definition;  // the current area follows the selection
    Shared::GridPoseDto requested = instance->Pose;
    // The replica's turn count is brought into 0..3 before it reaches the clamp.
    requested.QuarterTurns = NormalTurns(requested.QuarterTurns);
    Shared::GridPoseDto clamped;
    if (!ConstructionMovementBounds::TryClampPose(CurrentArea(), *RuleOf(*definition), requested, clamped)) {
        _definition.reset();
        return false;
    }
    _pose = clamped;
    CreatePreview(definition);
    // Set after CreatePreview, because that call runs DestroyPreview, which clears the moving id.
    _movingInstanceId = instance->InstanceId;
    if (IsOutdoorPreview()) {
        CentreCameraOnPreview();
    }
    _state = ConstructionModeState::PreviewMove;
    if (_movePreviews) {
        const std::string lease = NewId();
        _moveLeaseId = lease;
        _beginMoveRequestId = "construction.begin." + lease;
        // The begin id doubles as the pending id, and both are stored with the Submitting state
        // before sending, so even an answer that arrives during the call finds them.
        _pendingRequestId = _beginMoveRequestId;
        _state = ConstructionModeState::Submitting;
        SendMovePreview(*_beginMoveRequestId, true, false);
    }
    RefreshPreview(false);
    // If the begin request was refused during the call, the state is already back at the catalog,
    // and asking for the preview view would open it without a preview.
    if (_state != ConstructionModeState::CatalogOpen) {
        _previewRequested.Raise();
    }
    return true;
}

// Takes the definition by value because DestroyPreview resets _definition. The pose is saved and
// put back around that call, so callers set _pose first.
void ConstructionModeController::CreatePreview(std::shared_ptr<Shared::BuildableDefinition> definition) {
    const Shared::GridPoseDto pose = _pose;
    DestroyPreview();
    _pose = pose;
    _definition = std::move(definition);
    // Both yaws start equal and -1 marks no turn running, so a new preview appears at its angle
    // without an animation.
    _targetYaw = _displayYaw = static_cast<float>(_pose.QuarterTurns) * 90.0f;
    _turnElapsed = -1.0f;
    _scene->CreatePreview(*_definition);
    _hasPreview = true;
}

// Shifts the camera by the distance between the preview and the ground point at the screen centre,
// keeping its height. With the centre at (2, 3) and the preview at (5, 7) it moves by 3 and 4; the
// clamp may then hold it short.
void ConstructionModeController::CentreCameraOnPreview() {
    const WorldPoint target = PoseToWorld(_pose);
    const WorldPoint focus = _camera.GroundPointAt(_camera.ScreenCentre());
    WorldPoint position = _camera.Position();
    position.X += target.X - focus.X;
    position.Z += target.Z - focus.Z;
    _camera.SetPosition(position);
    _camera.Clamp(CameraArea());
    ApplyCamera();
}

// The single path after a pose change. The order matters: the pose is clamped before it is shown
// and checked, and the check fills _previewValid before PublishLive sends it.
void ConstructionModeController::RefreshPreview(bool animateRotation) {
    if (!_hasPreview || !_definition) {
        return;
    }
    RefreshGroundPreview();
    // Outdoor and stockroom previews keep their pose even outside their area; the validity check
    // then judges it.
    if (!IsOutdoorPreview()) {
        Shared::GridPoseDto clamped;
        if (ConstructionMovementBounds::TryClampPose(CurrentArea(), *RuleOf(*_definition), _pose, clamped)) {
            _pose = clamped;
        }
    }
    // A new turn starts from the angle currently displayed, so turning again mid-animation does
    // not jump. A refresh without animation leaves a running turn alone and snaps the angle only
    // when none is running.
    if (animateRotation) {
        _turnFrom = _displayYaw;
        _turnElapsed = 0.0f;
    } else if (_turnElapsed < 0.0f) {
        _displayYaw = _targetYaw;
    }
    _scene->PosePreview(PoseToWorld(_pose), _displayYaw);
    EvaluatePreviewValidity();
    PublishLive(true);
}

void ConstructionModeController::TickTurn(float deltaSeconds) {
    if (_turnElapsed < 0.0f || !_hasPreview) {
        return;
    }
    _turnElapsed += deltaSeconds;
    const float t = std::min(_turnElapsed / _settings.TurnSeconds, 1.0f);
    // A cubic ease-out, fast at first and slow at the end: halfway through the time, 1 - 0.125 =
    // 0.875 of the turn is done, so 180 to 270 degrees shows 258.75.
    const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    _displayYaw = _turnFrom + (_targetYaw - _turnFrom) * eased;
    if (t >= 1.0f) {
        // Lands exactly on the target, free of rounding from the interpolation.
        _displayYaw = _targetYaw;
        _turnElapsed = -1.0f;
    }
    _scene->PosePreview(PoseToWorld(_pose), _displayYaw);
}

// Builds a fresh grid from the replica for each evaluation, so placements by others count at the
// next check. Instances whose definition is unknown or unbound are left out.
Shared::ConstructionGrid ConstructionModeController::PreviewGrid() {
    const auto areas = _catalog->Areas(_replica->Expansion().value_or(Shared::StoreExpansionProgress{}));
    std::vector<Shared::AreaRulesPtr> areaPointers;
    for (const auto& area : areas) {
        areaPointers.push_back(std::make_shared<const Shared::ConstructionGridAreaRules>(area));
    }
    Shared::ConstructionGrid grid(areaPointers);
    for (const auto& [id, instance] : _replica->Instances()) {
        std::shared_ptr<Shared::BuildableDefinition> known;
        if (!_catalog->TryGet(instance.DefinitionId, known) || !known || !known->IsBound()) {
            continue;
        }
        Shared::BuildableInstanceDto placed = instance;
        placed.Pose.QuarterTurns = NormalTurns(placed.Pose.QuarterTurns);
        grid.ImportValidated(placed, RuleOf(*known));
        // Instances the replica marks as moving are suspended on the grid rather than removed.
        if (_replica->IsMoving(id)) {
            grid.SetSuspended(id, true);
        }
    }
    return grid;
}

FacilityAvailability ConstructionModeController::OwnAvailability(const Shared::AvailabilityMap& services) const {
    const std::string ownKey = _movingInstanceId.value_or(std::string(Shared::ConstructionGrid::PreviewInstanceId));
    const auto own = services.find(ownKey);
    // A facility missing from the map counts as Available, so a preview without an entry raises no
    // warning.
    return own == services.end() ? FacilityAvailability::Available : own->second;
}

// Moves a new stall's starting pose to the nearest cell that is valid, free of remote players and
// served. If the current pose already qualifies, or no cell does, the pose stays. One grid serves
// the whole scan.
void ConstructionModeController::PreferServedStart() {
    const auto rule = RuleOf(*_definition);
    const Shared::ConstructionGrid grid = PreviewGrid();
    const auto served = [&](const Shared::GridPoseDto& pose) {
        return grid.Validate(rule.get(), pose, "", false) == ConstructionPlacementError::None &&
               !(_livePreview && _livePreview->IsOccupiedByRemotePlayer(*rule, pose)) &&
               OwnAvailability(grid.EvaluateServices(rule.get(), pose, "")) == FacilityAvailability::Available;
    };
    if (served(_pose)) {
        return;
    }
    // The nearest cell, in the clamp's scan order, where the stall stands and its visitors reach its front.
    const Shared::ConstructionGridAreaRules& area = CurrentArea();
    std::optional<Shared::GridPoseDto> best;
    double bestDistance = 0.0;
    for (std::int32_t z = area.MinZ; z <= area.MaxZ; ++z) {
        for (std::int32_t x = area.MinX; x <= area.MaxX; ++x) {
            const double dx = static_cast<double>(x) - _pose.CellX;
            const double dz = static_cast<double>(z) - _pose.CellZ;
            const double distance = dx * dx + dz * dz;
            // Cells that cannot beat the best are skipped before the costly checks. Ties keep the
            // first found, so from (5, 5) the cell (5, 4) wins over (4, 5), as lower z is scanned
            // first.
            if (best && distance >= bestDistance) {
                continue;
            }
            const Shared::GridPoseDto candidate(area.AreaId, x, z, _pose.QuarterTurns);
            if (served(candidate)) {
                best = candidate;
                bestDistance = distance;
            }
        }
    }
    if (best) {
        _pose = *best;
    }
}

// Separates two questions: whether the pose may be placed, and whether it will be served. Only a
// grid error or a remote player makes _previewValid false; a service problem yields a warning and
// a different preview state but does not stop confirmation.
void ConstructionModeController::EvaluatePreviewValidity() {
    if (!_hasPreview || !_definition) {
        return;
    }
    const auto rule = RuleOf(*_definition);
    const Shared::ConstructionGrid grid = PreviewGrid();
    const std::string moving = _movingInstanceId.value_or("");
    _placementError = grid.Validate(rule.get(), _pose, moving, false);
    _blockedByPlayer = _livePreview && _livePreview->IsOccupiedByRemotePlayer(*rule, _pose);
    _previewValid = _placementError == ConstructionPlacementError::None && !_blockedByPlayer;
    const Shared::AvailabilityMap services = grid.EvaluateServices(rule.get(), _pose, moving);
    const FacilityAvailability own = OwnAvailability(services);
    const std::string ownKey = _movingInstanceId.value_or(std::string(Shared::ConstructionGrid::PreviewInstanceId));
    std::size_t othersLosing = 0;
    for (const auto& [id, availability] : services) {
        // The facility's own entry is excluded because its state has separate messages, which take
        // priority over the count of others.
        if (id != ownKey && availability != FacilityAvailability::Available) {
            ++othersLosing;
        }
    }
    _serviceWarning.reset();
    if (_previewValid) {
        if (own == FacilityAvailability::ServiceBlocked) {
            _serviceWarning = std::string(Texts::ServiceBlocked);
        } else if (own == FacilityAvailability::Disconnected) {
            _serviceWarning = std::string(Texts::EntranceDisconnected);
        } else if (othersLosing > 0) {
            _serviceWarning = Texts::OthersLoseService(othersLosing);
        }
    }
    _scene->ShowPreviewState(_previewValid && own == FacilityAvailability::Available, own);
    // The pointer refers to a local map that ends with this call, so listeners must copy what they
    // need. Null tells them there is no valid preview to mark services for.
    _servicesChanged.Raise(_previewValid ? &services : nullptr);
}

void ConstructionModeController::PublishLive(bool active) {
    if (_livePreview) {
        // Sends the target yaw rather than the animated one, so others receive the final angle at
        // once.
        _livePreview->SubmitLocal(active, _definition ? std::string_view(_definition->DefinitionId()) : "", _pose,
                                  _targetYaw, active && _previewValid);
    }
}

void ConstructionModeController::Rotate(std::int32_t delta) {
    if ((_state != ConstructionModeState::PreviewNew && _state != ConstructionModeState::PreviewMove) || !_definition) {
        return;
    }
    Shared::GridPoseDto candidate = _pose;
    // Widened to 64 bits before adding, so a large delta cannot overflow.
    candidate.QuarterTurns = NormalTurns(static_cast<std::int64_t>(_pose.QuarterTurns) + delta);
    if (!IsOutdoorPreview()) {
        Shared::GridPoseDto clamped;
        if (!ConstructionMovementBounds::TryClampPose(CurrentArea(), *RuleOf(*_definition), candidate, clamped)) {
            return;
        }
        // Indoors, a turn the clamp cannot fit is dropped with nothing changed, and one it can fit
        // may shift the cell.
        candidate = clamped;
    }
    _pose = candidate;
    // The yaw is not wrapped with the turn count: a step from 270 goes on to 360 while
    // QuarterTurns becomes 0, so the animation takes a quarter turn forward instead of three back.
    _targetYaw += static_cast<float>(delta) * 90.0f;
    if (delta != 0) {
        _scene->PlaySound("construction.rotate", 0.45f);
    }
    RefreshPreview(true);
}

void ConstructionModeController::CancelPreview() {
    if (_state != ConstructionModeState::PreviewNew && _state != ConstructionModeState::PreviewMove) {
        return;
    }
    DestroyPreview();
    _state = ConstructionModeState::CatalogOpen;
    _catalogRequested.Raise();
}

// Relies on the validity from the last evaluation. Id, move flag and state are set before the
// gateway call, so an answer that comes during it is recognised.
void ConstructionModeController::ConfirmPreview() {
    if ((_state != ConstructionModeState::PreviewNew && _state != ConstructionModeState::PreviewMove) || !_definition) {
        return;
    }
    if (RefusedByManagementLock()) {
        return;
    }
    if (!_previewValid) {
        // A remote player takes priority over the grid's error, as the text for a blocked passage
        // or an invalid place would not name that cause.
        _errorRaised.Raise(_blockedByPlayer                                                  ? Texts::RemotePlayer
                           : _placementError == ConstructionPlacementError::ProtectedPassage ? Texts::Passage
                                                                                             : Texts::Invalid);
        return;
    }
    if (_state == ConstructionModeState::PreviewNew && !CanPurchase(*_definition)) {
        return;
    }
    const std::string requestId = "construction." + NewId();
    _pendingRequestId = requestId;
    _submittingMove = _movingInstanceId.has_value();
    ResetInput();
    _state = ConstructionModeState::Submitting;
    // Raised before sending, so an empty text cannot replace an error that the gateway's answer
    // brings.
    _errorRaised.Raise("");
    if (_submittingMove) {
        _gateway->Move(Shared::MoveBuildableRequest{_moveLeaseId.value_or(""), requestId, *_movingInstanceId, _pose});
    } else {
        _gateway->Place(Shared::PlaceBuildableRequest{requestId, _definition->DefinitionId(), _pose});
    }
}

// Works only on a facility picked up for moving, since the request carries its instance id and
// lease. The lease id is empty when no move-preview gateway is in use.
void ConstructionModeController::SellSelected() {
    if (_state != ConstructionModeState::PreviewMove || !_movingInstanceId || !_definition) {
        return;
    }
    if (RefusedByManagementLock()) {
        return;
    }
    if (_definition->DefinitionId() == Shared::StockroomConstruction::DroneDefinition) {
        _errorRaised.Raise(Texts::DronePadSale);
        return;
    }
    if (_hooks.SellBlockedReason) {
        if (std::string reason = _hooks.SellBlockedReason(); !reason.empty()) {
            _errorRaised.Raise(reason);
            return;
        }
    }
    const std::string requestId = "construction." + NewId();
    _pendingRequestId = requestId;
    // A sale goes through the same completion path as placing; false sends a successful sale back
    // to the catalog rather than the manage view.
    _submittingMove = false;
    ResetInput();
    _state = ConstructionModeState::Submitting;
    _errorRaised.Raise("");
    _gateway->Sell(Shared::SellBuildableRequest{_moveLeaseId.value_or(""), requestId, *_movingInstanceId});
}

void ConstructionModeController::ToggleGroundPreview() {
    if (!IsActive()) {
        return;
    }
    _groundPreviewVisible = !_groundPreviewVisible;
    RefreshGroundPreview();
    _groundChanged.Raise(_groundPreviewVisible);
}

void ConstructionModeController::RefreshGroundPreview() {
    if (!IsActive()) {
        return;
    }
    std::string areaId;
    // Without a selection the area id stays empty. Callers that change _definition or the moving
    // id refresh afterwards so the scene does not keep the old ones.
    if (_definition) {
        areaId = RuleOf(*_definition)->PlacementAreaId;
    }
    _scene->RefreshGroundPreview(_groundPreviewVisible, areaId, _movingInstanceId.value_or(""));
}

void ConstructionModeController::SendMovePreview(std::string requestId, bool active, bool renew) {
    if (!_movePreviews || !_moveLeaseId || !_movingInstanceId) {
        return;
    }
    _movePreviews->MovePreview(
        Shared::ConstructionMovePreviewRequest{std::move(requestId), *_movingInstanceId, *_moveLeaseId, active, renew});
}

// The timer advances only in PreviewMove. It restarts when a renewal is sent but keeps counting
// while the answer is due, and only one renewal is open at a time. With an interval of 5 seconds
// and an answer after 6, the next renewal leaves on the first tick after it.
void ConstructionModeController::TickLease(float deltaSeconds) {
    if (_state != ConstructionModeState::PreviewMove || !_moveLeaseId || !_movePreviews) {
        return;
    }
    _moveRenewTime += deltaSeconds;
    if (_moveRenewTime >= _settings.LeaseRenewSeconds && !_renewMoveRequestId) {
        _moveRenewTime = 0.0f;
        _renewMoveRequestId = "construction.renew." + NewId();
        SendMovePreview(*_renewMoveRequestId, true, true);
    }
}

// Leaves _state and _pendingRequestId to the caller. It also runs with no preview open, from
// CreatePreview or on exit; the guards then skip the lease, live preview and scene calls.
void ConstructionModeController::DestroyPreview() {
    // The end request needs both the lease and the instance id, so it must go out before they are
    // reset below.
    if (_moveLeaseId && _movePreviews && _movingInstanceId) {
        SendMovePreview("construction.end." + NewId(), false, false);
    }
    _renewMoveRequestId.reset();
    _beginMoveRequestId.reset();
    _moveLeaseId.reset();
    _moveRenewTime = 0.0f;
    // Sent while _definition is still set, so the closing sample names the definition it ends.
    if (_hasPreview) {
        PublishLive(false);
    }
    _turnElapsed = -1.0f;
    _serviceWarning.reset();
    _servicesChanged.Raise(nullptr);
    if (_hasPreview) {
        _scene->DestroyPreview();
    }
    _hasPreview = false;
    _blockedByPlayer = false;
    _previewValid = false;
    _definition.reset();
    _movingInstanceId.reset();
    // Comes after the selection is cleared, so the ground shows neither its area nor the moved
    // instance.
    RefreshGroundPreview();
    ResetInput();
}

// Matches an answer by request id against the renewal, the lease begin and the pending command in
// turn, and ignores the rest, such as answers to end requests or to a mode already left.
void ConstructionModeController::HandleCommandCompleted(const Client::ConstructionCommandResult& result) {
    if (_renewMoveRequestId && result.RequestId == *_renewMoveRequestId) {
        _renewMoveRequestId.reset();
        if (!result.Succeeded) {
            // Losing the lease closes an open move preview. During a submission CancelPreview
            // returns early, so that command's own answer still decides.
            CancelPreview();
            _errorRaised.Raise(result.Detail);
        }
        return;
    }
    // Tested before the pending id, which holds the same value: in the general branch a granted
    // lease would count as a finished command and destroy the preview.
    if (_beginMoveRequestId && result.RequestId == *_beginMoveRequestId) {
        _beginMoveRequestId.reset();
        _pendingRequestId.reset();
        if (result.Succeeded) {
            _state = ConstructionModeState::PreviewMove;
        } else {
            DestroyPreview();
            _state = ConstructionModeState::CatalogOpen;
            _catalogRequested.Raise();
            _errorRaised.Raise(result.Detail);
        }
        return;
    }
    if (!_pendingRequestId || result.RequestId != *_pendingRequestId) {
        return;
    }
    _pendingRequestId.reset();
    if (result.Succeeded) {
        _scene->PlaySound("construction.place", 0.7f);
        DestroyPreview();
        _state = ConstructionModeState::CatalogOpen;
        if (_submittingMove) {
            _manageRequested.Raise();
        } else {
            _catalogRequested.Raise();
        }
        return;
    }
    // A refused command keeps the preview and any lease, so the player can adjust and try again.
    // The moving id tells which state to return to, including after a refused sale.
    _state = _movingInstanceId ? ConstructionModeState::PreviewMove : ConstructionModeState::PreviewNew;
    _scene->LogWarning("[ConstructionPlacement] authority rejected request: " + result.Detail);
    _scene->PlaySound("ui.error", 0.7f);
    // One known detail is replaced by a text for the player; others are shown as received, while
    // the log line above keeps the raw detail.
    _errorRaised.Raise(result.Detail == Texts::WireBudgetDetail ? std::string(Texts::WireBudget) : result.Detail);
}

}  // namespace Quorvane::Pellowick::Construction::Mode
