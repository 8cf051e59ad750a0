#pragma once

// Reading and writing the checkout records as compact JSON text (`Write`, `TryRead`).

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace CheckoutJson = Networking::Protocol::Mapping::RecordJson;

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
