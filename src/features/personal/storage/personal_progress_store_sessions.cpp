// PersonalProgressStore: personal sessions of a store visit, the staged operation and departure evidence.

#include <algorithm>

#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/crypto/random.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using Foundation::InvalidOperationError;
using Persistence::Storage::AtomicSaveFile;
using Shared::PersonalProgressProfile;

// Runs the personal side of a store visit: opening and closing sessions, saving progress, staging
// one command at a time and keeping the departure record. BeginSession first closes what an
// earlier visit left open, then writes a fresh session id that Save demands of later profiles.
// StageOperation holds a command until a saved profile carries its receipt, it is cleared, or the
// session ends. The departure record is a separate checksummed file beside the primary; a record
// still present makes EndSession do its full work, and it is retired only after the closing write.
constexpr std::size_t DepartureBudget = 32'768;

// The sequence alone does not prove confirmation; the receipt must also name the same request.
bool Confirmed(const PersonalProgressProfile& profile, const PendingPersonalOperation& operation) {
    return std::any_of(profile.Receipts.begin(), profile.Receipts.end(), [&](const auto& receipt) {
        return receipt.Sequence == operation.Sequence && receipt.RequestId == operation.RequestId;
    });
}

// Closes an open claw attempt as aborted and records it as the last claw event. With no attempt id
// it changes nothing, and since it clears the id itself, a second call has no effect.
void CloseClawAttempt(Shared::AdCouponProfile& c) {
    if (c.ClawAttemptId.empty()) return;
    // The stage moves only when the attempt belongs to the profile's current claw date. An attempt
    // at stage 4 then gives 5 and any other gives 1; an attempt from another date leaves the stage
    // alone.
    if (c.ClawAttemptDate == c.ClawDate) c.ClawStage = c.ClawAttemptStage == 4 ? 5 : 1;
    c.LastClawEvent = "claw_attempt_aborted";
    c.LastClawEventId = c.ClawAttemptId;
    c.LastClawDate = c.ClawAttemptDate;
    c.LastClawStage = c.ClawAttemptStage;
    // This throws with some fields already changed. EndSession passes its own copy, which is not
    // yet held at that point, so the store's contents stay as they were.
    if (c.ClawEventSequence == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError("Claw event sequence overflow.");
    }
    ++c.ClawEventSequence;
    c.LastClawAmount = 0;
    c.LastClawSource = c.ClawAttemptStage == 4 ? "paid_extra" : c.ClawAttemptStage == 2 ? "paid_retry" : "free";
    std::vector<std::string> closed;
    c.ClosedClawAttempts.push_back(c.ClawAttemptId);
    // Keeps the first occurrence of an id and then the last 64 entries. With 64 distinct ids and a
    // new one there are 65, and the oldest is dropped; an id already listed keeps its old place
    // and the list does not grow.
    for (const auto& id : c.ClosedClawAttempts) {
        if (std::find(closed.begin(), closed.end(), id) == closed.end()) closed.push_back(id);
    }
    if (closed.size() > 64) closed.erase(closed.begin(), closed.end() - 64);
    c.ClosedClawAttempts = std::move(closed);
    c.ClawAttemptId.clear();
    c.ClawAttemptStore.clear();
    c.ClawPaidCost = 0;
    c.ClawAttemptDate = 0;
    c.ClawAttemptStage = 0;
}

}  // namespace

// Gives a reference to the live contents, loading them on first use. Callers that change something
// copy them first and go through Write; an edit made through this reference would bypass it.
PersonalProgressContents& PersonalProgressStore::Held() {
    EnsureLoaded();
    return *_loaded;
}

// `previous` must be a copy taken before `next` was edited, because the revision is counted from
// it and the lineage step compares against it. A profile at revision 41 becomes 42; at the maximum
// it throws before changing `next`.
void PersonalProgressStore::AdvanceRevision(PersonalProgressProfile& next,
                                            const PersonalProgressProfile& previous) const {
    if (previous.Revision >= Shared::MaximumProfileRevision)
        throw Foundation::OverflowError("Personal revision overflow.");
    next.SetRevision(previous.Revision + 1);
    Shared::PersonalProgressLineage::Advance(next, previous);
}

