/*
 * Turns 16 bytes from OpenSSL's generator into an id, two digits per byte.
 */
#include "protocol/codec/random_id.hpp"

#include "foundation/errors.hpp"
#include "protocol/codec/sha256.hpp"

#include <openssl/rand.h>

#include <array>

namespace Quorvane::Pellowick::Networking::Protocol::Codec {

std::string NewRandomHexId128() {
    std::array<std::uint8_t, 16> bytes{};
    // RAND_bytes returns 1 only on success; any other result throws, so the zeroed buffer never
    // becomes an id.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw Foundation::CryptographicError("The random source failed.");
    }
    return ToLowerHex(bytes);
}

}  // namespace Quorvane::Pellowick::Networking::Protocol::Codec
