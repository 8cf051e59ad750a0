#pragma once

// Linear-blend skinning on the CPU: a skinned renderer's mesh deformed by its
// bones' current world matrices against the mesh's bind poses, written as the
// interleaved world-space vertices the lit program reads (position, normal, uv).

#include <vector>

namespace Quorvane::Pellowick::Engine {
class SkinnedMeshRenderer;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Engine::Desktop {

// Eight floats per mesh vertex into `out` (resized). An influence whose bone is
// missing, destroyed or out of range, and a vertex without weight, follow the
// renderer's own transform; weights are normalised to sum to one.
void SkinVertices(const SkinnedMeshRenderer& renderer, std::vector<float>& out);

}  // namespace Quorvane::Pellowick::Engine::Desktop
