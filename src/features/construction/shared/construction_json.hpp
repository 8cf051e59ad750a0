#pragma once

// Reading and writing the construction records as compact JSON text (`Write`, `TryRead`).

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

namespace ConstructionJson = Networking::Protocol::Mapping::RecordJson;

}  // namespace Quorvane::Pellowick::Construction::Shared
