/*
 * Turns simulation steps into pad requests: the constructor subscribes Tick, which first advances
 * the leases, then stops unless a pad is missing and the session is ready, and then counts down to
 * the next request.
 */
#include "session/store_room/store_room_drone_pad.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

StoreRoomDronePad::StoreRoomDronePad(Foundation::Event<std::int32_t>& simulationTicked,
                                     Construction::Server::ConstructionAuthorityRuntime& authority,
                                     const Construction::Shared::ConstructionGridAreaRules& stockroom,
                                     Pellowick::Server::Entry::AuthorityServerEntry& server)
    : _authority(authority), _stockroom(stockroom), _server(server) {
    _tick = simulationTicked.Subscribe([this](std::int32_t milliseconds) { Tick(milliseconds); });
}

void StoreRoomDronePad::Tick(std::int32_t milliseconds) {
    // The move leases first: one that ran out or whose owner left is released.
    _authority.TickMovePreviews(milliseconds);
    if (_authority.HasDronePad() || !_server.SessionActive() || !_server.Commands().CanAdvanceSystemSimulation()) {
        return;
    }
    // The countdown stands still while the check above returns: with 400 ms left and steps of 20
    // ms, the twentieth eligible step asks.
    _retry -= milliseconds;
    if (_retry > 0) {
        return;
    }
    // Set before planning, so a refused or empty plan also waits the full interval.
    _retry = RetryMilliseconds;
    auto plan = _authority.PlanProvideDronePad(&_stockroom);
    if (plan.Accepted() && !plan.Events().empty()) {
        _server.Commands().EnqueueSystemPlan(CauseId, std::move(plan));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
