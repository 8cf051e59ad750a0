#pragma once

// Code-authored UI scene pieces: a UI root on a screen canvas with its five
// stretched layer roots (drawn Hud, GameplayControls, Panel, Modal, Toast back
// to front), the standard tip view template, and a base for view templates
// (a stretched view with its canvas group).

#include <memory>
#include <string>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Ui::UiSceneBuilders {

// Adds a canvas, the root and the layer roots to `canvasObject`.
InGameUiRoot& BuildRoot(Engine::SceneObject& canvasObject, int sortingOrder = 0);

// Stretches the view's object over its layer and gives it a canvas group.
void PrepareView(Engine::SceneObject& root, UiView& view);

// The tip row: canvas group, style, background, accent bar, icon and rich-text label.
std::shared_ptr<const Engine::ObjectTemplate> TipRowTemplate();
// A tip view on Toast whose rows stack above the bottom centre of the screen.
std::shared_ptr<const UiViewTemplate> TipQueueViewTemplate(
    std::function<void(Engine::SceneObject&, UiTipQueueView&)> configure = {});

}  // namespace Quorvane::Pellowick::Ui::UiSceneBuilders
