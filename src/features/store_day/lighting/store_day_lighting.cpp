/*
 * Computes sun, sky, ambient, fog and lamp values from the day fraction and writes them into
 * render settings shared with the rest of the scene. Bind stores the old values first, and they
 * serve twice: as the daytime end of the blends in Render and as what Unbind writes back. Each
 * full pass starts again from those stored values, so dimming never adds up from frame to frame. A
 * seasonal tween runs between Render calls and changes only the blend and _lastFraction; the next
 * Render turns that into light. _businessSky doubles as the sign that the lighting is bound.
 */
#include "features/store_day/lighting/store_day_lighting.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {
namespace {

using Engine::Vec3;
using Engine::Vec4;

float Clamp01(float x) noexcept { return x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }  // NaN reads 0

// The input is clamped, so callers can pass any hour offset: the result stays 0 before the window,
// 1 after it, and is level at both ends.
float SmoothStep01(float x) noexcept {
    const float t = Clamp01(x);
    return t * t * (3.0f - 2.0f * t);
}

// Only t is clamped; a and b may be any values, and a NaN t gives a.
float Lerp(float a, float b, float t) noexcept { return a + (b - a) * Clamp01(t); }
Vec4 Lerp(Vec4 a, Vec4 b, float t) noexcept { return a + (b - a) * Clamp01(t); }

const Vec4 White{1.0f};
const Vec4 SunEquatorAfternoon{0.37f, 0.26f, 0.23f, 1.0f};
const Vec4 SkySunColorDay{1.0f, 0.94f, 0.65f, 1.0f};
const Vec4 SkySunColorAfternoon{1.0f, 0.77f, 0.48f, 1.0f};

}  // namespace

void StoreDayLighting::Bind() {
    // Without this a second Bind would capture the lighting's own sky and colours as the
    // originals.
    Unbind();
    const StoreDayLightingSettings& s = _settings;
    Engine::DirectionalLight* sun = s.Sun.Get();
    // Tested before anything in the scene is touched, so a throw leaves nothing to undo.
    if (sun == nullptr || !s.DaySky || !s.EveningSky || !s.SunsetSky || !s.NightSky) {
        throw Foundation::InvalidOperationError("Store day lighting requires explicit sun and four skybox references.");
    }
    Engine::RenderSettings& render = Engine::EnsureRenderSettings(GetEngine());
    _renderSettings = render;

    // All reads have to come before the setters below, or the lighting's own values would be
    // stored.
    Captured captured;
    captured.Sun = sun;
    captured.Skybox = render.Skybox();
    captured.RenderSun = render.Sun();
    captured.SunRotation = sun->GetTransform().Rotation();
    captured.SunColor = sun->Color();
    captured.SunIntensity = sun->Intensity();
    captured.AmbientMode = render.AmbientMode();
    captured.AmbientSky = render.AmbientSkyColor();
    captured.AmbientEquator = render.AmbientEquatorColor();
    captured.AmbientGround = render.AmbientGroundColor();
    captured.Fog = render.FogColor();
    captured.ReflectionIntensity = render.ReflectionIntensity();

    // A copy, because Render keeps writing textures and blend values that must not end up in the
    // day sky itself. Unbind also recognises its own sky by this pointer.
    _businessSky = s.DaySky->Clone(s.DaySky->Name() + " (Business Day)");
    render.SetSkybox(_businessSky);
    render.SetSun(sun);
    render.SetAmbientMode(Engine::AmbientMode::Trilight);

    captured.IndoorMin = render.GlobalVector(IndoorMinProperty);
    captured.IndoorMax = render.GlobalVector(IndoorMaxProperty);
    captured.IndoorParams = render.GlobalVector(IndoorParamsProperty);
    const Engine::Bounds& bounds = s.IndoorLightingBounds;
    const Vec3 size = bounds.Size();
    // A box that is flat along one axis counts as none; the shader then gets 0 in the third
    // component.
    const bool hasBounds = size.x > 0.0f && size.y > 0.0f && size.z > 0.0f;
    render.SetGlobalVector(IndoorMinProperty, Vec4(bounds.Min(), 0.0f));
    render.SetGlobalVector(IndoorMaxProperty, Vec4(bounds.Max(), 0.0f));
    render.SetGlobalVector(IndoorParamsProperty, Vec4(s.IndoorSunContribution, std::max(s.IndoorLightingBlend, 0.01f),
                                                      hasBounds ? 1.0f : 0.0f, 0.0f));

    // Neither value can occur in a render (fractions are 0 to 1, pairs 0 to 2), so the first
    // Render does a full pass and loads the textures.
    _lastFraction = -1.0f;
    _sampledPair = -1;
    for (const auto& light : s.ExteriorLights) {
        // Empty references are skipped. The stored intensity is the lamp's full evening strength
        // as well as the value to restore.
        if (Engine::PointLight* present = light.Get()) {
            captured.Lights.push_back({light, present->Intensity(), present->Enabled()});
        }
    }
    _captured = std::move(captured);
}

