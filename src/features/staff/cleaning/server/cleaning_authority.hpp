#pragma once

// The host's cleaning authority: the litter customers drop (one drop per step at most, queued as system plan
// "litter-drop-<customer>"), sweeping by players (command 290, with a cooldown that starts at commit) and by
// employees (PlanEmployeeClean, folded into the employee authority's plan), test litter on development hosts
// (command 291), the hygiene penalty the shoppers read, snapshot section 495 and save section 140. Every change
// is one event 395 per litter item. The cleaning clock, the cooldowns and the visits' delays advance on every
// step of an active session; only the drop decision waits while a system plan is queued or publication is
// full. Commit actions re-check the litter they act on and raise AuthorityStalePlanError; the planning guards
// (nothing planned while a system plan is queued) keep that from happening.
// Runtime thread only; the authority must outlive the server entry and the save registry it registered with.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/service_rows.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/labor/labor_records.hpp"
#include "features/staff/cleaning/server/cleaning_world.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
class SaveSectionRegistry;
}

namespace Quorvane::Pellowick::Features::Cleaning::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

class CleaningAuthority {
public:
    using Plan_ = Commands::AuthorityCommandPlan;
    using LitterMap = std::map<std::string, Shared::LitterState, Foundation::Text::Utf16OrdinalLess>;
    using VisitMap = std::map<std::string, Shared::LitterVisit, Foundation::Text::Utf16OrdinalLess>;

    static constexpr std::string_view DropCausePrefix = "litter-drop-";

    // Validates the rules (ValidateRules' errors), then raises ArgumentNullError "server" or "world". Registers
    // command 290 and section 495, and with `development` the handler of command 291.
    CleaningAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                      std::shared_ptr<ICleaningWorld> world, const DataTables::CleaningRuleData& rules,
                      bool development);
    CleaningAuthority(const CleaningAuthority&) = delete;
    CleaningAuthority& operator=(const CleaningAuthority&) = delete;
    ~CleaningAuthority();

    // Optional hooks set by the store-day session.
    std::function<std::optional<Protocol::DomainEventRecord>(const Labor::CareerLaborRecord&)> CareerSignal;
    std::function<std::optional<std::string>(std::string_view playerId)> CareerOutfit;
    std::function<std::int32_t()> CareerBusinessDay;
    std::function<std::optional<Protocol::DomainEventRecord>(const Labor::EmployeeLaborRecord&)> EmployeeGrowthSignal;
    std::function<std::int32_t()> EmployeeGrowthBusinessDay;
    std::function<bool()> CanSpawnNaturalLitter;
    std::function<bool()> NeedsFirstNaturalLitter;
    std::function<std::int32_t()> EventChancePercent;
    std::function<std::int32_t()> EventIntervalMilliseconds;

    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    // One customer simulation step of `milliseconds`. A customer's visit is decided once from its seed (drop or
    // not, at the larger of the rules' and a special event's chance; the delay, kind and yaw); customers beyond
    // the visit limit are not tracked and drop nothing. Test litter never moves the spawn interval and is never
    // career-natural. Never raises.
    void Tick(std::int64_t milliseconds);

    Plan_ Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan_ PlanTest(const std::string& sender, std::string_view payload);
    // An employee's sweep from `position`; the employee authority commits it within its own plan. Employees have
    // no cooldown; their reach is checked from the position given. A player's sweep of litter already gone is
    // accepted with no change and no cooldown; a player's cooldown covers all litter.
    Plan_ PlanEmployeeClean(std::string_view litterId, const std::vector<float>& position, float reach,
                            const std::function<bool(const Shared::LitterState&)>& canReach,
                            std::string_view employeeId);

    // 0 or SatisfactionPenalty: DirtCountThreshold aged litter items the customer sees nearby.
    std::int32_t HygienePenalty(std::string_view customerId) const;

    // Copies of all litter by Id (ordinal).
    std::vector<Shared::LitterState> Capture() const;
    std::string CapturePayload() const;
    Shared::CleaningSave CaptureSave() const;
    std::string CaptureSavePayload() const;

    // Raises ArgumentError "Invalid cleaning save.", "Invalid saved litter." or "Invalid saved litter
    // decision."; none is a new store.
    void ValidateSave(const std::optional<Shared::CleaningSave>& save) const;
    // Raises InvalidOperationError "Cleaning restore needs an inactive checkpoint boundary." outside one, then
    // ValidateSave's errors; either way nothing changes.
    void RestoreBeforeActivation(const std::optional<Shared::CleaningSave>& save);
    // Reads a save payload; false with `error` for damaged text. Never raises.
    static bool TryReadSave(std::string_view payload, std::optional<Shared::CleaningSave>& save, std::string& error);

    std::int64_t Clock() const noexcept { return _clock; }
    std::int64_t NextSpawnAt() const noexcept { return _nextSpawnAt; }
    std::int64_t Sequence() const noexcept { return _sequence; }
    const VisitMap& Visits() const noexcept { return _visits; }

private:
    class CleanHandler;
    class TestHandler;
    class SnapshotProvider;
    class SaveSource;

    Plan_ PlanSpawn(std::uint64_t seed, const std::vector<float>& position, std::function<void()> onCommit,
                    bool careerNatural);
    bool SystemPlanQueued() const;
    void TickVisits(std::int64_t milliseconds, bool decide);

    DataTables::CleaningRuleData _rules;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server;
    std::shared_ptr<ICleaningWorld> _world;
    LitterMap _litter;
    VisitMap _visits;
    // The customers of the last tick, refilled in place each tick.
    std::vector<CleaningCustomer> _customers;
    std::map<std::string, std::int64_t, Foundation::Text::Utf16OrdinalLess> _cooldowns;
    std::int64_t _clock = 0;
    std::int64_t _nextSpawnAt = 0;
    std::int64_t _sequence = 0;
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
