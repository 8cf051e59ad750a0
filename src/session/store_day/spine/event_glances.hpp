#pragma once

// What the store's plan augmenters and the tutorial decide on in the commits they see most (customers, event 321;
// inventory, event 310), read off the text without decoding it (spine/plan_event_digest.hpp). None when the text does
// not tell, and then whoever needs the commit reads it whole, as it would have without the glance.

#include <optional>
#include <string_view>

#include "core/protocol/command_messages.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

struct CustomerCommitGlance {
    Features::Customers::Shared::CustomerEntityChangeKind Kind{};
    bool HasSales = false;
    bool HasCustomer = false;
    // The customer's, when HasCustomer.
    Features::Customers::Shared::CustomerVisitKind VisitKind{};
    bool DevelopmentSpawn = false;
    Features::Customers::Shared::CustomerActivityPhase Phase{};
    Features::Customers::Shared::CustomerShoppingOutcome Outcome{};
    Features::Customers::Shared::CustomerCheckoutStage CheckoutStage{};
    std::string_view EntityId;  // points into the event's payload: valid while the event is

    // An update that completes a purchase at the counter with the day's sales beside it, not a development spawn:
    // the one commit a sale is counted from.
    bool CompletesPurchase() const noexcept;
};

// The glance of a customer commit's payload; none for another event type or a text it cannot read.
std::optional<CustomerCommitGlance> GlanceAtCustomerCommit(const Networking::Protocol::DomainEventRecord& event) noexcept;

struct InventoryCommitGlance {
    Features::Inventory::Shared::InventoryOperationKind Operation{};
    bool RemovesBox = false;    // "removedBox" is there and not null
    bool RemovesShelf = false;  // "removedShelf" names a shelf
};

// The glance of an inventory commit's payload; none for another event type or a text it cannot read.
std::optional<InventoryCommitGlance> GlanceAtInventoryCommit(const Networking::Protocol::DomainEventRecord& event) noexcept;

}  // namespace Quorvane::Pellowick::Session::StoreDay
