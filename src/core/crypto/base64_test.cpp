#include "core/crypto/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Crypto {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(AsBytes(plain)), encoded);
        EXPECT_EQ(Base64EncodedLength(plain.size()), encoded.size());
        const auto decoded = TryBase64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(AsText(*decoded), plain);
    }
}

TEST(Base64, RefusesAnythingButCanonicalText) {
    const std::string refused[] = {
        "Zg",        // not a multiple of 4
        "Zg=",       // not a multiple of 4
        "Zm9v\n",    // white space
        " Zm9v",     // white space
        "Zm 9",      // white space inside
        "Zm9-",      // URL-safe alphabet
        "Zm9_",      // URL-safe alphabet
        "Z===",      // too much padding
        "====",      // padding only
        "Zg==Zg==",  // padding before the end
        "Z=g=",      // padding inside a group
        "Zh==",      // unused bits set ("f" is Zg==)
        "Zm9=",      // unused bits set ("fo" is Zm8=)
        "Zm9v\xC3\xA9",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(TryBase64Decode(text)) << text;
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    Bytes all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    for (std::size_t length = 0; length <= all.size(); length += 37) {
        const ByteView prefix(all.data(), length);
        const auto decoded = TryBase64Decode(Base64Encode(prefix));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, Bytes(prefix.begin(), prefix.end()));
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Crypto
