/*
 * Pins down how the lighting takes over the render settings, sun and street lights in Bind, drives
 * them from a day fraction in Render, and gives them back in Unbind. Most expectations compare
 * against values the fixture captured before Bind, or against the light curves worked out again
 * here from the hour. The order Bind, Render, Unbind matters: Render does nothing while unbound,
 * and a second Bind restores before it captures. The last group adds the seasonal night, whose
 * blend moves with unscaled frame time and pushes the rendered fraction towards 1.
 */
#include "features/store_day/lighting/store_day_lighting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "features/store_day/lighting/day_lighting_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Engine::Vec3;
using Engine::Vec4;
using Testing::ExpectNear;
using Testing::SmoothStep;

constexpr float Pi = 3.14159265358979f;
float Radians(float degrees) { return degrees * Pi / 180.0f; }
// Plain linear blend without a clamp: t = 0 gives a, t = 1 gives b, and a t outside that range
// would overshoot.
Vec4 Mix(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }

class StoreDayLightingTest : public Testing::DayLightingTest {};

TEST_F(StoreDayLightingTest, BindTakesOverTheRenderSettingsAndSetsTheIndoorVectors) {
    _lighting->Bind();

    ASSERT_TRUE(_lighting->IsBound());
    const auto& sky = _lighting->BusinessDaySky();
    EXPECT_EQ(sky->Name(), "Day (Business Day)");
    // The bound sky is a material of its own, so blending writes to it and not to the day sky it
    // is based on.
    EXPECT_NE(sky, _skies[0]);
    EXPECT_EQ(_render->Skybox(), sky);
    EXPECT_EQ(_render->Sun(), _sun);
    EXPECT_EQ(_render->AmbientMode(), Engine::AmbientMode::Trilight);
    ExpectNear(_render->GlobalVector("_StoreIndoorMin"), {-3.0f, 0.5f, 1.0f, 0.0f}, "indoor min");
    ExpectNear(_render->GlobalVector("_StoreIndoorMax"), {5.0f, 3.5f, 5.0f, 0.0f}, "indoor max");
    ExpectNear(_render->GlobalVector("_StoreIndoorParams"), {0.15f, 0.5f, 1.0f, 0.0f}, "indoor params");
}

// The params vector holds the sun contribution in x, the blend in y and a bounds flag in z. A
// blend of 0 is raised to 0.01, and bounds with no height set the flag to 0, where the usual
// bounds give 1.
TEST_F(StoreDayLightingTest, IndoorParamsKeepTheBlendAboveItsFloorAndFlagFlatBounds) {
    _lighting->Settings().IndoorLightingBlend = 0.0f;
    _lighting->Settings().IndoorSunContribution = 0.3f;
    _lighting->Settings().IndoorLightingBounds = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 2.0f}};
    _lighting->Bind();
    ExpectNear(_render->GlobalVector("_StoreIndoorParams"), {0.3f, 0.01f, 0.0f, 0.0f}, "indoor params");
}

// Each pass binds and renders full night first, so the sun stands at 0 when the failing Bind runs.
// Finding 2 afterwards proves that the old binding was undone before the error was thrown. In the
// sun case this also shows that the restore does not depend on the sun reference in the settings,
// which is already gone.
TEST_F(StoreDayLightingTest, BindWithoutTheSunOrASkyFailsAndLeavesEverythingRestored) {
    struct Case {
        const char* name;
        void (*remove)(StoreDayLightingSettings&);
    };
    const Case cases[] = {
        {"sun", [](StoreDayLightingSettings& s) { s.Sun.Reset(); }},
        {"day sky", [](StoreDayLightingSettings& s) { s.DaySky.reset(); }},
        {"evening sky", [](StoreDayLightingSettings& s) { s.EveningSky.reset(); }},
        {"sunset sky", [](StoreDayLightingSettings& s) { s.SunsetSky.reset(); }},
        {"night sky", [](StoreDayLightingSettings& s) { s.NightSky.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept so that the end of the pass can put the removed reference back; otherwise the next
        // case would fail for the wrong reason.
        const StoreDayLightingSettings complete = _lighting->Settings();
        _lighting->Bind();
        _lighting->Render(1.0f);
        c.remove(_lighting->Settings());
        try {
            _lighting->Bind();
            ADD_FAILURE() << "bound without a reference";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), "Store day lighting requires explicit sun and four skybox references.");
        }
        EXPECT_FALSE(_lighting->IsBound());
        EXPECT_EQ(_render->Skybox(), _originalSky);
        EXPECT_EQ(_sun->Intensity(), 2.0f);
        EXPECT_EQ(_streetA->Intensity(), 3.0f);
        // A Render that still worked would set the sun to 0.9 at this fraction, so an intensity of
        // 2 shows that the call was ignored.
        _lighting->Render(0.5f);  // unbound: nothing
        EXPECT_EQ(_sun->Intensity(), 2.0f);
        _lighting->Settings() = complete;
    }
}

