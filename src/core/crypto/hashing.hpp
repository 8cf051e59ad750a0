#pragma once

// SHA-256, HMAC-SHA256, hexadecimal digests and constant-time comparison on
// OpenSSL libcrypto. Every call makes and frees its own OpenSSL objects, so all
// of them may run on any thread. Failures raise CryptographicError.

#include "core/crypto/bytes.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(ByteView bytes);
Sha256Digest HmacSha256(ByteView key, ByteView bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(ByteView bytes);
std::string Sha256Hex(std::string_view text);

// Lower-case hexadecimal of any bytes.
std::string ToLowerHex(ByteView bytes);

// 64 hexadecimal digits of either case.
bool IsSha256Hex(std::string_view text) noexcept;
// Exactly `length` hexadecimal digits, either case.
bool IsHexText(std::string_view text, std::size_t length) noexcept;

// Equal lengths and equal bytes, in time that does not depend on where they differ.
bool ConstantTimeEquals(ByteView a, ByteView b) noexcept;

}  // namespace Quorvane::Pellowick::Crypto
