#pragma once

// The client side of a networked tool (the broom, the pricing gun): pick-ups
// and drops go to the host through the inventory client runtime, and the tool
// keeps its home pose and volume for tool storage.

#include <memory>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"
#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class IInventoryCarryRequests;

class NetworkCarryableEntity final : public Engine::Component, public Interaction::IAuthoritativeCarryableAction {
public:
    NetworkCarryableEntity() = default;

    bool UsesAuthority() const override { return _networkRuntime != nullptr; }
    bool TryRequestPickup(Interaction::PlayerCarrySlot& carrySlot) override;
    bool TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation) override;

    // Set by the scene binding for networked tools; the runtime must outlive the setting.
    IInventoryCarryRequests* NetworkRuntime() const noexcept { return _networkRuntime; }
    void SetNetworkRuntime(IInventoryCarryRequests* runtime) noexcept { _networkRuntime = runtime; }

    Interaction::CarryableEntity* Carryable();
    Multiplayer::Scene::NetworkEntity* NetworkEntity();
    Multiplayer::Physics::NetworkPhysicsBody* PhysicsBody();

    void ConfigureRemoteCarryProxy(std::shared_ptr<const Engine::ObjectTemplate> proxy) {
        _remoteCarryProxyPrefab = std::move(proxy);
    }
    const std::shared_ptr<const Engine::ObjectTemplate>& RemoteCarryProxyPrefab() const noexcept {
        return _remoteCarryProxyPrefab;
    }
    void ConfigureInitialStorage(bool initiallyStored) noexcept { _initiallyStored = initiallyStored; }
    bool InitiallyStored() const noexcept { return _initiallyStored; }

    Engine::Vec3 StoragePosition() const noexcept { return _storagePosition; }
    void SetStoragePosition(Engine::Vec3 position) noexcept { _storagePosition = position; }
    Engine::Quat StorageRotation() const noexcept { return _storageRotation; }
    void SetStorageRotation(Engine::Quat rotation) noexcept { _storageRotation = rotation; }
    const Engine::Bounds& StorageBounds() const noexcept { return _storageBounds; }
    void SetStorageBounds(const Engine::Bounds& bounds) noexcept { _storageBounds = bounds; }
    // Once: the current world pose, and the union of the renderers' world
    // bounds (a 0.3 m cube at the position without renderers).
    void CaptureStorageAnchor();
    bool StorageAnchorCaptured() const noexcept { return _storageAnchorCaptured; }

    // The scene set-up checks: logs "CarryableEntity and NetworkEntity IDs must
    // match." and "Network carryables require OwnerSimulated physics.".
    void ValidateSceneSetup();

protected:
    void OnCreate() override;

private:
    std::shared_ptr<const Engine::ObjectTemplate> _remoteCarryProxyPrefab;
    bool _initiallyStored = false;
    Engine::ObjectRef<Interaction::CarryableEntity> _carryable;
    Engine::ObjectRef<Multiplayer::Scene::NetworkEntity> _networkEntity;
    Engine::ObjectRef<Multiplayer::Physics::NetworkPhysicsBody> _physicsBody;
    IInventoryCarryRequests* _networkRuntime = nullptr;
    Engine::Vec3 _storagePosition{0.0f};
    Engine::Quat _storageRotation = Engine::IdentityRotation();
    Engine::Bounds _storageBounds;
    bool _storageAnchorCaptured = false;
};

// The world-aligned box around a renderer's mesh (or skinned bounds) as placed now; false for other renderers.
bool TryGetRendererWorldBounds(const Engine::Component& renderer, Engine::Bounds& bounds);
// The world-aligned box around every renderer of the object and its children; false when none has bounds.
bool TryGetObjectWorldBounds(const Engine::SceneObject& object, Engine::Bounds& bounds);

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
