/*
 * Checks the matcher against a small lexicon, mostly by comparing two routes to the same answer.
 * Mask takes the route through TryMask, which rescans only near new masks, while MaskByWholePasses
 * repeats MaskOnce over the whole text until it settles. The case table pins exact outputs for
 * both routes, and the random test at the end needs only their agreement. The remaining tests
 * cover refused input and the shape of the trie, for which one builds its own matcher.
 */
#include "content/text_moderation/blocked_term_matcher.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Features::TextModeration {
namespace {

// A small lexicon whose terms exercise each rule: Latin-only words, Chinese
// terms that overlap, share a beginning or form once their middle is masked,
// and a term with a supplementary character.
const std::vector<std::string> kTerms = {"ass", "bad", "前后", "中间", "坏人", "坏人们", "人渣", "坏x", "𠮷野"};

// The trie is built on the first call and then shared, so the tests must treat it as read-only,
// which the const reference enforces.
const BlockedTermMatcher& Matcher() {
    static const BlockedTermMatcher matcher(kTerms);
    return matcher;
}

std::u16string Mask(std::u16string_view text) {
    auto masked = Matcher().TryMask(text);
    // A refusal is recorded here, and the placeholder below then makes the caller's comparison
    // fail as well, without reading an empty optional.
    EXPECT_TRUE(masked.has_value());
    return masked.value_or(u"<failed>");
}

// The reference: whole passes until one changes nothing.
std::u16string MaskByWholePasses(std::u16string text) {
    // The loop ends because a pass that changes the text turns further units into "*", and a text
    // has only so many units to turn.
    while (true) {
        std::u16string next = Matcher().MaskOnce(text);
        if (next == text) {
            return text;
        }
        text = std::move(next);
    }
}

struct MaskCase {
    const char* Name;
    std::u16string Input;
    std::u16string Expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const MaskCase& maskCase, std::ostream* os) { *os << maskCase.Name; }

class MaskCases : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskCases, MasksAsExpected) {
    EXPECT_EQ(Mask(GetParam().Input), GetParam().Expected);
    EXPECT_EQ(MaskByWholePasses(GetParam().Input), GetParam().Expected);
}

// Two cases need a second pass. In "前中间后" the first pass gives "前**后", and with the stars skipped
// "前后" then matches. In "坏xbad" the x shields "bad" as a word until "坏x" is masked. The names
// become part of the test names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, MaskCases,
    testing::Values(
        MaskCase{"Clean", u"你好 hello", u"你好 hello"},
        MaskCase{"Capitals", u"BAD day", u"*** day"},
        MaskCase{"FullWidthKeepsLength", u"ＢａＤ!", u"***!"},
        MaskCase{"SurrogatePairBecomesTwoStars", u"去𠮷野吃", u"去***吃"},
        MaskCase{"LatinInsideWordIsKept", u"class", u"class"},
        MaskCase{"LatinWithDigitNeighbourIsKept", u"ass1", u"ass1"},
        MaskCase{"LatinNextToHyphen", u"ass-hat", u"***-hat"},
        MaskCase{"LatinNextToChinese", u"我ass们", u"我***们"},
        MaskCase{"LatinBetweenSpaces", u"a ass b", u"a *** b"},
        MaskCase{"NeighbourIsTheSkippedPunctuation", u"x.ass", u"x.***"},
        MaskCase{"PunctuationInsideTermIsMasked", u"-a-s-s", u"-*****"},
        MaskCase{"PunctuationInsideTermAfterLetter", u"xa-s-s", u"xa-s-s"},
        MaskCase{"SpacesInsideTermStay", u"坏 人!", u"* *!"},
        MaskCase{"SymbolsInsideTermAreMasked", u"坏★人", u"***"},
        MaskCase{"CombiningMarkMaskedWithItsLetter", u"ba\u0332d", u"****"},
        MaskCase{"ChineseWithCombiningMark", u"坏\u0332人", u"***"},
        MaskCase{"OverlappingTerms", u"坏人渣子", u"***子"},
        MaskCase{"SameBeginning", u"坏人们好", u"***好"},
        MaskCase{"MaskedMiddleJoinsNeighbours", u"前中间后", u"****"},
        MaskCase{"LatinAfterLetterIsKept", u"xbad ass", u"xbad ***"},
        MaskCase{"MaskedNeighbourFreesLatinWord", u"坏xbad", u"*****"},
        MaskCase{"StarIsSkippedLikePunctuation", u"坏*人", u"***"}),
    [](const testing::TestParamInfo<MaskCase>& param) { return std::string(param.param.Name); });

