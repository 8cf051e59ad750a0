#pragma once

// The shelf lane as the pricing gun sees it, and the context action interface
// its pricing action implements: both are the inventory shelves' own.

#include "engine/ui/image.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shelves/shelf_lane_context_action.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

using IShelfLane = Inventory::Client::IShelfLane;
using IShelfLaneContextAction = Inventory::Client::IShelfLaneContextAction;

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
