#pragma once

// What a transport knows of its connection to a player right now (the localhost transport between a lost
// connection and the next). A reliable sender waits while the player cannot be reached rather than spend its
// bounded attempts on sends that cannot leave: a cut shorter than the session's lease costs no session, and the
// sender's deadline and the leases still end the wait. Transports without it count as always reaching.

#include <string_view>

namespace Quorvane::Pellowick::Networking::Transport {

class IWireTransportReach {
public:
    virtual ~IWireTransportReach() = default;
    // True while a connection to the player is up; any thread.
    virtual bool CanReach(std::string_view playerId) const = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
