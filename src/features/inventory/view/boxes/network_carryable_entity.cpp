/*
 * Routes a tool's pick-ups and drops to the inventory runtime, and records where the tool rests
 * and how much room it takes. The sibling components are reached through cached references, filled
 * in OnCreate or at first use. CaptureStorageAnchor takes the pose and measures the volume with
 * the two bounds helpers, which merge the renderers' boxes in world space.
 */
#include "features/inventory/view/boxes/network_carryable_entity.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr std::string_view LogArea = "Inventory";

// A reference that tests false is looked up again on the next call, so a component missing in
// OnCreate can still be found later. Callers must expect null.
template <class T>
T* Cached(Engine::ObjectRef<T>& cache, const Engine::SceneObject& object) {
    if (!cache) {
        cache = object.GetComponent<T>();
    }
    return cache.Get();
}

}  // namespace

bool TryGetRendererWorldBounds(const Engine::Component& renderer, Engine::Bounds& bounds) {
    Engine::Bounds local;
    if (const auto* mesh = dynamic_cast<const Engine::MeshRenderer*>(&renderer)) {
        if (mesh->SharedMesh() == nullptr) {
            return false;
        }
        local = mesh->SharedMesh()->Bounds();
    } else if (const auto* skinned = dynamic_cast<const Engine::SkinnedMeshRenderer*>(&renderer)) {
        local = skinned->LocalBounds();
    } else {
        return false;
    }
    // The local box may be rotated in the world, so moving just its min and max would not enclose
    // it. All eight corners are transformed and boxed instead.
    const Engine::Mat4 matrix = renderer.GetTransform().LocalToWorldMatrix();
    const Engine::Vec3 min = local.Min();
    const Engine::Vec3 max = local.Max();
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number choose max over min for x, y and z: corner 5
        // (binary 101) is max.x, min.y, max.z.
        const Engine::Vec3 point{(corner & 1) != 0 ? max.x : min.x, (corner & 2) != 0 ? max.y : min.y,
                                 (corner & 4) != 0 ? max.z : min.z};
        const Engine::Vec3 world(matrix * glm::vec4(point, 1.0f));
        // The first corner replaces the bounds with a zero-size box at itself, so nothing the
        // caller passed in gets mixed into the result.
        if (corner == 0) {
            bounds = {world, Engine::Vec3(0.0f)};
        } else {
            bounds.Encapsulate(world);
        }
    }
    return true;
}

bool TryGetObjectWorldBounds(const Engine::SceneObject& object, Engine::Bounds& bounds) {
    bool any = false;
    for (const Engine::Renderer* renderer : object.GetComponentsInChildren<Engine::Renderer>(true)) {
        Engine::Bounds one;
        if (!TryGetRendererWorldBounds(*renderer, one)) {
            continue;
        }
        // The first measured box overwrites the argument and later ones grow it. If no renderer
        // can be measured the argument stays untouched, so the caller needs a fallback of its own.
        if (any) {
            bounds.Encapsulate(one);
        } else {
            bounds = one;
            any = true;
        }
    }
    return any;
}

void NetworkCarryableEntity::OnCreate() {
    Carryable();
    NetworkEntity();
    PhysicsBody();
}

Interaction::CarryableEntity* NetworkCarryableEntity::Carryable() { return Cached(_carryable, Object()); }

Multiplayer::Scene::NetworkEntity* NetworkCarryableEntity::NetworkEntity() { return Cached(_networkEntity, Object()); }

Multiplayer::Physics::NetworkPhysicsBody* NetworkCarryableEntity::PhysicsBody() {
    return Cached(_physicsBody, Object());
}

bool NetworkCarryableEntity::TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) {
    return RequestCarryablePickup(_networkRuntime, Carryable(), carrySlot);
}

bool NetworkCarryableEntity::TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position,
                                            Engine::Quat rotation) {
    return RequestCarryableDrop(_networkRuntime, Carryable(), carrySlot, position, rotation);
}

void NetworkCarryableEntity::CaptureStorageAnchor() {
    if (_storageAnchorCaptured) {
        return;
    }
    // Later calls return early and keep the first home pose even after the tool has moved. The
    // storage setters do not raise this flag, so a first capture after them replaces their values.
    _storageAnchorCaptured = true;
    const Engine::Transform& transform = GetTransform();
    _storagePosition = transform.Position();
    _storageRotation = transform.Rotation();
    if (!TryGetObjectWorldBounds(Object(), _storageBounds)) {
        // The second value is half the size on each axis.
        _storageBounds = {_storagePosition, Engine::Vec3(0.15f)};
    }
}

void NetworkCarryableEntity::ValidateSceneSetup() {
    Interaction::CarryableEntity* carryable = Carryable();
    Multiplayer::Scene::NetworkEntity* entity = NetworkEntity();
    // An entity id that is still unconfigured does not count as a mismatch. Both checks only log;
    // the tool keeps running.
    if (carryable != nullptr && entity != nullptr && carryable->EntityId() != entity->EntityId() &&
        entity->EntityId() != Multiplayer::Scene::NetworkEntity::UnconfiguredEntityId) {
        GetEngine().Log().Error(LogArea, "CarryableEntity and NetworkEntity IDs must match.", this);
    }
    if (Multiplayer::Physics::NetworkPhysicsBody* body = PhysicsBody();
        body != nullptr &&
        body->SimulationMode() != Multiplayer::Physics::NetworkPhysicsSimulationMode::OwnerSimulated) {
        GetEngine().Log().Error(LogArea, "Network carryables require OwnerSimulated physics.", this);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
