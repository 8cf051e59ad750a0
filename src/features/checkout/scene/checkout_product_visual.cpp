/*
 * Measures a model as one box in the space of its "Visual" parent, then scales, turns and places
 * that parent so the box fits the room it is given. The constructor does the measuring; Apply
 * works only from the stored box and display size, so later changes to the model's meshes are not
 * picked up. Apply also keeps the last room it fitted, which makes repeated calls with the same
 * room cheap.
 */
#include "features/checkout/scene/checkout_product_visual.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/inventory/shared/product_definition.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;

namespace {

constexpr float Tiny = 0.00001f;

// Carries all eight corners, because after a rotation the min and max corners alone no longer
// bound the box. The first corner replaces the box instead of growing it, so the origin is not
// pulled in; `found` carries that across several renderers.
void Encapsulate(const Engine::Bounds& local, const Engine::Transform& source, const Engine::Transform& space,
                 Engine::Bounds& box, bool& found) {
    const Vec3 min = local.Min();
    const Vec3 max = local.Max();
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of `corner` pick max over min for x, y and z: corner 5 (binary 101) is
        // max.x, min.y, max.z.
        const Vec3 point((corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                         (corner & 4) != 0 ? max.z : min.z);
        const Vec3 carried = space.InverseTransformPoint(source.TransformPoint(point));
        if (!found) {
            box = {carried, Vec3(0.0f)};
            found = true;
        } else {
            box.Encapsulate(carried);
        }
    }
}

// The tightest axis decides: a room of 0.2 x 0.3 x 0.1 for a model of 0.1 x 0.1 x 0.2 gives min(2,
// 3, 0.5) = 0.5. Tiny keeps a flat model from dividing by zero.
float Fit(Vec3 space, float width, float height, float depth) {
    return std::min({space.x / std::max(width, Tiny), space.y / std::max(height, Tiny),
                     space.z / std::max(depth, Tiny)});
}

}  // namespace

CheckoutProductVisual::CheckoutProductVisual(Engine::Transform& visual, Engine::Transform* model,
                                             Engine::Physics::BoxCollider* collider,
                                             const Inventory::Shared::ProductDefinition* product)
    : _visual(&visual.Object()), _collider(collider) {
    // Must come before the measuring below, which reads the renderers' transforms under the turned
    // model.
    if (model != nullptr && product != nullptr) {
        model->SetLocalRotation(model->LocalRotation() * Engine::Euler(product->CheckoutDisplayEuler()));
    }
    bool found = false;
    if (model != nullptr) {
        for (const auto* renderer : model->Object().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            if (renderer->SharedMesh()) {
                Encapsulate(renderer->SharedMesh()->Bounds(), renderer->GetTransform(), visual, _source, found);
            }
        }
        for (const auto* renderer : model->Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
            Encapsulate(renderer->LocalBounds(), renderer->GetTransform(), visual, _source, found);
        }
    }
    const Vec3 size = _source.Size();
    const float longest = std::max({size.x, size.y, size.z});
    _dimension = product != nullptr && product->CheckoutDisplayMaxDimension() > 0.0f
                     ? product->CheckoutDisplayMaxDimension()
                     : longest;
}

bool CheckoutProductVisual::Apply(Vec3 available) {
    Engine::SceneObject* visualObject = _visual.Get();
    if (visualObject == nullptr) {
        return false;
    }
    Engine::Transform& visual = visualObject->GetTransform();
    // Brings world metres into the parent's units: under a parent scale of 2, 0.4 m becomes 0.2.
    // The absolute value keeps a mirrored parent from giving a negative room.
    const Vec3 parentScale = visual.Parent() != nullptr ? glm::abs(visual.Parent()->LossyScale()) : Vec3(1.0f);
    const Vec3 space(available.x / std::max(parentScale.x, Tiny), available.y / std::max(parentScale.y, Tiny),
                     available.z / std::max(parentScale.z, Tiny));
    const Vec3 difference = space - _space;
    if (glm::dot(difference, difference) < 1e-8f) {
        return false;
    }
    _space = space;
    const Vec3 size = _source.Size();
    const float base = _dimension / std::max({size.x, size.y, size.z, Tiny});
    const float straight = std::min(base, Fit(space, size.x, size.y, size.z));
    const float turned = std::min(base, Fit(space, size.z, size.y, size.x));
    // A model 0.1 wide and 0.2 deep in a room 0.2 wide and 0.1 deep fits at 0.5 straight and 1.0
    // turned, height and display size allowing. The margin leaves near ties straight.
    _turned = turned > straight + 0.0001f;
    _scale = _turned ? turned : straight;
    const float width = _turned ? size.z : size.x;
    const float depth = _turned ? size.x : size.z;
    const Engine::Quat rotation = _turned ? Engine::AngleAxis(90.0f, Engine::UpAxis()) : Engine::IdentityRotation();
    visual.SetLocalRotation(rotation);
    visual.SetLocalScale(Vec3(_scale));
    // Subtracting the turned, scaled centre puts the box's middle on the origin, and half the
    // scaled height then lifts its bottom to zero. With height 0.2, scale 0.5 and centre y 0.3, y
    // is 0.05 - 0.15 = -0.1.
    visual.SetLocalPosition(Engine::UpAxis() * (size.y * _scale * 0.5f) - _scale * (rotation * _source.Center));
    if (auto* box = static_cast<Engine::Physics::BoxCollider*>(_collider.Get())) {
        const Vec3 click(std::max(width * _scale, MinimumClickSize), std::max(size.y * _scale, MinimumClickSize),
                         std::max(depth * _scale, MinimumClickSize));
        box->SetSize(click);
        box->SetCenter(Vec3(0.0f, click.y * 0.5f, 0.0f));
    }
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
