/*
 * Joins two queued transports through a shared link that decides from a script what becomes of
 * each packet. A sender's egress calls TryDeliver, which passes the packet to the link's Submit;
 * that uses up one scripted action and files a pending delivery per copy. Pump later moves the due
 * ones into the receiver's inbound queue, at the end of each egress or when called directly. One
 * mutex guards the script, the pending list and the two peers, and is not held while a receiver
 * accepts a packet.
 */
#include "core/runtime/loopback/scripted_wire_transport.hpp"

#include "core/foundation/errors.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace Quorvane::Pellowick::Networking::Loopback {

using Foundation::Scheduling::IMonotonicClock;
using Transport::OutboundWirePacket;
using Transport::TransportDeliveryMode;
using Transport::WireTransportState;

namespace {

// Shared by the action's constructor and the link. A NaN due time would break the ordering in
// Pump, and an infinite one would stay pending until cleared.
bool IsValidDelay(double seconds) { return std::isfinite(seconds) && seconds >= 0; }

}  // namespace

// Copies and delay are checked even for a drop, which is why Drop() passes one copy and no delay.
ScriptedDeliveryAction::ScriptedDeliveryAction(bool shouldDrop, std::int32_t deliveryCopies, double delaySeconds)
    : _shouldDrop(shouldDrop), _deliveryCopies(deliveryCopies), _delaySeconds(delaySeconds) {
    if (deliveryCopies < 1) {
        throw Foundation::ArgumentOutOfRangeError("deliveryCopies", deliveryCopies,
                                                  "At least one delivery copy is required.");
    }
    if (!IsValidDelay(delaySeconds)) {
        throw Foundation::ArgumentOutOfRangeError("delaySeconds", delaySeconds,
                                                  "The delay must be finite and not negative.");
    }
}

namespace detail {

// The endpoints own this link through shared pointers, so it refers back to them weakly; strong
// references both ways would keep all three alive forever.
class ScriptedWireLink final {
public:
    explicit ScriptedWireLink(std::shared_ptr<IMonotonicClock> clock) : _clock(std::move(clock)) {}

    // Both arguments are checked before anything is stored, so a failed call leaves the link
    // unchanged. Until it is bound, Submit finds no receiver and fails.
    void Bind(const std::shared_ptr<ScriptedWireTransportEndpoint>& first,
              const std::shared_ptr<ScriptedWireTransportEndpoint>& second) {
        if (!first) {
            throw Foundation::ArgumentNullError("first");
        }
        if (!second) {
            throw Foundation::ArgumentNullError("second");
        }
        std::lock_guard lock(_gate);
        _first = first;
        _second = second;
    }

    void EnqueueAction(const ScriptedDeliveryAction& action) {
        if (action.DeliveryCopies() < 1 || !IsValidDelay(action.DelaySeconds())) {
            throw Foundation::ArgumentError("The scripted delivery action is invalid.", "action");
        }
        std::lock_guard lock(_gate);
        _actions.push_back(action);
    }

    // False means the packet failed before the script was consulted, so the next action stays in
    // place for a later packet. True covers deliveries still pending as well as scripted drops.
    bool Submit(const ScriptedWireTransportEndpoint* sender, const OutboundWirePacket& packet,
                std::string& failureDetail) {
        std::shared_ptr<ScriptedWireTransportEndpoint> receiver;
        {
            // Held only to look up the receiver, so its state and id are read without the link's
            // mutex.
            std::lock_guard lock(_gate);
            receiver = ReceiverFor(sender);
        }
        if (!receiver || receiver->State() != WireTransportState::Running) {
            failureDetail = "The scripted receiver is not running.";
            return false;
        }
        const std::string receiverId = receiver->LocalPlayerId();
        if (packet.Target().Mode() == TransportDeliveryMode::Targeted && !packet.Target().Includes(receiverId)) {
            failureDetail = "The scripted receiver is not included in the target list.";
            return false;
        }
        std::lock_guard lock(_gate);
        // With no scripted action left, the packet passes as one undelayed copy.
        ScriptedDeliveryAction action = ScriptedDeliveryAction::Pass();
        if (!_actions.empty()) {
            action = _actions.front();
            _actions.pop_front();
        }
        // The action is already used up, and the sender sees a successful send.
        if (action.ShouldDrop()) {
            return true;
        }
        // Computed once for all copies, so they tie on time and only their submission numbers
        // order them. At 2.0 s, Duplicate(3, 0.5) files three entries due at 2.5 s.
        const double due = _clock->ElapsedSeconds() + action.DelaySeconds();
        for (std::int32_t copy = 0; copy < action.DeliveryCopies(); ++copy) {
            _pending.push_back(Pending{receiver, sender->LocalPlayerId(), packet.WireText(), due, ++_submissionOrder});
        }
        return true;
    }

