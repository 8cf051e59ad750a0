/*
 * Turns one balance row into customer counts, growth needs, purchase chances and payment methods,
 * without keeping any state. The overloads that take the row hold the arithmetic; the catalog
 * overloads at the end fetch the row and forward to them. Both daily counts limit the variation
 * through ClampVariation but round differently, one in double half away from zero, the other in
 * float half to even, so they can differ by one for the same base.
 */
#include "features/customers/shared/customer_balance_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// Both limits are exact in double. In float 2147483647 would become 2147483648, and a range check
// would let through a value that int cannot hold.
constexpr double MaximumInt = 2147483647.0;
constexpr double MinimumInt = -2147483648.0;

// With a bound of 10, 50 gives 10 and -50 gives -10. std::clamp needs its low end not above its
// high end, so the bound must not be negative.
int ClampVariation(const CustomerBalanceData& data, int variationPercent) {
    const int bound = data.DailyCustomerVariationPercent;
    return std::clamp(variationPercent, -bound, bound);
}

// Round half to even (the default floating-point rounding mode) into 32 bits.
int RoundHalfToEven(double value) {
    const double rounded = std::nearbyint(value);
    // Checked after rounding, so 2147483647.4 still passes as 2147483647. The negated form also
    // sends NaN to the throw, because comparisons with NaN are false.
    if (!(rounded >= MinimumInt && rounded <= MaximumInt)) {
        throw Foundation::OverflowError();
    }
    return static_cast<int>(rounded);
}

}  // namespace

int CustomerBalanceRules::CheckoutPlaceMilliseconds(const CustomerBalanceData& data) {
    // The float product decides ties: 1.2345f * 1000 is exactly 1234.5 here and rounds to 1234,
    // while a double product would lie slightly above the half and give 1235.
    const float milliseconds = data.CheckoutPlaceInterval * 1000.0f;
    return RoundHalfToEven(static_cast<double>(milliseconds));
}

int CustomerBalanceRules::ShoppingGrowthTypes(const CustomerBalanceData& data, int productTypes) {
    if (data.ShoppingGrowthProductStep <= 0) {
        return 0;
    }
    // The 64-bit subtraction cannot wrap, even for the largest int and a negative baseline. With
    // baseline 6 and step 8, 22 types leave 16 extra and so 2 needs.
    const std::int64_t extra = std::max<std::int64_t>(0, std::int64_t{productTypes} - data.BaselineProductTypes);
    const std::int64_t needs = extra / data.ShoppingGrowthProductStep;
    // A negative maximum counts as 0. The cap is itself an int, so the narrowing cast loses
    // nothing.
    return static_cast<int>(std::min<std::int64_t>(needs, std::max(0, data.MaximumShoppingGrowthTypes)));
}

int CustomerBalanceRules::AssortmentDailyCustomers(const CustomerBalanceData& data, int productTypes,
                                                   double reputationMultiplier, int variationPercent) {
    if (productTypes < 0) {
        throw Foundation::ArgumentOutOfRangeError("productTypes", productTypes, "Product types cannot be negative.");
    }
    const int variation = ClampVariation(data, variationPercent);
    std::int32_t difference = 0;
    std::int32_t growth = 0;
    std::int32_t base = 0;
    // Each builtin returns true when the exact result does not fit its 32-bit target, and the ||
    // chain stops there, so no later step uses a wrapped value. Base 24, 1 per type and baseline 6
    // give 28 for 10 types and 18 for none.
    if (__builtin_sub_overflow(productTypes, data.BaselineProductTypes, &difference) ||
        __builtin_mul_overflow(data.AdditionalProductCustomers, difference, &growth) ||
        __builtin_add_overflow(data.BaseDailyCustomerCount, growth, &base)) {
        throw Foundation::OverflowError();
    }
    // The floor applies before the multiplier, so a negative base counts as one customer and
    // cannot turn positive through a negative multiplier.
    const double count = static_cast<double>(std::max(1, base));
    const double customers = count * reputationMultiplier * static_cast<double>(variation + 100) / 100.0;
    const double rounded = std::round(customers);  // half away from zero
    // NaN fails this comparison and throws. Only the upper limit matters, since the return below
    // replaces low values before the cast.
    if (!(rounded <= MaximumInt)) {
        throw Foundation::OverflowError();
    }
    return rounded < 1.0 ? 1 : static_cast<int>(rounded);
}

int CustomerBalanceRules::CalculatePlannedCustomerCount(const CustomerBalanceData& data, int, int,
                                                        int variationPercent) {
    const int variation = ClampVariation(data, variationPercent);
    // The product is formed before the division: 110 * 15 / 100 is exactly 16.5, which rounds to
    // 16. A base above 2^24 may already lose its last digits in the conversion to float.
    const float scaled = static_cast<float>(variation + 100) * static_cast<float>(data.BaseDailyCustomerCount);
    const float customers = scaled / 100.0f;
    return std::max(1, RoundHalfToEven(static_cast<double>(customers)));
}

int CustomerBalanceRules::CalculateDailyCustomerCount(const CustomerBalanceData& data, int storeScalePercent,
                                                      int variationPercent) {
    return CalculatePlannedCustomerCount(data, storeScalePercent, 1, variationPercent);
}

