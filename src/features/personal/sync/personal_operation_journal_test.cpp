// The personal operation journal and the coupon request gate over a real personal progress file: what is
// staged, sent, resent, removed, and what a refused or unproven request leaves behind.

#include "features/personal/sync/personal_operation_journal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Sync {
namespace {

struct Sent {
    std::uint16_t TypeId;
    std::uint16_t Schema;
    std::string Payload;
};

class PersonalOperationJournalTest : public ::testing::Test {
protected:
    Storage::PendingPersonalOperation Operation(std::uint16_t typeId, std::string payload) {
        return {typeId, std::string(32, 'e'), std::move(payload), StoreKey, _store->Load().OperationSequence + 1};
    }
    PersonalOperationJournal::SubmitFunction Submit() {
        return [this](std::uint16_t typeId, std::uint16_t schema, const std::string& payload) {
            _sent.push_back({typeId, schema, payload});
            return _accepting;
        };
    }
    PersonalOperationJournal::TipFunction Warn() {
        return [this](std::string_view text) { _tips.emplace_back(text); };
    }

    const std::string StoreKey = std::string(64, 'a');
    Persistence::Testing::ScratchDirectory _scratch;
    std::unique_ptr<Storage::PersonalProgressStore> _store =
        Testing::OpenStore(_scratch.Path(), Persistence::Testing::RandomProtection());
    std::vector<Sent> _sent;
    std::vector<std::string> _tips;
    bool _accepting = true;
};

TEST_F(PersonalOperationJournalTest, ARefusedSubmissionLeavesNoEntryAndIsNeverSentLater) {
    PersonalOperationJournal journal(*_store, Submit(), Warn());
    _accepting = false;
    EXPECT_FALSE(journal.StageAndSubmit(Operation(630, "{\"a\":1}"), 0));
    ASSERT_EQ(_sent.size(), 1u);
    EXPECT_EQ(_tips, std::vector<std::string>{"操作未提交，请稍后重试"});
    EXPECT_FALSE(journal.Pending().has_value());
    EXPECT_FALSE(_store->LoadPendingOperation().has_value());
    _accepting = true;
    for (const double now : {5.0, 10.0, 60.0}) journal.Tick(now, StoreKey);
    // A journal opened later over the same file (a restart) finds nothing to send either.
    PersonalOperationJournal reopened(*_store, Submit(), Warn());
    reopened.Tick(100, StoreKey);
    EXPECT_EQ(_sent.size(), 1u);

    // The next request takes the same sequence: the refused one left no gap and no blocking entry.
    EXPECT_TRUE(journal.StageAndSubmit(Operation(630, "{\"a\":2}"), 200));
    EXPECT_EQ(_store->LoadPendingOperation()->Payload, "{\"a\":2}");
}

TEST_F(PersonalOperationJournalTest, APendingOperationIsResentUntilRejectedForGood) {
    struct Case {
        std::uint16_t ReasonCode;
        bool Removed;
    };
    for (const auto& c : {Case{3, false} /* rate limited */, Case{8, true} /* conflict */, Case{6, true}}) {
        SCOPED_TRACE(c.ReasonCode);
        _sent.clear();
        _tips.clear();
        PersonalOperationJournal journal(*_store, Submit(), Warn());
        ASSERT_TRUE(journal.StageAndSubmit(Operation(711, "{\"t\":" + std::to_string(c.ReasonCode) + "}"), 0));
        const auto payload = journal.Pending()->Payload;
        journal.Tick(4.9, StoreKey);
        journal.Tick(5.0, StoreKey);
        journal.Tick(9.0, StoreKey);
        journal.Tick(10.0, StoreKey);
        journal.Tick(10.0, std::string(64, 'b'));  // another store's pending operation is never resent here
        ASSERT_EQ(_sent.size(), 3u);
        for (const auto& sent : _sent) {
            EXPECT_EQ(sent.Payload, payload);
            EXPECT_EQ(sent.Schema, 4);
        }
        // A result for another payload does not count.
        EXPECT_FALSE(journal.HandleResult(711, "{\"other\":1}", c.ReasonCode, "x"));
        EXPECT_EQ(journal.HandleResult(711, payload, c.ReasonCode, "该外观当前不能培养"), c.Removed);
        EXPECT_EQ(journal.Pending().has_value(), !c.Removed);
        EXPECT_EQ(_store->LoadPendingOperation().has_value(), !c.Removed);
        EXPECT_EQ(_tips, c.Removed ? std::vector<std::string>{"该外观当前不能培养"} : std::vector<std::string>{});
        journal.Tick(15.0, StoreKey);
        EXPECT_EQ(_sent.size(), c.Removed ? 3u : 4u);
        if (!c.Removed) _store->ClearPendingOperation(journal.Pending()->Sequence);
    }
}

TEST_F(PersonalOperationJournalTest, OneCouponRequestInFlightAndAnUnprovenPurchaseIsGivenUp) {
    PersonalOperationJournal journal(*_store, Submit(), Warn());
    CouponRequestGate gate(journal, Submit(), Warn());
    const auto sequence = _store->Load().OperationSequence + 1;
    const CouponRequestGate::Request redeem{std::string(32, '1'), 5, "{\"redeem\":1}", sequence, StoreKey, true};
    ASSERT_TRUE(gate.Submit(redeem, 0));
    EXPECT_TRUE(gate.InFlight());
    EXPECT_FALSE(gate.Submit({std::string(32, '2'), 1, "{\"reserve\":1}", std::nullopt, StoreKey, false}, 1));
    EXPECT_EQ(_sent.size(), 1u);
    EXPECT_FALSE(gate.HandleResult(std::string(32, '2'), 1, false, {}));
    ASSERT_TRUE(gate.HandleResult(redeem.RequestId, 5, false, {}));
    EXPECT_FALSE(gate.InFlight());

    // The saved profile's receipt carries another fingerprint: never confirmed, given up after 30 s.
    const CouponRequestGate::Request confirm{std::string(32, '3'), 7, "{\"confirm\":1}", std::nullopt, StoreKey, false};
    auto saved = _store->Load();
    saved.Receipts.push_back({sequence, redeem.RequestId, Shared::PersonalProgressWire::Hash("{\"redeem\":2}")});
    EXPECT_FALSE(gate.TryConfirmPurchase(saved, confirm));
    gate.Tick(29.9);
    EXPECT_TRUE(gate.Purchase().has_value());
    gate.Tick(30.0);
    EXPECT_FALSE(gate.Purchase().has_value());
    EXPECT_EQ(_tips, std::vector<std::string>{"本次购买未完成，请重新选择"});
    EXPECT_EQ(_sent.size(), 1u);

    // A refused submission of a personal request journals nothing; a matching receipt confirms.
    _store->ClearPendingOperation(sequence);
    _accepting = false;
    EXPECT_FALSE(gate.Submit(redeem, 40));
    EXPECT_FALSE(gate.InFlight());
    EXPECT_FALSE(_store->LoadPendingOperation().has_value());
    _accepting = true;
    ASSERT_TRUE(gate.Submit(redeem, 50));
    ASSERT_TRUE(gate.HandleResult(redeem.RequestId, 5, false, {}));
    saved.Receipts.back().Fingerprint = Shared::PersonalProgressWire::Hash(redeem.Payload);
    EXPECT_TRUE(gate.TryConfirmPurchase(saved, confirm));
    EXPECT_EQ(_sent.back().Payload, confirm.Payload);
    EXPECT_TRUE(gate.InFlight());
}

// A claw grab's start is sent once; after a lost connection, or found in the file at the next start, it is only
// resolved (never sent again as a new start), in its own store; a rejection of the resolution, or one saying the
// host has not settled it, keeps it; another rejection of the start itself removes it.
TEST_F(PersonalOperationJournalTest, AGrabStartThatMayHaveReachedTheHostIsOnlyResolved) {
    constexpr std::uint16_t Claw = 298;
    const std::string pendingReason = "still pending";
    const auto resolve = [](const Storage::PendingPersonalOperation& operation) -> std::optional<std::string> {
        return "resolve " + operation.Payload + " in " + operation.StoreKey.substr(0, 2);
    };
    const auto journalWithResolution = [&] {
        auto journal = std::make_unique<PersonalOperationJournal>(*_store, Submit(), Warn());
        journal->SetResolution(Claw, {resolve, pendingReason});
        return journal;
    };
    auto journal = journalWithResolution();
    ASSERT_TRUE(journal->StageAndSubmit(Operation(Claw, "{\"start\":1}"), 0));
    const std::string resolving = "resolve {\"start\":1} in aa";
    // Taken by the client entry: the host has it, nothing is sent again while connected.
    for (const double now : {5.0, 10.0, 15.0}) journal->Tick(now, StoreKey);
    EXPECT_EQ(_sent.size(), 1u);
    EXPECT_FALSE(journal->ResolutionOnly());
    // The host's "not settled yet" keeps it.
    EXPECT_FALSE(journal->HandleResult(Claw, "{\"start\":1}", 8, pendingReason));
    EXPECT_TRUE(journal->Pending().has_value());

    // The connection drops: from now on only its resolution goes, every 5 s, and only in its own store.
    journal->MarkDisconnected();
    EXPECT_TRUE(journal->ResolutionOnly());
    journal->Tick(20, std::string(64, 'b'));
    EXPECT_EQ(_sent.size(), 1u);
    journal->Tick(20, StoreKey);
    journal->Tick(24, StoreKey);
    journal->Tick(25, StoreKey);
    ASSERT_EQ(_sent.size(), 3u);
    EXPECT_EQ(_sent[1].TypeId, Claw);
    EXPECT_EQ(_sent[1].Schema, 12);
    EXPECT_EQ(_sent[1].Payload, resolving);
    EXPECT_EQ(_sent[2].Payload, resolving);
    // Any rejection of the resolution keeps the start (the host settles it, the saved receipt clears it).
    EXPECT_FALSE(journal->HandleResult(Claw, resolving, 8, "refused"));
    EXPECT_TRUE(_store->LoadPendingOperation().has_value());

    // A restart finds it in the file: resolution only from the first tick.
    _sent.clear();
    auto reopened = journalWithResolution();
    EXPECT_TRUE(reopened->ResolutionOnly());
    reopened->Tick(100, StoreKey);
    ASSERT_EQ(_sent.size(), 1u);
    EXPECT_EQ(_sent[0].Payload, resolving);

    // A start staged and not resolved yet is removed by a definitive rejection with another reason.
    _store->ClearPendingOperation(reopened->Pending()->Sequence);
    auto fresh = journalWithResolution();
    ASSERT_TRUE(fresh->StageAndSubmit(Operation(Claw, "{\"start\":2}"), 200));
    EXPECT_TRUE(fresh->HandleResult(Claw, "{\"start\":2}", 8, "no chance left"));
    EXPECT_FALSE(_store->LoadPendingOperation().has_value());
    EXPECT_EQ(_tips.back(), "no chance left");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Sync
