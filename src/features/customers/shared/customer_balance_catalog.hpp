/*
 * Gives the rest of the simulation typed access to one validated row of balance numbers. A table
 * text is bound first through the base class; after that each getter goes through Data(), so it
 * makes no difference which one is called first. Binding another text makes the next read use the
 * new table, even if the previous one was refused.
 */
#pragma once

// The "customers" balance table: every balance number of the customer
// simulation, one row, read and validated on first use and cached.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/json_table_asset.hpp"
#include "content/data_tables/rows/customer_rows.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

// The getters are not const because any of them may be the one that loads the table. Columns
// without a getter, such as BrowseOnlyMilliseconds, are read through Data().
class CustomerBalanceCatalog final : public DataTables::JsonTableAsset {
public:
    // The name opens the error raised when no JSON is bound, which tells catalogs apart in a log.
    explicit CustomerBalanceCatalog(std::string name = "CustomerBalanceCatalog") : JsonTableAsset(std::move(name)) {}

    // The same word opens the validation messages, as in "customers: too few rows".
    std::string_view TableId() const override { return "customers"; }

    // The single row. The first read loads and validates the table; its errors (missing JSON reference, schema and
    // cross-field violations) surface here and in every getter and rule.
    const CustomerBalanceData& Data() { return ReadRows<CustomerBalanceData>().front(); }

    std::int32_t BaseDailyCustomerCount() { return Data().BaseDailyCustomerCount; }
    std::int32_t BaseStoreScalePercent() { return Data().BaseStoreScalePercent; }
    std::int32_t BusinessDayDurationSeconds() { return Data().BusinessDayDurationSeconds; }
    std::int32_t MaxActiveCustomers() { return Data().MaxActiveCustomers; }
    std::int32_t AdditionalPlayerTrafficPercent() { return Data().AdditionalPlayerTrafficPercent; }
    std::int32_t ArrivalJitterPercent() { return Data().ArrivalJitterPercent; }
    // This getter and the other list getters return references into the catalog's row, so take a
    // copy of anything needed after a rebind.
    const std::vector<CustomerTrafficPhaseDefinition>& TrafficPhases() { return Data().TrafficPhases; }
    std::int32_t DailyCustomerVariationPercent() { return Data().DailyCustomerVariationPercent; }
    const std::vector<CustomerArchetypeDefinition>& Archetypes() { return Data().Archetypes; }
    const std::vector<PriceAcceptanceBand>& PriceAcceptanceBands() { return Data().PriceAcceptanceBands; }
    std::int32_t CheapExtraUnitThresholdPercent() { return Data().CheapExtraUnitThresholdPercent; }
    std::int32_t CheapExtraUnitChancePercent() { return Data().CheapExtraUnitChancePercent; }
    std::int32_t BaseDesiredUnitsPerProduct() { return Data().BaseDesiredUnitsPerProduct; }
    std::int32_t MaxDesiredUnitsPerProduct() { return Data().MaxDesiredUnitsPerProduct; }
    float BaseWalkSpeed() { return Data().BaseWalkSpeed; }
    std::int32_t WalkSpeedVariationPercent() { return Data().WalkSpeedVariationPercent; }
    float ShelfObservationSeconds() { return Data().ShelfObservationSeconds; }
    float TakeItemSeconds() { return Data().TakeItemSeconds; }
    // From 1 to 8: a table with 0 or 9 is refused on reading.
    std::int32_t CheckoutSlotCount() { return Data().CheckoutSlotCount; }
    // In seconds; an interval of 1.2345 comes out of CheckoutPlaceMilliseconds as 1234.
    float CheckoutPlaceInterval() { return Data().CheckoutPlaceInterval; }
    std::int32_t CardPaymentWeight() { return Data().CardPaymentWeight; }
    std::int32_t CashPaymentWeight() { return Data().CashPaymentWeight; }
    std::int32_t WeChatPaymentWeight() { return Data().WeChatPaymentWeight; }
    float NoCheckoutGraceSeconds() { return Data().NoCheckoutGraceSeconds; }
    float ArrivalWaitSeconds() { return Data().ArrivalWaitSeconds; }
    // Must not lie beyond DissatisfiedAfterSeconds, or the table is refused for its patience
    // range.
    float ImpatientAfterSeconds() { return Data().ImpatientAfterSeconds; }
    float DissatisfiedAfterSeconds() { return Data().DissatisfiedAfterSeconds; }
    float PathRetryDelaySeconds() { return Data().PathRetryDelaySeconds; }
    std::int32_t MaximumPathRetries() { return Data().MaximumPathRetries; }
    std::int32_t InitialSatisfaction() { return Data().InitialSatisfaction; }
    std::int32_t OutOfStockPenalty() { return Data().OutOfStockPenalty; }
    std::int32_t UnpricedProductPenalty() { return Data().UnpricedProductPenalty; }
    std::int32_t PriceRejectionPenalty() { return Data().PriceRejectionPenalty; }
    std::int32_t ImpatientQueuePenalty() { return Data().ImpatientQueuePenalty; }
    std::int32_t DissatisfiedQueuePenalty() { return Data().DissatisfiedQueuePenalty; }
    std::int32_t SatisfiedThreshold() { return Data().SatisfiedThreshold; }
    // A value above SatisfiedThreshold is refused, for instance 71 against the default 70.
    std::int32_t NeutralThreshold() { return Data().NeutralThreshold; }

    // CustomerBalanceRules::CheckoutPlaceMilliseconds of this catalog's row.
    int CheckoutPlaceMilliseconds();

    // For content tooling: empties `messages`, reads the rows and, when reading fails, adds the failure's message as
    // the only entry.
    void CollectValidationMessages(std::vector<std::string>& messages);
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
