#pragma once

// SHA-256 and comparisons, from the shared crypto area.

#include "core/crypto/hashing.hpp"
#include "core/protocol/codec/bytes.hpp"

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

using Crypto::ConstantTimeEquals;
using Crypto::IsSha256Hex;
using Crypto::Sha256;
using Crypto::Sha256Digest;
using Crypto::Sha256Hex;
using Crypto::ToLowerHex;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
