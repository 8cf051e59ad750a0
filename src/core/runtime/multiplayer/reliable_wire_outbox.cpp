/*
 * Tracks reliable deliveries in three maps that change together: pending deliveries by insertion
 * sequence, a lookup from transport and message id to that sequence, and usage totals per owner
 * and target. A delivery enters through TryAdd, is sent by repeated Pump calls, and leaves through
 * a transport event, a peer receipt, a limit reached or a cancellation. Single removals go through
 * Remove, which keeps the maps and byte totals in step, while Clear empties all of them at once.
 * Time is passed in by the caller, so nothing expires or is retried until Pump runs.
 */
#include "core/runtime/multiplayer/reliable_wire_outbox.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/transport/wire_transport_reach.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace Quorvane::Pellowick::Networking::Multiplayer {

using Transport::IWireTransport;
using Transport::OutboundWirePacket;
using Transport::TransportEnqueueError;
using Transport::WireTransportEvent;
using Transport::WireTransportEventKind;

namespace {

// NaN needs the finite check, because comparing NaN with zero is false and would let it through.
// Returning the value lets the constructor validate and assign in one expression.
double RequireDuration(double value, const char* name) {
    if (!std::isfinite(value) || value <= 0) {
        throw Foundation::ArgumentOutOfRangeError(name, value, "The duration must be finite and positive.");
    }
    return value;
}

// Unlike a duration, a time of zero is accepted.
void RequireNow(double nowSeconds) {
    if (!std::isfinite(nowSeconds) || nowSeconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("nowSeconds", nowSeconds,
                                                  "The time must be finite and not negative.");
    }
}

}  // namespace

std::string ToString(ReliableDeliveryResult result) {
    switch (result) {
        case ReliableDeliveryResult::Succeeded:
            return "Succeeded";
        case ReliableDeliveryResult::AttemptsExhausted:
            return "AttemptsExhausted";
        case ReliableDeliveryResult::DeadlineExceeded:
            return "DeadlineExceeded";
        case ReliableDeliveryResult::PermanentTransportRejection:
            return "PermanentTransportRejection";
    }
    return std::to_string(static_cast<int>(result));
}

// Message ids need to be unique per transport, not globally, so the transport's address is part of
// the key. Equality on both fields settles collisions.
std::size_t ReliableWireOutbox::DeliveryKeyHash::operator()(const DeliveryKey& key) const noexcept {
    return (std::hash<const void*>()(key.Transport) * 397) ^ std::hash<std::uint64_t>()(key.MessageId);
}

std::size_t ReliableWireOutbox::TargetKeyHash::operator()(const TargetKey& key) const noexcept {
    return (std::hash<std::string>()(key.TargetPlayerId) * 397) ^ static_cast<std::size_t>(key.Owner);
}

ReliableWireOutbox::ReliableWireOutbox(std::int32_t maxCount, std::int64_t maxUtf8Bytes,
                                       std::int32_t maxNetworkAttempts, double retryDelaySeconds,
                                       double inFlightTimeoutSeconds, double deliveryDeadlineSeconds)
    : _maxCount(maxCount), _maxUtf8Bytes(maxUtf8Bytes), _maxNetworkAttempts(maxNetworkAttempts) {
    // Counts are checked before durations, so with several bad arguments the exception names the
    // first in parameter order.
    if (maxCount < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxCount", maxCount, "At least one delivery must fit.");
    }
    if (maxUtf8Bytes < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxUtf8Bytes", maxUtf8Bytes, "At least one byte must fit.");
    }
    if (maxNetworkAttempts <= 0) {
        throw Foundation::ArgumentOutOfRangeError("maxNetworkAttempts", maxNetworkAttempts,
                                                  "At least one attempt must be allowed.");
    }
    _retryDelaySeconds = RequireDuration(retryDelaySeconds, "retryDelaySeconds");
    _inFlightTimeoutSeconds = RequireDuration(inFlightTimeoutSeconds, "inFlightTimeoutSeconds");
    _deliveryDeadlineSeconds = RequireDuration(deliveryDeadlineSeconds, "deliveryDeadlineSeconds");
}

// Looks up without inserting. Remove drops a usage entry when its count reaches zero, so a missing
// entry means no pending deliveries.
std::int32_t ReliableWireOutbox::CountFor(ReliableDeliveryOwner owner, const std::string& targetPlayerId) const {
    const auto usage = _byTarget.find(TargetKey{owner, targetPlayerId});
    return usage == _byTarget.end() ? 0 : usage->second.Count;
}

