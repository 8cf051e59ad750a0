#pragma once

// Blockout art from boxes: a flat-coloured material and a unit-box child drawn with it.

#include <memory>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Engine {

// A material `name` of `shader` whose colour is `color`.
std::shared_ptr<Material> FlatMaterial(const std::shared_ptr<Shader>& shader, std::string name, Vec4 color);

// The one box mesh of `size` (centred on the origin) that every caller of this size shares: made on the first
// call and kept for the process. Callers draw it and never change it in place; a part whose size changes asks
// again for its new size. Safe from any thread.
std::shared_ptr<Mesh> SharedBoxMesh(Vec3 size = Vec3(1.0F));

// A child `name` of `parent`: the shared unit box at `center` scaled to `size`, drawn with `material`, with a unit
// box collider when `collider` is set.
SceneObject& AddBoxPart(SceneObject& parent, std::string name, Vec3 center, Vec3 size,
                        const std::shared_ptr<Material>& material, bool collider);

}  // namespace Quorvane::Pellowick::Engine
