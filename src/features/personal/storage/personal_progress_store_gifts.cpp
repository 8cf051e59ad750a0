// PersonalProgressStore: the account gift ledger — journalling attempts, filing replies, applying rewards.

#include <algorithm>

#include "features/personal/gifts/gift_protocol.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Foundation::InvalidOperationError;

// Edits the account gift ledger inside the held snapshot, from the first attempt with a code to
// the claimed reward. An attempt enters through BeginAccountGift, its reply is filed by
// SaveAccountGiftResponse, and ApplyAccountGift then puts the reward into the profile. The editing
// methods work on a copy of the held contents and hand it to Write at the end, so a check that
// throws on the way leaves the held contents as they were.
bool Received(const Shared::PersonalProgressProfile& profile, const std::string& rewardId) {
    return std::find(profile.GiftReceipts.begin(), profile.GiftReceipts.end(), rewardId) != profile.GiftReceipts.end();
}

}  // namespace

std::vector<AccountGiftRecord> PersonalProgressStore::LoadGifts() { return GiftLedger::Read(Held().Snapshot).Gifts; }

std::vector<AccountGiftRecord> PersonalProgressStore::LoadFailedGiftAttempts() {
    return GiftLedger::Read(Held().Snapshot).Failed;
}

// Replaces only the snapshot; the cloud bookkeeping of the held contents is carried along
// unchanged. `normalize` is set by callers that appended or merged a record without comparing it
// with the ledger themselves; SaveAccountGift makes its own checks and passes false.
void PersonalProgressStore::WriteGifts(PersonalProgressSnapshot snapshot, bool normalize) {
    if (normalize) GiftLedger::Normalize(snapshot);
    auto contents = Held();
    contents.Snapshot = std::move(snapshot);
    Write(std::move(contents));
}

void PersonalProgressStore::BeginAccountGift(const AccountGiftRecord& record) {
    GiftLedger::ValidateRecord(record, _accountId);
    // One code hash gets one record whatever its request id, so a second attempt with the same
    // code stops here. The message depends on how far the held record got: in conflict, without a
    // response, or with one, whose classified message is used when there is one.
    for (const auto& held : LoadGifts()) {
        if (held.Journal->CodeHash != record.Journal->CodeHash) continue;
        if (held.Conflict) throw InvalidOperationError("领取记录存在冲突");
        if (!held.Journal->Response) throw InvalidOperationError("兑换结果暂未确认");
        const auto failure = Gifts::GiftProtocol::Classify(*held.Journal->Response);
        throw InvalidOperationError(failure.Message.value_or("该兑换码已有记录，请查看领取状态"));
    }
    SaveAccountGift(record);
}

void PersonalProgressStore::SaveAccountGift(const AccountGiftRecord& record) {
    GiftLedger::ValidateRecord(record, _accountId);
    auto snapshot = Held().Snapshot;
    auto ledgers = GiftLedger::Read(snapshot);
    auto same = std::find_if(ledgers.Gifts.begin(), ledgers.Gifts.end(),
                             [&](const auto& held) { return held.RequestId() == record.RequestId(); });
    // A known request id is replaced in place. The ledger does not grow, so the capacity, code and
    // size checks below are skipped and a full ledger can still update its records.
    if (same != ledgers.Gifts.end()) {
        *same = record;
        GiftLedger::Write(snapshot, ledgers);
        WriteGifts(std::move(snapshot), false);
        return;
    }
    // Profile receipts whose reward id appears in no ledger record count against the limit too.
    // With 250 records and 5 such receipts the sum is 255 and the new record still fits; with 6 it
    // is 256 and the record is refused.
    std::size_t unaccounted = 0;
    for (const auto& id : snapshot.Profile.GiftReceipts) {
        unaccounted += std::none_of(ledgers.Gifts.begin(), ledgers.Gifts.end(), [&](const auto& held) {
            return held.Journal->Reward && held.Journal->Reward->Id == id;
        });
    }
    if (ledgers.Gifts.size() + unaccounted > 255) throw InvalidOperationError("礼包领取记录已满");
    if (std::any_of(ledgers.Gifts.begin(), ledgers.Gifts.end(),
                    [&](const auto& held) { return held.Journal->CodeHash == record.Journal->CodeHash; })) {
        throw InvalidOperationError("该兑换码已有记录，请查看领取状态");
    }
    ledgers.Gifts.push_back(record);
    GiftLedger::Write(snapshot, ledgers);
    // Trimming comes before measuring, so failed attempts the trim drops do not use up the budget
    // the new record needs.
    GiftLedger::TrimFailed(snapshot);
    if (EncodeSnapshot(snapshot).size() > GiftLedger::EnvelopeBudgetBytes) {
        throw InvalidOperationError("礼包记录空间不足");
    }
    WriteGifts(std::move(snapshot), false);
}

