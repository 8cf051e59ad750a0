#pragma once

// Reading and writing the economy records as compact JSON text (`Write`, `TryRead`).

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Economy::Shared {

namespace EconomyJson = Networking::Protocol::Mapping::RecordJson;

}  // namespace Quorvane::Pellowick::Features::Economy::Shared
