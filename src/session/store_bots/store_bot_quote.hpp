#pragma once

// What a player's order of stock costs as this device sees it: the host takes a player's order only at the price it
// would charge (the market price of the day's special event, less the business tree's purchase discount), so the
// scripted players quote it the same way from their replicas. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "features/events/client/event_day_replica.hpp"
#include "features/progression/client/business_growth_replica.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreBots::DriverLines {

// The quote of `boxes` boxes of `productId`; none when the catalogue does not know it.
inline std::optional<std::int64_t> OrderQuote(const StoreDay::StoreDayRuntimeSession& store,
                                              std::string_view productId, std::int32_t boxes) {
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    if (!store.Products()->TryGet(productId, product) || !product) {
        return std::nullopt;
    }
    std::int64_t amount = std::int64_t{product->UnitCostCents()} * product->UnitsPerBox() * boxes;
    if (const auto& events = store.SpecialEvents().Replica()) {
        amount = StoreDay::SpecialEventsWiring::SpecialMarketQuote(events->Capture(), store.Replica()->Capture(),
                                                                   productId, amount);
    }
    if (const auto* tree = store.BusinessGrowth(); tree != nullptr && tree->BusinessRules() && tree->Replica()) {
        std::int64_t coupon = 0;
        amount = tree->BusinessRules()->DiscountedPurchase(tree->Replica()->Capture(), amount, coupon);
    }
    return amount;
}

}  // namespace Quorvane::Pellowick::Session::StoreBots::DriverLines
