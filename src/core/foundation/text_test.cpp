/*
 * Checks the UTF-8 helpers at the edges of their ranges and then against a separate UTF-16 model.
 * Most tests are tables of hand-written bytes and expected results, run through a loop that prints
 * the failing row. Malformed input appears in most of them, because each function has to treat an
 * invalid byte as a unit of its own in the same way. The last test builds all short sequences from
 * a pool of code points, encodes each as UTF-8 and as UTF-16, and requires lengths, truncation and
 * order to agree.
 */
#include "core/foundation/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Text {
namespace {

// Encodes through `AppendUtf8`, which is itself under test, so the result is worth comparing only
// with bytes written out by hand.
std::string Utf8(std::initializer_list<char32_t> codePoints) {
    std::string out;
    for (const char32_t c : codePoints) {
        AppendUtf8(out, c);
    }
    return out;
}

// Reference UTF-16 encoding, written independently of the code under test.
std::u16string Utf16(const std::vector<char32_t>& codePoints) {
    std::u16string out;
    for (const char32_t c : codePoints) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // For U+1F600 the remainder after subtracting 0x10000 is 0xF600. Its upper bits give
            // 0x3D, so the high surrogate is D83D; its low ten bits give 0x200, so the low
            // surrogate is DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

// Comparisons promise only the sign of their result, not its size, so both sides are reduced to
// -1, 0 or 1 before they are compared.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// These three differ in bytes and in UTF-16 units: 4 bytes and 2 units here, 3 bytes and 1 unit
// for each of the next two.
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600
const std::string kCjk = "\xE4\xB8\xAD";        // U+4E2D
const std::string kMaxBmp = "\xEF\xBF\xBF";     // U+FFFF

TEST(Text, WhiteSpaceAndControlClassification) {
    struct Case {
        char32_t c;
        bool whiteSpace;
        bool control;
    };
    // Rows sit on and just beside the edges of each range. The two properties are independent:
    // 0x09 and 0x85 have both, 0x1C is only a control, 0xA0 is only white space and U+200B is
    // neither.
    const Case cases[] = {
        {0x00, false, true},    {0x08, false, true},    {0x09, true, true},     {0x0D, true, true},
        {0x0E, false, true},    {0x1C, false, true},    {0x1F, false, true},    {0x20, true, false},
        {0x21, false, false},   {0x7E, false, false},   {0x7F, false, true},    {0x84, false, true},
        {0x85, true, true},     {0x86, false, true},    {0x9F, false, true},    {0xA0, true, false},
        {0xA1, false, false},   {0x167F, false, false}, {0x1680, true, false},  {0x180E, false, false},
        {0x1FFF, false, false}, {0x2000, true, false},  {0x200A, true, false},  {0x200B, false, false},
        {0x2027, false, false}, {0x2028, true, false},  {0x2029, true, false},  {0x202A, false, false},
        {0x202F, true, false},  {0x205F, true, false},  {0x2060, false, false}, {0x3000, true, false},
        {0x3001, false, false}, {0xFEFF, false, false}, {0x10FFFF, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWhiteSpace(c.c), c.whiteSpace) << std::hex << static_cast<unsigned>(c.c);
        EXPECT_EQ(IsControl(c.c), c.control) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Text, ValidationAcceptsShortestFormsOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // Some literals are split, as in "\xC3" "A", because a hex escape takes in every hex digit
    // that follows it. The rows with a sequence at byte 7 make the eight-byte check fail on its
    // first word; the validator then goes byte by byte up to the sequence, decodes it to offset 10
    // and takes the last eight ASCII bytes as one word.
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\x7F", true},
        {"\xC2\x80", true},               // U+0080
        {"\xDF\xBF", true},               // U+07FF
        {"\xE0\xA0\x80", true},           // U+0800
        {"\xED\x9F\xBF", true},           // U+D7FF
        {"\xEE\x80\x80", true},           // U+E000
        {kMaxBmp, true},                  // U+FFFF
        {"\xF0\x90\x80\x80", true},       // U+10000
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF
        {"a" + kCjk + kEmoji + "z", true},
        {"\xC0\x80", false},              // overlong U+0000
        {"\xC1\xBF", false},              // overlong U+007F
        {"\xE0\x9F\xBF", false},          // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", false},      // overlong U+FFFF
        {"\xED\xA0\x80", false},          // U+D800
        {"\xED\xBF\xBF", false},          // U+DFFF
        {"\xED\xA0\xBD\xED\xB8\x80", false},  // a surrogate pair, each half encoded
        {"\xF4\x90\x80\x80", false},      // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},                  // stray continuation
        {"\xC3", false},                  // truncated at the end
        {"\xE2\x82", false},
        {"\xF0\x9F\x98", false},
        {"\xC3" "A", false},              // continuation missing mid-text
        {"ok\xF0\x9F\x98" "ok", false},
        // Past the first eight bytes, and sequences across an eight-byte boundary.
        {"customer-0001\xFF", false},
        {"0123456789abcdef\x80", false},
        {"0123456\xE4\xB8\xAD" "abcdefgh", true},
        {"0123456\xE4\xB8" "abcdefgh", false},
        {"01234567\xC3\xA9" "89abcdef", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
    // A view that ends inside a sequence, with the rest still in memory behind it.
    const std::string_view cut = std::string_view(kEmoji).substr(0, 3);
    // The decoder must stop at the end of the view, not of the string: the fourth byte is in
    // memory and would complete the sequence. All three bytes are then invalid units, hence the
    // length of 3.
    EXPECT_FALSE(IsValidUtf8(cut));
    EXPECT_EQ(Utf16Length(cut), 3u);
}

TEST(Text, DecodeNextWalksCodePointsAndStepsOverInvalidBytes) {
    const std::string text = "A\xC3\xA9" + kCjk + kEmoji + "\xF0\x9F\x98" + "B";
    struct Step {
        std::optional<char32_t> c;
        std::size_t offsetAfter;
    };
    // The cut sequence starts at offset 10. Its lead and two continuation bytes are accepted, and
    // the mismatch shows only at `B`, yet the offset moves just one byte. The next two bytes then
    // fail as stray continuations, and `B` is still decoded at 13.
    const Step steps[] = {
        {U'A', 1},         {U'\u00E9', 3},    {U'\u4E2D', 6},    {U'\U0001F600', 10},
        {std::nullopt, 11}, {std::nullopt, 12}, {std::nullopt, 13}, {U'B', 14},
    };
    std::size_t offset = 0;
    for (const Step& step : steps) {
        EXPECT_EQ(DecodeNext(text, offset), step.c);
        EXPECT_EQ(offset, step.offsetAfter);
    }
    EXPECT_EQ(DecodeNext(text, offset), std::nullopt);
    EXPECT_EQ(offset, text.size());
    // Past the end, `text.size() - offset` would wrap to a huge number, so the decoder has to
    // return before it subtracts.
    offset = text.size() + 5;
    EXPECT_EQ(DecodeNext(text, offset), std::nullopt);
    EXPECT_EQ(offset, text.size() + 5);
}

TEST(Text, AppendUtf8EncodesEveryScalarValueAndReplacesTheRest) {
    struct Case {
        char32_t c;
        std::string bytes;
    };
    // The rows are the first and last values of each encoded length. The zero byte needs the count
    // constructor, because a literal "\0" would convert to an empty string.
    const Case cases[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFF, kMaxBmp},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},      {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8({c.c}), c.bytes) << std::hex << static_cast<unsigned>(c.c);
    }

    // Round trip through the decoder for every scalar value.
    std::string buffer;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        buffer.clear();
        AppendUtf8(buffer, c);
        std::size_t offset = 0;
        const auto decoded = DecodeNext(buffer, offset);
        // An empty result compares unequal to any code point, so a failed decode is caught here
        // too. Checking the offset as well shows that the decoder used up exactly the bytes
        // written. The loop stops at the first failure, since a single bug could otherwise report
        // over a million.
        if (decoded != c || offset != buffer.size()) {
            ADD_FAILURE() << "round trip failed for U+" << std::hex << static_cast<unsigned>(c);
            break;
        }
    }
}

TEST(Text, BlankAndTrimUseUnicodeWhiteSpace) {
    struct Case {
        std::string text;
        bool blank;
        std::string trimmed;
    };
    const std::string nel = "\xC2\x85";
    const std::string ideographic = "\xE3\x80\x80";
    const std::string zeroWidth = "\xE2\x80\x8B";  // U+200B, not white space
    // Trimming from the end has to find where the last unit starts. In the row with a stray F0,
    // the walk back from the last byte reaches E2, which decodes to U+2000 and is removed; F0 is
    // then invalid and stops the trim. In the last row the walk back looks at no more than three
    // bytes, finds no lead, and treats the final 0x80 as a stray unit that stays.
    const Case cases[] = {
        {"", true, ""},
        {" \t\n\v\f\r", true, ""},
        {nel + ideographic + "\xE2\x80\xA8", true, ""},
        {zeroWidth, false, zeroWidth},
        {"\x1C", false, "\x1C"},
        {" a b ", false, "a b"},
        {nel + "x" + ideographic, false, "x"},
        {ideographic + kCjk + ideographic, false, kCjk},
        {" " + kEmoji + "\xC2\xA0", false, kEmoji},
        {"\xC0\xA0", false, "\xC0\xA0"},           // overlong space is not a space
        {" \xC2 ", false, "\xC2"},                 // invalid byte stops trimming
        {" a\xE2\x80", false, "a\xE2\x80"},        // truncated U+2000 is not trimmed
        {"\xF0\xE2\x80\x80", false, "\xF0"},       // stray lead, then a real U+2000
        {"x\x80\x80\x80\x80 ", false, "x\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNullOrWhiteSpace(c.text), c.blank) << testing::PrintToString(c.text);
        EXPECT_EQ(Trim(c.text), c.trimmed) << testing::PrintToString(c.text);
    }
}

TEST(Text, Utf16LengthCountsSurrogatePairsAndInvalidBytes) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    // For ED A0 80 the second byte is outside the range allowed after ED, so the lead fails alone.
    // A0 and 80 can't start a sequence either, which makes 3 units.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        {kCjk + kCjk, 2},                   // 6 bytes
        {kEmoji, 2},                        // 4 bytes
        {"a" + kEmoji + "b", 4},
        {kMaxBmp, 1},
        {"\xF4\x8F\xBF\xBF", 2},
        {"\xC3", 1},
        {"\xF0\x9F\x98", 3},                // each byte of a truncated sequence
        {"\xED\xA0\x80", 3},                // encoded surrogate
        {"\x80\x80" + kEmoji, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16Length(c.text), c.units) << testing::PrintToString(c.text);
    }
}

