#pragma once

// Random ids for handshakes, snapshots and gameplay starts, from the shared crypto area.

#include "core/crypto/random.hpp"

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

using Crypto::NewRandomHexId128;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
