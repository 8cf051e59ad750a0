// The local player's side of personal progress: the personal session in the personal file, the upload in pieces
// and the import, the projections into the wardrobe and coupon replicas, the write-back of the replicated profile
// with its announcements, the staged operation's resends and the departure.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>
#include <typeinfo>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/claw/shared/claw_wire.hpp"
#include "features/personal/client/wardrobe_replica.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Mapping = Networking::Protocol::Mapping;
namespace Personal = Features::Personal;
using Pellowick::Client::Commands::ClientCommandCompletion;
using Personal::Shared::PersonalProgressWire;

namespace {

// A claw grab's journalled start (command 298) that may have reached an earlier connection is resolved in its store
// (ResolveStart with the store's key), never sent again as a new start.
Personal::Sync::PersonalOperationJournal::Resolution ClawStartResolution() {
    return {[](const Personal::Storage::PendingPersonalOperation& operation) {
                return Features::Lottery::Shared::ClawResolveStartPayload(operation.Payload, operation.StoreKey);
            },
            std::string(Features::Lottery::Shared::ClawWire::PendingStartReason)};
}

// Recognises a missing file only from a filesystem_error; other error types get the general
// failure text in FailLoad.
bool IsMissingFile(const std::exception& error) {
    const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    return fs != nullptr && fs->code() == std::errc::no_such_file_or_directory;
}

// Writes cents as yuan with no needless zeros: 1200 gives "12", 1250 gives "12.5" and 1205 gives
// "12.05". The caller passes amounts above zero.
std::string Yuan(std::int64_t cents) {
    char text[48];
    const auto whole = cents / 100;
    const auto rest = cents % 100;
    if (rest == 0) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(whole));
    } else if (rest % 10 == 0) {
        std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(whole), static_cast<long long>(rest / 10));
    } else {
        std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(whole), static_cast<long long>(rest));
    }
    return text;
}

// Tier 3 gives three stars; zero or less gives an empty string.
std::string Stars(std::int32_t tier) {
    std::string stars;
    for (std::int32_t i = 0; i < tier; ++i) {
        stars += "\u2605";
    }
    return stars;
}

}  // namespace

// Sorts out the errors that count as a failed personal file or session. The catch blocks here turn
// these into a tip and a failed state, and rethrow whatever else they caught.
bool PersonalProgressWiring::PersonalFileError(const std::exception& error) {
    return dynamic_cast<const Foundation::IoError*>(&error) != nullptr ||
           dynamic_cast<const Foundation::InvalidDataError*>(&error) != nullptr ||
           dynamic_cast<const Foundation::ArgumentError*>(&error) != nullptr ||
           dynamic_cast<const Foundation::InvalidOperationError*>(&error) != nullptr ||
           dynamic_cast<const Personal::Storage::PersonalProgressCompatibilityError*>(&error) != nullptr ||
           dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr;
}

// False when no callback is set. Tick asks this on a lost connection to decide whether the session
// id is kept.
bool PersonalProgressWiring::CanContinueLiveHostCoupon() const {
    const auto& services = _session.Services();
    return services.LiveCouponContinues && services.LiveCouponContinues(services.RoundTickets());
}

// ---- Launcher ---------------------------------------------------------------------------------------------------

void PersonalProgressWiring::ConfigurePersonalDirectory(
    std::filesystem::path directory, std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection) {
    _directory = std::move(directory);
    _protection = std::move(protection);
}

void PersonalProgressWiring::ConfigurePersonalStore(std::shared_ptr<Store> store) {
    // Once a profile has been imported, the session is tied to the store it came from, so the
    // store can no longer be exchanged.
    if (_imported) {
        throw Foundation::InvalidOperationError(std::string(LiveStoreText));
    }
    _store = std::move(store);
    // The journal was built on the previous store; Tick makes a new one for the store set here.
    _journal.reset();
}

void PersonalProgressWiring::ConfigureAccountPersonalStore(
    std::shared_ptr<Personal::Sync::PersonalProgressService> service) {
    if (_imported) {
        throw Foundation::InvalidOperationError(std::string(LiveStoreText));
    }
    _account = std::move(service);
    // The pointer leads to the service's own store but shares ownership of the service, so the
    // service lives at least as long as _store does.
    _store = _account ? std::shared_ptr<Store>(_account, &_account->Store()) : nullptr;
    _journal.reset();
}

