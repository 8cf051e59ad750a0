#pragma once

// Merges the still unit visuals of one display into one mesh per material under
// the display's root and hides their renderers. Owners call Restore before they
// move, add, remove or re-pose units and Build once the units stand still; a
// prepared batch ignores further Build calls. At most VertexBudget counted
// vertices are merged; renderers in a queue above TransparentQueue or tagged
// "DisableBatching" are never merged, and a batch is built only when it cuts
// the number of renderers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Engine {
class Mesh;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ProductDisplayBatch {
public:
    static constexpr std::int64_t VertexBudget = 200'000;
    static constexpr std::int32_t TransparentQueue = 2500;

    ProductDisplayBatch() = default;
    ProductDisplayBatch(const ProductDisplayBatch&) = delete;
    ProductDisplayBatch& operator=(const ProductDisplayBatch&) = delete;
    // Restores.
    ~ProductDisplayBatch();

    // Nothing while prepared or without a root. An error while the merged
    // objects are made is undone by Restore and passed on.
    void Build(Engine::SceneObject* root, std::span<const Engine::ObjectRef<Engine::SceneObject>> units);
    // Shows the hidden sources again and destroys what Build made.
    void Restore();
    bool IsPrepared() const noexcept { return _isPrepared; }

    // What the last Build made, for inspection.
    std::size_t MergedObjectCount() const noexcept { return _objects.size(); }
    std::size_t HiddenSourceCount() const noexcept { return _sources.size(); }

private:
    std::vector<Engine::ObjectRef<Engine::Renderer>> _sources;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _objects;
    std::vector<std::shared_ptr<Engine::Mesh>> _meshes;
    bool _isPrepared = false;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
