/*
 * Tests the lexicon and the moderation functions against the list that is really shipped. Expected
 * values are derived from the file or from a term picked by FirstTerm, so the list can change
 * without edits here. The first two tests check the list itself, and the later masking tests rely
 * on its terms being found as written.
 */
#include "content/text_moderation/local_text_moderation.hpp"

#include "core/crypto/hashing.hpp"
#include "core/foundation/text.hpp"
#include "content/text_moderation/inappropriate_text_exception.hpp"
#include "content/text_moderation/local_text_lexicon.hpp"
#include "content/text_moderation/text_folding.hpp"
#include "content/text_moderation/utf16_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace Quorvane::Pellowick::Features::TextModeration {
namespace {

// Binary mode keeps line endings as they are, which matters because the bytes are hashed and
// compared.
std::string ReadShippedList() {
    std::ifstream file(PWK_BLOCKED_TERMS_FILE, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// A Latin-only term and a Chinese term of the shipped list, whatever the list holds.
std::string FirstTerm(bool latin) {
    for (const auto& word : LocalTextLexicon::Words()) {
        const bool isLatin = std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        // The size counts bytes, so a Latin term needs at least three letters, and the other kind
        // needs more than the three bytes that a single common Chinese character takes.
        if (isLatin == latin && word.size() > (latin ? 2u : 3u)) {
            return word;
        }
    }
    ADD_FAILURE() << "no suitable term shipped";
    return {};
}

TEST(LocalTextLexicon, HashAndTagFollowFromTheShippedFile) {
    std::string file = ReadShippedList();
    ASSERT_FALSE(file.empty());
    // The joined form has no newline after its last term, so a final one in the file must go
    // before the two can be equal.
    if (file.back() == '\n') {
        file.pop_back();
    }
    std::string joined;
    for (const auto& word : LocalTextLexicon::Words()) {
        joined += (joined.empty() ? "" : "\n") + word;
    }
    // This also rules out blank lines and "\r\n" endings in the file, as the parser drops both and
    // the texts would differ.
    EXPECT_EQ(joined, file);
    EXPECT_EQ(LocalTextLexicon::Hash(), Crypto::Sha256Hex(file));
    EXPECT_EQ(LocalTextModeration::CompatibilityTag(), ":textfilter2-" + Crypto::Sha256Hex(file));
    // The prefix has 13 characters and the hash 64.
    EXPECT_EQ(LocalTextModeration::CompatibilityTag().size(), 77u);
}

TEST(LocalTextLexicon, ShippedTermsAreSortedDistinctAndWithinTheMatcherLimits) {
    const auto words = LocalTextLexicon::Words();
    ASSERT_FALSE(words.empty());
    std::set<std::u16string> folded;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto units = ToUtf16(words[i]);
        ASSERT_TRUE(units.has_value()) << words[i];
        EXPECT_GE(units->size(), 1u);
        EXPECT_LE(units->size(), 16u) << words[i];
        EXPECT_TRUE(std::none_of(units->begin(), units->end(), IsSurrogate)) << words[i] << " leaves the BMP";
        if (i > 0) {
            // A strict "less than" between neighbours proves ascending order and the absence of
            // duplicates at once.
            EXPECT_LT(Foundation::Text::Utf16OrdinalCompare(words[i - 1], words[i]), 0) << words[i];
        }
        // Terms can differ as written and still fold to the same units, for example by case or
        // width, so distinctness is checked again on the folded form.
        EXPECT_TRUE(folded.insert(Fold(*units)).second) << words[i] << " repeats after folding";
        const bool latinOnly = std::all_of(units->begin(), units->end(), [](char16_t u) { return u < 0x80; });
        if (latinOnly) {
            // A term made only of ASCII must already be in lower case and free of spaces and
            // punctuation.
            EXPECT_TRUE(std::all_of(units->begin(), units->end(), IsAsciiWordUnit)) << words[i];
        }
    }
}

TEST(LocalTextModeration, MasksShippedTermsInUtf8Text) {
    const std::string latin = FirstTerm(true);
    std::string upper = latin;
    // Subtracting 32 is valid only for a to z, which FirstTerm(true) guarantees: "a" is 97 and
    // becomes 65, "A".
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(c - 32); });
    EXPECT_EQ(LocalTextModeration::TryMask(upper + " off"), std::string(latin.size(), '*') + " off");
    const std::string chinese = FirstTerm(false);
    // Stars are counted in UTF-16 units, not bytes, so a term of two three-byte characters gives
    // two stars and not six.
    const std::size_t units = Foundation::Text::Utf16Length(chinese);
    EXPECT_EQ(LocalTextModeration::SafeDisplay("你好" + chinese, "x"), "你好" + std::string(units, '*'));
    EXPECT_TRUE(LocalTextModeration::IsBlocked(chinese));
}

TEST(LocalTextModeration, CleanEmptyAndFailingTexts) {
    EXPECT_EQ(LocalTextModeration::TryMask(""), std::string());
    EXPECT_EQ(LocalTextModeration::TryMask("欢迎光临 Pellowick!"), "欢迎光临 Pellowick!");
    EXPECT_FALSE(LocalTextModeration::IsBlocked("欢迎光临"));

    // A run of 4,096 letters is accepted and comes back unchanged. With one more, TryMask fails,
    // SafeDisplay turns to its fallback and IsBlocked reports true.
    const std::string exact(BlockedTermMatcher::MaximumTextUnits, 'a');
    EXPECT_EQ(LocalTextModeration::TryMask(exact), exact);
    const std::string tooLong = exact + "a";
    EXPECT_FALSE(LocalTextModeration::TryMask(tooLong).has_value());
    EXPECT_EQ(LocalTextModeration::SafeDisplay(tooLong, "顾客"), "顾客");
    EXPECT_TRUE(LocalTextModeration::IsBlocked(tooLong));

    // An encoded lone surrogate is not well-formed UTF-8.
    EXPECT_FALSE(LocalTextModeration::TryMask("ab\xED\xA0\x80").has_value());
    EXPECT_TRUE(LocalTextModeration::IsBlocked("ab\xED\xA0\x80"));
}

TEST(LocalTextModeration, VisibleContent) {
    EXPECT_FALSE(LocalTextModeration::HasVisibleContent(""));
    // The ideographic space U+3000 counts as blank, like the ASCII space and the punctuation
    // before it.
    EXPECT_FALSE(LocalTextModeration::HasVisibleContent("  ,.!? \u3000"));
    EXPECT_TRUE(LocalTextModeration::HasVisibleContent("\u2605"));  // black star, So
    EXPECT_TRUE(LocalTextModeration::HasVisibleContent("\u2794"));  // heavy arrow, So
    EXPECT_TRUE(LocalTextModeration::HasVisibleContent(" 7 "));
    // The emoji counts through its surrogate units, which are visible whatever character they
    // encode.
    EXPECT_TRUE(LocalTextModeration::HasVisibleContent("😀"));
}

TEST(InappropriateTextException, CarriesTheRejectionMessage) {
    const InappropriateTextException error("name");
    // The message must come back bare, with the parameter name available only through ParamName().
    EXPECT_EQ(std::string(error.what()), "请输入有效的Pellowick名称。");
    EXPECT_EQ(error.ParamName(), "name");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::TextModeration
