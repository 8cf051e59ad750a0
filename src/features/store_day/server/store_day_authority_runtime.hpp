#pragma once

// The host's single owner of the store day: the day number, the published
// phase, the store-day revision, the opening parameters, the charges locked at
// opening, the last settlement, the lifetime revenue, the admissions pause and
// the next-day vote.
//
// Players open the store or resume admissions with command 230, pause
// admissions with 231 and vote for the next day with 238; the published phase
// follows the customer day to Closing and Completed (with the settlement) on
// its steps, and the next day starts by vote. Every change is one commit with
// a complete StoreDaySnapshotDto. Plans change nothing: their commit actions
// apply the change when the processor commits them. Host-made changes are
// queued as system plans, at most one of this authority's at a time; the phase
// and vote steps wait only on that one, never on other features' plans. A
// commit whose plan went stale (the settlement's or next-day transition's own
// commit raises Server::Commands::AuthorityStalePlanError) clears the pending
// mark before the error leaves, so the next step plans again. Runtime thread only.
//
// The authority must outlive the server entry and the save registry it is
// registered with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/store_day/server/customer_day_services.hpp"
#include "features/store_day/server/store_day_opening.hpp"
#include "features/store_day/server/store_day_save_dto.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class StoreDayAuthorityRuntime {
public:
    static constexpr std::string_view SystemActorId = "system.store-day";
    static constexpr std::string_view PhaseCauseId = "store-day-phase";
    static constexpr std::string_view VoteCauseId = "store-day-voters";
    static constexpr std::string_view DrainCauseId = "gm-end-day-drain";
    static constexpr std::int32_t NextDayCountdownMilliseconds = 10000;
    static constexpr std::int32_t NextDayCountdownStepMilliseconds = 1000;
    static constexpr std::size_t MaximumNextDayVoters = 5;

    // A text that blocks opening and resuming (the refusal's reason), or none.
    using OpeningBlockReasonHook = std::function<std::optional<std::string>()>;
    // The charges of the day about to open, or none.
    using CaptureDayChargesHook = std::function<std::optional<Shared::StoreDayChargesDto>(std::int32_t dayNumber)>;
    // False while completion must be held back.
    using CanCompleteDayHook = std::function<bool()>;
    using SettlementPlannerHook = std::function<std::optional<StoreDaySettlementPlan>(
        std::int32_t dayNumber, const Shared::StoreDayChargesDto& lockedCharges)>;
    // A plan that removes a customer for a development end of day.
    using DevelopmentCustomerDrainHook = std::function<std::optional<Commands::AuthorityCommandPlan>()>;
    using NextDayTransition = std::function<Commands::AuthorityCommandPlan()>;
    using NextDayCommittedAction = std::function<void()>;
    // Whether this player may do it; unset allows everyone the opening context authorises.
    using PlayerPermissionHook = std::function<bool(std::string_view playerId)>;
    // Receives the host's warnings about answers it worked around (dropped voters).
    using WarningSink = std::function<void(std::string_view message)>;

    // Raises ArgumentNullError naming "customers" or "openingContext"; a save is
    // restored at once (see RestoreBeforeActivation for its checks).
    StoreDayAuthorityRuntime(std::shared_ptr<ICustomerDayRuntimeModule> customers,
                             std::shared_ptr<IStoreDayOpeningContext> openingContext,
                             const std::optional<StoreDaySaveDto>& save = std::nullopt);
    StoreDayAuthorityRuntime(const StoreDayAuthorityRuntime&) = delete;
    StoreDayAuthorityRuntime& operator=(const StoreDayAuthorityRuntime&) = delete;
    ~StoreDayAuthorityRuntime();

    // Registers the close, prepare-next-day and open handlers, the snapshot section
    // and the phase publication on the customer day's steps. Raises
    // ArgumentNullError naming "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers save section 103. Raises ArgumentNullError naming "registry".
    void RegisterSave(Persistence::Sections::SaveSectionRegistry* registry);
    // Restores a save into a registered authority whose server session is not
    // active, before any commit. Raises ArgumentNullError naming "save",
    // InvalidOperationError "Store day restore requires an inactive, unused
    // authority." and the save's own failures (ArgumentError naming "save", or the
    // validation errors of its records); a refused save changes nothing.
    void RestoreBeforeActivation(const std::optional<StoreDaySaveDto>& save);
    // Raises ArgumentNullError naming "transition".
    void ConfigureNextDayTransition(NextDayTransition transition, NextDayCommittedAction committed = {});

    void SetOpeningBlockReason(OpeningBlockReasonHook hook) { _openingBlockReason = std::move(hook); }
    void SetCaptureDayCharges(CaptureDayChargesHook hook) { _captureDayCharges = std::move(hook); }
    void SetCanCompleteDay(CanCompleteDayHook hook) { _canCompleteDay = std::move(hook); }
    void SetSettlementPlanner(SettlementPlannerHook hook) { _settlementPlanner = std::move(hook); }
    void SetDevelopmentCustomerDrain(DevelopmentCustomerDrainHook hook) { _developmentCustomerDrain = std::move(hook); }
    // Commands 230 and 231 from a player it denies are refused with PermissionDenied "需要经营管理权限".
    void SetCanOperateStore(PlayerPermissionHook hook) { _canOperateStore = std::move(hook); }
    // Command 238 from a player it denies is refused with PermissionDenied "需要经营管理权限".
    void SetCanVoteNextDay(PlayerPermissionHook hook) { _canVoteNextDay = std::move(hook); }
    void SetWarningSink(WarningSink sink) { _warning = std::move(sink); }

    Shared::StoreDaySnapshotDto CaptureSnapshot() const;
    // Raises while the customer day cannot be captured.
    StoreDaySaveDto CaptureSave() const;
    std::uint32_t StateRevision() const noexcept { return _stateRevision; }
    // A phase or vote plan of this authority is queued and not yet committed.
    bool TransitionPending() const noexcept { return _transitionPending; }

    // Stops all phase publication; the handlers stay registered.
    void Dispose() noexcept;

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;

    using Plan = Commands::AuthorityCommandPlan;

    Plan PlanOpen(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanClose(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanPrepareNextDay(const Commands::AuthorityCommandContext& context, std::string_view payload);
    Plan PlanAdmissionsChange(bool paused, const std::string& actor, const std::string& requestId);
    Plan PlanVote(const std::string& requestId, std::string_view actor, const std::vector<std::string>& voters,
                  std::int32_t elapsedMilliseconds);

    void OnSimulationTicked(std::int32_t stepMilliseconds);
    void VoteTick(std::int32_t stepMilliseconds);
    // The opening context's voters without blank ids and repeats, in ordinal order, at most the first five;
    // a warning names what was dropped (once, until the drop changes).
    std::vector<std::string> CaptureVoters() const;
    // Raises AuthorityStalePlanError when a commit planned at revision `planned` finds another revision.
    void CheckPlannedRevision(std::uint32_t planned) const;
    void ApplySave(const StoreDaySaveDto& save);
    static void ClearDaySpecific(Shared::StoreDaySnapshotDto& state);

    std::shared_ptr<ICustomerDayRuntimeModule> _customers;
    std::shared_ptr<IStoreDayOpeningContext> _openingContext;
    Commands::AuthorityCommandProcessor* _commands = nullptr;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _registeredServer = nullptr;
    Foundation::Subscription _ticked;
    bool _disposed = false;

    Shared::StoreDayPhase _publishedPhase = Shared::StoreDayPhase::Preparation;
    bool _transitionPending = false;
    bool _drainPending = false;
    bool _admissionsPaused = false;
    bool _developmentEndRequested = false;
    std::uint32_t _stateRevision = 0;
    std::int32_t _dayNumber = 0;
    std::int32_t _storeScalePercent = 100;
    std::int32_t _openingPlayerCount = 1;
    std::int32_t _variationPercent = 0;
    std::vector<std::string> _nextDayVoters;
    std::vector<std::string> _nextDayVotes;
    std::uint32_t _nextDayVoteBaseRevision = 0;
    std::int32_t _nextDayCountdownMilliseconds = 0;
    std::int32_t _nextDayCountdownElapsed = 0;
    std::optional<Shared::StoreDayChargesDto> _charges;
    std::optional<Shared::StoreDaySettlementDto> _lastSettlement;
    Shared::StoreRevenueRecord _revenue;

    OpeningBlockReasonHook _openingBlockReason;
    CaptureDayChargesHook _captureDayCharges;
    CanCompleteDayHook _canCompleteDay;
    SettlementPlannerHook _settlementPlanner;
    DevelopmentCustomerDrainHook _developmentCustomerDrain;
    NextDayTransition _nextDayTransition;
    NextDayCommittedAction _nextDayCommitted;
    PlayerPermissionHook _canOperateStore;
    PlayerPermissionHook _canVoteNextDay;
    WarningSink _warning;
    mutable std::string _voterWarning;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
