// Construction, registration, snapshot, save and restore of the store-day authority.

#include "features/store_day/server/store_day_authority_runtime.hpp"

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/store_day/server/store_day_authority_handlers.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

using Shared::StoreDayPhase;
using Shared::StoreDayWireContract;

// A save given here goes through the same checks as a later restore, and a refused one makes
// construction fail. An authority built from a save with a day number above 0 can no longer use
// RestoreBeforeActivation.
StoreDayAuthorityRuntime::StoreDayAuthorityRuntime(std::shared_ptr<ICustomerDayRuntimeModule> customers,
                                                   std::shared_ptr<IStoreDayOpeningContext> openingContext,
                                                   const std::optional<StoreDaySaveDto>& save)
    : _customers(std::move(customers)), _openingContext(std::move(openingContext)) {
    if (!_customers) {
        throw Foundation::ArgumentNullError("customers");
    }
    if (!_openingContext) {
        throw Foundation::ArgumentNullError("openingContext");
    }
    if (save) {
        ApplySave(*save);
    }
}

StoreDayAuthorityRuntime::~StoreDayAuthorityRuntime() { Dispose(); }

// Works once per authority. The handlers and the snapshot provider keep references to this object,
// so it must outlive their use by the server.
void StoreDayAuthorityRuntime::Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server) {
    if (!server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (_disposed) {
        throw Foundation::ObjectDisposedError("StoreDayAuthorityRuntime");
    }
    if (_registeredServer) {
        throw Foundation::InvalidOperationError("The store day authority is already registered.");
    }
    auto& commands = server->Commands();
    commands.RegisterHandler(std::make_shared<CommandHandler>(*this, StoreDayWireContract::CloseStoreDayCommandTypeId));
    commands.RegisterHandler(std::make_shared<CommandHandler>(*this, StoreDayWireContract::PrepareNextDayCommandTypeId));
    commands.RegisterHandler(std::make_shared<CommandHandler>(*this, StoreDayWireContract::OpenStoreDayCommandTypeId));
    server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _commands = &commands;
    _registeredServer = server;
    // Subscribed last, so that a tick finds _commands and _registeredServer already set. The
    // callback captures this, which is why Dispose has to end the subscription.
    _ticked = _customers->SimulationTicked().Subscribe([this](std::int32_t step) { OnSimulationTicked(step); });
}

// Does not depend on Register. The source keeps a reference to this authority and reads the state
// at the time of each capture.
void StoreDayAuthorityRuntime::RegisterSave(Persistence::Sections::SaveSectionRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->Register(std::make_shared<SaveSource>(*this));
}

// The transition is required, while the committed action may be empty. A second call replaces
// both.
void StoreDayAuthorityRuntime::ConfigureNextDayTransition(NextDayTransition transition,
                                                          NextDayCommittedAction committed) {
    if (!transition) {
        throw Foundation::ArgumentNullError("transition");
    }
    _nextDayTransition = std::move(transition);
    _nextDayCommitted = std::move(committed);
}

// Guards the time between planning a command and carrying it out. Any difference counts: a plan
// made at revision 7 is refused once the revision is 8.
void StoreDayAuthorityRuntime::CheckPlannedRevision(std::uint32_t planned) const {
    if (_stateRevision != planned) {
        throw Commands::AuthorityStalePlanError("Store day changed after the plan was made.");
    }
}

// May run more than once, as the destructor calls it again. The subscription ends before _commands
// is cleared, so no later tick meets the null pointer.
void StoreDayAuthorityRuntime::Dispose() noexcept {
    _ticked.Reset();
    _commands = nullptr;
    _disposed = true;
}

// Leaves alone what outlives a day: revision, day number, phase, store scale, player count,
// variation, last settlement and revenue. A new per-day field in the snapshot should be cleared
// here as well.
void StoreDayAuthorityRuntime::ClearDaySpecific(Shared::StoreDaySnapshotDto& state) {
    state.Charges.reset();
    state.ElapsedMilliseconds = 0;
    state.PausedArrivalLosses = 0;
    state.OnboardingSuppressedArrivalLosses = 0;
    state.PlannedArrivals = 0;
    state.ProcessedArrivals = 0;
    state.EnteredCustomers = 0;
    state.ActiveLimitLosses = 0;
    state.NoDemandCandidateLosses = 0;
    state.ActiveCustomers = 0;
    state.DepartedCustomers = 0;
    state.AdmissionsPaused = false;
    state.DevelopmentEndRequested = false;
    state.NextDayVoters.clear();
    state.NextDayVotes.clear();
    state.NextDayCountdownMilliseconds = 0;
}

Shared::StoreDaySnapshotDto StoreDayAuthorityRuntime::CaptureSnapshot() const {
    // Progress counters come from the customer day at this moment, and the rest from this object's
    // own fields.
    const CustomerDayStatistics statistics = _customers->Runtime().Statistics();
    Shared::StoreDaySnapshotDto state;
    state.StateRevision = _stateRevision;
    state.DayNumber = _dayNumber;
    state.Phase = _publishedPhase;
    state.NextDayVoters = _nextDayVoters;
    state.NextDayVotes = _nextDayVotes;
    state.NextDayCountdownMilliseconds = _nextDayCountdownMilliseconds;
    state.AdmissionsPaused = _admissionsPaused;
    state.DevelopmentEndRequested = _developmentEndRequested;
    state.StoreScalePercent = _storeScalePercent;
    state.OpeningPlayerCount = _openingPlayerCount;
    state.VariationPercent = _variationPercent;
    state.ElapsedMilliseconds = statistics.ElapsedMilliseconds;
    state.PlannedArrivals = statistics.PlannedArrivals;
    state.ProcessedArrivals = statistics.ProcessedArrivals;
    state.EnteredCustomers = statistics.EnteredCustomers;
    state.ActiveLimitLosses = statistics.ActiveLimitLosses;
    state.NoDemandCandidateLosses = statistics.NoDemandCandidateLosses;
    state.ActiveCustomers = statistics.ActiveCustomers;
    state.DepartedCustomers = statistics.DepartedCustomers;
    state.PausedArrivalLosses = statistics.PausedArrivalLosses;
    state.OnboardingSuppressedArrivalLosses = statistics.OnboardingSuppressedArrivalLosses;
    state.Charges = _charges;
    state.LastSettlement = _lastSettlement;
    state.Revenue = _revenue;
    // During preparation the customer day can still hold the finished day's counters, so they are
    // blanked in the copy, and the fields of this object stay unchanged.
    if (_publishedPhase == StoreDayPhase::Preparation) {
        ClearDaySpecific(state);
    }
    return state;
}

// Next-day votes and the countdown are not saved, and ApplySave starts them empty.
StoreDaySaveDto StoreDayAuthorityRuntime::CaptureSave() const {
    StoreDaySaveDto save;
    save.StateRevision = _stateRevision;
    save.DayNumber = _dayNumber;
    save.PublishedPhase = _publishedPhase;
    save.StoreScalePercent = _storeScalePercent;
    save.OpeningPlayerCount = _openingPlayerCount;
    save.VariationPercent = _variationPercent;
    save.AdmissionsPaused = _admissionsPaused;
    save.DevelopmentEndRequested = _developmentEndRequested;
    // This raises while a simulated step is pending, and the error passes on to the caller, so no
    // half-finished save is returned.
    save.Customers = _customers->CaptureSave();
    save.Charges = _charges;
    save.LastSettlement = _lastSettlement;
    save.Revenue = _revenue;
    return save;
}

void StoreDayAuthorityRuntime::RestoreBeforeActivation(const std::optional<StoreDaySaveDto>& save) {
    if (!save) {
        throw Foundation::ArgumentNullError("save");
    }
    // Register must have run, since it sets both pointers, but no command may have been carried
    // out and no session begun. Day and revision must still be 0, so a game in progress cannot be
    // overwritten.
    if (!_registeredServer || !_commands || _registeredServer->SessionActive() || _commands->Revision() != 0 ||
        !_commands->IsAtCheckpointBoundary() || _transitionPending || _dayNumber != 0 || _stateRevision != 0) {
        throw Foundation::InvalidOperationError("Store day restore requires an inactive, unused authority.");
    }
    ApplySave(*save);
}

namespace {

// A number read from a save may lie outside the enumeration. The upper bound relies on Completed
// being the last state.
bool IsCustomerState(CustomerBusinessDayState state) {
    return static_cast<std::int32_t>(state) >= 0 &&
           static_cast<std::int32_t>(state) <= static_cast<std::int32_t>(CustomerBusinessDayState::Completed);
}

bool MatchesCustomerProgress(const StoreDaySaveDto& save) {
    // The order matters: a negative day is refused before the cast to unsigned, which would turn
    // -1 into 4294967295. The revision may not be below the day number, so day 5 at revision 4 is
    // refused.
    if (!save.Customers || save.DayNumber < 0 || save.StateRevision < static_cast<std::uint32_t>(save.DayNumber) ||
        (save.AdmissionsPaused && save.PublishedPhase != StoreDayPhase::Open) || save.StoreScalePercent < 1 ||
        save.OpeningPlayerCount < 1 || save.OpeningPlayerCount > 4 ||
        !StoreDayWireContract::IsValidPhase(save.PublishedPhase) || !IsCustomerState(save.Customers->State)) {
        return false;
    }
    const CustomerBusinessDayState customers = save.Customers->State;
    // The two pause flags have to agree only while the customer day is Open; in its other states
    // the customers' own flag is not compared.
    if (customers == CustomerBusinessDayState::Open && save.Customers->AdmissionsPaused != save.AdmissionsPaused) {
        return false;
    }
    // Day 0 stands for a store that has never opened, so just one combination is accepted:
    // revision 0, Preparation and customers not started.
    if (save.DayNumber == 0) {
        if (save.StateRevision != 0 || save.PublishedPhase != StoreDayPhase::Preparation ||
            customers != CustomerBusinessDayState::NotStarted) {
            return false;
        }
    } else {
        if (customers == CustomerBusinessDayState::NotStarted) {
            return false;
        }
        // Preparing day 2 or later means the previous day's customers are Completed and its
        // charges are gone. Day 1 cannot be saved in this phase.
        if (save.PublishedPhase == StoreDayPhase::Preparation &&
            (save.DayNumber == 1 || customers != CustomerBusinessDayState::Completed || save.Charges)) {
            return false;
        }
    }
    // Compares the two enumerations by number: customers may be ahead of the published phase but
    // not behind it. Renumbering either one would change which saves are accepted.
    return static_cast<std::int32_t>(customers) >= static_cast<std::int32_t>(save.PublishedPhase);
}

}  // namespace

void StoreDayAuthorityRuntime::ApplySave(const StoreDaySaveDto& save) {
    // Every check runs before anything is taken over, so a refused save leaves the authority as it was.
    if (!MatchesCustomerProgress(save)) {
        throw Foundation::ArgumentError("Saved store day does not match customer progress.", "save");
    }
    if (save.Charges) {
        save.Charges->Validate();
    }
    if (save.LastSettlement) {
        save.LastSettlement->Validate();
        // In a save of day 4, a settlement of day 3 passes in any phase, one of day 4 needs the
        // phase Completed, and one of day 5 is refused.
        if (save.LastSettlement->DayNumber > save.DayNumber ||
            (save.LastSettlement->DayNumber == save.DayNumber && save.PublishedPhase != StoreDayPhase::Completed)) {
            throw Foundation::ArgumentError("Saved settlement does not match the day.", "save");
        }
    }
    // A save without a revenue record gets one built from its last settlement and day number,
    // which then passes the same checks as a stored one.
    const Shared::StoreRevenueRecord revenue =
        save.Revenue ? *save.Revenue : Shared::StoreRevenueRecord::FromLegacy(save.LastSettlement, save.DayNumber);
    revenue.Validate();
    if (revenue.LastDay > save.DayNumber) {
        throw Foundation::ArgumentError("Revenue history is ahead of the saved day.", "save");
    }
    if (save.DevelopmentEndRequested && save.PublishedPhase != StoreDayPhase::Closing) {
        throw Foundation::ArgumentError("GM end request requires a closing day.", "save");
    }

    // The check at the top has refused a save without customers, so the dereference holds. This
    // call can still raise, and coming first it does so before any field of this object has
    // changed.
    _customers->RestoreSave(*save.Customers);
    // Has to follow the restore, because it works on the arrivals that were just brought back.
    _customers->Runtime().SuppressIneligiblePendingEvents(save.DayNumber);
    _revenue = revenue;
    _charges = save.Charges;
    _lastSettlement = save.LastSettlement;
    _stateRevision = save.StateRevision;
    _dayNumber = save.DayNumber;
    _publishedPhase = save.PublishedPhase;
    // Votes are not part of the save, so voting starts again from the restored revision with empty
    // lists.
    _nextDayVoteBaseRevision = save.StateRevision;
    _nextDayVoters.clear();
    _nextDayVotes.clear();
    _admissionsPaused = save.AdmissionsPaused;
    _developmentEndRequested = save.DevelopmentEndRequested;
    _storeScalePercent = save.StoreScalePercent;
    _openingPlayerCount = save.OpeningPlayerCount;
    _variationPercent = save.VariationPercent;
    _nextDayCountdownMilliseconds = 0;
    _nextDayCountdownElapsed = 0;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
