#pragma once

// The pool of unit visuals and computed layouts of one scene. Idle visuals sit
// inactive under a holder object named "ProductVisualCache" in that scene; the
// holder also marks the scene as bound, so a scene has at most one open cache
// and nothing is registered process-wide.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/inventory/view/layout/product_layout_key.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ProductDisplayVisual;
struct ProductUnitShape;

class ProductVisualCache final : public std::enable_shared_from_this<ProductVisualCache> {
public:
    static constexpr std::int32_t PerPrefabLimit = 32;
    static constexpr std::int32_t TotalLimit = 256;
    static constexpr std::size_t LayoutLimit = 1024;

    // Use ProductUnitLayout::OpenSceneCache.
    explicit ProductVisualCache(Engine::Scene scene);
    ProductVisualCache(const ProductVisualCache&) = delete;
    ProductVisualCache& operator=(const ProductVisualCache&) = delete;
    // Disposes.
    ~ProductVisualCache();

    // An idle visual of `prefab` moved under `parent` as made, or a new display copy.
    // Raises ObjectDisposedError ("ProductVisualCache") after disposal.
    Engine::SceneObject& Rent(const std::shared_ptr<const Engine::ObjectTemplate>& prefab, Engine::SceneObject& parent);
    // Pools the visual; false (the caller destroys it) when refused.
    bool Return(ProductDisplayVisual& visual);
    // The shared layout of an equal key, built from `shape` on first use.
    ProductLayout Layout(const ProductLayoutKey& key, const ProductUnitShape& shape);
    // Once: forgets every layout, destroys the holder with every idle visual and unbinds the scene.
    void Dispose();

    bool IsDisposed() const noexcept { return _disposed; }
    std::int32_t IdleCount() const noexcept { return _idleCount; }
    std::size_t LayoutCount() const noexcept { return _layouts.size(); }
    Engine::Scene GetScene() const noexcept { return _scene; }
    // The holder object, null once destroyed.
    Engine::SceneObject* Holder() const noexcept { return _root.Get(); }

private:
    Engine::Scene _scene;
    std::unordered_map<const Engine::ObjectTemplate*, std::vector<Engine::ObjectRef<ProductDisplayVisual>>> _idle;
    std::unordered_map<ProductLayoutKey, ProductLayout, ProductLayoutKeyHash> _layouts;
    Engine::ObjectRef<Engine::SceneObject> _root;
    bool _disposed = false;
    std::int32_t _idleCount = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