// Every refusal happens before any map or total changes, so a false return or a validation
// exception leaves the outbox as it was. The duplicate check comes before the budget checks: a
// repeated id throws even when the outbox is full.
bool ReliableWireOutbox::TryAdd(ReliableDeliveryOwner owner, std::shared_ptr<IWireTransport> transport,
                                const OutboundWirePacket& packet, Protocol::WireMessageKind kind,
                                std::string targetPlayerId, const void* tag, Completion completion, double nowSeconds,
                                bool requirePeerReceipt, std::string handshakeId, std::uint32_t syncGeneration) {
    if (!transport) {
        throw Foundation::ArgumentNullError("transport");
    }
    RequireNow(nowSeconds);
    // Id 0 cannot be tracked because HandleTransportEvent reads a fault with id 0 as concerning
    // the whole transport.
    if (packet.MessageId() == 0 || packet.WireText().empty()) {
        return false;
    }
    const DeliveryKey key{transport.get(), packet.MessageId()};
    if (_byMessage.contains(key)) {
        throw Foundation::InvalidOperationError("A reliable wire message id is already tracked for this transport.");
    }
    const auto bytes = static_cast<std::int64_t>(packet.WireText().size());
    // Comparing the remaining room with the size avoids a sum that could overflow. With a limit of
    // 100 and 90 bytes used, 10 bytes fit and 11 are refused.
    if (Count() >= _maxCount || _maxUtf8Bytes - _utf8Bytes < bytes) {
        return false;
    }
    TargetKey targetKey{owner, std::move(targetPlayerId)};
    auto usage = _byTarget.find(targetKey);
    if (usage != _byTarget.end() &&
        (usage->second.Count >= MaxCountPerTarget || MaxUtf8BytesPerTarget - usage->second.Utf8Bytes < bytes)) {
        return false;
    }
    // A target without an entry has its full budget left, so just the packet's own size matters.
    // Together with the check above this bounds the size at MaxUtf8BytesPerTarget, which keeps the
    // later narrowing to 32 bits exact.
    if (usage == _byTarget.end() && bytes > MaxUtf8BytesPerTarget) {
        return false;
    }

    // Sequences rise and are not reused, even after Clear. Map order is therefore age order, and
    // Pump can resume after a removed delivery by its number.
    const std::uint64_t sequence = _nextSequence++;
    // The deadline runs from this moment, not from the first send: added at 5 seconds with the
    // default of 120, the delivery expires at 125. The first attempt is due at once, so a Pump at
    // the same time may send it.
    PendingDelivery delivery{
        .Key = key,
        .Owner = owner,
        .TransportRef = std::move(transport),
        .Packet = packet,
        .Kind = kind,
        .TargetPlayerId = targetKey.TargetPlayerId,
        .Tag = tag,
        .Utf8Bytes = static_cast<std::int32_t>(bytes),
        .CreatedAtSeconds = nowSeconds,
        .DeadlineAtSeconds = nowSeconds + _deliveryDeadlineSeconds,
        .OnCompleted = std::move(completion),
        .RequirePeerReceipt = requirePeerReceipt,
        .HandshakeId = std::move(handshakeId),
        .SyncGeneration = syncGeneration,
        .NextAttemptAtSeconds = nowSeconds,
    };
    // Newest last: amortised constant. Kept nodes first.
    if (_sparePending.empty()) {
        _pending.emplace_hint(_pending.end(), sequence, std::move(delivery));
    } else {
        auto node = std::move(_sparePending.back());
        _sparePending.pop_back();
        // The key of an extracted node may be changed, which a map forbids for an entry still
        // inside it.
        node.key() = sequence;
        node.mapped() = std::move(delivery);
        _pending.insert(_pending.end(), std::move(node));
    }
    if (_spareByMessage.empty()) {
        _byMessage.emplace(key, sequence);
    } else {
        auto node = std::move(_spareByMessage.back());
        _spareByMessage.pop_back();
        node.key() = key;
        node.mapped() = sequence;
        _byMessage.insert(std::move(node));
    }
    // The iterator found before the budget checks is still valid, since nothing in between touched
    // this map. An entry is created just for a target's first pending delivery.
    if (usage == _byTarget.end()) {
        if (_spareByTarget.empty()) {
            usage = _byTarget.emplace(std::move(targetKey), TargetUsage{}).first;
        } else {
            auto node = std::move(_spareByTarget.back());
            _spareByTarget.pop_back();
            node.key() = std::move(targetKey);
            node.mapped() = TargetUsage{};
            usage = _byTarget.insert(std::move(node)).position;
        }
    }
    TargetUsage& target = usage->second;
    target.Count += 1;
    target.Utf8Bytes += bytes;
    _utf8Bytes += bytes;
    return true;
}

