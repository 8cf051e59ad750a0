/*
 * Checks the JSON reader and writer, mostly through tables of input and expected outcome. Refused
 * text is compared by error kind; accepted text is often written back with ToCompactText, so one
 * comparison covers structure, member order and number spelling. Several writer tests read the
 * output again, which ties the two sides together. Nesting depth, object size and number range are
 * tried on both sides of their limits.
 */
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace Quorvane::Pellowick::Json {
namespace {

// Builds depth opening brackets and as many closing ones, so Nested(2) is [[]].
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

TEST(JsonRead, RefusalsTable) {
    struct Case {
        std::string Text;
        ReadError Expected;
    };
    // Each row must give its own kind of error, not just fail. The two InvalidUtf8 rows hold an
    // overlong form and an encoded surrogate, which UTF-8 forbids. In the second DuplicateMember
    // row, x may stand in both o and p; only the second x inside p is a repeat, even with a nested
    // object closing in between.
    const Case cases[] = {
        {"", ReadError::Empty},
        {" \n\t", ReadError::Empty},
        {"\xEF\xBB\xBF{}", ReadError::ByteOrderMark},
        {"{\"a\":\"\xC0\xAF\"}", ReadError::InvalidUtf8},
        {"{\"a\":\"\xED\xA0\x80\"}", ReadError::InvalidUtf8},
        {"{\"a\":1,}", ReadError::Syntax},
        {"{\"a\":1} x", ReadError::Syntax},
        {"{\"a\":1}{}", ReadError::Syntax},
        {"{'a':1}", ReadError::Syntax},
        {"{\"a\":\"\\uD800\"}", ReadError::Syntax},  // lone surrogate escape
        {"{\"a\":NaN}", ReadError::Syntax},
        {"{\"a\":1,\"a\":2}", ReadError::DuplicateMember},
        {"{\"o\":{\"x\":1},\"p\":{\"x\":1,\"y\":{},\"x\":3}}", ReadError::DuplicateMember},
        {Nested(33), ReadError::DepthExceeded},
    };
    for (const auto& c : cases) {
        const auto result = Read(c.Text);
        EXPECT_EQ(result.Error, c.Expected) << c.Text << " -> " << ToString(result.Error) << " " << result.Detail;
        EXPECT_FALSE(result.Root.has_value());
    }
    // The error falls on a two-byte character here, and the message must still be valid UTF-8, so
    // it may not quote half of it.
    EXPECT_TRUE(Foundation::Text::IsValidUtf8(Read("{\"v\":\xC3\xA9}").Detail));
    // The default limit is 32 levels: 32 pass here and the 33 in the table fail. With the limit
    // set to 64, the same edge lies between 64 and 65.
    EXPECT_TRUE(Read(Nested(32)).Ok());
    EXPECT_TRUE(Read(Nested(64), {64}).Ok());
    EXPECT_EQ(Read(Nested(65), {64}).Error, ReadError::DepthExceeded);
}

// A reader that must answer a sender keeps an unpaired surrogate escape as its three-byte form, which no UTF-8
// check passes; a proper pair still reads as one character and other refusals stand.
TEST(JsonRead, KeptLoneSurrogatesAreNoWellFormedText) {
    struct Case {
        std::string Text;
        std::string Value;
    };
    const Case cases[] = {
        {R"({"a":"x\uD800"})", "x\xED\xA0\x80"},
        {R"({"a":"\uDFFFy"})", "\xED\xBF\xBFy"},
        {R"({"a":"\uD83D\u0041"})", "\xED\xA0\xBD" "A"},
        {R"({"a":"\uD83D\uDE00"})", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const auto kept = Read(c.Text, {.KeepLoneSurrogates = true});
        ASSERT_TRUE(kept.Ok()) << c.Text << " " << kept.Detail;
        const std::string value(*kept.Root->Find("a")->AsString());
        EXPECT_EQ(value, c.Value) << c.Text;
        // Only the row with the proper pair contains DE00, so the search tells which value must
        // pass the UTF-8 check; the other three must fail it.
        EXPECT_EQ(Foundation::Text::IsValidUtf8(value), c.Text.find("DE00") != std::string::npos) << c.Text;
    }
    EXPECT_EQ(Read(R"({"a":"\uD800"})").Error, ReadError::Syntax);
    EXPECT_EQ(Read(R"({"a":"\uD800\u00"})", {.KeepLoneSurrogates = true}).Error, ReadError::Syntax);
}

// The grammar at its edges: what reads (shown as the writer writes it back) and what is a syntax error.
TEST(JsonRead, GrammarTable) {
    const std::pair<std::string, std::string> read[] = {
        {" [ 0 , -0 , 1 , -1 , 0.5 , -0.5e-3 , 1E+2 , 2e0 , 1e-400 ] ", "[0,0,1,-1,0.5,-0.5e-3,1E+2,2e0,1e-400]"},
        {"\t{ \"a\" :\r\n[ ] , \"b\" : { } }", R"({"a":[],"b":{}})"},
        {"[true,false,null,[[]],{}]", "[true,false,null,[[]],{}]"},
        {R"(["\"\\\/\b\f\n\r\t","\u0041\u00e9\ud83d\ude00","\u001f"])",
         "[\"\\\"\\\\/\\b\\f\\n\\r\\t\",\"A\xC3\xA9\xF0\x9F\x98\x80\",\"\\u001f\"]"},
        {"[-9223372036854775808,-9223372036854775809,18446744073709551615,18446744073709551616]",
         "[-9223372036854775808,-9223372036854775809,18446744073709551615,18446744073709551616]"},
        {"\"\"", "\"\""},
        {"17", "17"},
    };
    for (const auto& [text, written] : read) {
        const auto result = Read(text);
        ASSERT_TRUE(result.Ok()) << text << ": " << result.Detail;
        EXPECT_EQ(ToCompactText(*result.Root), written) << text;
    }
    // Most rows break the grammar, but 1e309 and -1e309 are well formed and refused for exceeding
    // the range of a double. The opposite case, 1e-400, is too small for a double and is accepted
    // in the table above.
    const std::string refused[] = {
        "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "1e309", "-1e309", "[1 2]", "{\"a\" 1}", "{\"a\":}",
        "{,}", "[,1]", "[1,]", "{\"a\":1,}", "[", "]", "}", "[1]]", "{\"a\":1", "{1:2}", "tru", "nul", "True",
        "truex", "\"abc", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"a\tb\"", "\"\\uDC00\"",
        "\"\\uD800\\u0041\"", "\"\\uD800x\"", "\"\\", "[\"a\":1]",
    };
    for (const auto& text : refused) {
        const auto result = Read(text);
        EXPECT_EQ(result.Error, ReadError::Syntax) << text << " -> " << ToString(result.Error);
        EXPECT_FALSE(result.Root.has_value()) << text;
        // The detail must name a byte position, so an error kind without its location is not
        // enough.
        EXPECT_NE(result.Detail.find("invalid JSON at byte "), std::string::npos) << text << ": " << result.Detail;
    }
}

TEST(JsonRead, NulByteIsASyntaxErrorWhereverItStands) {
    using namespace std::string_literals;
    // The lexer stops at a NUL: without the check each of these read as the value before it.
    const std::string refused[] = {
        "123\0"s,
        "123\0 456"s,
        "{\"a\":1}\0"s,
        "{\"a\":1}\0{\"a\":2}"s,
        "{\"rows\":[{\"id\":\"a\"}]\0,\"extra\":1}"s,
        "[1,\0 2]"s,
        "{\"a\":\"x\0y\"}"s,
        "\0"s,
        " \0 "s,
    };
    // The s suffix gives each string its full length; built from a plain literal, it would end at
    // the first NUL and the bytes behind it would never reach Read. The rows with nothing but NUL
    // and spaces must be Syntax, not Empty, since NUL is not white space.
    for (const auto& text : refused) {
        const auto result = Read(text);
        EXPECT_EQ(result.Error, ReadError::Syntax) << ToString(result.Error) << " " << result.Detail;
        EXPECT_FALSE(result.Root.has_value());
    }
    // Written as an escape, NUL is legal and arrives as a real zero byte, so the value has three
    // bytes.
    const auto escaped = Read(R"({"a":"x\u0000y"})");
    ASSERT_TRUE(escaped.Ok()) << escaped.Detail;
    EXPECT_EQ(*escaped.Root->Find("a")->AsString(), "x\0y"s);
}

// Objects small and large, on either side of where a repeated name stops being found by comparison, nested in
// arrays and objects that close around them: every member kept in order, every repeat found.
TEST(JsonRead, DuplicateDetectionInLargeObjects) {
    // The sizes surround the reader's switch from scanning to a set. With 127 members a repeated
    // name is still found by scanning; with 128 the set was filled at the last member, and the
    // repeat is found there.
    for (const int size : {100, 127, 128, 129, 300}) {
        std::string text = "{";
        for (int i = 0; i < size; ++i) {
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        }
        // Every member ends in a comma. The last one is cut off here to close the object, while
        // the refusal cases below keep it so that one more member can follow.
        const std::string whole = text.substr(0, text.size() - 1) + "}";
        // The same object stands once directly in the outer array and once inside an array in an
        // object, so the two results can be compared with each other.
        const auto read = Read("[" + whole + ",{\"a\":[" + whole + "],\"b\":1}]");
        ASSERT_TRUE(read.Ok()) << size << ": " << read.Detail;
        ASSERT_EQ(read.Root->Items().size(), 2u) << size;
        const auto& first = read.Root->Items()[0].Members();
        ASSERT_EQ(first.size(), static_cast<std::size_t>(size));
        EXPECT_EQ(first.back().Name, "k" + std::to_string(size - 1));
        EXPECT_EQ(read.Root->Items()[1].Find("a")->Items()[0], read.Root->Items()[0]) << size;
        EXPECT_EQ(read.Root->Items()[1].Find("b")->AsInteger<int>(), 1) << size;
        // The first, middle and last names are repeated, so a lookup that misses either end of the
        // members would show.
        for (const int repeated : {0, size / 2, size - 1}) {
            EXPECT_EQ(Read(text + "\"k" + std::to_string(repeated) + "\":0}").Error, ReadError::DuplicateMember)
                << size << " repeating k" << repeated;
            EXPECT_EQ(Read("[1,{\"x\":" + text + "\"k" + std::to_string(repeated) + "\":0}}]").Error,
                      ReadError::DuplicateMember)
                << size << " nested, repeating k" << repeated;
        }
    }
}

TEST(JsonRead, KeepsMemberOrderAndNumberTokens) {
    const auto result = Read(R"({"z":1,"a":[true,null,"s"],"m":1.50,"e":6.4e1,"big":18446744073709551616,"neg":-7})");
    ASSERT_TRUE(result.Ok()) << result.Detail;
    const auto& root = *result.Root;
    ASSERT_EQ(root.Members().size(), 6u);
    EXPECT_EQ(root.Members()[0].Name, "z");
    EXPECT_EQ(root.Members()[1].Name, "a");
    EXPECT_EQ(root.Find("m")->NumberText(), "1.50");
    EXPECT_FALSE(root.Find("m")->IsIntegerToken());
    EXPECT_FALSE(root.Find("e")->IsIntegerToken());
    // Too large for 64 bits, but without a point or exponent it is still an integer token.
    EXPECT_TRUE(root.Find("big")->IsIntegerToken());
    EXPECT_EQ(ToCompactText(root), R"({"z":1,"a":[true,null,"s"],"m":1.50,"e":6.4e1,"big":18446744073709551616,"neg":-7})");
    EXPECT_EQ(root.Find("missing"), nullptr);
}

TEST(JsonValue, IntegerReadsAreRangeCheckedAndTokenStrict) {
    // Returns the Value itself, because the result that holds it is gone after this statement. The
    // text must parse: Root is used unchecked.
    auto number = [](const char* text) { return *Read(text).Root; };
    EXPECT_EQ(number("65535").AsInteger<std::uint16_t>(), 65535);
    EXPECT_FALSE(number("65536").AsInteger<std::uint16_t>());
    EXPECT_FALSE(number("-1").AsInteger<std::uint32_t>());
    // The minus sign alone does not rule out an unsigned read; the value is zero and fits.
    EXPECT_EQ(number("-0").AsInteger<std::uint32_t>(), 0u);
    // 64.0 and 6.4e1 both equal 64, yet neither reads as an integer: the spelling decides, not the
    // value.
    EXPECT_FALSE(number("64.0").AsInteger<int>());
    EXPECT_FALSE(number("6.4e1").AsInteger<int>());
    EXPECT_FALSE(number("64.5").AsInteger<int>());
    EXPECT_FALSE(number("2147483648").AsInteger<std::int32_t>());
    EXPECT_EQ(number("-2147483648").AsInteger<std::int32_t>(), INT32_MIN);
    EXPECT_EQ(number("18446744073709551615").AsInteger<std::uint64_t>(), UINT64_MAX);
    EXPECT_FALSE(number("18446744073709551616").AsInteger<std::uint64_t>());
    EXPECT_FALSE(number("9223372036854775808").AsInteger<std::int64_t>());
    EXPECT_FALSE(number("\"7\"").AsInteger<int>());  // strings are never numbers
    EXPECT_EQ(number("7").AsDouble(), 7.0);
    EXPECT_EQ(Read("1e400").Error, ReadError::Syntax);  // beyond double: refused by the reader
    // 1e39 fits a double, so the reader accepts it, but the largest float is about 3.4e38.
    EXPECT_FALSE(number("1e39").AsFloat());  // beyond float: not finite
}

TEST(JsonWriter, FloatsRoundTripBitExactInShortestForm) {
    // Includes the largest finite float, the smallest normal one and both zeros.
    const float samples[] = {0.1f, 1.0f / 3.0f, -2.5e-8f, 3.4028235e38f, 1.17549435e-38f, 123456.789f, 0.0f, -0.0f};
    for (float sample : samples) {
        Writer writer;
        writer.Float(sample);
        const auto text = writer.Take();
        const auto back = Read(text).Root->AsFloat();
        ASSERT_TRUE(back.has_value()) << text;
        // Compares bits, because 0.0f == -0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(sample)) << text;
    }
    Writer writer;
    writer.Float(0.1f);
    EXPECT_EQ(writer.Text(), "0.1");
    // JSON has no spelling for NaN or infinity, so the writer throws instead of producing text no
    // reader would take.
    EXPECT_THROW(Writer().Double(std::nan("")), Foundation::ArgumentError);
    EXPECT_THROW(Writer().Float(INFINITY), Foundation::ArgumentError);
}

TEST(JsonWriter, CompactOutputAndEscaping) {
    Writer writer;
    // The slash also ends the \x01 escape in the C++ literal. In the output only the quote,
    // backslash and control characters are escaped; slash, plus and the three-byte character pass
    // through unchanged.
    writer.BeginObject()
        .Key("s")
        .String("a\"b\\c\n\x01/+\xE4\xB8\xAD")
        .Key("list")
        .BeginArray()
        .Int(-3)
        .UInt(18446744073709551615u)
        .Bool(false)
        .Null()
        .BeginObject()
        .EndObject()
        .EndArray()
        .Key("d")
        .Double(0.25)
        .EndObject();
    EXPECT_EQ(writer.Text(),
              "{\"s\":\"a\\\"b\\\\c\\n\\u0001/+\xE4\xB8\xAD\",\"list\":[-3,18446744073709551615,false,null,{}],\"d\":0.25}");
    const auto back = Read(writer.Text());
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(*back.Root->Find("s")->AsString(), "a\"b\\c\n\x01/+\xE4\xB8\xAD");
    // Writing the parsed tree gives the same bytes, so the Writer calls and ToCompactText agree on
    // the compact form.
    EXPECT_EQ(ToCompactText(*back.Root), writer.Text());

    // Escapes back to back, first and last.
    Writer escapes;
    escapes.String("\"\b\f\r\t\x1F");
    EXPECT_EQ(escapes.Text(), "\"\\\"\\b\\f\\r\\t\\u001f\"");

    EXPECT_THROW(Writer().String("\xFF"), Foundation::ArgumentError);
    // Calls out of order throw: an end with nothing open, a key inside an array, and a value in an
    // object before its key.
    EXPECT_THROW(Writer().EndObject(), Foundation::InvalidOperationError);
    EXPECT_THROW(Writer().BeginArray().Key("k"), Foundation::InvalidOperationError);
    EXPECT_THROW(Writer().BeginObject().Int(1), Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Json
