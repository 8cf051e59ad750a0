// The frame step, the overhead camera and the pointer rules of ConstructionModeController.

#include <cmath>

#include "features/construction/mode/construction_mode_controller.hpp"

namespace Quorvane::Pellowick::Construction::Mode {

void ConstructionModeController::ApplyCamera() { _scene->ApplyCamera(_camera); }

Shared::GridPoseDto ConstructionModeController::WorldToPose(WorldPoint world, std::int32_t quarterTurns) {
    const float fx = (world.X - _settings.GridOrigin.X) / _settings.CellSize;
    const float fz = (world.Z - _settings.GridOrigin.Z) / _settings.CellSize;
    const auto toCell = [](float value) {
        const double rounded = std::nearbyint(static_cast<double>(value));
        // Infinity and NaN become cell 0, because converting them to an integer is undefined. The
        // clamp covers finite values out of range; it works in double because float cannot hold
        // 2147483647 exactly.
        if (!std::isfinite(rounded)) {
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>(std::clamp(rounded, -2147483648.0, 2147483647.0));
    };
    return Shared::GridPoseDto(CurrentArea().AreaId, toCell(fx), toCell(fz), quarterTurns);
}

// Ignores the pose's area: all areas share one grid origin and cell size.
WorldPoint ConstructionModeController::PoseToWorld(const Shared::GridPoseDto& pose) const {
    return WorldPoint{_settings.GridOrigin.X + _settings.CellSize * static_cast<float>(pose.CellX),
                      _settings.GridOrigin.Y,
                      _settings.GridOrigin.Z + _settings.CellSize * static_cast<float>(pose.CellZ)};
}

void ConstructionModeController::Tick(float deltaSeconds, const FrameInput& input) {
    // Set even while inactive, so EnterMode already works with the current screen size.
    _camera.SetScreen(input.ScreenWidth, input.ScreenHeight);
    _safeArea = input.SafeArea;
    if (input.ToggleKey) {
        if (IsActive()) {
            ExitMode();
        } else {
            EnterMode();
        }
        return;
    }
    if (!IsActive()) {
        return;
    }
    RefreshGroundPreview();
    TickLease(deltaSeconds);
    _camera.Clamp(CameraArea());
    ApplyCamera();

    if (input.Escape) {
        if (_state == ConstructionModeState::PreviewNew || _state == ConstructionModeState::PreviewMove) {
            CancelPreview();
        } else if (_state == ConstructionModeState::CatalogOpen) {
            ExitMode();
        }
    }
    // Escape may just have left the mode, and the keys and pointer below must not act on an
    // inactive one.
    if (!IsActive()) {
        return;
    }
    if (input.Enter) {
        ConfirmPreview();
    }
    if (input.TurnClockwise) {
        Rotate(1);
    }
    if (input.TurnCounterClockwise) {
        Rotate(-1);
    }
    // Also catches a confirmation made in this very frame. Dropping the pointer keeps a finger or
    // button that is still down from dragging the preview once the answer arrives.
    if (_state == ConstructionModeState::Submitting) {
        ResetInput();
        return;
    }
    // Touch comes first; the mouse is read when the touch handler did not take the frame.
    if (!_touch.Handle(input.Touches, *this)) {
        if (input.MouseState) {
            HandleMouse(*input.MouseState);
        } else {
            _owner = PointerOwner::None;
        }
    }
    // Near the screen edge the camera moves under a resting pointer. The ground point below it
    // changes, so the pose is recomputed with the unchanged drag offset and the stall stays in
    // hand.
    const bool outdoorDrag =
        (_state == ConstructionModeState::PreviewNew || _state == ConstructionModeState::PreviewMove) &&
        IsOutdoorPreview() && _owner == PointerOwner::Preview && _pointerDragged;
    if (outdoorDrag && _camera.EdgePan(_previousPointer, _safeArea, deltaSeconds, CameraArea())) {
        ApplyCamera();
        const WorldPoint ground = _camera.GroundPointAt(_previousPointer);
        _pose =
            WorldToPose(WorldPoint{ground.X + _dragOffset.X, ground.Y, ground.Z + _dragOffset.Z}, _pose.QuarterTurns);
        RefreshPreview(false);
    }
    TickTurn(deltaSeconds);
    if (_hasPreview) {
        // Validity is evaluated again without any drag, but published here just when it flips,
        // which avoids a submission per frame.
        const bool wasValid = _previewValid;
        EvaluatePreviewValidity();
        if (wasValid != _previewValid) {
            PublishLive(true);
        }
    }
}

// One pointer step per frame, with pressed before held before released. A frame with no button
// clears whatever press was left over.
void ConstructionModeController::HandleMouse(const FrameInput::Mouse& mouse) {
    if (mouse.Pressed) {
        BeginPointer(mouse.Position);
    } else if (mouse.Held) {
        DragPointer(mouse.Position);
    } else if (mouse.Released) {
        EndPointer(mouse.Position);
    } else {
        ClearPointer();
    }
    if (std::fabs(mouse.Scroll) > 0.01f && !_scene->IsOverUi(mouse.Position)) {
        // Scrolling up is positive and lowers the camera: a scroll of 120 gives a delta of -1.2.
        ZoomCamera(-0.01f * mouse.Scroll);
    }
}

void ConstructionModeController::ResetInput() {
    ClearPointer();
    _touch.Reset();
}

// Leaves the stored positions and drag offset alone; BeginPointer sets them again before a drag
// reads them.
void ConstructionModeController::ClearPointer() {
    _owner = PointerOwner::None;
    _pressedInstanceId.reset();
    _pointerDragged = false;
}

void ConstructionModeController::ZoomCamera(float delta) {
    if (!IsActive()) {
        return;
    }
    _camera.Zoom(delta, CameraArea());
    ApplyCamera();
}

// The building must be in the replica and its definition in the catalog, so scenery that the scene
// reports cannot be picked for moving.
bool ConstructionModeController::IsExistingBuildable(std::string_view id) const {
    const auto instance = _replica->TryGet(id);
    std::shared_ptr<Shared::BuildableDefinition> definition;
    return instance && _catalog->TryGet(instance->DefinitionId, definition) && definition;
}

// A hit on the model counts first, so its upper parts can be grabbed although the ground behind
// them lies outside the footprint. The ground rectangle is the fallback.
bool ConstructionModeController::IsInsidePreview(ScreenPoint position) const {
    if (!_hasPreview || !_definition) {
        return false;
    }
    if (_scene->HitsPreviewRenderer(position)) {
        return true;
    }
    const WorldPoint ground = _camera.GroundPointAt(position);
    const WorldPoint at = PoseToWorld(_pose);
    const auto centreCells = _definition->FootprintCenterCells();
    // Turned like the cells: one quarter turn maps (x, z) to (z, −x).
    float cx = centreCells[0] * _settings.CellSize;
    float cz = centreCells[1] * _settings.CellSize;
    // A centre of (1, 0) becomes (0, -1) after one turn and (-1, 0) after two.
    for (std::int32_t i = 0; i < _pose.QuarterTurns % 4; ++i) {
        const float x = cx;
        cx = cz;
        cz = -x;
    }
    float halfX = _settings.CellSize * static_cast<float>(_definition->FootprintWidthCells()) * 0.5f;
    float halfZ = _settings.CellSize * static_cast<float>(_definition->FootprintDepthCells()) * 0.5f;
    // Odd turns exchange width and depth: a footprint 3 wide and 1 deep covers 1 by 3.
    if (_pose.QuarterTurns % 2 != 0) {
        std::swap(halfX, halfZ);
    }
    return std::fabs(ground.X - (at.X + cx)) <= halfX && std::fabs(ground.Z - (at.Z + cz)) <= halfZ;
}

// Decides the owner once for the whole gesture, in the order interface, preview, camera, so a drag
// keeps its meaning when it crosses something else.
void ConstructionModeController::BeginPointer(ScreenPoint position) {
    ClearPointer();
    _pointerDown = _previousPointer = position;
    if (_scene->IsOverUi(position)) {
        _owner = PointerOwner::Ui;
        return;
    }
    if ((_state == ConstructionModeState::PreviewNew || _state == ConstructionModeState::PreviewMove) &&
        IsInsidePreview(position)) {
        _owner = PointerOwner::Preview;
        const WorldPoint ground = _camera.GroundPointAt(position);
        const WorldPoint at = PoseToWorld(_pose);
        // Keeps the grabbed spot under the pointer: pressing at ground X 10.3 on a preview at 10
        // stores -0.3, and dragging to 14.3 gives 14.
        _dragOffset = WorldPoint{at.X - ground.X, _settings.GridOrigin.Y - ground.Y, at.Z - ground.Z};
        return;
    }
    _owner = PointerOwner::Camera;
    if (_state == ConstructionModeState::CatalogOpen) {
        const auto found = _scene->FindBuildingAt(position);
        if (found && IsExistingBuildable(*found)) {
            _pressedInstanceId = found;
        }
    }
}

void ConstructionModeController::DragPointer(ScreenPoint position) {
    const float threshold = ConstructionDragThresholdPixels(_camera.ScreenHeight());
    const float dx = position.X - _pointerDown.X;
    const float dy = position.Y - _pointerDown.Y;
    // Compares squares to avoid a root. The flag stays set until the pointer is cleared, so
    // returning to the start does not turn a drag back into a tap.
    if (dx * dx + dy * dy > threshold * threshold) {
        _pointerDragged = true;
        _pressedInstanceId.reset();
    }
    // The preview follows at once, without waiting for the threshold; panning the camera does
    // wait.
    if (_owner == PointerOwner::Preview && _hasPreview) {
        const WorldPoint ground = _camera.GroundPointAt(position);
        _pose =
            WorldToPose(WorldPoint{ground.X + _dragOffset.X, ground.Y, ground.Z + _dragOffset.Z}, _pose.QuarterTurns);
        RefreshPreview(false);
        _previousPointer = position;
        return;
    }
    if (_owner == PointerOwner::Camera && _pointerDragged) {
        _camera.Pan(_previousPointer, position, CameraArea());
        ApplyCamera();
    }
    // Updated below the threshold as well, so the first pan covers just the latest step.
    _previousPointer = position;
}

void ConstructionModeController::EndPointer(ScreenPoint position) {
    // Handles the release position first, so a jump beyond the threshold in the last frame still
    // counts as a drag.
    DragPointer(position);
    // Copied out before ClearPointer, which would erase it. The pointer is cleared before
    // selecting, so the state change starts with no gesture in progress.
    const std::optional<std::string> tapped =
        _owner == PointerOwner::Camera && !_pointerDragged ? _pressedInstanceId : std::nullopt;
    ClearPointer();
    if (tapped && _state == ConstructionModeState::CatalogOpen && !_scene->IsOverUi(position)) {
        const auto still = _scene->FindBuildingAt(position);
        if (still && *still == *tapped) {
            SelectExisting(*tapped);
        }
    }
}

}  // namespace Quorvane::Pellowick::Construction::Mode