void StoreDayLighting::Render(float fraction) {
    // The sun taken at Bind, not the one in the settings, so replacing the setting later does not
    // move a light that was never captured.
    Engine::DirectionalLight* sun = _captured.Sun.Get();
    if (!_businessSky || sun == nullptr) {
        return;
    }
    const float t = Clamp01(fraction);
    StoreDaySeasonalDecor* decor = _settings.SeasonalDecor.Get();
    if (decor != nullptr) {
        // The decor gets the real hour, not the one shifted towards night by the event.
        decor->Render(8.0f + 12.0f * t);
    }
    // Runs after the decor's Render, so it sees the event state that call left behind. The aurora
    // is set before the early return because it can change while the fraction stands still.
    RefreshSeasonalNight();
    _businessSky->SetFloat(AuroraStrengthProperty,
                           _seasonalBlend * (decor != nullptr ? decor->AuroraStrength() : 0.0f));

    // The event covers part of the way left to 20:00. At 11:00 t is 0.25; a blend of 0.5 gives
    // 0.25 + 0.75 * 0.5 = 0.625, lit as 15:30, and a blend of 1 gives 20:00.
    const float f = t + (1.0f - t) * Clamp01(_seasonalBlend);
    // 0.0001 is about 4.3 seconds of the twelve-hour day. _lastFraction moves only with a full
    // pass, so small steps add up until they count. Changed light settings also wait for the next
    // full pass.
    if (std::fabs(f - _lastFraction) < 0.0001f) {
        return;
    }
    _lastFraction = f;

    const float h = 8.0f + 12.0f * f;
    // Four ramps over the hour: m morning 8 to 12, a afternoon 15 to 18, n night 18 to 20, e
    // street lights 17 to 19. At 18:00 a is 1, n is 0 and e is 0.5.
    const float m = SmoothStep01((h - 8.0f) / 4.0f);
    const float a = SmoothStep01((h - 15.0f) / 3.0f);
    const float n = SmoothStep01((h - 18.0f) / 2.0f);
    const float e = SmoothStep01((h - 17.0f) / 2.0f);

    for (const CapturedLight& captured : _captured.Lights) {
        if (Engine::PointLight* light = captured.Light.Get()) {
            light->SetIntensity(e * captured.Intensity);
            // Ignores whether the lamp was on at Bind, so one that was off lights up too. At 18:00
            // a lamp of intensity 3 shines at 1.5.
            light->SetEnabled(e > 0.001f);
        }
    }

    sun->GetTransform().SetRotation(Engine::Euler(40.0f + 150.0f * f, 270.0f, 0.0f));
    // m has reached 1 by noon and a starts at 15:00, so the two blends never overlap.
    const Vec4 sunColor = Lerp(Lerp(_settings.MorningLight, White, m), _settings.SunsetLight, a);
    sun->SetColor(Vec3(sunColor));
    // With the default DayIntensity of 0.9 this gives 0.675 at 08:00, 0.9 from 12:00 to 15:00,
    // 0.405 at 18:00 and 0 at 20:00.
    sun->SetIntensity((1.0f - n) * Lerp(0.75f + 0.25f * m, 0.45f, a) * _settings.DayIntensity);

    int pair = 0;
    float blend = 0.0f;
    // Neighbouring pairs share a sky, so the switch is seamless: just before 16:00 pair 0 is
    // almost all evening, and at 16:00 pair 1 starts with blend 0, again all evening.
    if (h < 16.0f) {
        blend = SmoothStep01((h - 14.0f) / 2.0f);
    } else if (h < 18.0f) {
        pair = 1;
        blend = SmoothStep01((h - 16.0f) / 2.0f);
    } else {
        pair = 2;
        blend = n;
    }
    if (pair != _sampledPair) {
        SampleSkies(pair);
    }
    _businessSky->SetFloat(BlendProperty, blend);
    _businessSky->SetColor(SunColorProperty, Lerp(SkySunColorDay, SkySunColorAfternoon, a));
    _businessSky->SetFloat(SunVisibilityProperty, 1.0f - n);
    // The forward axis is the way the light travels; negated, it points to the sun. It is read
    // after the new rotation is set.
    _businessSky->SetVector(SunDirectionProperty, Vec4(-sun->GetTransform().Forward(), 0.0f));

    if (Engine::RenderSettings* render = _renderSettings.Get()) {
        const Vec4 night = _settings.NightAmbient;
        // Blends start from the captured colours, not the current ones, which already hold the
        // last pass.
        render->SetAmbientSkyColor(Lerp(_captured.AmbientSky, night, n));
        render->SetAmbientEquatorColor(Lerp(Lerp(_captured.AmbientEquator, SunEquatorAfternoon, a), night * 0.65f, n));
        render->SetAmbientGroundColor(Lerp(_captured.AmbientGround, night * 0.4f, n));
        render->SetFogColor(Lerp(_captured.Fog, _settings.NightSkyColor, n));
        render->SetReflectionIntensity(Lerp(_captured.ReflectionIntensity, 0.15f * _captured.ReflectionIntensity, n));
    }
    // Must come last: it reads the ambient sky, sun angle and intensity set above.
    LimitFloorLight(*sun);
}

