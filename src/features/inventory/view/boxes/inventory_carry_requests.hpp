#pragma once

// What the carryable components ask of the inventory client runtime: the
// pick-up and drop requests the host decides on.

#include <string>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
class CarryableEntity;
class PlayerCarrySlot;
}  // namespace Quorvane::Pellowick::Features::Interaction

namespace Quorvane::Pellowick::Features::Inventory::Client {

class IInventoryCarryRequests {
public:
    virtual ~IInventoryCarryRequests() = default;
    // True when the request was sent.
    virtual bool TryPickup(const std::string& requestId, const std::string& entityId) = 0;
    virtual bool TryDrop(const std::string& requestId, const std::string& entityId, Engine::Vec3 position,
                         Engine::Quat rotation, bool returnToStorage) = 0;
};

// A carryable's pick-up request with a fresh request id: false (nothing sent) without a runtime or carryable,
// when the carryable is not available, or the slot is gone or already holds something.
bool RequestCarryablePickup(IInventoryCarryRequests* runtime, Interaction::CarryableEntity* carryable,
                            Interaction::PlayerCarrySlot& carrySlot);
// A carryable's drop request with a fresh request id: false without a runtime or carryable, when the slot is
// gone or holds another carryable.
bool RequestCarryableDrop(IInventoryCarryRequests* runtime, Interaction::CarryableEntity* carryable,
                          Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation);

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
