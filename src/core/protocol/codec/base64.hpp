#pragma once

// Strict Base64, from the shared crypto area.

#include "core/crypto/base64.hpp"
#include "core/protocol/codec/bytes.hpp"

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

using Crypto::Base64EncodedLength;
using Crypto::Base64Encode;
using Crypto::Base64EncodeInto;
using Crypto::TryBase64Decode;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
