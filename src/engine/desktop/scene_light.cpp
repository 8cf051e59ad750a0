/*
 * Reduces the engine's lights, render settings and sky material to plain values. ReadSceneLight
 * starts from the defaults of SceneLight, overwrites what the scene supplies and returns the
 * result by value, with ReadSky and MeanColor boiling the sky textures down to six colours.
 * SelectPointLights then narrows a list of point lights to the few that matter to a viewer, and
 * PointLightAttenuation gives the falloff of one. Nothing is kept between calls, so a change in
 * the scene shows at the next read.
 */
#include "engine/desktop/scene_light.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {
namespace {

// How fast a point light falls off within its range: 1 / (1 + k (distance / range)^2).
constexpr float PointFalloff = 25.0f;

// In the order of SceneSky::Faces: ReadSky uses one index for both, so the two must change
// together.
constexpr std::array<const char*, 6> FaceNames{"_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex"};

// The mean colour of a face texture, over at most 8 x 8 of its pixels; none for a missing or drawn texture.
std::optional<Vec3> MeanColor(const Material& sky, const std::string& property) {
    // The cast gives null for an unset texture and for one of another type alike, so one check
    // covers both.
    const auto image = std::dynamic_pointer_cast<Texture2D>(sky.GetTexture(property));
    if (!image || image->Pixels().empty()) {
        return std::nullopt;
    }
    const std::int32_t width = image->Width();
    const std::int32_t height = image->Height();
    const std::int32_t stepsX = std::min(width, 8);
    const std::int32_t stepsY = std::min(height, 8);
    Vec3 sum{0.0f};
    for (std::int32_t j = 0; j < stepsY; ++j) {
        for (std::int32_t i = 0; i < stepsX; ++i) {
            // Samples the middle of each of the equal cells: a width of 16 gives columns 1, 3, ...
            // 15, and a width of 2 gives 0 and 1, each pixel once. As 2 * i + 1 stays below 2 *
            // stepsX, the column stays below the width.
            const std::size_t x = static_cast<std::size_t>((2 * i + 1) * width / (2 * stepsX));
            const std::size_t y = static_cast<std::size_t>((2 * j + 1) * height / (2 * stepsY));
            // Four bytes a pixel, rows without padding; the fourth byte is left out of the mean.
            const std::uint8_t* p = image->Pixels().data() + (y * static_cast<std::size_t>(width) + x) * 4;
            sum += Vec3(p[0], p[1], p[2]);
        }
    }
    return sum / (255.0f * static_cast<float>(stepsX * stepsY));
}

SceneSky ReadSky(const Material& material) {
    SceneSky sky;
    sky.Present = true;
    const float blend = std::clamp(material.GetFloat("_Blend").value_or(0.0f), 0.0f, 1.0f);
    const Vec3 fallback{0.55f, 0.7f, 0.85f};
    for (std::size_t i = 0; i < FaceNames.size(); ++i) {
        const Vec3 first = MeanColor(material, FaceNames[i]).value_or(fallback);
        // A face without a second texture blends with itself, so "_Blend" leaves it unchanged.
        // With first (1, 0, 0), second (0, 0, 1) and blend 0.25 the face becomes (0.75, 0, 0.25).
        const Vec3 second = MeanColor(material, std::string(FaceNames[i]) + "B").value_or(first);
        sky.Faces[i] = first + (second - first) * blend;
    }
    sky.SunColor = Vec3(material.GetColor("_SunColor").value_or(Vec4(sky.SunColor, 1.0f)));
    sky.SunVisibility = std::clamp(material.GetFloat("_SunVisibility").value_or(0.0f), 0.0f, 1.0f);
    const Vec3 toSun = Vec3(material.GetVector("_SunDirection").value_or(Vec4(0.0f, 1.0f, 0.0f, 0.0f)));
    // Normalising a vector of no length would divide by zero and spread NaN, so such a direction
    // becomes straight up.
    sky.SunDirection = glm::length(toSun) > 1e-6f ? glm::normalize(toSun) : Vec3(0.0f, 1.0f, 0.0f);
    sky.Aurora = std::max(material.GetFloat("_AuroraStrength").value_or(0.0f), 0.0f);
    return sky;
}

}  // namespace

