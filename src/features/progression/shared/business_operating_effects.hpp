#pragma once

// What the unlocked business tree nodes do to the store, as one small value record other features read instead
// of the tree. A default record is what every reader uses while the tree is absent, disabled or not replicated.

#include <cstdint>

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {

struct BusinessOperatingEffects {
    std::int32_t ProcurementDiscountPercent = 0;  // permanent discount on stock purchases
    bool CardAmountAssistant = false;             // card payments need no amount entry
    bool CashChangeAssistant = false;             // cash payments need no change picking
    bool ContinuousCheckout = false;              // the next customer places items while one pays
    std::int32_t PlayerCartCapacity = 0;          // boxes the push cart holds; 0: no cart
    bool StockroomExpanded = false;               // the yard beside the stockroom takes box racks
    std::int32_t RestockBoxLimit = 1;             // boxes a restocker carries per trip
    bool BulkFlyers = false;                      // the flyer rack hands flyers to every passer-by at once
    bool RestockCart = false;                     // restockers push a restock cart
    std::int32_t CheckoutSlots = 8;               // item slots on a checkout counter
    std::int32_t PlaceMilliseconds = 700;         // time a customer needs to place one item
    std::int32_t ShelfCapacityPercent = 100;      // shelf lane capacity in percent of the base
    std::int32_t RackSlots = 9;                   // box slots per box rack
    std::int32_t AdditionalCustomers = 0;         // extra natural customers per day
    std::int32_t AssociatedPurchasePercent = 0;   // chance of one extra everyday product

    friend bool operator==(const BusinessOperatingEffects&, const BusinessOperatingEffects&) = default;
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