TEST(Text, OrdinalCompareFollowsUtf16NotBytes) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    // The shared prefix can end inside a sequence, and the comparison then has to back up to the
    // lead byte. For C3 against C3 A9 one byte is shared, but decoding restarts at 0: the lone C3
    // gets the key 0x2000C3 and the other side U+00E9, so the shorter string sorts last. U+FFFF
    // gets the key 0x11FFFF, which puts it above U+1F600.
    const Case cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"a", "b", -1},
        {"ab", "a", 1},
        {"\xC3\xA9", "z", 1},
        {kMaxBmp, kEmoji, 1},                          // bytes say the opposite
        {"id-" + kMaxBmp, "id-" + kEmoji, 1},
        {"\xEE\x80\x80", "\xF0\x90\x80\x80", 1},       // U+E000 > U+10000
        {"\xED\x9F\xBF", "\xF0\x90\x80\x80", -1},      // U+D7FF < U+10000
        {kEmoji, "\xF0\x9F\x98\x81", -1},
        {kMaxBmp, "\xEF\xBF\xBE", 1},
        {"\xF4\x8F\xBF\xBF", "\xFF", -1},              // invalid bytes sort last
        {"a\x80", "a\x81", -1},
        {"\xC3", "\xC3\xA9", 1},
        {kCjk, "\xE4\xB8" "A", -1},                   // differs inside a sequence
        {kCjk + "b", kCjk + "a", 1},                    // ASCII after a sequence
        {"\xE2" "a", "\xE2" "b", -1},                 // ASCII after a lone lead byte
        {"\xF0\x9F" "z", "\xF0\x9F\x98\x80", 1},    // a cut sequence sorts after the whole one
        // Long shared prefixes, as ids have them.
        {"customer-0000001", "customer-0000002", -1},
        {"customer-00000010", "customer-0000001", 1},
        {"0123456789abcdefX", "0123456789abcdefY", -1},
        {"shared-prefix-" + kMaxBmp, "shared-prefix-" + kEmoji, 1},
        {"abcdefg" + kCjk, "abcdefg\xE4\xB8" "A", -1},  // differs inside a sequence begun in the first eight
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(Utf16OrdinalCompare(c.a, c.b)), c.sign)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
        // Swapping the arguments must flip the sign; a comparison that broke this would corrupt
        // sorted containers.
        EXPECT_EQ(Sign(Utf16OrdinalCompare(c.b, c.a)), -c.sign);
    }
    // Confirms that byte order gives the opposite answer for this pair, so the rows that use it
    // can't pass with a bytewise comparison.
    EXPECT_LT(std::string(kMaxBmp).compare(kEmoji), 0);
}

