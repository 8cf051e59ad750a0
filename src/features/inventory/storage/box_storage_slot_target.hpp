#pragma once

// One place of a box storage rack: an interaction target that stores the box
// the player holds (or, with empty hands, the top box of the driven hand cart)
// in the slot, or takes the stored box out, through the inventory client
// runtime. The slot follows the replica: commits that touch its box, and
// snapshots, make it read its occupant again on the next refresh.
//
// Scene set-up: the slot object carries a BoxCollider (its interaction volume),
// this component and then an InteractionTarget; the rack configures it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/inventory/storage/storage_inventory_ports.hpp"
#include "features/inventory/storage/storage_outline.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
class InteractionTarget;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class BoxStorageSlotTarget final : public Engine::Component,
                                   public Interaction::IInteractionAction,
                                   public Interaction::IInteractionIconAction,
                                   public Interaction::IInteractionHighlight,
                                   public Interaction::IInteractionVolume {
public:
    static constexpr std::string_view SlotDisplayName = "货箱架";
    static constexpr std::string_view ConfiguredActionText = "放入";
    static constexpr std::string_view StoreText = "存箱";
    static constexpr std::string_view TakeText = "取箱";
    static constexpr float MaxDistance = 3.25f;
    static constexpr double RequestGapSeconds = 0.25;
    static Engine::Vec3 VolumeCenter() noexcept { return {0.0f, 0.29f, 0.0f}; }
    static Engine::Vec3 VolumeSize() noexcept { return {0.94f, 0.56f, 0.92f}; }

    BoxStorageSlotTarget() = default;

    // Editor values: where a stored box rests and where a worker or player stands.
    void SetSceneValues(Engine::Transform* anchor, Engine::Transform* access);
    Engine::Transform* SceneAnchor() const noexcept;
    Engine::Transform* SceneAccess() const noexcept;

    // Stores the id and transforms, makes the slot's box collider a disabled trigger volume and configures the
    // interaction target ("货箱架", "放入", own transform, 3.25 m).
    void Configure(std::string_view slotId, Engine::Transform* anchor, Engine::Transform* access);
    const std::string& SlotId() const noexcept { return _slotId; }
    Engine::Transform* Anchor() const noexcept;
    Engine::Transform* Access() const noexcept;

    bool RackVisible() const noexcept { return _rackVisible; }
    void SetRackVisible(bool visible) noexcept { _rackVisible = visible; }
    bool IsAvailable() const noexcept { return _available; }
    // The occupant as last read from the replica.
    const std::optional<Shared::ProductBoxStateDto>& Occupant() const noexcept { return _occupant; }
    // The occupant's id while it is in box storage, else none.
    std::optional<std::string> StoredBoxEntityId() const;

    // Raises InvalidOperationError "Box storage slot requires explicit ID, anchor and access bindings." without a
    // valid slot id, anchor and access, and ArgumentNullError naming "runtime" for null.
    void Bind(std::shared_ptr<IStorageInventoryRuntime> runtime);
    void Unbind();
    bool IsBound() const noexcept { return _runtime != nullptr; }
    // Every presentation frame: re-reads a dirty occupant and decides whether the local player can use the slot.
    void RefreshAvailability(Interaction::PlayerCarrySlot* carrySlot, const Engine::Transform* player);

    // The box a store would move: the held box, or with empty hands the driven cart's top box.
    std::optional<std::string> BoxToStore(Interaction::PlayerCarrySlot* carrySlot) const;

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(SlotDisplayName); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;
    void SetInteractionHighlighted(bool highlighted) override;
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    const StorageOutline& Outline() const noexcept { return _outline; }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool CanTransfer(Interaction::PlayerCarrySlot* carrySlot) const;
    void OnCommitApplied(const Shared::InventoryCommitDto& commit);
    void SetVolumeEnabled(bool enabled);
    void SwitchHighlightOff();
    Engine::Physics::BoxCollider* Volume() const;
    Interaction::InteractionTarget* Target() const;

    std::string _slotId;
    Engine::ObjectRef<Engine::SceneObject> _anchor;
    Engine::ObjectRef<Engine::SceneObject> _access;
    Engine::ObjectRef<Engine::SceneObject> _sceneAnchor;
    Engine::ObjectRef<Engine::SceneObject> _sceneAccess;
    std::shared_ptr<IStorageInventoryRuntime> _runtime;
    Engine::ObjectRef<Engine::Physics::BoxCollider> _volume;
    StorageOutline _outline;
    bool _highlighted = false;
    bool _available = false;
    double _nextRequestAt = 0.0;
    std::optional<Shared::ProductBoxStateDto> _occupant;
    bool _dirty = true;
    bool _rackVisible = true;
    Foundation::Subscription _commitSubscription;
    Foundation::Subscription _snapshotSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
