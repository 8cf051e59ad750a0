#pragma once

// The place where a stored tool lives (the broom's hook, the pricing gun's
// stand): a player holding that tool near its stored pose can put it back,
// which asks the host, through the tool's client runtime, to return the tool
// there (a drop to storage). Created for each stored tool by the scene
// binding, which refreshes it every frame.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/storage/storage_outline.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"

namespace Quorvane::Pellowick::Engine {
class Transform;
}

namespace Quorvane::Pellowick::Features::Interaction {
class InteractionTarget;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class ToolStorageTarget final : public Engine::Component,
                                public Interaction::IInteractionAction,
                                public Interaction::IInteractionIconAction,
                                public Interaction::IInteractionHighlight,
                                public Interaction::IInteractionVolume {
public:
    static constexpr std::string_view BroomDisplayName = "扫帚挂位";
    static constexpr std::string_view PricingGunDisplayName = "定价枪台位";
    static constexpr std::string_view ReturnText = "归位";
    static constexpr std::string_view TargetIdSuffix = ".storage";
    static constexpr float TargetMaxDistance = 3.0f;
    static constexpr float ReachDistance = 3.25f;
    static constexpr double RequestGapSeconds = 0.25;

    // Captures the tool's storage anchor and builds its storage target on a new object "Tool Storage <entity id>"
    // in the tool's scene. Raises ArgumentError naming "tool" for a tool without carryable.
    static ToolStorageTarget& Create(NetworkCarryableEntity& tool);

    ToolStorageTarget() = default;

    NetworkCarryableEntity* Tool() const noexcept { return _tool.Get(); }
    bool IsInRange() const noexcept { return _inRange; }
    Engine::Physics::BoxCollider* Volume() const noexcept { return _volume.Get(); }

    // Every presented frame: reach (player within 3.25 m of the stored position) and whether it can be aimed at.
    void RefreshAvailability(Interaction::PlayerCarrySlot* carrySlot, const Engine::Transform* player);

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override { return std::string(ReturnText); }
    std::shared_ptr<const Engine::Sprite> Icon() const override;
    std::string ActionIconKey() const override { return "insert"; }
    void SetInteractionHighlighted(bool highlighted) override;
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider&) const override { return false; }

    const StorageOutline& Outline() const noexcept { return _outline; }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    Interaction::InteractionTarget* Target() const;

    Engine::ObjectRef<NetworkCarryableEntity> _tool;
    Engine::ObjectRef<Engine::Physics::BoxCollider> _volume;
    StorageOutline _outline;
    bool _highlighted = false;
    double _nextRequestAt = 0.0;
    bool _inRange = false;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