// Walks the deliveries by age and decides for each of this owner's whether to expire, wait, send
// or give up. The checks run in a fixed order: deadline, in-flight state or retry time, target
// limit, reachability, attempts, then the enqueue.
std::int32_t ReliableWireOutbox::Pump(ReliableDeliveryOwner owner, double nowSeconds, std::int32_t maxAdmissions) {
    RequireNow(nowSeconds);
    if (maxAdmissions < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxAdmissions", maxAdmissions,
                                                  "At least one admission must be allowed.");
    }
    // Sends in flight per transport and target; a delivery cancelled by a callback below is still counted,
    // which only holds its target back until the next pump. The kept counts are reused, so a steady pump
    // allocates nothing; a pump from inside a completion counts in its own list.
    std::vector<InFlightCount> nested;
    auto& inFlight = _pumping ? nested : _inFlightCounts;
    // Dropping an oversized list keeps one busy pump with many targets from leaving a long list to
    // be searched in every later one.
    if (inFlight.size() > MaxKeptInFlightCounts) {
        inFlight.clear();
    }
    // Zeroing instead of clearing keeps the strings' buffers; a zero count also marks the slot as
    // free for InFlightFor.
    for (auto& count : inFlight) {
        count.Count = 0;
    }
    for (const auto& [sequence, delivery] : _pending) {
        if (delivery.Owner == owner && delivery.InFlight) {
            ++InFlightFor(inFlight, delivery.Key.Transport, delivery.TargetPlayerId);
        }
    }
    const bool outermost = !_pumping;
    _pumping = true;
    // The flag is reset on any exit, including an exception from a transport or completion. A
    // nested pump leaves it set, because the outer one is still using the kept counts.
    struct PumpScope {
        bool& Pumping;
        bool Outermost;
        ~PumpScope() {
            if (Outermost) {
                Pumping = false;
            }
        }
    } scope{_pumping, outermost};
    std::int32_t admissions = 0;
    auto it = _pending.begin();
    while (it != _pending.end() && admissions < maxAdmissions) {
        PendingDelivery& delivery = it->second;
        // Copied out because completing the delivery removes its node, and the resume point is
        // found from this number.
        const std::uint64_t sequence = it->first;
        if (delivery.Owner != owner) {
            ++it;
            continue;
        }
        // A completion callback may add or cancel deliveries: find the next one afresh.
        const auto completeAndContinue = [&](ReliableDeliveryResult result) {
            Complete(it, result);
            it = _pending.upper_bound(sequence);
        };
        // Checked before the in-flight state, so even a send still awaiting an answer ends here
        // once its deadline is reached, equality included.
        if (nowSeconds >= delivery.DeadlineAtSeconds) {
            completeAndContinue(ReliableDeliveryResult::DeadlineExceeded);
            continue;
        }
        if (delivery.InFlight) {
            if (nowSeconds - delivery.InFlightAtSeconds < _inFlightTimeoutSeconds) {
                ++it;
                continue;
            }
            // The unanswered send is given up and its in-flight place returned, then the delivery
            // falls through to be sent again in this same pass. With the defaults and a silent
            // transport, pumped on time, sends go out at 0, 10, 20, 30 and 40 seconds and the
            // delivery ends as AttemptsExhausted at 50.
            delivery.InFlight = false;
            delivery.NextAttemptAtSeconds = nowSeconds;
            --InFlightFor(inFlight, delivery.Key.Transport, delivery.TargetPlayerId);
        } else if (nowSeconds < delivery.NextAttemptAtSeconds) {
            ++it;
            continue;
        }
        // The retry time stays untouched, so the delivery is considered again on the next pump.
        // With eight sends in flight the ninth waits, while deliveries to other targets further on
        // may still go.
        if (InFlightFor(inFlight, delivery.Key.Transport, delivery.TargetPlayerId) >= MaxInFlightPerTarget) {
            ++it;  // its turn comes when the transport has answered an earlier send
            continue;
        }
        // A player the transport has no connection to now (a reconnect under way) costs no attempt: the send
        // waits for the connection, bounded by the deadline and the session's leases.
        if (const auto* reach = dynamic_cast<const Transport::IWireTransportReach*>(delivery.TransportRef.get());
            reach != nullptr && !delivery.TargetPlayerId.empty() && !reach->CanReach(delivery.TargetPlayerId)) {
            delivery.NextAttemptAtSeconds = nowSeconds + _retryDelaySeconds;
            ++it;
            continue;
        }
        // Reached with no attempts left after a time-out, a wait for a peer receipt or a transport
        // fault; a reported failure of the last attempt completes the delivery in
        // HandleTransportEvent instead.
        if (delivery.Attempts >= _maxNetworkAttempts) {
            completeAndContinue(ReliableDeliveryResult::AttemptsExhausted);
            continue;
        }
        TransportEnqueueError error = TransportEnqueueError::None;
        // An attempt is counted when the transport accepts the packet, so a refused enqueue uses
        // up neither an attempt nor the admission limit.
        if (delivery.TransportRef->TryEnqueue(delivery.Packet, error)) {
            delivery.InFlight = true;
            delivery.InFlightAtSeconds = nowSeconds;
            delivery.Attempts += 1;
            admissions += 1;
            ++InFlightFor(inFlight, delivery.Key.Transport, delivery.TargetPlayerId);
            // These two refusals are treated as temporary: the delivery is retried after the
            // delay, with the deadline as its bound. Any other error ends it at once.
            ++it;
        } else if (error == TransportEnqueueError::QueueFull || error == TransportEnqueueError::NotRunning) {
            delivery.NextAttemptAtSeconds = nowSeconds + _retryDelaySeconds;
            ++it;
        } else {
            completeAndContinue(ReliableDeliveryResult::PermanentTransportRejection);
        }
    }
    return admissions;
}

