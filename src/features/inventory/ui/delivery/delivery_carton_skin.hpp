#pragma once

// The material of batched closed cartons: the carton's body material in white
// with a small painted skin (body colour, a darker top line and a trim strip).

#include <memory>

#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}

namespace Quorvane::Pellowick::Session::Inventory {

struct DeliveryCartonSkin {
    static constexpr std::int32_t Size = 32;

    std::shared_ptr<Engine::Material> Cardboard;  // named "Batched closed cartons"
    std::shared_ptr<Engine::Texture2D> Skin;      // its main texture

    // From the mesh renderers under the closed visual (inactive ones included): the body material is the first
    // of those used by most renderers, the trim material the last other one. Raises InvalidOperationError
    // "Delivery carton template has no closed carton material." when no renderer there has a material.
    static DeliveryCartonSkin Build(const Engine::SceneObject& closedVisual);
    // The skin's pixels (rows top to bottom): row 30 from the bottom in `body` darkened by 30%, columns 14 to 17 of
    // every other row from the bottom in `trim`, the rest in `body`.
    static std::shared_ptr<Engine::Texture2D> Paint(Engine::Vec4 body, Engine::Vec4 trim);
};

}  // namespace Quorvane::Pellowick::Session::Inventory
