/*
 * Adapts a scene binding to the interface through which inventory replication reaches physics
 * bodies. Calls about one entity go through a single private lookup, which also covers disposal,
 * and the object holds no state beyond its reference to the binding.
 */
#pragma once

// IInventoryPhysicsBodies over a scene binding's NetworkPhysicsBody components.

#include "features/inventory/scene/inventory_scene_binding.hpp"
#include "features/inventory/session/inventory_physics_replication.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

class SceneBindingPhysicsBodies final : public IInventoryPhysicsBodies {
public:
    // `binding` must outlive the object.
    explicit SceneBindingPhysicsBodies(const InventorySceneBinding& binding) : _binding(binding) {}

    // The list comes straight from the binding and skips the Body lookup, so an id found here
    // still needs IsBound before it is taken to have a body.
    const std::vector<std::string>& SortedIds() const override { return _binding.SortedPhysicsIds(); }
    bool IsBound(std::string_view entityId) const override { return Body(entityId) != nullptr; }
    NetworkPhysicsBodyRole Role(std::string_view entityId) const override;
    std::uint32_t AuthorityEpoch(std::string_view entityId) const override;
    bool IsSleeping(std::string_view entityId) override;
    bool TryGetPose(std::string_view entityId, NetworkPhysicsPositionDto& position,
                    NetworkPhysicsRotationDto& rotation) override;
    bool TryCaptureLocalFrame(std::string_view entityId, std::uint64_t sequence,
                              std::optional<NetworkPhysicsFrameDto>& frame) override;
    bool PushObserverFrame(std::string_view entityId, const NetworkPhysicsFrameDto& frame) override;
    void EnterAwaitingReliableSettle(std::string_view entityId, const NetworkPhysicsFrameDto& frame) override;
    void ResumeLocalSimulation(std::string_view entityId, const NetworkPhysicsStateDto& reliable) override;

private:
    // Disposal is tested first, so a disposed binding is not asked for a body. The result is null
    // in that case, and callers must check it before use.
    Multiplayer::Physics::NetworkPhysicsBody* Body(std::string_view entityId) const {
        return _binding.IsDisposed() ? nullptr : _binding.TryGetPhysicsBody(entityId);
    }

    const InventorySceneBinding& _binding;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
