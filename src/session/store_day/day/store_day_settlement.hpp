#pragma once

// The day's operating charges, the settlement of a completed day, the store
// progress of paid customers while the day runs, and the delivery step that
// stacks each ordered box in the scene's delivery area. Host only; everything
// runs inside the authority's fixed tick or command planning.

#include <cstdint>
#include <functional>
#include <optional>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/orders/shared/orders_records.hpp"
#include "features/store_day/server/store_day_opening.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

class StoreDaySettlement {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

    static constexpr std::string_view ProgressCauseId = "store-progression";

    explicit StoreDaySettlement(StoreDayRuntimeSession& owner) : _owner(owner) {}

    // Rent of the base store and the opened expansions, electricity of the store and its equipment, the
    // employees' wages. InvalidOperationError "Invalid operating facilities." for negative facility values;
    // OverflowError for a sum that does not fit.
    Features::StoreDay::Shared::StoreDayChargesDto CaptureOperatingCharges(std::int32_t day) const;
    // The report and the plan of the day's settlement (see the economy's operating settlement and the store
    // progression); a rejected payment or progress plan comes back as the plan, without closing balance.
    Features::StoreDay::Server::StoreDaySettlementPlan PlanDailySettlement(
        std::int32_t day, const Features::StoreDay::Shared::StoreDayChargesDto& lockedCharges) const;
    // On each customer simulation step of an open or closing day, with no system plan queued: the store
    // progression of the customers paid so far, queued as the system plan "store-progression".
    void ObserveSalesProgress(std::int32_t milliseconds) const;
    // Box `boxIndex` of the order onto the delivery stack: Conflict "Delivery settings or authority are
    // unavailable." before the delivery area is bound or without a pinned authority player.
    Plan PlanOrderDelivery(const Features::Orders::Shared::OrderStateDto& order, std::int32_t boxIndex) const;

    // The ground of each delivery stack column in the bound scene; empty while none is bound.
    using ColumnGround = Features::Inventory::Server::InventoryAuthorityRuntime::ColumnGround;
    void SetDeliveryGround(ColumnGround ground) { _ground = std::move(ground); }
    bool HasDeliveryGround() const noexcept { return static_cast<bool>(_ground); }

private:
    StoreDayRuntimeSession& _owner;
    ColumnGround _ground;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
