#pragma once

// A new store's economy state from the product catalog.

#include <cstdint>

#include "features/economy/shared/economy_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class PricingDefaults {
public:
    PricingDefaults() = delete;

    // Every catalog product at its market price clamped to a valid shelf price (10 to 999,999 cents), revision 0
    // (not on sale yet), sorted by product id (ordinal); balances Primary and Secondary; no receipts, revisions 0,
    // no loan.
    // ArgumentNullError "catalog", ArgumentOutOfRangeError "primaryAmount" / "secondaryAmount" for a negative
    // amount, InvalidOperationError "Product catalog contains a null product." and the catalog's own errors.
    static Economy::Shared::EconomyStoreSaveDto CreateStoreSave(Inventory::Shared::ProductCatalog* catalog,
                                                                std::int64_t primaryAmount,
                                                                std::int64_t secondaryAmount);
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