bool PersonalProgressStore::Save(const PersonalProgressProfile& profile) {
    ValidateProfile(profile);
    auto contents = Held();
    const auto& held = contents.Snapshot.Profile;
    // Each BeginSession makes a new session id, so a profile from an earlier visit that arrives
    // late is refused here.
    if (profile.SessionId != held.SessionId || profile.RecoveryPolicy != held.RecoveryPolicy) {
        throw InvalidOperationError("Personal session is no longer current.");
    }
    // Progress may stand still or jump ahead, but not go back or change branch. With revision 7
    // held, 6 is refused and 9 is accepted, as is 7 if the JSON is identical; another 7 throws
    // below, since one revision may not name two states.
    if (profile.Branch != held.Branch || profile.Revision < held.Revision ||
        profile.OperationSequence < held.OperationSequence) {
        throw InvalidOperationError("Personal progress moved backwards.");
    }
    if (profile.Revision == held.Revision && Shared::ProfileJson(profile) != Shared::ProfileJson(held)) {
        throw InvalidOperationError("Conflicting personal progress revision.");
    }
    const auto pending = ReadPendingOperation(contents.Snapshot.Pending);
    // The receipt and the removal of the staged operation land in the same write, so a confirmed
    // command is not found waiting after a restart.
    if (pending && Confirmed(profile, *pending)) contents.Snapshot.Pending = Json::Value();
    contents.Snapshot.Profile = profile;
    return Write(std::move(contents));
}

PersonalProgressProfile PersonalProgressStore::BeginSession(const std::string& refundStoreKey,
                                                            std::int32_t droneRefund) {
    // The earlier session is closed first, so the copy taken below already has no staged operation
    // and no open claw attempt.
    EndSession(std::string("new-session"));
    auto contents = Held();
    // Copied by value: `next` refers to the profile being edited, and a reference here would
    // change along with it.
    const auto previous = contents.Snapshot.Profile;
    auto& stores = contents.Snapshot.DroneRefundStores;
    auto& next = contents.Snapshot.Profile;
    // The store key makes the refund a one-time grant: a key already listed skips the block, even
    // if the amount differs. The amount is checked only for a key not yet listed.
    if (droneRefund > 0 && std::find(stores.begin(), stores.end(), refundStoreKey) == stores.end()) {
        if (droneRefund != 6 && droneRefund != 10 && droneRefund != 12) {
            throw Foundation::ArgumentOutOfRangeError("droneRefund", droneRefund, "Invalid drone refund.");
        }
        auto& coupons = *next.Coupons;
        // Granted only while the balance, with a paid claw cost held back, and the refund ledger have room.
        if (stores.size() < GiftLedger::MaximumRecords &&
            coupons.Balance + coupons.ClawPaidCost <= Shared::AdCouponProfile::MaximumBalance - droneRefund) {
            // Key and balance change together. When there is no room neither does, so a later
            // session at the same store can still grant the refund.
            auto ledger = stores;
            ledger.push_back(refundStoreKey);
            Shared::GiftReward::ValidateLedger(ledger);
            stores = std::move(ledger);
            coupons.Balance += droneRefund;
        }
    }
    next.RecoveryPolicy = 1;
    next.SessionId = Crypto::NewGuidHex();
    AdvanceRevision(next, previous);
    Write(std::move(contents));
    // Without a writer, the session is returned only after the file has been checked. With one,
    // the check is queued behind the write and a failure surfaces later.
    ConfirmDurable("个人会话尚未安全保存");
    return Load();
}

