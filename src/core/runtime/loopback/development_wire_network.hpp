#pragma once

// An in-process switch between any number of development transports, one per
// player id, that simulates latency, jitter and loss per sending endpoint.
//
// An endpoint joins the network when it starts and leaves when it stops or is
// disposed. Sends are scheduled at the sender's egress and handed to the
// receivers' inbound queues by the next pump at or after their due time; every
// endpoint pumps the whole network at the end of its egress tick, so a delivery
// without delay arrives within the same egress phase. With the same seeds and
// the same clock readings a network delivers the same packets in the same order.

#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace Quorvane::Pellowick::Networking::Loopback {

class DevelopmentNetworkConditions final {
public:
    // Raises ArgumentOutOfRangeError naming "latencyMilliseconds" or
    // "jitterMilliseconds" (finite, at least 0) or "dropRate" (finite, 0 to 1).
    explicit DevelopmentNetworkConditions(double latencyMilliseconds = 0.0, double jitterMilliseconds = 0.0,
                                          double dropRate = 0.0, std::int32_t seed = 1);

    // No latency, no jitter, no loss.
    static DevelopmentNetworkConditions Direct(std::int32_t seed = 1) {
        return DevelopmentNetworkConditions(0, 0, 0, seed);
    }

    double LatencyMilliseconds() const noexcept { return _latencyMilliseconds; }
    double JitterMilliseconds() const noexcept { return _jitterMilliseconds; }
    double DropRate() const noexcept { return _dropRate; }
    std::int32_t Seed() const noexcept { return _seed; }

    friend bool operator==(const DevelopmentNetworkConditions&, const DevelopmentNetworkConditions&) = default;

private:
    double _latencyMilliseconds;
    double _jitterMilliseconds;
    double _dropRate;
    std::int32_t _seed;
};

struct DevelopmentWireStatistics {
    std::int64_t SendAttempts = 0;
    std::int64_t ScheduledDeliveries = 0;
    std::int64_t DroppedDeliveries = 0;
    std::int64_t DeliveredPackets = 0;
    std::int64_t FailedSends = 0;

    friend bool operator==(const DevelopmentWireStatistics&, const DevelopmentWireStatistics&) = default;
};

namespace detail {
class DevelopmentNetworkCore;
}

class DevelopmentWireEndpoint;

class DevelopmentWireNetwork final {
public:
    // ArgumentNullError (clock) for a missing clock.
    explicit DevelopmentWireNetwork(std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock);
    DevelopmentWireNetwork(const DevelopmentWireNetwork&) = delete;
    DevelopmentWireNetwork& operator=(const DevelopmentWireNetwork&) = delete;
    // Disposes the network.
    ~DevelopmentWireNetwork();

    std::int32_t ActiveEndpointCount() const;
    std::int32_t PendingDeliveryCount() const;

    // A new endpoint on this network; it joins when it is started.
    std::shared_ptr<DevelopmentWireEndpoint> CreateEndpoint(
        std::string playerId, std::string moduleId, DevelopmentNetworkConditions conditions,
        std::optional<Transport::TransportLimits> limits = std::nullopt);

    // Hands every due delivery to its receiver; returns how many were accepted.
    std::int32_t Pump();

    // Empties the network. Afterwards CreateEndpoint, Pump and the endpoints'
    // sends raise ObjectDisposedError naming "DevelopmentWireNetwork".
    void Dispose();

private:
    std::shared_ptr<detail::DevelopmentNetworkCore> _core;
};

class DevelopmentWireEndpoint final : public Transport::QueuedWireTransportBase,
                                      public std::enable_shared_from_this<DevelopmentWireEndpoint> {
public:
    // Use DevelopmentWireNetwork::CreateEndpoint.
    DevelopmentWireEndpoint(std::shared_ptr<detail::DevelopmentNetworkCore> network, std::string playerId,
                            std::string moduleId, DevelopmentNetworkConditions conditions,
                            std::optional<Transport::TransportLimits> limits);
    ~DevelopmentWireEndpoint() override;

    bool IsConnected() const noexcept { return _connected.load(std::memory_order_acquire); }
    DevelopmentNetworkConditions Conditions() const;
    DevelopmentWireStatistics Statistics() const noexcept;

    // The generator is re-created only when the seed changes, so changing the
    // latency alone keeps the random sequence going.
    void SetConditions(const DevelopmentNetworkConditions& conditions);
    // InvalidOperationError "Start the development endpoint before changing its
    // connection." unless started. Disconnecting discards the pending deliveries
    // sent by or addressed to this endpoint.
    void SetConnected(bool connected);

private:
    friend class detail::DevelopmentNetworkCore;

    bool TryDeliver(const Transport::OutboundWirePacket& packet, std::string& failureDetail) override;
    void OnTransportStart() override;
    void OnTransportEgressComplete() override;
    void OnTransportStop() override;
    void OnTransportDispose() override;

    // A uniform double in [0, 1) from the endpoint's generator.
    double NextUniform();

    std::shared_ptr<detail::DevelopmentNetworkCore> _network;
    DevelopmentNetworkConditions _conditions;
    std::mt19937_64 _random;
    std::atomic<bool> _registered{false};
    std::atomic<bool> _connected{false};
    std::atomic<std::int64_t> _sendAttempts{0};
    std::atomic<std::int64_t> _scheduledDeliveries{0};
    std::atomic<std::int64_t> _droppedDeliveries{0};
    std::atomic<std::int64_t> _failedSends{0};
    std::atomic<std::int64_t> _deliveredPackets{0};
};

}  // namespace Quorvane::Pellowick::Networking::Loopback
