// Personal sessions of a store visit, the staged operation, departure evidence and the reconciliation of two
// copies of the file.

#include <gtest/gtest.h>

#include <functional>

#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using Testing::GiftRecord;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Sixty-four equal digits have the shape of a SHA-256 hash as long as the digit is hexadecimal.
std::string StoreKey(char digit) { return std::string(64, digit); }

// Changing only the id gives a different operation with the same sequence, which the conflict
// checks rely on.
PendingPersonalOperation Operation(std::uint64_t sequence, char id = 'e') {
    return {711, std::string(32, id), "{\"OutfitId\":\"outfit-chef\"}", StoreKey('a'), sequence};
}

// A recovery directory that does not exist counts as zero, because the error_code overload then
// yields an end iterator.
std::size_t RecoveryCount(const PersonalProgressStore& store, const std::string& suffix) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(store.RecoveryDirectory(), error)) {
        const auto name = entry.path().filename().string();
        // The length is compared first: for a name shorter than the suffix, the unsigned
        // subtraction would wrap around and compare would throw.
        count += name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return count;
}

class PersonalSessionTest : public ::testing::Test {
protected:
    Persistence::Testing::ScratchDirectory _scratch;
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _protection =
        Persistence::Testing::RandomProtection();
    // Must stay the last member. Its initialiser uses the two above, and since members are
    // destroyed in reverse order the store goes before its directory does.
    std::unique_ptr<PersonalProgressStore> _store = Testing::OpenStore(_scratch.Path(), _protection);

    // Writes the held contents with the coupon profile changed.
    void Coupons(const std::function<void(Shared::AdCouponProfile&)>& change) {
        auto snapshot = _store->Capture();
        change(*snapshot.Profile.Coupons);
        _store->Write({snapshot, std::nullopt, false});
    }
    // ASSERT_TRUE only leaves this helper when it fails; the calling test carries on.
    void WriteDeparture(const std::string& storeKey) {
        PersonalDepartureEvidence evidence;
        evidence.AccountId = _store->AccountId();
        evidence.StoreKey = storeKey;
        evidence.Command = "{\"RequestId\":\"r1\"}";
        ASSERT_TRUE(_store->SaveDepartureEvidence(evidence));
    }
};

