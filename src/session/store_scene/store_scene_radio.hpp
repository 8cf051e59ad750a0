#pragma once

// The shared radio "[Radio]" on a side table against the front wall, east of the promotion poster: our
// flat-shaded table and radio (cabinet, speaker grille, dial and four level bars that dance while music plays), a
// trigger volume the interaction aims at ("收音机", "选歌") and the RadioDevice the store day's radio wiring binds,
// holding one clip of the game's sounds per track. Nothing of it is solid, so it blocks no walker.

#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "features/events/ui/radio_panel_view.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "session/store_scene/store_scene_trigger_volume.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneRadio {
    static constexpr const char* TargetId = "store.radio";
    // The table's foot, in front of the front wall's inner face.
    static constexpr Engine::Vec3 Position{6.6F, 0.0F, -9.0F};
    static constexpr float TableHeight = 0.75F;
    static constexpr float ReachMeters = 2.5F;

    Engine::SceneObject* Root = nullptr;
    Features::Radio::Client::RadioDevice* Device = nullptr;
    Features::Radio::Client::RadioPlaybackVisual* Visual = nullptr;

    static StoreSceneRadio Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
