#pragma once

// The operating system's cryptographic random source (OpenSSL RAND_bytes).
// Failures raise CryptographicError.

#include <cstdint>
#include <span>
#include <string>

namespace Quorvane::Pellowick::Crypto {

void FillRandom(std::span<std::uint8_t> bytes);

// 128 random bits as 32 lower-case hexadecimal digits.
std::string NewRandomHexId128();

// A new random (version 4) GUID as 32 lower-case hexadecimal digits.
std::string NewGuidHex();

}  // namespace Quorvane::Pellowick::Crypto
