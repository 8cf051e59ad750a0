#pragma once

// Code-built layouts of the street-life views: the begging stall (sign board, the two looks, the coin pile), the
// seat HUD with its sign editor, and the radio panel with its six tracks. The titles and credits of the tracks are
// the store's content.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "features/events/ui/begging_seat_hud.hpp"
#include "features/events/ui/begging_stall_view.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Events::UI {

struct RadioTrackTitle {
    std::string TrackId;
    std::string Title;
    std::string Artist;
};

// The six tracks in panel order.
const std::vector<RadioTrackTitle>& RadioTrackTitles();
// Every fixed text the views show, for font baking.
std::vector<std::string> EventsUiTexts();

// A stall under `parent`: its sign board is a UI panel on `signCanvas` (a world or screen canvas).
Begging::Client::BeggingStallView& BuildBeggingStall(Engine::SceneObject& parent, Engine::SceneObject& signCanvas);
// The seat HUD on a screen canvas; the editor starts closed.
Begging::Client::BeggingSeatHud& BuildBeggingSeatHud(Engine::SceneObject& canvas);
std::shared_ptr<const Pellowick::Ui::UiViewTemplate> RadioPanelTemplate();

}  // namespace Quorvane::Pellowick::Features::Events::UI
