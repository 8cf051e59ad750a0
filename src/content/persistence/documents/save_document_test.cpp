/*
 * Runs TryValidate over a table of small edits, where each row changes the fixture's store
 * document and gives the exact message expected. An empty message stands for a valid document, so
 * one test body serves both outcomes. The null document has a test of its own, because the rows
 * need an object to edit.
 */
#include "content/persistence/documents/save_document.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Persistence::Documents {
namespace {

// Builds ids 1 to count in ascending order with schema 1 and a non-blank payload, so the number of
// sections is the one rule such a list can break.
std::vector<SaveSection> Sections(std::size_t count) {
    std::vector<SaveSection> sections;
    for (std::size_t i = 0; i < count; ++i) {
        sections.push_back({static_cast<std::uint16_t>(i + 1), 1, "{}"});
    }
    return sections;
}

struct ValidationCase {
    const char* Name;
    std::function<void(SaveDocument&)> Change;
    const char* Error;  // "" when valid

    // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const ValidationCase& testCase, std::ostream* out) { *out << testCase.Name; }
};

class SaveDocumentValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(SaveDocumentValidationTest, FirstFailingRuleWins) {
    auto document = Testing::StoreDocument();
    GetParam().Change(document);
    // A non-empty start value proves that success clears the text; rows expecting "" would fail if
    // it were left alone.
    std::string error = "stale";
    EXPECT_EQ(SaveDocumentValidation::TryValidate(document, error), std::string(GetParam().Error).empty());
    EXPECT_EQ(error, GetParam().Error);
}

// Some rows edit Sections[1], so the fixture's document must keep at least two sections. The names
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, SaveDocumentValidationTest,
    ::testing::Values(
        ValidationCase{"Valid", [](SaveDocument&) {}, ""},
        ValidationCase{"NoSections", [](SaveDocument& d) { d.Sections.clear(); }, ""},
        ValidationCase{"MaxSections", [](SaveDocument& d) { d.Sections = Sections(256); }, ""},
        ValidationCase{"PlayerProfile", [](SaveDocument& d) { d.Kind = SaveKind::PlayerProfile; }, ""},
        ValidationCase{"Version2", [](SaveDocument& d) { d.DocumentVersion = 2; },
                       "Unsupported save document version 2."},
        ValidationCase{"KindUnknown", [](SaveDocument& d) { d.Kind = SaveKind::Unknown; }, "Save kind is invalid."},
        ValidationCase{"Kind3", [](SaveDocument& d) { d.Kind = static_cast<SaveKind>(3); }, "Save kind is invalid."},
        ValidationCase{"BlankSaveId", [](SaveDocument& d) { d.SaveId = " \t"; },
                       "SaveId and OwnerPlayerId are required."},
        ValidationCase{"EmptyOwner", [](SaveDocument& d) { d.OwnerPlayerId.clear(); },
                       "SaveId and OwnerPlayerId are required."},
        ValidationCase{"NegativeRevision", [](SaveDocument& d) { d.Revision = -1; },
                       "Revision and save time cannot be negative."},
        ValidationCase{"NegativeTime", [](SaveDocument& d) { d.SavedAtUnixMilliseconds = -1; },
                       "Revision and save time cannot be negative."},
        ValidationCase{"TooManySections", [](SaveDocument& d) { d.Sections = Sections(257); },
                       "Save section count is invalid."},
        ValidationCase{"ZeroTypeId", [](SaveDocument& d) { d.Sections[1].TypeId = 0; },
                       "Save section at index 1 is invalid."},
        ValidationCase{"ZeroSchema", [](SaveDocument& d) { d.Sections[0].SchemaVersion = 0; },
                       "Save section at index 0 is invalid."},
        ValidationCase{"SpacePayload", [](SaveDocument& d) { d.Sections[1].Payload = " "; },
                       "Save section at index 1 is invalid."},
        ValidationCase{"Duplicate",
                       [](SaveDocument& d) {
                           // Equal ids break the order rule too (101 <= 101), so this row pins
                           // down that the duplicate check comes first.
                           d.Sections = {{101, 1, "1"}, {101, 1, "2"}};
                       },
                       "Duplicate save section type ID 101."},
        ValidationCase{"Unsorted",
                       [](SaveDocument& d) {
                           // The ids differ, so the duplicate check passes and the order check
                           // fails at index 1.
                           d.Sections = {{110, 1, "1"}, {100, 1, "2"}};
                       },
                       "Save sections must be sorted by stable type ID."}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// nullptr selects the pointer overload; the reference overload cannot express a missing document.
TEST(SaveDocumentValidationNullTest, NullDocumentFailsFirst) {
    std::string error;
    EXPECT_FALSE(SaveDocumentValidation::TryValidate(nullptr, error));
    EXPECT_EQ(error, "Save document is null.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Documents
