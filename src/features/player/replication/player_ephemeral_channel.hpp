#pragma once

// A narrow view of the session router's ephemeral relay for the player feature: set the device's latest state,
// hear of each state the authority relays, hear that a player is gone, and read readiness and the local id.
// The authority never sends a player its own pose back; the channel reports each pose of this device that went
// to the transport as that device's own state instead.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/protocol/command_messages.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {
class MultiplayerSessionRouter;
}

namespace Quorvane::Pellowick::Features::Player::Replication {

class IPlayerEphemeralChannel {
public:
    virtual ~IPlayerEphemeralChannel() = default;

    // A state relayed by the authority.
    virtual Foundation::Event<const Networking::Protocol::EphemeralMessage&>& AuthorityStateReceived() = 0;
    virtual Foundation::Event<const std::string&>& PlayerRemoved() = 0;
    virtual bool IsReady() const = 0;
    virtual std::string LocalPlayerId() const = 0;
    // True when the state was accepted as the device's newest state of its type.
    virtual bool TrySetLatestLocalState(const Networking::Protocol::EphemeralMessage& state) = 0;
};

// The channel over a MultiplayerSessionRouter, which must outlive it (or its Dispose). Main thread only.
class RouterPlayerEphemeralChannel final : public IPlayerEphemeralChannel {
public:
    // ArgumentNullError ("router").
    explicit RouterPlayerEphemeralChannel(Networking::Multiplayer::MultiplayerSessionRouter* router);
    ~RouterPlayerEphemeralChannel() override;
    RouterPlayerEphemeralChannel(const RouterPlayerEphemeralChannel&) = delete;
    RouterPlayerEphemeralChannel& operator=(const RouterPlayerEphemeralChannel&) = delete;

    Foundation::Event<const Networking::Protocol::EphemeralMessage&>& AuthorityStateReceived() override {
        return *_stateReceived;
    }
    Foundation::Event<const std::string&>& PlayerRemoved() override { return *_playerRemoved; }
    // False once disposed, else the router's CanExchangeEphemeral.
    bool IsReady() const override;
    // Empty once disposed, else the router's local player id.
    std::string LocalPlayerId() const override;
    bool TrySetLatestLocalState(const Networking::Protocol::EphemeralMessage& state) override;

    // Raises PlayerRemoved once per departure; ignores blank, invalid and local ids and ids already reported.
    // A later state from the id makes it reportable again. Also fed by the router's EphemeralPlayerRemoved.
    void NotifyPlayerRemoved(std::string_view playerId);

    // Unsubscribes from the router, forgets the removed ids and drops every listener. Idempotent.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

private:
    void HandleAuthorityState(const Networking::Protocol::EphemeralMessage& state);

    Networking::Multiplayer::MultiplayerSessionRouter* _router;
    std::set<std::string, std::less<>> _removedPlayers;
    bool _disposed = false;
    Foundation::Subscription _receivedSubscription;
    Foundation::Subscription _removedSubscription;
    Foundation::Subscription _sentSubscription;  // the device's own poses as sent, in place of their echo
    // Shared, and raised through a copy, so that a listener may dispose this while it is raised.
    std::shared_ptr<Foundation::Event<const Networking::Protocol::EphemeralMessage&>> _stateReceived;
    std::shared_ptr<Foundation::Event<const std::string&>> _playerRemoved;
};

}  // namespace Quorvane::Pellowick::Features::Player::Replication
