#pragma once

// A room transport whose connections hold the room's seats only while the session router holds their players.
// The router admits a player when it takes the player's handshake and lets the player go when the player leaves
// the session (its lease ran out, its synchronisation was aborted, it was removed): a connection that never got
// that far, or whose player is gone, keeps nobody out. Transports without it have no seats of their own.

#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Networking::Transport {

class IWireTransportSeats {
public:
    virtual ~IWireTransportSeats() = default;
    // Seats the player (and its connection while one is up); true at once for a player seated already, false
    // when every seat is held by other players. Runtime thread.
    virtual bool TryAdmit(std::string_view playerId) = 0;
    // Frees the player's seat and closes its connection once what is queued for it has gone out; nothing for a
    // player without a seat. Runtime thread.
    virtual void Release(std::string_view playerId) = 0;
    // The next player whose connection opened without a seat, oldest first, so the router may speak first to a
    // device that belongs to no session it holds; false when none waits. Runtime thread.
    virtual bool TryTakeArrival(std::string& playerId) = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