void PersonalProgressWiring::ConfigureCareerStoreKey(const std::string& key) {
    // An empty key is ignored and leaves the key set earlier in force.
    if (key.empty()) {
        return;
    }
    if (_authority) {
        _authority->ConfigureStoreKey(key);
    }
    _careerStoreKey = key;
}

// ---- The per-frame step -----------------------------------------------------------------------------------------

std::optional<PersonalProgressWiring::Profile> PersonalProgressWiring::LocalProgress() const {
    // Hands out a copy that stays valid when the replica changes. FindLocalProgress saves the
    // copy, but what it points to belongs to the replica.
    const auto* profile = FindLocalProgress();
    return profile != nullptr ? std::optional(*profile) : std::nullopt;
}

const PersonalProgressWiring::Profile* PersonalProgressWiring::FindLocalProgress() const {
    if (!_replica->IsReady() || _session.LocalPlayerId().empty()) {
        return nullptr;
    }
    return _replica->FindProfile(_session.LocalPlayerId());
}

// One true condition is enough to hold back new personal operations. TrainCareer refuses on it and
// CareerDisplay shows it as a reason.
bool PersonalProgressWiring::PersonalBusy() const {
    return _sessionClosed || _departurePending || !_imported || _loadFailed || _saveFailed ||
           (_journal && _journal->Pending()) || !ClientReady();
}

// Brings the personal session forward by as much as the current state allows: store, journal,
// session, upload, save, resend. Each stage returns early until the one before it is done, so the
// order of the blocks is the order of the session's life.
void PersonalProgressWiring::Tick(double now) {
    // Does not go backwards. StagePersonalIntent has no time argument and uses this value instead.
    _now = std::max(_now, now);
    if (_sessionClosed || !HasRules() || _session.Client() == nullptr) {
        return;
    }
    // With an account, nothing starts before its service is ready and in the room.
    if (_account && !(_account->Ready() && _account->InRoom())) {
        return;
    }
    // One store checkpoint per personal revision of the host.
    const auto& request = _session.RewardedAdsCheckpoint();
    // The revision is noted together with the request, so further ticks at the same revision do
    // not ask again. While no callback is set nothing is noted, and the request is made once there
    // is one.
    if (_authority && request && _checkpointRevision != _authority->Revision()) {
        _checkpointRevision = _authority->Revision();
        ++_checkpointRequests;
        request();
    }
    if (!ClientReady() || !_replica->IsReady()) {
        if (_journal) {
            _journal->MarkDisconnected();  // a claw start journalled now may have reached this connection
        }
        // Without the id, Completed ignores late results and StagePersonalIntent refuses. It is
        // kept while a live coupon of the host can go on.
        if (!CanContinueLiveHostCoupon()) {
            _sessionId.reset();
        }
        _ready = false;
        return;
    }
    // The first ready tick after a loss starts over, with a new session and a new upload.
    if (!_ready) {
        ResetForNewSession();
    }
    // Runs before the load check, so the wardrobe and coupon replicas keep following the host even
    // when this player's own file could not be loaded.
    Project();
    if (_loadFailed) {
        return;
    }
    if (!_store && _directory) {
        try {
            // Its files are written on a worker of its own, off the frame; the store waits for it when dropped.
            _store = std::make_shared<Store>(*_directory / "PersonalProgress", _session.LocalPlayerId(), _wardrobeRules,
                                             _careerRow, Store::BeforeReplace{}, _session.LocalPlayerId(), _protection,
                                             std::make_shared<Personal::Storage::PersonalFileWorker>());
        } catch (const std::exception& error) {
            if (!PersonalFileError(error)) {
                throw;
            }
            FailLoad(ReadStep, error);
            return;
        }
    }
    if (!_store) {
        return;  // no personal file on this device: the store runs without a personal session
    }
    // Built once per store. Its submit callback answers false while there is no composition or
    // client.
    if (!_journal) {
        _journal = std::make_unique<Personal::Sync::PersonalOperationJournal>(
            *_store, [this](std::uint16_t type, std::uint16_t schema, const std::string& payload) {
                const auto* composition = _session.Composition();
                return composition != nullptr && composition->Client() &&
                       composition->Client()->TrySubmitIntent({type, schema, payload});
            },
            [this](std::string_view text) { Tip(text, Ui::UiTipKind::Warning); });
        _journal->SetResolution(Features::Lottery::Shared::ClawWire::Command, ClawStartResolution());
    }
    if (!_loaded) {
        OpenSession();
        // OpenSession leaves _loaded empty when it fails, and nothing may be uploaded then.
        if (!_loaded) {
            return;
        }
    }
    ImportAndUpload(now);
    if (!_imported || _loadFailed) {
        return;
    }
    // Saving comes before the resend, because a saved profile can settle the pending operation and
    // then there is nothing left to send.
    SavePersonalProgress(now);
    if (_journal && _journal->Pending() && !_saveFailed) {
        TickOtherStoreOperation(now);
        _journal->Tick(now, _careerStoreKey);
    }
}