    std::int32_t Pump() {
        std::vector<Pending> due;
        double now = 0.0;
        {
            std::lock_guard lock(_gate);
            now = _clock->ElapsedSeconds();
            // Entries that are not yet due move to the front and stay; the rest are taken out. A
            // delivery due exactly now counts as due.
            auto split = std::stable_partition(_pending.begin(), _pending.end(),
                                               [now](const Pending& delivery) { return delivery.DueSeconds > now; });
            due.assign(std::make_move_iterator(split), std::make_move_iterator(_pending.end()));
            _pending.erase(split, _pending.end());
        }
        // std::sort does not keep equal elements in order, so the submission number settles ties.
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.DueSeconds != b.DueSeconds ? a.DueSeconds < b.DueSeconds : a.SubmissionOrder < b.SubmissionOrder;
        });
        // Whole milliseconds with the fraction cut off: 0.2509 s gives 250. All deliveries of one
        // pump share this stamp, which is the time of the pump and not their due time.
        const auto stamp = static_cast<std::int64_t>(std::trunc(now * 1000.0));
        std::int32_t accepted = 0;
        // Runs without the mutex, which is not recursive, so a call back into the link from here
        // would not deadlock.
        for (const Pending& delivery : due) {
            // Each entry has already left the pending list. If its receiver is gone or refuses it,
            // it is neither counted nor tried again.
            auto receiver = delivery.Receiver.lock();
            if (receiver && receiver->TryAcceptInbound(delivery.TrustedSenderPlayerId, delivery.WireText, stamp)) {
                ++accepted;
            }
        }
        return accepted;
    }

    // Leaves _submissionOrder running, so later deliveries still get fresh numbers.
    void Clear() {
        std::lock_guard lock(_gate);
        _actions.clear();
        _pending.clear();
    }

    std::int32_t PendingDeliveryCount() const {
        std::lock_guard lock(_gate);
        return static_cast<std::int32_t>(_pending.size());
    }

private:
    struct Pending {
        std::weak_ptr<ScriptedWireTransportEndpoint> Receiver;
        // Stored at submission, so delivery does not depend on the sender still existing.
        std::string TrustedSenderPlayerId;
        std::string WireText;
        double DueSeconds;
        std::int64_t SubmissionOrder;
    };

    // Finds the other end by comparing addresses; null for a sender that is neither end. The
    // caller must hold _gate.
    std::shared_ptr<ScriptedWireTransportEndpoint> ReceiverFor(const ScriptedWireTransportEndpoint* sender) const {
        auto first = _first.lock();
        auto second = _second.lock();
        if (sender == first.get()) {
            return second;
        }
        if (sender == second.get()) {
            return first;
        }
        return nullptr;
    }

    mutable std::mutex _gate;
    std::shared_ptr<IMonotonicClock> _clock;
    std::deque<ScriptedDeliveryAction> _actions;
    std::vector<Pending> _pending;
    std::weak_ptr<ScriptedWireTransportEndpoint> _first;
    std::weak_ptr<ScriptedWireTransportEndpoint> _second;
    std::int64_t _submissionOrder = 0;
};

}  // namespace detail

ScriptedWireTransportEndpoint::ScriptedWireTransportEndpoint(std::shared_ptr<detail::ScriptedWireLink> link,
                                                             std::string moduleId, std::string playerId,
                                                             std::shared_ptr<IMonotonicClock> clock,
                                                             std::optional<Transport::TransportLimits> limits)
    : QueuedWireTransportBase(std::move(moduleId), std::move(playerId), std::move(clock), std::move(limits)),
      _link(std::move(link)) {}

bool ScriptedWireTransportEndpoint::TryDeliver(const OutboundWirePacket& packet, std::string& failureDetail) {
    return _link->Submit(this, packet, failureDetail);
}

// Lets an undelayed packet arrive within the egress that sent it. It also delivers whatever else
// is due, in either direction.
void ScriptedWireTransportEndpoint::OnTransportEgressComplete() { _link->Pump(); }

ScriptedWireTransportPair::ScriptedWireTransportPair(std::string firstPlayerId, std::string secondPlayerId,
                                                     std::shared_ptr<IMonotonicClock> clock,
                                                     std::optional<Transport::TransportLimits> limits) {
    // Checked here because the link first reads the clock on a submit or pump, long after
    // construction.
    if (!clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    _link = std::make_shared<detail::ScriptedWireLink>(clock);
    _first = std::make_shared<ScriptedWireTransportEndpoint>(_link, "network.scripted.first", std::move(firstPlayerId),
                                                             clock, limits);
    _second = std::make_shared<ScriptedWireTransportEndpoint>(
        _link, "network.scripted.second", std::move(secondPlayerId), std::move(clock), std::move(limits));
    // Has to come last: the endpoints need the link to be built, and the link needs both finished
    // endpoints.
    _link->Bind(_first, _second);
}

void ScriptedWireTransportPair::EnqueueAction(const ScriptedDeliveryAction& action) { _link->EnqueueAction(action); }

std::int32_t ScriptedWireTransportPair::Pump() { return _link->Pump(); }

void ScriptedWireTransportPair::ClearScriptAndPendingDeliveries() { _link->Clear(); }

std::int32_t ScriptedWireTransportPair::PendingDeliveryCount() const { return _link->PendingDeliveryCount(); }

}  // namespace Quorvane::Pellowick::Networking::Loopback