TEST_F(PersonalSessionTest, TheDroneRefundIsGrantedOnceAndSkippedWhenItCannotFit) {
    // A refund of 8 is out of range and throws, so the balance still starts from nothing in the
    // next line.
    EXPECT_THROW(_store->BeginSession(StoreKey('a'), 8), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(_store->BeginSession(StoreKey('a'), 6).Coupons->Balance, 6);
    // The same store asks again and the balance stays 6 instead of becoming 12: the first grant
    // was recorded for that store.
    EXPECT_EQ(_store->BeginSession(StoreKey('a'), 6).Coupons->Balance, 6);

    struct Case {
        const char* Name;
        std::function<void(Shared::AdCouponProfile&, std::vector<std::string>&)> Prepare;
    };
    // With the refund of 6, the first two cases both come to 1,000,001: 999,995 + 6, and 999,990 +
    // 5 + 6 once the paid cost is counted. The third has room in the balance but already holds 256
    // distinct stores in its ledger.
    const Case cases[] = {
        {"balance at the cap", [](auto& c, auto&) { c.Balance = 999'995; }},
        {"a paid claw cost held back",
         [](auto& c, auto&) {
             c.Balance = 999'990;
             c.ClawStage = 2;
             c.ClawPaidCost = 5;
         }},
        {"a full refund ledger",
         [](auto&, auto& stores) {
             for (int i = 0; i < 256; ++i) stores.push_back(Shared::PersonalProgressWire::Hash(std::to_string(i)));
         }},
    };
    for (const auto& c : cases) {
        auto snapshot = _store->Capture();
        // Emptied for each case, so that a full ledger or an earlier grant cannot be the reason
        // for a skip that the case means to cause itself.
        snapshot.DroneRefundStores.clear();
        c.Prepare(*snapshot.Profile.Coupons, snapshot.DroneRefundStores);
        _store->Write({snapshot, std::nullopt, false});
        const auto before = _store->Capture();
        // Skipped in this session and in every later one, never refused.
        for (int session = 0; session < 2; ++session) {
            const auto profile = _store->BeginSession(StoreKey('b'), 6);
            EXPECT_EQ(profile.Coupons->Balance, before.Profile.Coupons->Balance) << c.Name;
            // The ledger must stay unchanged too: a skipped refund is not recorded as granted.
            EXPECT_EQ(_store->Capture().DroneRefundStores, before.DroneRefundStores) << c.Name;
        }
    }
}

TEST_F(PersonalSessionTest, ProfilesAreSavedOnlyForwardWithinTheSession) {
    const auto open = _store->BeginSession(StoreKey('a'), 0);
    ASSERT_TRUE(open.SessionId);
    // Saving the profile exactly as the session opened it is accepted but writes nothing, hence
    // false.
    EXPECT_FALSE(_store->Save(open));
    auto next = open;
    next.Statistics.LaborExperience = 5;
    // The contents changed under an unchanged revision, so two different profiles would share one
    // number. Raising the revision by one makes the same change acceptable.
    EXPECT_EQ(MessageOf([&] { _store->Save(next); }), "Conflicting personal progress revision.");
    next.SetRevision(open.Revision + 1);
    EXPECT_TRUE(_store->Save(next));

    // Each of the three differs from the saved profile in one respect only. The other branch keeps
    // the current revision and is still refused as moving backwards.
    auto backwards = next;
    backwards.SetRevision(open.Revision);
    auto otherBranch = next;
    otherBranch.Branch = "other";
    auto otherSession = next;
    otherSession.SessionId = std::string(32, 'f');
    const std::pair<Shared::PersonalProgressProfile, const char*> refused[] = {
        {backwards, "Personal progress moved backwards."},
        {otherBranch, "Personal progress moved backwards."},
        {otherSession, "Personal session is no longer current."},
    };
    for (const auto& [profile, message] : refused) EXPECT_EQ(MessageOf([&] { _store->Save(profile); }), message);
    // A later session makes the earlier session's profile stale.
    _store->BeginSession(StoreKey('a'), 0);
    // The revision is well ahead, so the refusal can come only from the session, which is replaced
    // even when the same store is opened again.
    next.SetRevision(next.Revision + 5);
    EXPECT_EQ(MessageOf([&] { _store->Save(next); }), "Personal session is no longer current.");
}

TEST_F(PersonalSessionTest, EndingASessionConsumesTheStagedSequenceAndClosesTheClawAttempt) {
    auto snapshot = _store->Capture();
    // With 11 as the last used sequence, the next operation must carry 12, so 14 is refused as a
    // gap.
    snapshot.Profile.OperationSequence = 11;
    _store->Write({snapshot, std::nullopt, false});
    _store->BeginSession(StoreKey('a'), 0);
    EXPECT_EQ(MessageOf([&] { _store->StageOperation(Operation(14)); }), "Invalid next personal operation sequence.");
    EXPECT_TRUE(_store->StageOperation(Operation(12)));
    // Staging the identical operation again is harmless and returns false. The same sequence under
    // another request id is a different operation, and only one may wait at a time.
    EXPECT_FALSE(_store->StageOperation(Operation(12)));
    EXPECT_EQ(MessageOf([&] { _store->StageOperation(Operation(12, 'f')); }),
              "Another personal operation is awaiting confirmation.");
    // Leaves a paid claw attempt open at stage 4, written while the operation is still staged, so
    // that ending the session has both to settle.
    Coupons([](auto& c) {
        c.ClawDate = 20260101;
        c.ClawStage = 4;
        c.ClawAttemptId = std::string(32, 'c');
        c.ClawAttemptDate = 20260101;
        c.ClawAttemptStage = 4;
        c.ClawPaidCost = 3;
    });

    _store->EndSession();
    const auto profile = _store->Load();
    // The staged sequence 12 counts as used although it was not confirmed, so a later operation
    // cannot take the same number.
    EXPECT_EQ(profile.OperationSequence, 12u);
    EXPECT_FALSE(profile.SessionId);
    EXPECT_FALSE(_store->LoadPendingOperation());
    // The open attempt is closed: the stage moves from 4 to 5 and the attempt's id goes into the
    // closed list.
    EXPECT_EQ(profile.Coupons->ClawStage, 5);
    EXPECT_EQ(profile.Coupons->LastClawSource, "paid_extra");
    EXPECT_EQ(profile.Coupons->ClosedClawAttempts, std::vector<std::string>{std::string(32, 'c')});
    EXPECT_EQ(RecoveryCount(*_store, "-abandoned.json"), 1u);
    EXPECT_EQ(RecoveryCount(*_store, "-reason.txt"), 1u);
    // Nothing unfinished: ending again keeps no further copies.
    _store->EndSession();
    EXPECT_EQ(RecoveryCount(*_store, "-abandoned.json"), 1u);
}

TEST_F(PersonalSessionTest, DepartureEvidenceIsRetiredOnlyByItsOwnStore) {
    WriteDeparture(StoreKey('a'));
    // Another store's key resolves nothing, so the evidence must still be there afterwards.
    _store->ResolveDepartureEvidence(StoreKey('b'));
    ASSERT_TRUE(_store->ReadDepartureEvidence());
    EXPECT_EQ(_store->ReadDepartureEvidence()->Command, "{\"RequestId\":\"r1\"}");
    PersonalDepartureEvidence other;
    other.AccountId = _store->AccountId();
    other.StoreKey = StoreKey('b');
    EXPECT_EQ(MessageOf([&] { _store->SaveDepartureEvidence(other); }), "Previous store recovery is unresolved.");
    // The account is checked before the unresolved record: store a's evidence is still waiting,
    // yet the message is about the record itself.
    other.AccountId = "account-b";
    EXPECT_EQ(MessageOf([&] { _store->SaveDepartureEvidence(other); }), "Invalid departure record.");
    _store->ResolveDepartureEvidence(StoreKey('a'));
    EXPECT_FALSE(_store->ReadDepartureEvidence());

    // An abandoned session keeps the evidence as a recovery copy and retires it.
    WriteDeparture(StoreKey('c'));
    _store->EndSession(std::string("app-closed"));
    EXPECT_FALSE(_store->ReadDepartureEvidence());
    EXPECT_EQ(RecoveryCount(*_store, "-departure.json"), 1u);

    // The wrapper and its payload are both readable JSON, so only the checksum that does not fit
    // can cause the refusal.
    Persistence::Testing::WriteFile(_store->DepartureEvidencePath(),
                                    Persistence::Testing::Bytes("{\"Payload\":\"{}\",\"Checksum\":\"00\"}"));
    EXPECT_EQ(MessageOf([&] { _store->ReadDepartureEvidence(); }), "Departure record checksum failed.");
}

TEST_F(PersonalSessionTest, ReconcilingKeepsBothCopiesAndCarriesTheEvidence) {
    const auto local = _store->Capture();
    auto other = local;
    other.Profile.Statistics.LaborExperience = 40;
    // The other copy descends from the local one, is one revision ahead, and has labour 40 and one
    // gift of its own. Each of these is looked for after the merge.
    Shared::PersonalProgressLineage::Advance(other.Profile, local.Profile);
    other.Profile.SetRevision(local.Profile.Revision + 1);
    GiftLedger::Write(other, {{GiftRecord(1, 1)}, {}});

    auto stale = local;
    stale.Profile.Statistics.LaborExperience = 1;
    // Install takes the hash of the contents the caller believes are held. This one belongs to a
    // profile with labour 1, so nothing is installed and the held copy keeps its hash.
    EXPECT_EQ(MessageOf([&] { _store->Install(other, stale.Hash(), std::nullopt); }), "Personal save changed.");
    EXPECT_EQ(_store->Capture().Hash(), local.Hash());

    // The local side's staged operation is carried into the other copy, a different one conflicts.
    auto staged = local;
    staged.Pending = PendingOperationValue(Operation(1));
    EXPECT_EQ(PersonalProgressStore::CarryEvidence(staged, other).Pending, staged.Pending);
    auto clash = other;
    // Same sequence, another request id: neither side can be dropped without losing an operation,
    // so carrying refuses to choose.
    clash.Pending = PendingOperationValue(Operation(1, 'f'));
    EXPECT_EQ(MessageOf([&] { PersonalProgressStore::CarryEvidence(staged, clash); }), "Pending operations conflict.");

    // A single gift journal is kept until the host answers; another one waits.
    auto journal = *GiftRecord(7, 7).Journal;
    _store->SaveGift(journal);
    EXPECT_EQ(_store->LoadGift(), journal);
    EXPECT_EQ(MessageOf([&] { _store->SaveGift(*GiftRecord(8, 8).Journal); }), "上一份礼包尚待确认");
    // Saving nothing empties the slot. The hash is then the same as at the start, so local still
    // describes the held contents when Resolve is called.
    _store->SaveGift(std::nullopt);
    EXPECT_FALSE(_store->LoadGift());
    const auto unchanged = _store->Capture();
    ASSERT_EQ(unchanged.Hash(), local.Hash());

    // Keeping the local copy still merges the other's gift ledger, and both sides stay as recovery copies.
    _store->Resolve(local, other, true, other.Hash());
    const auto resolved = _store->Capture();
    // Labour 0 is the local value; the other copy's 40 was not taken, although its gift was.
    EXPECT_EQ(resolved.Profile.Statistics.LaborExperience, 0);
    EXPECT_EQ(_store->LoadGifts().size(), 1u);
    // The result descends from the copy that was not chosen, and the cloud base is that copy's
    // hash, so the cloud's version counts as already merged.
    EXPECT_TRUE(Shared::PersonalProgressLineage::DescendsFrom(resolved.Profile, other.Profile));
    EXPECT_EQ(_store->CloudBase(), other.Hash());
    EXPECT_EQ(RecoveryCount(*_store, "-local.json"), 1u);
    EXPECT_EQ(RecoveryCount(*_store, "-other.json"), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Storage
