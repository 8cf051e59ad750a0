/*
 * Simulates a lossy, delayed link between endpoints through one core object that the network front
 * and its endpoints share by pointer. A send passes from TryDeliver to Submit, which queues one
 * pending delivery per matching receiver with its own due time. Pump later takes the due entries
 * out under the core's mutex, sorts them and hands them over after releasing it. An endpoint has
 * to be registered by its start hook before its sends can succeed. The core refers to endpoints by
 * raw pointer, so stopping or destroying one has to take it out of the lists.
 */
#include "core/runtime/loopback/development_wire_network.hpp"

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Networking::Loopback {

using Foundation::Scheduling::IMonotonicClock;
using Transport::OutboundWirePacket;
using Transport::TransportDeliveryMode;

namespace {

constexpr const char* NetworkName = "DevelopmentWireNetwork";

double RequireMilliseconds(double value, const char* name) {
    // The isfinite test is needed for NaN, since NaN < 0 is false and the range test alone would
    // let it through.
    if (!std::isfinite(value) || value < 0) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "The delay must be finite and not negative.");
    }
    return value;
}

}  // namespace

DevelopmentNetworkConditions::DevelopmentNetworkConditions(double latencyMilliseconds, double jitterMilliseconds,
                                                           double dropRate, std::int32_t seed)
    : _latencyMilliseconds(RequireMilliseconds(latencyMilliseconds, "latencyMilliseconds")),
      _jitterMilliseconds(RequireMilliseconds(jitterMilliseconds, "jitterMilliseconds")),
      _dropRate(dropRate),
      _seed(seed) {
    if (!std::isfinite(dropRate) || dropRate < 0 || dropRate > 1) {
        throw Foundation::ArgumentOutOfRangeError("dropRate", dropRate, "The drop rate must be between 0 and 1.");
    }
}

namespace detail {

class DevelopmentNetworkCore final {
public:
    explicit DevelopmentNetworkCore(std::shared_ptr<IMonotonicClock> clock) : _clock(std::move(clock)) {}

    const std::shared_ptr<IMonotonicClock>& Clock() const noexcept { return _clock; }

    std::int32_t ActiveEndpointCount() const {
        std::lock_guard lock(_gate);
        return static_cast<std::int32_t>(_active.size());
    }

    std::int32_t PendingDeliveryCount() const {
        std::lock_guard lock(_gate);
        return static_cast<std::int32_t>(_pending.size());
    }

    // Releases the mutex before returning, so the answer can be out of date at once. Register,
    // Submit and Pump therefore test _disposed again under their own lock, and cannot call this
    // while holding it because _gate is not recursive.
    void ThrowIfDisposed() const {
        std::lock_guard lock(_gate);
        if (_disposed) {
            throw Foundation::ObjectDisposedError(NetworkName);
        }
    }

    void Register(DevelopmentWireEndpoint* endpoint) {
        if (endpoint == nullptr) {
            throw Foundation::ArgumentNullError("endpoint");
        }
        std::lock_guard lock(_gate);
        if (_disposed) {
            throw Foundation::ObjectDisposedError(NetworkName);
        }
        const std::string playerId = endpoint->LocalPlayerId();
        // A player id stays taken while its endpoint is registered, even if that endpoint is set
        // to disconnected. A refused start throws here, before the list or the flags change.
        if (FindActive(playerId) != nullptr) {
            throw Foundation::InvalidOperationError("Development player '" + playerId + "' is already connected.");
        }
        _active.push_back(Entry{playerId, endpoint});
        endpoint->_registered.store(true, std::memory_order_release);
        endpoint->_connected.store(true, std::memory_order_release);
    }

    // Has no disposed check, so endpoints can still stop or be destroyed after the network was
    // disposed; the lists are then empty and just the flags change. Entries are matched by pointer
    // rather than player id.
    void Unregister(DevelopmentWireEndpoint* endpoint) {
        if (endpoint == nullptr) {
            return;
        }
        std::lock_guard lock(_gate);
        std::erase_if(_active, [endpoint](const Entry& entry) { return entry.Endpoint == endpoint; });
        RemovePendingOf(endpoint);
        endpoint->_registered.store(false, std::memory_order_release);
        endpoint->_connected.store(false, std::memory_order_release);
    }

    // Leaves the entry in _active, so the endpoint keeps its player id and can reconnect without
    // registering again.
    void SetConnected(DevelopmentWireEndpoint* endpoint, bool connected) {
        std::lock_guard lock(_gate);
        endpoint->_connected.store(connected, std::memory_order_release);
        if (!connected) {
            RemovePendingOf(endpoint);
        }
    }

