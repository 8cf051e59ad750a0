// The seams of the ephemeral state relay (poses and other fast-changing
// samples). The session steps call them at the points where the relay must
// reset, drop or refresh its per-player state; until the relay is built it
// holds no state, and its messages are received and ignored.

#include "runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

void MultiplayerSessionRouter::HandleAuthorityEphemeral(const Transport::InboundWirePacket&,
                                                        const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::HandleClientEphemeral(const Transport::InboundWirePacket&,
                                                     const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::FlushClientEphemeral() {}

void MultiplayerSessionRouter::FlushAuthorityEphemeral() {}

void MultiplayerSessionRouter::ResetClientEphemeral(bool) {}

void MultiplayerSessionRouter::ResetAuthorityEphemeral() {}

void MultiplayerSessionRouter::RemoveAuthorityEphemeralStates(const std::string&, bool) {}

void MultiplayerSessionRouter::MarkPlayerEphemeralStatesDirty() {}

void MultiplayerSessionRouter::ObserveEphemeralTransportEvent(const Transport::IWireTransport*,
                                                              const Transport::WireTransportEvent&) {}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
