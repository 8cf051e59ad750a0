/*
 * Moves one product from hidden and frozen to lying on its slot, using a rigid body that is
 * kinematic whenever physics must not move it. Prepare comes first, since it finds the body and
 * click box the other methods use; Release then hands the product to physics once, and Tick
 * watches that it stays near the landing point. Relocate changes that point and restarts the
 * settling, and StopPhysics takes the product out of the simulation again.
 */
#include "features/checkout/scene/checkout_product_motion.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/renderer.hpp"
#include "features/checkout/scene/checkout_world_click_target.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Vec3;
namespace Physics = Engine::Physics;

namespace {

// Goes through all descendants because a layer belongs to a single object and is not inherited
// from the parent.
void SetLayerRecursive(Engine::SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SetLayerRecursive(object.Child(i), layer);
    }
}

}  // namespace

Physics::RigidBody* CheckoutProductMotion::Body() const { return static_cast<Physics::RigidBody*>(_body.Get()); }

// An existing body is reused, so calling this again adds no second one. The box is remembered for
// Release to enable.
void CheckoutProductMotion::Prepare() {
    if (Engine::SceneObject* interaction = Object().FindChild("Interaction")) {
        if (auto* box = interaction->GetComponent<Physics::BoxCollider>()) {
            box->SetEnabled(false);
            _shape = box;
        }
    }
    auto* body = Object().GetComponent<Physics::RigidBody>();
    if (body == nullptr) {
        body = &Object().AddComponent<Physics::RigidBody>();
    }
    body->SetMass(Mass);
    body->SetInterpolation(Physics::RigidBodyInterpolation::Interpolate);
    body->SetIsKinematic(true);
    _body = body;
    // A negative index means the engine knows no layer of that name; the product then keeps the
    // layers it has.
    if (const int layer = GetEngine().Layers().NameToLayer(LayerName); layer >= 0) {
        SetLayerRecursive(Object(), layer);
    }
    SetVisible(false);
}

void CheckoutProductMotion::SetVisible(bool visible) {
    for (auto* renderer : Object().GetComponentsInChildren<Engine::Renderer>(false)) {
        renderer->SetEnabled(visible);
    }
}

// Works once; later calls change nothing. Without a body the product is still shown and clickable
// at `origin`, but does not move.
void CheckoutProductMotion::Release(Vec3 origin, Engine::Quat rotation, bool toss) {
    if (_released) {
        return;
    }
    _released = true;
    _age = 0.0f;
    _resting = false;
    GetTransform().SetPositionAndRotation(origin, rotation);
    SetVisible(true);
    if (auto* shape = static_cast<Physics::BoxCollider*>(_shape.Get())) {
        shape->SetEnabled(true);
    }
    Physics::RigidBody* body = Body();
    if (body == nullptr) {
        return;
    }
    // The pose is set while the body is still kinematic, so the simulation starts from `origin`
    // and not from where the product was prepared.
    body->SetPosition(origin);
    body->SetRotation(rotation);
    body->SetIsKinematic(false);
    if (toss) {
        const float dx = _landingPoint.x - origin.x;
        const float dz = _landingPoint.z - origin.z;
        // Covers the horizontal distance to the landing point in TossSeconds, while gravity alone
        // brings the product down.
        body->SetLinearVelocity(Vec3(dx / TossSeconds, 0.0f, dz / TossSeconds));
        // The spin tumbles the product in its direction of travel: for dx = 0.3 and dz = 0 it is
        // (0, 1.2, -2.4).
        body->SetAngularVelocity(Vec3(dz * 8.0f, 1.2f, dx * -8.0f));
    } else {
        body->SetLinearVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
}

void CheckoutProductMotion::Relocate(Vec3 point, Engine::Quat rotation) {
    _landingPoint = point;
    const Vec3 placed = point + Engine::UpAxis() * 0.02f;
    Physics::RigidBody* body = Body();
    if (body != nullptr) {
        // Frozen during the move, then given back to physics below only if already released; an
        // unreleased product stays frozen and will head for the new point when tossed.
        body->SetIsKinematic(true);
        body->SetPosition(placed);
        body->SetRotation(rotation);
    }
    GetTransform().SetPositionAndRotation(placed, rotation);
    if (body != nullptr && _released) {
        body->SetIsKinematic(false);
        body->SetLinearVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
    }
    // Restarts the settling time, as the product now drops 0.02 onto its new place.
    _age = 0.0f;
    _resting = false;
}

// Making the body kinematic also ends the work of Tick, which returns early for such bodies. The
// product is left visible, even if it was never released.
void CheckoutProductMotion::StopPhysics() {
    if (Physics::RigidBody* body = Body()) {
        body->SetIsKinematic(true);
    }
    for (auto* collider : Object().GetComponentsInChildren<Physics::Collider>(true)) {
        collider->SetEnabled(false);
    }
    for (auto* target : Object().GetComponentsInChildren<CheckoutWorldClickTarget>(true)) {
        target->SetEnabled(false);
    }
    SetVisible(true);
}

void CheckoutProductMotion::Tick(float deltaSeconds) {
    Physics::RigidBody* body = Body();
    if (!_released || body == nullptr || body->IsKinematic()) {
        return;
    }
    _age += deltaSeconds > 0.0f ? deltaSeconds : 0.0f;
    const Vec3 position = body->Position();
    // Drift is checked on x and z separately, not as a distance, and height only downwards, so a
    // product dropping in from above is not pulled back.
    if (std::abs(position.x - _landingPoint.x) > MaximumDrift || std::abs(position.z - _landingPoint.z) > MaximumDrift ||
        position.y < _landingPoint.y - MaximumFall) {
        body->SetPosition(_landingPoint + Engine::UpAxis() * RecoverHeight);
        body->SetLinearVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
        return;
    }
    const Vec3 velocity = body->LinearVelocity();
    // The age check matters because a product released without a toss starts at zero speed and
    // would otherwise count as settled in mid-air. Speed is compared squared, which saves a square
    // root.
    if (!_resting && _age > SettleSeconds && glm::dot(velocity, velocity) < SettleSpeedSquared) {
        // The engine has no explicit sleep: a body at rest with no velocity is left to deactivate.
        body->SetLinearVelocity(Vec3(0.0f));
        body->SetAngularVelocity(Vec3(0.0f));
        _resting = true;
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
