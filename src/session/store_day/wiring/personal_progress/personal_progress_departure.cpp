// Leaving the room with personal progress: the personal session is ended in the file (its pending operation
// folded in), and a departure the player cancels ("留在房间") lets the same session go on, so what the player earns
// afterwards is saved again. Also the legacy drone refund the host player's session opens with.

#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

PersonalProgressWiring::DepartureSafety PersonalProgressWiring::PreservePersonalDeparture() {
    if (!_store) {
        return DepartureSafety::Settled;
    }
    // The account's progress never entered this room (the store was not shown, no session was opened in its
    // file): the file is as the account left it.
    if (_account && !_loaded && !_loadFailed && !_sessionId) {
        return DepartureSafety::Settled;
    }
    _departurePending = true;
    _sessionClosed = true;
    if (_loadFailed || !_loaded) {
        return DepartureSafety::Unsafe;
    }
    _store->EndSession(std::string("departure"));
    _saveFailed = false;
    if (_journal) {
        _journal->Reload();
    }
    // An advert still on screen no longer counts as this player's advert time.
    _session.Services().AdShowing(false);
    return DepartureSafety::Settled;
}

bool PersonalProgressWiring::BeginPersonalDeparture(double now) {
    if (_departurePrepared) {
        return true;
    }
    if (_departurePending) {
        throw Foundation::InvalidOperationError(std::string(DepartureRunningText));
    }
    _departurePending = true;
    _departureStartedAt = now;
    const auto& claw = _session.Services();
    try {
        if (!ClientReady() || (!_imported && !claw.PlayingClaw())) {
            return FinishPersonalDeparture();
        }
        if (claw.PlayingClaw()) {
            claw.LeaveClaw();
        }
    } catch (...) {
        _departurePending = _departurePrepared;
        throw;
    }
    _retryAt = 0;  // the next save is not held back
    return false;
}

bool PersonalProgressWiring::PollPersonalDeparture(double now, bool cancelled) {
    if (_departurePrepared) {
        return true;
    }
    try {
        if (cancelled || now - _departureStartedAt >= DepartureSettleSeconds || !ClientReady()) {
            return FinishPersonalDeparture();
        }
        if (_loadFailed) {
            throw Foundation::IoError(std::string(DepartureNotLoadedText));
        }
        // The save below runs while the settlement is pending, which keeps new operations out meanwhile.
        SavePersonalProgress(now);
        return DepartureOutstanding() ? false : FinishPersonalDeparture();
    } catch (...) {
        _departurePending = _departurePrepared;
        throw;
    }
}

bool PersonalProgressWiring::DepartureOutstanding() {
    const auto local = LocalProgress();
    return _session.Services().PlayingClaw() || !local || (local->Coupons && !local->Coupons->ClawAttemptId.empty()) ||
           (_journal && _journal->Pending()) || _session.Services().CouponWorkPending() || _saveFailed ||
           _savedRevision != local->Revision;
}

bool PersonalProgressWiring::FinishPersonalDeparture() {
    if (PreservePersonalDeparture() == DepartureSafety::Unsafe) {
        throw Foundation::IoError(std::string(UnsafeDepartureText));
    }
    _departurePrepared = true;
    return true;
}

void PersonalProgressWiring::CancelPersonalDeparture() {
    _departurePending = false;
    _departurePrepared = false;
    if (!_sessionClosed) {
        return;
    }
    _sessionClosed = false;
    if (!_store || !_loaded || _loadFailed) {
        return;  // nothing was opened (the next tick opens a session) or the session failed for good
    }
    if (_imported || _importPayload || _importAcknowledged) {
        // The host holds (or is taking) the profile of this session: the file takes it back at the next save.
        _resumeInFile = true;
        _savedRevision.reset();
        return;
    }
    // Nothing reached the host yet: the next ready tick opens a new session and uploads it.
    _ready = false;
}

bool PersonalProgressWiring::ResumeSessionInFile(const Profile& local, double now) {
    if (!_sessionId || local.SessionId != _sessionId) {
        return false;  // the replica does not show this session's profile (yet)
    }
    try {
        auto snapshot = _store->Capture();
        if (snapshot.Profile.SessionId != local.SessionId) {
            // The departure ended the session in the file (kept there as a recovery copy); the host's profile of
            // the session, which descends from the one the file held before, becomes the file's again.
            Features::Personal::Storage::PersonalProgressContents contents;
            contents.Snapshot = std::move(snapshot);
            contents.Snapshot.Profile = local;
            _store->Write(std::move(contents));
            if (!_store->VerifyDurableContents()) {
                throw Foundation::IoError(std::string(UnsafeDepartureText));
            }
        }
    } catch (const std::exception& error) {
        if (!PersonalFileError(error)) {
            throw;
        }
        SaveFailedAt(now, error);
        return false;
    }
    _resumeInFile = false;
    if (_journal) {
        _journal->Reload();
    }
    return true;
}

std::int32_t PersonalProgressWiring::LegacyDroneRefund() const {
    const auto& router = _session.Router();
    const auto* ads = _session.Services().CouponReplica;
    // Only the host device's own player, who is the room's pinned authority player, brings the refund.
    if (_session.AuthorityServer() == nullptr || !router || ads == nullptr || _session.LocalPlayerId().empty() ||
        router->AuthorityPlayerId() != _session.LocalPlayerId()) {
        return 0;
    }
    return ads->Capture().LegacyDroneRefund;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
