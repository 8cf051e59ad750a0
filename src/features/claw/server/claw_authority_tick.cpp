/*
 * Advances the claw machines by the server clock and restores them from a save. Tick creates the
 * machines when there are none, and otherwise ages their timers and turns expired leases, finished
 * returns, new days and left-over attempts into system plans. These plans change the state when
 * the command queue applies them, not during the tick. A machine with a plan waiting for its
 * current revision only ages, so the same change is not queued twice. Restore replaces the state
 * directly and is therefore limited to the time before a session.
 */
#include "features/claw/server/claw_authority.hpp"

#include <algorithm>
#include <limits>
#include <random>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Shared::ClawPhase;
using Shared::ClawSnapshot;
using Shared::ClawState;
using Shared::ClawWire;

namespace {

// The highest counter value. Raising it would wrap to 0 and make old revisions or leases look
// current, so a machine at this revision gets no more plans.
constexpr std::uint32_t Exhausted = std::numeric_limits<std::uint32_t>::max();

// Seeds one engine per call and keeps it inside the returned callable, so successive draws
// continue one sequence. Draws run from 0 to 2147483646, both included.
ClawRandom TickRandom() {
    std::random_device device;
    return [engine = std::mt19937(device())]() mutable {
        return std::uniform_int_distribution<std::int32_t>(0, 2'147'483'646)(engine);
    };
}

}  // namespace

bool ClawAuthority::Queue(std::string_view cause, const ClawState& machine, const AuthorityCommandPlan& plan) {
    // A plan over the commit limit is not queued; the machine waits.
    if (!plan.Accepted()) {
        return false;
    }
    _server.Commands().EnqueueSystemPlan(cause, plan);
    // Remembers the revision the plan was built from, not the one it leads to.
    _queued[machine.Id] = machine.Revision;
    return true;
}

// An entry needs no removal: if a plan was queued at revision 7, the machine counts as queued
// until its revision becomes 8.
bool ClawAuthority::Queued(const ClawState& machine) const {
    const auto found = _queued.find(machine.Id);
    return found != _queued.end() && found->second == machine.Revision;
}

// An unset session callback counts as a match; the world's own checks still apply.
bool ClawAuthority::OperatorValid(const ClawState& machine) const {
    return (!PersonalSessionMatches || PersonalSessionMatches(machine.Owner, machine.SessionId)) &&
           _world.Available(machine.Id) && _world.CanOperate(machine.Owner, machine.Id);
}

void ClawAuthority::Initialize() {
    auto machines = _world.InitialMachines();
    if (machines.empty()) {
        return;
    }
    const auto stock = StockRules();
    ClawSnapshot snapshot;
    ClawContents contents;
    for (const auto& initial : machines) {
        auto machine = initial.Copy();
        // With stock rules, rewards are switched on and day and level are raised to at least 1
        // before filling, since Fill is given the machine with those values.
        if (stock) {
            machine.RewardsEnabled = true;
            machine.Day = std::max(1, machine.Day);
            machine.Level = machine.ProcessedLevel = std::max(1, machine.Level);
            contents[machine.Id] = stock->Fill(machine, {}, _rules->InitialStock(), std::nullopt, std::nullopt,
                                               TickRandom());
        }
        snapshot.Machines.push_back(std::move(machine));
    }
    if (!snapshot.Valid()) {
        throw Foundation::InvalidOperationError("Invalid claw scene manifest.");
    }
    auto events = std::vector<Protocol::DomainEventRecord>{
        {ClawWire::Event, ClawWire::Schema, Mapping::RecordJson::Write(snapshot)}};
    // Returns without setting _initializing, so a later tick tries again.
    if (!Commands::FitsCommitLimit(events)) {
        return;
    }
    _server.Commands().EnqueueSystemPlan(
        "claw-initialize",
        AuthorityCommandPlan::Accept(
            [this, snapshot, contents] {
                // The plan was built for an empty authority. If machines have appeared by the time
                // it is applied, it must not overwrite them.
                if (!_state.Machines.empty()) {
                    throw Commands::AuthorityStalePlanError("Stale claw plan.");
                }
                _state = snapshot;
                _contents = contents;
                _timers.clear();
                _piles.clear();
                // The host's pile starts out from the poses the machines were created with.
                for (const auto& machine : _state.Machines) {
                    _piles[machine.Id] = machine.Poses;
                }
                _initializing = false;
            },
            std::move(events)));
    // Stops later ticks from queueing a second initial plan while this one waits; applying the
    // plan clears it.
    _initializing = true;
}

void ClawAuthority::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server.SessionActive()) {
        return;
    }
    if (_state.Machines.empty()) {
        if (!_initializing && Commands::HasRoomForSystemPlan(_server.Commands())) {
            Initialize();
        }
        return;
    }
    // Every machine ages every step; a machine whose plan waits in the queue, or finds no room, only ages.
    const auto step = static_cast<std::int32_t>(std::min<std::int64_t>(milliseconds, ClawMachineRules::MaximumAge));
    for (const auto& machine : _state.Machines) {
        if (machine.Revision == Exhausted || Queued(machine) || !Commands::HasRoomForSystemPlan(_server.Commands())) {
            ClawMachineRules::Age(_timers[machine.Id], step);
            continue;
        }
        TickMachine(machine, step);
    }
}

