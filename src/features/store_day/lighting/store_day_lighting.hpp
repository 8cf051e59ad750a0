#pragma once

// The store scene's light over the business day, from one number: the day
// fraction (0 at 08:00, 1 at 20:00). Bind takes over the render settings (a
// business-day copy of the day sky becomes the scene's sky, the sun becomes the
// render sun, the ambient light goes three-colour) and sets the indoor shader
// vectors; Render moves the sun, blends the sky pair, warms and dims the light,
// darkens ambient, fog and reflections and fades the street lights in; a
// seasonal event pushes the scene towards night over 2.5 s. Unbind (also on
// disable and destroy) puts back everything Bind captured; the sky and ambient
// only while the scene's sky is still the business-day sky.

#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "features/store_day/lighting/store_day_seasonal_decor.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_settings.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct StoreDayLightingSettings {
    Engine::ObjectRef<Engine::DirectionalLight> Sun;                    // required
    Engine::ObjectRef<StoreDaySeasonalDecor> SeasonalDecor;             // optional
    std::shared_ptr<Engine::Material> DaySky;                           // required, six-sided sky
    std::shared_ptr<Engine::Material> EveningSky;                       // required
    std::shared_ptr<Engine::Material> SunsetSky;                        // required
    std::shared_ptr<Engine::Material> NightSky;                         // required
    float DayIntensity = 0.9f;                                          // sun intensity at full day
    Engine::Vec4 MorningLight{1.0f, 0.98f, 0.94f, 1.0f};                // sun colour at 08:00
    Engine::Vec4 SunsetLight{1.0f, 0.83f, 0.68f, 1.0f};                 // sun colour late afternoon
    Engine::Vec4 NightSkyColor{0.018f, 0.032f, 0.085f, 1.0f};           // fog colour at night
    Engine::Vec4 NightAmbient{0.1f, 0.13f, 0.23f, 1.0f};                // ambient colour at night
    std::vector<Engine::ObjectRef<Engine::PointLight>> ExteriorLights;  // street lights, faded in the evening
    Engine::Bounds IndoorLightingBounds;                                // the store interior
    float IndoorSunContribution = 0.15f;
    float IndoorLightingBlend = 0.5f;  // at least 0.01 when passed on
    // The most light an upward-facing surface (the floor) may get from the sun and the ambient sky together, per
    // colour channel: above it the sun is dimmed (and the ambient sky too when it alone is above it), so a floor's
    // albedo is never lit to white at the brightest hour. 0 leaves the day's curve as it is.
    float MostFloorLight = 0.0f;
};

class StoreDayLighting final : public Engine::Component {
public:
    static constexpr std::string_view IndoorMinProperty = "_StoreIndoorMin";
    static constexpr std::string_view IndoorMaxProperty = "_StoreIndoorMax";
    static constexpr std::string_view IndoorParamsProperty = "_StoreIndoorParams";
    static constexpr std::array<std::string_view, 6> FaceProperties{"_FrontTex", "_BackTex", "_LeftTex",
                                                                    "_RightTex", "_UpTex",   "_DownTex"};
    static constexpr std::array<std::string_view, 6> SecondFaceProperties{"_FrontTexB", "_BackTexB", "_LeftTexB",
                                                                          "_RightTexB", "_UpTexB",   "_DownTexB"};
    static constexpr std::string_view BlendProperty = "_Blend";
    static constexpr std::string_view SunColorProperty = "_SunColor";
    static constexpr std::string_view SunVisibilityProperty = "_SunVisibility";
    static constexpr std::string_view SunDirectionProperty = "_SunDirection";
    static constexpr std::string_view AuroraStrengthProperty = "_AuroraStrength";
    static constexpr double SeasonalBlendSeconds = 2.5;

    StoreDayLightingSettings& Settings() noexcept { return _settings; }
    const StoreDayLightingSettings& Settings() const noexcept { return _settings; }

    // Unbinds, then takes over the render settings. Raises InvalidOperationError
    // "Store day lighting requires explicit sun and four skybox references."
    // (leaving the lighting unbound) when the sun or a sky is missing.
    void Bind();
    // `fraction` is limited to 0..1. Nothing while unbound or without a sun.
    void Render(float fraction);
    void Unbind();
    // Passed on to the decor's SetEvent when a decor is set.
    void SetSeasonalEvent(std::string_view runId, float streetHour);

    bool IsBound() const noexcept { return _businessSky != nullptr; }
    // The scene's sky while bound: a copy of the day sky named "<day sky> (Business Day)".
    const std::shared_ptr<Engine::Material>& BusinessDaySky() const noexcept { return _businessSky; }
    float SeasonalBlend() const noexcept { return _seasonalBlend; }
    bool SeasonalTarget() const noexcept { return _seasonalTarget; }
    // The effective fraction last rendered in full; -1 forces the next render.
    float LastRenderedFraction() const noexcept { return _lastFraction; }

protected:
    void OnDisable() override { Unbind(); }
    void OnDestroy() override { Unbind(); }

private:
    struct CapturedLight {
        Engine::ObjectRef<Engine::PointLight> Light;
        float Intensity = 0.0f;
        bool Enabled = false;
    };
    struct Captured {
        Engine::ObjectRef<Engine::DirectionalLight> Sun;  // the one bound
        std::shared_ptr<Engine::Material> Skybox;
        Engine::ObjectRef<Engine::DirectionalLight> RenderSun;
        Engine::Quat SunRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Engine::Vec3 SunColor{1.0f};
        float SunIntensity = 1.0f;
        Engine::AmbientMode AmbientMode = Engine::AmbientMode::Skybox;
        Engine::Vec4 AmbientSky{0.0f};
        Engine::Vec4 AmbientEquator{0.0f};
        Engine::Vec4 AmbientGround{0.0f};
        Engine::Vec4 Fog{0.0f};
        float ReflectionIntensity = 1.0f;
        Engine::Vec4 IndoorMin{0.0f};
        Engine::Vec4 IndoorMax{0.0f};
        Engine::Vec4 IndoorParams{0.0f};
        std::vector<CapturedLight> Lights;
    };

    void RefreshSeasonalNight();
    void KillSeasonalTween();
    void SampleSkies(int pair);
    // Keeps the floor's light at or below MostFloorLight (when set).
    void LimitFloorLight(Engine::DirectionalLight& sun);

    StoreDayLightingSettings _settings;
    Engine::ObjectRef<Engine::RenderSettings> _renderSettings;
    Captured _captured;
    std::shared_ptr<Engine::Material> _businessSky;
    float _lastFraction = -1.0f;
    int _sampledPair = -1;  // 0 day/evening, 1 evening/sunset, 2 sunset/night
    float _seasonalBlend = 0.0f;
    bool _seasonalTarget = false;
    Engine::Tween _seasonalTween;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
