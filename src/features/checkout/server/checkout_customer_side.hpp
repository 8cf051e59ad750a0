#pragma once

// What the checkout facilities need of the host's customers and of the world. The customer entity authority
// implements ICheckoutCustomerSide: it owns the queues, the customer states and their revisions, and makes the
// customer plans (scan, payment, re-queueing, forced departures); the facilities decide when to ask for them.
// Every plan of it stays within the command processor's event and byte limits: what does not fit (the tail of a
// long queue) is moved in later steps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/checkout/server/customer_facility_world.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

// The head of a station's queue as the employee cashier sees it.
struct CheckoutQueueHead {
    std::string CustomerId;
    // The customer's phase is WaitingForCheckout.
    bool WaitingForCheckout = false;
    bool Interrupted = false;
    Shared::CustomerCheckoutStage Stage = Shared::CustomerCheckoutStage::None;
    // In basket order.
    std::vector<Shared::CheckoutItemDto> Items;
    std::int32_t TotalPriceCents = 0;
    Shared::CheckoutPaymentMethod Method{};
    bool PaymentOpen = false;

    friend bool operator==(const CheckoutQueueHead&, const CheckoutQueueHead&) = default;
};

// A forced departure of a customer who waited too long for a counter, or who is still inside after the day.
struct CheckoutAbandonmentPlan {
    std::string CustomerId;
    ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan Plan;
};

class ICheckoutCustomerSide {
public:
    using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

    virtual ~ICheckoutCustomerSide() = default;

    // The revision of the last applied customer commit.
    virtual std::uint32_t StateRevision() const = 0;
    // Customer commits are planned but not yet applied.
    virtual bool HasPendingCustomerCommits() const = 0;
    // The number of customers queued at the station (0 without a queue).
    virtual std::size_t QueueLength(std::string_view stationId) const = 0;
    // The head of the station's queue; none without a queue, with an empty one or when the head has no behaviour.
    virtual std::optional<CheckoutQueueHead> QueueHead(std::string_view stationId) const = 0;

    // Scans one unit of the customer's basket for an employee: no operator, no double scan, no career record.
    virtual Plan PlanScanItem(std::string_view customerId, std::int32_t itemId, std::string_view employeeId) = 0;
    // Opens the customer's payment: one Updated customer commit with PaymentOpen true at the reserved revision
    // plus one.
    virtual Plan PlanOpenPayment(std::string_view customerId) = 0;
    // Completes the customer's checkout with the payment an employee entered.
    virtual Plan PlanCompleteCheckout(std::string_view customerId, const Shared::CheckoutCustomerRequestDto& request,
                                      std::string_view employeeId) = 0;
    // The stations whose queue is not empty, in ordinal order of id (a removed station may still be listed while
    // its customers are being moved), written over the front of `ids` (its texts keep their capacity); returns how
    // many. Entries past that count are left from earlier calls.
    virtual std::size_t QueuedStationIds(std::vector<std::string>& ids) const = 0;
    // Customers of the station are still to be moved after a displacement that did not fit one transaction.
    virtual bool IsDisplacementPending(std::string_view stationId) const = 0;
    // Sends the customers queued at the station elsewhere (or home, when already paid) together with the accepted
    // station plan, whose events come first; the station's queue is not empty. As many customers as fit one
    // transaction go now, from the queue's tail; the rest are left pending (IsDisplacementPending).
    virtual Plan PlanRequeueDisplaced(std::string_view stationId, const Plan& stationPlan) = 0;
    // Plans a thief's departure when one is due; true when it did.
    virtual bool TryPlanThiefDeparture() = 0;
    // The forced departure of the first customer (ordinal id) who has waited for a counter past the repair grace
    // period and still finds none; none when there is no such customer.
    virtual std::optional<CheckoutAbandonmentPlan> PlanNextRepairAbandonment() = 0;
    // After the business day has ended and its closing grace has passed: the forced departure of the unpaid
    // customer furthest back in a queue (customers outside a queue last, smaller ids first); none when there is
    // none.
    virtual std::optional<CheckoutAbandonmentPlan> PlanNextClosingDeparture() = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
