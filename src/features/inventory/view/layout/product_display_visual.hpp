#pragma once

// Sits on the root of every unit visual: remembers the template it was made
// from, its cache, and the local poses, active flags and renderer states of its
// tree as made, so that a pooled visual comes back exactly as new.

#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/view/layout/product_layout_key.hpp"
#include "features/inventory/view/layout/product_unit_shape.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ProductVisualCache;

class ProductDisplayVisual final : public Engine::Component {
public:
    ProductDisplayVisual() = default;

    // Records the tree under this object as it is now; `cache` may be null (unpooled).
    void Initialize(std::shared_ptr<const Engine::ObjectTemplate> prefab, std::shared_ptr<ProductVisualCache> cache);
    // Resets every recorded transform and renderer; the root is active only when `active` and recorded so.
    void Restore(bool active);
    // The layout for `key`, remembered for the next equal key; from the cache when there is one.
    ProductLayout GetLayout(const ProductLayoutKey& key);
    // Kills every running tween on the recorded transforms and the root.
    void StopTweens();

    const std::shared_ptr<const Engine::ObjectTemplate>& Prefab() const noexcept { return _prefab; }
    // Null for an unpooled visual or once the cache is gone.
    std::shared_ptr<ProductVisualCache> Cache() const noexcept { return _cache.lock(); }
    bool HasCache() const noexcept { return _hasCache; }
    bool IsIdle() const noexcept { return _isIdle; }
    // The template's shape as made.
    const ProductUnitShape& Shape() const noexcept { return _shape; }

private:
    friend class ProductVisualCache;

    std::shared_ptr<const Engine::ObjectTemplate> _prefab;
    std::weak_ptr<ProductVisualCache> _cache;
    bool _hasCache = false;
    bool _isIdle = false;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _transforms;
    std::vector<Engine::Vec3> _positions;
    std::vector<Engine::Vec3> _scales;
    std::vector<Engine::Quat> _rotations;
    std::vector<bool> _active;
    std::vector<Engine::ObjectRef<Engine::Renderer>> _renderers;
    std::vector<bool> _enabled;
    ProductUnitShape _shape;
    ProductLayoutKey _lastKey;
    ProductLayout _lastLayout;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
