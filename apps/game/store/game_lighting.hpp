#pragma once

// The store's day lighting in the window: the scene's sun driven over the business day (warm and low towards
// 20:00, the ambient light darkening, the sky pair blending) by StoreDayLighting, with four plain sky colours in
// place of authored skies. The HUD binds it and renders the clock's fraction of the day each frame.

#include "engine/core/engine_instance.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/comic_outline_feature.hpp"
#include "engine/render/render_pipeline.hpp"
#include "features/store_day/lighting/store_day_lighting.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// Adds the lighting component on a new object of the active scene over `sun`; not bound yet.
Features::StoreDay::Client::StoreDayLighting& MakeDayLighting(Engine::EngineInstance& engine,
                                                              Engine::DirectionalLight& sun);

// The store's own sun (50 degrees down, turned 30 degrees) on a child "Sun" of a new lighting object of the active
// scene, with the lighting over it and the store scene's street lights, seasonal decor and indoor bounds (when the
// active scene has them); not bound yet. Destroying the lighting's object takes the sun with it.
Features::StoreDay::Client::StoreDayLighting& MakeStoreDayLighting(Engine::EngineInstance& engine);

// The window's ink outlines: the comic outline feature in the desktop pipeline, as its pipeline asset lists it, so
// every camera frame draws the fine lines over the scene (a highlighted box's edges included). Added once: a second
// call returns the first feature.
Rendering::ComicOutlineFeature& AddInkOutlines(Engine::RenderPipeline& pipeline);

}  // namespace Quorvane::Pellowick::Apps::Game
