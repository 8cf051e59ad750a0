/*
 * Fills buffers from OpenSSL's random generator and spells 16 such bytes as hexadecimal
 * identifiers.
 */
#include "core/crypto/random.hpp"

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"

#include <openssl/rand.h>

#include <array>
#include <climits>

namespace Quorvane::Pellowick::Crypto {

void FillRandom(std::span<std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    // RAND_bytes takes an int length, so the size is checked before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
        RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw Foundation::CryptographicError("The cryptographic random generator failed.");
    }
}

std::string NewRandomHexId128() {
    std::array<std::uint8_t, 16> bytes{};
    FillRandom(bytes);
    return ToLowerHex(bytes);
}

std::string NewGuidHex() {
    std::array<std::uint8_t, 16> bytes{};
    FillRandom(bytes);
    // Sets version 4 and the variant bits, leaving 122 random bits: 0xAB in byte 6 becomes 0x4B,
    // and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return ToLowerHex(bytes);
}

}  // namespace Quorvane::Pellowick::Crypto
