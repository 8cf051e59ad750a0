// PersonalProgressStore: reconciling two copies of the file — carrying evidence, backing both up, installing
// the winner.

#include <algorithm>
#include <chrono>

#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Foundation::InvalidOperationError;

// Brings two copies of the personal file together without losing what only one of them knows.
// CarryEvidence is a pure merge that returns one snapshot with the other's ledgers, staged
// operation and gift journal added, and throws where the two contradict each other. Resolve is the
// full path for a chosen side: it checks that the local copy is still the held one, backs up both,
// merges the loser's gift evidence into the winner and passes the result to Install. Install and
// ConfirmCloud end in metadata-only writes that set the cloud base.
bool HasReceipt(const Shared::PersonalProgressProfile& profile, const PendingPersonalOperation& operation) {
    return std::any_of(profile.Receipts.begin(), profile.Receipts.end(), [&](const auto& receipt) {
        return receipt.Sequence == operation.Sequence && receipt.RequestId == operation.RequestId;
    });
}

bool Received(const Shared::PersonalProgressProfile& profile, const std::string& rewardId) {
    return std::find(profile.GiftReceipts.begin(), profile.GiftReceipts.end(), rewardId) != profile.GiftReceipts.end();
}

std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

PersonalProgressSnapshot PersonalProgressStore::CarryEvidence(const PersonalProgressSnapshot& local,
                                                              const PersonalProgressSnapshot& next) {
    auto result = next;
    GiftLedger::MergeLedgers(result, next, local);
    const auto localPending = ReadPendingOperation(local.Pending);
    const auto nextPending = ReadPendingOperation(next.Pending);
    // The local staged operation survives when `next` has none or the same one. Equality is judged
    // on the JSON text, so a difference in any serialized field counts as a conflict.
    if (localPending) {
        if (nextPending && Mapping::ToJsonText(*nextPending) != Mapping::ToJsonText(*localPending)) {
            throw InvalidOperationError("Pending operations conflict.");
        }
        result.Pending = local.Pending;
    }
    // An operation whose receipt is already in the resulting profile has been confirmed, so
    // keeping it staged would block the next one. Sequence and request id must both match.
    if (const auto pending = ReadPendingOperation(result.Pending); pending && HasReceipt(result.Profile, *pending)) {
        result.Pending = Json::Value();
    }
    const auto localJournal = GiftLedger::ReadJournal(local.Gift);
    const auto nextJournal = GiftLedger::ReadJournal(next.Gift);
    if (localJournal) {
        if (nextJournal && nextJournal->RequestId != localJournal->RequestId) {
            throw InvalidOperationError("Gift journals conflict.");
        }
        // The copy that knows the response wins: with none in `next`, the local journal is taken;
        // with one only in `next`, that stays. Two different non-empty responses to one request
        // cannot be ranked, so they throw.
        if (!nextJournal || !nextJournal->Response) {
            result.Gift = local.Gift;
        } else if (localJournal->Response && !localJournal->Response->empty() && !nextJournal->Response->empty() &&
                   *localJournal->Response != *nextJournal->Response) {
            throw InvalidOperationError("Gift responses conflict.");
        }
    }
    // A receipt for the reward means the gift has been granted, so its journal has nothing left to
    // recover.
    if (const auto journal = GiftLedger::ReadJournal(result.Gift);
        journal && journal->Reward && Received(result.Profile, journal->Reward->Id)) {
        result.Gift = Json::Value();
    }
    return result;
}

void PersonalProgressStore::BackupPair(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& other) {
    // Both sides are encoded before any file is touched, so a snapshot that fails to encode does
    // not leave half a pair behind.
    const auto localBytes = EncodeSnapshot(local);
    const auto otherBytes = EncodeSnapshot(other);
    Settle();
    const auto prefix = NewRecoveryPrefix();
    WriteRecovery(prefix, "-local.json", localBytes);
    WriteRecovery(prefix, "-other.json", otherBytes);
    PruneRecovery(prefix);
}

