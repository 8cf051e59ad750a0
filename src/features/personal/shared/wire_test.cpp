// The store key, the upload pieces, the labour event and gift rewards.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/shared/test_profiles.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using Testing::HashOf;
using Testing::NewProfile;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// The parts are joined by line breaks before hashing, so "a", "b" and "c" become the text
// "a\nb\nc".
TEST(PersonalProgressWireTest, StoreKeyHashesTheThreePartsOnLines) {
    EXPECT_EQ(PersonalProgressWire::StoreKey("a", "b", "c"), HashOf("a\nb\nc"));
    // A literal digest checks Hash by itself, without relying on the HashOf helper.
    EXPECT_EQ(PersonalProgressWire::Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Each row has one bad part. The owner made of a space and a tab shows that a blank part
    // counts as a missing one.
    for (const auto& [platform, owner, save] : {std::tuple{"", "b", "c"}, {"a", " \t", "c"}, {"a", "b", ""}}) {
        EXPECT_EQ(MessageOf([&] { PersonalProgressWire::StoreKey(platform, owner, save); }),
                  "A persistent platform, store owner and save ID are required.");
    }
}

TEST(PersonalProgressWireTest, TransferTextIsCutIntoPiecesOf1024) {
    const struct {
        std::size_t Length;
        std::vector<std::size_t> Pieces;
    } cases[] = {
        {1, {1}}, {1'024, {1'024}}, {1'025, {1'024, 1}}, {2'048, {1'024, 1'024}}, {65'536, std::vector<std::size_t>(64, 1'024)},
    };
    for (const auto& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.Length; ++i) {
            // Dividing 1,024 by 26 leaves 10, so the second piece starts at 'k' instead of 'a'.
            // Swapping neighbouring full pieces would therefore change the joined text, which the
            // lengths alone would not reveal.
            text.push_back(static_cast<char>('a' + i % 26));
        }
        const auto pieces = SplitTransferText(text);
        std::vector<std::size_t> lengths;
        std::string joined;
        for (const auto& piece : pieces) {
            lengths.push_back(piece.size());
            joined += piece;
        }
        EXPECT_EQ(lengths, c.Pieces) << c.Length;
        EXPECT_EQ(joined, text);
    }
}

TEST(PersonalProgressWireTest, LaborRecordsTravelAsEvent714) {
    const Labor::CareerLaborRecord record{.ActorPlayerId = "player-a",
                                          .OutfitId = std::nullopt,
                                          .SourceId = "order-7",
                                          .BusinessDay = 3,
                                          .Kind = Labor::CareerActionKind::OrderPack,
                                          .Units = 2,
                                          .Natural = false};
    const auto event = PersonalProgressWire::Labor(record);
    EXPECT_EQ(event.TypeId, 714);
    EXPECT_EQ(event.SchemaVersion, 4);
    // The exact text fixes the member order, which differs from the record's own (BusinessDay
    // follows Units here). It also fixes that the kind travels as a number and that an absent
    // outfit is written as null.
    EXPECT_EQ(*event.Payload, R"({"ActorPlayerId":"player-a","OutfitId":null,"SourceId":"order-7","Kind":5,)"
                              R"("Units":2,"BusinessDay":3,"Natural":false})");
    Labor::CareerLaborRecord read;
    ASSERT_TRUE(TryReadLabor(*event.Payload, read));
    EXPECT_EQ(read, record);
    // Valid JSON of the wrong shape makes the reader return false; it does not throw.
    EXPECT_FALSE(TryReadLabor("[1]", read));
}

// The id comes from the two amounts, without a separator and without the outfits, so Gift(11) and
// Gift(1, 10) share one id. Gifts applied to the same profile need different ids, or the second
// counts as already received.
GiftReward Gift(std::int32_t coupons, std::int64_t cash = 0, std::vector<std::string> outfits = {}) {
    return {HashOf("gift-" + std::to_string(coupons) + std::to_string(cash)), coupons, cash, std::move(outfits)};
}