TEST(BlockedTermMatcher, ExaminesUpToTheLimitAndRefusesLongerText) {
    // 4,094 letters and a two-unit term make exactly 4,096 units, so the match lies at the very
    // end of the longest accepted text. One more letter in front gives 4,097 and a refusal.
    std::u16string text(BlockedTermMatcher::MaximumTextUnits - 2, u'a');
    text += u"坏人";
    EXPECT_EQ(Matcher().TryMask(text), std::u16string(BlockedTermMatcher::MaximumTextUnits - 2, u'a') + u"**");
    EXPECT_FALSE(Matcher().TryMask(u"a" + text).has_value());
}

TEST(BlockedTermMatcher, RefusesUnpairedSurrogates) {
    // The three refusals are a high surrogate followed by an ordinary character, a low one alone
    // and a high one at the end of the text. The emoji is a proper pair and passes.
    EXPECT_FALSE(Matcher().TryMask(std::u16string(u"坏") + char16_t(0xD800) + u"人").has_value());
    EXPECT_FALSE(Matcher().TryMask(std::u16string(1, char16_t(0xDC00))).has_value());
    EXPECT_FALSE(Matcher().TryMask(std::u16string(u"ok") + char16_t(0xDBFF)).has_value());
    EXPECT_TRUE(Matcher().TryMask(u"😀").has_value());
}

TEST(BlockedTermMatcher, TrieFoldsTermsAndMarksLatinOnlyTerms) {
    const BlockedTermMatcher matcher(std::vector<std::string>{"ＡＢ", "a-b", "x好", "!!"});
    const auto& nodes = matcher.Nodes();
    EXPECT_EQ(matcher.Depth(), 2u);
    // "ＡＢ" and "a-b" fold to one path; "!!" keeps no unit and adds nothing.
    ASSERT_EQ(nodes[0].Children.size(), 2u);
    // Children are sorted by unit, so index 0 under the root is "a" and index 1 is "x".
    const auto& b = nodes[nodes[nodes[0].Children[0].second].Children[0].second];
    EXPECT_TRUE(b.Terminal);
    EXPECT_TRUE(b.AsciiOnly);
    const auto& hao = nodes[nodes[nodes[0].Children[1].second].Children[0].second];
    EXPECT_TRUE(hao.Terminal);
    EXPECT_FALSE(hao.AsciiOnly);
}

// The windowed rescan after the first pass must give exactly the fixpoint of
// repeated whole passes; random texts over the terms' own characters, marks,
// punctuation and a surrogate pair make many cascades.
TEST(BlockedTermMatcher, WindowedRescanAgreesWithWholePasses) {
    // Each piece holds whole characters, so no joined text has an unpaired surrogate, and 40
    // pieces of at most three units stay far below the length limit. Mask therefore has no reason
    // to refuse one.
    const std::vector<std::u16string> pieces = {u"坏", u"人", u"们", u"渣", u"前", u"后", u"中", u"间", u"a", u"s",
                                                u"b", u"d", u"x", u" ", u"-", u"*", u"Ｓ", u"\u0332", u"😀", u"𠮷野"};
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    // These are nested on purpose. In the last one, masking "中间" brings one "前" and one "后"
    // together, and each later pass frees the next pair, which makes 201 changing passes.
    std::vector<std::u16string> inputs = {u"前前前中中间间后后后", u"坏坏人人们们", u"前中前中间后间后", u"aass ss",
                                          std::u16string(200, u'前') + u"中间" + std::u16string(200, u'后')};
    for (int i = 0; i < 400; ++i) {
        std::u16string text;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int j = 0; j < length; ++j) {
            text += pieces[random() % pieces.size()];
        }
        inputs.push_back(text);
    }
    for (const auto& input : inputs) {
        EXPECT_EQ(Mask(input), MaskByWholePasses(input)) << testing::PrintToString(input);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::TextModeration