void PersonalProgressStore::KeepCloudCopies(const std::vector<std::vector<std::uint8_t>>& copies) {
    Settle();
    const auto prefix = NewRecoveryPrefix();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        // Skipped copies keep their number: for three copies with an empty middle one, the files
        // end in "-cloud-0.json" and "-cloud-2.json".
        if (copies[i].empty()) continue;
        WriteRecovery(prefix, ("-cloud-" + std::to_string(i) + ".json").c_str(), copies[i]);
    }
    PruneRecovery(prefix);
}

void PersonalProgressStore::Install(const PersonalProgressSnapshot& snapshot,
                                    const std::optional<std::string>& expectedLocalHash,
                                    const std::optional<std::string>& cloudBase) {
    ValidateSnapshot(snapshot);
    PersonalProgressContents contents;
    contents.Snapshot = snapshot;
    // With a hash, the caller decided on the basis of a certain local copy, and the install stops
    // if the held one has changed since. Without a hash no such check is made, so files already on
    // disk are first put into recovery.
    if (expectedLocalHash) {
        if (Held().Snapshot.Hash() != *expectedLocalHash) throw InvalidOperationError("Personal save changed.");
    } else if (HasFiles()) {
        Settle();
        PreserveFiles();
    }
    // A store key missing from the incoming copy is added back. BeginSession refunds a store only
    // when its key is absent, so losing one here would let the same store be refunded twice.
    if (_loaded) {
        auto& stores = contents.Snapshot.DroneRefundStores;
        for (const auto& key : _loaded->Snapshot.DroneRefundStores) {
            if (std::find(stores.begin(), stores.end(), key) == stores.end()) stores.push_back(key);
        }
    }
    contents.CloudKnown = true;
    contents.CloudBase = cloudBase;
    Write(std::move(contents), true);
}

void PersonalProgressStore::Resolve(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& other,
                                    bool useLocal, const std::optional<std::string>& cloudBase) {
    if (Held().Snapshot.Hash() != local.Hash()) throw InvalidOperationError("Personal save changed.");
    // The backup comes before any merging, so both originals are in recovery even if a later step
    // throws.
    BackupPair(local, other);
    const auto& chosen = useLocal ? local : other;
    const auto& loser = useLocal ? other : local;
    auto winner = chosen;
    GiftLedger::MergeLedgers(winner, chosen, loser);
    const auto lost = GiftLedger::ReadJournal(loser.Gift);
    const auto kept = GiftLedger::ReadJournal(winner.Gift);
    // MergeLedgers covers the ledgers only. A journal in the loser's single gift slot would be
    // lost unless the winner holds the same request, so it becomes a ledger record, marked claimed
    // if the loser's profile has its receipt.
    if (lost && (!kept || kept->RequestId != lost->RequestId)) {
        AccountGiftRecord record;
        record.Journal = lost;
        record.PersonalClaimed = lost->Reward && Received(loser.Profile, lost->Reward->Id);
        auto ledgers = GiftLedger::Read(winner);
        ledgers.Gifts = GiftLedger::Merge({record}, ledgers.Gifts);
        GiftLedger::Write(winner, ledgers);
        GiftLedger::Normalize(winner);
    }
    // The union is built before the lineage step replaces the profile and put back after it, so no
    // receipt of either side drops out. Winner [a, b] and loser [b, c] give [a, b, c].
    auto receipts = winner.Profile.GiftReceipts;
    for (const auto& id : loser.Profile.GiftReceipts) {
        if (std::find(receipts.begin(), receipts.end(), id) == receipts.end()) receipts.push_back(id);
    }
    winner.Profile = Shared::PersonalProgressLineage::Resolve(winner.Profile, loser.Profile);
    winner.Profile.GiftReceipts = std::move(receipts);
    // Stamped here because Install writes metadata-only, which keeps the time it is given.
    winner.SavedAt = NowMilliseconds();
    Install(winner, local.Hash(), cloudBase);
}

void PersonalProgressStore::ConfirmCloud(const std::string& hash) {
    auto contents = Held();
    contents.CloudKnown = true;
    contents.CloudBase = hash;
    Write(std::move(contents), true);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
