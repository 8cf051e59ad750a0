#pragma once

// A bare curbside kerb built in code: the arrival route into the stop, the departure route out of it, the handover
// point, and a car and carton with no models. Enough for a headless device and for tests to run the car order;
// a drawn store scene brings its own.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "features/curbside/scene/curbside_scene.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

struct CurbsideKerbLayout {
    // At least two points each; the arrival's last point is the car's stop. Anchors face along their route.
    std::vector<Engine::Vec3> Arrival;
    std::vector<Engine::Vec3> Departure;
    Engine::Vec3 Handover{0.0f};
};

// A new "[Curbside]" object in `scene` holding the configured CurbsideScene. Raises the scene's
// InvalidOperationError "Curbside scene references are incomplete." for a route of fewer than two points.
CurbsideScene& BuildCurbsideKerb(Engine::Scene scene, const CurbsideKerbLayout& layout);

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