// Finds or creates the counter for one transport and target. The reference holds just until the
// next call, since adding a slot can move the vector's storage, so callers read or change it
// immediately.
std::int32_t& ReliableWireOutbox::InFlightFor(std::vector<InFlightCount>& counts, const IWireTransport* transport,
                                              const std::string& targetPlayerId) {
    for (auto& count : counts) {
        if (count.Transport == transport && count.TargetPlayerId == targetPlayerId) {
            return count.Count;
        }
    }
    // A slot left by a target of an earlier pump is taken over, its string's capacity with it.
    for (auto& count : counts) {
        if (count.Count == 0) {
            count.Transport = transport;
            count.TargetPlayerId = targetPlayerId;
            return count.Count;
        }
    }
    counts.push_back(InFlightCount{transport, targetPlayerId, 0});
    return counts.back().Count;
}

bool ReliableWireOutbox::HandleTransportEvent(const IWireTransport* transport, const WireTransportEvent& transportEvent,
                                              double nowSeconds) {
    if (transport == nullptr) {
        return false;
    }
    RequireNow(nowSeconds);
    // A fault without a message id applies to the whole transport: no earlier send will be waited
    // for any longer, and everything on it becomes due again after the retry delay. Attempts
    // already made still count.
    if (transportEvent.Kind() == WireTransportEventKind::Faulted && transportEvent.MessageId() == 0) {
        for (auto& [sequence, delivery] : _pending) {
            if (delivery.Key.Transport == transport) {
                delivery.InFlight = false;
                delivery.NextAttemptAtSeconds = nowSeconds + _retryDelaySeconds;
            }
        }
        return false;
    }
    const auto found = _byMessage.find(DeliveryKey{transport, transportEvent.MessageId()});
    if (found == _byMessage.end()) {
        return false;
    }
    // No end check is needed, because an entry in the message map exists as long as its pending
    // delivery does.
    const auto it = _pending.find(found->second);
    PendingDelivery& delivery = it->second;
    switch (transportEvent.Kind()) {
        case WireTransportEventKind::SendFailed:
            delivery.InFlight = false;
            delivery.NextAttemptAtSeconds = nowSeconds + _retryDelaySeconds;
            // The attempt was counted when it was accepted, so with a limit of 5 the fifth
            // reported failure completes the delivery here, without waiting for another pump.
            if (delivery.Attempts >= _maxNetworkAttempts) {
                Complete(it, ReliableDeliveryResult::AttemptsExhausted);
            }
            return true;
        case WireTransportEventKind::SendSucceeded:
            // Sent is not yet received: the delivery stays tracked and is sent again if no receipt
            // comes within the longer receipt interval. With the default limit and every send
            // confirmed at once, sends at 0, 2, 4, 6 and 8 seconds are followed by
            // AttemptsExhausted at 10.
            if (delivery.RequirePeerReceipt) {
                delivery.InFlight = false;
                delivery.NextAttemptAtSeconds = nowSeconds + PeerReceiptRetrySeconds;
            } else {
                Complete(it, ReliableDeliveryResult::Succeeded);
            }
            return true;
        default:
            return false;
    }
}

