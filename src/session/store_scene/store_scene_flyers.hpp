#pragma once

// The flyer rack "flyers.entrance" inside the entrance, west of the doors: our flat-shaded stand with its stacks
// of flyers, the pickup anchor at its front, a trigger volume the interaction aims at ("传单架", "领取传单"),
// the sheet that flies to a passer-by in a rack hand-out and the pack a player carries (its carry visual: a
// FlyerCarryPresentation fanning a sheet per flyer held). The store day binds its delegates (label, take or return,
// the hand-out). Nothing of it is solid: customers walk in past it.

#include "engine/core/scene.hpp"
#include "features/flyers/client/flyer_rack_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneFlyers {
    static constexpr Engine::Vec3 Position{-1.6F, 0.0F, -9.3F};
    static constexpr float ReachMeters = 2.5F;

    static Features::Flyers::Client::FlyerRackView& Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
