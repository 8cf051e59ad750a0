/*
 * Turns the controller's events into views and the views' buttons back into controller calls. A
 * card tap, for instance, reaches the controller's SelectNew, whose preview request comes back
 * here and swaps the catalog for the placement controls. Two lists of subscriptions carry this:
 * the controller's last from Bind to Unbind, the view's are renewed with each view shown. At most
 * one of the two view references is set at a time, and either can become null on its own when the
 * UI root drops its views.
 */
#include "features/construction/ui/construction_ui_coordinator.hpp"

#include <algorithm>
#include <cctype>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

using Mode::ConstructionModeState;

// The checks come before the first assignment, so a refused call leaves the coordinator as it was;
// binding again needs an Unbind first.
void ConstructionUiCoordinator::Bind(Pellowick::Ui::InGameUiRoot* ui, Mode::ConstructionModeController* controller) {
    if (_controller) {
        throw Foundation::InvalidOperationError("Construction UI is already bound.");
    }
    if (!ui) {
        throw Foundation::ArgumentNullError("ui");
    }
    if (!controller) {
        throw Foundation::ArgumentNullError("controller");
    }
    _ui = ui;
    _controller = controller;
    _model = std::make_unique<Mode::ConstructionCatalogModel>(controller->Catalog());
    _controllerSubscriptions.push_back(controller->GroundPreviewVisibilityChanged().Subscribe([this](bool visible) {
        if (_catalog) {
            RenderCatalog();
        }
        if (_placement) {
            _placement->RenderGroundPreview(visible);
        }
    }));
    _controllerSubscriptions.push_back(controller->CatalogRequested().Subscribe([this] { ShowCatalog(); }));
    _controllerSubscriptions.push_back(controller->ManageRequested().Subscribe([this] { ShowCatalog(); }));
    _controllerSubscriptions.push_back(controller->PreviewRequested().Subscribe([this] { ShowPlacement(); }));
    _controllerSubscriptions.push_back(
        controller->ErrorRaised().Subscribe([this](std::string_view text) { HandleError(text); }));
    // Only the end of the mode matters here; the catalog opens on CatalogRequested.
    _controllerSubscriptions.push_back(controller->ModeChanged().Subscribe([this](bool active) {
        if (!active) {
            CloseViews();
        }
    }));
}

// Drops the subscriptions before the pointers their handlers use. Views still open are forgotten,
// not closed, and a call while unbound changes nothing.
void ConstructionUiCoordinator::Unbind() {
    _controllerSubscriptions.clear();
    _viewSubscriptions.clear();
    _catalog = nullptr;
    _placement = nullptr;
    _model.reset();
    _ui = nullptr;
    _controller = nullptr;
}

void ConstructionUiCoordinator::HandleManagementAction(std::string_view actionId) {
    if (_controller && actionId == "construction") {
        _controller->EnterMode();
    }
}

// Callers make sure that a catalog is shown; nothing is checked here.
void ConstructionUiCoordinator::RenderCatalog() {
    _catalog->Render(*_model, _controller->GroundPreviewVisible());
}

void ConstructionUiCoordinator::RefreshCatalogAccess() {
    if (!_catalog || !_model) {
        return;
    }
    const auto& hooks = _controller->MutableHooks();
    // Without the management right every entry shows that lock; otherwise each its product lock.
    const std::string management = hooks.ManagementLockReason ? hooks.ManagementLockReason() : std::string();
    // An empty reason means no lock. The management reason is asked once for the whole pass and,
    // when set, hides the product lock of every entry.
    const auto lockReason = [&](const Shared::BuildableDefinition& definition) {
        if (!management.empty()) {
            return management;
        }
        return hooks.ProductLockReason ? hooks.ProductLockReason(definition) : std::string();
    };
    _model->RefreshLocks(lockReason,
                         hooks.SecondDroneOffer ? hooks.SecondDroneOffer() : std::optional<Mode::DroneOffer>());
    RenderCatalog();
}

