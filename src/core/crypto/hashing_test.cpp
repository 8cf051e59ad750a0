/*
 * Checks the hashing helpers against fixed digests and boundary lengths, and the random
 * identifiers by their shape. The expected digests are literals, so an error shared by hashing and
 * hex output would still show.
 */
#include "core/crypto/hashing.hpp"

#include "core/crypto/random.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Crypto {
namespace {

TEST(Sha256, HexDigestsAreLowerCase) {
    EXPECT_EQ(Sha256Hex(AsBytes("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(AsBytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(HmacSha256, KnownVector) {
    EXPECT_EQ(ToLowerHex(HmacSha256(AsBytes("Jefe"), AsBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The text overload must hash the same bytes as the view overload.
    EXPECT_EQ(Sha256Hex(std::string_view("abc")), Sha256Hex(AsBytes("abc")));
}

TEST(Sha256, HexShapeAndConstantTimeComparison) {
    EXPECT_TRUE(IsSha256Hex(std::string(64, 'a')));
    EXPECT_TRUE(IsSha256Hex(std::string(64, 'F')));
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
    EXPECT_FALSE(IsSha256Hex(std::string(65, 'a')));
    // The right length with a bad last digit shows that the scan reaches the end of the text.
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));

    EXPECT_TRUE(ConstantTimeEquals(AsBytes("abc"), AsBytes("abc")));
    EXPECT_TRUE(ConstantTimeEquals(AsBytes(""), AsBytes("")));
    EXPECT_FALSE(ConstantTimeEquals(AsBytes("abc"), AsBytes("abd")));
    EXPECT_FALSE(ConstantTimeEquals(AsBytes("abc"), AsBytes("ab")));
}

TEST(RandomId, Is32LowerCaseHexDigitsAndDiffersEachTime) {
    const auto a = NewRandomHexId128();
    const auto b = NewRandomHexId128();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two equal 128-bit random values are too improbable to make this check flaky in practice.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Crypto
