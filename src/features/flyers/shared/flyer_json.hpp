#pragma once

// Reading and writing the flyer records as compact JSON text (`Write`, `TryRead`, `TryReadObject`).

#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {

namespace FlyerJson = Networking::Protocol::Mapping::RecordJson;

}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
