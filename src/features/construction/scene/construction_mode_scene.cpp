/*
 * Carries out the mode controller's orders on the engine and answers its questions about the
 * scene. The controller switches the screens, the input block and the camera on and off in pairs;
 * between those calls it sends the camera rig and the preview's pose. The last rig is kept,
 * because a tap is turned into a ground point with it and then into a grid cell that is looked up
 * among the replica's buildings. UI root, cameras, replica and catalog are borrowed pointers and
 * must outlive this object, while the preview, the overlays and the visibility session are owned.
 * Empty player ports are skipped or answered with a neutral value.
 */
#include "features/construction/scene/construction_mode_scene.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_manager.hpp"
#include "features/construction/scene/construction_occluder.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

// The initialisers only store, so the null checks in the body come before any pointer is used.
// Templates, ports and the frame material are not checked here; each is tested where it is used.
ConstructionModeScene::ConstructionModeScene(Engine::EngineInstance& engine, Pellowick::Ui::InGameUiRoot* ui,
                                             Engine::Transform* previewParent, Engine::Camera* camera,
                                             Client::ConstructionReplica* replica,
                                             Shared::BuildableCatalog* catalog, TemplateResolver templates,
                                             ConstructionPlayerPorts player, ConstructionSceneSettings settings)
    : _engine(engine),
      _ui(ui),
      _previewParent(previewParent),
      _camera(camera),
      _replica(replica),
      _catalog(catalog),
      _templates(std::move(templates)),
      _player(std::move(player)),
      _settings(std::move(settings)) {
    if (!ui) {
        throw Foundation::ArgumentNullError("ui");
    }
    if (!previewParent) {
        throw Foundation::ArgumentNullError("previewParent");
    }
    if (!camera) {
        throw Foundation::ArgumentNullError("camera");
    }
    if (!replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // Keeps the overhead camera from competing with the gameplay camera when SetConstructionCamera
    // later looks for the main one.
    _camera->SetEnabled(false);
}

// The preview goes before the area overlay, and the session last, so the other screens come back
// once the mode's own objects are released.
ConstructionModeScene::~ConstructionModeScene() {
    DestroyPreview();
    _areaOverlay.reset();
    _session.reset();
}

bool ConstructionModeScene::IsPlayerSeated() const { return _player.IsSeated && _player.IsSeated(); }

// Tells only of somebody else's session: while this scene holds its own, the answer is false, so
// the mode does not see itself as an obstacle.
bool ConstructionModeScene::HasExclusiveUiSession() const { return !_session && _ui->HasExclusiveVisibility(); }

void ConstructionModeScene::SetExclusiveUiSession(bool open) {
    if (!open) {
        _session.reset();
        return;
    }
    // A second open keeps the session already held. With the root not ready or another session
    // running, nothing is taken and nothing is reported; the caller has to ask
    // HasExclusiveUiSession first.
    if (!_session && _ui->IsInitialized() && !_ui->HasExclusiveVisibility()) {
        _session = _ui->BeginExclusiveVisibility();
    }
}

void ConstructionModeScene::SetGameplayInputBlocked(bool blocked) {
    // Recorded even without a port, so InputBlocked tells what was last asked for.
    _inputBlocked = blocked;
    if (_player.BlockGameplayInput) {
        _player.BlockGameplayInput(blocked);
    }
}

void ConstructionModeScene::SetConstructionCamera(bool active) {
    if (active) {
        Engine::Camera* main = Engine::FindMainCamera(_engine);
        // The main camera must be found before anything is switched. The overhead camera is never
        // stored as the one to restore, or leaving would switch it straight back on.
        _gameplayCamera = main != _camera ? main : nullptr;
        if (Engine::Camera* gameplay = _gameplayCamera.Get()) {
            gameplay->SetEnabled(false);
        }
        _camera->SetEnabled(true);
        if (_player.SetCameraOverride) {
            _player.SetCameraOverride(_camera);
        }
    } else {
        if (_player.SetCameraOverride) {
            _player.SetCameraOverride(nullptr);
        }
        _camera->SetEnabled(false);
        // Asked again through the reference, as there may have been no gameplay camera or it may
        // no longer exist.
        if (Engine::Camera* gameplay = _gameplayCamera.Get()) {
            gameplay->SetEnabled(true);
        }
        // Forgotten after the hand-back, so a second call with false has no camera to enable.
        _gameplayCamera = nullptr;
    }
    SetOccluders(active);
}

void ConstructionModeScene::SetOccluders(bool active) {
    // Occluders are searched anew at each switch rather than kept in a list, and only below the
    // roots of the active scene.
    for (Engine::SceneObject* root : _engine.Scenes().ActiveScene().RootObjects()) {
        for (ConstructionOccluder* occluder : root->GetComponentsInChildren<ConstructionOccluder>(true)) {
            occluder->SetConstructionMode(active);
        }
    }
}

void ConstructionModeScene::ApplyCamera(const Mode::ConstructionCameraRig& rig) {
    // A copy, so that FindBuildingAt works with the same view the player is looking at.
    _rig = rig;
    const Mode::WorldPoint at = rig.Position();
    auto& transform = _camera->Object().GetTransform();
    transform.SetPosition({at.X, at.Y, at.Z});
    // Pitch 90 looks straight down. This and the rig's field of view must match what GroundPointAt
    // assumes, or taps would land beside the building seen.
    transform.SetEulerAngles({90.0f, 0.0f, 0.0f});
    _camera->SetFieldOfView(rig.Settings().VerticalFieldOfViewDegrees);
}

std::optional<Mode::WorldPoint> ConstructionModeScene::LocalPlayerPosition() const {
    return _player.Position ? _player.Position() : std::nullopt;
}

void ConstructionModeScene::PlaySound(std::string_view id, float volume) {
    // The mode's cues are the interface's: they play through the UI root's audio, as its buttons' clicks do.
    Audio::AudioPlaybackExtensions::PlaySound(_ui->AudioPlayback(), std::string(id), volume);
}

void ConstructionModeScene::LogWarning(std::string_view text) { _engine.Log().Warning("Construction", text); }

void ConstructionModeScene::CreatePreview(const Shared::BuildableDefinition& definition) {
    // At most one preview exists; the old one goes before its member is overwritten.
    DestroyPreview();
    const auto objectTemplate = _templates ? _templates(definition) : nullptr;
    const std::string name = "ConstructionPreview[" + definition.DefinitionId() + "]";
    _preview = ConstructionPreviewCopy::Create(_engine, objectTemplate.get(), *_previewParent, name);
    // Without a template there is no copy, yet the mode goes on: posing then does nothing and only
    // this warning tells of it.
    if (!_preview.Root) {
        LogWarning("No scene template for the preview of " + definition.DefinitionId() + ".");
    } else if (_settings.PreviewFrameMaterial) {
        _previewServices = std::make_unique<World::ConstructionServiceOverlay>(
            *_preview.Root, definition, _settings.CellSize, _settings.PreviewFrameMaterial);
    }
}

void ConstructionModeScene::PosePreview(Mode::WorldPoint position, float yawDegrees) {
    if (_preview.Root) {
        auto& transform = _preview.Root->GetTransform();
        transform.SetPosition({position.X, position.Y, position.Z});
        transform.SetEulerAngles({0.0f, yawDegrees, 0.0f});
    }
}

void ConstructionModeScene::ShowPreviewState(bool valid, Shared::FacilityAvailability own) {
    _preview.Tint(valid ? ValidPreviewTint : InvalidPreviewTint);
    if (_previewServices) {
        // The tint follows the validity of the pose, the service cells the preview's own
        // availability. They are passed as shown every time.
        _previewServices->SetState(own, true);
    }
}

void ConstructionModeScene::DestroyPreview() {
    // The service overlay was built on the preview's root, so it is released before that root.
    _previewServices.reset();
    _preview.Destroy();
}

void ConstructionModeScene::RefreshGroundPreview(bool visible, std::string_view areaId,
                                                 std::string_view movingInstanceId) {
    if (!visible) {
        if (auto* root = GroundPreview()) {
            root->SetActive(false);
        }
        return;
    }
    if (!_settings.PreviewFrameMaterial) {
        return;
    }
    // Also made anew when the overlay is still held but its root is gone.
    if (!_areaOverlay || !_areaOverlay->Root()) {
        const auto& origin = _settings.GridOrigin;
        _areaOverlay = std::make_unique<World::ConstructionAreaOverlay>(
            _previewParent->Object(), Engine::Vec3(origin.X, origin.Y, origin.Z), _settings.CellSize, *_catalog,
            _replica, _settings.PreviewFrameMaterial);
    }
    // Refreshed before it is activated, so cells of an earlier area or selection do not show.
    _areaOverlay->Refresh(std::string(areaId), std::string(movingInstanceId));
    _areaOverlay->Root()->SetActive(true);
}

bool ConstructionModeScene::IsOverUi(Mode::ScreenPoint point) const { return _player.OverUi && _player.OverUi(point); }

std::optional<std::string> ConstructionModeScene::FindBuildingAt(Mode::ScreenPoint point) const {
    // No rig has been applied yet, so a screen point cannot be placed on the ground.
    if (!_rig) {
        return std::nullopt;
    }
    return FindBuildingAtGround(_rig->GroundPointAt(point));
}

std::optional<std::string> ConstructionModeScene::FindBuildingAtGround(Mode::WorldPoint ground) const {
    // Adding 0.5 before the floor makes cells centred on their grid points. With origin 0 and cell
    // size 0.5, cell 0 runs from -0.25 up to but not including 0.25; X = 2.0 gives floor(4.5) = 4
    // and X = -9 gives floor(-17.5) = -18.
    const double fx = std::floor((ground.X - _settings.GridOrigin.X) / _settings.CellSize + 0.5);
    const double fz = std::floor((ground.Z - _settings.GridOrigin.Z) / _settings.CellSize + 0.5);
    // Must come before the casts: converting a NaN, an infinity or a value beyond the int32 range
    // is undefined. X = 1e30 becomes 2e30 cells and is turned away here.
    if (!std::isfinite(fx) || !std::isfinite(fz) || std::abs(fx) > 1e6 || std::abs(fz) > 1e6) {
        return std::nullopt;
    }
    const Shared::GridCell cell{static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fz)};
    for (const auto& [id, instance] : _replica->Instances()) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        // An instance the catalog does not know is passed over, so it cannot be tapped but does
        // not hide the others.
        if (!_catalog->TryGet(instance.DefinitionId, definition) || !definition) {
            continue;
        }
        const auto rule = Shared::BuildableRuleCompiler::CompileRule(*definition);
        // The rule's cells are relative to the building; the instance's pose turns them into grid
        // cells. The first instance that covers the cell wins.
        for (const Shared::GridCell& solid : Shared::ConstructionGrid::Transform(rule->SolidCells, instance.Pose)) {
            if (solid == cell) {
                return id;
            }
        }
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Construction::Scene
