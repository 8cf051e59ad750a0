#pragma once

// Where each player stands, as the inventory authority asks it for distance
// checks. Implemented by the inventory runtime session and the launch code.

#include <string_view>

namespace Quorvane::Pellowick::Features::Inventory::Server {

class IInventoryPlayerPositionSource {
public:
    virtual ~IInventoryPlayerPositionSource() = default;

    // True with the player's current world position in metres; false (and
    // zeros) when it is not available.
    virtual bool TryGetPlayerPosition(std::string_view playerId, float& x, float& y, float& z) const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
