/*
 * Checks the sealed and the plain save protection through their public calls, using random keys
 * and exact error messages. The messages matter because they show which stage refused a file:
 * size, header or tag. Sealed samples are produced by Protect, then cut, extended or altered
 * before being handed back to UnprotectOrLegacy. Expected lengths follow from 58 bytes of header
 * and tag plus the padded ciphertext.
 */
#include "content/persistence/serialization/save_payload_protection.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"

namespace Quorvane::Pellowick::Persistence::Serialization {
namespace {

using Testing::Bytes;
using Testing::RandomKey;
using Testing::RandomProtection;

constexpr std::size_t kLimit = 10'485'760;

// Returns the refusal message, or an empty string when the bytes open. Only InvalidDataError is
// caught, so an exception of another type escapes and fails the calling test.
std::string UnsealError(const SaveFileProtection& protection, const std::vector<std::uint8_t>& bytes) {
    try {
        bool legacy = false;
        (void)protection.UnprotectOrLegacy(bytes, kLimit, legacy);
        return "";
    } catch (const Foundation::InvalidDataError& error) {
        return error.what();
    }
}

TEST(SaveFileProtectionTest, SealedLayoutAndLength) {
    const auto protection = RandomProtection();
    // The sizes sit on both sides of the 16-byte block edges, where the padding changes length.
    for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        const std::vector<std::uint8_t> plain(n, 'x');
        const auto sealed = protection->Protect(plain, kLimit);
        // Padding adds a whole block when the payload already fills its last one: 15 bytes seal to
        // 58 + 16 = 74, while 16 bytes seal to 58 + 32 = 90.
        EXPECT_EQ(sealed.size(), 58 + 16 * (n / 16 + 1)) << n;
        EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 8), "SAVEPROT");
        EXPECT_EQ(sealed[8], 1);
        EXPECT_EQ(sealed[9], 1);
        EXPECT_TRUE(SaveFileProtection::IsProtected(sealed));
        // The bound is reached exactly at multiples of 16, for example 90 = 16 + 74, so a smaller
        // MaximumOverhead would fail here.
        EXPECT_LE(sealed.size(), n + SaveFileProtection::MaximumOverhead);
    }
}

TEST(SaveFileProtectionTest, TwoSealsDifferAndBothOpen) {
    const auto protection = RandomProtection();
    const auto plain = Bytes("{\"envelopeVersion\":1}");
    const auto first = protection->Protect(plain, kLimit);
    const auto second = protection->Protect(plain, kLimit);
    EXPECT_NE(first, second);
    // Bytes 10 to 25 are the initialisation vector. Comparing them alone shows that the vector
    // itself is fresh, not merely that the files differ somewhere.
    EXPECT_NE(std::vector<std::uint8_t>(first.begin() + 10, first.begin() + 26),
              std::vector<std::uint8_t>(second.begin() + 10, second.begin() + 26));
    for (const auto& sealed : {first, second}) {
        // Starts as true so that the test notices if the call fails to clear it.
        bool legacy = true;
        EXPECT_EQ(protection->UnprotectOrLegacy(sealed, kLimit, legacy), plain);
        EXPECT_FALSE(legacy);
    }
}

TEST(SaveFileProtectionTest, EveryFlippedByteIsRefusedBeforeDecryption) {
    const auto protection = RandomProtection();
    // 40 bytes pad to 48, so the loop covers a file of 26 + 48 + 32 = 106 bytes, tag included.
    const auto sealed = protection->Protect(std::vector<std::uint8_t>(40, 'p'), kLimit);
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        auto damaged = sealed;
        damaged[i] ^= 0x01;
        const auto error = UnsealError(*protection, damaged);
        // One flipped bit in bytes 0 to 7 leaves seven magic bytes matching, which counts as a
        // damaged seal, not a legacy save. In bytes 8 and 9 it turns 1 into 0. From byte 10 on,
        // only the tag can reveal the change.
        if (i == 8 || i == 9 || i < 8) {
            EXPECT_EQ(error, "Unsupported or damaged save protection header.") << i;
        } else {
            EXPECT_EQ(error, "Save authentication failed.") << i;
        }
    }
}

