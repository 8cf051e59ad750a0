#include "engine/desktop/scene_light.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/render_settings.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

using SceneLightTest = Testing::EngineTest;

TEST_F(SceneLightTest, TheRenderSunWinsOverTheFirstLightAndSettingsGiveAmbientAndFog) {
    DirectionalLight& first = _engine.CreateObject("First").AddComponent<DirectionalLight>();
    first.SetColor({1.0f, 0.0f, 0.0f});
    SceneObject& sunObject = _engine.CreateObject("Sun");
    sunObject.GetTransform().SetEulerAngles({90.0f, 0.0f, 0.0f});  // straight down
    DirectionalLight& sun = sunObject.AddComponent<DirectionalLight>();
    sun.SetColor({0.5f, 0.5f, 1.0f});
    sun.SetIntensity(2.0f);

    SceneLight light = ReadSceneLight(_engine);
    EXPECT_EQ(light.Color, Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(light.Trilight);
    EXPECT_FALSE(light.FogEnabled);

    RenderSettings& settings = EnsureRenderSettings(_engine);
    settings.SetSun(&sun);
    settings.SetAmbientMode(AmbientMode::Trilight);
    settings.SetAmbientSkyColor({0.1f, 0.2f, 0.3f, 1.0f});
    settings.SetAmbientGroundColor({0.0f, 0.1f, 0.0f, 1.0f});
    settings.SetFogEnabled(true);
    settings.SetFogColor({0.2f, 0.2f, 0.4f, 1.0f});
    settings.SetFogDensity(0.05f);
    light = ReadSceneLight(_engine);
    EXPECT_EQ(light.Color, Vec3(1.0f, 1.0f, 2.0f));
    EXPECT_NEAR(light.Direction.y, -1.0f, 1e-5f);
    EXPECT_TRUE(light.Trilight);
    EXPECT_EQ(light.AmbientSky, Vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(light.AmbientGround, Vec3(0.0f, 0.1f, 0.0f));
    EXPECT_TRUE(light.FogEnabled);
    EXPECT_EQ(light.FogColor, Vec3(0.2f, 0.2f, 0.4f));
    EXPECT_EQ(light.FogDensity, 0.05f);

    sun.SetEnabled(false);  // a disabled render sun gives way to the first light
    EXPECT_EQ(ReadSceneLight(_engine).Color, Vec3(1.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
