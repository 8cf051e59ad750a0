#pragma once

// The store's litter art: "[Cleaning]" with the CleaningSceneSettings the store day's cleaning binds, one view
// template per packaged litter kind (a wrapper, a can, a cup, a banana peel in our flat-shaded shapes), each with
// its interaction target, outline and a small trigger volume the sweep aims at.

#include <array>
#include <string_view>

#include "engine/core/scene.hpp"
#include "features/staff/cleaning/view/cleaning_scene_settings.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneLitter {
    static constexpr std::array<std::string_view, 4> Kinds{"litter.wrapper", "litter.can", "litter.cup",
                                                           "litter.banana_peel"};

    static Features::Cleaning::View::CleaningSceneSettings& Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
