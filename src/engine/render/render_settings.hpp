#pragma once

// The lighting environment of the engine's scenes: the sky material, the sun
// (the directional light the sky and the lit shaders follow), the ambient light
// (one colour, or sky / equator / ground colours blended by the surface's
// facing), fog and the reflection intensity, plus the global shader vectors
// every shader may read. One RenderSettings component holds them; the desktop
// renderer reads the first one found (FindRenderSettings) and falls back to its
// own defaults without one.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Engine {

class EngineInstance;

enum class AmbientMode { Skybox, Trilight, Flat };

class RenderSettings final : public Component {
public:
    // The six-sided sky material; null: none.
    const std::shared_ptr<Material>& Skybox() const noexcept { return _skybox; }
    void SetSkybox(std::shared_ptr<Material> skybox) { _skybox = std::move(skybox); }
    // The render sun; null when unset or destroyed.
    DirectionalLight* Sun() const noexcept { return _sun.Get(); }
    void SetSun(DirectionalLight* sun) noexcept { _sun = sun; }

    Engine::AmbientMode AmbientMode() const noexcept { return _ambientMode; }
    void SetAmbientMode(Engine::AmbientMode mode) noexcept { _ambientMode = mode; }
    // Sky is also the Flat colour.
    Vec4 AmbientSkyColor() const noexcept { return _ambientSky; }
    void SetAmbientSkyColor(Vec4 color) noexcept { _ambientSky = color; }
    Vec4 AmbientEquatorColor() const noexcept { return _ambientEquator; }
    void SetAmbientEquatorColor(Vec4 color) noexcept { _ambientEquator = color; }
    Vec4 AmbientGroundColor() const noexcept { return _ambientGround; }
    void SetAmbientGroundColor(Vec4 color) noexcept { _ambientGround = color; }

    // Exponential-squared fog: factor exp(-(density * distance)^2) of the surface colour is kept.
    bool FogEnabled() const noexcept { return _fogEnabled; }
    void SetFogEnabled(bool enabled) noexcept { _fogEnabled = enabled; }
    Vec4 FogColor() const noexcept { return _fogColor; }
    void SetFogColor(Vec4 color) noexcept { _fogColor = color; }
    float FogDensity() const noexcept { return _fogDensity; }
    void SetFogDensity(float density) noexcept { _fogDensity = density < 0.0f ? 0.0f : density; }

    float ReflectionIntensity() const noexcept { return _reflectionIntensity; }
    void SetReflectionIntensity(float intensity) noexcept { _reflectionIntensity = intensity; }

    // Global shader vectors by name; an unset one reads zero.
    Vec4 GlobalVector(std::string_view name) const;
    void SetGlobalVector(std::string_view name, Vec4 value);
    bool HasGlobalVector(std::string_view name) const;

private:
    std::shared_ptr<Material> _skybox;
    ObjectRef<DirectionalLight> _sun;
    Engine::AmbientMode _ambientMode = Engine::AmbientMode::Skybox;
    Vec4 _ambientSky{0.35f, 0.36f, 0.4f, 1.0f};
    Vec4 _ambientEquator{0.35f, 0.36f, 0.4f, 1.0f};
    Vec4 _ambientGround{0.35f, 0.36f, 0.4f, 1.0f};
    bool _fogEnabled = false;
    Vec4 _fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float _fogDensity = 0.01f;
    float _reflectionIntensity = 1.0f;
    std::map<std::string, Vec4, std::less<>> _globals;
};

// The first RenderSettings of the loaded scenes, then of the persistent scene; null when there is none.
RenderSettings* FindRenderSettings(const EngineInstance& engine);
// The one found, or a new one on a root "[RenderSettings]" of the active scene.
RenderSettings& EnsureRenderSettings(EngineInstance& engine);

// A point light (street lamps and the like): colour and intensity within `Range` of its object.
class PointLight final : public Component {
public:
    Vec3 Color() const noexcept { return _color; }
    void SetColor(Vec3 color) noexcept { _color = color; }
    float Intensity() const noexcept { return _intensity; }
    void SetIntensity(float intensity) noexcept { _intensity = intensity; }
    float Range() const noexcept { return _range; }
    void SetRange(float range) noexcept { _range = range < 0.0f ? 0.0f : range; }

private:
    Vec3 _color{1.0f, 0.9f, 0.75f};
    float _intensity = 1.0f;
    float _range = 10.0f;
};

}  // namespace Quorvane::Pellowick::Engine
