#pragma once

// The contract of every wire transport.
//
// Delivery guarantee: every admitted packet yields at most one SendSucceeded or
// SendFailed event carrying its message id. It is exactly one except in two
// cases, where no event comes at all:
// - the event queue was full when the event was raised (the event is dropped,
//   only the traffic counters still count it);
// - the transport stopped before the packet's send attempt (a stop clears every
//   waiting packet without events and raises one Stopped event instead).
// A caller must therefore never wait for a send event without a time-out; the
// reliable outbox gives up waiting after its in-flight time-out.

#include "core/runtime/transport/transport_limits.hpp"
#include "core/runtime/transport/transport_types.hpp"
#include "core/runtime/transport/wire_traffic_counters.hpp"

#include <string>

namespace Quorvane::Pellowick::Networking::Transport {

class IWireTransport {
public:
    virtual ~IWireTransport() = default;

    virtual WireTransportState State() const = 0;
    // The player id this end speaks for.
    virtual std::string LocalPlayerId() const = 0;
    // Callers check every encoded text against SafeMaxWireUtf8Bytes before building a packet.
    virtual const TransportLimits& Limits() const = 0;
    // Admits a packet for a later send: true with None, or false with the reason.
    virtual bool TryEnqueue(const OutboundWirePacket& packet, TransportEnqueueError& error) = 0;
    // The oldest received packet; false when none waits.
    virtual bool TryDequeue(InboundWirePacket& packet) = 0;
    // The oldest transport event; false when none waits.
    virtual bool TryDequeueEvent(WireTransportEvent& transportEvent) = 0;
};

class IWireTransportDiagnostics {
public:
    virtual ~IWireTransportDiagnostics() = default;
    virtual WireTransportSnapshot CaptureDiagnostics() const = 0;
};

// A platform's round-trip time; queued transports do not offer one.
class IWireResponseTiming {
public:
    virtual ~IWireResponseTiming() = default;
    virtual bool TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const = 0;
};

}  // namespace Quorvane::Pellowick::Networking::Transport
