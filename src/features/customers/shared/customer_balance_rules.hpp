#pragma once

// Pure rules over the "customers" balance row: the day's customer counts, the
// chance that a customer accepts a shelf price, the payment method, the counter
// placing time and the extra shopping needs of a rich assortment. Each rule
// takes the row itself or the catalog (whose row it then loads on first use).

#include <cstdint>

#include "features/checkout/shared/checkout_records.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "content/data_tables/rows/customer_rows.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CustomerBalanceRules {
public:
    CustomerBalanceRules() = delete;

    // CheckoutPlaceInterval seconds in whole milliseconds: the product with 1000 in single precision, rounded
    // half to even. OverflowError beyond the 32-bit range.
    static int CheckoutPlaceMilliseconds(const CustomerBalanceData& data);
    static int CheckoutPlaceMilliseconds(CustomerBalanceCatalog& catalog);

    // Extra shopping needs: (productTypes - BaselineProductTypes, at least 0) / ShoppingGrowthProductStep,
    // capped at MaximumShoppingGrowthTypes; a step of 0 gives 0.
    static int ShoppingGrowthTypes(const CustomerBalanceData& data, int productTypes);
    static int ShoppingGrowthTypes(CustomerBalanceCatalog& catalog, int productTypes);

    // Daily customers for an assortment: max(1, BaseDailyCustomerCount + AdditionalProductCustomers *
    // (productTypes - BaselineProductTypes)) * reputationMultiplier * (v + 100) / 100 in double precision, rounded
    // half away from zero, at least 1; v is variationPercent clamped to +-DailyCustomerVariationPercent.
    // ArgumentOutOfRangeError "productTypes" below 0; OverflowError when the base leaves 32 bits or the result
    // exceeds 2147483647 (or is not a number).
    static int AssortmentDailyCustomers(const CustomerBalanceData& data, int productTypes, double reputationMultiplier,
                                        int variationPercent);
    static int AssortmentDailyCustomers(CustomerBalanceCatalog& catalog, int productTypes, double reputationMultiplier,
                                        int variationPercent);

    // The planned count of one day: (v + 100) * BaseDailyCustomerCount / 100 in single precision, rounded half to
    // even, at least 1; v clamped as above. The store scale and the player count do not enter it.
    // OverflowError beyond the 32-bit range.
    static int CalculatePlannedCustomerCount(const CustomerBalanceData& data, int storeScalePercent, int playerCount,
                                             int variationPercent);
    static int CalculatePlannedCustomerCount(CustomerBalanceCatalog& catalog, int storeScalePercent, int playerCount,
                                             int variationPercent);

    // The planned count for this variation.
    static int CalculateDailyCustomerCount(const CustomerBalanceData& data, int storeScalePercent,
                                           int variationPercent);
    static int CalculateDailyCustomerCount(CustomerBalanceCatalog& catalog, int storeScalePercent,
                                           int variationPercent);

    // The first archetype row of that kind in table order; false and a default definition when none.
    static bool TryGetArchetype(const CustomerBalanceData& data, CustomerArchetype archetype,
                                CustomerArchetypeDefinition& definition);
    static bool TryGetArchetype(CustomerBalanceCatalog& catalog, CustomerArchetype archetype,
                                CustomerArchetypeDefinition& definition);

    // The purchase chance of the first price band (table order) whose MaxEffectivePricePercent is at least the
    // effective price percent actual * 10000 / (market * PriceTolerancePercent), computed in single precision; the
    // last band's chance when none matches, 0 without bands. ArgumentOutOfRangeError naming "actualPriceCents"
    // (below 0), "marketPriceCents" (0 or less) or "archetype" ("Customer archetype is not configured.").
    static int EvaluatePurchaseChancePercent(const CustomerBalanceData& data, std::int32_t actualPriceCents,
                                             std::int32_t marketPriceCents, CustomerArchetype archetype);
    static int EvaluatePurchaseChancePercent(CustomerBalanceCatalog& catalog, std::int32_t actualPriceCents,
                                             std::int32_t marketPriceCents, CustomerArchetype archetype);

    // The payment weights (each at least 0) pick a method by (seed ^ (seed >> 32)) mod their sum; Card when all
    // weights are 0.
    static CheckoutPaymentMethod SelectPaymentMethod(const CustomerBalanceData& data, std::uint64_t seed);
    static CheckoutPaymentMethod SelectPaymentMethod(CustomerBalanceCatalog& catalog, std::uint64_t seed);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
