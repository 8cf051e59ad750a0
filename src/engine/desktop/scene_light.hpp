#pragma once

// What the lit shader takes of the scene's lighting, read once a frame: the sun
// (the render settings' sun while it is active and enabled, else the first
// active and enabled directional light, else a fixed grey light from above), the
// ambient light and the fog. Without render settings the ambient light is the
// fixed (0.35, 0.36, 0.4) and there is no fog.

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Engine::Desktop {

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
};

SceneLight ReadSceneLight(const EngineInstance& engine);

}  // namespace Quorvane::Pellowick::Engine::Desktop