// Tries a left-over attempt first, then a new day, then the ordinary timeouts, and handles at most
// one per tick. Each path ages the timers exactly once.
void ClawAuthority::TickMachine(const ClawState& machine, std::int32_t milliseconds) {
    auto& timers = _timers[machine.Id];
    // A release clears owner and attempt together, so an attempt without owner is one that came in
    // with a restored save.
    if (machine.Owner.empty() && !machine.AttemptId.empty()) {
        ClawMachineRules::Age(timers, milliseconds);
        ClawMachineChange change;
        change.Reward = ClawRewardStep::AbortAttempt;
        change.AttemptActor = machine.AttemptActor;
        change.AttemptId = machine.AttemptId;
        const auto reward = AbandonPlan(change, machine);
        // If the reward side refuses, nothing is queued and the attempt stays on the machine for
        // the next tick.
        if (!reward.Accepted()) {
            return;
        }
        auto next = machine.Copy();
        // Runs while the held and delivered prizes are still recorded, as it needs them to know
        // which go home.
        ClawMachineRules::RecoverPrizes(next);
        next.AttemptId.clear();
        next.AttemptActor.clear();
        next.OpportunityToken.clear();
        Queue("claw-abort-restored-attempt", machine,
              CommitChange(machine, std::move(next), false, reward, std::nullopt, true));
        return;
    }
    // Waits for an idle machine without owner, so a new day never changes the stock under a
    // player.
    if (_rewards && machine.RewardsEnabled && machine.Day < _rewards->Day() && machine.Owner.empty() &&
        machine.Phase == ClawPhase::Idle) {
        ClawMachineRules::Age(timers, milliseconds);
        // A restock raises the lease, which is impossible at the highest value.
        if (machine.Lease == Exhausted) {
            return;
        }
        auto next = machine.Copy();
        next.Day = _rewards->Day();
        // The level can rise with a restock but never falls.
        next.Level = std::max(machine.Level, _rewards->Level());
        const auto found = _contents.find(machine.Id);
        auto prizes = StockRules()->Rotate(
            next, found == _contents.end() ? std::vector<Shared::ClawSavedPrize>{} : found->second, TickRandom());
        Queue("claw-daily-restock", machine,
              CommitChange(machine, std::move(next), false, AuthorityCommandPlan::AcceptNoChange(), std::move(prizes),
                           true));
        return;
    }
    // A free machine counts as valid, which avoids asking the checks about an empty owner.
    const bool operatorValid = machine.Owner.empty() || OperatorValid(machine);
    // This call ages the timers itself, so ageing them beforehand would count the step twice.
    auto change = ClawMachineRules::Tick(machine, timers, milliseconds, operatorValid);
    if (!change) {
        return;
    }
    const auto reward = AbandonPlan(*change, machine);
    if (!reward.Accepted()) {
        return;
    }
    Queue("claw-recover-lease", machine,
          CommitChange(machine, std::move(change->Next), false, reward, std::nullopt, true));
}

void ClawAuthority::Restore(const std::optional<Shared::ClawSave>& save) {
    auto& commands = _server.Commands();
    // Restore bypasses the command queue, so it is allowed only before any command has been
    // committed and while no session runs.
    if (_server.SessionActive() || commands.Revision() != 0 || !commands.IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Claw restore requires inactive authority.");
    }
    const IClawPrizeSource* source = _rewards;
    // Without a save the state becomes empty, and the first tick of a session then creates the
    // machines anew.
    auto restored = save ? ClawSaveRules::Build(*save, _rules ? &*_rules : nullptr, source) : ClawRestored{};
    // Swapped in only once every machine was built.
    _state = std::move(restored.State);
    _contents = std::move(restored.Contents);
    _timers.clear();
    // A leftover entry with the same id and revision would make a restored machine look queued and
    // hold back its plans.
    _queued.clear();
    _piles.clear();
    for (const auto& machine : _state.Machines) {
        _piles[machine.Id] = machine.Poses;
    }
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