void PersonalProgressStore::EndSession(const std::optional<std::string>& reason) {
    Settle();  // the departure record is read here, and an earlier session's end may still be retiring it
    EnsureDurable();
    bool migrated = false;
    // With a writer the file is about to hold what the store holds, once the writer gets there.
    auto reread = _writer ? *_loaded : Read(_primary, migrated);
    const auto evidence = ReadDeparture();
    auto& snapshot = reread.Snapshot;
    const auto pending = ReadPendingOperation(snapshot.Pending);
    // Nothing to close, so no recovery set is made and the revision stays. Any one of a session
    // id, a staged operation, an open claw attempt or a departure record is enough to go on.
    if (!snapshot.Profile.SessionId && !pending && snapshot.Profile.Coupons->ClawAttemptId.empty() && !evidence) return;

    // Queued before the closing write, so the primary it copies still holds the abandoned state.
    // The reason and the flag are captured by value because on a writer this may run after the
    // call has returned.
    RunFileWork([this, why = reason.value_or("session-ended"), departure = evidence.has_value()] {
        const auto prefix = NewRecoveryPrefix();
        const auto raw = AtomicSaveFile::ReadLimited(_primary, PersonalProgressFileCodec::MaximumStoredBytes);
        WriteRecovery(prefix, "-abandoned.json", raw.Bytes);
        WriteRecovery(prefix, "-reason.txt", std::span(reinterpret_cast<const std::uint8_t*>(why.data()), why.size()));
        if (departure) {
            const auto file = AtomicSaveFile::ReadLimited(DepartureEvidencePath(), DepartureBudget);
            WriteRecovery(prefix, "-departure.json", file.Bytes);
        }
        PruneRecovery(prefix);
    });

    // `snapshot` refers into `reread`, which is edited from here on; this copy keeps the contents
    // as they were before closing.
    auto held = reread;
    const auto previous = snapshot.Profile;
    auto& profile = snapshot.Profile;
    profile.SessionId.reset();
    if (pending) {
        // The abandoned operation uses up its sequence number. With 11 in the profile and 12
        // staged, the profile moves to 12 and StageOperation next asks for 13, so 12 cannot come
        // to mean another command.
        profile.OperationSequence = std::max(profile.OperationSequence, pending->Sequence);
        snapshot.Pending = Json::Value();
    }
    CloseClawAttempt(*profile.Coupons);
    AdvanceRevision(profile, previous);
    // The store holds the unedited contents until Write takes over the closed ones.
    _loaded = std::move(held);
    Write(std::move(reread));
    ConfirmDurable("个人进度尚未安全保存");
    // Retiring the record comes last. If the work stops before this, the record is still there and
    // the next EndSession takes the full path again.
    if (evidence) RunFileWork([this, key = evidence->StoreKey] { ResolveDeparture(key); });
}

bool PersonalProgressStore::StageOperation(const PendingPersonalOperation& operation) {
    ValidatePendingOperation(operation);
    auto contents = Held();
    if (const auto staged = ReadPendingOperation(contents.Snapshot.Pending)) {
        // Staging the same operation again is a repeat, not an error, and writes nothing.
        if (Mapping::ToJsonText(*staged) == Mapping::ToJsonText(operation)) return false;
        throw InvalidOperationError("Another personal operation is awaiting confirmation.");
    }
    const auto sequence = contents.Snapshot.Profile.OperationSequence;
    // The maximum is tested first because the unsigned sum would wrap to 0. With sequence 11 in
    // the profile only 12 is accepted.
    if (sequence == std::numeric_limits<std::uint64_t>::max() || operation.Sequence != sequence + 1) {
        throw InvalidOperationError("Invalid next personal operation sequence.");
    }
    contents.Snapshot.Pending = PendingOperationValue(operation);
    return Write(std::move(contents));
}

bool PersonalProgressStore::ClearPendingOperation(std::uint64_t sequence) {
    auto contents = Held();
    const auto staged = ReadPendingOperation(contents.Snapshot.Pending);
    // The sequence must match, so a late clear for an older command cannot remove a newer one. The
    // profile's own sequence is not touched here.
    if (!staged || staged->Sequence != sequence) return false;
    contents.Snapshot.Pending = Json::Value();
    Write(std::move(contents));
    return true;
}

std::optional<PendingPersonalOperation> PersonalProgressStore::LoadPendingOperation() {
    return ReadPendingOperation(Held().Snapshot.Pending);
}

std::optional<PersonalDepartureEvidence> PersonalProgressStore::ReadDepartureEvidence() {
    Settle();
    return ReadDeparture();
}

