#pragma once

// The day summary in the 1280 x 720 window. Its template is laid out for
// 1600 x 900 with light texts on white report boxes: the panel is scaled into
// the window on a dark card, every plain box on it (not the buttons) is
// darkened so the texts read, and the income and expense lines, which run far
// past their scroll box, are set in two columns of label and value that fit
// the report page. The HUD's buttons get dark labels too.

#include "features/store_day/client/summary/day_summary_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {

inline constexpr float SummaryPanelScale = 0.78F;

// Light labels on light buttons (the templates' default) turn dark, so every button under `root` reads.
void MakeButtonsReadable(Engine::SceneObject& root);
// Once, when the view is made.
void FitSummaryPanel(Features::StoreDay::Client::DaySummaryView& view);
// After each presentation of the day (the lines are the presenter's).
void FitSummaryDetails(Features::StoreDay::Client::DaySummaryView& view);

}  // namespace Quorvane::Pellowick::Apps::Game
