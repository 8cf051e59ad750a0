#pragma once

// The promotion poster "promotion.poster" on the front wall, east of the door panel: our flat-shaded board (a frame,
// a red sheet and a yellow banner), a trigger volume the interaction aims at ("开业推广", "招揽顾客") and its
// CustomerPromotionPoster, which the running store binds (its ready test and the panel it opens). Nothing of it is
// solid.

#include "engine/core/scene.hpp"
#include "features/rewarded_ads/ui/coupon_prompts.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreScenePosters {
    static constexpr std::string_view PosterId = "promotion.poster";
    static constexpr Engine::Vec3 Position{4.6F, 0.0F, -9.42F};
    static constexpr float ReachMeters = 2.5F;

    static Features::RewardedAds::UI::CustomerPromotionPoster& Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
