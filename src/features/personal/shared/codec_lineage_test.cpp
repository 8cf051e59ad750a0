// The transfer codec's round trip and budget, and the lineage rules.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/crypto/base64.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/protocol/codec/gzip.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/shared/test_profiles.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using Testing::HashOf;
using Testing::NewProfile;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Builds transfer text from raw JSON without the validation that Encode performs, so a test can
// hand Decode content that Encode would never emit.
std::string Pack(const std::string& json) {
    return Crypto::Base64Encode(Networking::Protocol::Codec::GzipCompress(Crypto::AsBytes(json)));
}

// Damages the compressed bytes before the Base64 step, so the text still decodes as Base64 and the
// failure comes from the gzip stage. XOR with a non-zero mask is certain to change the byte, and
// the length in the trailer stays as it was, so the budget check does not fire first.
std::string Corrupt(const std::string& json) {
    auto bytes = Networking::Protocol::Codec::GzipCompress(Crypto::AsBytes(json));
    bytes[12] ^= 0x5A;
    return Crypto::Base64Encode(bytes);
}

TEST(PersonalProgressCodecTest, EncodedProfilesDecodeIdentically) {
    auto profile = NewProfile();
    profile.Careers = {{"outfit-chef", 7}};
    profile.Ancestors = {HashOf("earlier")};
    const auto text = PersonalProgressCodec::Encode(profile);
    // Padded Base64 is written in groups of four characters.
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(PersonalProgressCodec::Decode(text), profile);

    // Setting this flag alone on the otherwise accepted profile makes it break a validation rule,
    // which shows that Encode refuses it before producing any text.
    profile.TrialHintShown = true;
    EXPECT_EQ(MessageOf([&] { PersonalProgressCodec::Encode(profile); }), "Invalid personal progress profile.");
}

TEST(PersonalProgressCodecTest, DecodingRefusesBadTransferText) {
    const auto valid = ProfileJson(NewProfile());
    // The overlong text has 65,540 characters because that is a multiple of four: its length is
    // well formed for Base64 and only the size limit can refuse it. The budget row pads valid JSON
    // with trailing spaces, which JSON permits, to reach an exact byte count without changing the
    // content.
    const struct {
        const char* Name;
        std::string Text;
        const char* Message;
    } cases[] = {
        {"empty", "", "Invalid personal progress import."},
        {"longer than 65,536", std::string(65'540, 'A'), "Invalid personal progress import."},
        {"not Base64", "@@@@", "Invalid personal progress encoding."},
        {"corrupt gzip", Corrupt(valid), "Personal progress data is not a valid gzip stream."},
        {"65,537 decompressed bytes", Pack(valid + std::string(65'537 - valid.size(), ' ')),
         "Personal progress import exceeds its budget."},
        {"malformed JSON", Pack("{\"Format\":"), "Invalid personal progress JSON: "},
        {"another profile rule", Pack(R"({"Format":3,"PlayerId":"p"})"), "Invalid personal progress profile."},
    };
    for (const auto& c : cases) {
        const auto message = MessageOf([&] { PersonalProgressCodec::Decode(c.Text); });
        // Only the start of the message is compared, because the JSON error carries further detail
        // after its colon.
        EXPECT_EQ(message.substr(0, std::string(c.Message).size()), c.Message) << c.Name << ": " << message;
    }
    // Exactly 65,536 decompressed bytes still decode.
    EXPECT_EQ(PersonalProgressCodec::Decode(Pack(valid + std::string(65'536 - valid.size(), ' '))), NewProfile());
}

TEST(PersonalLineage, HashIgnoresAncestryButNotTheRevision) {
    auto a = NewProfile();
    auto b = a;
    // The ancestor list now differs between the two, yet they must still count as the same
    // content.
    b.Ancestors = {HashOf("x")};
    EXPECT_TRUE(PersonalProgressLineage::Same(a, b));
    b.SetRevision(1);
    EXPECT_FALSE(PersonalProgressLineage::Same(a, b));
    // SetRevision must carry the number into the nested wardrobe and coupon profiles as well, so
    // that the three revisions agree.
    EXPECT_EQ(b.Wardrobe->Revision, 1u);
    EXPECT_EQ(b.Coupons->Revision, 1);
    EXPECT_THROW(b.SetRevision(MaximumProfileRevision + 1), Foundation::OverflowError);

    // Another player's profile is never a descendant, whatever its content, because the player is
    // compared before any hash.
    auto stranger = NewProfile("player-b");
    EXPECT_FALSE(PersonalProgressLineage::DescendsFrom(stranger, a));
}

TEST(PersonalLineage, AdvanceChainsWithoutRepeatsAndKeepsTheLast64) {
    auto previous = NewProfile();
    auto next = previous;
    next.SetRevision(1);
    PersonalProgressLineage::Advance(next, previous);
    // The previous profile had no ancestors, so its own hash is the only entry.
    EXPECT_EQ(next.Ancestors, std::vector<std::string>{PersonalProgressLineage::Hash(previous)});
    EXPECT_TRUE(PersonalProgressLineage::DescendsFrom(next, previous));
    EXPECT_FALSE(PersonalProgressLineage::DescendsFrom(previous, next));

    // A profile can list its own hash because Hash leaves the ancestors out, so this assignment
    // does not alter the value. Advance then chains the same hash twice and must keep one.
    previous.Ancestors = {PersonalProgressLineage::Hash(previous)};
    PersonalProgressLineage::Advance(next, previous);
    EXPECT_EQ(next.Ancestors.size(), 1u);  // already there: nothing added

    previous.Ancestors.clear();
    // Fills the list to its limit. Advancing adds one hash to make 65 entries, so the oldest, made
    // from "0", drops out and the one made from "1" becomes the first.
    for (int i = 0; i < 64; ++i) {
        previous.Ancestors.push_back(HashOf(std::to_string(i)));
    }
    PersonalProgressLineage::Advance(next, previous);
    ASSERT_EQ(next.Ancestors.size(), 64u);
    EXPECT_EQ(next.Ancestors.front(), HashOf("1"));
    EXPECT_EQ(next.Ancestors.back(), PersonalProgressLineage::Hash(previous));

    // The player still matches here, so the branch alone causes the refusal.
    auto otherBranch = next;
    otherBranch.Branch = "side";
    EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::Advance(otherBranch, previous); }),
              "Cannot advance another personal branch.");
}

TEST(PersonalLineage, ResolveDescendsFromBothSidesOnANewBranch) {
    auto device = NewProfile();
    // Careers on one side and a revision on the other give the two profiles different hashes, so
    // they are diverged copies rather than the same content.
    device.Careers = {{"outfit-chef", 5}};
    auto host = NewProfile();
    host.SetRevision(3);
    const auto resolved = PersonalProgressLineage::Resolve(device, host);
    // The new branch is a GUID written as 32 hex digits, so it cannot collide with the name
    // "root".
    EXPECT_EQ(resolved.Branch.size(), 32u);
    EXPECT_NE(resolved.Branch, "root");
    EXPECT_TRUE(PersonalProgressLineage::DescendsFrom(resolved, device));
    EXPECT_TRUE(PersonalProgressLineage::DescendsFrom(resolved, host));
    // Content comes from the first argument; the second contributes only ancestry.
    EXPECT_EQ(resolved.Careers, device.Careers);
    PersonalProgressLineage::Validate(resolved);
    EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::Resolve(device, NewProfile("player-b")); }),
              "Personal account differs.");
}

TEST(PersonalLineage, MigrateV2StartsTheRootBranch) {
    auto old = NewProfile();
    old.Format = 2;
    old.Branch = "legacy";
    old.Ancestors = {HashOf("old")};
    const auto migrated = PersonalProgressLineage::MigrateV2(old);
    EXPECT_EQ(migrated.Format, 3);
    EXPECT_EQ(migrated.Branch, "root");
    EXPECT_TRUE(migrated.Ancestors.empty());
    // NewProfile is already of format 3, so the format check refuses it.
    EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::MigrateV2(NewProfile()); }), "Expected personal format 2.");
    // The format is still 2, so this call gets past the format check and reaches the one for
    // missing nested profiles.
    old.Coupons.reset();
    EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::MigrateV2(old); }), "Incomplete legacy personal profile.");
}

