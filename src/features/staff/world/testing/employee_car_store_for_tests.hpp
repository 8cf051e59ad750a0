#pragma once

// Test-only pieces the employee store tests share: a rule row with short timings, car order rules with a long
// wait, and the store as the curbside authority sees it (milk on shelf.1, the car on the street, units taken
// from the lane by the inventory's employee order take).

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/curbside/server/curbside_world.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/staff/world/employee_store_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::World::Testing {

using Curbside::Shared::CurbsideState;
using Shared::EmployeeRole;

inline Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 100;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.RefundPercent = 50;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 4000;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 500;
    row.RetryMilliseconds = 200;
    row.CleanMilliseconds = 400;
    return row;
}

inline Curbside::Shared::CurbsideRuleData CarRules() {
    Curbside::Shared::CurbsideRuleData r;
    r.MaximumPricePercent = 150;
    r.UnlockDay = 2;
    r.FirstArrivalMilliseconds = 30000;
    r.CooldownMilliseconds = 3000;
    r.SpawnCutoffMilliseconds = 400000;
    r.FirstDayMaximumOrders = 1;
    r.DailyMaximumOrders = 2;
    r.BaseWaitMilliseconds = 60000;
    r.PerUnitWaitMilliseconds = 1000;
    r.PerKindWaitMilliseconds = 1000;
    r.FirstOrderWaitPercent = 100;
    r.MaximumWaitMilliseconds = 100000;
    r.FirstOrderMaximumKinds = 1;
    r.FirstOrderMaximumUnits = 2;
    r.MaximumKinds = 1;
    r.MaximumUnits = 2;
    r.ServiceFeeCents = 100;
    r.PerUnitServiceFeeCents = 10;
    r.ApproachMilliseconds = 2000;
    r.DepartureMilliseconds = 2000;
    return r;
}

class CarStore final : public Curbside::Server::ICurbsideWorld, public Curbside::Server::ICurbsideEmployeeWorld {
public:
    using Plan = Curbside::Server::Plan;
    CarStore(Inventory::Server::InventoryAuthorityRuntime& inventory, Economy::Server::EconomyAuthorityRuntime& cash,
             std::function<std::optional<EmployeePoint>(std::string_view)> employeeAt)
        : _inventory(inventory), _cash(cash), _employeeAt(std::move(employeeAt)) {}
    // Starts one second short of the first arrival in CarRules (29000 against 30000). Nothing in
    // this class advances it, so a test decides when the car is due.
    std::int32_t Elapsed = 29000;

    // Equals UnlockDay in CarRules, so the day does not hold orders back.
    std::int32_t Day() override { return 2; }
    std::int32_t ElapsedMilliseconds() override { return Elapsed; }
    bool CanSpawn() override { return true; }
    bool IsClosing() override { return false; }
    bool IsAvailable() override { return true; }
    bool Ready(std::string_view) override { return true; }
    bool EmptyHands(std::string_view) override { return true; }
    bool NearCar(std::string_view) override { return false; }
    bool Near(std::string_view, float, float, float) override { return false; }
    std::vector<Curbside::Server::CurbsideStock> Stock() override { return {{"milk", 3, 300, 500, 120}}; }
    Plan Take(std::string_view, std::string_view, const Curbside::Shared::CurbsideRequest&) override {
        return Plan::Reject(::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict, "players stay away");
    }
    Plan Credit(std::string_view player, const CurbsideState& state) override {
        // The transaction id is built from the order id, so crediting one order twice repeats the
        // same id: order "o.1" gives "o.1.sale".
        return _cash.PlanCredit(state.OrderId() + ".sale", Economy::Shared::EconomyCurrencyId::Primary,
                                state.RewardCents, Economy::Shared::EconomyTransactionReason::SaleRevenue, player);
    }
    // Accepts without touching the inventory, so units taken for an order are not put back on the
    // shelf.
    Plan ReturnGoods(const CurbsideState&) override { return Plan::AcceptNoChange(); }
    void PlaceBoxAtCar(CurbsideState& state) override {
        // The box lies 0.5 m across and 1.5 m along from Car, about 1.58 m away. That is beyond
        // the 1 m reach, so an employee standing exactly at Car must still walk to the box.
        state.BoxX = 0.5f;
        state.BoxY = 0.5f;
        state.BoxZ = -2.0f;
    }
    bool EmployeeCanWork(std::string_view) override { return true; }
    bool EmployeeNearCar(std::string_view id) override { return Within(id, Car, 1.0f); }
    bool EmployeeNearBox(std::string_view id, const CurbsideState& order) override {
        return Within(id, {order.BoxX, 0.0f, order.BoxZ}, 1.0f);
    }
    Plan EmployeeTake(std::string_view id, std::string_view orderId,
                      const Curbside::Shared::CurbsideRequest& request) override {
        const auto at = _employeeAt(id);
        // The counter is shared by all orders and rises on each call, whatever the plan's outcome,
        // so a retry gets a new id: ".take.1", then ".take.2". An employee without a known
        // position is passed on as nullopt for the inventory to judge.
        return _inventory.PlanEmployeeOrderTake(
            id, std::string(orderId) + ".take." + std::to_string(++_takes), request.ShelfId, request.LaneId,
            request.ProductId,
            at ? std::optional<Inventory::Shared::InventoryPositionDto>({at->X, at->Y, at->Z}) : std::nullopt);
    }

    static constexpr EmployeePoint Car{0.0f, 0.0f, -3.5f};

private:
    // Measures on the floor plane, ignoring height, and counts a distance of exactly `metres` as
    // near. An employee without a position is near nothing.
    bool Within(std::string_view id, const EmployeePoint& p, float metres) const {
        const auto at = _employeeAt(id);
        return at && std::hypot(at->X - p.X, at->Z - p.Z) <= metres;
    }
    Inventory::Server::InventoryAuthorityRuntime& _inventory;
    Economy::Server::EconomyAuthorityRuntime& _cash;
    std::function<std::optional<EmployeePoint>(std::string_view)> _employeeAt;
    int _takes = 0;
};

}  // namespace Quorvane::Pellowick::Features::Employees::World::Testing
