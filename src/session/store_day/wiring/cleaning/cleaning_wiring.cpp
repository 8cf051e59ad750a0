/*
 * Connects the cleaning rules to the host's services, its save sections and its simulation step.
 * With a rule row, ConfigureAuthority builds the world, then the authority over it, and hands both
 * to the session's services as callbacks that other features call. From then on each simulated
 * customer step ticks the authority. Without a rule row no authority exists, and registering,
 * checking or restoring a save does nothing. The callbacks keep raw pointers, so Dispose ends the
 * ticking and the scene side but leaves the authority and world standing until destruction.
 */
#include "session/store_day/wiring/cleaning/cleaning_wiring.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"
#include "features/staff/shared/employee_wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/cleaning/cleaning_wiring_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Cleaning::Shared::CleaningWire;
using Features::Employees::Server::EmployeeLitter;
using Features::Employees::Shared::EmployeePoint;

CleaningWiring::CleaningWiring(StoreDayContext& session)
    : _session(session), _rules(session.Rules().CleaningRules), _replica(Replica::Create()) {
    // A missing row is accepted and switches the feature off; a row that breaks the rules throws
    // from here, so no wiring comes to exist.
    if (_rules) {
        CleaningWire::ValidateRules(*_rules);
    }
    // Sweeping without a broom as the outfit allows it, asked of the store's services when it matters.
    CanCleanBarehanded = [this](std::string_view playerId) {
        // Looked up again on each call, so a service set or replaced after construction still
        // counts. An unset service answers false.
        const auto& allowed = _session.Services().CanCleanBarehanded;
        return allowed && allowed(playerId);
    };
    LocalCanCleanBarehanded = [this] {
        const auto& allowed = _session.Services().LocalCanCleanBarehanded;
        return allowed && allowed();
    };
    LocalHoldSeconds = [this] {
        const auto& hold = _session.Services().LocalCleaningHoldSeconds;
        return hold ? hold() : DefaultHoldSeconds;
    };
}

// The scene side goes first, while the members it uses still exist. The services emptied after it
// hold raw pointers to the authority and the world, which die with this object.
CleaningWiring::~CleaningWiring() {
    UnbindCleaning();
    auto& services = _session.Services();
    services.LitterAuthority = nullptr;
    services.SweepableLitter = {};
    services.PlanEmployeeSweep = {};
    services.SweepLineClear = {};
}

// ---- host ---------------------------------------------------------------------------------------------------------

void CleaningWiring::ConfigureAuthority() {
    if (!_rules) {
        return;
    }
    // The order matters: the authority takes the world in its constructor, and the callbacks below
    // take pointers to the finished authority.
    _world = std::make_shared<CleaningWorld>(_session, *this);
    _authority = std::make_unique<Authority>(_session.AuthorityServer(), _world, *_rules,
                                             Features::Social::Gm::BuildAllowsDevelopmentActions());
    auto* authority = _authority.get();
    _session.Services().LitterAuthority = authority;
    authority->CanSpawnNaturalLitter = [&services = _session.Services()] { return services.LitterMayAppear(); };
    // The store's first natural litter is forced from a natural customer while the onboarding waits for it.
    authority->NeedsFirstNaturalLitter = [&services = _session.Services()] { return services.FirstLitterDue(); };
    // A cleaner's sweep is its experience (the employees read the signal) on the store's business day.
    authority->EmployeeGrowthSignal = [](const Features::Labor::EmployeeLaborRecord& record) {
        return std::optional(Features::Employees::Shared::EmployeeGrowthWire::Labor(record));
    };
    authority->EmployeeGrowthBusinessDay = [this] {
        auto* day = _session.StoreDayAuthority();
        // The day never falls below 1: with no day authority, or a snapshot that says 0, growth is
        // booked on day 1.
        return std::max(1, day != nullptr ? day->CaptureSnapshot().DayNumber : 1);
    };
    _session.Services().HygienePenalty = [authority](std::string_view customerId) {
        return authority->HygienePenalty(customerId);
    };
    // Needs both _authority and _world in place, because it copies their raw pointers into the
    // services.
    InstallEmployeeCleaning();
    // The customers must already be set up, as they are dereferenced here. The subscription lives
    // in _tick, so clearing that member stops the ticking.
    _tick = _session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

// The employees sweep the authority's litter through its own plan, seen along the cleaning world's lines.
void CleaningWiring::InstallEmployeeCleaning() {
    auto* authority = _authority.get();
    auto* world = _world.get();
    auto& services = _session.Services();
    services.SweepableLitter = [authority] {
        std::vector<EmployeeLitter> litter;
        for (const auto& item : authority->Capture()) {
            // The check comes before the three coordinates are read; litter whose position fails
            // it is not offered to employees.
            if (CleaningWire::Position(item.Position)) {
                litter.push_back({item.Id, {item.Position[0], item.Position[1], item.Position[2]}});
            }
        }
        return litter;
    };
    services.PlanEmployeeSweep = [authority](const Features::Employees::Server::EmployeeState& e, float reach,
                                             const std::function<bool(const EmployeePoint&)>& canSee) {
        // The employee's own chosen litter, position and id go in. The authority decides on the
        // plan and calls back for sight, where litter with an unusable position counts as unseen.
        return authority->PlanEmployeeClean(
            e.LitterId, {e.Position.X, e.Position.Y, e.Position.Z}, reach,
            [canSee](const Features::Cleaning::Shared::LitterState& litter) {
                return CleaningWire::Position(litter.Position) &&
                       canSee({litter.Position[0], litter.Position[1], litter.Position[2]});
            },
            e.Id);
    };
    services.SweepLineClear = [world](const EmployeePoint& from, const EmployeePoint& to) {
        return world->ClearLine({from.X, from.Y, from.Z}, {to.X, to.Y, to.Z});
    };
}

void CleaningWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    if (_authority) {
        _authority->RegisterSave(registry);
    }
}

// Answers the same with or without a rule row, unlike the methods around it, which first look for
// an authority.
std::vector<std::uint16_t> CleaningWiring::SaveSectionTypeIds() const { return {CleaningWire::Save}; }

// A checkpoint without the section gives an empty optional, which is a valid state; a section that
// is there but cannot be read throws.
std::optional<Features::Cleaning::Shared::CleaningSave> CleaningWiring::SavedCleaning(
    const StoreCheckpointState& checkpoint) {
    const auto* section = checkpoint.FindOptional(StoreCheckpointSections::Cleaning);
    if (section == nullptr) {
        return std::nullopt;
    }
    std::optional<Features::Cleaning::Shared::CleaningSave> save;
    std::string error;
    if (!Authority::TryReadSave(section->Payload, save, error)) {
        throw Foundation::ArgumentError("Invalid cleaning save.", "checkpoint");
    }
    return save;
}

void CleaningWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->ValidateSave(SavedCleaning(checkpoint));
    }
}

// Reads the section afresh instead of keeping the result of ValidateSavedState, so it can throw
// the same error for a bad section.
void CleaningWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (_authority) {
        _authority->RestoreBeforeActivation(SavedCleaning(checkpoint));
    }
}

// The destructor unbinds again later, which is harmless because unbinding an unbound scene finds
// no views and no swing.
void CleaningWiring::Dispose() {
    _tick = {};
    UnbindCleaning();
}

// ---- every device -------------------------------------------------------------------------------------------------

void CleaningWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
