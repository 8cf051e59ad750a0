#pragma once

// One camera frame's opaque draws, as data a backend carries out. Mesh renderers
// the camera's culling mask takes and whose bounds meet its view frustum are
// gathered; each submesh drawn with a batchable shader (the backend's lit and
// unlit ones) joins the batch of its geometry (GeometryRegistry: equal meshes
// share one), submesh, shader and main texture, the material's colour going
// with the instance. Batches run nearest first and so do the instances inside
// each, so the depth test rejects most hidden pixels before they are shaded.
// A material marked "DisableBatching" gets a batch of its own. Materials of any
// other shader (highlight passes and the like) are kept as single draws in
// renderer order, to be drawn after the batches. Building allocates nothing
// once the lists have grown to the scene.

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class Camera;
class GeometryRegistry;
class Material;
class MeshRenderer;
class Texture;

// One drawn copy of a batch's geometry.
struct DrawInstance {
    Mat4 Model{1.0f};
    Vec4 Color{1.0f};
    float Distance = 0.0f;  // from the camera to the renderer's bounds
};

struct DrawBatch {
    std::uint32_t Geometry = 0;
    std::int32_t SubMesh = 0;
    // The first instance's material: its shader and main texture are every instance's.
    const Engine::Material* Material = nullptr;
    const Texture* MainTexture = nullptr;
    bool Lit = true;
    std::uint32_t FirstInstance = 0;  // into Instances()
    std::uint32_t InstanceCount = 0;
    float Distance = 0.0f;  // of its nearest instance
};

// A material drawn on its own (not a batchable shader), after the batches.
struct DrawSingle {
    std::uint32_t Geometry = 0;
    std::int32_t SubMesh = 0;
    const Engine::Material* Material = nullptr;
    Mat4 Model{1.0f};
};

class DrawList {
public:
    struct Shaders {
        std::string_view Lit;
        std::string_view Unlit;
    };

    // Replaces the list with `camera`'s view of `renderers` (active, enabled,
    // with a mesh) at `aspect`; a renderer without materials draws each submesh
    // with `fallback`, as does an empty material slot.
    void Build(const Camera& camera, float aspect, std::span<MeshRenderer* const> renderers, GeometryRegistry& geometry,
               const Shaders& shaders, const Material& fallback);

    std::span<const DrawBatch> Batches() const noexcept { return _batches; }
    std::span<const DrawInstance> Instances() const noexcept { return _instances; }
    std::span<const DrawSingle> Singles() const noexcept { return _singles; }
    // Renderers the camera's mask took whose bounds lie outside the frustum.
    std::int32_t Culled() const noexcept { return _culled; }

private:
    struct Key {
        std::uint32_t Geometry;
        std::int32_t SubMesh;
        bool Lit;
        const Texture* MainTexture;
        const Material* Unbatched;  // set for "DisableBatching" materials
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Pending {
        std::uint32_t Batch;
        std::uint32_t Sequence;  // the order met, for ties
        DrawInstance Instance;
    };

    std::vector<DrawBatch> _batches;
    std::vector<DrawInstance> _instances;
    std::vector<DrawSingle> _singles;
    std::vector<Pending> _pending;
    std::vector<std::uint32_t> _order;
    std::vector<DrawBatch> _sorted;
    std::unordered_map<Key, std::uint32_t, KeyHash> _index;
    std::int32_t _culled = 0;
};

}  // namespace Quorvane::Pellowick::Engine