// Does not wait for the writer, because ResolveDeparture also calls it from work running there;
// callers on the main thread settle first. Only a missing file gives null: one that is too large,
// damaged or of another account throws.
std::optional<PersonalDepartureEvidence> PersonalProgressStore::ReadDeparture() const {
    const auto path = DepartureEvidencePath();
    if (!fs::exists(path)) return std::nullopt;
    const auto read = AtomicSaveFile::ReadLimited(path, DepartureBudget);
    if (read.Status != Persistence::Storage::SaveFileReadStatus::Read) {
        throw Foundation::InvalidDataError("Departure record exceeds budget.");
    }
    const auto envelope =
        Json::Read(std::string_view(reinterpret_cast<const char*>(read.Bytes.data()), read.Bytes.size()));
    // The payload is JSON held as a string inside the envelope, so the checksum covers its exact
    // text and is tested before that text is parsed.
    const auto* payload = envelope.Ok() && envelope.Root->IsObject() ? envelope.Root->Find("Payload") : nullptr;
    const auto* checksum = envelope.Ok() && envelope.Root->IsObject() ? envelope.Root->Find("Checksum") : nullptr;
    if (payload == nullptr || !payload->IsString() || checksum == nullptr || !checksum->IsString() ||
        Shared::PersonalProgressWire::Hash(*payload->AsString()) != *checksum->AsString()) {
        throw Foundation::InvalidDataError("Departure record checksum failed.");
    }
    PersonalDepartureEvidence evidence;
    if (!Mapping::RecordJson::TryReadObject(*payload->AsString(), evidence) || evidence.Version != 1 ||
        evidence.AccountId != _accountId || evidence.StoreKey.size() != 64) {
        throw Foundation::InvalidDataError("Departure record identity or version failed.");
    }
    return evidence;
}

void PersonalProgressStore::SaveGift(const std::optional<GiftJournal>& journal) {
    if (journal) GiftLedger::ValidateJournal(*journal, _accountId);
    auto contents = Held();
    const auto held = GiftLedger::ReadJournal(contents.Snapshot.Gift);
    // The same request may be saved again, for example with its response added, and null empties
    // the slot whatever it holds.
    if (journal && held && held->RequestId != journal->RequestId) throw InvalidOperationError("上一份礼包尚待确认");
    contents.Snapshot.Gift = GiftLedger::JournalValue(journal);
    Write(std::move(contents));
}

std::optional<GiftJournal> PersonalProgressStore::LoadGift() { return GiftLedger::ReadJournal(Held().Snapshot.Gift); }

bool PersonalProgressStore::SaveDepartureEvidence(const PersonalDepartureEvidence& evidence) {
    if (evidence.Version != 1 || evidence.AccountId != _accountId || evidence.StoreKey.size() != 64) {
        throw Foundation::ArgumentError("Invalid departure record.", "evidence");
    }
    Settle();
    // One record is kept at a time. The same store may replace its own, but another store's record
    // has to be resolved first; a damaged one makes this read throw, so it is not overwritten.
    if (const auto existing = ReadDeparture(); existing && existing->StoreKey != evidence.StoreKey) {
        throw InvalidOperationError("Previous store recovery is unresolved.");
    }
    const auto payload = Mapping::ToJsonText(evidence);
    Json::Writer writer;
    writer.BeginObject().Key("Payload").String(payload);
    writer.Key("Checksum").String(Shared::PersonalProgressWire::Hash(payload)).EndObject();
    const auto& text = writer.Text();
    // Measured on the whole envelope, as ReadDeparture applies the same limit to the file and
    // would refuse anything larger.
    if (text.size() > DepartureBudget) throw Foundation::InvalidDataError("Departure record exceeds budget.");
    const auto path = DepartureEvidencePath();
    const fs::path temporary(path.string() + ".tmp");
    // The new record is complete in the temporary file, and the old one copied to ".bak", before
    // the commit touches the real path. A failure earlier leaves the old record where it was.
    AtomicSaveFile::WriteVerified(temporary,
                                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (fs::exists(path)) AtomicSaveFile::Backup(path, fs::path(path.string() + ".bak"));
    AtomicSaveFile::Commit(temporary, path);
    const auto read = ReadDeparture();
    return read && Mapping::ToJsonText(*read) == payload;
}

void PersonalProgressStore::ResolveDepartureEvidence(const std::string& storeKey) {
    Settle();
    ResolveDeparture(storeKey);
}

// The record is read again when this runs, and one that is gone or names another store is left
// alone. A copy goes to ".bak" before the file is removed.
void PersonalProgressStore::ResolveDeparture(const std::string& storeKey) const {
    const auto evidence = ReadDeparture();
    if (!evidence || evidence->StoreKey != storeKey) return;
    const auto path = DepartureEvidencePath();
    AtomicSaveFile::Backup(path, fs::path(path.string() + ".bak"));
    fs::remove(path);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
