/*
 * Lets a test drive a queued transport by hand and look at what came out. A test builds a
 * RecordingTransport, starts it with StartNow, enqueues packets made by Packet and calls Egress to
 * run the sending phase. It then reads Delivered, or empties the queues with DrainEvents and
 * DrainInbound.
 */
#pragma once

// Helpers for transport tests: a transport that records what it delivers, and
// shortcuts to start a module, run an egress tick and build packets.

#include "core/foundation/lifecycle/runtime_module.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Networking::Transport::Testing {

// Replaces only the delivery and stop hooks, so queueing and state handling under test are those
// of the base class. The using declarations make base members callable from a test.
class RecordingTransport final : public QueuedWireTransportBase {
public:
    explicit RecordingTransport(std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                std::optional<TransportLimits> limits = std::nullopt, std::string localPlayerId = "p1",
                                std::string moduleId = "test.transport")
        : QueuedWireTransportBase(std::move(moduleId), std::move(localPlayerId), std::move(clock), std::move(limits)) {}

    using QueuedWireTransportBase::CurrentTimestampMilliseconds;
    using QueuedWireTransportBase::RebindLocalPlayerId;
    using QueuedWireTransportBase::TryAcceptInbound;

    std::vector<OutboundWirePacket> Delivered;
    // Decides each delivery; delivers everything when empty. May throw.
    std::function<bool(const OutboundWirePacket&, std::string&)> Deliver;
    // Optional; an empty function is skipped at stop.
    std::function<void()> OnStopHook;

protected:
    // Records the packet before asking Deliver, so Delivered lists attempts, not successes: a
    // packet that Deliver refuses or throws on is in it too, and a retried packet appears once per
    // attempt.
    bool TryDeliver(const OutboundWirePacket& packet, std::string& failureDetail) override {
        Delivered.push_back(packet);
        return Deliver ? Deliver(packet, failureDetail) : true;
    }
    void OnTransportStop() override {
        if (OnStopHook) {
            OnStopHook();
        }
    }
};

// Initialises and starts a module whose hooks complete at once; raises their error.
inline void StartNow(Foundation::Lifecycle::IRuntimeModule& module) {
    // Result() is taken before StartAsync is called, so a failed initialisation raises here and
    // the module is not started.
    module.InitializeAsync({}).Result();
    module.StartAsync({}).Result();
}

// The tick context is the same on every call, so it shows no passage of time between two ticks.
inline void Egress(Foundation::Lifecycle::IRuntimeModule& module) {
    module.Tick(Foundation::Lifecycle::RuntimePhase::TransportEgress,
                Foundation::Lifecycle::RuntimeTickContext(0, 0, 0.0, 0.0, false, 0.0));
}

// With the defaults, packets differ only by message id; the last constructor argument is always 0.
inline OutboundWirePacket Packet(std::uint64_t messageId, std::string text = "{}",
                                 TransportPriority priority = TransportPriority::Reliable,
                                 TransportTarget target = TransportTarget::Broadcast()) {
    return OutboundWirePacket(std::move(text), std::move(target), priority, messageId, 0);
}

// Dequeues until the transport has nothing more, so a second call returns only events raised in
// between.
inline std::vector<WireTransportEvent> DrainEvents(IWireTransport& transport) {
    std::vector<WireTransportEvent> events;
    WireTransportEvent transportEvent;
    // One variable is refilled on each pass, so push_back has to copy it rather than move from it.
    while (transport.TryDequeueEvent(transportEvent)) {
        events.push_back(transportEvent);
    }
    return events;
}

inline std::vector<InboundWirePacket> DrainInbound(IWireTransport& transport) {
    std::vector<InboundWirePacket> packets;
    InboundWirePacket packet;
    while (transport.TryDequeue(packet)) {
        packets.push_back(packet);
    }
    return packets;
}

}  // namespace Quorvane::Pellowick::Networking::Transport::Testing
