// The seams of the relays that ride on the router's session: ephemeral state
// (poses and other fast-changing samples), networked sounds and visual
// effects. The session steps call them at the points where the relays must
// reset, drop or refresh their per-player state; until the relays are built
// they hold no state, and their messages are received and ignored.

#include "runtime/multiplayer/router/multiplayer_session_router.hpp"

namespace Quorvane::Pellowick::Networking::Multiplayer {

void MultiplayerSessionRouter::HandleAuthorityEphemeral(const Transport::InboundWirePacket&,
                                                        const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::HandleClientEphemeral(const Transport::InboundWirePacket&,
                                                     const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::ReceiveAuthorityAudio(const Transport::InboundWirePacket&,
                                                     const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::ReceiveAuthorityVisualEffect(const Transport::InboundWirePacket&,
                                                            const Protocol::WireEnvelope&) {}

void MultiplayerSessionRouter::FlushClientEphemeral() {}

void MultiplayerSessionRouter::FlushAuthorityEphemeral() {}

void MultiplayerSessionRouter::DrainClientAudio() {}

void MultiplayerSessionRouter::DrainClientVisualEffects() {}

void MultiplayerSessionRouter::ResetClientEphemeral(bool) {}

void MultiplayerSessionRouter::ResetAuthorityEphemeral() {}

void MultiplayerSessionRouter::RemoveAuthorityEphemeralStates(const std::string&, bool) {}

void MultiplayerSessionRouter::MarkPlayerEphemeralStatesDirty() {}

void MultiplayerSessionRouter::ResetPlaybackSessionState() {}

void MultiplayerSessionRouter::ObserveEphemeralTransportEvent(const Transport::IWireTransport*,
                                                              const Transport::WireTransportEvent&) {}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