// The in-flight state is not consulted, so a receipt may complete a delivery before the transport
// has reported its send. That later report then finds no entry and returns false.
bool ReliableWireOutbox::HandlePeerReceipt(const IWireTransport* transport, const std::string& trustedSender,
                                           const Protocol::ControlReceiptMessage& receipt) {
    if (transport == nullptr) {
        return false;
    }
    const auto found = _byMessage.find(DeliveryKey{transport, receipt.MessageId});
    if (found == _byMessage.end()) {
        return false;
    }
    const auto it = _pending.find(found->second);
    const PendingDelivery& delivery = it->second;
    // Any mismatch leaves the delivery pending and its retry time unchanged, so a receipt from
    // another player or an earlier handshake or generation cannot complete it.
    if (!delivery.RequirePeerReceipt || delivery.Kind != receipt.Kind || delivery.TargetPlayerId != trustedSender ||
        delivery.HandshakeId != receipt.HandshakeId || delivery.SyncGeneration != receipt.SyncGeneration) {
        return false;
    }
    Complete(it, ReliableDeliveryResult::Succeeded);
    return true;
}

void ReliableWireOutbox::CancelTag(const void* tag) {
    if (tag == nullptr) {
        return;
    }
    CancelWhere([tag](const PendingDelivery& delivery) { return delivery.Tag == tag; });
}

void ReliableWireOutbox::CancelTarget(const std::string& targetPlayerId, std::optional<ReliableDeliveryOwner> owner) {
    if (targetPlayerId.empty()) {
        return;
    }
    // Without an owner, the target's client and server deliveries both go.
    CancelWhere([&](const PendingDelivery& delivery) {
        return delivery.TargetPlayerId == targetPlayerId && (!owner || delivery.Owner == *owner);
    });
}

void ReliableWireOutbox::CancelOwner(ReliableDeliveryOwner owner) {
    CancelWhere([owner](const PendingDelivery& delivery) { return delivery.Owner == owner; });
}

// Spare nodes and the sequence counter are kept, and callbacks are dropped uncalled.
void ReliableWireOutbox::Clear() {
    _pending.clear();
    _byMessage.clear();
    _byTarget.clear();
    _utf8Bytes = 0;
}

template <class Predicate>
void ReliableWireOutbox::CancelWhere(Predicate predicate) {
    // Walks from newest to oldest. Remove returns the entry after the removed one, so the next
    // decrement lands on its predecessor and nothing is skipped.
    for (auto it = _pending.end(); it != _pending.begin();) {
        --it;
        if (predicate(it->second)) {
            it = Remove(it);
        }
    }
}

// The callback is moved out before the removal, which resets the node holding it. Running it last
// means it sees the maps and totals already updated and may add the same message id again.
void ReliableWireOutbox::Complete(PendingMap::iterator delivery, ReliableDeliveryResult result) {
    Completion completion = std::move(delivery->second.OnCompleted);
    Remove(delivery);
    if (completion) {
        completion(result);
    }
}

template <class Node>
void ReliableWireOutbox::KeepNode(std::vector<Node>& spares, Node node) {
    // Beyond the limit the node is simply destroyed when this returns, freeing its memory.
    if (spares.size() < MaxKeptNodes) {
        spares.push_back(std::move(node));
    }
}

// Takes one delivery out of all three maps and the totals, without calling its completion.
ReliableWireOutbox::PendingMap::iterator ReliableWireOutbox::Remove(PendingMap::iterator delivery) {
    const PendingDelivery& removed = delivery->second;
    if (const auto message = _byMessage.find(removed.Key); message != _byMessage.end()) {
        KeepNode(_spareByMessage, _byMessage.extract(message));
    }
    const auto usage = _byTarget.find(TargetKey{removed.Owner, removed.TargetPlayerId});
    if (usage != _byTarget.end()) {
        usage->second.Count -= 1;
        usage->second.Utf8Bytes -= removed.Utf8Bytes;
        // Dropping the entry at zero keeps the map from growing with every target ever used.
        if (usage->second.Count <= 0) {
            KeepNode(_spareByTarget, _byTarget.extract(usage));
        }
    }
    _utf8Bytes -= removed.Utf8Bytes;
    // The successor is taken first, because extraction detaches this iterator from the map. The
    // reference to the removed delivery must also not be used for its old values once the node is
    // reset.
    const auto next = std::next(delivery);
    auto node = _pending.extract(delivery);
    node.mapped() = PendingDelivery{};  // the transport, packet and completion go now, as with erase
    KeepNode(_sparePending, std::move(node));
    return next;
}

}  // namespace Quorvane::Pellowick::Networking::Multiplayer