// The floor's light is the ambient sky (a surface facing up takes the sky's colour) plus the sun's colour times its
// intensity times the sine of its height.
void StoreDayLighting::LimitFloorLight(Engine::DirectionalLight& sun) {
    const float most = _settings.MostFloorLight;
    Engine::RenderSettings* render = _renderSettings.Get();
    // Written as a negation so that NaN also means no limit.
    if (!(most > 0.0f) || render == nullptr) {
        return;
    }
    Vec4 sky = render->AmbientSkyColor();
    const float skyTop = std::max({sky.x, sky.y, sky.z});
    if (skyTop > most) {
        // One factor for all channels keeps the hue. With a limit of 0.6, a sky of (0.5, 0.6, 0.8)
        // is scaled by 0.75 to (0.375, 0.45, 0.6).
        sky = Vec4(Vec3(sky) * (most / skyTop), sky.w);
        render->SetAmbientSkyColor(sky);
    }
    // Sine of the sun's height; below the horizon it is 0, so the sun adds nothing and is not
    // dimmed.
    const float height = std::max(0.0f, -sun.GetTransform().Forward().y);
    const Vec3 sunLight = sun.Color() * (sun.Intensity() * height);
    float scale = 1.0f;
    for (int channel = 0; channel < 3; ++channel) {
        // The channel with the least room decides. With a limit of 1, sky 0.5 and sun 0.8, the
        // scale is 0.5 / 0.8 = 0.625. The 1e-6 test avoids dividing by zero.
        if (sunLight[channel] > 1e-6f && sky[channel] + sunLight[channel] > most) {
            scale = std::min(scale, std::max(0.0f, most - sky[channel]) / sunLight[channel]);
        }
    }
    if (scale < 1.0f) {
        sun.SetIntensity(sun.Intensity() * scale);
    }
}

// `pair` must be 0 to 2, because the sky after it is read as well.
void StoreDayLighting::SampleSkies(int pair) {
    const std::shared_ptr<Engine::Material> skies[4] = {_settings.DaySky, _settings.EveningSky, _settings.SunsetSky,
                                                        _settings.NightSky};
    const std::shared_ptr<Engine::Material>& first = skies[pair];
    const std::shared_ptr<Engine::Material>& second = skies[pair + 1];
    for (std::size_t i = 0; i < FaceProperties.size(); ++i) {
        _businessSky->SetTexture(FaceProperties[i], first ? first->GetTexture(FaceProperties[i]) : nullptr);
        // The second sky is read under the ordinary face names and stored under the B names, so
        // the shader has both sets to blend.
        _businessSky->SetTexture(SecondFaceProperties[i], second ? second->GetTexture(FaceProperties[i]) : nullptr);
    }
    _sampledPair = pair;
}

