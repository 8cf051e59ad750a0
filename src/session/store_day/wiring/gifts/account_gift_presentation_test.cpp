/*
 * Checks the rows and order of the gift tab and the choices of paying store cash, using records
 * built in memory. Gift and Bound make the records, and each test changes single flags on copies
 * to isolate one reason. FakeGifts feeds Build without a real gift service, while the cash
 * functions take plain vectors. Tables carry a name per case, which is printed when an expectation
 * fails.
 */
#include "session/store_day/wiring/gifts/account_gift_presentation.hpp"

#include <gtest/gtest.h>

#include "session/store_day/wiring/gifts/gift_store_cash.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Record = IAccountGifts::Record;

constexpr std::string_view Here = "store-a";

std::string GiftIdOf(char digit) { return std::string(64, digit); }

// Makes an unbound, unclaimed record that has a reward even when cash and coupons are 0; a case
// without a reward has to reset it.
Record Gift(std::string requestId, std::int64_t cash, std::int32_t coupons = 0, std::int64_t requested = 100) {
    Record record;
    record.Journal.emplace();
    record.Journal->RequestId = std::move(requestId);
    record.Journal->RequestedUtc = requested;
    Features::Personal::Shared::GiftReward reward;
    // The reward id follows from the length of the request id: "r1" has 2 characters, so the id is
    // 64 times 'c'. Request ids of equal length therefore share a reward id.
    reward.Id = GiftIdOf(static_cast<char>('a' + record.Journal->RequestId.size() % 6));
    reward.StoreCashCents = cash;
    reward.Coupons = coupons;
    record.Journal->Reward = reward;
    return record;
}

// Takes the record by value, so binding a copy leaves the caller's record unbound.
Record Bound(Record record, std::string key, std::string title) {
    record.BoundStoreKey = std::move(key);
    record.BoundStoreTitle = std::move(title);
    return record;
}

// Returns List for both record queries and ignores the writing calls, so a test sees only what the
// presentation makes of its input. Broken affects HistoryRecords alone, the query Build uses.
class FakeGifts final : public IAccountGifts {
public:
    bool Available() const override { return true; }
    bool CanRedeem() const override { return true; }
    std::string Message() const override { return "service message"; }
    std::vector<Record> Records() override { return List; }
    std::vector<Record> HistoryRecords() override {
        if (Broken) {
            throw std::runtime_error("unreadable");
        }
        return List;
    }
    Record BindStore(const std::string&, const std::string&, const std::string&) override { return {}; }
    void ConfirmStore(const std::string&, const std::string&) override {}
    void SaveAccountGift(const Record&) override {}
    bool PersonalConflict() const override { return false; }

    std::vector<Record> List;
    bool Broken = false;
};

// Runs Item for one store and compares every visible field except the claim question, which is
// checked once after the table.
TEST(AccountGiftPresentationTest, EachRecordGetsItsRowInTheStore) {
    struct Case {
        const char* Name;
        Record Gift;
        bool CanClaim;  // the store's own answer: host, not busy, no confirmation running
        std::string Label;
        std::string Detail;
        std::int32_t Category;
        bool Claimable;
    };
    auto couponsOnly = Gift("r1", 0, 3);
    // Without store cash, the claimed personal part alone moves the row to group 1.
    couponsOnly.PersonalClaimed = true;
    // The half yuan in 1,234,550 cents also exercises rounding up to 12,346. The personal part is
    // left unclaimed, so the detail starts with the pending coupons.
    auto withCoupons = Bound(Gift("r2", 1'234'550, 2), std::string(Here), "A");
    auto claimed = Bound(Gift("r3", 500), std::string(Here), "A");
    claimed.StoreClaimed = true;
    claimed.PersonalClaimed = true;
    auto conflict = Bound(Gift("r4", 500), std::string(Here), "A");
    conflict.Conflict = true;
    auto unfinished = Gift("r5", 0);
    // Only the reward goes; the journal stays and still supplies the request id that the row is
    // checked against.
    unfinished.Journal->Reward.reset();
    auto unsupported = unfinished;
    // Written out in full because the presentation's constant is local to its source file; the two
    // texts must match for this case to pass.
    unsupported.Message = "当前版本暂不支持此礼包";
    // The guest case reuses the bound cash record and changes only the store's answer: the row
    // stays in group 0 but loses its claim button and asks the player to enter their own store.
    const Case cases[] = {
        {"coupons credited in the lobby", couponsOnly, true, "广告券 ×3", "已到账", 1, false},
        {"cash bound here", withCoupons, true, "金币 ¥12,346", "广告券 ×2 待到账\n领取后存入当前店铺", 0, true},
        {"a guest", withCoupons, false, "金币 ¥12,346", "广告券 ×2 待到账\n进入自己的店铺后领取", 0, false},
        {"cash bound elsewhere", Bound(Gift("r6", 500), "store-b", "B"), true, "金币 ¥5", "请回「B」领取", 0, false},
        {"cash not bound", Gift("r7", 500), true, "金币 ¥5", "领取后存入当前店铺", 0, true},
        {"claimed here", claimed, true, "金币 ¥5", "已领到「A」", 1, false},
        {"conflict", conflict, true, "金币 ¥5", "领取记录存在冲突", 2, false},
        {"no reward yet", unfinished, true, "兑换未完成", "兑换结果暂未确认", 2, false},
        {"unsupported", unsupported, true, "兑换未完成", "当前版本暂不支持此礼包", 2, false},
    };
    for (const auto& c : cases) {
        const auto item = AccountGiftPresentation::Item(c.Gift, false, Here, "Shop A", c.CanClaim);
        EXPECT_EQ(item.Id, c.Gift.RequestId()) << c.Name;
        EXPECT_EQ(item.Label, c.Label) << c.Name;
        EXPECT_EQ(item.Detail, c.Detail) << c.Name;
        EXPECT_EQ(item.Category, c.Category) << c.Name;
        EXPECT_EQ(item.CanClaim, c.Claimable) << c.Name;
    }
    // The question names the store passed in, "Shop A", not the title "A" stored with the binding.
    EXPECT_EQ(AccountGiftPresentation::Item(withCoupons, false, Here, "Shop A", true).Confirmation,
              "领取 ¥12,346 到「Shop A」？");
    // In the lobby nothing is claimed.
    EXPECT_FALSE(AccountGiftPresentation::Item(withCoupons, true, Here, "Shop A", true).CanClaim);
}

