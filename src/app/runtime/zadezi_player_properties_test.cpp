/*
 * Checks the player property record in both directions: what Encode writes for an account or for
 * loose values, and what the three readers return for good, forged and unusable texts. The
 * expected JSON is compared as a whole string, so key order, spacing and escaping are part of what
 * is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/runtime/zadezi_player_properties.hpp"

namespace Quorvane::Pellowick::App::Runtime {
namespace {

using Networking::ZadEzi::ZadEziAccountInfo;

// An address the avatar rule accepts unchanged, so it can be compared directly after encoding and
// after reading.
constexpr const char* Avatar = "https://img.zadezi.com/a/1.png";

TEST(ZadEziPlayerProperties, EncodesTheCleanedAccountAsCompactJsonInFieldOrder) {
    EXPECT_EQ(ZadEziPlayerProperties::Encode(nullptr), R"({"displayName":"","socialOpenId":"","avatarUrl":""})");

    // The spaces around the name are trimmed, while the punctuation in the open id has to survive
    // as it is.
    const ZadEziAccountInfo account("open_ID-1+/=", "union", "  小店长  ", {}, Avatar);
    EXPECT_EQ(ZadEziPlayerProperties::Encode(&account),
              std::string(R"({"displayName":"小店长","socialOpenId":"open_ID-1+/=","avatarUrl":")") + Avatar +
                  R"("})");

    struct Case {
        const char* Name;
        const char* OpenId;
        const char* AvatarUrl;
        const char* Expected;
    };
    // The first row has all three values refused: a blank name, a space in the open id and an http
    // address. The second shows that fields are judged separately, with the avatar refused while
    // the name, its quote escaped, and the open id are kept.
    const Case cases[] = {
        {"   ", "open id", "http://img.zadezi.com/a.png", R"({"displayName":"","socialOpenId":"","avatarUrl":""})"},
        {"a\"b", "x", "https://evil.example/a.png", R"({"displayName":"a\"b","socialOpenId":"x","avatarUrl":""})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZadEziPlayerProperties::Encode(c.Name, c.OpenId, c.AvatarUrl), c.Expected) << c.Name;
    }
    // An open id of 129 characters is dropped, not cut to a permitted length.
    EXPECT_EQ(ZadEziPlayerProperties::Encode("n", std::string(129, 'a'), ""),
              R"({"displayName":"n","socialOpenId":"","avatarUrl":""})");
}

TEST(ZadEziPlayerProperties, ReadsEachFieldCleanedAgainAndNothingFromUnusableTexts) {
    const std::string good = ZadEziPlayerProperties::Encode("店长", "open-1", Avatar);
    EXPECT_EQ(ZadEziPlayerProperties::ReadDisplayName(good), "店长");
    EXPECT_EQ(ZadEziPlayerProperties::ReadSocialOpenId(good), "open-1");
    EXPECT_EQ(ZadEziPlayerProperties::ReadAvatarUrl(good), Avatar);

    // Another device's text is not trusted: each field goes through its rule again.
    const std::string forged = R"({"displayName":"a\u0007b   ","socialOpenId":"has space","avatarUrl":"javascript:x"})";
    EXPECT_EQ(ZadEziPlayerProperties::ReadDisplayName(forged), "ab");
    EXPECT_EQ(ZadEziPlayerProperties::ReadSocialOpenId(forged), "");
    EXPECT_EQ(ZadEziPlayerProperties::ReadAvatarUrl(forged), "");

    // At the limit a padded text is still read; one character or one byte over, nothing is.
    const std::string prefix = R"({"displayName":"x","socialOpenId":"y","avatarUrl":"")";
    // Spaces before the closing brace are legal JSON whitespace, so the padding changes the length
    // and nothing else. The extra 1 leaves room for the brace.
    const std::string atLimit = prefix + std::string(2048 - prefix.size() - 1, ' ') + "}";
    ASSERT_EQ(atLimit.size(), 2048U);
    EXPECT_EQ(ZadEziPlayerProperties::ReadDisplayName(atLimit), "x");

    // With 700 characters of name this text is under 2048 characters but over 2048 bytes, so it
    // shows that the byte count decides.
    std::string wide = R"({"displayName":")";
    for (int i = 0; i < 700; ++i) {
        wide += "店";  // three UTF-8 bytes each: 2,100 bytes of name
    }
    wide += R"(","socialOpenId":"y","avatarUrl":""})";
    // The entry with a number, a null and an object is valid JSON and fails on member types alone.
    // In the last entry the raw literal holds a backslash followed by xff, which is not a valid
    // JSON escape.
    const std::string unusable[] = {
        "",
        "   ",
        prefix + std::string(2048 - prefix.size(), ' ') + "}",  // 2,049 ASCII characters
        wide,
        "not json",
        R"({"displayName":"x")",
        R"(["x"])",
        R"({"displayName":7,"socialOpenId":null,"avatarUrl":{}})",
        std::string(R"({"displayName":"\xff"})"),
    };
    for (const auto& text : unusable) {
        EXPECT_EQ(ZadEziPlayerProperties::ReadDisplayName(text), "") << text.substr(0, 40);
        EXPECT_EQ(ZadEziPlayerProperties::ReadSocialOpenId(text), "") << text.substr(0, 40);
        EXPECT_EQ(ZadEziPlayerProperties::ReadAvatarUrl(text), "") << text.substr(0, 40);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Runtime
