/*
 * Passes player states and removals from the session router on to this channel's own events.
 * States from the authority and the local player's sent poses meet in HandleAuthorityState, so
 * listeners get both from one event. The set of removed players is shared by both paths: a removal
 * adds an id and is announced once, and a state from that id takes it out again. After Dispose the
 * calls do nothing or return empty results.
 */
#include "features/player/replication/player_ephemeral_channel.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/ephemeral_batch_protocol.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {

using Networking::Protocol::EphemeralMessage;

RouterPlayerEphemeralChannel::RouterPlayerEphemeralChannel(Networking::Multiplayer::MultiplayerSessionRouter* router)
    : _router(router),
      _stateReceived(std::make_shared<Foundation::Event<const EphemeralMessage&>>()),
      _playerRemoved(std::make_shared<Foundation::Event<const std::string&>>()) {
    // Tested before the subscriptions below, which are the first use of the router.
    if (router == nullptr) {
        throw Foundation::ArgumentNullError("router");
    }
    // The handlers capture this object, so Dispose, which the destructor also calls, must end the
    // subscriptions.
    _receivedSubscription = router->AuthorityEphemeralReceived().Subscribe(
        [this](const EphemeralMessage& state) { HandleAuthorityState(state); });
    // The authority sends nobody its own pose back; the pose this device handed to its transport stands in for
    // that echo (the bridge's name refresh waits for it).
    router->SuppressEphemeralEcho(PlayerPoseWireContract::StateTypeId);
    _sentSubscription = router->ClientEphemeralSent().Subscribe([this](const EphemeralMessage& sent) {
        if (sent.StateTypeId == PlayerPoseWireContract::StateTypeId && !_disposed) {
            // The sent message is const, and listeners tell players apart by entity id, so a copy
            // is given the local player's id.
            EphemeralMessage own = sent;
            own.EntityId = _router->LocalPlayerId();
            HandleAuthorityState(own);
        }
    });
    _removedSubscription = router->EphemeralPlayerRemoved().Subscribe(
        [this](const std::string& playerId) { NotifyPlayerRemoved(playerId); });
}

RouterPlayerEphemeralChannel::~RouterPlayerEphemeralChannel() { Dispose(); }

bool RouterPlayerEphemeralChannel::IsReady() const { return !_disposed && _router->CanExchangeEphemeral(); }

std::string RouterPlayerEphemeralChannel::LocalPlayerId() const {
    return _disposed ? std::string() : _router->LocalPlayerId();
}

bool RouterPlayerEphemeralChannel::TrySetLatestLocalState(const EphemeralMessage& state) {
    return !_disposed && _router->TrySetLatestClientEphemeral(state);
}

void RouterPlayerEphemeralChannel::NotifyPlayerRemoved(std::string_view playerId) {
    if (_disposed || Foundation::Text::IsNullOrWhiteSpace(playerId) ||
        !Networking::Protocol::EphemeralBatchProtocol::IsValidEntityId(playerId) ||
        playerId == _router->LocalPlayerId()) {
        return;
    }
    // Announces a removal once until the player is seen again. Two removals of "p2" raise one
    // event; after a state from "p2", the next removal raises another.
    if (!_removedPlayers.emplace(playerId).second) {
        return;
    }
    const std::string id(playerId);
    // The temporary shared pointer keeps the event alive while it is raised, because a handler may
    // call Dispose, which replaces the member.
    std::shared_ptr(_playerRemoved)->Raise(id);
}

void RouterPlayerEphemeralChannel::HandleAuthorityState(const EphemeralMessage& state) {
    if (_disposed) {
        return;
    }
    if (!Foundation::Text::IsNullOrWhiteSpace(state.EntityId)) {
        // Done before the event is raised, so a handler that reports the same player removed is
        // not ignored as a repeat.
        if (const auto found = _removedPlayers.find(state.EntityId); found != _removedPlayers.end()) {
            _removedPlayers.erase(found);
        }
    }
    // Held by a temporary for the same reason as the removal event.
    std::shared_ptr(_stateReceived)->Raise(state);
}

void RouterPlayerEphemeralChannel::Dispose() {
    if (_disposed) {
        return;
    }
    // Set first, so calls that arrive during the steps below return early.
    _disposed = true;
    _receivedSubscription.Reset();
    _removedSubscription.Reset();
    _sentSubscription.Reset();
    _removedPlayers.clear();
    // New events take the place of the old ones, which drops the old subscribers and keeps the
    // pointers non-null.
    _stateReceived = std::make_shared<Foundation::Event<const EphemeralMessage&>>();
    _playerRemoved = std::make_shared<Foundation::Event<const std::string&>>();
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication
