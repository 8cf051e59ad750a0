/*
 * Turns a camera's visible mesh renderers into draws: instanced batches for the lit and unlit
 * shaders, single draws for other shaders. Renderers are filtered, resolved to geometry and culled
 * by their world box, then each material slot joins a batch found through a hash index. Sorting
 * batches and then instances, nearest first, leaves each batch with one contiguous range of the
 * instance array. The working containers are members cleared at the start, so a build replaces the
 * previous result.
 */
#include "engine/render/draw_list.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/transform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/geometry_registry.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

// The six planes (normal, offset; inside where positive) of a view-projection matrix.
std::array<Vec4, 6> FrustumPlanes(const Mat4& viewProjection) {
    // glm indexes by column first, so row i takes element i of each column.
    auto row = [&](int i) {
        return Vec4(viewProjection[0][i], viewProjection[1][i], viewProjection[2][i], viewProjection[3][i]);
    };
    // Inside means -w <= x, y, z <= w in clip space, and each bound gives one plane, such as w + x
    // >= 0. The planes are not normalised: only the sign of a result counts, not its size.
    const Vec4 w = row(3);
    return {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
}

// True only when the box lies wholly behind a single plane. Reach is the box's half-size along the
// normal: normal (1, 0, 0) with extents (2, 1, 1) gives 2, so a centre 1.5 behind the plane still
// counts as inside. A box just off a frustum corner may be kept, which costs a draw but loses
// nothing visible.
bool OutsideFrustum(const std::array<Vec4, 6>& planes, Vec3 center, Vec3 extents) {
    for (const Vec4& plane : planes) {
        const Vec3 normal(plane);
        const float reach = glm::dot(glm::abs(normal), extents);
        if (glm::dot(normal, center) + plane.w + reach < 0.0f) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t DrawList::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t hash = key.Geometry;
    hash = hash * 31 + static_cast<std::size_t>(key.SubMesh);
    hash = hash * 31 + (key.Lit ? 1 : 0);
    // Pointers are hashed by address, so equal textures held in two objects count as different.
    hash ^= std::hash<const void*>()(key.MainTexture) + 0x9e3779b9 + (hash << 6) + (hash >> 2);
    hash ^= std::hash<const void*>()(key.Unbatched) + 0x9e3779b9 + (hash << 6) + (hash >> 2);
    return hash;
}

void DrawList::Build(const Camera& camera, float aspect, std::span<MeshRenderer* const> renderers,
                     GeometryRegistry& geometry, const Shaders& shaders, const Material& fallback) {
    _batches.clear();
    _instances.clear();
    _singles.clear();
    _pending.clear();
    _index.clear();
    _culled = 0;

    const auto planes = FrustumPlanes(camera.ProjectionMatrix(aspect) * camera.ViewMatrix());
    const Vec3 eye = camera.GetTransform().Position();
    const std::uint32_t mask = camera.CullingMask();
    for (MeshRenderer* renderer : renderers) {
        // The null test must come first, as the rest dereference the pointer. The layer has to lie
        // in 0..31 for the shift to be defined.
        if (renderer == nullptr || !renderer->IsActiveAndEnabled() || !renderer->SharedMesh() ||
            renderer->Shadows() == ShadowMode::ShadowsOnly || (mask & (1u << renderer->Layer())) == 0) {
            continue;
        }
        const std::uint32_t id = geometry.Resolve(renderer->SharedMesh());
        const Mesh* content = geometry.Content(id);
        if (content == nullptr) {
            continue;
        }
        const Mat4 model = renderer->GetTransform().LocalToWorldMatrix();
        const Bounds local = geometry.LocalBounds(id);
        const Vec3 center(model * Vec4(local.Center, 1.0f));
        // Absolute axis columns give the half-size of an axis-aligned box around the transformed
        // one: a unit cube turned 45 degrees about y gets 0.5 * 0.707 + 0.5 * 0.707 = 0.707 in x
        // and z.
        const glm::mat3 abs(glm::abs(Vec3(model[0])), glm::abs(Vec3(model[1])), glm::abs(Vec3(model[2])));
        const Vec3 extents = abs * local.Extents;
        if (OutsideFrustum(planes, center, extents)) {
            ++_culled;
            continue;
        }
        float distance = glm::length(center - eye);
        if (!std::isfinite(distance)) {
            distance = std::numeric_limits<float>::max();  // keeps the ordering strict
        }
        const auto& materials = renderer->SharedMaterials();
        const std::int32_t subMeshes = content->SubMeshCount();
        // One draw per material slot, or per sub-mesh when there are no materials. Extra slots
        // redraw the last sub-mesh: 3 materials on 2 sub-meshes draw 0, 1, 1. With fewer materials
        // than sub-meshes, the remaining sub-meshes are not drawn.
        const std::size_t count = materials.empty() ? static_cast<std::size_t>(subMeshes) : materials.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Material* material = i < materials.size() ? materials[i].get() : nullptr;
            if (material == nullptr) {
                material = &fallback;
            }
            const std::int32_t subMesh = std::min(static_cast<std::int32_t>(i), subMeshes - 1);
            if (content->GetTriangles(subMesh).empty()) {
                continue;
            }
            const std::string& shader = material->GetShader()->Name();
            const bool lit = shader == shaders.Lit;
            if (!lit && shader != shaders.Unlit) {
                // Singles stay in the order met; the sorting below does not touch them.
                _singles.push_back({id, subMesh, material, model});
                continue;
            }
            auto texture = material->GetTexture(Material::MainTextureProperty);
            const bool unbatched = material->GetTag("DisableBatching") == "True";
            // Different materials share a batch when geometry, sub-mesh, lighting and texture
            // match, since colour travels per instance. A DisableBatching material adds its own
            // address to the key and so batches only with itself.
            const Key key{id, subMesh, lit, texture.get(), unbatched ? material : nullptr};
            // The stored value is the index a new batch is about to get; for a known key the
            // existing index is kept.
            auto [found, added] = _index.try_emplace(key, static_cast<std::uint32_t>(_batches.size()));
            if (added) {
                DrawBatch batch;
                batch.Geometry = id;
                batch.SubMesh = subMesh;
                batch.Material = material;
                batch.MainTexture = texture.get();
                batch.Lit = lit;
                batch.Distance = distance;
                _batches.push_back(batch);
            }
            DrawBatch& batch = _batches[found->second];
            batch.Distance = std::min(batch.Distance, distance);
            ++batch.InstanceCount;
            const Vec4 color = material->GetColor(Material::ColorProperty).value_or(Vec4(1.0f));
            // The running number records the order met and breaks ties later, as std::sort is not
            // stable.
            _pending.push_back({found->second, static_cast<std::uint32_t>(_pending.size()), {model, color, distance}});
        }
    }

    // Batches nearest first (ties in the order met), then each batch's instances nearest first.
    _order.resize(_batches.size());
    for (std::uint32_t i = 0; i < _order.size(); ++i) {
        _order[i] = i;
    }
    // Indices are sorted, not batches, because pending instances still refer to batches by their
    // original index.
    std::sort(_order.begin(), _order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return _batches[a].Distance != _batches[b].Distance ? _batches[a].Distance < _batches[b].Distance : a < b;
    });
    _sorted.clear();
    std::uint32_t first = 0;
    for (std::uint32_t rank = 0; rank < _order.size(); ++rank) {
        DrawBatch batch = _batches[_order[rank]];
        // A running total: counts 3, 2, 4 give first instances 0, 3, 5.
        batch.FirstInstance = first;
        first += batch.InstanceCount;
        _sorted.push_back(batch);
        _batches[_order[rank]].FirstInstance = rank;  // the batch's rank, read while ordering the instances
    }
    // Must run before the sort below. With batch distances 9, 4, 6 the order is 1, 2, 0, so an
    // instance of batch 0 now carries rank 2.
    for (std::uint32_t i = 0; i < _pending.size(); ++i) {
        _pending[i].Batch = _batches[_pending[i].Batch].FirstInstance;  // now the rank
    }
    // Rank is the leading key, so the instances fall exactly into the ranges assigned above.
    std::sort(_pending.begin(), _pending.end(), [](const Pending& a, const Pending& b) {
        if (a.Batch != b.Batch) {
            return a.Batch < b.Batch;
        }
        return a.Instance.Distance != b.Instance.Distance ? a.Instance.Distance < b.Instance.Distance
                                                          : a.Sequence < b.Sequence;
    });
    // Only now can the old array go, as the remapping read the ranks from it.
    _batches.swap(_sorted);
    for (const Pending& pending : _pending) {
        _instances.push_back(pending.Instance);
    }
}

}  // namespace Quorvane::Pellowick::Engine
