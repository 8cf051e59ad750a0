#pragma once

// The pointer raycaster on the player's camera in cashier mode: a screen
// point is cast into the physics world through the camera, the station's
// containment colliders (layer "CheckoutContainment") and the player's own
// body never catch it. While enabled it also delivers clicks to the 3D
// objects under the pointer (counter products, the customer's payment item,
// the drawer's notes and coins): a primary press and release over the same
// clickable object, not over the UI, is one click. Main thread only.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/physics_world.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutPhysicsRaycaster final : public Engine::Component {
public:
    static constexpr std::string_view ContainmentLayerName = "CheckoutContainment";
    // Characters' interaction volumes (a customer's swing target) lie on this layer; the counter's clicks pass
    // through them, so a customer's body never hides the payment it holds out.
    static constexpr std::string_view CharacterInteractionLayerName = "NpcInteraction";
    static constexpr float MaximumDistance = 100.0f;

    CheckoutPhysicsRaycaster() = default;

    Engine::Physics::LayerMask EventMask() const noexcept { return _eventMask; }
    void SetEventMask(Engine::Physics::LayerMask mask) noexcept { _eventMask = mask; }
    Engine::Transform* IgnoredPlayerRoot() const;
    void SetIgnoredPlayerRoot(Engine::Transform* root);

    // The world ray through a screen point (pixels from the bottom-left corner) of this object's camera; false
    // without a camera.
    bool ScreenRay(Engine::Vec2 screenPoint, Engine::Vec3& origin, Engine::Vec3& direction) const;
    // Appends the hits of one cast, nearest first.
    void Raycast(Engine::Vec2 screenPoint, std::vector<Engine::Physics::RaycastHit>& results) const;
    // The object (the nearest hit or one of its parents) that takes pointer clicks or presses, or null.
    Engine::SceneObject* FindPointerTarget(Engine::Vec2 screenPoint) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void ProcessPointers();
    Engine::Camera* ViewCamera() const;

    Engine::Physics::LayerMask _eventMask = Engine::Physics::AllLayers;
    Engine::ObjectRef<Engine::SceneObject> _ignoredRoot;
    std::map<std::int32_t, Engine::ObjectRef<Engine::SceneObject>> _pressed;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
