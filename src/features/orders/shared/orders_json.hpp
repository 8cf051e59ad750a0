#pragma once

// Reading and writing the orders records as compact JSON text: the same
// never-raising reader the economy records use.

#include "features/economy/shared/economy_json.hpp"
#include "features/orders/shared/orders_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {

namespace OrdersJson = Economy::Shared::EconomyJson;

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
