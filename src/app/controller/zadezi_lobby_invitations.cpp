/*
 * Carries an invitation from the platform to a joined room, and sends the player's own invitations
 * out. CaptureIngress stores at most one pending invitation; Tick later lets it expire, holds it
 * back, asks the player or starts the join. A yes to the question joins nothing by itself: it
 * records the room the player agreed to leave, and a later Tick acts on it. The join, the friends
 * lookup and the question finish later, so they hold a weak reference to _alive and check it
 * before touching the object again.
 */
#include "app/controller/zadezi_lobby_invitations.hpp"

#include <cstddef>
#include <exception>
#include <optional>
#include <utility>

#include "online/rooms/contract/invite_inbox.hpp"
#include "online/zadezi/player_social_service.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;
using Runtime::ZadEziLobbyFlowState;

namespace {

// The lobby is on its way somewhere: an invitation waits until it arrives.
bool InvitationWaitsForFlow(ZadEziLobbyFlowState state) noexcept {
    // The states under default, Browsing and InRoom among them, let Tick go on to compare rooms.
    switch (state) {
        case ZadEziLobbyFlowState::LoggingIn:
        case ZadEziLobbyFlowState::Connecting:
        case ZadEziLobbyFlowState::EnteringRoom:
        case ZadEziLobbyFlowState::Synchronizing:
        case ZadEziLobbyFlowState::StartingGameplay:
        case ZadEziLobbyFlowState::Leaving:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Accepts a room id as the pending invitation, replacing an earlier one. A repeat of the last
// accepted room within the guard time is refused and does not renew the guard, which counts from
// the acceptance.
bool LobbyInvitationIntent::Receive(const std::string& roomId, double now) {
    if (!Networking::ZadEzi::ZadEziInviteInbox::IsValidRoomId(roomId)) return false;
    if (roomId == _lastRoom && now - _lastAt < DuplicateGuardSeconds) return false;
    RoomId = roomId;
    _lastRoom = roomId;
    _lastAt = now;
    _receivedAt = now;
    return true;
}

// Returns true once per invitation, since the room is cleared with it. At exactly ExpirySeconds
// the invitation is still valid.
bool LobbyInvitationIntent::Expire(double now) {
    if (!RoomId || now - _receivedAt <= ExpirySeconds) return false;
    RoomId.reset();
    return true;
}

ZadEziLobbyInvitations::ZadEziLobbyInvitations(IZadEziInvitationHost& host, std::function<double()> realTime)
    : _host(host), _realTime(std::move(realTime)) {
    // An empty function would otherwise fail much later, at the first read of the clock.
    if (!_realTime) throw Foundation::ArgumentNullError("realTime");
}

ZadEziLobbyInvitations::~ZadEziLobbyInvitations() = default;

bool ZadEziLobbyInvitations::Halted() const {
    return _disposed || _host.IsDisposed() || _host.IsClosing() || _host.IsLoggingOut() || _host.IsEndingPlaySession();
}

void ZadEziLobbyInvitations::CaptureIngress() {
    if (_disposed || _host.IsDisposed()) return;
    // Pumped before the closing check, so the platform is still served while closing, but no
    // invitation is taken from it then.
    _host.PumpPlatformIngress();
    if (_host.IsClosing()) return;
    _host.CheckPlayAccess();
    auto* platform = _host.Platform();
    std::string roomId;
    if (platform == nullptr || !platform->TryTakeInvitation(roomId)) return;
    // Taken and dropped while the player is leaving the account or the play-time session.
    if (_host.IsLoggingOut() || _host.IsEndingPlaySession()) return;
    // A newly accepted invitation voids an earlier consent, so the player is asked again. A
    // refused repeat leaves the consent alone.
    if (_intent.Receive(roomId, _realTime())) _confirmedRoom.reset();
}

void ZadEziLobbyInvitations::Tick() {
    if (!_host.IsAccountReady() || Halted()) return;
    // Checked ahead of the busy conditions below, so an invitation also runs out while its
    // question is open, and the question is then closed with it.
    if (_intent.Expire(_realTime())) {
        CloseConfirmation();
        _host.NotifyInvite(ExpiredMessage);
        return;
    }
    if (!_intent.RoomId || _joining || _confirmOpen || _host.IsTransitionInProgress() || _host.IsLobbyWorkRunning()) {
        return;
    }
    const std::string invited = *_intent.RoomId;
    if (const auto* snapshot = _host.LobbySnapshot()) {
        if (InvitationWaitsForFlow(snapshot->FlowState())) return;
        if (snapshot->RoomId() == invited) {
            // Already there.
            _intent.Clear();
            _confirmedRoom.reset();
            return;
        }
        // Being in no room, or in the one the player already agreed to leave, needs no question.
        if (!snapshot->RoomId().empty() && snapshot->RoomId() != _confirmedRoom) {
            // Set before the call, since Answer clears it: a host answering from inside
            // PresentConfirmation would otherwise leave it stuck at true.
            _confirmOpen = true;
            std::weak_ptr<int> alive = _alive;
            // Copies of what the question was about, so the answer can be checked against the
            // state at that later time.
            const std::string askedRoom = snapshot->RoomId();
            const double askedAt = _intent.ReceivedAt();
            const bool shown = _host.PresentConfirmation(snapshot->Role() == Runtime::ZadEziLobbyRole::Host,
                                                         [this, alive, askedRoom, invited, askedAt](bool accepted) {
                                                             if (!alive.expired())
                                                                 Answer(accepted, askedRoom, invited, askedAt);
                                                         });
            // Without a UI root to ask on, the question is asked again on a later tick (or the invitation expires).
            if (!shown) _confirmOpen = false;
            return;
        }
    }
    // Cleared before the join starts, so a later tick cannot start the same one again.
    _intent.Clear();
    _confirmedRoom.reset();
    _joinTask = JoinInvitationAsync(invited);
}

// Example: in room A and invited to B, a yes stores A as the confirmed room. The next free Tick
// finds the player still in A, skips the question and joins B.
void ZadEziLobbyInvitations::Answer(bool accepted, const std::string& askedRoom, const std::string& askedInvitation,
                                    double askedAt) {
    _confirmOpen = false;
    if (_disposed) return;
    if (!accepted) {
        _intent.Clear();
        return;
    }
    // The time of receipt tells a repeated invitation to the same room from the one the player was
    // asked about.
    const bool sameInvitation = _intent.RoomId == askedInvitation && _intent.ReceivedAt() == askedAt;
    const auto* snapshot = _host.LobbySnapshot();
    if (sameInvitation && snapshot != nullptr && snapshot->RoomId() == askedRoom) _confirmedRoom = askedRoom;
}

// Takes the id by value, because the coroutine outlives the caller's string.
Task<void> ZadEziLobbyInvitations::JoinInvitationAsync(std::string roomId) {
    std::weak_ptr<int> alive = _alive;
    _joining = true;
    try {
        if (_host.HasRuntime()) co_await _host.LeaveSessionAsync();
        if (alive.expired()) co_return;
        // Asked again because leaving takes time, and the player may have begun to log out or
        // close meanwhile.
        if (!_host.IsDisposed() && !_host.IsClosing() && !_host.IsLoggingOut()) {
            _host.EnterOnlineMode();
            co_await _host.StartGuestLobbyAsync(roomId);
        }
    } catch (...) {
        if (!alive.expired()) {
            _host.LogWarning("[Invitation] Join failed: " + Ui::FullErrorTypeName(std::current_exception()));
            _host.NotifyInvite(JoinFailedMessage);
        }
    }
    if (alive.expired()) co_return;
    // Reached after a failure as well; left at true, the flag would keep Tick from handling
    // further invitations.
    _joining = false;
    RaiseStateChanged();
}

bool ZadEziLobbyInvitations::CanInviteFriends() const {
    if (_disposed || _host.IsDisposed() || _host.IsClosing() || _host.IsTransitionInProgress() || _joining) {
        return false;
    }
    if (!_host.HasNetwork() || _host.SessionMode() != GameSessionMode::Multiplayer || !_host.SupportsInvitations()) {
        return false;
    }
    const auto* snapshot = _host.LobbySnapshot();
    return snapshot != nullptr && snapshot->CanInviteFriends() && _host.Platform() != nullptr;
}

void ZadEziLobbyInvitations::InviteFriends() {
    const auto* snapshot = _host.LobbySnapshot();
    if (!CanInviteFriends()) {
        // A maximum of 0 or less does not count as full and gets the general message; 4 players of
        // 4 do.
        const bool full = snapshot != nullptr && snapshot->MaximumPlayers() > 0 &&
                          static_cast<std::int64_t>(snapshot->Players().size()) >= snapshot->MaximumPlayers();
        _host.NotifyInvite(full ? RoomFullMessage : CannotInviteMessage);
        return;
    }
    const double now = _realTime();
    // A repeated press inside the interval is ignored without a notice. The interval runs from the
    // attempt, whatever comes of it.
    if (now < _nextInviteAt) return;
    _nextInviteAt = now + InviteIntervalSeconds;
    // Null when the platform has no friends directory; the invitation then goes out without
    // looking at the friends first.
    auto* friends = dynamic_cast<Networking::Platform::IOnlineFriendsDirectory*>(_host.Platform());
    const std::string account = snapshot->Account() ? snapshot->Account()->OpenId() : std::string();
    if (friends != nullptr && !account.empty()) {
        _inviteTask = InviteKnownFriendsAsync(*friends, account, snapshot->RoomId());
        return;
    }
    SendInvite(snapshot->RoomId());
}

Task<void> ZadEziLobbyInvitations::InviteKnownFriendsAsync(Networking::Platform::IOnlineFriendsDirectory& friends,
                                                           std::string account, std::string roomId) {
    std::weak_ptr<int> alive = _alive;
    std::optional<std::size_t> count;
    const char* refusal = nullptr;
    try {
        count = (co_await friends.GetFriendsAsync(account)).FriendCount();
    } catch (const Networking::Platform::FriendsAuthorizationRequiredException&) {
        refusal = Networking::ZadEzi::ZadEziPlayerSocialService::AuthorizationMessage;
    } catch (...) {
        // Not known (unavailable, timed out): the platform's invitation answers for itself.
    }
    if (alive.expired() || Halted()) co_return;
    // An empty count means unknown and does not equal zero, so just a known empty list stops the
    // invitation.
    if (refusal == nullptr && count == std::size_t{0}) refusal = NoFriendsMessage;
    if (refusal != nullptr) {
        _host.NotifyInvite(refusal);
        co_return;
    }
    // The room may have changed while the list loaded.
    const auto* snapshot = _host.LobbySnapshot();
    if (!CanInviteFriends() || snapshot == nullptr || snapshot->RoomId() != roomId) {
        _host.NotifyInvite(CannotInviteMessage);
        co_return;
    }
    SendInvite(roomId);
}

void ZadEziLobbyInvitations::SendInvite(const std::string& roomId) {
    std::string message;
    try {
        message = _host.Platform()->Invite(roomId);
    } catch (...) {
        _host.LogWarning("[Invitation] Invite failed: " + Ui::FullErrorTypeName(std::current_exception()));
        message = CannotInviteMessage;
    }
    // An empty message from the platform means there is nothing to tell the player.
    if (!message.empty()) _host.NotifyInvite(message);
}

void ZadEziLobbyInvitations::CloseConfirmation() {
    if (_confirmOpen) _host.CloseConfirmation();
    _confirmOpen = false;
    _confirmedRoom.reset();
}

void ZadEziLobbyInvitations::RaiseStateChanged() {
    if (!_disposed) _stateChanged->Raise();
}

void ZadEziLobbyInvitations::Dispose() {
    if (_disposed) return;
    // Closed while the flag is still down; an answer that arrives after the flag is set changes
    // nothing beyond _confirmOpen.
    CloseConfirmation();
    _intent.Clear();
    _disposed = true;
    // A fresh event drops the subscribers, so none is held on to after disposal.
    _stateChanged = std::make_unique<Foundation::Event<>>();
}

}  // namespace Quorvane::Pellowick::App::Controller