TEST(Text, ComparatorOrdersContainersAndAllowsViewLookup) {
    const std::string eAcute = "\xC3\xA9";
    const std::string privateUse = "\xEE\x80\x80";
    std::vector<std::string> ids = {kMaxBmp, kEmoji, "b", privateUse, "", eAcute, "a"};
    std::sort(ids.begin(), ids.end(), Utf16OrdinalLess{});
    // The emoji comes before U+E000 because its first UTF-16 unit is D83D.
    EXPECT_EQ(ids, (std::vector<std::string>{"", "a", "b", eAcute, kEmoji, privateUse, kMaxBmp}));

    std::set<std::string, Utf16OrdinalLess> set(ids.begin(), ids.end());
    // An equal list also shows that the comparator took no two of the seven ids for the same key,
    // as the set would have dropped one.
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), ids);

    std::map<std::string, int, Utf16OrdinalLess> map = {{kEmoji, 1}, {kMaxBmp, 2}};
    const std::string_view key = kEmoji;
    // The lookup takes the view as it is, which compiles only because the comparator is
    // transparent.
    ASSERT_NE(map.find(key), map.end());
    EXPECT_EQ(map.find(key)->second, 1);
    EXPECT_EQ(map.begin()->first, kEmoji);
}

TEST(Text, TruncationNeverSplitsACodePoint) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string byUnits;
        std::string byBytes;
    };
    const std::string aEmojiB = "a" + kEmoji + "b";
    // `max` serves as the unit limit and as the byte limit. With 4, the first text fits in units,
    // but byte 4 lies inside the emoji that starts at 1, so the byte cut falls back to "a". A
    // broken sequence has no whole to protect: F0 9F 98 cut at 2 keeps two bytes. In the last row
    // byte 4 is a stray unit of its own, so the emoji before it stays whole.
    const Case cases[] = {
        {aEmojiB, 0, "", ""},
        {aEmojiB, 1, "a", "a"},
        {aEmojiB, 2, "a", "a"},                   // half a surrogate pair is dropped
        {aEmojiB, 3, "a" + kEmoji, "a"},
        {aEmojiB, 4, aEmojiB, "a"},
        {aEmojiB, 5, aEmojiB, "a" + kEmoji},
        {aEmojiB, 6, aEmojiB, aEmojiB},
        {kCjk + kCjk, 1, kCjk, ""},
        {kCjk + kCjk, 2, kCjk + kCjk, ""},
        {kCjk + kCjk, 3, kCjk + kCjk, kCjk},
        {kCjk + kCjk, 5, kCjk + kCjk, kCjk},
        {"\xC3\xA9", 1, "\xC3\xA9", ""},
        {"\xF0\x9F\x98", 2, "\xF0\x9F", "\xF0\x9F"},  // invalid bytes stand alone
        {"a\x80\x80", 2, "a\x80", "a\x80"},
        {kEmoji + "\x80", 4, kEmoji + "\x80", kEmoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " max " + std::to_string(c.max));
        EXPECT_EQ(TruncateUtf16(c.text, c.max), c.byUnits);
        EXPECT_EQ(TruncateUtf8Bytes(c.text, c.max), c.byBytes);
    }
}

