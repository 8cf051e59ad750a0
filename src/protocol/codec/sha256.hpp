#pragma once

// SHA-256 digests and the comparisons the wire needs.

#include "protocol/codec/bytes.hpp"

#include <array>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(ByteView bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(ByteView bytes);

// Lower-case hexadecimal of any bytes.
std::string ToLowerHex(ByteView bytes);

// 64 hexadecimal digits of either case.
bool IsSha256Hex(std::string_view text) noexcept;

// Equal length and equal bytes, in time that does not depend on where they differ.
bool ConstantTimeEquals(ByteView a, ByteView b) noexcept;

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
