/*
 * The tests build small checkpoints from a shared fixture document and check both sides of the
 * reader: sections of a matching checkpoint can be read, and each kind of mismatch is refused with
 * its own message. Because the constructor stops at its first failing check, each refusal case
 * must pass the checks that come before the one it targets.
 */
#include "content/persistence/storage/store_checkpoint_reader.hpp"

#include <gtest/gtest.h>

#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Documents::SaveDocument;

class StoreCheckpointReaderTest : public ::testing::Test {
protected:
    SaveDocument Document(std::vector<Documents::SaveSection> sections) const {
        auto document = Testing::StoreDocument(9);
        document.Sections = std::move(sections);
        return document;
    }
    // Builds a reader and discards it, turning a refusal into its message so that cases fit on one
    // line. The defaults match the fixture document, so a case overrides only what it tests.
    std::string Failure(const SaveDocument& document, std::vector<std::uint16_t> pairs,
                        std::string_view slot = "slot-1", std::string_view owner = "player-1") const {
        try {
            StoreCheckpointReader reader(document, slot, owner, _codec, pairs);
            return "";
        } catch (const Foundation::ArgumentError& error) {
            return error.what();
        }
    }

    std::shared_ptr<const Serialization::PersistenceJsonCodec> _codec =
        std::make_shared<const Serialization::PersistenceJsonCodec>();
};

TEST_F(StoreCheckpointReaderTest, ReadsTheSectionsOfAMatchingCheckpoint) {
    // The constructor takes a span, so the pairs need an owner that lives through the call; the
    // reader does not keep the span afterwards.
    const std::vector<std::uint16_t> pairs{100, 4, 101, 3};
    StoreCheckpointReader reader(Document({{100, 4, "{\"a\":1}"}, {101, 3, "[true]"}}), "slot-1", "player-1", _codec,
                                 pairs);
    EXPECT_EQ(reader.Revision(), 9);
    EXPECT_EQ(Json::ToCompactText(reader.Read<Json::Value>(100)), "{\"a\":1}");
    try {
        (void)reader.Read<Json::Value>(102);
        // Without this, a read that wrongly succeeded would skip the catch block and the test
        // would pass.
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Section is not part of this checkpoint.");
        EXPECT_EQ(error.ParamName(), "typeId");
    }
}

TEST_F(StoreCheckpointReaderTest, AnUnparsableSectionNamesItself) {
    const std::vector<std::uint16_t> pairs{100, 4};
    // The constructor never parses payloads, so this checkpoint is accepted and the failure
    // appears only when the section is read.
    StoreCheckpointReader reader(Document({{100, 4, "null"}}), "slot-1", "player-1", _codec, pairs);
    try {
        (void)reader.Read<Json::Value>(100);
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_STREQ(error.what(), "Invalid checkpoint section 100: Section payload produced a null value.");
    }
}

TEST_F(StoreCheckpointReaderTest, RefusesEveryMismatchWithTheManifest) {
    const auto both = Document({{100, 4, "{}"}, {101, 2, "{}"}});
    // Section 101 is stored at version 2 while the manifest asks for 3.
    EXPECT_EQ(Failure(both, {100, 4, 101, 3}), "Checkpoint section requires an explicit migration.");
    EXPECT_EQ(Failure(Document({{100, 4, "{}"}}), {100, 4, 101, 3}), "Checkpoint has missing or unsupported sections.");
    // The counts agree here, two and two, so it is the lookup of section 101 that fails.
    EXPECT_EQ(Failure(both, {100, 4, 102, 2}), "Checkpoint section requires an explicit migration.");
    EXPECT_EQ(Failure(both, {}), "A complete section manifest is required.");
    EXPECT_EQ(Failure(both, {100, 4, 101}), "A complete section manifest is required.");
    // Four numbers match the two stored sections, so the count check passes and the repeated id is
    // what gets refused.
    EXPECT_EQ(Failure(both, {100, 4, 100, 2}), "Section manifest is invalid.");
    EXPECT_EQ(Failure(both, {100, 0, 101, 2}), "Section manifest is invalid.");
    EXPECT_EQ(Failure(both, {100, 4, 101, 2}, "slot-2"), "Checkpoint does not belong to this store and owner.");
    // Owner ids are compared exactly, so a difference in case alone is a mismatch.
    EXPECT_EQ(Failure(both, {100, 4, 101, 2}, "slot-1", "Player-1"),
              "Checkpoint does not belong to this store and owner.");
    auto profile = both;
    profile.Kind = Documents::SaveKind::PlayerProfile;
    EXPECT_EQ(Failure(profile, {100, 4, 101, 2}), "Checkpoint does not belong to this store and owner.");
    auto invalid = both;
    invalid.Revision = -1;
    EXPECT_EQ(Failure(invalid, {100, 4, 101, 2}), "Revision and save time cannot be negative.");
    // The unaltered document and manifest are accepted, which shows that the refusals above come
    // from the one thing each case changed.
    EXPECT_EQ(Failure(both, {100, 4, 101, 2}), "");
    const std::vector<std::uint16_t> pairs{100, 4};
    // The pairs would not match this document either, but the codec is checked first, so the null
    // error is the one raised.
    EXPECT_THROW(StoreCheckpointReader(both, "slot-1", "player-1", nullptr, pairs), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Persistence::Storage
