/*
 * Opening a card is spread over ticks: Open only records a target, and OnTick does the work. In
 * TransportIngress, CollectResults settles a finished, expired or closed card; in Presentation,
 * OpenPending first reports a stored failure and then may start one request. Capture reads the
 * same state through Busy, so every row is marked busy while a card is wanted, loading or shown.
 * The _liveness flags are shared with the check handed to the service, so closing or suspending
 * also reaches a request under way.
 */
#include "app/directory/zadezi_room_social_binding.hpp"

#include <exception>
#include <utility>

#include "app/services/zadezi_game_adapters.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Directory {

using Features::RoomPlayers::Shared::RoomPlayerAvatarUrl;
using Features::RoomPlayers::Shared::RoomPlayerInfo;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Runtime::ZadEziLobbyFlowState;
using Runtime::ZadEziLobbySnapshot;

namespace {

std::unique_ptr<Services::IGamePlayerSocialService> WrapZadEziSocial(
    std::unique_ptr<Networking::ZadEzi::ZadEziPlayerSocialService> service) {
    // Null stays null, because the binding tests _service to decide whether profiles exist; an
    // adapter around nothing would pass that test.
    if (!service) {
        return nullptr;
    }
    return std::make_unique<Services::ZadEziGameSocial>(std::move(service));
}

const std::string& LocalOpenId(const ZadEziLobbySnapshot& snapshot) {
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no account.
    static const std::string none;
    return snapshot.Account() ? snapshot.Account()->OpenId() : none;
}

}  // namespace

ZadEziRoomSocialBinding::ZadEziRoomSocialBinding(SnapshotSource snapshot, FailureCallback notify,
                                                 std::unique_ptr<Services::IGamePlayerSocialService> service,
                                                 ClockPointer clock)
    : RuntimeModuleBase(DefaultModuleId, RuntimePhaseMask::TransportIngress | RuntimePhaseMask::Presentation),
      _snapshot(std::move(snapshot)),
      _notify(std::move(notify)),
      _service(std::move(service)),
      _clock(clock ? std::move(clock) : std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>()) {}

ZadEziRoomSocialBinding::ZadEziRoomSocialBinding(SnapshotSource snapshot, FailureCallback notify,
                                                 std::unique_ptr<Networking::ZadEzi::ZadEziPlayerSocialService> service,
                                                 ClockPointer clock)
    : ZadEziRoomSocialBinding(std::move(snapshot), std::move(notify), WrapZadEziSocial(std::move(service)),
                              std::move(clock)) {}

std::shared_ptr<const ZadEziLobbySnapshot> ZadEziRoomSocialBinding::CurrentSnapshot() const {
    return _snapshot ? _snapshot() : nullptr;
}

bool ZadEziRoomSocialBinding::Busy() const noexcept {
    // Covers the three stages of a card: waiting for a tick, in flight, and shown.
    return _pendingTarget.has_value() || _profileTask.has_value() || _profileOpen;
}

std::vector<RoomPlayerInfo> ZadEziRoomSocialBinding::Capture() const {
    std::vector<RoomPlayerInfo> roster;
    // Holding this pointer keeps the players and the localOpenId reference alive for the whole
    // loop, even if the source moves on to a newer snapshot.
    const auto snapshot = CurrentSnapshot();
    if (!snapshot) {
        return roster;
    }
    const auto& localOpenId = LocalOpenId(*snapshot);
    const bool busy = Busy();
    roster.reserve(snapshot->Players().size());
    for (const auto& player : snapshot->Players()) {
        RoomPlayerInfo row;
        row.PlayerId = player.PlayerId();
        row.DisplayName = player.DisplayName();
        row.AvatarUrl = RoomPlayerAvatarUrl::Normalize(player.AvatarUrl());
        row.IsOnline = player.IsOnline();
        row.NetworkStatus = player.IsOnline() ? OnlineStatus : OfflineStatus;
        // The last comparison catches an entry that is not flagged local but carries the local
        // account's open id.
        row.HasSocialProfile = _service != nullptr && !player.IsLocal() &&
                               _service->IsValidIdentity(player.SocialOpenId()) &&
                               player.SocialOpenId() != localOpenId;
        row.SocialBusy = busy;
        roster.push_back(std::move(row));
    }
    return roster;
}

void ZadEziRoomSocialBinding::Open(const std::string& playerId) {
    // A refused tap is dropped, not queued. _nextOpenAt counts from the start of a request: one
    // started at 5.1 s refuses taps until 6.1 s.
    if (_liveness->Closed || !_service || Busy() || _clock->ElapsedSeconds() < _nextOpenAt) {
        return;
    }
    _pendingTarget = playerId;
}

void ZadEziRoomSocialBinding::Refresh() {
    // While a request is running its card may still appear, so the flag is left alone.
    if (!_liveness->Closed && _service && !_profileTask) {
        _profileOpen = false;
    }
}

void ZadEziRoomSocialBinding::OnTick(RuntimePhase phase, const Foundation::Lifecycle::RuntimeTickContext&) {
    if (_liveness->Closed || !_service) {
        return;
    }
    if (phase == RuntimePhase::TransportIngress) {
        CollectResults();
    } else if (phase == RuntimePhase::Presentation) {
        OpenPending();
    }
}

