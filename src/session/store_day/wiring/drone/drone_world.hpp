#pragma once

// What a stockroom drone asks of the running store, on the host (one world per drone; each reaches the other
// drone's authority so that two drones never take the same box or slot). The pad comes from the construction's
// pad lookup, boxes from a fresh capture of the host's inventory (asleep, in the delivery area, held by nobody),
// slots from the inventory's drone storage with a clear access corridor, flights from DroneFlightRoute over
// physics clearance of the drone's body box, escapes from the drone's DroneBoxEscape. Every question answers
// false, none or a non-found result when a pad, the scene, the delivery area or the inventory is missing; the
// only rejection of its own is "收货区落点被占用" for a ground drop onto an occupied spot. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/physics/collider.hpp"
#include "features/inventory/shared/product_box_state.hpp"
#include "features/staff/drones/server/drone_world.hpp"
#include "features/staff/drones/shared/drone_slot_search.hpp"
#include "session/store_day/wiring/drone/drone_route.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class PhysicsWorld;
}

namespace Quorvane::Pellowick::Features::Drones::Server {
class DroneAuthority;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class DroneWiring;
class StoreDayContext;

class DroneWorld final : public Features::Drones::Server::IDroneWorld,
                         public Features::Drones::Server::IDroneEscapeWorld,
                         public Features::Drones::Server::IDroneCargoStorageWorld,
                         public Features::Drones::Server::IDroneObstacleRecoveryWorld {
public:
    using Plan = Features::Drones::Server::Commands::AuthorityCommandPlan;
    using DroneRoute = Features::Drones::Server::DroneRoute;
    using Notice = Features::Drones::Shared::DroneNotice;
    using Box = Features::Inventory::Shared::ProductBoxStateDto;

    static constexpr std::string_view DropOccupied = "收货区落点被占用";
    static constexpr float ControlReach = 3.0f;
    static constexpr std::size_t CandidateBoxes = 3;
    static Engine::Vec3 EmptyHalfExtents() noexcept { return {0.46f, 0.14f, 0.46f}; }
    static Engine::Vec3 LoadedHalfExtents() noexcept { return {0.46f, 0.37f, 0.46f}; }
    static constexpr float LoadedDrop = 0.24f;
    static Engine::Vec3 CorridorHalfExtents() noexcept { return {0.40f, 0.21f, 0.28f}; }
    static constexpr float CorridorRise = 0.25f;
    static Engine::Vec3 GroundHalfExtents() noexcept { return {0.40f, 0.13f, 0.30f}; }
    static constexpr float GroundRise = 0.18f;

    DroneWorld(StoreDayContext& session, DroneWiring& drones, bool second);

    std::string HostId() const override;
    bool TryPad(std::string& padId, DronePoint& home, bool& available) const override;
    bool CanControl(std::string_view playerId, std::string_view padId) const override;
    std::optional<Features::Drones::Shared::DroneJob> FindJob(const DronePoint& origin, Notice& notice) override;
    bool TryBox(std::string_view boxId, DronePoint& position) const override;
    bool TrySlot(std::string_view slotId, DronePoint& approach, DronePoint& destination) const override;
    bool TryRoute(const DronePoint& from, const DronePoint& to, bool loaded, std::string_view ignoreBoxId,
                  DroneRoute& route) const override;
    bool ClearStep(const DronePoint& from, const DronePoint& to, bool loaded,
                   std::string_view ignoreBoxId) const override;
    Plan Pickup(std::string_view padId, std::string_view boxId, const DronePoint& position) override;
    Plan Drop(std::string_view padId, std::string_view boxId, std::string_view slotId,
              const DronePoint& destination) override;
    // The box goes down where it hangs when that spot is clear, else on the first free ground spot of the
    // delivery area (TryRecovery), else the release waits with "收货区落点被占用".
    Plan Release(std::string_view padId, std::string_view boxId, const DronePoint& position) override;

    bool TryEscapeRoute(const DronePoint& origin, DroneRoute& route) override;
    bool ClearEscapeStep(const DronePoint& from, const DronePoint& to) const override;
    void EndEscape() override;
    Features::Drones::Shared::DroneCargoStorageSearchResult FindCargoStorage(
        const DronePoint& origin, std::string_view heldBoxId, std::string_view preferredSlotId,
        Features::Drones::Shared::DroneCargoStorageRoute& route) override;
    void SetObstacleBypass(bool enabled) override { _obstacleBypass = enabled; }

    // A free ground spot of the delivery area for a carried box, reachable loaded from `origin`.
    bool TryRecovery(const DronePoint& origin, std::string_view boxId, DronePoint& destination) const;
    bool GroundClear(const DronePoint& point, std::string_view boxId) const;
    // Whether a collider stops the drone: any collider but a trigger or the excepted box's.
    static bool Blocks(const Engine::Physics::Collider* collider, std::string_view ignoreBoxId);
    bool Eligible(const Box& box) const;
    bool InCollection(const DronePoint& position) const;
    bool ObstacleBypass() const noexcept { return _obstacleBypass; }
    std::int32_t ScanOffset() const noexcept { return _scanOffset; }
    // From the route's start through all its points.
    static double RouteLength(const DronePoint& start, const DroneRoute& route);
    // The boxes a job search examines among `count` ordered boxes: the scan offset moves on by three (modulo the
    // count) and at most three boxes follow from it, wrapping to the start.
    static std::vector<std::size_t> CandidateIndices(std::int32_t& scanOffset, std::size_t count);

private:
    Features::Drones::Server::DroneAuthority* Other() const;
    Features::Drones::Server::DroneAuthority* Own() const;
    DroneBoxEscape* Escape() const;
    Engine::Physics::PhysicsWorld* Physics() const;
    bool ClearPhysicalStep(const DronePoint& from, const DronePoint& to, bool loaded,
                           std::string_view ignoreBoxId) const;
    std::vector<std::string> FreeSlots() const;
    std::optional<Box> FindBox(std::string_view boxId) const;

    StoreDayContext& _s;
    DroneWiring& _drones;
    bool _obstacleBypass = false;
    std::int32_t _scanOffset = 0;
    Features::Drones::Shared::DroneSlotSearchCursor _slotSearch;
    Features::Drones::Shared::DroneCargoStorageSearch _cargoStorageSearch;
    bool _second;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
