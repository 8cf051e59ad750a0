#pragma once

// One guard dog on the host: spawns and despawns with its employee's duty, rests, roams, keeps players company,
// is petted, and barks at, chases and bites thieves. Every change of activity is one event 691 queued as system
// plan "dog-<employee>-<revision>", one at a time; position, heading, speed, clock and remaining time change in
// place and reach clients through the pose channel. Planning is guarded (no change while one is pending; no
// petting while any system plan is queued; decisions only with room in the queue beside other features' plans), so
// a commit never finds its revision overtaken; the commit still checks it.
// A dog senses a thief only within the rules' DetectionMeters (asked of TryThief and checked again); a thief it
// already pursues is followed beyond it. A bite the combat plan accepts is one commit with the dog's return: the
// bite's events first, then 691. A pause despawns the dog; the agent stays.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/data_tables/rows/service_rows.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/staff/guard_dog/server/dog_world.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {

class StoreDogAgent {
public:
    using Plan_ = Commands::AuthorityCommandPlan;

    static constexpr std::int32_t SenseMilliseconds = 200;
    static constexpr std::int32_t WalkMilliseconds = 15000;
    static constexpr std::int32_t ChaseAfterBarkMilliseconds = 12000;
    static constexpr std::int32_t ChaseAfterMissMilliseconds = 8000;
    static constexpr std::int32_t StuckMilliseconds = 2000;

    // Raises ArgumentError "Invalid dog rules." and ArgumentNullError "world".
    StoreDogAgent(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                  const DataTables::StoreDogRuleData& rules, std::shared_ptr<IStoreDogWorld> world,
                  std::string employeeId, std::function<bool()> working,
                  std::function<std::optional<DogPoint>()> entrance);

    void Tick(std::int64_t milliseconds);
    Plan_ PlanPet(const std::string& playerId, const std::optional<Shared::DogPetRequest>& request);
    bool IsPursuing(std::string_view thiefId) const;
    bool Pending() const noexcept { return _pending; }
    Shared::DogState Capture() const { return _state.Copy(); }

private:
    Shared::DogState Next(Shared::DogActivity activity, std::int32_t remaining, std::string target) const;
    void Face(Shared::DogState& state, const DogPoint& point) const;
    Plan_ Change(Shared::DogState next, const std::optional<Plan_>& dependency);
    void Queue(Shared::DogState next, std::optional<DogPoint> destination, const std::optional<Plan_>& dependency);
    // Steps towards the destination; false (nothing changed) when the dog cannot move.
    bool MoveToward(const std::optional<DogPoint>& destination, float speed, std::int64_t milliseconds);
    void Advance(const std::optional<DogPoint>& destination, float speed, std::int64_t milliseconds);
    void TickGuarding(std::int64_t milliseconds, const DogPoint& home);
    void TickCalm(std::int64_t milliseconds, const DogPoint& home);
    void Rest() { Queue(Next(Shared::DogActivity::Rest, _rules.IdleMilliseconds, ""), std::nullopt, std::nullopt); }
    void ReturnHome(const DogPoint& home) {
        Queue(Next(Shared::DogActivity::Return, WalkMilliseconds, ""), home, std::nullopt);
    }

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    DataTables::StoreDogRuleData _rules;
    std::shared_ptr<IStoreDogWorld> _world;
    IStoreDogEmployeeWorld* _employeeWorld = nullptr;
    IStoreDogPursuitWorld* _pursuit = nullptr;
    std::function<bool()> _working;
    std::function<std::optional<DogPoint>()> _entrance;

    Shared::DogState _state;
    std::optional<DogPoint> _destination;
    bool _pending = false;
    bool _attacked = false;
    bool _recovering = false;
    std::int32_t _roam = 0;
    std::int64_t _sense = 0;
    std::int64_t _blocked = 0;
    std::int64_t _socialAfter = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
