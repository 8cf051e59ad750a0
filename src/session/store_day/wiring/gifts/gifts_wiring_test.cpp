// A gift's store cash in the running store: bound to this store, paid by the economy's gift-cash command only for
// the host's own record, confirmed once a saved checkpoint holds its receipt, and never paid to a guest.

#include "session/store_day/wiring/gifts/gifts_wiring.hpp"

#include <gtest/gtest.h>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Economy::Shared::EconomyCurrencyId;
using Record = IAccountGifts::Record;
using Testing::StoreRoom;

// The key every device in the fixture reports as its store, unless a test replaces CareerStoreKey;
// a record belongs to the running store when its BoundStoreKey equals this value.
constexpr std::string_view StoreKey = "career-store-key";
// Tests that need a different gift repeat another letter 64 times, so every id has the same length
// and differs only in content.
const std::string GiftId(64, 'c');

// The account's gift records as the lobby's gift service keeps them.
class RecordedGifts final : public IAccountGifts {
public:
    bool Available() const override { return true; }
    bool CanRedeem() const override { return false; }
    std::string Message() const override { return {}; }
    // Returns a copy, so whatever a caller changes in a record reaches List only through
    // BindStore, ConfirmStore or SaveAccountGift.
    std::vector<Record> Records() override { return List; }
    std::vector<Record> HistoryRecords() override { return List; }
    Record BindStore(const std::string& requestId, const std::string& storeKey,
                     const std::string& storeTitle) override {
        // Counted before the search, so a call with an unknown request id counts too. Binds == 0
        // therefore proves that no bind was even attempted.
        ++Binds;
        for (auto& record : List) {
            if (record.RequestId() == requestId) {
                record.BoundStoreKey = storeKey;
                record.BoundStoreTitle = storeTitle;
                return record;
            }
        }
        // No record matched the request id; a bind has no neutral value to return, so it throws
        // instead.
        throw Foundation::InvalidOperationError("该奖励暂不可领取");
    }
    // Marks the matching record as claimed and ignores the store key, so the tests see that a
    // confirmation happened but not for which store. An unknown request id changes nothing.
    void ConfirmStore(const std::string& requestId, const std::string&) override {
        for (auto& record : List) {
            if (record.RequestId() == requestId) {
                record.StoreClaimed = true;
            }
        }
    }
    // Replaces the held record that has the same request id. A record that List does not hold is
    // dropped, not appended.
    void SaveAccountGift(const Record& record) override {
        for (auto& held : List) {
            if (held.RequestId() == record.RequestId()) {
                held = record;
            }
        }
    }
    bool PersonalConflict() const override { return false; }

    std::vector<Record> List;
    int Binds = 0;
};

// Builds a record that has a reward but no bound store. Request id and gift id are fixed, so a
// test that wants a second record must overwrite both, or the lookups by request id would hit the
// two together.
Record CashGift(std::int64_t cents) {
    Record record;
    record.Journal.emplace();
    record.Journal->RequestId = "request-1";
    record.Journal->Reward.emplace();
    record.Journal->Reward->Id = GiftId;
    record.Journal->Reward->StoreCashCents = cents;
    return record;
}

class GiftsWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        room.AddHost();
        room.AddGuest("guest1");
        room.StartHost();
        room.Join(room.Guest());
        // Both devices are given this same gift service, so a guest that is refused is refused for
        // its role and not for want of a record.
        gifts->List = {CashGift(5'000)};

        for (auto* device : {&room.Host(), &room.Guest()}) {
            auto& wiring = device->Store->Gifts();
            // The wiring reads the fixture's clock through this, so gift pacing moves only when a
            // test adds to now, independently of the room's own steps.
            wiring.UseClock([this] { return now; });
            wiring.Personal.Busy = [] { return false; };
            wiring.Personal.Imported = [] { return true; };
            wiring.Personal.Departing = [] { return false; };
            wiring.Personal.CareerStoreKey = [] { return std::string(StoreKey); };
            wiring.Personal.PersonalFile = [] { return nullptr; };
            wiring.ConfigureAccountGifts(gifts);
            wiring.ConfigureGiftCheckpoint("Shop A", [this](const std::string& id) {
                // The id is noted before the outcome is known, so saved counts checkpoint
                // attempts, failed or pending ones included. The save member is read at each call,
                // which lets a test swap the outcome midway.
                saved.push_back(id);
                return save();
            });
        }
    }
    GiftsWiring& Host() { return room.Host().Store->Gifts(); }
    Features::Economy::Server::EconomyAuthorityRuntime& Economy() { return *room.Host().Store->EconomyAuthority(); }
    std::int64_t Balance() { return Economy().GetBalance(EconomyCurrencyId::Primary); }
    // One gift tick `seconds` after the last, then the room settles.
    void TickAfter(double seconds) {
        // The clock moves before the tick, so a step below TickSeconds (0.25) may do no gift work.
        // The ASSERT below leaves only this helper when it fails; the calling test goes on.
        now += seconds;
        Host().TickGifts();
        room.StepFor(0.3);  // the intent reaches the host
        ASSERT_TRUE(room.StepUntil([&] { return room.Settled(); }));
    }

    StoreRoom room;
    std::shared_ptr<RecordedGifts> gifts = std::make_shared<RecordedGifts>();
    double now = 100;
    std::vector<std::string> saved;
    std::function<Foundation::Threading::Task<bool>()> save = [] { return Foundation::Threading::FromResult(true); };
};