void ZadEziRoomSocialBinding::CollectResults() {
    // Only the shown flag falls here; a request still running keeps Busy true through
    // _profileTask.
    if (_resumeRequested) {
        _resumeRequested = false;
        _profileOpen = false;
    }
    if (_profileTask && _profileTask->IsCompleted()) {
        // The slot is emptied before Result, which may throw, so a failed request cannot keep the
        // buttons busy. A returned text is a failure; no text leaves _profileOpen set until the
        // card is closed or forgotten.
        const auto task = std::move(*_profileTask);
        _profileTask.reset();
        try {
            _failure = task.Result();
        } catch (const std::exception&) {
            _failure = RequestFailedMessage;
        }
        if (_failure) {
            _profileOpen = false;
        }
    } else if (_profileTask && _clock->ElapsedSeconds() - _profileStartedAt >= RequestTimeoutSeconds) {
        // Given up: the request keeps running and its late result is dropped with the task.
        _profileTask.reset();
        _profileOpen = false;
    }
    // Polled after the task, so a card that was both shown and closed since the last tick ends as
    // closed.
    if (_service->TakeClosed()) {
        _profileOpen = false;
    }
    // Read last, so a service error replaces a request failure from the same tick and a single
    // text is reported.
    if (auto error = _service->TakeError()) {
        _failure = std::move(error);
        _profileOpen = false;
    }
}

void ZadEziRoomSocialBinding::OpenPending() {
    // The text is taken out before the callback runs, so it cannot be delivered twice. This comes
    // before the suspension test, so failures are reported even then.
    if (auto failure = std::exchange(_failure, std::nullopt)) {
        if (_notify) {
            _notify(*failure);
        }
    }
    if (_liveness->Suspended || _profileTask || _profileOpen || !_pendingTarget) {
        return;
    }
    const auto snapshot = CurrentSnapshot();
    // Returning here keeps _pendingTarget, so the tap waits for gameplay.
    if (!snapshot || snapshot->FlowState() != ZadEziLobbyFlowState::Gameplay) {
        return;
    }
    const std::string target = std::exchange(_pendingTarget, std::nullopt).value();
    const Runtime::ZadEziLobbyPlayerSnapshot* member = nullptr;
    for (const auto& player : snapshot->Players()) {
        if (player.PlayerId() == target && !player.IsLocal()) {
            member = &player;
            break;
        }
    }
    if (member == nullptr) {
        // This tick's report has already passed, so the text goes out at the next Presentation
        // tick.
        _failure = LeftRoomMessage;
        return;
    }
    _profileOpen = true;
    _nextOpenAt = _clock->ElapsedSeconds() + OpenIntervalSeconds;
    // CollectResults measures from here: a request started at 5.1 s and still incomplete is given
    // up at the first ingress from 35.1 s on.
    _profileStartedAt = _clock->ElapsedSeconds();
    const std::string ownerOpenId = LocalOpenId(*snapshot);
    const std::string targetOpenId = member->SocialOpenId();
    // Captures copies and no this pointer, and reads a fresh snapshot on every call. Matching the
    // open id as well rejects a player id that now belongs to another account.
    std::function<bool()> stillCurrent = [liveness = _liveness, source = _snapshot, roomId = snapshot->RoomId(),
                                          ownerOpenId, target, targetOpenId] {
        if (liveness->Closed || liveness->Suspended || !source) {
            return false;
        }
        const auto now = source();
        if (!now || now->FlowState() != ZadEziLobbyFlowState::Gameplay || now->RoomId() != roomId ||
            LocalOpenId(*now) != ownerOpenId) {
            return false;
        }
        for (const auto& player : now->Players()) {
            if (player.PlayerId() == target && player.SocialOpenId() == targetOpenId) {
                return true;
            }
        }
        return false;
    };
    try {
        _profileTask = _service->ShowProfileAsync(ownerOpenId, targetOpenId, std::move(stillCurrent));
    } catch (const std::exception&) {
        // Undoes the flag set before the call. _nextOpenAt stays, so the interval also holds after
        // a failed start.
        _profileOpen = false;
        _failure = RequestFailedMessage;
    }
}

void ZadEziRoomSocialBinding::Close() {
    if (_liveness->Closed) {
        return;
    }
    // Set before Dispose, so the check already answers false if it is consulted during disposal.
    // It also makes a stop followed by a dispose release the service once.
    _liveness->Closed = true;
    _pendingTarget.reset();
    if (_service) {
        _service->Dispose();
    }
}

void ZadEziRoomSocialBinding::OnStop(Foundation::Lifecycle::RuntimeStopReason) { Close(); }

void ZadEziRoomSocialBinding::OnDispose() { Close(); }

void ZadEziRoomSocialBinding::OnApplicationSuspending() {
    // A running request is kept, but its check answers false until the application resumes.
    _pendingTarget.reset();
    _liveness->Suspended = true;
}

void ZadEziRoomSocialBinding::OnApplicationResumed() {
    _liveness->Suspended = false;
    _resumeRequested = true;
}

}  // namespace Quorvane::Pellowick::App::Directory
