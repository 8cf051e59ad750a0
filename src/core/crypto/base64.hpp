#pragma once

// Strict standard Base64 (RFC 4648 alphabet with '+' and '/', always padded).
// Decoding accepts exactly what encoding produces: a length that is a multiple
// of 4, no white space or other characters, '=' only as the last one or two
// characters, and zero bits in the unused part of the last group.

#include "core/crypto/bytes.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Crypto {

std::string Base64Encode(ByteView bytes);
// The same text written into `out`, replacing its content and keeping its capacity.
void Base64EncodeInto(ByteView bytes, std::string& out);

// Number of characters Base64Encode gives for `byteCount` bytes.
constexpr std::size_t Base64EncodedLength(std::size_t byteCount) noexcept { return (byteCount + 2) / 3 * 4; }

// nullopt when `text` is not canonical Base64.
std::optional<Bytes> TryBase64Decode(std::string_view text);

}  // namespace Quorvane::Pellowick::Crypto
