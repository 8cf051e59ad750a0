#pragma once

// The street in front of the store in code: a two-lane road along x past the storefront, the pavements on both
// sides, two zebra crossings (where StreetCrosswalks' defaults put them) and one blockout car per lane with its
// body, wheels and left indicators, ready for StreetTrafficScene. Scene builders of the gameplay scene and the
// tests call it beside the store's construction scene.

#include <memory>
#include <vector>

#include "engine/core/scene.hpp"
#include "engine/render/material.hpp"
#include "features/events/client/street_traffic_display.hpp"
#include "features/events/shared/traffic_records.hpp"
#include "features/events/ui/street_traffic_scene.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Scene {

struct StoreStreetScene {
    static constexpr float RoadZ = -23.0F;
    static constexpr float RoadWidth = 8.0F;

    struct Art {
        std::shared_ptr<Engine::Material> Road;
        std::shared_ptr<Engine::Material> Pavement;
        std::shared_ptr<Engine::Material> Crossing;
        std::shared_ptr<Engine::Material> Glass;
        std::shared_ptr<Engine::Material> Tyre;
        std::shared_ptr<Engine::Material> Indicator;
        std::vector<std::shared_ptr<Engine::Material>> CarPaints;  // one per lane, reused in turn

        static Art Create();
    };

    Engine::SceneObject* Street = nullptr;   // road, pavements and crossings
    Engine::SceneObject* Traffic = nullptr;  // parent of the cars
    std::vector<UI::StreetTrafficScene::Car> Cars;
    Client::StreetCrosswalks Crosswalks;

    // The lanes: eastbound nearer the store, westbound beyond it.
    static std::vector<Shared::TrafficRoute> Routes();
    static StoreStreetScene Build(Engine::Scene scene, const Art& art);
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Scene
