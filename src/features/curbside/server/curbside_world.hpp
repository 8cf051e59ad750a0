#pragma once

// What the store answers the curbside authority: the day and its clock, whether a car may come, the players'
// whereabouts, the priced shelf stock, and the plans that take, pay and return goods. Optional companions are
// found by testing whether the world object also implements them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/curbside/shared/curbside_records.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

using Plan = ::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan;

struct CurbsideStock {
    std::string ProductId;
    std::int32_t Quantity = 0;
    std::int32_t MarketPriceCents = 0;
    std::int64_t PriceCents = 0;
    std::int64_t CostCents = 0;

    friend bool operator==(const CurbsideStock&, const CurbsideStock&) = default;
};

class ICurbsideWorld {
public:
    virtual ~ICurbsideWorld() = default;

    virtual std::int32_t Day() = 0;
    virtual std::int32_t ElapsedMilliseconds() = 0;
    virtual bool CanSpawn() = 0;
    virtual bool IsClosing() = 0;
    virtual bool IsAvailable() = 0;
    virtual bool Ready(std::string_view playerId) = 0;
    virtual bool EmptyHands(std::string_view playerId) = 0;
    virtual bool NearCar(std::string_view playerId) = 0;
    virtual bool Near(std::string_view playerId, float x, float y, float z) = 0;
    virtual std::vector<CurbsideStock> Stock() = 0;
    virtual Plan Take(std::string_view playerId, std::string_view orderId, const Shared::CurbsideRequest& request) = 0;
    virtual Plan Credit(std::string_view playerId, const Shared::CurbsideState& state) = 0;
    virtual Plan ReturnGoods(const Shared::CurbsideState& state) = 0;
    // The last resort of a car whose ReturnGoods the store keeps refusing: the packed units left wherever the store
    // can still put them (loose boxes at the handover point), what cannot be placed written off. A refusal writes
    // them all off. By default the store has no such place and they are written off.
    virtual Plan SalvageGoods(const Shared::CurbsideState& state) {
        static_cast<void>(state);
        return Plan::AcceptNoChange();
    }
    virtual void PlaceBoxAtCar(Shared::CurbsideState& state) = 0;
};

class ICurbsideTrafficWorld {
public:
    virtual ~ICurbsideTrafficWorld() = default;
    virtual bool CanAdvanceCar(const Shared::CurbsideState& state, std::int32_t milliseconds) = 0;
};

class ICurbsideEmployeeWorld {
public:
    virtual ~ICurbsideEmployeeWorld() = default;
    virtual bool EmployeeCanWork(std::string_view employeeId) = 0;
    virtual bool EmployeeNearCar(std::string_view employeeId) = 0;
    virtual bool EmployeeNearBox(std::string_view employeeId, const Shared::CurbsideState& order) = 0;
    virtual Plan EmployeeTake(std::string_view employeeId, std::string_view orderId,
                              const Shared::CurbsideRequest& request) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
