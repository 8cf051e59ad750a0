#pragma once

// Two development transports joined by a link whose fate for each sent packet
// comes from a script: pass after a delay, drop, or deliver several copies. An
// empty script passes every packet at once.

#include "core/runtime/transport/queued_wire_transport_base.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Networking::Loopback {

class ScriptedDeliveryAction final {
public:
    // ArgumentOutOfRangeError naming "deliveryCopies" (below 1) or "delaySeconds"
    // (negative or not finite).
    explicit ScriptedDeliveryAction(bool shouldDrop, std::int32_t deliveryCopies = 1, double delaySeconds = 0.0);

    static ScriptedDeliveryAction Pass(double delaySeconds = 0.0) {
        return ScriptedDeliveryAction(false, 1, delaySeconds);
    }
    static ScriptedDeliveryAction Drop() { return ScriptedDeliveryAction(true, 1, 0.0); }
    static ScriptedDeliveryAction Duplicate(std::int32_t deliveryCopies = 2, double delaySeconds = 0.0) {
        return ScriptedDeliveryAction(false, deliveryCopies, delaySeconds);
    }

    bool ShouldDrop() const noexcept { return _shouldDrop; }
    std::int32_t DeliveryCopies() const noexcept { return _deliveryCopies; }
    double DelaySeconds() const noexcept { return _delaySeconds; }

    friend bool operator==(const ScriptedDeliveryAction&, const ScriptedDeliveryAction&) = default;

private:
    bool _shouldDrop;
    std::int32_t _deliveryCopies;
    double _delaySeconds;
};

namespace detail {
class ScriptedWireLink;
}

class ScriptedWireTransportEndpoint final : public Transport::QueuedWireTransportBase {
public:
    // Use ScriptedWireTransportPair.
    ScriptedWireTransportEndpoint(std::shared_ptr<detail::ScriptedWireLink> link, std::string moduleId,
                                  std::string playerId, std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                  std::optional<Transport::TransportLimits> limits);

private:
    friend class detail::ScriptedWireLink;

    bool TryDeliver(const Transport::OutboundWirePacket& packet, std::string& failureDetail) override;
    void OnTransportEgressComplete() override;

    std::shared_ptr<detail::ScriptedWireLink> _link;
};

class ScriptedWireTransportPair final {
public:
    // ArgumentNullError (clock) for a missing clock. The endpoints are
    // "network.scripted.first" and "network.scripted.second".
    ScriptedWireTransportPair(std::string firstPlayerId, std::string secondPlayerId,
                              std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                              std::optional<Transport::TransportLimits> limits = std::nullopt);

    const std::shared_ptr<ScriptedWireTransportEndpoint>& First() const noexcept { return _first; }
    const std::shared_ptr<ScriptedWireTransportEndpoint>& Second() const noexcept { return _second; }

    // Appends to the script; ArgumentError "The scripted delivery action is
    // invalid." (action) for fewer than one copy or a bad delay.
    void EnqueueAction(const ScriptedDeliveryAction& action);
    // Hands every due delivery to its receiver; returns how many were accepted.
    std::int32_t Pump();
    void ClearScriptAndPendingDeliveries();
    std::int32_t PendingDeliveryCount() const;

private:
    std::shared_ptr<detail::ScriptedWireLink> _link;
    std::shared_ptr<ScriptedWireTransportEndpoint> _first;
    std::shared_ptr<ScriptedWireTransportEndpoint> _second;
};

}  // namespace Quorvane::Pellowick::Networking::Loopback