    void SetConditions(DevelopmentWireEndpoint* endpoint, const DevelopmentNetworkConditions& conditions) {
        std::lock_guard lock(_gate);
        // The comparison has to come before the assignment below, which would make both seeds
        // equal. Deliveries already pending keep the due time they were given under the old
        // conditions.
        if (conditions.Seed() != endpoint->_conditions.Seed()) {
            endpoint->_random.seed(static_cast<std::uint32_t>(conditions.Seed()));
        }
        endpoint->_conditions = conditions;
    }

    DevelopmentNetworkConditions Conditions(const DevelopmentWireEndpoint* endpoint) const {
        std::lock_guard lock(_gate);
        return endpoint->_conditions;
    }

    // Returns false with a failureDetail when the sender is not connected or no receiver matches,
    // and throws once disposed, before the attempt is counted. A simulated loss is not a failure:
    // if the single matching delivery is dropped, the result is still true.
    bool Submit(DevelopmentWireEndpoint* sender, const OutboundWirePacket& packet, std::string& failureDetail) {
        std::lock_guard lock(_gate);
        if (_disposed) {
            throw Foundation::ObjectDisposedError(NetworkName);
        }
        sender->_sendAttempts.fetch_add(1, std::memory_order_relaxed);
        const std::string senderId = sender->LocalPlayerId();
        if (!sender->IsConnected() || FindActive(senderId) != sender) {
            sender->_failedSends.fetch_add(1, std::memory_order_relaxed);
            failureDetail = "The development sender is disconnected.";
            return false;
        }
        const DevelopmentNetworkConditions& conditions = sender->_conditions;
        const double now = _clock->ElapsedSeconds();
        bool matched = false;
        // Receivers are visited in registration order, which fixes which random draws each one
        // gets. Modes other than Targeted reach every connected endpoint except the sender.
        for (const Entry& entry : _active) {
            DevelopmentWireEndpoint* receiver = entry.Endpoint;
            if (receiver == sender || !receiver->IsConnected()) {
                continue;
            }
            if (packet.Target().Mode() == TransportDeliveryMode::Targeted &&
                !packet.Target().Includes(entry.PlayerId)) {
                continue;
            }
            matched = true;
            // A rate of 0 uses up no random number. A rate of 1 drops every delivery, because
            // NextUniform stays below 1.
            const bool dropped = conditions.DropRate() > 0 && sender->NextUniform() < conditions.DropRate();
            double offset = 0.0;
            // The jitter is drawn even for a dropped delivery, so the number of draws per receiver
            // depends on the conditions and not on the outcome of the loss test. The draw maps to
            // the range from -jitter up to, but not including, +jitter: with a jitter of 20 and a
            // draw of 0.25 the offset is 20 * (0.5 - 1) = -10 ms.
            if (conditions.JitterMilliseconds() > 0) {
                offset = conditions.JitterMilliseconds() * (2.0 * sender->NextUniform() - 1.0);
            }
            if (dropped) {
                sender->_droppedDeliveries.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            // Latency 50 with offset -10 gives 0.04 s. Latency 5 with offset -20 would give -15 ms
            // and is raised to 0, so nothing falls due before it was sent.
            const double delaySeconds = std::max(0.0, conditions.LatencyMilliseconds() + offset) / 1000.0;
            _pending.push_back(
                Pending{sender, receiver, senderId, packet.WireText(), now + delaySeconds, ++_submissionOrder});
            sender->_scheduledDeliveries.fetch_add(1, std::memory_order_relaxed);
        }
        if (!matched) {
            sender->_failedSends.fetch_add(1, std::memory_order_relaxed);
            failureDetail = "No connected development endpoint matched the transport target.";
            return false;
        }
        return true;
    }

    std::int32_t Pump() {
        // Holds the receiver by shared_ptr, unlike Pending, because it is used after the lock is
        // released and the receiver could otherwise be destroyed in between.
        struct Due {
            std::shared_ptr<DevelopmentWireEndpoint> Receiver;
            std::string TrustedSenderPlayerId;
            std::string WireText;
            double DueSeconds;
            std::int64_t SubmissionOrder;
        };
        // Declared outside the locked block on purpose. If one of these pointers turns out to be
        // the last owner, the endpoint's destructor calls Unregister, which would deadlock if
        // _gate were still held.
        std::vector<Due> due;
        double now = 0.0;
        {
            std::lock_guard lock(_gate);
            if (_disposed) {
                throw Foundation::ObjectDisposedError(NetworkName);
            }
            now = _clock->ElapsedSeconds();
            // Walks backwards so that erasing entry i does not shift entries still to be visited.
            // The resulting reversed order is put right by the sort below.
            for (std::size_t i = _pending.size(); i-- > 0;) {
                // A due time equal to now counts as due, so a delivery with no delay can go out in
                // a pump that reads the same clock value.
                if (_pending[i].DueSeconds > now) {
                    continue;
                }
                Pending delivery = std::move(_pending[i]);
                _pending.erase(_pending.begin() + static_cast<std::ptrdiff_t>(i));
                DevelopmentWireEndpoint* receiver = delivery.Receiver;
                if (!receiver->IsConnected() || FindActive(receiver->LocalPlayerId()) != receiver) {
                    continue;
                }
                // Registered endpoints are alive under the lock; a null lock means it is being destroyed.
                if (auto alive = receiver->weak_from_this().lock()) {
                    due.push_back(Due{std::move(alive), std::move(delivery.TrustedSenderPlayerId),
                                      std::move(delivery.WireText), delivery.DueSeconds, delivery.SubmissionOrder});
                }
            }
        }
        // Due time comes first, so jitter can reorder packets: one due at 0.04 s overtakes an
        // earlier one due at 0.05 s. Equal times fall back to the submission number, which is
        // unique, so the order does not depend on std::sort being stable.
        std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
            return a.DueSeconds != b.DueSeconds ? a.DueSeconds < b.DueSeconds : a.SubmissionOrder < b.SubmissionOrder;
        });
        // One stamp in whole milliseconds serves the whole batch and tells the time of the pump,
        // not of each due time: 1.2345 s becomes 1234.
        const auto stamp = static_cast<std::int64_t>(std::trunc(now * 1000.0));
        std::int32_t accepted = 0;
        // Runs without _gate, so a receiver that calls back into the network does not lock the
        // mutex twice. A refused packet has already left _pending and is not tried again.
        for (const Due& delivery : due) {
            if (delivery.Receiver->TryAcceptInbound(delivery.TrustedSenderPlayerId, delivery.WireText, stamp)) {
                delivery.Receiver->_deliveredPackets.fetch_add(1, std::memory_order_relaxed);
                ++accepted;
            }
        }
        return accepted;
    }