TEST(SaveFileProtectionTest, WrongKeysAreRefusedByTheTag) {
    const auto writer = RandomProtection();
    const auto sealed = writer->Protect(Bytes("payload"), kLimit);
    const auto reader = RandomProtection();
    EXPECT_EQ(UnsealError(*reader, sealed), "Save authentication failed.");
}

TEST(SaveFileProtectionTest, SizeAndHeaderChecks) {
    const auto protection = RandomProtection();
    auto sealed = protection->Protect(Bytes("abc"), kLimit);
    // Three bytes seal to 74. Cut to 59, one byte of ciphertext would remain, which is no whole
    // block; the extra byte pushed below leaves 17 and fails the same way.
    auto truncated = std::vector<std::uint8_t>(sealed.begin(), sealed.begin() + 59);
    EXPECT_EQ(UnsealError(*protection, truncated), "Unsupported or damaged save protection header.");
    sealed.push_back(0);
    EXPECT_EQ(UnsealError(*protection, sealed), "Unsupported or damaged save protection header.");
    EXPECT_EQ(UnsealError(*protection, {}), "Invalid protected save size.");
    // One byte past the largest sealed size of kLimit + 74. The next case is within that size but
    // carries no magic, so the smaller legacy limit refuses it.
    EXPECT_EQ(UnsealError(*protection, std::vector<std::uint8_t>(kLimit + 75, 'S')), "Invalid protected save size.");
    EXPECT_EQ(UnsealError(*protection, std::vector<std::uint8_t>(kLimit + 1, '{')), "Invalid legacy save size.");

    bool legacy = false;
    EXPECT_EQ(protection->UnprotectOrLegacy(Bytes("{}"), kLimit, legacy), Bytes("{}"));
    EXPECT_TRUE(legacy);

    EXPECT_THROW((void)protection->Protect({}, kLimit), Foundation::InvalidDataError);
    EXPECT_THROW((void)protection->Protect(Bytes("abcd"), 3), Foundation::InvalidDataError);
    EXPECT_EQ(protection->MaximumEncodedBytes(kLimit), kLimit + 74);
    EXPECT_EQ(protection->MaximumEncodedBytes(2'147'483'573), 2'147'483'647u);
    EXPECT_THROW((void)protection->MaximumEncodedBytes(2'147'483'574), Foundation::OverflowError);
}

TEST(SaveFileProtectionTest, KeysMustBeTwoDifferent32ByteKeys) {
    const auto key = RandomKey();
    // Each case breaks one rule and satisfies those tested before it in the constructor: first key
    // length, second key length, then keys that differ.
    EXPECT_THROW(SaveFileProtection(std::span(key).first(31), RandomKey()), Foundation::ArgumentError);
    EXPECT_THROW(SaveFileProtection(RandomKey(), std::vector<std::uint8_t>(33)), Foundation::ArgumentError);
    EXPECT_THROW(SaveFileProtection(key, key), Foundation::ArgumentError);
}

TEST(PlainSavePayloadProtectionTest, PassesPlainBytesAndRefusesSeals) {
    const auto& plain = *PlainSavePayloadProtection::Instance();
    EXPECT_EQ(plain.MaximumEncodedBytes(kLimit), kLimit);
    EXPECT_EQ(plain.Protect(Bytes("{}"), kLimit), Bytes("{}"));
    bool legacy = false;
    EXPECT_EQ(plain.UnprotectOrLegacy(Bytes("{}"), kLimit, legacy), Bytes("{}"));
    EXPECT_TRUE(legacy);
    // The sealed bytes are far below the limit, so the leading magic is what gets them refused.
    const auto sealed = RandomProtection()->Protect(Bytes("{}"), kLimit);
    EXPECT_THROW((void)plain.Protect(sealed, kLimit), Foundation::InvalidDataError);
    EXPECT_THROW((void)plain.Protect({}, kLimit), Foundation::InvalidDataError);
    EXPECT_THROW((void)plain.Protect(Bytes("abc"), 2), Foundation::InvalidDataError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Serialization
