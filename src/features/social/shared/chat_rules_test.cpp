/*
 * Pins the chat text and message rules, and their JSON form, through named cases. TryText gets raw
 * input and must return the cleaned text or nothing, while Valid gets finished messages and must
 * refuse text that would still need cleaning. The payload test fixes the written JSON byte for
 * byte and takes a history through WriteHistory and back through ParseHistory. Line supplies the
 * good message for the last two tests, so changing its fields affects both.
 */
#include "features/social/shared/chat_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Chat::Shared {
namespace {

std::string Repeat(std::string_view unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Four UTF-8 bytes, two UTF-16 units and one visible character, so 80 copies are 160 units and 81
// are 162.
const std::string Emoji = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
const std::string Han = "\xE5\xBA\x97";        // 店
const std::string ZeroWidthSpace = "\xE2\x80\x8B";
const std::string ZeroWidthJoiner = "\xE2\x80\x8D";
const std::string LoneHigh = "\xED\xA0\x80";  // an encoded surrogate: not UTF-8

TEST(ChatRules, TryTextNormalisesOrRefuses) {
    struct Case {
        const char* Name;
        std::string Input;
        std::optional<std::string> Expected;
    };
    // The cases fix the order of the steps. 161 raw units fail although 160 of them would be
    // dropped, so the unit limit applies to the input as it came. A trailing space still counts as
    // the 81st character, whereas a zero-width one is gone before counting. Literals such as
    // "\x7F" "b" are split because b is a hexadecimal digit and would otherwise join the escape.
    const std::vector<Case> cases = {
        {"plain word", "hello", "hello"},
        {"spaces around", "  hello  ", "hello"},
        {"tab and line feed become spaces", "a\tb\nc", "a b c"},
        {"carriage return", "a\r\nb", "a  b"},
        {"vertical tab and delete dropped", "a\x0B\x7F" "b", "ab"},
        {"80 pairs outside the basic plane", Repeat(Emoji, 80), Repeat(Emoji, 80)},
        {"81 pairs fail on the length", Repeat(Emoji, 81), std::nullopt},
        {"80 Chinese characters", Repeat(Han, 80), Repeat(Han, 80)},
        {"81 Chinese characters", Repeat(Han, 81), std::nullopt},
        {"80 letters and a space count 81 before trimming", Repeat("a", 80) + " ", std::nullopt},
        {"161 units fail even if mostly dropped", "a" + Repeat("\x01", 160), std::nullopt},
        {"zero-width characters vanish", "a" + ZeroWidthSpace + "b" + ZeroWidthJoiner, "ab"},
        {"zero-width characters do not count", Repeat("a", 80) + ZeroWidthSpace, Repeat("a", 80)},
        {"only zero-width characters", ZeroWidthSpace + ZeroWidthJoiner, std::nullopt},
        {"empty", "", std::nullopt},
        {"white space only", " \t ", std::nullopt},
        {"ill-formed surrogate", "a" + LoneHigh, std::nullopt},
        {"paragraph separator dropped", "a\xE2\x80\xA9" "b", "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatRules::TryText(c.Input), c.Expected) << c.Name;
    }
}

ChatMessage Line() {
    // Has to stay valid as it stands, since the table below changes one field at a time and blames
    // the result on that field.
    ChatMessage message;
    message.Sequence = 4;
    message.RequestId = "0123456789abcdefABCDEF0123456789";
    message.PlayerId = "guest";
    message.DisplayName = "Mia";
    message.Text = "hi there";
    return message;
}

TEST(ChatRules, ValidTakesOnlyNormalisedWellFormedLines) {
    struct Case {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing; Repeat, Han and
        // ZeroWidthSpace are at namespace scope.
        void (*Change)(ChatMessage&);
        bool Expected;
    };
    const std::vector<Case> cases = {
        {"a good line", [](ChatMessage&) {}, true},
        {"sequence 0", [](ChatMessage& m) { m.Sequence = 0; }, false},
        {"hyphenated request id", [](ChatMessage& m) { m.RequestId = "01234567-89ab-cdef-0123-456789abcdef"; }, false},
        {"blank player", [](ChatMessage& m) { m.PlayerId = " "; }, false},
        {"player of 129 bytes", [](ChatMessage& m) { m.PlayerId = std::string(129, 'p'); }, false},
        {"player of 128 bytes", [](ChatMessage& m) { m.PlayerId = std::string(128, 'p'); }, true},
        {"24 Chinese characters in the name", [](ChatMessage& m) { m.DisplayName = Repeat(Han, 24); }, true},
        {"25 Chinese characters in the name", [](ChatMessage& m) { m.DisplayName = Repeat(Han, 25); }, false},
        {"leading space", [](ChatMessage& m) { m.Text = " hi"; }, false},
        {"a tab", [](ChatMessage& m) { m.Text = "h\ti"; }, false},
        {"a zero-width character", [](ChatMessage& m) { m.Text = "h" + ZeroWidthSpace + "i"; }, false},
    };
    for (const auto& c : cases) {
        // A fresh message for each case keeps one change from leaking into the next.
        auto message = Line();
        c.Change(message);
        EXPECT_EQ(ChatRules::Valid(message), c.Expected) << c.Name;
    }
}

TEST(ChatRules, PayloadsUseTheMemberNamesInOrderAndReadLeniently) {
    EXPECT_EQ(Mapping::RecordJson::Write(Line()),
              R"({"Sequence":4,"RequestId":"0123456789abcdefABCDEF0123456789","PlayerId":"guest",)"
              R"("DisplayName":"Mia","Text":"hi there"})");
    EXPECT_EQ(Mapping::RecordJson::Write(ChatRequest{"id", "hi"}), R"({"RequestId":"id","Text":"hi"})");
    std::optional<ChatRequest> request;
    ASSERT_TRUE(Mapping::RecordJson::TryRead(R"({"Text":"x","Extra":1})", request));
    EXPECT_EQ(request, (ChatRequest{"", "x"})) << "unknown members ignored, missing ones empty";

    // Both lines carry sequence 4, so the round trip also shows that a repeated sequence number is
    // accepted in a history.
    EXPECT_EQ(ChatRules::ParseHistory(ChatRules::WriteHistory({Line(), Line()})), (std::vector{Line(), Line()}));
    EXPECT_TRUE(ChatRules::ParseHistory("[]").empty());
    for (const auto* bad : {"null", "{}", "not json"}) {
        EXPECT_THROW(ChatRules::ParseHistory(bad), Foundation::InvalidOperationError) << bad;
    }
    // The same line passes above when sent twice, so here it is the count of 31 that is refused.
    EXPECT_THROW(ChatRules::ParseHistory(ChatRules::WriteHistory(std::vector<ChatMessage>(31, Line()))),
                 Foundation::InvalidOperationError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Chat::Shared