TEST_F(GiftsWiringTest, ClaimedCashIsPaidOnceAndConfirmedAfterTheCheckpoint) {
    const auto before = Balance();
    TickAfter(0);
    EXPECT_EQ(Balance(), before);  // not bound to this store yet: nothing to pay
    ASSERT_TRUE(Host().CanClaim());
    Host().ClaimStoreGift("request-1");
    EXPECT_EQ(gifts->List[0].BoundStoreKey, std::string(StoreKey));
    TickAfter(0.3);
    EXPECT_EQ(Host().Status(), "金币到账中…");
    EXPECT_EQ(Balance(), before + 5'000);
    EXPECT_TRUE(Economy().HasGiftReceipt(GiftId));
    std::vector<std::string> tips;
    // The returned subscription is held in a variable so that it lasts through the ticks below.
    auto tip = Host().SucceededTip().Subscribe([&](std::string_view text) { tips.emplace_back(text); });
    // Payment came on the tick at 100.3; this one is at 101.3, only 1.0 s later. The next is at
    // 103.4, which is 3.1 s after the payment and past RetrySeconds.
    TickAfter(1.0);  // the next attempt waits 3 s
    EXPECT_TRUE(saved.empty());
    TickAfter(2.1);
    EXPECT_EQ(saved, std::vector<std::string>{GiftId});
    EXPECT_TRUE(gifts->List[0].StoreClaimed);
    EXPECT_EQ(Host().Status(), "金币已到账");
    EXPECT_EQ(tips, std::vector<std::string>{"金币已到账"});
    // Each round passes the 3 s retry wait, so a second payment or checkpoint would have had its
    // chance to show up here.
    for (int i = 0; i < 3; ++i) {
        TickAfter(3.1);
    }
    EXPECT_EQ(Balance(), before + 5'000);
    EXPECT_EQ(saved.size(), 1u);
}

// No ClaimStoreGift is called here: a plain tick has to move the unclaimed record to this store's
// key and then pay it like any other.
TEST_F(GiftsWiringTest, CashBoundUnderTheEarlierSharedKeyIsTakenByTheFirstStoreAndPaidOnceThere) {
    const auto earlier = Features::Personal::Shared::PersonalProgressWire::EarlierSharedStoreKey();
    gifts->List[0].BoundStoreKey = earlier;
    auto claimed = CashGift(700);
    // Its own request id keeps the fixture's lookups from touching both records, and its own gift
    // id keeps the receipts apart.
    claimed.Journal->RequestId = "request-2";
    claimed.Journal->Reward->Id = std::string(64, 'd');
    claimed.BoundStoreKey = earlier;
    claimed.StoreClaimed = true;  // paid in some store already: left as it is
    gifts->List.push_back(claimed);
    const auto before = Balance();
    TickAfter(0);
    EXPECT_EQ(gifts->List[0].BoundStoreKey, std::string(StoreKey));
    EXPECT_EQ(gifts->List[1].BoundStoreKey, earlier);
    TickAfter(0.3);
    EXPECT_EQ(Balance(), before + 5'000);
    TickAfter(3.1);
    EXPECT_TRUE(gifts->List[0].StoreClaimed);
    // The claimed record has no receipt in this economy, yet it must not turn into a conflict,
    // because it is still bound to the earlier key and not to this store.
    EXPECT_FALSE(gifts->List[1].Conflict);
    for (int i = 0; i < 2; ++i) TickAfter(3.1);
    EXPECT_EQ(Balance(), before + 5'000);
    EXPECT_EQ(saved, std::vector<std::string>{GiftId});
}

TEST_F(GiftsWiringTest, ASlowCheckpointLeavesTheRecordAndIsTriedAgain) {
    // This source is never completed, so the checkpoint stays pending and only the deadline can
    // end the confirmation.
    Foundation::Threading::TaskCompletionSource<bool> slow;
    save = [&] { return slow.GetTask(); };
    Host().ClaimStoreGift("request-1");
    TickAfter(0.3);  // paid
    TickAfter(3.1);  // the receipt is found: the confirmation starts
    ASSERT_TRUE(Host().Confirming());
    Host().ClaimStoreGift("request-1");  // while it runs a claim does nothing
    EXPECT_EQ(gifts->Binds, 1);
    // The confirmation started at 103.4 with a limit of 10 s. At 112.4 it has run 9.0 s and still
    // waits; at 113.5 it has run 10.1 s and is given up.
    TickAfter(9.0);
    EXPECT_TRUE(Host().Confirming());
    TickAfter(1.1);
    EXPECT_FALSE(Host().Confirming());
    EXPECT_EQ(Host().Status(), "金币保存待确认，记录已保留");
    EXPECT_FALSE(gifts->List[0].StoreClaimed);
    save = [] { return Foundation::Threading::FromResult(true); };
    TickAfter(3.1);
    EXPECT_TRUE(gifts->List[0].StoreClaimed);
    // One attempt that ran out of time and one that succeeded.
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(GiftsWiringTest, AGuestNeitherClaimsNorIsPaid) {
    auto& guest = room.Guest().Store->Gifts();
    EXPECT_FALSE(guest.CanClaim());
    guest.ClaimStoreGift("request-1");
    EXPECT_EQ(gifts->Binds, 0);

    Host().ClaimStoreGift("request-1");
    TickAfter(0.3);
    // Taken after the host's own payment, so the final comparison shows that the guest's command
    // added nothing.
    const auto before = Balance();
    // The same gift asked for by the guest resolves nothing on the host.
    EXPECT_EQ(Host().ResolveGiftCash(room.Guest().Router().LocalPlayerId(), GiftId), std::nullopt);
    // The right actor with a gift id that no record carries is refused as well.
    EXPECT_EQ(Host().ResolveGiftCash(room.Host().Router().LocalPlayerId(), std::string(64, 'd')), std::nullopt);
    std::string reason;
    auto done = room.Guest().Composition->Client()->CommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) { reason = result.Result.Reason; });
    // The payload is a JSON string, hence the quotes inside it. A true result means just that the
    // intent was submitted; the refusal arrives later through CommandCompleted, so the test waits
    // for a reason.
    ASSERT_TRUE(room.Guest().Composition->Client()->TrySubmitIntent(
        {GiftsWiring::GiftCashCommand, GiftsWiring::GiftCashSchema, "\"" + std::string(64, 'e') + "\""}));
    ASSERT_TRUE(room.StepUntil([&] { return !reason.empty(); }));
    EXPECT_EQ(reason, "礼包尚未绑定当前店铺");
    EXPECT_EQ(Balance(), before);
}

TEST_F(GiftsWiringTest, AClaimWhoseReceiptIsMissingBecomesAConflictAndIsNeverPaid) {
    // The record says it was claimed in this very store while the economy holds no receipt for it.
    gifts->List[0].BoundStoreKey = std::string(StoreKey);
    gifts->List[0].StoreClaimed = true;
    const auto before = Balance();
    TickAfter(0);
    EXPECT_TRUE(gifts->List[0].Conflict);
    EXPECT_EQ(gifts->List[0].Message, "领取记录存在冲突");
    EXPECT_EQ(Host().Status(), "领取记录存在冲突");
    EXPECT_EQ(Host().ResolveGiftCash(room.Host().Router().LocalPlayerId(), GiftId), std::nullopt);
    TickAfter(3.1);
    EXPECT_EQ(Balance(), before);
}

TEST_F(GiftsWiringTest, APersonalClaimWaitingInThePersonalFileIsSettledOrKept) {
    using Features::Personal::Shared::PersonalProgressWire;
    const std::string careerKey = PersonalProgressWire::Hash("career");
    // Declared before the file, so on leaving the test the file is closed before its directory
    // goes.
    Persistence::Testing::ScratchDirectory scratch;
    auto file = Features::Personal::Testing::OpenStore(scratch.Path(), Persistence::Testing::RandomProtection());
    Host().Personal.PersonalFile = [&] { return file.get(); };
    Host().Personal.CareerStoreKey = [&] { return careerKey; };
    // A profile that exists but has no receipts: no reward counts as applied, which is why even
    // this store's reward stays in the file.
    Host().Personal.ProfileGiftReceipts = [] { return std::vector<std::string>{}; };
    const auto reward = Features::Personal::Testing::CouponReward(3);

    // Reply is the stored answer, none when the journal has a reward instead. Kept tells whether
    // the file still holds the journal after one tick, and an empty Status means the text is not
    // compared.
    struct Case {
        const char* Name;
        std::optional<std::string> Reply;
        bool WithReward;
        std::string StoreKey;
        bool Kept;
        std::string Status;
        bool Verified;
    };
    const Case cases[] = {
        {"a known refusal", R"({"error":100008})", false, careerKey, false, "兑换码已过期", false},
        {"a reply to retry", R"({"error":100011})", false, careerKey, true, "领取人数较多，请稍后重试", false},
        {"an unknown error", R"({"error":123456})", false, careerKey, true, "兑换结果暂未确认", false},
        {"an unverified success", R"({"error":0,"success":true})", false, careerKey, true, "兑换结果暂未确认", false},
        {"an unreadable reply", "oops", false, careerKey, true, "礼包响应格式异常，记录已保留", false},
        {"a reward of another store", std::nullopt, true, PersonalProgressWire::Hash("other"), true,
         "请返回领取礼包时的店铺完成到账", false},
        {"a reward of this store", std::nullopt, true, careerKey, true, "", true},
    };
    for (const auto& c : cases) {
        auto journal = *Features::Personal::Testing::GiftRecord(1, 1, c.Reply).Journal;
        journal.StoreKey = c.StoreKey;
        if (c.WithReward) {
            journal.Reward = reward;
        }
        // Most cases leave their journal in the file, so it is emptied first and each case starts
        // from its own record.
        file->SaveGift(std::nullopt);
        file->SaveGift(journal);
        TickAfter(0.3);
        EXPECT_EQ(file->LoadGift().has_value(), c.Kept) << c.Name;
        // The status text outlives a case, so where none is expected the previous case's text may
        // still stand.
        if (!c.Status.empty()) {
            EXPECT_EQ(Host().Status(), c.Status) << c.Name;
        }
        EXPECT_EQ(Host().VerifiedGift(reward.Id).has_value(), c.Verified) << c.Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