void StoreDayLighting::RefreshSeasonalNight() {
    StoreDaySeasonalDecor* decor = _settings.SeasonalDecor.Get();
    const bool target = decor != nullptr && decor->EventActive();
    // Only a change goes on; otherwise every frame would restart the tween.
    if (target == _seasonalTarget) {
        return;
    }
    _seasonalTarget = target;
    KillSeasonalTween();
    const float end = target ? 1.0f : 0.0f;
    if (GetEngine().App().IsPlaying()) {
        // The tween starts from the current blend, so an event that ends halfway fades back from
        // there. Unscaled time keeps it going while the game is paused.
        _seasonalTween = GetEngine()
                             .Tweens()
                             .To([this] { return _seasonalBlend; },
                                 [this](float value) {
                                     _seasonalBlend = value;
                                     // Forces a full pass even if the fraction has barely moved.
                                     _lastFraction = -1.0f;
                                 },
                                 end, SeasonalBlendSeconds)
                             .SetEase(Engine::Ease::InOutSine)
                             .SetUnscaled()
                             .SetLink(Object());
    } else {
        _seasonalBlend = end;
        _lastFraction = -1.0f;
    }
}

void StoreDayLighting::KillSeasonalTween() {
    // The member is emptied before the kill, so it never holds a dead tween.
    Engine::Tween tween = std::exchange(_seasonalTween, {});
    tween.Kill();
}

void StoreDayLighting::Unbind() {
    // Stopped first, or the tween could write the blend again after it is set to 0.
    KillSeasonalTween();
    _seasonalBlend = 0.0f;
    _seasonalTarget = false;
    if (StoreDaySeasonalDecor* decor = _settings.SeasonalDecor.Get()) {
        // Done before the bound check, so the decor is reset even when the lighting was never
        // bound.
        decor->SetEvent({}, 18.0f);
        decor->ResetPresentation();
    }
    if (!_businessSky) {
        return;
    }
    if (Engine::RenderSettings* render = _renderSettings.Get()) {
        render->SetGlobalVector(IndoorMinProperty, _captured.IndoorMin);
        render->SetGlobalVector(IndoorMaxProperty, _captured.IndoorMax);
        render->SetGlobalVector(IndoorParamsProperty, _captured.IndoorParams);
        // If other code has set its own sky meanwhile, the ambient, fog and reflection values are
        // left as they are too.
        if (render->Skybox() == _businessSky) {
            render->SetSkybox(_captured.Skybox);
            render->SetSun(_captured.RenderSun.Get());
            render->SetAmbientMode(_captured.AmbientMode);
            render->SetAmbientSkyColor(_captured.AmbientSky);
            render->SetAmbientEquatorColor(_captured.AmbientEquator);
            render->SetAmbientGroundColor(_captured.AmbientGround);
            render->SetFogColor(_captured.Fog);
            render->SetReflectionIntensity(_captured.ReflectionIntensity);
        }
    }
    if (Engine::DirectionalLight* sun = _captured.Sun.Get()) {
        sun->GetTransform().SetRotation(_captured.SunRotation);
        sun->SetColor(_captured.SunColor);
        sun->SetIntensity(_captured.SunIntensity);
    }
    for (const CapturedLight& captured : _captured.Lights) {
        if (Engine::PointLight* light = captured.Light.Get()) {
            light->SetIntensity(captured.Intensity);
            light->SetEnabled(captured.Enabled);
        }
    }
    // Cleared last, as the sky comparison above needs it. A second Unbind, such as destroy after
    // disable, then stops at the bound check.
    _businessSky.reset();
    _renderSettings.Reset();
    _captured = {};
}

// Starts no blend itself: the next Render notices the decor's changed state through
// RefreshSeasonalNight.
void StoreDayLighting::SetSeasonalEvent(std::string_view runId, float streetHour) {
    if (StoreDaySeasonalDecor* decor = _settings.SeasonalDecor.Get()) {
        decor->SetEvent(runId, streetHour);
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
