#pragma once

// The curbside authority's questions of the running store (host), answered from the session at each call; it keeps
// nothing itself. Private to the curbside wiring.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/curbside/server/curbside_world.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class CurbsideWiring::CurbsideWorld final : public Features::Curbside::Server::ICurbsideWorld,
                                            public Features::Curbside::Server::ICurbsideTrafficWorld,
                                            public Features::Curbside::Server::ICurbsideEmployeeWorld {
public:
    using Plan = Features::Curbside::Server::Plan;
    using Request = Features::Curbside::Shared::CurbsideRequest;
    using StockEntry = Features::Curbside::Server::CurbsideStock;

    CurbsideWorld(CurbsideWiring& wiring, StoreDayContext& session) : _w(wiring), _s(session) {}

    std::int32_t Day() override;
    std::int32_t ElapsedMilliseconds() override;
    // The store open with admissions running, no thief inside and no random event due while a car approaches.
    bool CanSpawn() override;
    bool IsClosing() override;
    bool IsAvailable() override;
    bool Ready(std::string_view playerId) override;
    bool EmptyHands(std::string_view playerId) override;
    bool NearCar(std::string_view playerId) override;
    bool Near(std::string_view playerId, float x, float y, float z) override;
    std::vector<StockEntry> Stock() override;
    Plan Take(std::string_view playerId, std::string_view orderId, const Request& request) override;
    Plan Credit(std::string_view playerId, const CurbsideState& state) override;
    Plan ReturnGoods(const CurbsideState& state) override;
    // The packed units as loose boxes at the handover point, each box the inventory would take on its own; the
    // others are written off with a warning.
    Plan SalvageGoods(const CurbsideState& state) override;
    void PlaceBoxAtCar(CurbsideState& state) override;
    bool CanAdvanceCar(const CurbsideState& state, std::int32_t milliseconds) override;
    // Pickers, through the employees in the store's services: a picker neither paused nor leaving works; it is
    // near the car or the carton standing within 0.3 m of its point (the car's only with a bound scene); its take
    // is the employees' take at the lane it stands at.
    bool EmployeeCanWork(std::string_view employeeId) override;
    bool EmployeeNearCar(std::string_view employeeId) override;
    bool EmployeeNearBox(std::string_view employeeId, const CurbsideState& order) override;
    Plan EmployeeTake(std::string_view employeeId, std::string_view orderId, const Request& request) override;

private:
    bool Handover(Engine::Vec3& at) const;

    CurbsideWiring& _w;
    StoreDayContext& _s;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
