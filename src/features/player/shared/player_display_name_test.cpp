#include "features/player/shared/player_display_name.hpp"

#include "core/foundation/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Quorvane::Pellowick::Features::Player::Shared {
namespace {

std::string Repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

TEST(PlayerDisplayNameTest, BlankGivesEmpty) {
    EXPECT_EQ(PlayerDisplayName::Normalize(""), "");
    EXPECT_EQ(PlayerDisplayName::Normalize(" \t\u3000"), "");
}

TEST(PlayerDisplayNameTest, TrimsButKeepsInnerSpaces) {
    EXPECT_EQ(PlayerDisplayName::Normalize("  Ann Lee  "), "Ann Lee");
}

TEST(PlayerDisplayNameTest, CutsAtCharacterOrByteLimit) {
    EXPECT_EQ(PlayerDisplayName::Normalize(Repeat("a", 30)), Repeat("a", 24));
    EXPECT_EQ(PlayerDisplayName::Normalize(Repeat("店", 30)), Repeat("店", 24));  // 72 bytes
    // Emoji outside the basic plane: 4 bytes each, one character each; 18 fit in 72 bytes.
    EXPECT_EQ(PlayerDisplayName::Normalize(Repeat("\U0001F600", 19)), Repeat("\U0001F600", 18));
    // 23 letters then a 4-byte character: 27 bytes, 24 characters, all kept.
    EXPECT_EQ(PlayerDisplayName::Normalize(Repeat("a", 23) + "\U0001F600b"), Repeat("a", 23) + "\U0001F600");
}

TEST(PlayerDisplayNameTest, DropsControlFormatAndSeparatorCharacters) {
    // U+200B zero width space and U+200D joiner are format characters; U+2028/U+2029 separators.
    EXPECT_EQ(PlayerDisplayName::Normalize("\u200B\u200D\x01\x7F\u2028\u2029"), "");
    EXPECT_EQ(PlayerDisplayName::Normalize("A\u200Bn\x07n"), "Ann");
    // Skipped characters do not count towards the limit.
    EXPECT_EQ(PlayerDisplayName::Normalize(Repeat("\u200B", 30) + Repeat("b", 24)), Repeat("b", 24));
}

TEST(PlayerDisplayNameTest, InvalidBytesAreSkippedAndResultIsValidUtf8) {
    const std::string result = PlayerDisplayName::Normalize(std::string("An\xFF\xC0n"));
    EXPECT_EQ(result, "Ann");
    EXPECT_TRUE(Foundation::Text::IsValidUtf8(result));
}

TEST(PlayerDisplayNameTest, PlainNameIsUnchanged) {
    EXPECT_EQ(PlayerDisplayName::Normalize("小王"), "小王");
    EXPECT_EQ(PlayerDisplayName::Fallback, "玩家");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Shared
