/*
 * Checks the title, palette, state and payload rules by calling them directly, with no host or
 * session involved. One test runs typed titles through a table of results; the other changes a
 * single field of a default state per row, then looks at the title fallback and at the payload
 * text in both directions. Rows carry a name that is printed when they fail.
 */
#include "features/social/shared/store_appearance_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/social/testing/blocked_term_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Shared {
namespace {

// Joins count copies of unit; a count of zero or less gives an empty string.
std::string Repeat(std::string_view unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Four UTF-8 bytes and two UTF-16 units, but one user-perceived character: 24 of them make 48
// units, so the 25th fails on the character limit, far below the unit limit.
const std::string Emoji = "\xF0\x9F\x98\x80";
const std::string Accented = "e\xCC\x81";  // e with a combining acute: one user-perceived character

TEST(StoreAppearanceRules, TryTitleTable) {
    // Comes from the shipped list, so the masked result is built from its size. The term holds
    // only the letters a to z, which makes its bytes and its characters the same number.
    const auto term = Social::Testing::BlockedTerm();
    struct Case {
        const char* Name;
        std::string Input;
        std::optional<std::string> Expected;
    };
    // The 256-unit row is 255 spaces and one letter. It passes and comes out as "A", while a
    // longer run of spaces is refused although it would trim to the same title: the unit limit
    // counts the text as typed.
    const std::vector<Case> cases = {
        {"plain", "Corner Shop", "Corner Shop"},
        {"24 emoji", Repeat(Emoji, 24), Repeat(Emoji, 24)},
        {"25 emoji", Repeat(Emoji, 25), std::nullopt},
        {"24 combining sequences", Repeat(Accented, 24), Repeat(Accented, 24)},
        {"spaces and tabs only", " \t \t", std::nullopt},
        {"controls removed then trimmed", "\tA\n", "A"},
        {"blocked term only", term, std::nullopt},
        {"blocked term masked", "  Big " + term, "Big " + std::string(term.size(), '*')},
        {"257 units", std::string(257, ' ') + "A", std::nullopt},
        {"256 units", std::string(255, ' ') + "A", "A"},
        {"punctuation only", "...", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoreAppearanceRules::TryTitle(c.Input), c.Expected) << c.Name;
    }
}

TEST(StoreAppearanceRules, PalettesValidationAndDisplay) {
    EXPECT_TRUE(StoreAppearanceRules::ValidPalette("green"));
    EXPECT_TRUE(StoreAppearanceRules::ValidPalette("black"));
    EXPECT_FALSE(StoreAppearanceRules::ValidPalette("Green"));
    EXPECT_FALSE(StoreAppearanceRules::ValidPalette(""));

    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*Change)(StoreAppearanceState&);
        bool Valid;
    };
    const std::vector<Case> cases = {
        {"default", [](StoreAppearanceState&) {}, true},
        {"revision -1", [](StoreAppearanceState& s) { s.Revision = -1; }, false},
        {"named at -1", [](StoreAppearanceState& s) { s.NamedAt = -1; }, false},
        {"unknown palette", [](StoreAppearanceState& s) { s.Palette = "teal"; }, false},
        {"blank title", [](StoreAppearanceState& s) { s.Title = "  "; }, false},
        {"25 letters", [](StoreAppearanceState& s) { s.Title = std::string(25, 'a'); }, false},
        {"control character", [](StoreAppearanceState& s) { s.Title = "a\tb"; }, false},
    };
    for (const auto& c : cases) {
        // A fresh valid state for each row, so a refusal comes from the one field that the row
        // changed.
        StoreAppearanceState state;
        c.Change(state);
        if (c.Valid) {
            EXPECT_NO_THROW(StoreAppearanceRules::Validate(state)) << c.Name;
        } else {
            EXPECT_THROW(StoreAppearanceRules::Validate(state), Foundation::ArgumentError) << c.Name;
        }
    }
    EXPECT_EQ(StoreAppearanceRules::DisplayTitle(""), "Pellowick");
    EXPECT_EQ(StoreAppearanceRules::DisplayTitle("   "), "Pellowick");
    EXPECT_EQ(StoreAppearanceRules::DisplayTitle("Mia's"), "Mia's");

    // Compares the whole text, which fixes the field names and their order as well as the values.
    EXPECT_EQ(Mapping::RecordJson::Write(StoreAppearanceState{}),
              R"({"Title":"Pellowick","Palette":"green","Revision":0,"NamedAt":0})");
    EXPECT_EQ(StoreAppearanceRules::Decode(R"({"Title":"A","Palette":"red","Revision":2,"NamedAt":5})"),
              (StoreAppearanceState{"A", "red", 2, 5}));
    EXPECT_THROW(StoreAppearanceRules::Decode("null"), Foundation::ArgumentError);
    EXPECT_THROW(StoreAppearanceRules::Decode("{"), Foundation::InvalidDataError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreManagement::Shared
