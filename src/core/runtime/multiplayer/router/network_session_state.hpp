#pragma once

// The public session state of one runtime's session router.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Networking::Multiplayer {

enum class NetworkSessionState : std::uint8_t {
    Lobby = 0,          // initial; on a host, no host session begun yet
    Handshaking = 1,    // Hello sent or about to be sent, no Welcome yet
    Synchronizing = 2,  // snapshot, catch-up or resynchronisation under way
    Ready = 3,          // replica ready
    Reconnecting = 4,   // guest: the session failed or the authority went silent; a new handshake is needed
    Frozen = 5,         // host: the authority session is not active
    Disconnected = 6,   // no session
    Faulted = 7,        // the replica faulted
};

// The state's name ("Ready" ...); the number as text for an undefined value.
std::string ToString(NetworkSessionState state);

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
