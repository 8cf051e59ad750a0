#pragma once

// What a drone authority asks of its world adapter on the host (one adapter per drone), and the optional
// companions it uses when the adapter also implements them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/staff/drones/shared/drone_records.hpp"
#include "features/staff/drones/shared/drone_slot_search.hpp"

namespace Quorvane::Pellowick::Features::Drones::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Shared::DronePoint;
using DroneRoute = std::vector<DronePoint>;

class IDroneWorld {
public:
    virtual ~IDroneWorld() = default;

    // The only sender whose clock-sample requests are answered.
    virtual std::string HostId() const = 0;
    // False without a pad; else its id, the resting point on it and whether it can be used now.
    virtual bool TryPad(std::string& padId, DronePoint& home, bool& available) const = 0;
    // The player may switch this drone (ready, within reach of the pad, free to act).
    virtual bool CanControl(std::string_view playerId, std::string_view padId) const = 0;
    // The next haul from `origin`; none with `notice` Full (no free slot), Blocked (nothing reachable) or None.
    virtual std::optional<Shared::DroneJob> FindJob(const DronePoint& origin, Shared::DroneNotice& notice) = 0;
    // The box is still this drone's to take, and where it is.
    virtual bool TryBox(std::string_view boxId, DronePoint& position) const = 0;
    // The slot is still free for this drone: its approach and set-down points.
    virtual bool TrySlot(std::string_view slotId, DronePoint& approach, DronePoint& destination) const = 0;
    // An obstacle-free path ending at `to`; `ignoreBoxId` empty ignores nothing.
    virtual bool TryRoute(const DronePoint& from, const DronePoint& to, bool loaded, std::string_view ignoreBoxId,
                          DroneRoute& route) const = 0;
    virtual bool ClearStep(const DronePoint& from, const DronePoint& to, bool loaded,
                           std::string_view ignoreBoxId) const = 0;
    // The inventory's plan handing the box to this drone.
    virtual Commands::AuthorityCommandPlan Pickup(std::string_view padId, std::string_view boxId,
                                                  const DronePoint& position) = 0;
    // The inventory's plan setting the box into the slot.
    virtual Commands::AuthorityCommandPlan Drop(std::string_view padId, std::string_view boxId, std::string_view slotId,
                                                const DronePoint& destination) = 0;
    // The inventory's plan putting the held box down on the floor at (or nearest to) `position`; asked when the
    // drone's pad disappears while it carries a box, so the box is never lost.
    virtual Commands::AuthorityCommandPlan Release(std::string_view padId, std::string_view boxId,
                                                   const DronePoint& position) = 0;
};

class IDroneEscapeWorld {
public:
    virtual ~IDroneEscapeWorld() = default;
    virtual bool TryEscapeRoute(const DronePoint& origin, DroneRoute& route) = 0;
    virtual bool ClearEscapeStep(const DronePoint& from, const DronePoint& to) const = 0;
    virtual void EndEscape() = 0;
};

class IDroneObstacleRecoveryWorld {
public:
    virtual ~IDroneObstacleRecoveryWorld() = default;
    // While on, steps and routes let the drone pass obstacles that have blocked it for 3 seconds.
    virtual void SetObstacleBypass(bool enabled) = 0;
};

class IDroneCargoStorageWorld {
public:
    virtual ~IDroneCargoStorageWorld() = default;
    virtual Shared::DroneCargoStorageSearchResult FindCargoStorage(const DronePoint& origin, std::string_view heldBoxId,
                                                                   std::string_view preferredSlotId,
                                                                   Shared::DroneCargoStorageRoute& route) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Drones::Server
