/*
 * Turns left-button pointer events into clicks on 3D objects by casting rays from this object's
 * camera into the physics world. While the component is enabled, ProcessPointers runs in the input
 * slot of the frame and remembers for each pointer id what a press found; a release counts only if
 * a new cast finds the same object. Both casts go through FindPointerTarget, which uses Raycast
 * and in turn ScreenRay, so the layer and player exclusions apply equally to press and release.
 */
#include "features/checkout/cashier/checkout_physics_raycaster.hpp"

#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/event_system.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace Physics = Engine::Physics;

Engine::Transform* CheckoutPhysicsRaycaster::IgnoredPlayerRoot() const {
    auto* root = _ignoredRoot.Get();
    return root != nullptr ? &root->GetTransform() : nullptr;
}

// Keeps a reference to the transform's object, not the transform itself; null removes the
// exclusion.
void CheckoutPhysicsRaycaster::SetIgnoredPlayerRoot(Engine::Transform* root) {
    _ignoredRoot = root != nullptr ? &root->Object() : nullptr;
}

Engine::Camera* CheckoutPhysicsRaycaster::ViewCamera() const { return Object().GetComponent<Engine::Camera>(); }

bool CheckoutPhysicsRaycaster::ScreenRay(Engine::Vec2 screenPoint, Engine::Vec3& origin,
                                         Engine::Vec3& direction) const {
    const Engine::Camera* camera = ViewCamera();
    if (camera == nullptr) {
        return false;
    }
    // At least one pixel each way, so that a screen reported with zero size does not cause a
    // division by zero below.
    const auto& screen = GetEngine().Screen();
    const float width = static_cast<float>(std::max(1, screen.Width()));
    const float height = static_cast<float>(std::max(1, screen.Height()));
    // The field of view is vertical and in degrees, and the aspect ratio widens x. At 1920 by 1080
    // and 60 degrees, tanHalf is about 0.577: the screen centre gives (0, 0, 1) and the right edge
    // an x of about 1.03. Forward is +Z in camera space.
    const float tanHalf = std::tan(glm::radians(camera->FieldOfView()) * 0.5f);
    const float x = (screenPoint.x / width * 2.0f - 1.0f) * tanHalf * (width / height);
    const float y = (screenPoint.y / height * 2.0f - 1.0f) * tanHalf;
    const Engine::Transform& transform = camera->GetTransform();
    origin = transform.Position();
    direction = glm::normalize(transform.Rotation() * Engine::Vec3(x, y, 1.0f));
    return true;
}

void CheckoutPhysicsRaycaster::Raycast(Engine::Vec2 screenPoint, std::vector<Physics::RaycastHit>& results) const {
    Engine::Vec3 origin{0.0f};
    Engine::Vec3 direction{0.0f};
    if (!ScreenRay(screenPoint, origin, direction)) {
        return;
    }
    // A local copy, so the exclusions below never change the configured mask. A layer name that is
    // not found gives a negative index and is skipped, since shifting by it would be undefined.
    // Layer 3, for example, clears the bit with value 8.
    Physics::LayerMask mask = _eventMask;
    if (const int containment = GetEngine().Layers().NameToLayer(ContainmentLayerName); containment >= 0) {
        mask &= ~(Physics::LayerMask{1} << containment);
    }
    if (const int characters = GetEngine().Layers().NameToLayer(CharacterInteractionLayerName); characters >= 0) {
        mask &= ~(Physics::LayerMask{1} << characters);
    }
    // Hits the caller already had in the vector lie before this index and are neither filtered nor
    // removed.
    const std::size_t first = results.size();
    auto& physics = GetEngine().Physics();
    physics.SyncTransforms();
    for (const auto& hit : physics.RaycastAll(origin, direction, MaximumDistance, mask)) {
        results.push_back(hit);
    }
    if (const Engine::Transform* ignored = IgnoredPlayerRoot()) {
        // Runs backwards so that an erase does not shift entries still to be checked; the order of
        // the remaining hits is kept.
        for (std::size_t i = results.size(); i > first; --i) {
            const auto* collider = results[i - 1].HitCollider;
            if (collider != nullptr && collider->GetTransform().IsChildOf(*ignored)) {
                results.erase(results.begin() + static_cast<std::ptrdiff_t>(i - 1));
            }
        }
    }
}

// Relies on Raycast listing the nearest hit first. The first hit with a collider decides: its
// click handler is preferred, then its press handler, and with neither the result is null even if
// something clickable lies behind.
Engine::SceneObject* CheckoutPhysicsRaycaster::FindPointerTarget(Engine::Vec2 screenPoint) const {
    std::vector<Physics::RaycastHit> hits;
    Raycast(screenPoint, hits);
    for (const auto& hit : hits) {
        if (hit.HitCollider == nullptr) {
            continue;
        }
        Engine::SceneObject* start = &hit.HitCollider->Object();
        if (auto* target = Engine::UiEvents::GetEventHandler<Engine::IPointerClickHandler>(start)) {
            return target;
        }
        if (auto* target = Engine::UiEvents::GetEventHandler<Engine::IPointerDownHandler>(start)) {
            return target;
        }
        return nullptr;  // the nearest hit hides what lies behind it
    }
    return nullptr;
}

void CheckoutPhysicsRaycaster::OnEnable() {
    _frame = SubscribeFrame(Engine::FrameSlot::Input, [this] { ProcessPointers(); });
}

void CheckoutPhysicsRaycaster::OnDisable() {
    // Pending presses are dropped along with the frame callback, so a press made before disabling
    // cannot become a click after enabling again.
    _frame.Reset();
    _pressed.clear();
}

void CheckoutPhysicsRaycaster::ProcessPointers() {
    auto& engine = GetEngine();
    for (const auto& event : engine.Input().FramePointerEvents()) {
        if (event.Button != Engine::PointerButton::Left) {
            continue;
        }
        switch (event.Phase) {
            case Engine::PointerPhase::Down:
                // A press over the UI forgets any earlier press of this pointer, so its release
                // does nothing in the world. A press over empty space is stored as a null target,
                // which the release also ignores.
                if (engine.Ui().Raycast(event.Position).empty()) {
                    _pressed[event.PointerId] = FindPointerTarget(event.Position);
                } else {
                    _pressed.erase(event.PointerId);
                }
                break;
            case Engine::PointerPhase::Up: {
                const auto found = _pressed.find(event.PointerId);
                if (found == _pressed.end()) {
                    break;
                }
                // Read before the erase, which destroys the stored reference. The entry is gone
                // before the handler runs, so a handler that disables this component, and thereby
                // clears the map, leaves no iterator in use.
                Engine::SceneObject* pressed = found->second.Get();
                _pressed.erase(found);
                if (pressed == nullptr || FindPointerTarget(event.Position) != pressed) {
                    break;
                }
                Engine::PointerEventData data;
                data.EventSystem = engine.Ui().CurrentEventSystem();
                data.PointerId = event.PointerId;
                data.Button = event.Button;
                data.Position = event.Position;
                data.PointerPress = pressed;
                Engine::UiEvents::Execute<Engine::IPointerClickHandler>(
                    *pressed, [&data](Engine::IPointerClickHandler& handler) { handler.OnPointerClick(data); });
                break;
            }
            case Engine::PointerPhase::Cancel:
                _pressed.erase(event.PointerId);
                break;
            // Movement does not end a press: the pointer may leave the object and come back, since
            // only the position at release is compared.
            case Engine::PointerPhase::Move:
                break;
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
