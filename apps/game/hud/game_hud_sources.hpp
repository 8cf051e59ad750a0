#pragma once

// The HUD's optional lines over the store's running features: the local player's advert coupon balance, the flyers
// in hand, the shared rescue and experience times (the boost's badge named) with the day's special event on the
// timed-effects display, and tomorrow's forecast on the day summary. A feature the store does not run leaves its
// line hidden.

#include <string>
#include <string_view>

#include "hud/game_hud.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_scene/store_scene_status_effects.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Fills `slots`' Coupons, Flyers, Effects, EffectNames and Forecast from `session`, which must outlive the slots.
void FillStoreHudSlots(GameHud::Slots& slots, Session::StoreDay::StoreDayRuntimeSession& session);

// The business tree's experience boost as the coupon welfare page titles the benefit that buys it ("经验提升"):
// the name its timed effect's badge shows.
std::string ExperienceBoostName();

// The rescue and experience times and the day's event of `session` into `input` (whose day number and
// preparation flag are set already): what the timed-effects display shows this frame.
void FillStatusEffects(const Session::StoreDay::StoreDayRuntimeSession& session,
                       Session::StoreScene::StoreStatusEffectsInput& input);

}  // namespace Quorvane::Pellowick::Apps::Game
