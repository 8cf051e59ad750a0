#pragma once

// Gzip streams as the wire carries them: exactly one member, written with the
// default compression level and a header without optional fields (flag byte
// 0), read back with a hard cap on the output.

#include "core/protocol/codec/bytes.hpp"

#include <cstddef>
#include <optional>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

// One gzip member of `bytes`. Raises InvalidOperationError only if zlib fails
// (out of memory). Each thread keeps one deflate state, reset between uses;
// zlib allocates through the global operator new.
Bytes GzipCompress(ByteView bytes);
// The same member written into `out` (its capacity reused; replaced whole).
void GzipCompressInto(ByteView bytes, Bytes& out);

// Inflates one gzip member, never producing more than `maxOutputBytes`. The
// stream must have at least 18 bytes, begin 1F 8B 08 00, carry a length
// trailer between 1 and `maxOutputBytes` that equals the inflated size, pass
// zlib's CRC check and end exactly where the member ends (nothing after it).
// nullopt when any of that fails; never raises for bad input. Each thread
// keeps one inflate state, reset between uses.
std::optional<Bytes> TryGunzip(ByteView stream, std::size_t maxOutputBytes);

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
