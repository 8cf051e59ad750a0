#pragma once

// What the lit shader takes of the scene's lighting, read once a frame: the sun
// (the render settings' sun while it is active and enabled, else the first
// active and enabled directional light, else a fixed grey light from above), the
// ambient light, the fog, the point lights, the sky and the store's indoor box.
// Without render settings the ambient light is the fixed (0.35, 0.36, 0.4), and
// there is no fog, no sky and no indoor box.
//
// The sky is the render settings' six-sided sky material, reduced to one colour
// a face: each face texture's mean ("_FrontTex" +Z, "_BackTex" -Z, "_LeftTex"
// +X, "_RightTex" -X, "_UpTex" +Y, "_DownTex" -Y, and the second set with "B"
// appended, blended by "_Blend"), with the sun ("_SunColor", "_SunVisibility",
// "_SunDirection", towards the sun) and the aurora ("_AuroraStrength") over it.
//
// The indoor box: the global vectors "_StoreIndoorMin", "_StoreIndoorMax" and
// "_StoreIndoorParams" (the sun's share of its light indoors, the point lights'
// share of theirs, 1 when the box is in use).

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Engine::Desktop {

// One point light as the shader takes it.
struct ScenePointLight {
    Vec3 Position{0.0f};
    float Range = 0.0f;
    Vec3 Color{0.0f};  // colour times intensity
};

struct SceneSky {
    bool Present = false;                  // a sky material is set
    std::array<Vec3, 6> Faces{};           // front, back, left, right, up, down; already blended
    Vec3 SunColor{1.0f, 0.94f, 0.65f};
    float SunVisibility = 0.0f;
    Vec3 SunDirection{0.0f, 1.0f, 0.0f};   // towards the sun
    float Aurora = 0.0f;
};

struct SceneIndoor {
    bool Enabled = false;
    Vec3 Min{0.0f};
    Vec3 Max{0.0f};
    float SunShare = 1.0f;    // the sun's share of its light inside the box
    float PointShare = 1.0f;  // the point lights' share of theirs, eased towards 1 there
};

struct SceneLight {
    Vec3 Direction{0.0f, -1.0f, 0.0f};    // where the light travels
    Vec3 Color{0.85f};                    // colour times intensity
    Vec3 AmbientSky{0.35f, 0.36f, 0.4f};  // also the one colour of flat and sky ambient
    bool Trilight = false;
    Vec3 AmbientEquator{0.35f, 0.36f, 0.4f};
    Vec3 AmbientGround{0.35f, 0.36f, 0.4f};
    bool FogEnabled = false;
    Vec3 FogColor{0.5f};
    float FogDensity = 0.0f;
    // Every active and enabled point light with light to give (range and colour above zero).
    std::vector<ScenePointLight> PointLights;
    SceneSky Sky;
    SceneIndoor Indoor;
};

SceneLight ReadSceneLight(const EngineInstance& engine);

// The most point lights one draw takes.
inline constexpr std::size_t MostPointLights = 8;

// The `most` lights nearest `viewer` into `chosen` (cleared first), nearest first: measured to the edge of each
// light's range (0 within it), then by the distance to the light; lights whose range ends more than `farthest`
// away are left out.
void SelectPointLights(std::span<const ScenePointLight> lights, Vec3 viewer, float farthest, std::size_t most,
                       std::vector<ScenePointLight>& chosen);

// The share of a point light's colour at `distance` within `range`: 1 at the light, falling with the square of
// the distance and smoothly to exactly 0 at the range's edge (and beyond): (1 - x^2)^2 / (1 + 25 x^2), x the
// distance over the range. The lit shader computes the same, times the facing of the surface to the light.
float PointLightAttenuation(float distance, float range) noexcept;

}  // namespace Quorvane::Pellowick::Engine::Desktop