void PersonalProgressStore::SaveAccountGiftResponse(const AccountGiftRecord& record) {
    GiftLedger::ValidateRecord(record, _accountId);
    auto snapshot = Held().Snapshot;
    auto ledgers = GiftLedger::Read(snapshot);
    // Appended without looking for the attempt it answers, so the copy may hold two records with
    // one request id for a moment; the write below therefore asks for normalizing.
    ledgers.Gifts.push_back(record);
    GiftLedger::Write(snapshot, ledgers);
    WriteGifts(std::move(snapshot), true);
}

void PersonalProgressStore::CompleteFailedGift(const AccountGiftRecord& record) {
    GiftLedger::ValidateRecord(record, _accountId);
    if (!GiftLedger::CanArchive(record)) throw InvalidOperationError("礼包结果尚待确认");
    SaveAccountGiftResponse(record);
}

bool PersonalProgressStore::ApplyAccountGift(const std::string& requestId) {
    auto contents = Held();
    // False means nothing was applied. While a personal command is staged the profile is left
    // alone, and the caller can try again once that command is settled.
    if (!contents.Snapshot.Pending.IsNull()) return false;
    auto ledgers = GiftLedger::Read(contents.Snapshot);
    auto record = std::find_if(ledgers.Gifts.begin(), ledgers.Gifts.end(),
                               [&](const auto& held) { return held.RequestId() == requestId; });
    if (record == ledgers.Gifts.end()) throw InvalidOperationError("Unknown account gift.");
    if (record->Conflict || record->Rejected || record->PersonalClaimed || !record->Journal->Reward) return false;
    const auto previous = contents.Snapshot.Profile;
    auto next = previous;
    record->Journal->Reward->Apply(next, [&](const std::string& id) { return _wardrobe->Find(id) != nullptr; });
    // The revision moves only when the reward changed the profile; the claim below is recorded
    // either way.
    if (!(next == previous)) AdvanceRevision(next, previous);
    contents.Snapshot.Profile = std::move(next);
    record->PersonalClaimed = true;
    // Profile and claim flag go into one write. Written apart, an interruption between them could
    // leave a granted reward still claimable, or a claimed one never granted.
    GiftLedger::Write(contents.Snapshot, ledgers);
    Write(std::move(contents));
    return true;
}

void PersonalProgressStore::MigrateLegacyGift() {
    auto snapshot = Held().Snapshot;
    const auto journal = GiftLedger::ReadJournal(snapshot.Gift);
    const auto pending = ReadPendingOperation(snapshot.Pending);
    // A journal belonging to a staged ClaimGift command stays in the old slot until that command
    // is gone. After a migration the slot is empty, so another call does nothing.
    if (!journal || (pending && pending->CommandTypeId == Shared::PersonalProgressWire::ClaimGift)) return;
    AccountGiftRecord record;
    record.Journal = journal;
    // The profile's receipts tell whether the reward was already granted; without this flag
    // ApplyAccountGift would apply it again.
    record.PersonalClaimed = journal->Reward && Received(snapshot.Profile, journal->Reward->Id);
    auto ledgers = GiftLedger::Read(snapshot);
    ledgers.Gifts = GiftLedger::Merge({record}, ledgers.Gifts);
    GiftLedger::Write(snapshot, ledgers);
    snapshot.Gift = Json::Value();
    WriteGifts(std::move(snapshot), true);
}

void PersonalProgressStore::ValidateGiftBundle(const Shared::GiftReward& reward) const {
    reward.Validate();
    // The outfits are tried on a new profile, so the result depends on the bundle and the rules,
    // not on what the account already owns. An outfit listed twice is added once.
    auto wardrobe = _wardrobe->NewProfile(_playerId);
    for (const auto& outfit : reward.Outfits) {
        if (_wardrobe->Find(outfit) == nullptr) throw Gifts::UnsupportedGiftError();
        if (!wardrobe.Owns(outfit)) wardrobe.Owned.push_back(outfit);
    }
    _wardrobe->ValidateProfile(wardrobe);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
