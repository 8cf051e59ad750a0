#pragma once

// What the guard dogs ask of the store-day session's world on the host. The bite is combat's knock-down plan,
// reached through Catch until the combat feature provides it.

#include <string>
#include <string_view>
#include <vector>

#include "core/server/commands/authority_command_plan.hpp"
#include "features/staff/guard_dog/shared/dog_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Shared::DogPoint;

class IStoreDogWorld {
public:
    virtual ~IStoreDogWorld() = default;
    virtual std::string HostId() const = 0;
    // The dogs' home on the walkable floor; false when the scene has none.
    virtual bool TryHome(DogPoint& point) const = 0;
    // Within reach in a clear straight line, not knocked down, not begging, empty hands, no order or flyers.
    virtual bool CanPet(std::string_view playerId, const DogPoint& dogPosition, float reach) const = 0;
    virtual bool TryPlayer(std::string_view playerId, DogPoint& point) const = 0;
    // The nearest thief a dog may chase within `range` metres of the origin; with `preferredThiefId` only that one.
    // `range` <= 0 means no limit (a pursued thief is followed wherever it goes).
    virtual bool TryThief(const DogPoint& origin, std::string_view preferredThiefId, float range, std::string& thiefId,
                          DogPoint& point) const = 0;
    // A player near the origin and a free point beside them; `begging` tells whether they run the begging stall.
    virtual bool TryCompanion(const DogPoint& origin, std::string& playerId, DogPoint& point, bool& begging) const = 0;
    virtual bool IsBegging(std::string_view playerId) const = 0;
    // Roam point number index modulo their count; home when the scene has none.
    virtual bool TryRoam(std::int32_t index, DogPoint& point) const = 0;
    // At most `step` metres from `from` towards `to` along the walkable floor; false without a path.
    virtual bool Move(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const = 0;
    // Combat's plan of the bite knocking the thief down; a rejection when the thief is gone, out of reach or sight.
    virtual Commands::AuthorityCommandPlan Catch(std::string_view thiefId, const DogPoint& from, float reach) = 0;
};

// Optional, preferred when present: the bite naming the guard employee.
class IStoreDogEmployeeWorld {
public:
    virtual ~IStoreDogEmployeeWorld() = default;
    virtual Commands::AuthorityCommandPlan Catch(std::string_view employeeId, std::string_view thiefId,
                                                 const DogPoint& from, float reach) = 0;
};

// Optional: line of sight for the bite and straight-line steps when a pursuit is stuck.
class IStoreDogPursuitWorld {
public:
    virtual ~IStoreDogPursuitWorld() = default;
    virtual bool CanBite(const DogPoint& from, const DogPoint& target) const = 0;
    virtual bool RecoverMove(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const = 0;
};

// Required of the world: the guard employees in roster order.
class IStoreDogRoster {
public:
    virtual ~IStoreDogRoster() = default;
    virtual std::vector<Shared::DogEmployment> CaptureGuards() const = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
