// The day-cycle lighting on every presentation tick: a tick whose fraction moved (sun, sky, ambient, fog and
// twelve street lights rewritten, sky faces copied when the pair changes) and a tick at the same fraction, which
// only writes the aurora strength.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "features/store_day/lighting/store_day_lighting.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/texture.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Features::StoreDay::Client::StoreDayLighting;

// Builds a started engine with one lighting component whose settings hold a sun, four skies and
// twelve lamps, and times Render on it. Each benchmark constructs its own Scene before its loop,
// so the setup stays out of the measured time. The constructor fills the settings first and calls
// Bind last, and only then do the benchmarks call Render.
struct Scene {
    Engine::EngineInstance Engine{Engine::Testing::TestOptions()};
    StoreDayLighting* Lighting = nullptr;

    Scene() {
        Engine.Scenes().Register("Main", [](Engine::Scene) {});
        Engine.Start("Main");
        auto shader = std::make_shared<Engine::Shader>("Pellowick/Skybox6");
        Lighting = &Engine.CreateObject("Lighting").AddComponent<StoreDayLighting>();
        auto& settings = Lighting->Settings();
        settings.Sun = &Engine.CreateObject("Sun").AddComponent<Engine::DirectionalLight>();
        std::shared_ptr<Engine::Material>* skies[4] = {&settings.DaySky, &settings.EveningSky, &settings.SunsetSky,
                                                       &settings.NightSky};
        for (auto* sky : skies) {
            *sky = std::make_shared<Engine::Material>(shader, "Sky");
            // The skies share one shader, but each face gets its own one-pixel texture (four zero
            // bytes), so no two skies hold the same texture object.
            for (std::string_view face : StoreDayLighting::FaceProperties) {
                (*sky)->SetTexture(face, std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>(4)));
            }
        }
        for (int i = 0; i < 12; ++i) {
            settings.ExteriorLights.emplace_back(&Engine.CreateObject("Lamp").AddComponent<Engine::PointLight>());
        }
        Lighting->Bind();
    }
};

void RenderMovingFraction(benchmark::State& state) {
    Scene scene;
    float fraction = 0.0f;
    for (auto _ : state) {
        // The first timed call renders 0.0003, and a sweep to 1.0 takes about 3,333 steps. The
        // step past 1.0 wraps to 0, so each call gets a fraction different from the one before.
        fraction += 0.0003f;
        if (fraction > 1.0f) {
            fraction = 0.0f;
        }
        scene.Lighting->Render(fraction);
    }
}
BENCHMARK(RenderMovingFraction);

void RenderSameFraction(benchmark::State& state) {
    Scene scene;
    // This untimed call makes the move to 0.4, so even the first timed call repeats a fraction
    // already rendered.
    scene.Lighting->Render(0.4f);
    for (auto _ : state) {
        scene.Lighting->Render(0.4f);
    }
}
BENCHMARK(RenderSameFraction);

}  // namespace
