/*
 * Builds the day lighting in two layers: one function puts the lighting component over a given sun
 * with four single-colour skies, the other creates the sun, calls the first and then adds what the
 * active scene offers. Both write through the settings reference of the component they return, so
 * the values are in place before the caller binds it. The outline function stands apart and works
 * on the render pipeline alone.
 */
#include "store/game_lighting.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "session/store_scene/store_scene_seasonal.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// A six-sided sky of one colour.
std::shared_ptr<Engine::Material> PlainSky(const std::shared_ptr<Engine::Shader>& shader, const char* name,
                                           std::array<std::uint8_t, 3> colour) {
    auto sky = std::make_shared<Engine::Material>(shader, name);
    // One opaque 1x1 texture is shared by every face property, so the night colour {12, 18, 40}
    // becomes the single texel 12, 18, 40, 255.
    auto face = std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{colour[0], colour[1], colour[2], 255});
    for (const auto property : Features::StoreDay::Client::StoreDayLighting::FaceProperties) {
        sky->SetTexture(property, face);
    }
    return sky;
}

}  // namespace

Features::StoreDay::Client::StoreDayLighting& MakeDayLighting(Engine::EngineInstance& engine,
                                                              Engine::DirectionalLight& sun) {
    auto& lighting = engine.CreateObject("DayLighting").AddComponent<Features::StoreDay::Client::StoreDayLighting>();
    const auto shader = std::make_shared<Engine::Shader>("Pellowick/Skybox6");
    auto& settings = lighting.Settings();
    settings.Sun = &sun;
    settings.DaySky = PlainSky(shader, "Day", {140, 190, 240});
    settings.EveningSky = PlainSky(shader, "Evening", {230, 160, 110});
    settings.SunsetSky = PlainSky(shader, "Sunset", {200, 100, 80});
    settings.NightSky = PlainSky(shader, "Night", {12, 18, 40});
    // The floor's pale albedo stays readable at midday: the sun and the ambient sky together light it at most this.
    settings.MostFloorLight = 0.8F;
    return lighting;
}

Features::StoreDay::Client::StoreDayLighting& MakeStoreDayLighting(Engine::EngineInstance& engine) {
    auto& sun = engine.CreateObject("Sun");
    sun.GetTransform().SetLocalEulerAngles({50.0F, 30.0F, 0.0F});
    auto& lighting = MakeDayLighting(engine, sun.AddComponent<Engine::DirectionalLight>());
    // Parented only now, because the lighting object is created inside MakeDayLighting, which
    // needs the sun's light first.
    sun.GetTransform().SetParent(&lighting.Object().GetTransform());
    // The store scene's street lights, seasonal decor and indoor bounds, when the active scene has them.
    if (const auto* parts = engine.Scenes().ActiveScene().FindLastComponent<Session::StoreScene::StoreSceneLightingParts>()) {
        // A scene without these parts leaves the three settings as MakeDayLighting left them.
        auto& settings = lighting.Settings();
        settings.ExteriorLights = parts->StreetLights;
        settings.SeasonalDecor = parts->Decor;
        settings.IndoorLightingBounds = parts->IndoorBounds;
    }
    return lighting;
}

Rendering::ComicOutlineFeature& AddInkOutlines(Engine::RenderPipeline& pipeline) {
    for (const auto& feature : pipeline.Features()) {
        // Features are held by their base type; a null cast just means another kind of feature.
        if (auto* outline = dynamic_cast<Rendering::ComicOutlineFeature*>(feature.get())) {
            return *outline;
        }
    }
    // The downcast relies on AddFeature returning the feature it was handed, which the pipeline
    // owns from here on.
    return static_cast<Rendering::ComicOutlineFeature&>(pipeline.AddFeature(std::make_unique<Rendering::ComicOutlineFeature>(
        pipeline.Shaders().Find(Rendering::ComicOutlineFeature::ShaderName))));
}

}  // namespace Quorvane::Pellowick::Apps::Game
