/*
 * Connects two queued transports directly, with no link, delay or script between them. When one
 * end's egress calls TryDeliver, the packet's text goes straight into the peer's inbound queue
 * during that call, and a refusal becomes the sender's failure detail. The pair owns both ends,
 * which know each other only weakly and must be bound before they can deliver.
 */
#include "core/runtime/loopback/serialized_loopback_pair.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::Loopback {

using Transport::OutboundWirePacket;
using Transport::TransportDeliveryMode;
using Transport::WireTransportState;

SerializedLoopbackEndpoint::SerializedLoopbackEndpoint(std::string moduleId, std::string localPlayerId,
                                                       std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                                       std::optional<Transport::TransportLimits> limits)
    : QueuedWireTransportBase(std::move(moduleId), std::move(localPlayerId), std::move(clock), std::move(limits)) {}

// Both checks come before any change, so a failed call leaves the existing binding as it was.
void SerializedLoopbackEndpoint::BindPeer(const std::shared_ptr<SerializedLoopbackEndpoint>& peer) {
    if (!peer) {
        throw Foundation::ArgumentNullError("peer");
    }
    // A flag and not a look at _peer, because the weak pointer also turns empty when the peer is
    // destroyed, and a second binding is refused even then.
    if (_paired) {
        throw Foundation::InvalidOperationError("The loopback endpoint is already paired.");
    }
    _peer = peer;
    _paired = true;
}

bool SerializedLoopbackEndpoint::TryDeliver(const OutboundWirePacket& packet, std::string& failureDetail) {
    const auto peer = _peer.lock();
    if (!peer || peer->State() != WireTransportState::Running) {
        failureDetail = "The loopback peer is not running.";
        return false;
    }
    if (packet.Target().Mode() == TransportDeliveryMode::Targeted && !packet.Target().Includes(peer->LocalPlayerId())) {
        failureDetail = "The loopback peer is not included in the target list.";
        return false;
    }
    // The stamp comes from the sender's clock, which the pair shares with the receiver.
    if (!peer->TryAcceptInbound(LocalPlayerId(), packet.WireText(), CurrentTimestampMilliseconds())) {
        failureDetail = "The loopback peer rejected the packet.";
        return false;
    }
    return true;
}

// _first is declared before _second and so is built first: it copies the clock and limits, and
// only then may _second move them away.
SerializedLoopbackPair::SerializedLoopbackPair(std::string firstPlayerId, std::string secondPlayerId,
                                               std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                               std::optional<Transport::TransportLimits> limits,
                                               std::string firstModuleId, std::string secondModuleId)
    : _first(std::make_shared<SerializedLoopbackEndpoint>(std::move(firstModuleId), std::move(firstPlayerId), clock,
                                                          limits)),
      _second(std::make_shared<SerializedLoopbackEndpoint>(std::move(secondModuleId), std::move(secondPlayerId),
                                                           std::move(clock), std::move(limits))) {
    // Needs both ends to exist already. If the pair is destroyed while a caller keeps one end,
    // that end's sends fail because its peer is gone.
    _first->BindPeer(_second);
    _second->BindPeer(_first);
}

InMemoryWireTransportPair::InMemoryWireTransportPair(std::string firstPlayerId, std::string secondPlayerId,
                                                     std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                                     std::optional<Transport::TransportLimits> limits)
    : _pair(std::move(firstPlayerId), std::move(secondPlayerId), std::move(clock), std::move(limits),
            "network.inmemory.first", "network.inmemory.second") {}

}  // namespace Quorvane::Pellowick::Networking::Loopback
