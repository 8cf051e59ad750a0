#pragma once

// The stock-cost ledger kept true to the physical store (host only). The
// ledger lives in the business tree's state; each accepted plan, after the
// business tree has taken its facts, passes through the tree once more with
// this observer, which turns the plan's stock movements (deliveries, new and
// removed boxes and shelves, sales, thefts and recoveries, car deliveries)
// into ledger operations against the store as it was before the plan's
// commit. A projection: it never faults the authority. A fact it cannot book
// (an order whose cost cannot be allocated, a sum past 64 bits, a payload it
// cannot read) is skipped and noted as the day's divergence: the report is
// marked incomplete and the business tree logs the first note of a day when
// the plan commits. Anything else the spine catches, keeping the plan
// and re-seeding the ledger from the store at the next fact. Runs with the
// business tree only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/curbside/shared/curbside_records.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/progression/shared/stock_cost_ledger.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

// The store before a plan's commit, as the ledger compares the plan with it.
struct StockCostStore {
    using Customer = Features::Customers::Shared::CustomerEntityStateDto;

    Features::Inventory::Shared::InventorySnapshotDto Inventory;
    // The customers inside, read in place while the observation runs (none when unset): one by id, null when not
    // inside, and each in id order.
    std::function<const Customer*(std::string_view entityId)> FindCustomer;
    std::function<void(const std::function<void(const Customer&)>& visit)> VisitCustomers;
    Features::Customers::Shared::CustomerSalesSummaryDto Sales;
    std::vector<Features::Orders::Shared::OrderStateDto> Orders;
    std::optional<Features::Curbside::Shared::CurbsideState> Car;
};

// One observation of one plan.
struct StockCostObservation {
    std::int32_t Today = 1;
    // The store before the commit; asked for only when the plan carries a stock fact.
    std::function<StockCostStore()> Store;
    // A catalogue product's unit cost, none for a product outside the catalogue.
    std::function<std::optional<std::int64_t>(std::string_view productId)> UnitCost;
    // Told about each fact skipped ("Fact skipped: " and the reason).
    std::function<void(std::string_view line)> Skipped;
    // When set and true: the ledger starts again from the store as it is, and the flag is cleared.
    bool* Reseed = nullptr;
    // The chain's digest the payloads are read through (one of the observation's own when none).
    PlanEventDigest* Events = nullptr;
};

class StockCostWiring final : public IStoreDayFeatureWiring {
public:
    using Ledger = Features::BusinessGrowth::Shared::StockCostLedger;

    // The ledger lives in the business tree's state: it reads the tree's authority from the store's services.
    explicit StockCostWiring(StoreDayContext& session);
    ~StockCostWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::StockCosts; }
    bool AugmentsPlans() const noexcept override { return true; }
    bool IsProjection() const noexcept override { return true; }
    // Only a plan with the tree's own events or a stock fact goes through the tree; the others go on as they came,
    // and so does one whose facts are all customer commits that book nothing against a ledger seeded today.
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override;
    void ReseedProjection() override { _reseed = true; }

    // The ledger operations of one plan's stock facts, in the plan's order. Changes only `ledger`; a fact that
    // cannot be booked is skipped and told to `observation.Skipped`. Reads only the payloads of the events it may
    // book: a customer commit whose outcome and change the ledger does not book is passed by unread.
    static void Observe(const Plan& plan, Ledger& ledger, const StockCostObservation& observation);
    // The business report of the settlement (host): the ledger's day, the tree's daily figures and the reasons the
    // store waits for its next step.
    void FillBusinessReport(Features::StoreDay::Shared::StoreDaySettlementDto& report) const;

private:
    StockCostStore CaptureStore() const;

    StoreDayContext& _session;
    bool _reseed = false;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
