#pragma once

// Fits any product model into one counter slot. The model (turned by the
// product's checkout display angles) is measured once in its "Visual"
// parent's space; Apply scales it uniformly to the room it has, never beyond
// the product's checkout display size (or its own size), turns it a quarter
// about up when that fits it larger, stands it centred with its bottom on the
// product root's origin, and sizes the click box (at least 4 cm a side).

#include "engine/core/bounds.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class BoxCollider;
}

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductDefinition;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutProductVisual {
public:
    static constexpr float MinimumClickSize = 0.04f;

    // `product` may be null (no display angles, no display size).
    CheckoutProductVisual(Engine::Transform& visual, Engine::Transform* model, Engine::Physics::BoxCollider* collider,
                          const Inventory::Shared::ProductDefinition* product);

    // `available` is the room in world metres; true when the fit changed.
    bool Apply(Engine::Vec3 available);

    const Engine::Bounds& SourceBounds() const noexcept { return _source; }
    float Dimension() const noexcept { return _dimension; }
    float Scale() const noexcept { return _scale; }
    bool Turned() const noexcept { return _turned; }

private:
    Engine::ObjectRef<Engine::SceneObject> _visual;
    Engine::ObjectRef<Engine::Component> _collider;  // a BoxCollider
    Engine::Bounds _source;
    float _dimension = 0.0f;
    Engine::Vec3 _space{0.0f};
    float _scale = 1.0f;
    bool _turned = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