// Needs a pending operation, which Tick has checked. Reminds the player, at most once per
// OtherStoreNoticeSeconds, that the operation belongs to another store.
void PersonalProgressWiring::TickOtherStoreOperation(double now) {
    const auto& pending = _journal->Pending();
    if (pending->StoreKey == _careerStoreKey || now < _otherStoreNoticeAt) {
        return;
    }
    _otherStoreNoticeAt = now + OtherStoreNoticeSeconds;
    Tip(OtherStoreOperationText, Ui::UiTipKind::Warning);
}

// Forgets the loaded profile and the whole upload, so that Tick opens the session again.
// _loadFailed is left alone: a failed load outlasts a reconnect.
void PersonalProgressWiring::ResetForNewSession() {
    _loaded.reset();
    _importPayload.reset();
    _chunkPayload.reset();
    _chunks.clear();
    _uploadId.clear();
    _imported = false;
    _importAcknowledged = false;
    _couponImported = false;
    _chunkIndex = 0;
    // Makes the next Project call copy the profiles again, unless the replica stands at this very
    // revision.
    _projectionRevision = 0xFFFF'FFFFu;
    _ready = true;
}

// Copies the wardrobe and coupon parts of all players' profiles into their own replicas, once per
// revision. A profile that lacks a part is left out of that list.
void PersonalProgressWiring::Project() {
    if (_replica->Revision() == _projectionRevision) {
        return;
    }
    const auto state = _replica->Capture();
    std::vector<Personal::Shared::PersonalWardrobeProfile> wardrobes;
    std::vector<Personal::Shared::AdCouponProfile> coupons;
    for (const auto& profile : state.Profiles) {
        if (profile.Wardrobe) {
            wardrobes.push_back(*profile.Wardrobe);
        }
        if (profile.Coupons) {
            coupons.push_back(*profile.Coupons);
        }
    }
    if (auto* wardrobe = _session.Services().WardrobeReplica) {
        wardrobe->SynchronizePersonalProfiles(wardrobes, {});
    }
    if (auto* ads = _session.Services().CouponReplica) {
        ads->SynchronizePersonalProfiles(coupons);
    }
    // Takes the revision of the captured state, the one whose profiles were really handed on.
    _projectionRevision = state.Revision;
}

// _loadFailed ends each later Tick right after the projection and keeps PersonalBusy true, so the
// player can start no personal operation.
void PersonalProgressWiring::FailLoad(std::string_view step, const std::exception& error) {
    _loadFailed = true;
    _couponLoadFailed = true;
    _session.LogWarning("[PersonalSave] Session initialization or sync failed (" + std::string(step) +
                        "): " + error.what());
    if (IsMissingFile(error)) {
        Tip(MissingFileText, Ui::UiTipKind::Error);
    } else {
        Tip(std::string(step) + std::string(FailedSuffix) + error.what(), Ui::UiTipKind::Error);
    }
}

