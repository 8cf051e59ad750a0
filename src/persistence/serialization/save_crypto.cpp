/*
 * Wraps OpenSSL's one-shot digest and HMAC calls, its cipher contexts and its random generator,
 * and turns their failure codes into CryptographicError. Both AES directions share RunCipher, and
 * lengths that OpenSSL takes as int pass through CheckedLength first. No state is kept between
 * calls.
 */
#include "persistence/serialization/save_crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

#include "foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization::Crypto {
namespace {

using Foundation::CryptographicError;

// Lets unique_ptr free the context on the throwing paths of RunCipher as well.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// A plain cast could turn a large size negative. The margin of 32 also keeps the output, which can
// be up to one 16-byte block longer than the input, within int.
int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX) - 32) {
        throw CryptographicError("Input is too large for the cipher.");
    }
    return static_cast<int>(size);
}

std::vector<std::uint8_t> RunCipher(bool encrypt, std::span<const std::uint8_t, 32> key,
                                    std::span<const std::uint8_t, 16> iv, std::span<const std::uint8_t> input) {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        throw CryptographicError("Cannot create the save cipher.");
    }
    // Padding adds 1 to 16 bytes: 15 bytes encrypt to 16, and 16 bytes encrypt to 32. Empty input
    // still yields one block.
    std::vector<std::uint8_t> output(input.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), CheckedLength(input.size())) != 1) {
        throw CryptographicError(encrypt ? "Save encryption failed." : "Save decryption failed.");
    }
    int last = 0;
    // Encryption writes the padded last block here, while decryption checks and strips the
    // padding. Empty or cut-off cipher text fails at this step. Success does not prove the key was
    // right, since wrong bytes can happen to end in valid padding.
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1) {
        throw CryptographicError(encrypt ? "Save encryption failed." : "Padding is invalid and cannot be removed.");
    }
    // Decrypted text is shorter than the buffer, so the unused tail is cut off.
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return output;
}

}  // namespace

Sha256Digest Sha256(std::span<const std::uint8_t> bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        throw CryptographicError("SHA-256 failed.");
    }
    return digest;
}

std::string ToLowerHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        // High four bits first: 0xAF becomes "af", and 0x05 keeps its leading zero.
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

std::string Sha256Hex(std::string_view text) { return ToLowerHex(Sha256(AsBytes(text))); }

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> bytes) {
    Sha256Digest tag{};
    unsigned int length = 0;
    // Only the key length is checked, because HMAC takes it as an int but the message length as a
    // size_t.
    if (HMAC(EVP_sha256(), key.data(), CheckedLength(key.size()), bytes.data(), bytes.size(), tag.data(), &length) ==
            nullptr ||
        length != tag.size()) {
        throw CryptographicError("HMAC-SHA256 failed.");
    }
    return tag;
}

std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                           std::span<const std::uint8_t> plain) {
    return RunCipher(true, key, iv, plain);
}

std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t, 32> key, std::span<const std::uint8_t, 16> iv,
                                           std::span<const std::uint8_t> cipher) {
    return RunCipher(false, key, iv, cipher);
}

void FillRandom(std::span<std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    if (RAND_bytes(bytes.data(), CheckedLength(bytes.size())) != 1) {
        throw CryptographicError("The cryptographic random generator failed.");
    }
}

std::string NewGuidHex() {
    std::array<std::uint8_t, 16> bytes{};
    FillRandom(bytes);
    // Puts the version 4 into the high half of byte 6 and keeps the low half random: 0xAB becomes
    // 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits to 10, the standard GUID variant: 0xFF becomes 0xBF. That leaves 122
    // random bits.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return ToLowerHex(bytes);
}

bool FixedTimeEquals(std::span<const std::uint8_t> left, std::span<const std::uint8_t> right) noexcept {
    // Unequal lengths return at once, so the timing hides only where the contents differ, not that
    // the lengths do.
    if (left.size() != right.size()) {
        return false;
    }
    // Two empty spans are equal, and their pointers, which may be null, never reach CRYPTO_memcmp.
    return left.empty() || CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization::Crypto
