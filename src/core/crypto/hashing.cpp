/*
 * Computes SHA-256 and HMAC-SHA256 digests with OpenSSL, writes bytes as hexadecimal, checks the
 * shape of hexadecimal text and compares byte strings. The hex digest functions chain the others:
 * text is viewed as bytes, hashed, then spelled out by ToLowerHex. No state is kept between calls.
 */
#include "core/crypto/hashing.hpp"

#include "core/foundation/errors.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace Quorvane::Pellowick::Crypto {

Sha256Digest Sha256(ByteView bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    // The reported length must fill the array exactly; otherwise part of the digest would be the
    // zeros it started with.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        throw Foundation::CryptographicError("SHA-256 could not be computed.");
    }
    return digest;
}

Sha256Digest HmacSha256(ByteView key, ByteView bytes) {
    // HMAC takes the key length as int, so a longer key would be cut by the cast below.
    if (key.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Foundation::CryptographicError("The HMAC key is too large.");
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytes.data(), bytes.size(), digest.data(),
             &length) == nullptr ||
        length != digest.size()) {
        throw Foundation::CryptographicError("HMAC-SHA256 could not be computed.");
    }
    return digest;
}

std::string Sha256Hex(ByteView bytes) { return ToLowerHex(Sha256(bytes)); }

std::string Sha256Hex(std::string_view text) { return Sha256Hex(AsBytes(text)); }

std::string ToLowerHex(ByteView bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High half first, so 0xAF becomes "af" and a byte below 16 keeps its leading zero.
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xF]);
    }
    return out;
}

bool IsHexText(std::string_view text, std::size_t length) noexcept {
    if (text.size() != length) {
        return false;
    }
    for (const char c : text) {
        // Explicit ranges keep the result independent of the locale, unlike isxdigit-style calls.
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) {
            return false;
        }
    }
    return true;
}

bool IsSha256Hex(std::string_view text) noexcept { return IsHexText(text, 64); }

// Only the contents are compared in constant time; a difference in length returns at once. Empty
// inputs are equal without passing their possibly null pointers to CRYPTO_memcmp.
bool ConstantTimeEquals(ByteView a, ByteView b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Quorvane::Pellowick::Crypto
