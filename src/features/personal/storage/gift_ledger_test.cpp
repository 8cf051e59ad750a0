// The account gift ledger: merging copies of records, normalising both ledgers, and the store's redemption
// rules over them.

#include <gtest/gtest.h>

#include <functional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Testing::CouponReward;
using Testing::GiftRecord;

// Runs GiftLedger's static functions on hand-built records, then the same rules through a store in
// a scratch folder. The first argument of GiftRecord sets the request id, the second the code,
// then come the reply and the request time, so two records with the same second argument compete
// for one code. Success leaves a live record, while Invalid and Busy count as finished failures
// that may be archived.
constexpr const char* Success = "{\"error\":0}";
constexpr const char* Invalid = "{\"error\":100016}";
constexpr const char* Busy = "{\"error\":100014}";

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

TEST(GiftLedgerTest, CopiesOfOneRecordMergeOrBecomeAConflict) {
    // One copy answered, the other not: one record with the answer.
    const auto merged = GiftLedger::Merge({GiftRecord(1, 1, Success)}, {GiftRecord(1, 1)});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].Journal->Response, Success);
    // An unanswered copy does not disagree with an answered one; it just knows less.
    EXPECT_FALSE(merged[0].Conflict);

    // Two different answers to one attempt: a conflict carrying the other copy.
    const auto conflict = GiftLedger::Merge({GiftRecord(1, 1, Invalid)}, {GiftRecord(1, 1, Success)});
    ASSERT_EQ(conflict.size(), 1u);
    EXPECT_TRUE(conflict[0].Conflict);
    EXPECT_EQ(conflict[0].Message, "领取记录存在冲突");
    EXPECT_EQ(conflict[0].ConflictingEvidence.size(), 2u);
    // The journal kept is the one from the existing ledger, the second argument; the incoming
    // Invalid reply survives as evidence.
    EXPECT_EQ(conflict[0].Journal->Response, Success);

    // A record that carries the other's whole chain of earlier attempts replaces it.
    auto older = GiftRecord(2, 1, Busy);
    auto newer = GiftRecord(3, 1);
    // The newer attempt has no reply yet, but it lists the older one's journal, which proves it
    // came later.
    newer.PreviousAttempts = {*older.Journal};
    // Both orders are tried because the result must not depend on which copy is the incoming one.
    for (const auto& [incoming, existing] : {std::pair{newer, older}, std::pair{older, newer}}) {
        const auto result = GiftLedger::Merge({incoming}, {existing});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].RequestId(), newer.RequestId());
        EXPECT_FALSE(result[0].Conflict);
    }
    // Another attempt with the same code and no chain: a conflict.
    EXPECT_TRUE(GiftLedger::Merge({GiftRecord(4, 1)}, {GiftRecord(5, 1, Success)})[0].Conflict);
}