    void Dispose() {
        std::lock_guard lock(_gate);
        if (_disposed) {
            return;
        }
        _disposed = true;
        _active.clear();
        _pending.clear();
    }

private:
    struct Entry {
        std::string PlayerId;
        DevelopmentWireEndpoint* Endpoint;
    };
    // The raw pointers do not own the endpoints. They stay valid because Unregister removes
    // entries that name the endpoint as sender or receiver before it is gone.
    struct Pending {
        DevelopmentWireEndpoint* Sender;
        DevelopmentWireEndpoint* Receiver;
        std::string TrustedSenderPlayerId;
        std::string WireText;
        double DueSeconds;
        std::int64_t SubmissionOrder;
    };

    // Expects the caller to hold _gate, as does RemovePendingOf; locking here would deadlock.
    DevelopmentWireEndpoint* FindActive(const std::string& playerId) const {
        for (const Entry& entry : _active) {
            if (entry.PlayerId == playerId) {
                return entry.Endpoint;
            }
        }
        return nullptr;
    }

    void RemovePendingOf(const DevelopmentWireEndpoint* endpoint) {
        std::erase_if(_pending, [endpoint](const Pending& delivery) {
            return delivery.Sender == endpoint || delivery.Receiver == endpoint;
        });
    }

    // Guards the lists, the submission counter and _disposed, and also each endpoint's _conditions
    // and _random once it is in use. _clock is set just once, in the constructor, and is read
    // without it.
    mutable std::mutex _gate;
    std::shared_ptr<IMonotonicClock> _clock;
    std::vector<Entry> _active;  // registration order
    std::vector<Pending> _pending;
    std::int64_t _submissionOrder = 0;
    bool _disposed = false;
};

}  // namespace detail

namespace {

// Lets the endpoint constructor reject a null network while it is still building the arguments for
// its base class.
std::shared_ptr<IMonotonicClock> ClockOf(const std::shared_ptr<detail::DevelopmentNetworkCore>& network) {
    if (!network) {
        throw Foundation::ArgumentNullError("network");
    }
    return network->Clock();
}

}  // namespace