TEST(AccountGiftPresentationTest, TabListsUnfinishedFirstNewestFirstAndIsBusyInAStore) {
    FakeGifts gifts;
    // The finished record is the newest at 500, so it would come first if time were compared
    // before progress.
    auto done = Gift("old-done", 0, 1, 500);
    done.PersonalClaimed = true;
    // Listed neither by time nor by progress, so the expected order can only come from sorting.
    gifts.List = {Gift("older", 100, 0, 100), done, Gift("newer", 100, 0, 300)};
    const auto tab = AccountGiftPresentation::Build(&gifts, false, Here, "A", true, std::nullopt);
    EXPECT_TRUE(tab.Available);
    EXPECT_TRUE(tab.Busy);
    EXPECT_EQ(tab.Status, "service message");
    ASSERT_TRUE(tab.Items);
    std::vector<std::string> order;
    for (const auto& item : *tab.Items) {
        order.push_back(item.Id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"newer", "older", "old-done"}));
    // In the lobby Busy follows CanRedeem, which the fake answers with true.
    EXPECT_FALSE(AccountGiftPresentation::Build(&gifts, true, Here, "A", true, std::string()).Busy);
    EXPECT_EQ(AccountGiftPresentation::Build(&gifts, true, Here, "A", true, std::string("mine")).Status, "mine");

    // A failing read keeps the tab available but busy, unlike a missing service, which makes it
    // unavailable.
    gifts.Broken = true;
    const auto broken = AccountGiftPresentation::Build(&gifts, false, Here, "A", true, std::nullopt);
    EXPECT_TRUE(broken.Busy);
    EXPECT_EQ(broken.Status, "礼包记录暂时无法读取");
    EXPECT_FALSE(AccountGiftPresentation::Build(nullptr, false, Here, "A", true, std::nullopt).Available);
}

// Starts from one payable record and breaks one condition per case, so each refusal has a single
// cause.
TEST(GiftStoreCashTest, PaysOnlyRecordsBoundHereAndNotYetClaimed) {
    auto here = Bound(Gift("r1", 700), std::string(Here), "A");
    auto claimed = here;
    claimed.StoreClaimed = true;
    auto rejected = here;
    rejected.Rejected = true;
    auto conflict = here;
    conflict.Conflict = true;
    struct Case {
        const char* Name;
        Record Gift;
        std::string_view StoreKey;
        std::optional<std::int64_t> Cents;
    };
    // With an empty store key both keys are equal, yet nothing may be paid: an empty key never
    // counts as a binding.
    const Case cases[] = {
        {"bound here", here, Here, 700},
        {"another store", here, "store-b", std::nullopt},
        {"an empty store key", Bound(Gift("r1", 700), "", ""), "", std::nullopt},
        {"not bound", Gift("r1", 700), Here, std::nullopt},
        {"claimed", claimed, Here, std::nullopt},
        {"rejected", rejected, Here, std::nullopt},
        {"conflict", conflict, Here, std::nullopt},
        {"no cash", Bound(Gift("r1", 0, 2), std::string(Here), "A"), Here, std::nullopt},
    };
    // Resolve and NextToPay must agree on each record; otherwise a gift could be chosen for
    // payment that the economy is then refused.
    for (const auto& c : cases) {
        const std::vector<Record> records{c.Gift};
        const std::string id(GiftStoreCash::RewardId(c.Gift));
        EXPECT_EQ(GiftStoreCash::Resolve(records, id, c.StoreKey), c.Cents) << c.Name;
        EXPECT_EQ(GiftStoreCash::NextToPay(records, c.StoreKey) != nullptr, c.Cents.has_value()) << c.Name;
    }
    // "r1" yields an id of 'c' characters, so an id of 'f' matches no record.
    EXPECT_EQ(GiftStoreCash::Resolve({here}, GiftIdOf('f'), Here), std::nullopt);
}

// One claimed record is held against receipt lookups that find nothing or everything, which shows
// that a missing receipt counts only for this store and only while the list is not full.
TEST(GiftStoreCashTest, AClaimWithoutItsReceiptIsAConflictUnlessTheReceiptsRolledOver) {
    auto claimed = Bound(Gift("r1", 700), std::string(Here), "A");
    claimed.StoreClaimed = true;
    const std::vector<Record> records{claimed};
    const auto none = [](std::string_view) { return false; };
    const auto all = [](std::string_view) { return true; };
    // Compares addresses: the result points into the vector passed in, not to a copy.
    EXPECT_EQ(GiftStoreCash::UnbackedClaim(records, Here, none, false), &records[0]);
    EXPECT_EQ(GiftStoreCash::UnbackedClaim(records, Here, all, false), nullptr);
    EXPECT_EQ(GiftStoreCash::UnbackedClaim(records, "store-b", none, false), nullptr);
    // A full receipt list forgets its oldest receipts: their absence proves nothing.
    EXPECT_EQ(GiftStoreCash::UnbackedClaim(records, Here, none, true), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
