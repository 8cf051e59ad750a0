/*
 * Brings a handle back into its game after a reconnection and takes it out of the room at
 * shutdown. Resuming compares the current room with the one remembered from before and turns to
 * the router only when they describe the same game. Leaving is a polled coroutine that waits first
 * for the room to go and then for the session to come to rest, both against one deadline.
 */
#include <cmath>

#include "core/foundation/text.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "online/runtime/online_runtime_handle.hpp"

namespace Quorvane::Pellowick::Runtime::Online {

using Foundation::Text::IsNullOrWhiteSpace;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Networking::ZadEzi::ZadEziRoomInfo;
using Networking::ZadEzi::ZadEziTransportState;

bool OnlineRuntimeHandle::ResumeRecoveredRoom(const std::optional<ZadEziRoomInfo>& originalRoom,
                                              const std::string& originalPlayerId, bool replacement) {
    _thread.EnsureMainThread("ResumeRecoveredRoom");
    const auto& current = Rooms().Current();
    if (!current || !originalRoom) {
        return false;
    }
    // For a replacement the room ids are not compared, but only a host composition may go on;
    // otherwise the ids must match.
    if (replacement ? !_composition->IsHost() : current->RoomId() != originalRoom->RoomId()) {
        return false;
    }
    if (Session().LocalPlayerId() != originalPlayerId || current->OwnerPlayerId() != originalRoom->OwnerPlayerId() ||
        !IsAuthorityPeerOnline()) {
        return false;
    }
    auto& router = *_composition->Router();
    if (router.WasRemovedByAuthority() || router.HasCompatibilityFailure()) {
        return false;
    }
    const auto now = DecodeProperties(current->CustomProperties());
    const auto before = DecodeProperties(originalRoom->CustomProperties());
    if (!now || !before) {
        return false;
    }
    // Both sets of properties must agree on authority, session, epoch and visibility. Epoch 0 and
    // an empty session id are refused separately, since equality alone would accept two unset
    // values.
    const bool sameGame = now->AuthorityPlayerId == current->OwnerPlayerId() &&
                          now->AuthorityPlayerId == before->AuthorityPlayerId && now->SessionId == before->SessionId &&
                          now->AuthorityEpoch != 0 && now->AuthorityEpoch == before->AuthorityEpoch &&
                          now->PublicRoom == before->PublicRoom && now->FriendsRoom == before->FriendsRoom &&
                          !now->SessionId.empty() && IsCompatible(*now, Options());
    if (!sameGame) {
        return false;
    }
    if (!_composition->IsHost()) {
        router.BeginGuestHandshake(now->AuthorityPlayerId, now->SessionId, now->AuthorityEpoch);
        return true;
    }
    return current->OwnerPlayerId() == originalPlayerId && router.ResumeFrozenHostRoom(originalPlayerId, replacement);
}

Foundation::Threading::Task<void> OnlineRuntimeHandle::LeaveRoomAsync(double timeoutSeconds,
                                                                      Foundation::Threading::CancellationToken token) {
    _thread.EnsureMainThread("LeaveRoomAsync");
    // The negated comparison also catches NaN, for which the test above zero is false; the second
    // test refuses infinity.
    if (!(timeoutSeconds > 0.0) || !std::isfinite(timeoutSeconds)) {
        throw Foundation::ArgumentOutOfRangeError("timeout", timeoutSeconds, "The timeout must be positive.");
    }
    if (Foundation::Threading::Dispatcher::Current() == nullptr) {
        throw Foundation::InvalidOperationError("LeaveRoomAsync must run where a dispatcher is current.");
    }
    // This is a plain function, so the checks above throw at the call and not through the task. A
    // call at 10.0 s with a timeout of 2.0 gives the deadline 12.0 for both phases together.
    return RunLeave(_clock->ElapsedSeconds() + timeoutSeconds, std::move(token));
}

Foundation::Threading::Task<void> OnlineRuntimeHandle::RunLeave(double deadline,
                                                                Foundation::Threading::CancellationToken token) {
    auto* dispatcher = Foundation::Threading::Dispatcher::Current();
    const auto inRoom = [this] { return Rooms().Current().has_value(); };
    const auto beforeDeadline = [this, deadline] { return _clock->ElapsedSeconds() < deadline; };
    bool leaveQueued = false;
    bool disconnectQueued = false;
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;

    while (inRoom() && beforeDeadline()) {
        token.ThrowIfCancellationRequested();
        // A refused request leaves the flag false, so the next poll tries again; an accepted one
        // is not sent twice.
        if (!leaveQueued && !Session().HasActiveOperation()) {
            leaveQueued = Rooms().TryLeave(error);
        }
        co_await dispatcher->DelayAsync(LeavePollSeconds, token);
    }
    // The room decides and not the clock, so a leave that completes during the last delay still
    // counts.
    if (inRoom()) {
        throw Foundation::TimeoutError("Platform LeaveRoom did not finish before shutdown timeout.");
    }

    // A session that never connected or has faulted has nothing to disconnect, so these states end
    // the wait too.
    const auto atRest = [this] {
        const auto state = Session().State();
        return state == ZadEziTransportState::Created || state == ZadEziTransportState::Initialized ||
               state == ZadEziTransportState::Disconnected || state == ZadEziTransportState::Faulted;
    };
    while (!atRest() && beforeDeadline()) {
        token.ThrowIfCancellationRequested();
        if (!disconnectQueued && !Session().HasActiveOperation()) {
            // If no room was current at the start, one that appears during this phase is left
            // first, and the disconnect waits until it is gone.
            if (!inRoom()) {
                disconnectQueued = Session().TryDisconnect(error);
            } else if (!leaveQueued) {
                leaveQueued = Rooms().TryLeave(error);
            }
        }
        co_await dispatcher->DelayAsync(LeavePollSeconds, token);
    }
    if (!atRest()) {
        throw Foundation::TimeoutError("Platform Disconnect did not finish before shutdown timeout.");
    }
}

}  // namespace Quorvane::Pellowick::Runtime::Online
