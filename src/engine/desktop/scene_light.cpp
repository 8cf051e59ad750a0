#include "engine/desktop/scene_light.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_settings.hpp"

namespace Quorvane::Pellowick::Engine::Desktop {

SceneLight ReadSceneLight(const EngineInstance& engine) {
    SceneLight light;
    light.Direction = glm::normalize(Vec3(0.4f, -1.0f, 0.6f));
    const RenderSettings* settings = FindRenderSettings(engine);
    DirectionalLight* sun = settings != nullptr ? settings->Sun() : nullptr;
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
    if (settings == nullptr) {
        return light;
    }
    light.AmbientSky = Vec3(settings->AmbientSkyColor());
    light.Trilight = settings->AmbientMode() == AmbientMode::Trilight;
    light.AmbientEquator = Vec3(settings->AmbientEquatorColor());
    light.AmbientGround = Vec3(settings->AmbientGroundColor());
    light.FogEnabled = settings->FogEnabled();
    light.FogColor = Vec3(settings->FogColor());
    light.FogDensity = settings->FogDensity();
    return light;
}

}  // namespace Quorvane::Pellowick::Engine::Desktop
