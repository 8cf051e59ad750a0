#pragma once

// Two in-process transport ends that pass each message as its encoded wire text
// through the sender's queues and the receiver's inbound queue, exactly as a
// remote peer would see it.

#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include <memory>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::Loopback {

class SerializedLoopbackEndpoint final : public Transport::QueuedWireTransportBase {
public:
    SerializedLoopbackEndpoint(std::string moduleId, std::string localPlayerId,
                               std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                               std::optional<Transport::TransportLimits> limits = std::nullopt);

    // Used by the pair. ArgumentNullError (peer) for none; InvalidOperationError
    // "The loopback endpoint is already paired." for a second binding.
    void BindPeer(const std::shared_ptr<SerializedLoopbackEndpoint>& peer);
    // Replaces the local player id; only before any traffic.
    void BindRuntimeIdentity(std::string playerId) { RebindLocalPlayerId(std::move(playerId)); }

private:
    bool TryDeliver(const Transport::OutboundWirePacket& packet, std::string& failureDetail) override;

    std::weak_ptr<SerializedLoopbackEndpoint> _peer;
    bool _paired = false;
};

class SerializedLoopbackPair final {
public:
    // Both ends share the clock and the limits; each is bound to the other.
    SerializedLoopbackPair(std::string firstPlayerId, std::string secondPlayerId,
                           std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                           std::optional<Transport::TransportLimits> limits = std::nullopt,
                           std::string firstModuleId = "network.loopback.first",
                           std::string secondModuleId = "network.loopback.second");

    const std::shared_ptr<SerializedLoopbackEndpoint>& First() const noexcept { return _first; }
    const std::shared_ptr<SerializedLoopbackEndpoint>& Second() const noexcept { return _second; }

private:
    std::shared_ptr<SerializedLoopbackEndpoint> _first;
    std::shared_ptr<SerializedLoopbackEndpoint> _second;
};

// The same pair under the module ids "network.inmemory.first" and "network.inmemory.second".
class InMemoryWireTransportPair final {
public:
    InMemoryWireTransportPair(std::string firstPlayerId, std::string secondPlayerId,
                              std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                              std::optional<Transport::TransportLimits> limits = std::nullopt);

    const std::shared_ptr<SerializedLoopbackEndpoint>& First() const noexcept { return _pair.First(); }
    const std::shared_ptr<SerializedLoopbackEndpoint>& Second() const noexcept { return _pair.Second(); }

private:
    SerializedLoopbackPair _pair;
};

}  // namespace Quorvane::Pellowick::Networking::Loopback
