#pragma once

// What other features see of a shelf lane, and the extra actions they add to
// one (the pricing gun, curbside packing). A lane asks its context actions, in
// order, only after its own stocking action declined.

#include <memory>
#include <string>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {
class Sprite;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Interaction {
class PlayerCarrySlot;
}  // namespace Quorvane::Pellowick::Features::Interaction

namespace Quorvane::Pellowick::Features::Inventory::Client {

// Implemented by ShelfLaneEntity.
class IShelfLane {
public:
    virtual ~IShelfLane() = default;

    // The product the lane is labelled with, or empty.
    virtual std::string ProductId() const = 0;
    // The lane holds at least one unit.
    virtual bool HasUnits() const = 0;
    // The labelled product's icon, or null.
    virtual std::shared_ptr<const Engine::Sprite> ProductIcon() const = 0;
    // Raised after the lane's product, quantity or capacity changed.
    virtual Foundation::Event<>& StateChanged() = 0;
    // Removes (or asks the host to remove) the label of an empty lane; true when done or asked.
    virtual bool TryClearLabel() = 0;
    virtual void SetPricingHighlighted(bool highlighted) = 0;
};

class IShelfLaneContextAction {
public:
    virtual ~IShelfLaneContextAction() = default;

    virtual bool CanInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) = 0;
    virtual bool TryInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) = 0;
    virtual std::string DisplayName() const = 0;
    virtual std::string ActionText() const = 0;
    virtual std::shared_ptr<const Engine::Sprite> Icon() const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
