#pragma once

// Construction mode's scene in the engine (the IConstructionModeScene of the mode controller): the overhead
// camera replaces the main camera and hands back to it, the UI root's exclusive visibility session hides the other
// screens, gameplay input of the player is blocked, occluders hide their renderers while the overhead camera is
// up, the preview copy is made from the buildable's template (tinted green or red), and a tap finds the standing
// building whose solid cells cover the ground point under it. The ground preview shows each area's free cells
// and its protected passage, and the preview copy its service cells. What belongs to the player root comes in as ports.
// The mode controller using it goes first (its destructor may still leave the mode through this scene).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/render/camera.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/scene/construction_preview_copy.hpp"
#include "features/construction/world/construction_area_overlay.hpp"
#include "features/construction/world/construction_service_overlay.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

inline constexpr Engine::Vec4 ValidPreviewTint{0.45f, 0.9f, 0.5f, 0.75f};
inline constexpr Engine::Vec4 InvalidPreviewTint{0.95f, 0.35f, 0.3f, 0.75f};

// The player root's side (each may be empty).
struct ConstructionPlayerPorts {
    std::function<bool()> IsSeated;
    std::function<void(bool)> BlockGameplayInput;
    // The camera the player's presentation follows (null clears the override).
    std::function<void(Engine::Camera*)> SetCameraOverride;
    std::function<std::optional<Mode::WorldPoint>()> Position;
    std::function<bool(Mode::ScreenPoint)> OverUi;
};

struct ConstructionSceneSettings {
    Mode::WorldPoint GridOrigin;
    float CellSize = 0.5f;
    // The ground preview's tiles and the preview's service cells are drawn with it; none draws neither.
    std::shared_ptr<Engine::Material> PreviewFrameMaterial;
};

class ConstructionModeScene final : public Mode::IConstructionModeScene {
public:
    // ArgumentNullError "ui", "previewParent", "camera", "replica", "catalog". The construction camera is disabled
    // until the mode takes it.
    ConstructionModeScene(Engine::EngineInstance& engine, Pellowick::Ui::InGameUiRoot* ui,
                          Engine::Transform* previewParent, Engine::Camera* camera,
                          Client::ConstructionReplica* replica, Shared::BuildableCatalog* catalog,
                          TemplateResolver templates, ConstructionPlayerPorts player,
                          ConstructionSceneSettings settings = {});
    ~ConstructionModeScene() override;
    ConstructionModeScene(const ConstructionModeScene&) = delete;
    ConstructionModeScene& operator=(const ConstructionModeScene&) = delete;

    bool IsPlayerSeated() const override;
    bool HasExclusiveUiSession() const override;
    void SetExclusiveUiSession(bool open) override;
    void SetGameplayInputBlocked(bool blocked) override;
    void SetConstructionCamera(bool active) override;
    void ApplyCamera(const Mode::ConstructionCameraRig& rig) override;
    std::optional<Mode::WorldPoint> LocalPlayerPosition() const override;
    // Through the UI root's audio (nothing when it has none).
    void PlaySound(std::string_view id, float volume) override;
    void LogWarning(std::string_view text) override;
    void CreatePreview(const Shared::BuildableDefinition& definition) override;
    void PosePreview(Mode::WorldPoint position, float yawDegrees) override;
    void ShowPreviewState(bool valid, Shared::FacilityAvailability own) override;
    void DestroyPreview() override;
    // The area overlay, made on first use while shown and hidden (not destroyed) otherwise.
    void RefreshGroundPreview(bool visible, std::string_view areaId, std::string_view movingInstanceId) override;
    bool IsOverUi(Mode::ScreenPoint point) const override;
    std::optional<std::string> FindBuildingAt(Mode::ScreenPoint point) const override;

    // The standing building whose solid cells hold the ground point (none off every building).
    std::optional<std::string> FindBuildingAtGround(Mode::WorldPoint ground) const;

    Engine::Camera& ConstructionCamera() const noexcept { return *_camera; }
    Engine::SceneObject* PreviewObject() const noexcept { return _preview.Root.Get(); }
    const ConstructionPreviewCopy& Preview() const noexcept { return _preview; }
    // The ground preview's root ("Construction areas"), null before it was first shown.
    Engine::SceneObject* GroundPreview() const noexcept { return _areaOverlay ? _areaOverlay->Root() : nullptr; }
    // The preview copy's service cells, null without a preview or a material.
    const World::ConstructionServiceOverlay* PreviewServices() const noexcept { return _previewServices.get(); }
    bool InputBlocked() const noexcept { return _inputBlocked; }

private:
    void SetOccluders(bool active);

    Engine::EngineInstance& _engine;
    Pellowick::Ui::InGameUiRoot* _ui;
    Engine::Transform* _previewParent;
    Engine::Camera* _camera;
    Client::ConstructionReplica* _replica;
    Shared::BuildableCatalog* _catalog;
    TemplateResolver _templates;
    ConstructionPlayerPorts _player;
    ConstructionSceneSettings _settings;
    std::unique_ptr<Pellowick::Ui::UiVisibilitySession> _session;
    Engine::ObjectRef<Engine::Camera> _gameplayCamera;
    bool _inputBlocked = false;
    std::optional<Mode::ConstructionCameraRig> _rig;
    ConstructionPreviewCopy _preview;
    std::unique_ptr<World::ConstructionServiceOverlay> _previewServices;
    std::unique_ptr<World::ConstructionAreaOverlay> _areaOverlay;
};

}  // namespace Quorvane::Pellowick::Construction::Scene
