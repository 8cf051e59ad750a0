#pragma once

// The least the pricing gun needs of a shelf lane until the shelves exist: a
// lane component on the lane's scene object, and the context actions a lane
// offers after its own restocking action declined.

#include <memory>
#include <string>

#include "engine/ui/image.hpp"
#include "foundation/event.hpp"
#include "interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

// Implemented by the shelf lane component.
class IShelfLane {
public:
    virtual ~IShelfLane() = default;

    // The product the lane shows (its label), or empty.
    virtual std::string ProductId() const = 0;
    // The lane holds at least one unit.
    virtual bool HasUnits() const = 0;
    // The lane product's icon, or null.
    virtual std::shared_ptr<const Engine::Sprite> ProductIcon() const = 0;
    // Raised when the lane's product, units or label change.
    virtual Foundation::Event<>& StateChanged() = 0;
    // Asks to clear the label of an empty lane; true when asked.
    virtual bool TryClearLabel() = 0;
    virtual void SetPricingHighlighted(bool highlighted) = 0;
};

// An action a lane offers with what the player holds.
class IShelfLaneContextAction {
public:
    virtual ~IShelfLaneContextAction() = default;

    virtual bool CanInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) = 0;
    virtual bool TryInteract(IShelfLane* lane, Interaction::PlayerCarrySlot* carrySlot) = 0;
    virtual std::string DisplayName() const = 0;
    virtual std::string ActionText() const = 0;
    virtual std::shared_ptr<const Engine::Sprite> Icon() const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
