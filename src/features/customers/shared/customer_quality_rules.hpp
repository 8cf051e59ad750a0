#pragma once

// The pure rules of one customer's visit: price and extra-unit decisions,
// budget pools, satisfaction penalties and the departure rating, and the
// operations that advance the day's sales and quality summaries. Host and
// replicas call the same operations, so both reach the same totals.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CustomerPurchaseRules {
public:
    CustomerPurchaseRules() = delete;

    static constexpr std::uint64_t PriceAcceptanceConstant = 0xa0761d6478bd642fULL;
    static constexpr std::uint64_t ExtraUnitConstant = 0xe7037ed1a0b428dbULL;

    // 0 to 99, fixed per seed, key and constant. ArgumentError "Product ID is required." naming "productId".
    static int Roll(std::uint64_t customerSeed, std::string_view key, std::uint64_t mixingConstant);
    static bool AcceptsPrice(CustomerBalanceCatalog& balance, CustomerArchetype archetype, std::uint64_t customerSeed,
                             std::string_view productId, std::int32_t unitPriceCents, std::int32_t marketPriceCents);
    static bool WantsExtraUnit(CustomerBalanceCatalog& balance, std::uint64_t customerSeed,
                               std::string_view productId, std::int32_t unitPriceCents,
                               std::int32_t marketPriceCents);
};

class CustomerSpendingRules {
public:
    CustomerSpendingRules() = delete;

    // Cents left for the product in its pool (durable or everyday); negative when over budget. OverflowError
    // outside 32 bits.
    static std::int32_t Remaining(std::string_view productId, std::int32_t totalBudgetCents,
                                  std::int32_t durableBudgetCents, std::string_view durableProductId,
                                  std::span<const CheckoutItemDto> items);
    // InvalidOperationError when the saved spending breaks the budget pools.
    static void Validate(std::int32_t totalBudgetCents, std::int32_t durableBudgetCents,
                         std::string_view durableProductId, std::span<const CheckoutItemDto> items);
};

class CustomerQualityRules {
public:
    CustomerQualityRules() = delete;

    static constexpr std::string_view HygieneKey = "hygiene:dirty";

    // InvalidOperationError "Customer satisfaction is invalid." / "... penalty history is invalid.".
    static void ValidateState(const CustomerEntityStateDto& state);
    static CustomerFeedbackReason DepartureFeedback(const CustomerEntityStateDto& state,
                                                    CustomerFeedbackReason fallback);
    // Applies the penalty once per key; false when nothing changed.
    static bool Penalize(CustomerEntityStateDto& state, std::string_view key, std::int32_t amount);
    static void Finalize(CustomerEntityStateDto& state, std::int32_t satisfiedThreshold,
                         std::int32_t neutralThreshold, bool onlyPersonalBudgetFailure);
    static bool IsEmptyUnforcedCustomerVisit(const CustomerEntityStateDto& state);
};

// Operations on the day summaries; each returns a new, validated summary and raises InvalidOperationError
// (OverflowError on overflow) when its input is not acceptable.
class CustomerSummaryRules {
public:
    CustomerSummaryRules() = delete;

    static void Validate(const CustomerSalesSummaryDto& sales);
    static void Validate(const CustomerQualitySummaryDto& quality);
    static CustomerSalesSummaryDto WithSale(const CustomerSalesSummaryDto& sales,
                                            const CustomerEntityStateDto& customer, std::int32_t netRevenueCents);
    static CustomerSalesSummaryDto WithStoppedTheft(const CustomerSalesSummaryDto& sales,
                                                    const CustomerEntityStateDto& previous,
                                                    const CustomerEntityStateDto& next);
    static CustomerSalesSummaryDto WithForcedExit(const CustomerSalesSummaryDto& sales,
                                                  const CustomerEntityStateDto& customer);
    static CustomerQualitySummaryDto WithDeparture(const CustomerQualitySummaryDto& quality,
                                                   const CustomerEntityStateDto& departing);
    // 0 without evaluated customers, else the truncated mean.
    static std::int32_t AverageSatisfaction(const CustomerQualitySummaryDto& quality) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
