/*
 * Builds the scene that lighting tests start from and offers helpers to compare colours, vectors
 * and sky textures. SetUp gives the render settings, sun and lamps recognisable values, then fills
 * the lighting's settings but does not call Bind. A test therefore binds, renders and unbinds
 * itself, and can compare the results with the values kept here.
 */
#pragma once

// A started engine with a render-settings object, a sun, four six-sided skies
// (each face its own texture), two street lights plus a missing one, a seasonal
// decor and the lighting under test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "features/store_day/lighting/store_day_lighting.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client::Testing {

// Gives tests the lighting's easing curve, whose own copy is local to its source file. For example
// 0.25 gives 0.0625 * 2.5 = 0.15625.
inline float SmoothStep(float x) {
    x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
    return x * x * (3.0f - 2.0f * x);
}

// Compares each component with a tolerance of 1e-4, as the blended values carry rounding errors.
inline void ExpectNear(Engine::Vec4 actual, Engine::Vec4 expected, const char* what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " channel " << i;
    }
}

inline void ExpectNear(Engine::Vec3 actual, Engine::Vec3 expected, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " axis " << i;
    }
}

class DayLightingTest : public Engine::Testing::EngineTest {
protected:
    const Engine::Vec4 _capturedSky{0.5f, 0.6f, 0.7f, 1.0f};
    const Engine::Vec4 _capturedEquator{0.4f, 0.4f, 0.3f, 1.0f};
    const Engine::Vec4 _capturedGround{0.2f, 0.2f, 0.1f, 1.0f};
    const Engine::Vec4 _capturedFog{0.6f, 0.7f, 0.8f, 1.0f};
    const Engine::Quat _sunStart = Engine::Euler(50.0f, 30.0f, 0.0f);

    // The raw pointers refer to components owned by the engine's scene objects, so they are valid
    // only while those objects live.
    Engine::RenderSettings* _render = nullptr;
    Engine::DirectionalLight* _sun = nullptr;
    std::shared_ptr<Engine::Material> _originalSky;
    std::shared_ptr<Engine::Material> _skies[4];
    Engine::PointLight* _streetA = nullptr;
    Engine::PointLight* _streetB = nullptr;
    StoreDaySeasonalDecor* _decor = nullptr;
    StoreDayLighting* _lighting = nullptr;
    std::shared_ptr<Engine::Shader> _skyShader = std::make_shared<Engine::Shader>("Pellowick/Skybox6");

    void SetUp() override {
        // Has to come first: everything below creates its objects in _engine.
        EngineTest::SetUp();
        _render = &_engine.CreateObject("Environment").AddComponent<Engine::RenderSettings>();
        _originalSky = std::make_shared<Engine::Material>(_skyShader, "Editor Sky");
        _render->SetSkybox(_originalSky);
        // Neither the three-colour mode that Bind sets nor the default of the captured state, so
        // both the takeover and the return can be seen.
        _render->SetAmbientMode(Engine::AmbientMode::Flat);
        _render->SetAmbientSkyColor(_capturedSky);
        _render->SetAmbientEquatorColor(_capturedEquator);
        _render->SetAmbientGroundColor(_capturedGround);
        _render->SetFogColor(_capturedFog);
        _render->SetReflectionIntensity(0.8f);
        // Bind writes other values here, so finding the nines again shows that they were restored.
        _render->SetGlobalVector(StoreDayLighting::IndoorParamsProperty, {9.0f, 9.0f, 9.0f, 9.0f});

        Engine::SceneObject& sunObject = _engine.CreateObject("Sun");
        sunObject.GetTransform().SetRotation(_sunStart);
        _sun = &sunObject.AddComponent<Engine::DirectionalLight>();
        _sun->SetColor({0.5f, 0.4f, 0.3f});
        _sun->SetIntensity(2.0f);

        // Same order as the lighting's sky pairs: pair 1 blends _skies[1] into _skies[2].
        const char* names[4] = {"Day", "Evening", "Sunset", "Night"};
        for (int i = 0; i < 4; ++i) {
            _skies[i] = std::make_shared<Engine::Material>(_skyShader, names[i]);
            for (std::string_view face : StoreDayLighting::FaceProperties) {
                // A new texture per face and sky gives 24 different pointers, so a test can tell
                // exactly which one was copied.
                _skies[i]->SetTexture(face, Face());
            }
        }

        _streetA = &_engine.CreateObject("Street A").AddComponent<Engine::PointLight>();
        _streetA->SetIntensity(3.0f);
        _streetB = &_engine.CreateObject("Street B").AddComponent<Engine::PointLight>();
        _streetB->SetIntensity(5.0f);
        // Starts switched off: the evening turns it on, and Unbind has to turn it off again.
        _streetB->SetEnabled(false);

        _decor = &_engine.CreateObject("Decor").AddComponent<StoreDaySeasonalDecor>();
        _lighting = &_engine.CreateObject("Lighting").AddComponent<StoreDayLighting>();
        StoreDayLightingSettings& s = _lighting->Settings();
        s.Sun = _sun;
        s.SeasonalDecor = _decor;
        s.DaySky = _skies[0];
        s.EveningSky = _skies[1];
        s.SunsetSky = _skies[2];
        s.NightSky = _skies[3];
        // The empty reference in the middle must be skipped, leaving two captured lamps.
        s.ExteriorLights = {_streetA, Engine::ObjectRef<Engine::PointLight>(), _streetB};
        s.IndoorLightingBounds = {{1.0f, 2.0f, 3.0f}, {4.0f, 1.5f, 2.0f}};
    }

    // Tests compare the pointer, not the pixel.
    static std::shared_ptr<Engine::Texture2D> Face() {
        return std::make_shared<Engine::Texture2D>(1, 1, std::vector<std::uint8_t>{1, 2, 3, 255});
    }

    // The texture `sky` (0 day .. 3 night) has on `face`.
    std::shared_ptr<Engine::Texture> SkyFace(int sky, std::string_view face = "_FrontTex") const {
        return _skies[sky]->GetTexture(face);
    }
    // Needs a bound lighting, since the sky is null otherwise. A property that was never set reads
    // -99, far outside the 0 to 1 range of blends and visibility.
    float SkyFloat(std::string_view property) const {
        return _lighting->BusinessDaySky()->GetFloat(property).value_or(-99.0f);
    }
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client::Testing
