/*
 * Turns a save payload into the bytes that go on disk and back, either by passing it through
 * unchanged or by sealing it with encryption and an authentication tag. Sealing encrypts first and
 * then computes the tag over header and ciphertext; opening runs in reverse, checking size, header
 * and tag before the cipher is used. The eight magic bytes at the start decide the path: files
 * without them are treated as older unsealed saves and reported through the legacy flag. The two
 * keys are set in the constructor and only read afterwards, so sealing and opening change no
 * member.
 */
#include "content/persistence/serialization/save_payload_protection.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "core/foundation/errors.hpp"
#include "content/persistence/serialization/save_crypto.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {
namespace {

using Foundation::InvalidDataError;

constexpr std::size_t kLargestPlainMaximum = 2'147'483'573;  // + 74 still fits a signed 32-bit size

bool StartsWithMagic(std::span<const std::uint8_t> bytes) noexcept {
    const auto& magic = SaveFileProtection::Magic;
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// A sealed file whose magic lost one byte. No unsealed envelope (a JSON object)
// can begin with seven of the eight magic bytes in place, so such a file is a
// damaged seal, never an older save.
bool IsDamagedMagic(std::span<const std::uint8_t> bytes) noexcept {
    // Bytes are compared position by position. Zero differences is an intact seal and two or more
    // is no seal at all; exactly one makes UnprotectOrLegacy refuse the file instead of returning
    // ciphertext as a legacy envelope.
    const auto& magic = SaveFileProtection::Magic;
    if (bytes.size() < magic.size()) {
        return false;
    }
    std::size_t differences = 0;
    for (std::size_t i = 0; i < magic.size(); ++i) {
        differences += bytes[i] != magic[i] ? 1 : 0;
    }
    return differences == 1;
}

}  // namespace

std::shared_ptr<const PlainSavePayloadProtection> PlainSavePayloadProtection::Instance() {
    // A function-local static is initialised once even when several threads make the first call.
    // Callers share ownership of a const object.
    static const auto instance = std::make_shared<const PlainSavePayloadProtection>();
    return instance;
}

std::vector<std::uint8_t> PlainSavePayloadProtection::Protect(std::span<const std::uint8_t> plain,
                                                              std::size_t maximumPlainBytes) const {
    // Bytes that begin with the magic are refused because a later read would take them for a
    // sealed file. UnprotectOrLegacy reuses this check, so a sealed file read without keys throws
    // instead of reaching the caller as an envelope.
    if (plain.empty() || plain.size() > maximumPlainBytes || StartsWithMagic(plain)) {
        throw InvalidDataError("Invalid plaintext save payload.");
    }
    return {plain.begin(), plain.end()};
}

std::vector<std::uint8_t> PlainSavePayloadProtection::UnprotectOrLegacy(std::span<const std::uint8_t> stored,
                                                                        std::size_t maximumPlainBytes,
                                                                        bool& legacy) const {
    // Set before the checks, so the flag is true even when the call throws.
    legacy = true;
    return Protect(stored, maximumPlainBytes);
}

SaveFileProtection::SaveFileProtection(std::span<const std::uint8_t> encryptionKey,
                                       std::span<const std::uint8_t> authenticationKey) {
    if (encryptionKey.size() != KeyBytes) {
        throw Foundation::ArgumentError("The save encryption key must be 32 bytes.", "encryptionKey");
    }
    if (authenticationKey.size() != KeyBytes) {
        throw Foundation::ArgumentError("The save authentication key must be 32 bytes.", "authenticationKey");
    }
    // Both spans are known to be 32 bytes here. Equal keys are refused so that the cipher and the
    // tag never share one secret.
    if (Crypto::FixedTimeEquals(encryptionKey, authenticationKey)) {
        throw Foundation::ArgumentError("The save encryption and authentication keys must differ.",
                                        "authenticationKey");
    }
    std::copy(encryptionKey.begin(), encryptionKey.end(), _encryptionKey.begin());
    std::copy(authenticationKey.begin(), authenticationKey.end(), _authenticationKey.begin());
}

SaveFileProtection::~SaveFileProtection() {
    // OPENSSL_cleanse is used because a plain memset on an object about to die may be removed by
    // the optimiser.
    OPENSSL_cleanse(_encryptionKey.data(), _encryptionKey.size());
    OPENSSL_cleanse(_authenticationKey.data(), _authenticationKey.size());
}

bool SaveFileProtection::IsProtected(std::span<const std::uint8_t> bytes) noexcept { return StartsWithMagic(bytes); }

std::size_t SaveFileProtection::MaximumEncodedBytes(std::size_t maximumPlainBytes) const {
    // Checked before the addition: 2,147,483,573 + 74 is exactly 2,147,483,647, the largest signed
    // 32-bit value.
    if (maximumPlainBytes > kLargestPlainMaximum) {
        throw Foundation::OverflowError();
    }
    return maximumPlainBytes + MaximumOverhead;
}

std::vector<std::uint8_t> SaveFileProtection::Protect(std::span<const std::uint8_t> plain,
                                                      std::size_t maximumPlainBytes) const {
    if (plain.empty() || plain.size() > maximumPlainBytes) {
        throw InvalidDataError("Invalid save payload size.");
    }
    // A new vector for each call makes equal payloads seal to different bytes. It is not secret
    // and is stored in the header, because decryption needs it.
    std::array<std::uint8_t, IvBytes> iv{};
    Crypto::FillRandom(iv);
    const auto cipher = Crypto::Aes256CbcEncrypt(_encryptionKey, iv, plain);

    // CBC padding adds 1 to 16 bytes, so a 16-byte payload gives 32 bytes of ciphertext and 26 +
    // 32 + 32 = 90 bytes in total. That is the full overhead of 74.
    std::vector<std::uint8_t> sealed(cipher.size() + HeaderBytes + TagBytes);
    std::copy(Magic.begin(), Magic.end(), sealed.begin());
    sealed[8] = 1;
    sealed[9] = 1;
    std::copy(iv.begin(), iv.end(), sealed.begin() + 10);
    std::copy(cipher.begin(), cipher.end(), sealed.begin() + HeaderBytes);
    // The tag is computed only after header, vector and ciphertext are in place, since it covers
    // all of them. The view points into the vector, which must not be resized while it is in use.
    const auto body = std::span<const std::uint8_t>(sealed).first(sealed.size() - TagBytes);
    const auto tag = Crypto::HmacSha256(_authenticationKey, body);
    std::copy(tag.begin(), tag.end(), sealed.end() - TagBytes);
    return sealed;
}

std::vector<std::uint8_t> SaveFileProtection::UnprotectOrLegacy(std::span<const std::uint8_t> stored,
                                                                std::size_t maximumPlainBytes, bool& legacy) const {
    const bool damagedMagic = IsDamagedMagic(stored);
    // Assigned before any refusal, so the caller's flag has a defined value even when this throws.
    // Empty input counts as legacy and is then refused by size.
    legacy = !IsProtected(stored) && !damagedMagic;
    // The sum is made in 64 bits so that it cannot wrap where size_t has 32.
    if (stored.empty() ||
        static_cast<std::uint64_t>(stored.size()) > static_cast<std::uint64_t>(maximumPlainBytes) + MaximumOverhead) {
        throw InvalidDataError("Invalid protected save size.");
    }
    if (legacy) {
        // The check above allowed 74 bytes of sealing overhead that an unsealed file does not
        // have. With a maximum of 100, a legacy file of 101 to 174 bytes is stopped here.
        if (stored.size() > maximumPlainBytes) {
            throw InvalidDataError("Invalid legacy save size.");
        }
        return {stored.begin(), stored.end()};
    }
    const auto overhead = HeaderBytes + TagBytes;
    // The order matters: the length test comes first, so the unsigned subtraction cannot wrap and
    // bytes 8 and 9 exist. The shortest file that passes is 74 bytes, which is 58 of overhead and
    // one cipher block.
    if (damagedMagic || stored.size() <= overhead || (stored.size() - overhead) % 16 != 0 || stored[8] != 1 ||
        stored[9] != 1) {
        throw InvalidDataError("Unsupported or damaged save protection header.");
    }
    const auto body = stored.first(stored.size() - TagBytes);
    const auto expected = Crypto::HmacSha256(_authenticationKey, body);
    // Nothing is decrypted until the tag matches, so altered files and wrong keys end here with
    // one message.
    if (!Crypto::FixedTimeEquals(expected, stored.last(TagBytes))) {
        throw InvalidDataError("Save authentication failed.");
    }
    std::vector<std::uint8_t> plain;
    try {
        plain = Crypto::Aes256CbcDecrypt(_encryptionKey, stored.subspan(10).first<IvBytes>(),
                                         stored.subspan(HeaderBytes, stored.size() - overhead));
    } catch (const Foundation::CryptographicError&) {
        // Translated so that callers see InvalidDataError for this refusal too; the original
        // exception travels along as the cause.
        throw InvalidDataError("Save decryption failed.", std::current_exception());
    }
    // The file size alone cannot prove this limit, because padding varies. With a maximum of 100,
    // a 170-byte file is within 174, yet its 112 bytes of ciphertext can hold up to 111 bytes of
    // payload.
    if (plain.empty() || plain.size() > maximumPlainBytes) {
        throw InvalidDataError("Invalid save payload size.");
    }
    return plain;
}

}  // namespace Quorvane::Pellowick::Persistence::Serialization