TEST(GiftLedgerTest, ConflictingEvidenceIsBoundedByCountAndBytes) {
    // The two lengths reach different limits. Short replies fill the 16 entries long before the
    // bytes run out; with 16,000 characters a copy, at most eight fit into 131,072 bytes.
    for (const std::size_t length : {std::size_t{20}, std::size_t{16'000}}) {
        std::vector<AccountGiftRecord> ledger{GiftRecord(1, 1, Success)};
        for (int i = 0; i < 40; ++i) {
            // The leading number makes the 40 replies differ, since a copy already held would not
            // be added again. The result is fed back as the existing ledger, so evidence builds up
            // in one record.
            ledger = GiftLedger::Merge({GiftRecord(1, 1, std::to_string(i) + std::string(length, 'x'))}, ledger);
        }
        ASSERT_EQ(ledger.size(), 1u);
        const auto& evidence = ledger[0].ConflictingEvidence;
        std::size_t bytes = 0;
        for (const auto& entry : evidence) bytes += entry.size();
        EXPECT_LE(evidence.size(), GiftLedger::MaximumEvidence) << length;
        EXPECT_LE(bytes, GiftLedger::MaximumEvidenceBytes) << length;
        // Guards against meeting the limits by throwing the evidence away.
        EXPECT_GE(evidence.size(), 2u);
        EXPECT_TRUE(ledger[0].Conflict);
        // A record that has reached its limits must still validate, or the ledger holding it could
        // not be saved.
        EXPECT_NO_THROW(GiftLedger::ValidateRecord(ledger[0], "account-a"));
    }
}

TEST(GiftLedgerTest, NormalisingArchivesFailuresAndSplitsEarlierAttempts) {
    PersonalProgressSnapshot snapshot;
    GiftLedgers ledgers;
    // The codes differ, so these 300 failures do not conflict with one another, and the request
    // times rise with the index.
    for (int i = 0; i < 300; ++i) ledgers.Gifts.push_back(GiftRecord(1000 + i, i, Invalid, 1'700'000'000 + i));
    auto chained = GiftRecord(5, 9999);
    chained.PreviousAttempts = {*GiftRecord(6, 9999, Busy).Journal};
    ledgers.Gifts.push_back(chained);
    GiftLedger::Write(snapshot, ledgers);
    GiftLedger::Normalize(snapshot);
    const auto result = GiftLedger::Read(snapshot);
    // 301 finished failures (the split attempt is the oldest): the latest 256 by request time stay.
    ASSERT_EQ(result.Failed.size(), 256u);
    // Of 301 failures 45 are dropped: the split attempt and those with index 0 to 43. The first
    // one kept therefore has id 1000 + 44 = 1044.
    EXPECT_EQ(result.Failed.front().RequestId(), GiftRecord(1044, 0).RequestId());
    EXPECT_EQ(result.Failed.back().RequestId(), GiftRecord(1299, 0).RequestId());
    // Just the unanswered attempt 5 stays live; its Busy predecessor left the chain for the
    // archive.
    ASSERT_EQ(result.Gifts.size(), 1u);
    EXPECT_TRUE(result.Gifts[0].PreviousAttempts.empty());
}

TEST(GiftLedgerTest, AnUnknownCodeFiledAmongTheFailuresByAnEarlierVersionIsReadAndReopened) {
    PersonalProgressSnapshot snapshot;
    GiftLedgers ledgers;
    // This reply does not count as a finished failure, yet the record sits in the failed ledger.
    // Validate accepts that, and Normalize moves the record back.
    ledgers.Failed.push_back(GiftRecord(1, 1, "{\"error\":100010}"));
    ledgers.Failed.push_back(GiftRecord(2, 2, Invalid));
    GiftLedger::Write(snapshot, ledgers);
    EXPECT_NO_THROW(GiftLedger::Validate(snapshot, "account-a")) << "the file stays readable";
    GiftLedger::Normalize(snapshot);
    const auto result = GiftLedger::Read(snapshot);
    ASSERT_EQ(result.Gifts.size(), 1u) << "back among the open records: its code is not free";
    EXPECT_EQ(result.Gifts[0].RequestId(), GiftRecord(1, 1).RequestId());
    ASSERT_EQ(result.Failed.size(), 1u);
    EXPECT_EQ(result.Failed[0].RequestId(), GiftRecord(2, 2).RequestId());
    EXPECT_NO_THROW(GiftLedger::Validate(snapshot, "account-a"));
}

class AccountGiftStoreTest : public ::testing::Test {
protected:
    // Declared before the store, so the folder exists when the store opens and is removed after
    // the store is gone.
    Persistence::Testing::ScratchDirectory _scratch;
    std::unique_ptr<PersonalProgressStore> _store =
        Testing::OpenStore(_scratch.Path(), Persistence::Testing::RandomProtection());
};

TEST_F(AccountGiftStoreTest, ACodeIsRedeemedAgainOnlyAfterAFinishedFailure) {
    _store->BeginAccountGift(GiftRecord(1, 1));
    // The first attempt has no reply, so its code may already be spent and a second attempt is
    // refused.
    EXPECT_EQ(MessageOf([&] { _store->BeginAccountGift(GiftRecord(2, 1)); }), "兑换结果暂未确认");

    // Completing the failure moves the record from the live ledger to the archive, which frees the
    // code for attempt 2 below.
    _store->CompleteFailedGift(GiftRecord(1, 1, Invalid));
    EXPECT_TRUE(_store->LoadGifts().empty());
    ASSERT_EQ(_store->LoadFailedGiftAttempts().size(), 1u);
    _store->BeginAccountGift(GiftRecord(2, 1));

    auto answered = GiftRecord(2, 1, Success);
    answered.Journal->Reward = CouponReward(5);
    _store->SaveAccountGiftResponse(answered);
    EXPECT_EQ(MessageOf([&] { _store->BeginAccountGift(GiftRecord(3, 1)); }), "该兑换码已有记录，请查看领取状态");
    // The record passed in carries no reply, so nothing shows that the attempt failed.
    EXPECT_EQ(MessageOf([&] { _store->CompleteFailedGift(GiftRecord(2, 1)); }), "礼包结果尚待确认");

    // The reward is applied once, never while a personal command is staged.
    const auto balance = _store->Load().Coupons->Balance;
    PendingPersonalOperation staged{718, std::string(32, 'e'), "{}", std::string(64, 'a'), 1};
    ASSERT_TRUE(_store->StageOperation(staged));
    // Refused without marking the gift as claimed, so the same call succeeds once the staged
    // operation is cleared.
    EXPECT_FALSE(_store->ApplyAccountGift(answered.RequestId()));
    ASSERT_TRUE(_store->ClearPendingOperation(1));
    EXPECT_TRUE(_store->ApplyAccountGift(answered.RequestId()));
    EXPECT_FALSE(_store->ApplyAccountGift(answered.RequestId()));
    // Three calls to apply the gift raise the balance by 5 just once.
    EXPECT_EQ(_store->Load().Coupons->Balance, balance + 5);
    EXPECT_TRUE(_store->LoadGifts()[0].PersonalClaimed);
}

TEST_F(AccountGiftStoreTest, TheLedgerHoldsAtMost256Records) {
    auto snapshot = _store->Capture();
    GiftLedgers ledgers;
    // Ids 100 to 354 and codes 0 to 254 are written straight into the snapshot, clear of the ids
    // and codes begun below. That leaves room for exactly one more record.
    for (int i = 0; i < 255; ++i) ledgers.Gifts.push_back(GiftRecord(100 + i, i));
    GiftLedger::Write(snapshot, ledgers);
    _store->Write({snapshot, std::nullopt, false});
    _store->BeginAccountGift(GiftRecord(1, 1000));
    EXPECT_EQ(_store->LoadGifts().size(), 256u);
    EXPECT_EQ(MessageOf([&] { _store->BeginAccountGift(GiftRecord(2, 1001)); }), "礼包领取记录已满");

    // A ledger that breaks the rules is refused as a whole.
    ledgers.Gifts.push_back(GiftRecord(100, 5000));
    // The local ledger now has 256 records, which is within the limit. It is refused because id
    // 100 appears twice, with codes 0 and 5000.
    GiftLedger::Write(snapshot, ledgers);
    EXPECT_EQ(MessageOf([&] { _store->Write({snapshot, std::nullopt, false}); }), "Invalid account gift ledger.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
