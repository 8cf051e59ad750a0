#pragma once

// The measured shape of a display template: the corners of its renderers'
// local bounds in the template root's space.

#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

struct ProductUnitShape {
    std::vector<Engine::Vec3> Corners;

    // Every mesh and skinned renderer under `root`, inactive ones included.
    static ProductUnitShape Of(const Engine::SceneObject& root);
    // The axis-aligned box around the corners turned by `rotation`; a shape
    // without corners is a 0.1 m cube centred on the origin.
    Engine::Bounds BoundsAfter(Engine::Quat rotation) const;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