void PersonalProgressWiring::OpenSession() {
    // Names the phase under way for the message in FailLoad; it moves on once the file has been
    // read.
    std::string_view step = ReadStep;
    try {
        const auto refund = LegacyDroneRefund();
        _journal->Reload();
        // The file is read beforehand only when there is a refund, to learn the balance it starts
        // from. With 10 coupons and a refund of 3, a balance of 13 afterwards is announced and one
        // of 10 is not.
        const auto before = refund >= 1 ? _store->Load().Coupons : std::nullopt;
        const auto balanceBefore = before ? before->Balance : 0;
        step = OpenStep;
        _loaded = _store->BeginSession(_careerStoreKey, refund);
        // Only a refund the file credited now is announced (one already credited for this store shows nothing).
        if (refund >= 1 && _loaded->Coupons && _loaded->Coupons->Balance == balanceBefore + refund) {
            Tip(std::string(DroneRefundPrefix) + std::to_string(refund) + std::string(DroneRefundSuffix),
                Ui::UiTipKind::Success);
        }
        _sessionId = _loaded->SessionId;
        // The first save is compared with what the file held, so the player is told just of what
        // changed since.
        _presented = _loaded;
        // Read again, since BeginSession has just worked on the same store.
        _journal->Reload();
    } catch (const std::exception& error) {
        _loaded.reset();
        if (!PersonalFileError(error)) {
            throw;
        }
        FailLoad(step, error);
    }
}

