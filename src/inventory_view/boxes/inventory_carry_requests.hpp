#pragma once

// What the carryable components ask of the inventory client runtime: the
// pick-up and drop requests the host decides on.

#include <string>

#include "engine/math.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

class IInventoryCarryRequests {
public:
    virtual ~IInventoryCarryRequests() = default;
    // True when the request was sent.
    virtual bool TryPickup(const std::string& requestId, const std::string& entityId) = 0;
    virtual bool TryDrop(const std::string& requestId, const std::string& entityId, Engine::Vec3 position,
                         Engine::Quat rotation, bool returnToStorage) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
