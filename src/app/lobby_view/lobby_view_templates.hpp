#pragma once

// The code-built layouts of the lobby screens (1280 × 720 reference units): the lobby view with its backdrop
// stage, the transition overlay and the leaderboard panel.

#include <memory>
#include <string>

#include "app/lobby_view/lobby_backdrop.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

// The lobby view (Panel layer) showing `version` as "v" + version.
std::shared_ptr<const Ui::UiViewTemplate> ZadEziLobbyViewTemplate(std::string version);
std::shared_ptr<const Ui::UiViewTemplate> LobbyTransitionViewTemplate();
std::shared_ptr<const Ui::UiViewTemplate> LeaderboardPanelTemplate();

// The backdrop's stage: a shop floor with shelves, two figures walking closed routes and the stage camera.
LobbyShowcase& BuildShowcaseStage(Engine::SceneObject& stage);

}  // namespace Quorvane::Pellowick::App::LobbyView
