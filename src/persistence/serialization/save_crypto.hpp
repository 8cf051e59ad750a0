#pragma once

// The cryptographic steps of save files, on OpenSSL libcrypto. Every call makes
// and frees its own OpenSSL objects, so all of them may run on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Persistence::Serialization::Crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
// 64 lower-case hexadecimal digits of the SHA-256 of `text`'s bytes.
std::string Sha256Hex(std::string_view text);
std::string ToLowerHex(std::span<const std::uint8_t> bytes);

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> bytes);

// AES-256-CBC with PKCS7 padding. Failures raise CryptographicError (a
// decryption with bad padding among them).
std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                           std::span<const std::uint8_t> plain);
std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                           std::span<const std::uint8_t> cipher);

// Bytes from the cryptographic random generator; CryptographicError when it fails.
void FillRandom(std::span<std::uint8_t> bytes);
// A new random (version 4) GUID as 32 lower-case hexadecimal digits.
std::string NewGuidHex();

// Equal lengths and equal bytes, without stopping at the first difference.
bool FixedTimeEquals(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right) noexcept;

inline std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization::Crypto
