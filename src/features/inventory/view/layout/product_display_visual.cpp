/*
 * Records how a display copy looked when it was made and puts it back into that state, so one copy
 * can serve many displays. Initialize must run first, since Restore, StopTweens and GetLayout work
 * from the lists and the shape it records. GetLayout answers from the last result, then from a
 * live cache, and otherwise computes the layout itself.
 */
#include "features/inventory/view/layout/product_display_visual.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/view/layout/product_unit_layout.hpp"
#include "features/inventory/view/layout/product_visual_cache.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

// Parents come before their children, so entry 0 is the root. Restore depends on that order.
void CollectTree(Engine::SceneObject& object, std::vector<Engine::ObjectRef<Engine::SceneObject>>& out) {
    out.emplace_back(object);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        CollectTree(object.Child(i), out);
    }
}

}  // namespace

void ProductDisplayVisual::Initialize(std::shared_ptr<const Engine::ObjectTemplate> prefab,
                                      std::shared_ptr<ProductVisualCache> cache) {
    _prefab = std::move(prefab);
    _hasCache = cache != nullptr;
    // The member is a weak pointer, so a visual does not keep its cache alive. _hasCache stays
    // true after the cache has gone.
    _cache = cache;
    _isIdle = false;
    _transforms.clear();
    CollectTree(Object(), _transforms);
    _positions.clear();
    _scales.clear();
    _rotations.clear();
    _active.clear();
    for (const auto& node : _transforms) {
        const Engine::Transform& transform = node->GetTransform();
        _positions.push_back(transform.LocalPosition());
        _scales.push_back(transform.LocalScale());
        _rotations.push_back(transform.LocalRotation());
        _active.push_back(node->ActiveSelf());
    }
    _renderers.clear();
    _enabled.clear();
    for (Engine::Renderer* renderer : Object().GetComponentsInChildren<Engine::Renderer>(true)) {
        _renderers.emplace_back(renderer);
        _enabled.push_back(renderer->Enabled());
    }
    // The shape is measured once, before a layout pose is applied, so later poses do not feed back
    // into the layouts computed from it.
    _shape = ProductUnitShape::Of(Object());
    _lastLayout.reset();
}

void ProductDisplayVisual::Restore(bool active) {
    for (std::size_t i = 0; i < _transforms.size(); ++i) {
        Engine::SceneObject* node = _transforms[i].Get();
        // Parts of the tree may have been destroyed since recording; they are skipped and the
        // indexes of the others still match.
        if (node == nullptr) {
            continue;
        }
        Engine::Transform& transform = node->GetTransform();
        transform.SetLocalPosition(_positions[i]);
        transform.SetLocalRotation(_rotations[i]);
        transform.SetLocalScale(_scales[i]);
        // Only the root follows `active`; descendants regain their recorded flags even when the
        // visual is put away.
        node->SetActive(i == 0 ? active && _active[i] : _active[i]);
    }
    for (std::size_t i = 0; i < _renderers.size(); ++i) {
        if (Engine::Renderer* renderer = _renderers[i].Get()) {
            renderer->SetEnabled(_enabled[i]);
        }
    }
}

ProductLayout ProductDisplayVisual::GetLayout(const ProductLayoutKey& key) {
    // The null test matters because a default _lastKey could equal a requested key before a layout
    // exists.
    if (_lastLayout != nullptr && key == _lastKey) {
        return _lastLayout;
    }
    _lastKey = key;
    auto cache = _cache.lock();
    _lastLayout = cache != nullptr && !cache->IsDisposed() ? cache->Layout(key, _shape)
                                                           : ProductUnitLayout::BuildLayout(key, _shape);
    return _lastLayout;
}

void ProductDisplayVisual::StopTweens() {
    Engine::TweenSystem& tweens = GetEngine().Tweens();
    for (const auto& node : _transforms) {
        if (Engine::SceneObject* object = node.Get()) {
            tweens.KillLinked(*object);
        }
    }
    // Covers the root even when nothing has been recorded yet.
    tweens.KillLinked(Object());
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
