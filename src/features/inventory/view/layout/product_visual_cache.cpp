/*
 * Lends unit visuals to a scene, takes them back for reuse and shares computed layouts by key.
 * OpenSceneCache ties a new cache to its scene through a component on the holder object, and
 * FindSceneCache later reaches it by scanning the root objects. Rent pops an idle visual or has a
 * new one created, and Return pushes it back unless a limit or a teardown forbids it. Both keep
 * _idleCount equal to the entries in the stacks, and Dispose ends the cycle for good.
 */
#include "features/inventory/view/layout/product_visual_cache.hpp"

#include <utility>

#include "engine/core/component.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/view/layout/product_display_visual.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr const char* HolderName = "ProductVisualCache";

// Marks the holder object of a scene's open cache.
class ProductVisualCacheBinding final : public Engine::Component {
public:
    explicit ProductVisualCacheBinding(std::weak_ptr<ProductVisualCache> cache) : _cache(std::move(cache)) {}
    std::shared_ptr<ProductVisualCache> Cache() const { return _cache.lock(); }

private:
    // Weak, so the scene's holder does not keep the cache alive; whoever keeps the pointer from
    // OpenSceneCache does.
    std::weak_ptr<ProductVisualCache> _cache;
};

}  // namespace

std::shared_ptr<ProductVisualCache> ProductUnitLayout::FindSceneCache(Engine::Scene scene) {
    if (!scene.IsValid()) {
        return nullptr;
    }
    for (Engine::SceneObject* root : scene.RootObjects()) {
        if (root->Name() != HolderName || root->IsDestroyRequested()) {
            continue;
        }
        if (auto* binding = root->GetComponent<ProductVisualCacheBinding>()) {
            // A disposed cache can still be held by someone, so a successful lock alone does not
            // mean it is open.
            if (auto cache = binding->Cache(); cache != nullptr && !cache->IsDisposed()) {
                return cache;
            }
        }
    }
    return nullptr;
}

std::shared_ptr<ProductVisualCache> ProductUnitLayout::OpenSceneCache(Engine::Scene scene) {
    if (FindSceneCache(scene) != nullptr) {
        throw Foundation::InvalidOperationError("Product visual cache already bound.");
    }
    auto cache = std::make_shared<ProductVisualCache>(scene);
    // Bound here because a constructor cannot yet obtain a shared pointer to its own object.
    cache->Holder()->AddComponent<ProductVisualCacheBinding>(cache);
    return cache;
}

ProductVisualCache::ProductVisualCache(Engine::Scene scene) : _scene(scene) {
    Engine::SceneObject& holder = scene.CreateObject(HolderName);
    holder.SetActive(false);
    _root = holder;
}

ProductVisualCache::~ProductVisualCache() {
    try {
        Dispose();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor never throws
    }
}

Engine::SceneObject& ProductVisualCache::Rent(const std::shared_ptr<const Engine::ObjectTemplate>& prefab,
                                              Engine::SceneObject& parent) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("ProductVisualCache");
    }
    if (auto found = _idle.find(prefab.get()); found != _idle.end()) {
        auto& stack = found->second;
        // Takes the newest first and drops entries that were destroyed while idle. The count falls
        // with the pop, before the check, so dead entries are counted out too.
        while (!stack.empty()) {
            ProductDisplayVisual* visual = stack.back().Get();
            stack.pop_back();
            --_idleCount;
            if (visual == nullptr || visual->Object().IsDestroyRequested()) {
                continue;
            }
            visual->_isIdle = false;
            visual->GetTransform().SetParent(&parent.GetTransform(), false);
            visual->Restore(true);
            return visual->Object();
        }
    }
    // shared_from_this requires that a shared_ptr already owns this cache.
    return ProductUnitLayout::CreateUnpooled(prefab, parent, shared_from_this());
}

bool ProductVisualCache::Return(ProductDisplayVisual& visual) {
    // True tells the caller to leave the visual alone; a second push would let two renters get the
    // same object.
    if (visual._isIdle) {
        return true;
    }
    // Comes before the checks, so tweens end even on a refused visual.
    visual.StopTweens();
    Engine::SceneObject* holder = _root.Get();
    if (_disposed || holder == nullptr || holder->IsDestroyRequested() || visual.Object().IsDestroyRequested() ||
        !visual.Object().GetScene().IsLoaded()) {
        return false;
    }
    auto& stack = _idle[visual._prefab.get()];
    // With 32 idle visuals of one template the 33rd is refused, however much room the total still
    // has.
    if (_idleCount >= TotalLimit || static_cast<std::int32_t>(stack.size()) >= PerPrefabLimit) {
        return false;
    }
    visual._isIdle = true;
    visual.Object().SetActive(false);
    visual.GetTransform().SetParent(&holder->GetTransform(), false);
    visual.Restore(false);
    stack.emplace_back(visual);
    ++_idleCount;
    return true;
}

ProductLayout ProductVisualCache::Layout(const ProductLayoutKey& key, const ProductUnitShape& shape) {
    if (auto found = _layouts.find(key); found != _layouts.end()) {
        return found->second;
    }
    ProductLayout layout = ProductUnitLayout::BuildLayout(key, shape);
    // Runs only for a new key. The result is held in `layout`, so clearing the table does not
    // affect it.
    if (_layouts.size() >= LayoutLimit) {
        _layouts.clear();
    }
    _layouts.emplace(key, layout);
    return layout;
}

void ProductVisualCache::Dispose() {
    if (_disposed) {
        return;
    }
    // Set first, so a Return arriving during the teardown is refused.
    _disposed = true;
    // Drops only the references; the idle objects themselves go with the holder below.
    _idle.clear();
    _layouts.clear();
    _idleCount = 0;
    if (Engine::SceneObject* holder = _root.Get(); holder != nullptr && !holder->IsDestroyRequested()) {
        holder->Destroy();
    }
    _root.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
