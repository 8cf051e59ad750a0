#pragma once

// What the delivery stack reads of its carton template: the closed carton
// visual, the printed-label material and label list, the carton's collider
// size and centre in world units, and the layer it draws on.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}

namespace Quorvane::Pellowick::Session::Inventory {

struct DeliveryCartonTemplate {
    // The carton presentation's closed visual; required.
    const Engine::SceneObject* ClosedVisual = nullptr;
    std::shared_ptr<Engine::Material> LabelMaterial;
    // The label list text: one product id a line, in atlas order.
    std::string LabelList;
    // The template's box collider size and centre, each times the template's world scale.
    Engine::Vec3 CartonSize{1.0f};
    Engine::Vec3 CartonCenter{0.0f};
    std::int32_t Layer = 0;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
