#pragma once

// The wire helpers use the shared byte types of the crypto area.

#include "core/crypto/bytes.hpp"

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

using Crypto::AsBytes;
using Crypto::AsText;
using Crypto::Bytes;
using Crypto::ByteView;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
