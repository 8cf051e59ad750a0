#pragma once

// How save bytes are stored: sealed ("SAVEPROT" container: AES-256-CBC with a
// fresh initialisation vector, then an HMAC-SHA256 tag over header and
// ciphertext, checked before anything is decrypted) or plain (unsealed
// envelopes of older saves).
//
// Sealed layout: 0..7 "SAVEPROT", 8 = 1, 9 = 1, 10..25 initialisation vector,
// 26..26+n-1 ciphertext (n a non-zero multiple of 16), last 32 bytes the tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quorvane::Pellowick::Persistence::Serialization {

class ISavePayloadProtection {
public:
    virtual ~ISavePayloadProtection() = default;
    // The largest stored file that can hold `maximumPlainBytes`.
    virtual std::size_t MaximumEncodedBytes(std::size_t maximumPlainBytes) const = 0;
    // The bytes to store; InvalidDataError for a payload it refuses.
    virtual std::vector<std::uint8_t> Protect(std::span<const std::uint8_t> plain,
                                              std::size_t maximumPlainBytes) const = 0;
    // The plain envelope bytes; `legacy` is set when the stored bytes were not
    // sealed. Every refusal is an InvalidDataError.
    virtual std::vector<std::uint8_t> UnprotectOrLegacy(std::span<const std::uint8_t> stored,
                                                        std::size_t maximumPlainBytes, bool& legacy) const = 0;
};

class PlainSavePayloadProtection final : public ISavePayloadProtection {
public:
    // The one shared instance (stateless).
    static std::shared_ptr<const PlainSavePayloadProtection> Instance();

    std::size_t MaximumEncodedBytes(std::size_t maximumPlainBytes) const override { return maximumPlainBytes; }
    std::vector<std::uint8_t> Protect(std::span<const std::uint8_t> plain,
                                      std::size_t maximumPlainBytes) const override;
    std::vector<std::uint8_t> UnprotectOrLegacy(std::span<const std::uint8_t> stored, std::size_t maximumPlainBytes,
                                                bool& legacy) const override;
};

class SaveFileProtection final : public ISavePayloadProtection {
public:
    static constexpr std::array<std::uint8_t, 8> Magic{'S', 'A', 'V', 'E', 'P', 'R', 'O', 'T'};
    static constexpr std::size_t KeyBytes = 32;
    static constexpr std::size_t IvBytes = 16;
    static constexpr std::size_t HeaderBytes = 26;
    static constexpr std::size_t TagBytes = 32;
    static constexpr std::size_t MaximumOverhead = 74;

    // Two different 32-byte keys: the cipher's, then the tag's. Each is copied;
    // the copies are wiped when the protection is destroyed.
    SaveFileProtection(std::span<const std::uint8_t> encryptionKey, std::span<const std::uint8_t> authenticationKey);
    SaveFileProtection(const SaveFileProtection&) = delete;
    SaveFileProtection& operator=(const SaveFileProtection&) = delete;
    ~SaveFileProtection() override;

    // At least 8 bytes that begin with the magic; nothing else is examined.
    static bool IsProtected(std::span<const std::uint8_t> bytes) noexcept;

    // The maximum plus 74; OverflowError above 2,147,483,573 (files are bounded by 32-bit sizes).
    std::size_t MaximumEncodedBytes(std::size_t maximumPlainBytes) const override;
    std::vector<std::uint8_t> Protect(std::span<const std::uint8_t> plain,
                                      std::size_t maximumPlainBytes) const override;
    std::vector<std::uint8_t> UnprotectOrLegacy(std::span<const std::uint8_t> stored, std::size_t maximumPlainBytes,
                                                bool& legacy) const override;

private:
    std::array<std::uint8_t, KeyBytes> _encryptionKey{};
    std::array<std::uint8_t, KeyBytes> _authenticationKey{};
};

}  // namespace Quorvane::Pellowick::Persistence::Serialization
