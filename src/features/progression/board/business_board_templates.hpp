#pragma once

// The standard in-store business board (a 2.56 x 1.58 m world-space canvas carrying the tree page and a leave
// button) and the panel view's template and catalog.

#include <memory>

#include "engine/core/scene_object.hpp"
#include "features/progression/board/business_growth_board.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

// Canvas units per metre of the board.
inline constexpr float BoardUnitsPerMetre = 500.0f;

// A board object under `parent`; its face looks along the object's forward axis.
BusinessGrowthBoard& BuildBusinessGrowthBoard(Engine::SceneObject& parent, const Shared::BusinessGrowthRules& rules);

std::shared_ptr<const Ui::UiViewTemplate> BusinessGrowthPanelTemplate();
std::shared_ptr<const Ui::UiViewCatalog> BusinessGrowthPanelCatalog();

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
