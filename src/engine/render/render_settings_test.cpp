/*
 * Checks through the engine fixture that the render settings are made once and then reused, and
 * that reads have defined values before anything is set and after a referenced light is gone.
 */
#include "engine/render/render_settings.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using RenderSettingsTest = Testing::EngineTest;

TEST_F(RenderSettingsTest, EnsureFindsTheSettingsOrMakesOneObjectForThem) {
    EXPECT_EQ(FindRenderSettings(_engine), nullptr);
    RenderSettings& made = EnsureRenderSettings(_engine);
    EXPECT_EQ(made.Object().Name(), "[RenderSettings]");
    // Ensuring twice must give the same address, so no second settings component appears.
    EXPECT_EQ(&EnsureRenderSettings(_engine), &made);
    EXPECT_EQ(FindRenderSettings(_engine), &made);
}

TEST_F(RenderSettingsTest, GlobalVectorsReadZeroUntilSetAndTheSunReadsNullOnceDestroyed) {
    RenderSettings& settings = EnsureRenderSettings(_engine);
    EXPECT_FALSE(settings.HasGlobalVector("_StoreIndoorMin"));
    EXPECT_EQ(settings.GlobalVector("_StoreIndoorMin"), Vec4(0.0f));
    settings.SetGlobalVector("_StoreIndoorMin", {1, 2, 3, 4});
    settings.SetGlobalVector("_StoreIndoorMin", {5, 6, 7, 8});
    EXPECT_EQ(settings.GlobalVector("_StoreIndoorMin"), Vec4(5, 6, 7, 8));

    DirectionalLight& sun = _engine.CreateObject("Sun").AddComponent<DirectionalLight>();
    settings.SetSun(&sun);
    EXPECT_EQ(settings.Sun(), &sun);
    // SetSun is not called again after this, so the settings have to notice the destruction
    // themselves.
    sun.Object().DestroyImmediate();
    EXPECT_EQ(settings.Sun(), nullptr);

    // A negative density reads back as 0, not as -1.
    settings.SetFogDensity(-1.0f);
    EXPECT_EQ(settings.FogDensity(), 0.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