bool CustomerBalanceRules::TryGetArchetype(const CustomerBalanceData& data, CustomerArchetype archetype,
                                           CustomerArchetypeDefinition& definition) {
    for (const auto& row : data.Archetypes) {
        if (row.Archetype == archetype) {
            definition = row;
            return true;
        }
    }
    // Clears whatever the caller's object held, so a miss cannot leave an earlier row in it.
    definition = {};
    return false;
}

int CustomerBalanceRules::EvaluatePurchaseChancePercent(const CustomerBalanceData& data, std::int32_t actualPriceCents,
                                                        std::int32_t marketPriceCents, CustomerArchetype archetype) {
    // The checks run in the order actual price, market price, archetype; a call with several bad
    // arguments reports the first.
    if (actualPriceCents < 0) {
        throw Foundation::ArgumentOutOfRangeError("actualPriceCents", actualPriceCents, "A price cannot be negative.");
    }
    if (marketPriceCents <= 0) {
        throw Foundation::ArgumentOutOfRangeError("marketPriceCents", marketPriceCents,
                                                  "A market price must be positive.");
    }
    CustomerArchetypeDefinition definition;
    if (!TryGetArchetype(data, archetype, definition)) {
        throw Foundation::ArgumentOutOfRangeError("archetype", archetype, "Customer archetype is not configured.");
    }
    // The divisor is formed in 64 bits so that a large market price with a large tolerance cannot wrap.
    const std::int64_t divisor = std::int64_t{marketPriceCents} * definition.PriceTolerancePercent;
    // A price of 1320 against a market price of 1000 with tolerance 120 gives 13200000 / 120000 =
    // 110. The numerator is a float, so large prices cannot wrap.
    const float effective = static_cast<float>(actualPriceCents) * 10000.0f / static_cast<float>(divisor);
    for (const auto& band : data.PriceAcceptanceBands) {
        if (effective <= static_cast<float>(band.MaxEffectivePricePercent)) {
            return band.PurchaseChancePercent;
        }
    }
    return data.PriceAcceptanceBands.empty() ? 0 : data.PriceAcceptanceBands.back().PurchaseChancePercent;
}

CheckoutPaymentMethod CustomerBalanceRules::SelectPaymentMethod(const CustomerBalanceData& data, std::uint64_t seed) {
    // Negative weights count as 0, and 64-bit operands keep the sum of three large weights from
    // overflowing.
    const std::int64_t card = std::max(0, data.CardPaymentWeight);
    const std::int64_t cash = std::max(0, data.CashPaymentWeight);
    const std::int64_t weChat = std::max(0, data.WeChatPaymentWeight);
    const std::int64_t total = card + cash + weChat;
    // Must come before the modulo, which is undefined for a total of 0.
    if (total == 0) {
        return CheckoutPaymentMethod::Card;
    }
    // Mixes the upper half of the seed into the lower; seeds below 2^32 stay unchanged. The roll
    // lies in 0 to total - 1.
    const auto roll = static_cast<std::int64_t>((seed ^ (seed >> 32)) % static_cast<std::uint64_t>(total));
    if (roll < card) {
        return CheckoutPaymentMethod::Card;
    }
    // The weights form adjacent ranges, so a method of weight 0 has an empty range and is not
    // picked while another weight is positive.
    return roll < card + cash ? CheckoutPaymentMethod::Cash : CheckoutPaymentMethod::WeChat;
}

// ---- Catalog forms ----

int CustomerBalanceRules::CheckoutPlaceMilliseconds(CustomerBalanceCatalog& catalog) {
    return CheckoutPlaceMilliseconds(catalog.Data());
}

int CustomerBalanceRules::ShoppingGrowthTypes(CustomerBalanceCatalog& catalog, int productTypes) {
    return ShoppingGrowthTypes(catalog.Data(), productTypes);
}

int CustomerBalanceRules::AssortmentDailyCustomers(CustomerBalanceCatalog& catalog, int productTypes,
                                                   double reputationMultiplier, int variationPercent) {
    return AssortmentDailyCustomers(catalog.Data(), productTypes, reputationMultiplier, variationPercent);
}

int CustomerBalanceRules::CalculatePlannedCustomerCount(CustomerBalanceCatalog& catalog, int storeScalePercent,
                                                        int playerCount, int variationPercent) {
    return CalculatePlannedCustomerCount(catalog.Data(), storeScalePercent, playerCount, variationPercent);
}

int CustomerBalanceRules::CalculateDailyCustomerCount(CustomerBalanceCatalog& catalog, int storeScalePercent,
                                                      int variationPercent) {
    return CalculateDailyCustomerCount(catalog.Data(), storeScalePercent, variationPercent);
}

bool CustomerBalanceRules::TryGetArchetype(CustomerBalanceCatalog& catalog, CustomerArchetype archetype,
                                           CustomerArchetypeDefinition& definition) {
    return TryGetArchetype(catalog.Data(), archetype, definition);
}

int CustomerBalanceRules::EvaluatePurchaseChancePercent(CustomerBalanceCatalog& catalog, std::int32_t actualPriceCents,
                                                        std::int32_t marketPriceCents, CustomerArchetype archetype) {
    return EvaluatePurchaseChancePercent(catalog.Data(), actualPriceCents, marketPriceCents, archetype);
}

CheckoutPaymentMethod CustomerBalanceRules::SelectPaymentMethod(CustomerBalanceCatalog& catalog, std::uint64_t seed) {
    return SelectPaymentMethod(catalog.Data(), seed);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