// Every string of up to three code points from a pool that spans the ranges
// where UTF-8 and UTF-16 disagree, checked against a plain UTF-16 reference.
TEST(Text, AgreesWithUtf16ReferenceOnValidText) {
    const char32_t pool[] = {U'a',   0x7F,   0xE9,   0x7FF,   0x800,   0xD7FF,
                             0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    struct Sample {
        std::string utf8;
        std::u16string utf16;
    };
    std::vector<Sample> samples;
    std::vector<std::vector<char32_t>> sequences = {{}};
    for (std::size_t length = 1; length <= 3; ++length) {
        const std::size_t from = sequences.size();
        for (std::size_t i = 0; i < from; ++i) {
            // Extends only the sequences made in the previous round; without this test the shorter
            // ones would be extended again and give duplicates. The rounds leave 1 + 12 + 144 +
            // 1728 = 1885 sequences.
            if (sequences[i].size() == length - 1) {
                for (const char32_t c : pool) {
                    // This has to be a copy: the `push_back` below can reallocate `sequences`,
                    // which would leave a reference to the element dangling.
                    auto next = sequences[i];
                    next.push_back(c);
                    sequences.push_back(std::move(next));
                }
            }
        }
    }
    for (const auto& sequence : sequences) {
        std::string utf8;
        for (const char32_t c : sequence) {
            AppendUtf8(utf8, c);
        }
        // Both encodings come from the same code points, but only the UTF-8 one passes through the
        // code under test.
        samples.push_back({utf8, Utf16(sequence)});
    }

    for (const Sample& s : samples) {
        ASSERT_TRUE(IsValidUtf8(s.utf8));
        ASSERT_EQ(Utf16Length(s.utf8), s.utf16.size());
        for (std::size_t max = 0; max <= s.utf16.size(); ++max) {
            // Longest prefix: cutting the reference at `max` keeps the pair
            // whole unless it would end on a high surrogate.
            std::size_t expected = max;
            // For `a` and U+1F600 the units are 0061 D83D DE00. A limit of 2 would end on D83D, so
            // 1 unit is expected; a limit of 3 keeps the pair.
            if (max > 0 && s.utf16[max - 1] >= 0xD800 && s.utf16[max - 1] <= 0xDBFF) {
                --expected;
            }
            ASSERT_EQ(Utf16Length(TruncateUtf16(s.utf8, max)), expected);
        }
    }
    for (const Sample& x : samples) {
        for (const Sample& y : samples) {
            // The reference compares `char16_t` values unit by unit, so surrogates sort below
            // U+E000 with no special handling. Every sample meets every other in both orders, and
            // itself, about 3.5 million pairs; the assert ends the test at the first mismatch.
            ASSERT_EQ(Sign(Utf16OrdinalCompare(x.utf8, y.utf8)), Sign(x.utf16.compare(y.utf16)))
                << testing::PrintToString(x.utf8) << " vs " << testing::PrintToString(y.utf8);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Foundation::Text