TEST(PersonalLineage, MigrateSaveBringsOlderStoreSavesToTheCurrentFormat) {
    auto legacy = NewProfile("player-a");
    legacy.Format = 2;
    legacy.Branch = "legacy";
    PersonalProgressState state;
    state.Profiles = {legacy};
    // The save and the profiles inside it have separate format numbers: here the save goes from 2
    // to 4 while its profile goes from 2 to 3.
    const auto v2 = PersonalProgressLineage::MigrateSave(PersonalProgressSave{.Format = 2, .Progress = state});
    ASSERT_TRUE(v2 && v2->Progress);
    EXPECT_EQ(v2->Format, 4);
    ASSERT_EQ(v2->Progress->Profiles.size(), 1u);
    EXPECT_EQ(v2->Progress->Profiles[0].Format, 3);
    EXPECT_EQ(v2->Progress->Profiles[0].Branch, "root");

    PersonalProgressState current;
    current.Profiles = {NewProfile("player-b")};
    // From format 3 only the save's own number changes, and the progress must come through
    // untouched.
    const auto v3 = PersonalProgressLineage::MigrateSave(PersonalProgressSave{.Format = 3, .Progress = current});
    ASSERT_TRUE(v3 && v3->Progress);
    EXPECT_EQ(v3->Format, 4);
    EXPECT_EQ(*v3->Progress, current);
    const auto v4 = PersonalProgressLineage::MigrateSave(PersonalProgressSave{.Format = 4, .Progress = current});
    ASSERT_TRUE(v4 && v4->Progress);
    EXPECT_EQ(*v4->Progress, current);
    EXPECT_FALSE(PersonalProgressLineage::MigrateSave(std::nullopt).has_value());

    // Covers a format on either side of the accepted range, and both older formats without any
    // progress to migrate.
    const std::vector<PersonalProgressSave> refused{{.Format = 1, .Progress = current},
                                                    {.Format = 5, .Progress = current},
                                                    {.Format = 3, .Progress = std::nullopt},
                                                    {.Format = 2, .Progress = std::nullopt}};
    for (const auto& save : refused) {
        EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::MigrateSave(save); }), "Invalid personal save format.")
            << save.Format;
    }
    // A format-2 save whose profile is already of format 3 is not a legacy save.
    EXPECT_EQ(MessageOf([&] { PersonalProgressLineage::MigrateSave(PersonalProgressSave{.Format = 2, .Progress = current}); }),
              "Expected personal format 2.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