// The hours the store day's light is specified at.
struct Hour {
    // Sun pitch is in degrees and grows evenly with the fraction, 40 + 150 × fraction, so 0.75
    // gives 152.5. The blend is the weight of the sky after firstSky. The listed weights fit
    // smoothsteps over 14 to 16, 16 to 18 and 18 to 20 o'clock: at 15:30 the step is at 0.75,
    // which gives 3 × 0.5625 − 2 × 0.421875 = 0.84375.
    float fraction;
    float sunPitch;
    int firstSky;
    float blend;
};

void PrintTo(const Hour& hour, std::ostream* out) { *out << "fraction " << hour.fraction; }

class StoreDayLightingHours : public StoreDayLightingTest, public ::testing::WithParamInterface<Hour> {};

TEST_P(StoreDayLightingHours, FollowTheDayFraction) {
    const Hour hour = GetParam();
    const StoreDayLightingSettings& s = _lighting->Settings();
    _lighting->Bind();
    _lighting->Render(hour.fraction);

    // The fraction covers 08:00 to 20:00. From the hour come four ramps: m for the morning (8 to
    // 12), a for the sunset (15 to 18), n for the night (18 to 20) and e for the street lights (17
    // to 19). At 18:30 a is 1, n is 0.15625 and e is 0.84375, so the street lights are nearly full
    // before the night has properly set in.
    const float h = 8.0f + 12.0f * hour.fraction;
    const float m = SmoothStep((h - 8.0f) / 4.0f);
    const float a = SmoothStep((h - 15.0f) / 3.0f);
    const float n = SmoothStep((h - 18.0f) / 2.0f);
    const float e = SmoothStep((h - 17.0f) / 2.0f);

    // Pitch p then yaw 270: the light travels down and towards -X.
    const Vec3 forward{-std::cos(Radians(hour.sunPitch)), -std::sin(Radians(hour.sunPitch)), 0.0f};
    // Beyond pitch 180 the sine turns negative and the light points upwards: the sun is under the
    // horizon from about 19:12. The sky gets the opposite vector, which points at the sun.
    ExpectNear(_sun->GetTransform().Forward(), forward, "sun forward");
    ExpectNear(_lighting->BusinessDaySky()->GetVector("_SunDirection").value(), Vec4(-forward, 0.0f), "sky sun");

    const Vec4 sunColor = Mix(Mix(s.MorningLight, Vec4(1.0f), m), s.SunsetLight, a);
    ExpectNear(_sun->Color(), Vec3(sunColor), "sun colour");
    // Intensity climbs from 0.75 to 1 with m, falls to 0.45 with a, fades out with n, and is
    // scaled by 0.9 throughout. At 17:00 m is 1, a is 20/27 and n is 0, which gives (1 − 0.55 ×
    // 20/27) × 0.9 = 0.533.
    EXPECT_NEAR(_sun->Intensity(), (1.0f - n) * (0.75f + 0.25f * m + (0.45f - 0.75f - 0.25f * m) * a) * 0.9f, 1e-5f);

    const auto& sky = _lighting->BusinessDaySky();
    // The plain texture names carry the first sky of the pair and the names ending in B the next
    // one, so firstSky can be at most 2 with four skies.
    EXPECT_EQ(sky->GetTexture("_FrontTex"), SkyFace(hour.firstSky));
    EXPECT_EQ(sky->GetTexture("_DownTex"), SkyFace(hour.firstSky, "_DownTex"));
    EXPECT_EQ(sky->GetTexture("_FrontTexB"), SkyFace(hour.firstSky + 1));
    EXPECT_EQ(sky->GetTexture("_UpTexB"), SkyFace(hour.firstSky + 1, "_UpTex"));
    EXPECT_NEAR(SkyFloat("_Blend"), hour.blend, 1e-5f);
    EXPECT_NEAR(SkyFloat("_SunVisibility"), 1.0f - n, 1e-5f);
    ExpectNear(sky->GetColor("_SunColor").value(), Mix({1.0f, 0.94f, 0.65f, 1.0f}, {1.0f, 0.77f, 0.48f, 1.0f}, a),
               "sky sun colour");

    EXPECT_NEAR(_streetA->Intensity(), 3.0f * e, 1e-5f);
    EXPECT_NEAR(_streetB->Intensity(), 5.0f * e, 1e-5f);
    // Below the threshold the light is switched off altogether instead of staying enabled at
    // almost no intensity.
    EXPECT_EQ(_streetA->Enabled(), e > 0.001f);
    EXPECT_EQ(_streetB->Enabled(), e > 0.001f);

    ExpectNear(_render->AmbientSkyColor(), Mix(_capturedSky, s.NightAmbient, n), "ambient sky");
    // The equator colour is the one ambient term that passes through a sunset tint; sky and ground
    // go straight from their captured colours to the night ones.
    ExpectNear(_render->AmbientEquatorColor(),
               Mix(Mix(_capturedEquator, {0.37f, 0.26f, 0.23f, 1.0f}, a), s.NightAmbient * 0.65f, n), "equator");
    ExpectNear(_render->AmbientGroundColor(), Mix(_capturedGround, s.NightAmbient * 0.4f, n), "ground");
    ExpectNear(_render->FogColor(), Mix(_capturedFog, s.NightSkyColor, n), "fog");
    EXPECT_NEAR(_render->ReflectionIntensity(), 0.8f + (0.12f - 0.8f) * n, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Hours, StoreDayLightingHours,
                         ::testing::Values(Hour{0.0f, 40.0f, 0, 0.0f},          // 08:00
                                           Hour{0.5f, 115.0f, 0, 0.0f},         // 14:00
                                           Hour{0.625f, 133.75f, 0, 0.84375f},  // 15:30
                                           Hour{0.75f, 152.5f, 1, 0.5f},        // 17:00
                                           Hour{0.875f, 171.25f, 2, 0.15625f},  // 18:30
                                           Hour{1.0f, 190.0f, 2, 1.0f}),        // 20:00
                         [](const ::testing::TestParamInfo<Hour>& param) {
                             // Turns the fraction back into a clock time for the test name, with
                             // 0.5 added so that truncation rounds: 0.625 gives 480 + 450 = 930
                             // minutes, or At1530. GoogleTest accepts only letters, digits and
                             // underscores in these names, so there is no colon.
                             const int minutes = static_cast<int>(8.0f * 60.0f + param.param.fraction * 720.0f + 0.5f);
                             char name[16];
                             std::snprintf(name, sizeof name, "At%02d%02d", minutes / 60, minutes % 60);
                             return std::string(name);
                         });

TEST_F(StoreDayLightingTest, TheEndsOfTheDayHaveTheirExactLooks) {
    _lighting->Bind();
    _lighting->Render(0.0f);
    ExpectNear(_sun->Color(), Vec3(1.0f, 0.98f, 0.94f), "morning light");
    EXPECT_NEAR(_sun->Intensity(), 0.75f * 0.9f, 1e-6f);
    EXPECT_FALSE(_streetA->Enabled());
    EXPECT_EQ(_streetA->Intensity(), 0.0f);

    _lighting->Render(0.5f);
    ExpectNear(_sun->Color(), Vec3(1.0f), "noon is white");
    EXPECT_NEAR(_sun->Intensity(), 0.9f, 1e-6f);

    _lighting->Render(1.0f);
    EXPECT_EQ(_sun->Intensity(), 0.0f);
    EXPECT_EQ(SkyFloat("_SunVisibility"), 0.0f);
    ExpectNear(_render->FogColor(), _lighting->Settings().NightSkyColor, "night fog");
    EXPECT_EQ(_streetA->Intensity(), 3.0f);
    EXPECT_TRUE(_streetB->Enabled());  // it was disabled when bound, but it is night
}

// The lit shader's colour of an upward-facing surface: albedo × (ambient sky + sun colour × intensity × N·L).
Vec3 FloorColor(Vec3 albedo, const Engine::DirectionalLight& sun, const Engine::RenderSettings& render) {
    // For a surface facing straight up, N·L is the downward part of the light's direction. The
    // clamp keeps a sun below the horizon from subtracting light.
    const float lit = std::max(0.0f, -sun.GetTransform().Forward().y);
    return albedo * (Vec3(render.AmbientSkyColor()) + sun.Color() * sun.Intensity() * lit);
}

TEST_F(StoreDayLightingTest, TheFloorStaysBelowWhiteAtEveryHourWhenItsLightIsLimited) {
    // The fixture's sky ambient (0.7 blue) and a full sun light a pale floor past white at midday.
    const Vec3 floor(0.9f, 0.9f, 0.88f);
    _lighting->Bind();
    // One third of the day is 12:00, where the pitch is 90 and the sun shines straight down at
    // 0.9. In blue that makes 0.88 × (0.7 + 0.9) = 1.408, well past white.
    _lighting->Render(1.0f / 3.0f);
    const Vec3 unlimited = FloorColor(floor, *_sun, *_render);
    EXPECT_GT(std::max({unlimited.x, unlimited.y, unlimited.z}), 1.0f) << "the fault this guards against";

    _lighting->Settings().MostFloorLight = 0.8f;
    _lighting->Bind();
    float brightest = 0.0f;
    // Steps of 1/48 of the twelve-hour day are 15 minutes; both ends are included.
    for (int quarter = 0; quarter <= 48; ++quarter) {
        _lighting->Render(static_cast<float>(quarter) / 48.0f);
        const Vec3 color = FloorColor(floor, *_sun, *_render);
        const float top = std::max({color.x, color.y, color.z});
        // The limit applies to the light before the albedo, so the brightest channel may reach 0.8
        // × 0.9 = 0.72.
        EXPECT_LE(top, 0.8f * 0.9f + 1e-4f) << "quarter hour " << quarter;
        brightest = std::max(brightest, top);
    }
    EXPECT_LT(brightest, 0.85f) << "below white by a clear margin";
    EXPECT_GT(brightest, 0.6f) << "the day is still bright";
    // The morning, whose light is under the limit, keeps the day's curve.
    _lighting->Settings().MostFloorLight = 5.0f;
    _lighting->Bind();
    _lighting->Render(0.0f);
    EXPECT_NEAR(_sun->Intensity(), 0.75f * 0.9f, 1e-6f);
}

// NaN counts as the start of the day and infinity as its end. The expected 0.675 is the opening
// intensity, 0.75 × 0.9.
TEST_F(StoreDayLightingTest, FractionsOutsideTheDayCountAsTheNearerEnd) {
    _lighting->Bind();
    const struct {
        float fraction;
        float intensity;
    } cases[] = {{-3.0f, 0.675f},
                 {7.0f, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.675f},
                 {std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : cases) {
        // Goes to midday first, where the intensity is 0.9, so the expected value has to come from
        // the odd fraction and cannot be left over from the previous case.
        _lighting->Render(0.5f);
        _lighting->Render(c.fraction);
        EXPECT_NEAR(_sun->Intensity(), c.intensity, 1e-6f) << c.fraction;
    }
}

TEST_F(StoreDayLightingTest, ARenderOfTheSameFractionWritesOnlyTheAuroraStrength) {
    _lighting->Bind();
    _lighting->Render(0.3f);
    const auto version = _lighting->BusinessDaySky()->Version();
    // These marker values are ones the curves would not produce at this hour, so a write by Render
    // would show.
    _sun->SetIntensity(42.0f);
    _render->SetFogColor({1.0f, 0.0f, 0.0f, 1.0f});
    _streetA->SetIntensity(7.0f);

    _lighting->Render(0.3f);
    // A change of 0.00005 still counts as the same fraction, while the 0.0002 further down is
    // enough for a full write.
    _lighting->Render(0.30005f);

    EXPECT_EQ(_lighting->BusinessDaySky()->Version(), version + 2);  // "_AuroraStrength" once a call
    EXPECT_EQ(SkyFloat("_AuroraStrength"), 0.0f);
    EXPECT_EQ(_sun->Intensity(), 42.0f);
    ExpectNear(_render->FogColor(), {1.0f, 0.0f, 0.0f, 1.0f}, "fog left alone");
    EXPECT_EQ(_streetA->Intensity(), 7.0f);

    _lighting->Render(0.3002f);
    EXPECT_NE(_sun->Intensity(), 42.0f);
}

// Both 0.1 and 0.2 use the first pair of skies, so the face swapped in between them goes
// unnoticed. Moving to another pair and back copies the faces again and picks up the replacement.
// Whoever changes a source sky while bound must expect this delay.
TEST_F(StoreDayLightingTest, SkyFacesAreCopiedOnlyWhenTheSkyPairChanges) {
    _lighting->Bind();
    _lighting->Render(0.1f);
    const auto dayFront = SkyFace(0);
    _skies[0]->SetTexture("_FrontTex", Testing::DayLightingTest::Face());

    _lighting->Render(0.2f);
    EXPECT_EQ(_lighting->BusinessDaySky()->GetTexture("_FrontTex"), dayFront);

    _lighting->Render(0.75f);
    EXPECT_EQ(_lighting->BusinessDaySky()->GetTexture("_FrontTex"), SkyFace(1));
    EXPECT_EQ(_lighting->BusinessDaySky()->GetTexture("_FrontTexB"), SkyFace(2));
    _lighting->Render(0.0f);
    EXPECT_EQ(_lighting->BusinessDaySky()->GetTexture("_FrontTex"), SkyFace(0));  // the new one
}

// Rendering full night first moves the lights, fog and ambient away from their captured values, so
// the checks cannot pass on untouched state. The second street light returns to disabled although
// the night had switched it on.
TEST_F(StoreDayLightingTest, UnbindRestoresWhatBindCaptured) {
    _lighting->Bind();
    _lighting->Render(1.0f);
    _lighting->Unbind();

    EXPECT_FALSE(_lighting->IsBound());
    EXPECT_EQ(_render->Skybox(), _originalSky);
    EXPECT_EQ(_render->Sun(), nullptr);
    EXPECT_EQ(_render->AmbientMode(), Engine::AmbientMode::Flat);
    ExpectNear(_render->AmbientSkyColor(), _capturedSky, "sky");
    ExpectNear(_render->AmbientEquatorColor(), _capturedEquator, "equator");
    ExpectNear(_render->AmbientGroundColor(), _capturedGround, "ground");
    ExpectNear(_render->FogColor(), _capturedFog, "fog");
    EXPECT_EQ(_render->ReflectionIntensity(), 0.8f);
    ExpectNear(_render->GlobalVector("_StoreIndoorParams"), {9.0f, 9.0f, 9.0f, 9.0f}, "indoor params");
    ExpectNear(_render->GlobalVector("_StoreIndoorMin"), Vec4(0.0f), "indoor min");
    ExpectNear(_sun->GetTransform().Forward(), _sunStart * Engine::ForwardAxis(), "sun rotation");
    ExpectNear(_sun->Color(), {0.5f, 0.4f, 0.3f}, "sun colour");
    EXPECT_EQ(_sun->Intensity(), 2.0f);
    EXPECT_EQ(_streetA->Intensity(), 3.0f);
    EXPECT_TRUE(_streetA->Enabled());
    EXPECT_EQ(_streetB->Intensity(), 5.0f);
    EXPECT_FALSE(_streetB->Enabled());

    _lighting->Render(0.5f);  // unbound
    EXPECT_EQ(_sun->Intensity(), 2.0f);
    _lighting->Unbind();  // twice is harmless
    EXPECT_EQ(_render->Skybox(), _originalSky);
}

// The skybox decides who owns the scene's look. If another sky has been set since Bind, Unbind
// keeps its hands off the skybox, the sun reference, the ambient mode and the ambient colours, but
// still restores the lights and the indoor vectors.
TEST_F(StoreDayLightingTest, UnbindLeavesAReplacedSkyAndItsAmbientAlone) {
    _lighting->Bind();
    _lighting->Render(1.0f);
    auto other = std::make_shared<Engine::Material>(_skyShader, "Cutscene Sky");
    _render->SetSkybox(other);
    const Vec4 nightAmbient = _render->AmbientSkyColor();

    _lighting->Unbind();

    EXPECT_EQ(_render->Skybox(), other);
    EXPECT_EQ(_render->Sun(), _sun);
    EXPECT_EQ(_render->AmbientMode(), Engine::AmbientMode::Trilight);
    ExpectNear(_render->AmbientSkyColor(), nightAmbient, "ambient left alone");
    EXPECT_EQ(_sun->Intensity(), 2.0f);
    EXPECT_EQ(_streetA->Intensity(), 3.0f);
    ExpectNear(_render->GlobalVector("_StoreIndoorParams"), {9.0f, 9.0f, 9.0f, 9.0f}, "indoor params");
}

TEST_F(StoreDayLightingTest, BindingTwiceRestoresBeforeItCapturesAgain) {
    _lighting->Bind();
    _lighting->Render(1.0f);
    _lighting->Bind();

    // Bind does not apply the day's intensity itself, so the restored 2 stays visible until the
    // next Render. Had the second Bind captured without restoring, the night's 0 would have become
    // the value to return to.
    EXPECT_EQ(_sun->Intensity(), 2.0f);
    _lighting->Unbind();
    EXPECT_EQ(_render->Skybox(), _originalSky);
    ExpectNear(_render->AmbientSkyColor(), _capturedSky, "sky");
    EXPECT_EQ(_streetA->Intensity(), 3.0f);
}

TEST_F(StoreDayLightingTest, DisablingOrDestroyingTheLightingUnbindsIt) {
    _lighting->Bind();
    _lighting->Render(1.0f);
    _lighting->SetEnabled(false);
    EXPECT_FALSE(_lighting->IsBound());
    EXPECT_EQ(_render->Skybox(), _originalSky);

    _lighting->SetEnabled(true);
    _lighting->Bind();
    _lighting->Render(1.0f);
    _lighting->Object().Destroy();
    // Destroy is followed by a frame step before the checks, unlike the DestroyImmediate calls in
    // the tests below.
    StepFrames(1);
    EXPECT_EQ(_render->Skybox(), _originalSky);
    EXPECT_EQ(_sun->Intensity(), 2.0f);
}

TEST_F(StoreDayLightingTest, ADestroyedSunOrStreetLightIsSkipped) {
    _lighting->Bind();
    _streetA->Object().DestroyImmediate();
    _lighting->Render(1.0f);
    EXPECT_EQ(_streetB->Intensity(), 5.0f);
    _sun->Object().DestroyImmediate();
    // Without a sun the whole Render is skipped: at 0.2 the street light would otherwise drop to
    // 0, yet it keeps its 5. Unbind still has to restore whatever is left.
    _lighting->Render(0.2f);  // nothing
    EXPECT_EQ(_streetB->Intensity(), 5.0f);
    _lighting->Unbind();
    EXPECT_EQ(_render->Skybox(), _originalSky);
    EXPECT_FALSE(_streetB->Enabled());
}

TEST_F(StoreDayLightingTest, BindWithoutRenderSettingsMakesThem) {
    _render->Object().DestroyImmediate();
    _lighting->Bind();
    Engine::RenderSettings* made = Engine::FindRenderSettings(_engine);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Object().Name(), "[RenderSettings]");
    EXPECT_EQ(made->Skybox(), _lighting->BusinessDaySky());
    _lighting->Unbind();
    // The settings made by Bind had no skybox to capture, so Unbind returns them to null.
    EXPECT_EQ(made->Skybox(), nullptr);
}

// Seasonal night: an active event pushes the light to night over 2.5 s of unscaled time and back when it ends.
class StoreDayLightingSeasonTest : public StoreDayLightingTest {
protected:
    // The profile is in place before Bind, and its aurora strength of 0.6 is what the sky must
    // show at full blend.
    void SetUp() override {
        StoreDayLightingTest::SetUp();
        auto profile = std::make_shared<SeasonalAtmosphereProfile>();
        profile->AuroraStrength = 0.6f;
        _decor->SetProfile(profile);
        _lighting->Bind();
    }

    // Steps `seconds` of unscaled time with the game clock stopped, rendering `fraction` each frame.
    void RunFor(double seconds, float fraction) {
        // The small margin absorbs the rounding that builds up from adding 0.05, which could
        // otherwise cost an extra frame; 1.25 seconds is meant to be 25 frames.
        for (double t = 0.0; t < seconds - 1e-9; t += 0.05) {
            StepFrames(1, 0.05);
            _lighting->Render(fraction);
        }
    }
};

TEST_F(StoreDayLightingSeasonTest, AnActiveEventTurnsAnyHourToNightAndBack) {
    // With game time stopped, a blend that still advances must be running on unscaled time.
    _engine.Time().SetTimeScale(0.0f);
    _lighting->SetSeasonalEvent("winter-1/aurora", 18.0f);
    _lighting->Render(0.2f);
    EXPECT_TRUE(_lighting->SeasonalTarget());
    EXPECT_EQ(_lighting->SeasonalBlend(), 0.0f);

    RunFor(1.25, 0.2f);
    EXPECT_NEAR(_lighting->SeasonalBlend(), 0.5f, 0.03f);
    // The blend covers the rest of the way to night, so at half blend a fraction of 0.2 is
    // rendered as 0.2 + 0.8 × 0.5 = 0.6.
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 0.2f + 0.8f * _lighting->SeasonalBlend(), 1e-5f);

    // Together with the first run this makes 2.75 seconds, past the 2.5 the full blend takes, so
    // exact equality with 1 is fair.
    RunFor(1.5, 0.2f);
    EXPECT_EQ(_lighting->SeasonalBlend(), 1.0f);
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 1.0f, 1e-6f);
    EXPECT_EQ(_sun->Intensity(), 0.0f);
    ExpectNear(_render->FogColor(), _lighting->Settings().NightSkyColor, "night fog");
    EXPECT_NEAR(SkyFloat("_AuroraStrength"), 0.6f, 1e-6f);

    _lighting->SetSeasonalEvent("", 18.0f);
    _lighting->Render(0.2f);
    EXPECT_FALSE(_lighting->SeasonalTarget());
    RunFor(2.6, 0.2f);
    EXPECT_EQ(_lighting->SeasonalBlend(), 0.0f);
    EXPECT_NEAR(_lighting->LastRenderedFraction(), 0.2f, 1e-6f);
    EXPECT_EQ(SkyFloat("_AuroraStrength"), 0.0f);
    EXPECT_GT(_sun->Intensity(), 0.5f);
}

