#pragma once

// Joins the construction screens to the construction mode controller: the catalog or the placement view when the
// controller asks (one replaces the other on the panel layer), their buttons to the controller, the controller's
// refusals as warning tips, the placement controls under the preview each frame, the management tablet's
// "construction" action into the mode, and both views closed when the mode ends. Main thread only.

#include <memory>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/construction/mode/construction_catalog_model.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/ui/construction_placement_view.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

class ConstructionUiCoordinator {
public:
    ConstructionUiCoordinator() = default;
    ~ConstructionUiCoordinator() { Unbind(); }
    ConstructionUiCoordinator(const ConstructionUiCoordinator&) = delete;
    ConstructionUiCoordinator& operator=(const ConstructionUiCoordinator&) = delete;

    // InvalidOperationError "Construction UI is already bound."; ArgumentNullError "ui", "controller".
    void Bind(Pellowick::Ui::InGameUiRoot* ui, Mode::ConstructionModeController* controller);
    void Unbind();
    bool IsBound() const noexcept { return _controller != nullptr; }

    // The catalog's locks again (buildings, licences, the second drone or the management right changed); without
    // the management right every entry is locked with the controller's ManagementLockReason.
    void RefreshCatalogAccess();
    // The store management tablet's action; "construction" enters the mode, any other id is ignored.
    void HandleManagementAction(std::string_view actionId);
    // Places the placement controls under the preview within the safe range (pixels from the bottom-left).
    void PositionPlacement(float safeLeft, float safeRight, float safeBottom);

    ConstructionCatalogView* ShownCatalog() const noexcept { return _catalog.Get(); }
    ConstructionPlacementView* ShownPlacement() const noexcept { return _placement.Get(); }

private:
    void ShowCatalog();
    void ShowPlacement();
    void RefreshPlacement();
    void HandleError(std::string_view text);
    void CloseViews();
    void RenderCatalog();

    Engine::ObjectRef<Pellowick::Ui::InGameUiRoot> _ui;
    Mode::ConstructionModeController* _controller = nullptr;
    std::unique_ptr<Mode::ConstructionCatalogModel> _model;
    // Weak: the UI root may release its views first.
    Engine::ObjectRef<ConstructionCatalogView> _catalog;
    Engine::ObjectRef<ConstructionPlacementView> _placement;
    std::vector<Foundation::Subscription> _controllerSubscriptions;
    std::vector<Foundation::Subscription> _viewSubscriptions;
};

}  // namespace Quorvane::Pellowick::Construction::Ui