// Takes one step per call. With three pieces it sends the first, waits for Completed to confirm
// it, sends the second and then the third in the same way, then asks for the import and waits for
// the replica to show the result.
void PersonalProgressWiring::ImportAndUpload(double now) {
    try {
        // Checked even after the import, so a store of another player ends in a failed load before
        // anything is saved to it.
        if (_store->PlayerId() != _session.LocalPlayerId()) {
            throw Foundation::InvalidOperationError(std::string(IdentityText));
        }
        if (_imported) {
            return;
        }
        // The acknowledgement alone is not enough. With a baseline of 7 the replica must reach 8
        // or more and hold a local profile, or an older state could be taken for the imported one.
        if (_importAcknowledged && _replica->Revision() > _importBaseline && LocalProgress()) {
            _importPayload.reset();
            _imported = true;
            _couponImported = true;
            return;
        }
        // _importPayload stays set after the acknowledgement too, which keeps a second import from
        // being sent while the replica catches up.
        if (_importPayload || now < _retryAt) {
            return;
        }
        // Encoded once per session; a refused piece is tried again from the same list and under
        // the same upload id.
        if (_chunks.empty()) {
            _uploadId = Crypto::NewGuidHex();
            std::transform(_uploadId.begin(), _uploadId.end(), _uploadId.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            _chunks = PersonalUploadChunks(Personal::Shared::PersonalProgressCodec::Encode(_store->Load()), _uploadId);
            _chunkIndex = 0;
        }
        if (_chunkIndex < _chunks.size()) {
            if (_chunkPayload) {
                return;  // one piece in flight
            }
            // Kept as the exact text, because Completed matches the result against it. When the
            // submission is refused it is dropped again, or the check above would wait for an
            // answer that cannot come.
            _chunkPayload = Mapping::RecordJson::Write(_chunks[_chunkIndex]);
            if (!Submit(PersonalProgressWire::Chunk, *_chunkPayload)) {
                _chunkPayload.reset();
                _retryAt = now + RefusedIntentRetrySeconds;
            }
            return;
        }
        // Taken before the request goes out, so that a change caused by the import is sure to
        // count as newer.
        _importBaseline = _replica->Revision();
        Personal::Shared::PersonalProgressRequest request;
        request.SessionId = _sessionId;
        // The same id the pieces were made with, which ties this request to them.
        request.RequestId = _uploadId;
        _importPayload = Mapping::RecordJson::Write(request);
        if (!Submit(PersonalProgressWire::Import, *_importPayload)) {
            _importPayload.reset();
            _retryAt = now + RefusedIntentRetrySeconds;
        }
    } catch (const std::exception& error) {
        if (!PersonalFileError(error)) {
            throw;
        }
        FailLoad(ImportStep, error);
    }
}

// Matches a result by command type and exact payload, so an answer to an earlier upload does not
// move the current one. Whatever is not part of the upload goes to the journal.
void PersonalProgressWiring::Completed(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (_sessionClosed || !_sessionId) {
        return;
    }
    const auto type = result.Command.CommandTypeId;
    const bool rejected = result.Completion == ClientCommandCompletion::Rejected;
    if (type == PersonalProgressWire::Chunk && _chunkPayload && result.Command.Payload == *_chunkPayload) {
        // Frees the slot for the next piece. The index moves on only when the piece was accepted,
        // and the next Tick sends what it points to.
        _chunkPayload.reset();
        if (rejected) {
            _loadFailed = true;
            Tip(result.Result.Reason, Ui::UiTipKind::Error);
        } else {
            ++_chunkIndex;
        }
        return;
    }
    if (type == PersonalProgressWire::Import && _importPayload && result.Command.Payload == *_importPayload) {
        if (rejected) {
            _loadFailed = true;
            Tip(result.Result.Reason, Ui::UiTipKind::Error);
        } else {
            // Just noted here; ImportAndUpload completes the import when the replica has moved on.
            _importAcknowledged = true;
        }
        return;
    }
    // A result that was not rejected is passed with code 0 and an empty reason.
    if (_journal && _journal->HandleResult(type, result.Command.Payload, rejected ? result.Result.ReasonCode : 0,
                                           rejected ? result.Result.Reason : std::string_view{})) {
        return;
    }
}

// Writes the operation to the journal and submits it. A false result does not tell whether it was
// journalled: the submission may have been refused or the file may have failed.
bool PersonalProgressWiring::StagePersonalIntent(std::uint16_t typeId, const std::string& requestId,
                                                 std::uint64_t sequence, const std::string& payload) {
    if (!_journal || _sessionClosed || !_sessionId) {
        return false;
    }
    Personal::Storage::PendingPersonalOperation operation;
    operation.CommandTypeId = typeId;
    operation.RequestId = requestId;
    operation.Payload = payload;
    operation.StoreKey = _careerStoreKey;
    operation.Sequence = sequence;
    try {
        return _journal->StageAndSubmit(operation, _now);
    } catch (const std::exception& error) {
        if (!PersonalFileError(error)) {
            throw;
        }
        // Personal operations wait (busy) until the next save, 3 s later, succeeds.
        _session.LogWarning(std::string("[PersonalSave] Staging failed: ") + error.what());
        // Hands recovery to the saving code: with this flag set the profile is written even at an
        // unchanged revision, and a successful write ends the busy state.
        _saveFailed = true;
        _retryAt = _now + SaveRetrySeconds;
        Tip(StagingFailedText, Ui::UiTipKind::Error);
        return false;
    }
}

// ---- Saving -----------------------------------------------------------------------------------------------------

bool PersonalProgressWiring::SavePersonalProgress(double now) {
    // The result is true when the file holds the replica's current revision, whether written now
    // or earlier, and false when nothing could be saved.
    if (!_store || _sessionClosed || !_imported) {
        return false;
    }
    // The revision is read in place first: the profile is copied only when there is something to save.
    if (!_replica->IsReady() || _session.LocalPlayerId().empty()) {
        return false;
    }
    const auto revision = _replica->ProfileRevision(_session.LocalPlayerId());
    if (!revision) {
        return false;
    }
    // An unchanged revision is enough to skip the write, except after a failure, where the write
    // itself is what clears the flag.
    if (_savedRevision == *revision && !_saveFailed) {
        return true;
    }
    if (_saveFailed && now < _retryAt) {
        return false;
    }
    const auto local = LocalProgress();
    if (!local) {
        return false;
    }
    // After a cancelled departure the session has to be put back into the file before its profile
    // can be saved there.
    if (_resumeInFile && !ResumeSessionInFile(*local, now)) {
        return false;
    }
    try {
        _store->Save(*local);
    } catch (const std::exception& error) {
        if (!PersonalFileError(error)) {
            throw;
        }
        SaveFailedAt(now, error);
        return false;
    }
    // Both fields change only after Save has returned, as DepartureOutstanding reads them to tell
    // whether the file is up to date.
    _saveFailed = false;
    _savedRevision = local->Revision;
    const auto before = _presented;
    _presented = local;
    PresentPersonalCommit(before, *local);
    if (_journal && _journal->Pending()) {
        // The saved profile may carry the staged operation's receipt.
        const auto pending = *_journal->Pending();
        // Reload may drop the operation, which is why a copy was taken first. If it is gone, or
        // another sequence has its place, it counts as confirmed and is announced.
        _journal->Reload();
        if (!_journal->Pending() || _journal->Pending()->Sequence != pending.Sequence) {
            AnnounceConfirmed(pending);
        }
    }
    return true;
}

// Shared by the save and by ResumeSessionInFile. Each failure moves the next attempt
// SaveRetrySeconds ahead.
void PersonalProgressWiring::SaveFailedAt(double now, const std::exception& error) {
    if (!_saveFailed) {
        // The first failure of a run is logged and shown; the retries are quiet.
        const auto* code = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
        // Errors that do not come from the file system are logged with code 0.
        _session.LogWarning(std::string("[PersonalSave] Write failed: ") + typeid(error).name() + "/" +
                            std::to_string(code != nullptr ? code->code().value() : 0) + " " + error.what());
        Tip(SaveFailedText, Ui::UiTipKind::Error);
    }
    _saveFailed = true;
    _retryAt = now + SaveRetrySeconds;
}

// Compares the profile just saved with the one presented before and shows a tip for each
// difference the player should know of. Without an earlier profile it stays silent, as everything
// would look new.
void PersonalProgressWiring::PresentPersonalCommit(const std::optional<Profile>& before, const Profile& after) {
    if (!before || !_careerRules) {
        return;
    }
    auto title = [this](const std::string& outfit, std::string_view fallback) {
        // OutfitTitle may be unset, and it may find no title or an empty one; the general word is
        // used in each of these cases.
        auto found = OutfitTitle ? OutfitTitle(outfit) : std::nullopt;
        return found && !found->empty() ? *found : std::string(fallback);
    };
    for (const auto& career : after.Careers) {
        const auto tier = _careerRules->GetTier(career.Experience);
        // Compares tiers and not experience, so a gain within a tier shows nothing, and a jump
        // from tier 1 to 3 gives a single tip with three stars.
        if (tier > _careerRules->GetTier(before->Experience(career.OutfitId))) {
            Tip(title(career.OutfitId, "职业") + "  " + Stars(tier), Ui::UiTipKind::Success);
        }
    }
    const auto& wardrobe = after.Wardrobe;
    const auto reward = wardrobe ? wardrobe->LastRewardId.value_or("") : std::string();
    const auto previousReward = before->Wardrobe ? before->Wardrobe->LastRewardId.value_or("") : std::string();
    // Goes by the reward's id and not its outfit, so winning the same outfit again under a new id
    // is announced too.
    if (!reward.empty() && reward != previousReward) {
        const auto name = title(wardrobe->LastRewardOutfitId.value_or(""), "服装");
        std::string text;
        // Experience for a duplicate is named before cash, and a reward with neither counts as
        // newly won. 1250 cents without experience reads "已拥有", the name, then "补偿 ¥12.5".
        if (wardrobe->LastDuplicateExperience >= 1) {
            text = name + " 培养 +" + std::to_string(wardrobe->LastDuplicateExperience) + " XP";
        } else if (wardrobe->LastDuplicateCashCents >= 1) {
            text = "已拥有 " + name;
        } else {
            text = "获得 " + name;
        }
        if (wardrobe->LastDuplicateCashCents > 0) {
            text += " · 补偿 ¥" + Yuan(wardrobe->LastDuplicateCashCents);
        }
        Tip(text, Ui::UiTipKind::Success);
    }
    // The notice stays in the profile from save to save, so it is shown only when its text
    // changes.
    if (!after.Notice.empty() && after.Notice != before->Notice) {
        Tip(after.Notice, Ui::UiTipKind::Warning);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