bool Known(const std::string& id) { return id == "player-beggar" || id == "outfit-chef" || id == "outfit-nurse"; }

TEST(GiftRewardTest, ContentRules) {
    const struct {
        const char* Name;
        GiftReward Reward;
        bool Valid;
    } cases[] = {
        {"nothing in it", Gift(0), false},
        {"one cent of store cash", Gift(0, 1), true},
        {"10,000 coupons", Gift(10'000), true},
        {"10,001 coupons", Gift(10'001), false},
        {"cash above 16,000,000", Gift(0, 16'000'001), false},
        {"an empty outfit id", Gift(0, 0, {""}), false},
        {"an outfit twice", Gift(0, 0, {"outfit-chef", "outfit-chef"}), false},
        {"short id", GiftReward{"abc", 1, 0, {}}, false},
    };
    for (const auto& c : cases) {
        // All content refusals share one message, so the case name is what tells a failing row
        // from the others.
        EXPECT_EQ(MessageOf([&] { c.Reward.Validate(); }), c.Valid ? "" : "礼包内容无效") << c.Name;
    }
}

TEST(GiftRewardTest, ApplyAddsOnceAndRefusesWithThePlayersText) {
    auto profile = NewProfile();
    const auto cash = Gift(0, 1);
    cash.Apply(profile, Known);
    auto expected = NewProfile();
    expected.GiftReceipts = {cash.Id};
    EXPECT_EQ(profile, expected);  // store cash never reaches the profile
    cash.Apply(profile, Known);
    EXPECT_EQ(profile, expected);  // a gift already received changes nothing

    // The new profile already owns player-beggar, so only outfit-nurse is appended and no item is
    // listed twice.
    const auto outfits = Gift(5, 0, {"outfit-nurse", "player-beggar"});
    outfits.Apply(profile, Known);
    EXPECT_EQ(profile.Coupons->Balance, 5);
    EXPECT_EQ(profile.Wardrobe->Owned, (std::vector<std::string>{"player-beggar", "headwear-none", "outfit-nurse"}));

    auto full = NewProfile();
    // 999,990 + 10 reaches 1,000,000 and is accepted; 11 more would make 1,000,001 and is refused.
    full.Coupons->Balance = 999'990;
    const struct {
        const char* Name;
        GiftReward Reward;
        const char* Message;
    } cases[] = {
        {"ten more coupons fit", Gift(10), ""},
        {"eleven do not", Gift(11), "广告券余额已达上限，请使用后再领取"},
        {"unknown outfit", Gift(0, 0, {"outfit-space"}), "礼包含未支持的服装，请更新游戏"},
    };
    for (const auto& c : cases) {
        auto copy = full;
        EXPECT_EQ(MessageOf([&] { c.Reward.Apply(copy, Known); }), c.Message) << c.Name;
        // A refused gift must leave no trace, neither coupons nor a receipt, so Apply has to
        // finish its checks before its changes last.
        if (*c.Message != '\0') {
            EXPECT_EQ(copy, full) << c.Name;
        }
    }
    // By balance alone the gift would fit, as 999,989 + 11 = 1,000,000. The one coupon in
    // ClawPaidCost counts towards the limit too, which makes it 1,000,001.
    auto paid = full;
    paid.Coupons->ClawPaidCost = 1;
    paid.Coupons->ClawStage = 2;
    paid.Coupons->Balance = 999'989;
    EXPECT_EQ(MessageOf([&] { Gift(11).Apply(paid, Known); }), "广告券余额已达上限，请使用后再领取");

    auto crowded = NewProfile();
    // With 256 receipts held, the next gift is refused. Dropping an old receipt to make room would
    // let that gift be applied again.
    for (int i = 0; i < 256; ++i) {
        crowded.GiftReceipts.push_back(HashOf("g" + std::to_string(i)));
    }
    EXPECT_EQ(MessageOf([&] { Gift(1).Apply(crowded, Known); }), "礼包领取记录已满");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
