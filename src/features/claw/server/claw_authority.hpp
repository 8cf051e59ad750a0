#pragma once

// The host's owner of the store's claw machines. Plans command 298 through the machine rules, publishes every
// change as event 398 (the changed machine with its changed poses), provides section 498 and saves section
// 180. `Tick` ages every machine every step, also while other system plans wait, and queues at most one
// system plan per machine at a time, planned against the state it read: first stocking, closing a restored
// attempt, the daily restock and lease recovery. A rewarded change joins the reward adapter's plan: its events
// come first and its commit runs before the machine changes.
//
// The host decides what a grab catches, from its own record of where each prize lies (`Catch`): the poses the
// host set (stocking, restock, recovery, restore) and those its own device reported for a machine without
// operator. The operator's poses are shown to the room but never reach that record.
//
// A commit whose machine moved since its plan raises AuthorityStalePlanError before any change; a plan over the
// commit limit is refused (commands) or not queued (ticks). Ending a tenure aborts an open attempt and gives the
// chance back, except after a lift that caught nothing: that is a miss. Runtime thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/event.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/claw/server/claw_save_rules.hpp"
#include "features/claw/server/claw_stock.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;
using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandPlan;

class IClawWorld {
public:
    virtual ~IClawWorld() = default;
    // The host's own player: reports poses of machines without operator.
    virtual std::string Simulator() const = 0;
    virtual std::vector<Shared::ClawState> InitialMachines() const = 0;
    virtual bool Available(std::string_view machineId) const = 0;
    virtual bool CanOperate(std::string_view playerId, std::string_view machineId) const = 0;
};

// The personal side of a rewarded grab: claw chances, the attempt ledger and the outfit grant.
class IClawRewards : public IClawPrizeSource {
public:
    virtual std::int32_t Day() const = 0;
    virtual std::int32_t Level() const = 0;
    virtual bool CanClaim(std::string_view playerId) const = 0;
    virtual std::string OpportunityToken(std::string_view playerId) const = 0;
    // Runs `prepare` inside the player's personal-operation guard for this request.
    virtual AuthorityCommandPlan PlanGuardedBegin(std::string_view playerId, const Shared::ClawRequest& request,
                                                  const std::function<AuthorityCommandPlan()>& prepare) = 0;
    // A journalled start not seen confirmed: `cancel` when `storeKey` is this store's and no attempt opened,
    // else Conflict with the pending-start text.
    virtual AuthorityCommandPlan PlanResolveStart(std::string_view playerId, const Shared::ClawRequest& request,
                                                  std::string_view storeKey,
                                                  const std::function<AuthorityCommandPlan()>& cancel) = 0;
    virtual AuthorityCommandPlan PlanBeginAttempt(std::string_view playerId, std::string_view attemptId,
                                                  std::string_view token) = 0;
    virtual AuthorityCommandPlan PlanAbortAttempt(std::string_view playerId, std::string_view attemptId) = 0;
    // A grab that won nothing, and a prize won; `developmentUnlimited`: the machine grants without the player's
    // claw chances (no attempt is open), so only the player's claim is used up.
    virtual AuthorityCommandPlan PlanMiss(std::string_view playerId, std::string_view attemptId,
                                          bool developmentUnlimited) = 0;
    virtual std::int32_t DuplicateCash(std::string_view playerId, std::string_view outfitId) const = 0;
    virtual AuthorityCommandPlan PlanReward(std::string_view playerId, std::string_view attemptId,
                                            std::string_view receiptId, std::string_view outfitId,
                                            bool developmentUnlimited) = 0;
};

class ClawAuthority {
public:
    // Registers command 298 and section 498. With rules, `rewards` is required (ArgumentError
    // "Claw rewards require an explicit world adapter.").
    ClawAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server, IClawWorld& world,
                  IClawRewards* rewards, std::optional<Shared::ClawGameRules> rules);
    ClawAuthority(const ClawAuthority&) = delete;
    ClawAuthority& operator=(const ClawAuthority&) = delete;

    // (player, session id) -> the session is the player's current one.
    std::function<bool(std::string_view, std::string_view)> PersonalSessionMatches;

    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload);
    void Tick(std::int64_t milliseconds);

    std::string CapturePayload() const;
    Shared::ClawSnapshot CurrentState() const { return _state; }
    Shared::ClawSave CaptureSave() const { return ClawSaveRules::Capture(_state, _contents); }
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);
    // Inactive session at revision 0 on a checkpoint boundary only (InvalidOperationError "Claw restore
    // requires inactive authority."). Built whole before anything is replaced: a failure keeps the old state.
    void Restore(const std::optional<Shared::ClawSave>& save);

    bool IsOperating(std::string_view playerId) const;
    bool HasAttempt(std::string_view playerId, std::string_view attemptId) const;
    bool HasRewardStock() const;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;

    AuthorityCommandPlan RequestPlan(std::string_view sender, const Shared::ClawRequest& request, bool guarded);
    // Queues the machine's plan; false (nothing queued) for a refused plan.
    bool Queue(std::string_view cause, const Shared::ClawState& machine, const AuthorityCommandPlan& plan);
    // A plan of this machine, made against its current revision, waits in the queue.
    bool Queued(const Shared::ClawState& machine) const;
    void TickMachine(const Shared::ClawState& machine, std::int32_t milliseconds);
    // The host's own record of the machine's prize poses (the state's poses until it has one).
    const std::vector<Shared::ClawPose>& Pile(const Shared::ClawState& machine) const;
    AuthorityCommandPlan CancelUnstarted(std::string_view sender);
    AuthorityCommandPlan AbandonPlan(const ClawMachineChange& change, const Shared::ClawState& old);
    AuthorityCommandPlan RewardPlan(std::string_view sender, const ClawMachineChange& change,
                                    const Shared::ClawState& old);
    // `hostPoses`: the poses the change moves are the host's own (stocking, recovery, its device's report),
    // and its pile record takes them.
    AuthorityCommandPlan CommitChange(const Shared::ClawState& old, Shared::ClawState next, bool heartbeat,
                                      const AuthorityCommandPlan& reward,
                                      std::optional<std::vector<Shared::ClawSavedPrize>> contents, bool hostPoses);
    ClawOperatorChecks ChecksFor(std::string_view sender, const Shared::ClawState& machine) const;
    const Shared::ClawState* Find(std::string_view id) const;
    bool OperatorValid(const Shared::ClawState& machine) const;
    void Initialize();
    std::optional<ClawStockRules> StockRules() const;

    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& _server;
    IClawWorld& _world;
    IClawRewards* _rewards;
    std::optional<Shared::ClawGameRules> _rules;
    Shared::ClawSnapshot _state;
    ClawContents _contents;
    std::map<std::string, ClawTimers, std::less<>> _timers;
    // Machine id -> the host's own record of its prize poses (see the top of this file).
    std::map<std::string, std::vector<Shared::ClawPose>, std::less<>> _piles;
    // Machine id -> the revision its queued system plan was made against.
    std::map<std::string, std::uint32_t, std::less<>> _queued;
    bool _initializing = false;
    Foundation::Subscription _staleDropped;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
