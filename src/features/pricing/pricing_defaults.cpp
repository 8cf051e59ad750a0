/*
 * Builds the economy save of a new store in one pass over the product catalog: it checks the
 * arguments, turns each product into a price entry, sorts the entries and adds the two opening
 * balances. Fields it does not set keep the defaults of EconomyStoreSaveDto.
 */
#include "features/pricing/pricing_defaults.hpp"

#include <algorithm>

#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

using Economy::Shared::EconomyCurrencyId;
using Economy::Shared::EconomyStoreSaveDto;
using Economy::Shared::EconomyWireContract;
using Economy::Shared::ProductPriceDto;

EconomyStoreSaveDto PricingDefaults::CreateStoreSave(Inventory::Shared::ProductCatalog* catalog,
                                                     std::int64_t primaryAmount, std::int64_t secondaryAmount) {
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    // Zero is accepted. Primary is checked first, so when both amounts are negative the error
    // names primaryAmount.
    if (primaryAmount < 0) {
        throw Foundation::ArgumentOutOfRangeError("primaryAmount", primaryAmount, "The amount cannot be negative.");
    }
    if (secondaryAmount < 0) {
        throw Foundation::ArgumentOutOfRangeError("secondaryAmount", secondaryAmount, "The amount cannot be negative.");
    }
    EconomyStoreSaveDto state;
    for (const auto& product : catalog->Products()) {
        // The state is still local here, so a throw leaves the caller with no half-built save.
        if (!product) {
            throw Foundation::InvalidOperationError("Product catalog contains a null product.");
        }
        state.Prices.push_back(ProductPriceDto{product->ProductId(),
                                               std::clamp(product->MarketPriceCents(),
                                                          EconomyWireContract::MinimumUnitPriceCents,
                                                          EconomyWireContract::MaximumUnitPriceCents),
                                               0});
    }
    // Catalog order need not follow the ids: milk, bread, gum comes out as bread, gum, milk. The
    // stable sort keeps entries with equal ids in catalog order.
    std::stable_sort(state.Prices.begin(), state.Prices.end(), [](const ProductPriceDto& a, const ProductPriceDto& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.ProductId, b.ProductId) < 0;
    });
    state.Balances = {{EconomyCurrencyId::Primary, primaryAmount}, {EconomyCurrencyId::Secondary, secondaryAmount}};
    return state;
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