DevelopmentWireNetwork::DevelopmentWireNetwork(std::shared_ptr<IMonotonicClock> clock) {
    // Throwing here also means the destructor, which uses _core unconditionally, never runs with
    // an empty _core.
    if (!clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    _core = std::make_shared<detail::DevelopmentNetworkCore>(std::move(clock));
}

DevelopmentWireNetwork::~DevelopmentWireNetwork() { _core->Dispose(); }

std::int32_t DevelopmentWireNetwork::ActiveEndpointCount() const { return _core->ActiveEndpointCount(); }

std::int32_t DevelopmentWireNetwork::PendingDeliveryCount() const { return _core->PendingDeliveryCount(); }

std::shared_ptr<DevelopmentWireEndpoint> DevelopmentWireNetwork::CreateEndpoint(
    std::string playerId, std::string moduleId, DevelopmentNetworkConditions conditions,
    std::optional<Transport::TransportLimits> limits) {
    // Constructing an endpoint does not look at the disposed state, so it is tested here.
    // Duplicate player ids are not: two endpoints may share an id until the second one starts.
    _core->ThrowIfDisposed();
    return std::make_shared<DevelopmentWireEndpoint>(_core, std::move(playerId), std::move(moduleId), conditions,
                                                     std::move(limits));
}

std::int32_t DevelopmentWireNetwork::Pump() { return _core->Pump(); }

void DevelopmentWireNetwork::Dispose() { _core->Dispose(); }

// The base class is initialized first, so ClockOf reads network before it is moved into _network.
// The base takes the module id before the player id, the reverse of the order here.
DevelopmentWireEndpoint::DevelopmentWireEndpoint(std::shared_ptr<detail::DevelopmentNetworkCore> network,
                                                 std::string playerId, std::string moduleId,
                                                 DevelopmentNetworkConditions conditions,
                                                 std::optional<Transport::TransportLimits> limits)
    : QueuedWireTransportBase(std::move(moduleId), std::move(playerId), ClockOf(network), std::move(limits)),
      _network(std::move(network)),
      _conditions(conditions),
      _random(static_cast<std::uint32_t>(conditions.Seed())) {}

// Unregister waits for _gate, so a pump or send holding the lock can still use its raw pointer to
// this endpoint.
DevelopmentWireEndpoint::~DevelopmentWireEndpoint() {
    if (_registered.load(std::memory_order_acquire)) {
        _network->Unregister(this);
    }
}

DevelopmentNetworkConditions DevelopmentWireEndpoint::Conditions() const { return _network->Conditions(this); }

// Takes no lock; each counter is loaded separately, so the values may not belong to one moment
// while sends or pumps are running.
DevelopmentWireStatistics DevelopmentWireEndpoint::Statistics() const noexcept {
    return DevelopmentWireStatistics{
        _sendAttempts.load(std::memory_order_relaxed), _scheduledDeliveries.load(std::memory_order_relaxed),
        _droppedDeliveries.load(std::memory_order_relaxed), _deliveredPackets.load(std::memory_order_relaxed),
        _failedSends.load(std::memory_order_relaxed)};
}

void DevelopmentWireEndpoint::SetConditions(const DevelopmentNetworkConditions& conditions) {
    _network->SetConditions(this, conditions);
}

void DevelopmentWireEndpoint::SetConnected(bool connected) {
    if (!_registered.load(std::memory_order_acquire)) {
        throw Foundation::InvalidOperationError("Start the development endpoint before changing its connection.");
    }
    _network->SetConnected(this, connected);
}

bool DevelopmentWireEndpoint::TryDeliver(const OutboundWirePacket& packet, std::string& failureDetail) {
    return _network->Submit(this, packet, failureDetail);
}

void DevelopmentWireEndpoint::OnTransportStart() { _network->Register(this); }

// Delivers whatever is due for other endpoints too, and ignores the accepted count.
void DevelopmentWireEndpoint::OnTransportEgressComplete() { _network->Pump(); }

void DevelopmentWireEndpoint::OnTransportStop() {
    if (_registered.load(std::memory_order_acquire)) {
        _network->Unregister(this);
    }
}

// Disposing after a stop does nothing, because Unregister has cleared _registered.
void DevelopmentWireEndpoint::OnTransportDispose() { OnTransportStop(); }

// Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales by 2^-53. The largest
// result is 1 - 2^-53, so rounding never yields 1.
double DevelopmentWireEndpoint::NextUniform() { return static_cast<double>(_random() >> 11) * 0x1.0p-53; }

}  // namespace Quorvane::Pellowick::Networking::Loopback
