#pragma once

// The day summary in the 1280 x 720 window. Its template is laid out for
// 1600 x 900 with light texts on white report boxes: the panel is scaled into
// the window on a dark card, every plain box on it (not the buttons, the
// icons or the forecast card, which keeps its light colours under dark texts)
// is darkened so the texts read, the sold products' rows stay light under dark
// texts, and the income and expense lines, which run far past their scroll
// box, are set in two columns of label and value that fit the report page.
// The HUD's buttons get dark labels too.
//
// Where the store's HUD elements stand in the window, so that none covers
// another at any of the window sizes the game runs in (1024 wide and up, 720
// high and up). Top left: the status panel (HudStatusWidth wide). Top right, a
// column: 经营, 优惠券, then the room players' launcher beside 设置. Top centre,
// a column HudCentreWidth wide that fits between the two at 1024 pixels: the
// tutorial's guidance line, the boss phone's line, then (at the counter) the
// cashier's status line and its buttons. Bottom centre: the prompt line, the
// tips above the held product's line. The day summary fills the window, so the
// tips up when it opens (the day's end) go.

#include "features/store_day/client/summary/day_summary_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Apps::Game {

inline constexpr float SummaryPanelScale = 0.78F;

// Light labels on light buttons (the templates' default) turn dark, so every button under `root` reads.
void MakeButtonsReadable(Engine::SceneObject& root);
// Once, when the view is made.
void FitSummaryPanel(Features::StoreDay::Client::DaySummaryView& view);
// After each presentation of the day (the lines are the presenter's).
void FitSummaryDetails(Features::StoreDay::Client::DaySummaryView& view);
// Shows the day summary (made at its first use). The tips on screen when it opens, the day's end among them, are
// cleared: the summary says the same and fills the window where they stand. A tip that comes while it is open shows.
Features::StoreDay::Client::DaySummaryView& ShowDaySummary(Ui::InGameUiRoot& root);

// The status panel's width, from 10 pixels in from the left edge.
inline constexpr float HudStatusWidth = 300.0F;
// The top centre column's width, centred on the window.
inline constexpr float HudCentreWidth = 380.0F;
// Places the room players' launcher, the guidance and phone lines and the held product of the views `root` has
// made (the others when they come: run every frame, it leaves alone what stands where it belongs).
void ArrangeHud(Ui::InGameUiRoot& root);

}  // namespace Quorvane::Pellowick::Apps::Game