SceneLight ReadSceneLight(const EngineInstance& engine) {
    SceneLight light;
    light.Direction = glm::normalize(Vec3(0.4f, -1.0f, 0.6f));
    const RenderSettings* settings = FindRenderSettings(engine);
    DirectionalLight* sun = settings != nullptr ? settings->Sun() : nullptr;
    // A sun that is switched off is forgotten before the search. If the search finds none either,
    // the null pointer keeps the fixed direction and the default colour.
    if (sun == nullptr || !sun->IsActiveAndEnabled()) {
        sun = nullptr;
        for (DirectionalLight* candidate : engine.FindComponents<DirectionalLight>()) {
            if (candidate->IsActiveAndEnabled()) {
                sun = candidate;
                break;
            }
        }
    }
    if (sun != nullptr) {
        light.Direction = sun->GetTransform().Forward();
        light.Color = sun->Color() * sun->Intensity();
    }
    for (PointLight* point : engine.FindComponents<PointLight>()) {
        const Vec3 color = point->Color() * point->Intensity();
        // Tests the brightest channel, so a purely red light stays while one of zero intensity
        // goes.
        if (point->IsActiveAndEnabled() && point->Range() > 0.0f && std::max({color.r, color.g, color.b}) > 0.0f) {
            light.PointLights.push_back({point->GetTransform().Position(), point->Range(), color});
        }
    }
    if (settings == nullptr) {
        return light;
    }
    // Equator and ground are copied whatever the mode; Trilight tells the reader whether they
    // count.
    light.AmbientSky = Vec3(settings->AmbientSkyColor());
    light.Trilight = settings->AmbientMode() == AmbientMode::Trilight;
    light.AmbientEquator = Vec3(settings->AmbientEquatorColor());
    light.AmbientGround = Vec3(settings->AmbientGroundColor());
    light.FogEnabled = settings->FogEnabled();
    light.FogColor = Vec3(settings->FogColor());
    light.FogDensity = settings->FogDensity();
    if (const auto& sky = settings->Skybox()) {
        light.Sky = ReadSky(*sky);
    }
    const Vec4 params = settings->GlobalVector("_StoreIndoorParams");
    // The third component is a flag carried in a float, hence the threshold at a half. While it is
    // off, Indoor keeps its defaults, with both shares at 1.
    if (params.z > 0.5f) {
        light.Indoor.Enabled = true;
        light.Indoor.Min = Vec3(settings->GlobalVector("_StoreIndoorMin"));
        light.Indoor.Max = Vec3(settings->GlobalVector("_StoreIndoorMax"));
        light.Indoor.SunShare = std::clamp(params.x, 0.0f, 1.0f);
        light.Indoor.PointShare = std::clamp(params.y, 0.0f, 1.0f);
    }
    return light;
}

void SelectPointLights(std::span<const ScenePointLight> lights, Vec3 viewer, float farthest, std::size_t most,
                       std::vector<ScenePointLight>& chosen) {
    // Clearing comes before reading, so `lights` must not be a view of `chosen` itself.
    chosen.clear();
    struct Scored {
        float Edge;
        float Centre;
        std::size_t Index;
    };
    std::vector<Scored> scored;
    scored.reserve(lights.size());
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const float centre = glm::length(lights[i].Position - viewer);
        // A light 4 away with range 5 scores 0 and one 3 away with range 1 scores 2, so the
        // farther light that reaches the viewer comes first.
        const float edge = std::max(centre - lights[i].Range, 0.0f);
        if (edge <= farthest) {
            scored.push_back({edge, centre, i});
        }
    }
    const std::size_t count = std::min(most, scored.size());
    // Orders just the first `count` entries. A partial sort does not keep equal entries in order,
    // so the index settles ties and the same input gives the same choice.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(count), scored.end(),
                      [](const Scored& a, const Scored& b) {
                          return a.Edge != b.Edge ? a.Edge < b.Edge
                                                  : (a.Centre != b.Centre ? a.Centre < b.Centre : a.Index < b.Index);
                      });
    for (std::size_t i = 0; i < count; ++i) {
        chosen.push_back(lights[scored[i].Index]);
    }
}

float PointLightAttenuation(float distance, float range) noexcept {
    // Written as negated comparisons so that a NaN distance or range also gives 0, and a zero
    // range never reaches the division.
    if (!(range > 0.0f) || !(distance < range)) {
        return 0.0f;
    }
    const float x = std::max(distance, 0.0f) / range;
    const float window = 1.0f - x * x;
    // Half way out, x = 0.5: the window is 0.75, and 0.5625 / (1 + 6.25) is about 0.0776.
    return window * window / (1.0f + PointFalloff * x * x);
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