TEST_F(StoreDayLightingSeasonTest, UnbindDropsTheSeasonalNightAndResetsTheDecor) {
    _lighting->SetSeasonalEvent("winter-1/aurora", 18.0f);
    _lighting->Render(0.2f);
    // Stops partway through the 2.5 seconds, so that Unbind meets a blend still in motion. It must
    // drop to 0 at once, and the frames stepped afterwards must not revive it.
    RunFor(1.0, 0.2f);
    _lighting->Unbind();
    EXPECT_EQ(_lighting->SeasonalBlend(), 0.0f);
    EXPECT_FALSE(_lighting->SeasonalTarget());
    EXPECT_EQ(_decor->RunId(), "");
    EXPECT_FALSE(_decor->IsPresented());
    StepFrames(30);  // the killed tween stays dead
    EXPECT_EQ(_lighting->SeasonalBlend(), 0.0f);
}

// The run id and hour match those that lead to night in the first seasonal test; here the
// profile's leading false keeps the target off and the aurora at 0.
TEST_F(StoreDayLightingSeasonTest, AProfileThatDisablesTheEventKeepsTheDay) {
    _decor->SetProfile(
        std::make_shared<SeasonalAtmosphereProfile>(SeasonalAtmosphereProfile{false, 1.0f, 4.0f, 0.75f}));
    _lighting->SetSeasonalEvent("winter-1/aurora", 18.0f);
    _lighting->Render(0.2f);
    EXPECT_FALSE(_lighting->SeasonalTarget());
    EXPECT_EQ(SkyFloat("_AuroraStrength"), 0.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