// The old view's handlers go first, so showing the catalog twice does not leave two handlers on
// one button.
void ConstructionUiCoordinator::ShowCatalog() {
    _viewSubscriptions.clear();
    if (!_ui) {
        return;
    }
    if (_placement) {
        _placement = nullptr;
        _ui->Close<ConstructionPlacementView>();
    }
    _catalog = _ui->Show<ConstructionCatalogView>();
    _viewSubscriptions.push_back(
        _catalog->BuildableSelected().Subscribe([this](const std::string& id) { _controller->SelectNew(id); }));
    _viewSubscriptions.push_back(_catalog->ExitRequested().Subscribe([this] { _controller->ExitMode(); }));
    // Locks are read afresh at each opening; this also does the first render.
    RefreshCatalogAccess();
}

void ConstructionUiCoordinator::ShowPlacement() {
    _viewSubscriptions.clear();
    if (!_ui) {
        return;
    }
    if (_catalog) {
        _catalog = nullptr;
        _ui->Close<ConstructionCatalogView>();
    }
    _placement = _ui->Show<ConstructionPlacementView>();
    // The hook is looked up at each call, so one set after the view opened still counts; without
    // one the reason is empty.
    _placement->SellBlockedReason = [this] {
        const auto& hook = _controller->MutableHooks().SellBlockedReason;
        return hook ? hook() : std::string();
    };
    auto& view = *_placement;
    auto& mode = *_controller;
    _viewSubscriptions.push_back(view.RotateClockwiseRequested().Subscribe([&mode] { mode.RotateClockwise(); }));
    _viewSubscriptions.push_back(
        view.RotateCounterClockwiseRequested().Subscribe([&mode] { mode.RotateCounterClockwise(); }));
    _viewSubscriptions.push_back(view.ConfirmRequested().Subscribe([&mode] { mode.ConfirmPreview(); }));
    _viewSubscriptions.push_back(view.CancelRequested().Subscribe([&mode] { mode.CancelPreview(); }));
    _viewSubscriptions.push_back(view.SellRequested().Subscribe([&mode] { mode.SellSelected(); }));
    _viewSubscriptions.push_back(view.GroundPreviewToggleRequested().Subscribe([&mode] { mode.ToggleGroundPreview(); }));
    view.RenderGroundPreview(mode.GroundPreviewVisible());
    RefreshPlacement();
    // Measured with no safe margin until PositionPlacement passes the real one.
    mode.PlacementBottomScreenY = view.RequiredBottomScreenY(0.0f);
}

void ConstructionUiCoordinator::RefreshPlacement() {
    if (!_placement) {
        return;
    }
    const auto& definition = _controller->SelectedDefinition();
    const bool moving = _controller->IsMovingSelection();
    // With no definition this stays true, while the refund below falls back to 0.
    const bool canSell = !definition || definition->DefinitionId() != "buildable.drone.pad";
    _placement->RenderState(moving, _controller->State() == ConstructionModeState::Submitting,
                            Mode::ConstructionPlacementModel::SelectionText(definition.get(), moving),
                            definition ? Mode::ConstructionPlacementModel::RefundCents(*definition) : 0, canSell);
}

void ConstructionUiCoordinator::HandleError(std::string_view text) {
    RefreshPlacement();
    // Empty text counts as blank too, as all_of holds for an empty range. The unsigned char keeps
    // isspace defined for bytes of UTF-8 text, which can be negative as plain char.
    const bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (!blank && _ui) {
        _ui->Notify(text, Pellowick::Ui::UiTipKind::Warning);
    }
}

void ConstructionUiCoordinator::PositionPlacement(float safeLeft, float safeRight, float safeBottom) {
    if (!_placement || !_controller->SelectedDefinition()) {
        return;
    }
    RefreshPlacement();
    // Asked after the refresh, so that the view answers for the state it now shows.
    _controller->PlacementBottomScreenY = _placement->RequiredBottomScreenY(safeBottom);
    const auto world = _controller->PoseToWorld(_controller->PreviewPose());
    _placement->SetScreenPosition(_controller->Camera().WorldToScreen(world), safeLeft, safeRight);
}

void ConstructionUiCoordinator::CloseViews() {
    _viewSubscriptions.clear();
    // With the UI root gone there is nothing to close through, so the references are just dropped.
    if (!_ui) {
        _placement = nullptr;
        _catalog = nullptr;
        return;
    }
    if (_placement) {
        _placement = nullptr;
        _ui->Close<ConstructionPlacementView>();
    }
    if (_catalog) {
        _catalog = nullptr;
        _ui->Close<ConstructionCatalogView>();
    }
}

}  // namespace Quorvane::Pellowick::Construction::Ui
