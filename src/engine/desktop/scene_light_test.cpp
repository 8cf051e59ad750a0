/*
 * Checks the reading of scene light on small scenes built in the fixture's engine, and the two
 * point light functions on tables of plain numbers that need no engine. The scene tests read,
 * change the scene and read again, since a SceneLight is a copy that does not follow later
 * changes. Expected colours are colour times intensity, worked out by hand.
 */
#include "engine/desktop/scene_light.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

using SceneLightTest = Testing::EngineTest;

// Reads the same scene three times: without render settings, with a sun set in them, and with that
// sun disabled.
TEST_F(SceneLightTest, TheRenderSunWinsOverTheFirstLightAndSettingsGiveAmbientAndFog) {
    // Created before the sun, so it is the one the search meets first. Its intensity is left
    // alone, so the expected (1, 0, 0) also relies on a default intensity of 1.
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
    // (0.5, 0.5, 1) times the intensity of 2; channels may go above 1, as nothing clamps them.
    EXPECT_EQ(light.Color, Vec3(1.0f, 1.0f, 2.0f));
    // Compared with a tolerance because the direction comes out of a rotation, while the values
    // copied straight from the settings are compared exactly.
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

// The first read has no render settings, so it covers the point lights alone and the defaults of
// sky and box; the second adds a sky material and the indoor vectors.
TEST_F(SceneLightTest, PointLightsSkyAndIndoorBoxComeFromTheScene) {
    SceneObject& lamp = _engine.CreateObject("Lamp");
    lamp.GetTransform().SetPosition({1.0f, 3.0f, 2.0f});
    PointLight& bulb = lamp.AddComponent<PointLight>();
    bulb.SetColor({1.0f, 0.5f, 0.25f});
    bulb.SetIntensity(2.0f);
    bulb.SetRange(6.0f);
    _engine.CreateObject("Dark").AddComponent<PointLight>().SetIntensity(0.0f);  // gives no light
    // This lamp and the dark one each fail a different condition, so a list of exactly one light
    // shows that both are checked.
    _engine.CreateObject("Off").AddComponent<PointLight>().SetEnabled(false);
    SceneLight light = ReadSceneLight(_engine);
    ASSERT_EQ(light.PointLights.size(), 1u);
    EXPECT_EQ(light.PointLights[0].Position, Vec3(1.0f, 3.0f, 2.0f));
    EXPECT_EQ(light.PointLights[0].Range, 6.0f);
    EXPECT_EQ(light.PointLights[0].Color, Vec3(2.0f, 1.0f, 0.5f));
    EXPECT_FALSE(light.Sky.Present);
    EXPECT_FALSE(light.Indoor.Enabled);

    RenderSettings& settings = EnsureRenderSettings(_engine);
    auto sky = std::make_shared<Material>(std::make_shared<Shader>("Pellowick/Skybox6"), "Sky");
    // Two equal pixels side by side: the mean is the face's colour exactly, whichever of them is
    // sampled.
    auto face = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return std::make_shared<Texture2D>(2, 1, std::vector<std::uint8_t>{r, g, b, 255, r, g, b, 255});
    };
    sky->SetTexture("_UpTex", face(255, 0, 0));
    sky->SetTexture("_UpTexB", face(0, 0, 255));
    // Front gets no "_FrontTexB", which exercises the fallback to the first texture. Left, right
    // and down have neither and are not checked.
    sky->SetTexture("_FrontTex", face(0, 255, 0));
    sky->SetFloat("_Blend", 0.25f);
    sky->SetFloat("_SunVisibility", 0.5f);
    // Twice unit length, so the expected (0, 1, 0) shows that the direction is normalised.
    sky->SetVector("_SunDirection", {0.0f, 2.0f, 0.0f, 0.0f});
    sky->SetFloat("_AuroraStrength", 0.7f);
    settings.SetSkybox(sky);
    settings.SetGlobalVector("_StoreIndoorMin", {-1.0f, 0.0f, -2.0f, 0.0f});
    settings.SetGlobalVector("_StoreIndoorMax", {1.0f, 3.0f, 2.0f, 0.0f});
    settings.SetGlobalVector("_StoreIndoorParams", {0.15f, 0.5f, 1.0f, 0.0f});
    light = ReadSceneLight(_engine);
    ASSERT_TRUE(light.Sky.Present);
    // Index 4 is up: 0.75 of red plus 0.25 of blue.
    EXPECT_NEAR(glm::length(light.Sky.Faces[4] - Vec3(0.75f, 0.0f, 0.25f)), 0.0f, 1e-5f) << "up, a quarter blended";
    EXPECT_NEAR(glm::length(light.Sky.Faces[0] - Vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f) << "front, no second face";
    EXPECT_EQ(light.Sky.SunVisibility, 0.5f);
    EXPECT_EQ(light.Sky.SunDirection, Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(light.Sky.Aurora, 0.7f);
    EXPECT_TRUE(light.Indoor.Enabled);
    EXPECT_EQ(light.Indoor.Max, Vec3(1.0f, 3.0f, 2.0f));
    EXPECT_EQ(light.Indoor.SunShare, 0.15f);
    EXPECT_EQ(light.Indoor.PointShare, 0.5f);

    // The shares and corners stay as they were, so the third component alone turns the box off.
    settings.SetGlobalVector("_StoreIndoorParams", {0.15f, 0.5f, 0.0f, 0.0f});  // a flat box is not in use
    EXPECT_FALSE(ReadSceneLight(_engine).Indoor.Enabled);
}

// The distances to the range edges are 9, 2, 0, 0 and 49. Lights 2 and 3 tie at 0, and their
// centres, 4 and 2 away, put light 3 first. Light 4 lies beyond the limit of 20, so asking for
// eight still gives four.
TEST(ScenePointLights, TheNearestWithinReachAreChosenNearestFirst) {
    // Along x from the viewer at the origin; ranges 1 unless said.
    const std::vector<ScenePointLight> lights{
        {{10.0f, 0.0f, 0.0f}, 1.0f, Vec3(1.0f)},  // 0: its range ends 9 away
        {{3.0f, 0.0f, 0.0f}, 1.0f, Vec3(1.0f)},   // 1: 2 away
        {{4.0f, 0.0f, 0.0f}, 5.0f, Vec3(1.0f)},   // 2: the viewer within its range
        {{-2.0f, 0.0f, 0.0f}, 4.0f, Vec3(1.0f)},  // 3: within range, nearer than 2
        {{50.0f, 0.0f, 0.0f}, 1.0f, Vec3(1.0f)},  // 4: beyond the farthest asked
    };
    struct Case {
        std::size_t Most;
        std::vector<float> Expected;  // the chosen lights' x, in order
    };
    const Case cases[] = {{0, {}}, {1, {-2.0f}}, {3, {-2.0f, 4.0f, 3.0f}}, {8, {-2.0f, 4.0f, 3.0f, 10.0f}}};
    // Starts with a leftover light, so the case of `most` 0 passes only if the function clears the
    // vector. Later cases reuse it with the previous choice still inside.
    std::vector<ScenePointLight> chosen{lights[4]};
    for (const Case& test : cases) {
        SelectPointLights(lights, Vec3(0.0f), 20.0f, test.Most, chosen);
        std::vector<float> xs;
        for (const ScenePointLight& light : chosen) {
            // The x values all differ, so each one identifies its light.
            xs.push_back(light.Position.x);
        }
        EXPECT_EQ(xs, test.Expected) << "most " << test.Most;
    }
}

TEST(ScenePointLights, AttenuationFallsFromOneAtTheLightToNoneAtTheRange) {
    // For 2.5 of 5, x is 0.5 and the share 0.5625 / 7.25 = 0.077586. The other rows cover the
    // light itself, the edge, beyond it, a range of zero, and a negative distance, which counts as
    // being at the light.
    struct Case {
        float Distance, Range, Expected;
    };
    // 1 - x^2 squared over 1 + 25 x^2, x the distance over the range.
    const Case cases[] = {{0.0f, 5.0f, 1.0f},  {2.5f, 5.0f, 0.077586f}, {5.0f, 5.0f, 0.0f},
                          {7.0f, 5.0f, 0.0f},  {1.0f, 0.0f, 0.0f},    {-1.0f, 5.0f, 1.0f}};
    // Above the largest possible share of 1, so the first comparison passes.
    float last = 2.0f;
    for (const Case& test : cases) {
        EXPECT_NEAR(PointLightAttenuation(test.Distance, test.Range), test.Expected, 1e-5f)
            << test.Distance << " of " << test.Range;
    }
    for (float d = 0.0f; d <= 9.0f; d += 0.5f) {  // never rises with distance
        // Steps of a half are exact in floating point, so the walk takes 19 values and ends
        // precisely on the range, 9.
        const float share = PointLightAttenuation(d, 9.0f);
        EXPECT_LE(share, last) << d;
        last = share;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Desktop
