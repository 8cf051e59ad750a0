// The profile's JSON form: member order and omissions, the packed hash arrays and their refusals.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "core/json/reader.hpp"
#include "features/personal/shared/profile.hpp"
#include "features/personal/shared/test_profiles.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using Testing::HashOf;
using Testing::NewProfile;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

TEST(PersonalProfileJson, NewProfileWritesEmptyPackedArraysAndLeavesOutTheSession) {
    const auto text = ProfileJson(NewProfile());
    // With a start position of 0, rfind can match nowhere but at the beginning, so this pins the
    // opening members and their order.
    EXPECT_EQ(text.rfind(R"({"Format":3,"PlayerId":"player-a","Branch":"root","Ancestors":"","Revision":0,)", 0), 0u)
        << text;
    // The closing brace in the pattern pins Notice as the last member.
    EXPECT_NE(text.find(R"("GiftReceipts":"","Notice":""})"), std::string::npos) << text;
    EXPECT_EQ(text.find("RecoveryPolicy"), std::string::npos);
    EXPECT_EQ(text.find("SessionId"), std::string::npos);
    EXPECT_EQ(text.find("RewardClaims"), std::string::npos);

    const auto read = ReadProfileJson(text);
    EXPECT_EQ(read, NewProfile());
    EXPECT_EQ(read.RecoveryPolicy, 0);
    EXPECT_FALSE(read.SessionId.has_value());
}

// Gives values to the members that a new profile leaves out of its JSON, so that the conditional
// branches of the writer run too.
TEST(PersonalProfileJson, EveryMemberSurvivesARoundTrip) {
    auto profile = NewProfile();
    profile.RecoveryPolicy = 1;
    profile.SessionId = "session-1";
    profile.Ancestors = {HashOf("a"), HashOf("b")};
    profile.Careers = {{"outfit-chef", 40}};
    profile.Stores = {{HashOf("store"), 3, {{"outfit-chef", 12}}}};
    profile.OperationSequence = 2;
    profile.Receipts = {{2, "request-2", HashOf("op")}};
    profile.GiftReceipts = {HashOf("gift")};
    profile.Statistics.LaborExperience = 12;
    profile.Notice = "个人店铺成长记录已满，本店暂不计劳动经验";
    profile.Coupons->RewardClaims = {"0123456789abcdef0123456789abcdef:1700000000000"};
    const auto text = ProfileJson(profile);
    EXPECT_NE(text.find(R"("RecoveryPolicy":1,"SessionId":"session-1")"), std::string::npos);
    EXPECT_NE(text.find(R"("Careers":[{"i":"outfit-chef","x":40}])"), std::string::npos);
    EXPECT_EQ(ReadProfileJson(text), profile);
    // Writing again what was read must give the same text, so loading and storing a profile does
    // not alter it.
    EXPECT_EQ(ProfileJson(ReadProfileJson(text)), text);
}

TEST(PersonalProfileJson, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // Revision stands after the unknown array, which shows that skipping "Extra" does not disturb
    // the members behind it.
    const auto read = ReadProfileJson(R"({"PlayerId":"p","Extra":[1,2],"Revision":5})");
    EXPECT_EQ(read.PlayerId, "p");
    EXPECT_EQ(read.Revision, 5u);
    EXPECT_EQ(read.Branch, "root");
    EXPECT_FALSE(read.Wardrobe.has_value());
}

TEST(PersonalHashArrayForm, UpperCaseEntriesStayAPlainArray) {
    auto upper = HashOf("gift");
    // The cast to unsigned char matters because std::toupper is undefined for negative values.
    // Decimal digits pass through unchanged.
    for (auto& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto profile = NewProfile();
    // One upper-case entry is enough: the lower-case hash beside it is written as plain text as
    // well.
    profile.GiftReceipts = {HashOf("first"), upper};
    const auto text = ProfileJson(profile);
    EXPECT_NE(text.find("\"GiftReceipts\":[\"" + HashOf("first") + "\",\"" + upper + "\"]"), std::string::npos);
    EXPECT_EQ(ReadProfileJson(text).GiftReceipts, profile.GiftReceipts);

    // The same field returns to the packed string once no entry has an upper-case digit.
    profile.GiftReceipts = {HashOf("x"), HashOf("y")};
    const auto packed = ProfileJson(profile);
    EXPECT_EQ(packed.find("\"GiftReceipts\":["), std::string::npos);
    EXPECT_EQ(ReadProfileJson(packed).GiftReceipts, profile.GiftReceipts);
}

TEST(PersonalHashArrayForm, WritingRefusesWhatCannotBePacked) {
    std::vector<std::string> tooMany;
    // 257 is one above MaximumCount.
    for (int i = 0; i < 257; ++i) {
        tooMany.push_back(HashOf(std::to_string(i)));
    }
    // Each case passes the checks before the one it aims at: "abc" has no upper-case digit and
    // fails on length, while 64 times 'g' has the right length and fails on the digits.
    const struct {
        std::vector<std::string> Hashes;
        const char* Message;
    } cases[] = {
        {tooMany, "Hash history is too large."},
        {{"abc"}, "Invalid SHA256 history."},
        {{std::string(64, 'g')}, "Invalid SHA256 history."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageOf([&] { PersonalHashArray::Write(c.Hashes); }), c.Message);
    }
    // Exactly 256 entries are accepted, though they are all equal: Write does not look for
    // duplicates. The 8,192 bytes become 10,924 characters.
    EXPECT_EQ(PersonalHashArray::Write(std::vector<std::string>(256, HashOf("z"))).AsString()->size(),
              Crypto::Base64EncodedLength(256 * 32));
}

TEST(PersonalHashArrayForm, ReadingRefusesBadPackedText) {
    const std::string tooLong(10'925, 'A');
    std::string manyEntries = "[";
    for (int i = 0; i < 257; ++i) {
        // The entries need not look like hashes, since the count is checked before any of them is
        // read.
        manyEntries += i == 0 ? "\"a\"" : ",\"a\"";
    }
    manyEntries += "]";
    // 257 digests' worth of bytes, 8,224, encode to 10,968 characters. The text limit therefore
    // stops them first, and the expected message is the general one, not the one about length.
    const std::string eightKilobytesAndMore = Crypto::Base64Encode(Crypto::Bytes(8'192 + 32, 1));
    const struct {
        std::string Json;
        const char* Message;
    } cases[] = {
        {"\"" + tooLong + "\"", "Invalid packed SHA256 history."},
        {R"("not base64!")", "Invalid packed SHA256 history."},
        {"\"" + Crypto::Base64Encode(Crypto::Bytes(31, 1)) + "\"", "Invalid packed SHA256 history length."},
        {"\"" + eightKilobytesAndMore + "\"", "Invalid packed SHA256 history."},
        {"17", "Invalid packed SHA256 history."},
        {manyEntries, "Hash history is too large."},
    };
    for (const auto& c : cases) {
        const auto json = Json::Read(c.Json);
        // ASSERT rather than EXPECT, because the next line dereferences Root. The output is cut to
        // 40 characters as some cases run past 10,000.
        ASSERT_TRUE(json.Ok()) << c.Json.substr(0, 40);
        EXPECT_EQ(MessageOf([&] { PersonalHashArray::Read(*json.Root); }), c.Message) << c.Json.substr(0, 40);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
