#pragma once

// Meshes generated in code.

#include <memory>
#include <string>

#include "engine/core/bounds.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Engine {

// The twelve edges of `bounds` as square bars `barThickness` thick, centred on the edges (8 vertices and
// 12 triangles a bar, one submesh). Bars run along x first, then y, then z; the bars along an axis vary
// the next axis slowest and the one after fastest, minus before plus.
std::shared_ptr<Mesh> BuildBoxFrameMesh(const Bounds& bounds, float barThickness, std::string name);

}  // namespace Quorvane::Pellowick::Engine
