#pragma once

// Gzip streams as the wire carries them: exactly one member, written with the
// default compression level and a header without optional fields (flag byte
// 0), read back with a hard cap on the output.

#include "core/protocol/codec/bytes.hpp"

#include <cstddef>
#include <optional>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

// One gzip member of `bytes`. Raises InvalidOperationError only if zlib fails
// (out of memory).
Bytes GzipCompress(ByteView bytes);

// Inflates one gzip member, never producing more than `maxOutputBytes`. The
// stream must have at least 18 bytes, begin 1F 8B 08 00, carry a length
// trailer between 1 and `maxOutputBytes` that equals the inflated size, pass
// zlib's CRC check and end exactly where the member ends (nothing after it).
// nullopt when any of that fails; never raises for bad input.
std::optional<Bytes> TryGunzip(ByteView stream, std::size_t maxOutputBytes);

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
