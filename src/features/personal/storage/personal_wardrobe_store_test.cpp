// The personal wardrobe file: default profile, revision rules, backup fallback and refusals.

#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/storage/personal_wardrobe_store.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/json/writer.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using Persistence::Testing::ReadFile;
using Persistence::Testing::WriteFile;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Wraps a payload the way Save does, with a matching checksum, so a bad payload gets past the
// envelope checks and fails at the profile stage instead.
std::vector<std::uint8_t> Envelope(const std::string& payload) {
    Json::Writer writer;
    writer.BeginObject()
        .Key("Version")
        .Int(1)
        .Key("Payload")
        .String(payload)
        .Key("Checksum")
        .String(PersonalWardrobeStore::Hash(payload));
    writer.EndObject();
    return Persistence::Testing::Bytes(writer.Text());
}

class PersonalWardrobeStoreTest : public ::testing::Test {
protected:
    // Each call returns a store with an empty cache, so its Load has to go to the disk.
    PersonalWardrobeStore Open() {
        return PersonalWardrobeStore(_scratch.Path(), "account-a", Testing::StoreWardrobe());
    }
    Persistence::Testing::ScratchDirectory _scratch;
};

// Walks one store through the revision cases: first write, repeat, conflict, newer and older.
TEST_F(PersonalWardrobeStoreTest, RevisionsDecideWhatIsWritten) {
    auto store = Open();
    auto profile = store.Load();
    EXPECT_TRUE(profile.Owns(Shared::DefaultOutfit));
    EXPECT_TRUE(profile.Owns(Shared::NoHeadwear));
    EXPECT_FALSE(fs::exists(store.Path()));

    // The default profile has the same revision as the cached one, but it is still written because
    // no file exists yet.
    EXPECT_TRUE(store.Save(profile));
    EXPECT_FALSE(store.Save(profile));
    auto changed = profile;
    changed.GenderSelected = true;
    // The revision is unchanged while the content differs, so Save throws instead of choosing a
    // side.
    EXPECT_EQ(MessageOf([&] { store.Save(changed); }), "Conflicting personal wardrobe revision");
    const auto first = ReadFile(store.Path());
    changed.Revision = 1;
    EXPECT_TRUE(store.Save(changed));
    // The backup must match the first file byte for byte, which shows it was taken before the
    // replacement.
    EXPECT_EQ(ReadFile(store.Path().string() + ".bak"), first);
    EXPECT_FALSE(store.Save(profile));  // older
    EXPECT_EQ(Open().Load(), changed);

    const auto other = Testing::StoreWardrobe()->NewProfile("account-b");
    EXPECT_EQ(MessageOf([&] { store.Save(other); }), "Cannot save another player's wardrobe");
}

TEST_F(PersonalWardrobeStoreTest, DamagedFilesFallBackOrRefuse) {
    {
        // Two saves are needed: the first leaves revision 0 as the primary, and the second moves
        // it to the backup under a primary of revision 1.
        auto store = Open();
        auto profile = store.Load();
        store.Save(profile);
        profile.Revision = 1;
        store.Save(profile);
    }
    const auto path = Open().Path();
    // A payload that fails the rules: the backup is used.
    WriteFile(path, Envelope(R"({"PlayerId":"account-a","Owned":["outfit-unknown"]})"));
    // Revision 0 can only come from the backup here, since the last good primary had revision 1.
    EXPECT_EQ(Open().Load().Revision, 0u);
    // A checksum that does not match ends the load.
    auto bytes = Envelope("{}");
    // The envelope ends with a quote and a brace, so the third byte from the end is the last hex
    // digit of the checksum. Swapping it for another hex digit keeps the JSON readable and breaks
    // just the match.
    bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == 'a' ? 'b' : 'a';
    WriteFile(path, bytes);
    // A good backup still exists at this point, yet the load must refuse instead of using it.
    EXPECT_EQ(MessageOf([&] { Open().Load(); }), "Invalid wardrobe checksum or version");
    // One byte over the limit, 65,537 in total, must be refused for its size before its content is
    // looked at.
    WriteFile(path, std::vector<std::uint8_t>(PersonalWardrobeStore::MaximumBytes + 1, ' '));
    EXPECT_EQ(MessageOf([&] { Open().Load(); }), "Invalid wardrobe file size");
    EXPECT_EQ(MessageOf([&] { PersonalWardrobeStore(" ", "account-a", Testing::StoreWardrobe()); }),
              "Missing wardrobe directory");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
