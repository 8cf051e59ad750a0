// Phase publication on the customer day's steps, the settlement at completion,
// the next-day vote (command 238 and the host's countdown) and the next-day transition.

#include <algorithm>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/store_day/server/store_day_authority_handlers.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

using Commands::AuthorityCommandRejection;
using Shared::StoreDayDecodeStatus;
using Shared::StoreDayPhase;
using Shared::StoreDayWireContract;

using Detail::ManagementRequired;
using Detail::MaximumRevision;
using Detail::StoreDayEvent;

namespace {

// The next day is computed as the day number plus one, so both callers of PlanVote stop at this
// value before the addition can overflow.
constexpr std::int32_t MaximumDayNumber = std::numeric_limits<std::int32_t>::max();
constexpr std::string_view SettlementPendingText = "请等待当天结算完成。";


// Linear search, which is enough for voter lists capped at MaximumNextDayVoters.
bool Contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Turns the context's unordered voter list into a canonical one: distinct, non-blank, sorted and
// capped. Because the result does not depend on the order supplied, callers can detect a change of
// voters by comparing two vectors with ==.
std::vector<std::string> StoreDayAuthorityRuntime::CaptureVoters() const {
    std::set<std::string, Foundation::Text::Utf16OrdinalLess> distinct;
    std::size_t blank = 0;
    for (auto& id : _openingContext->CaptureNextDayVoters()) {
        if (Foundation::Text::IsNullOrWhiteSpace(id)) {
            ++blank;
        } else {
            distinct.insert(std::move(id));
        }
    }
    std::vector<std::string> voters(distinct.begin(), distinct.end());
    std::string warning;
    if (blank > 0) {
        warning = "Dropped " + std::to_string(blank) + " blank next day voter id(s).";
    }
    // The cut happens after sorting, so which voters stay depends on their ids and not on the
    // order in which the context listed them.
    if (voters.size() > MaximumNextDayVoters) {
        warning += std::string(warning.empty() ? "" : " ") + "Kept the first " + std::to_string(MaximumNextDayVoters) +
                   " of " + std::to_string(voters.size()) + " next day voters.";
        voters.resize(MaximumNextDayVoters);
    }
    // This runs on every tick of a completed day, so a warning is sent only when its text differs
    // from the last one. An empty text is stored too, which lets the same warning appear again
    // after the problem has gone away and come back.
    if (warning != _voterWarning) {
        _voterWarning = warning;
        if (!warning.empty() && _warning) {
            _warning(warning);
        }
    }
    return voters;
}

// Runs on each customer-day step and queues at most one system plan. The published fields do not
// change here; they change when the queued plan commits. While a plan is pending, further steps
// return at once, so two plans are never built on the same revision. The revision check keeps the
// later plus one from overflowing.
void StoreDayAuthorityRuntime::OnSimulationTicked(std::int32_t stepMilliseconds) {
    if (!_commands || _disposed || _transitionPending || _drainPending || _dayNumber == 0 ||
        _stateRevision == MaximumRevision || !Commands::HasRoomForSystemPlan(*_commands)) {
        return;
    }
    // Once the day is completed the customer state no longer matters, and steps only serve the
    // vote and its countdown.
    if (_publishedPhase == StoreDayPhase::Completed) {
        VoteTick(stepMilliseconds);
        return;
    }
    auto& runtime = _customers->Runtime();
    // A requested early end first has to clear the customers still in the store. With none active,
    // control falls through to the normal phase check below.
    if (_developmentEndRequested && runtime.Statistics().ActiveCustomers > 0) {
        std::optional<Plan> drain = _developmentCustomerDrain ? _developmentCustomerDrain() : std::nullopt;
        if (drain && drain->Accepted() && !drain->Events().empty()) {
            _commands->EnqueueSystemPlan(DrainCauseId, Plan::Accept(
                                                           [this, commit = drain->Commit()] {
                                                               // The flag is cleared before the inner commit runs,
                                                               // so an exception from that commit does not leave
                                                               // later steps blocked.
                                                               _drainPending = false;
                                                               commit();
                                                           },
                                                           drain->Events()));
            // Set only after the enqueue returned, so a throwing enqueue leaves the flag clear.
            _drainPending = true;
            return;
        }
        const std::string reason = drain && !drain->Detail().empty() ? drain->Detail() : "缺少顾客接线";
        throw Foundation::InvalidOperationError("GM 清客无法继续：" + reason);
    }

    // The customer day's state is converted by its number, so both enums must keep the same values
    // up to Completed. The range check catches a state that has no matching phase.
    const auto customerState = static_cast<std::int32_t>(runtime.State());
    if (customerState < 0 || customerState > static_cast<std::int32_t>(StoreDayPhase::Completed)) {
        throw Foundation::ArgumentOutOfRangeError("state", customerState, "Unknown customer day state.");
    }
    auto phase = static_cast<StoreDayPhase>(customerState);
    // The customer day may be finished while other work still holds the day open. Until
    // _canCompleteDay agrees, the finished state is treated as Closing, which is published once
    // and then matches _publishedPhase.
    if (phase == StoreDayPhase::Completed && _canCompleteDay && !_canCompleteDay()) {
        phase = StoreDayPhase::Closing;
    }
    // Only Closing and Completed are published from here; the other phases are reached through
    // opening the store or the next-day transition.
    if (phase == _publishedPhase || (phase != StoreDayPhase::Closing && phase != StoreDayPhase::Completed)) {
        return;
    }
    // A day can close or complete only from Open or Closing. Going straight from Open to Completed
    // is allowed when the customer day finishes between two steps.
    if (_publishedPhase != StoreDayPhase::Open && _publishedPhase != StoreDayPhase::Closing) {
        return;
    }

    const bool completing = phase == StoreDayPhase::Completed;
    // The changes go into a copy of the snapshot. The event carries this copy and the commit
    // action later writes the same values to the fields, so clients and server agree.
    Shared::StoreDaySnapshotDto state = CaptureSnapshot();
    state.Phase = phase;
    state.AdmissionsPaused = false;
    state.StateRevision = _stateRevision + 1;
    if (completing) {
        state.DevelopmentEndRequested = false;
        state.NextDayVoters = CaptureVoters();
    }

    std::optional<StoreDaySettlementPlan> settlement;
    // The planner is asked again on each step until its plan is accepted, so it must leave lasting
    // changes to the plan's commit. Without a planner the day completes with no new settlement.
    if (completing && _settlementPlanner) {
        settlement = _settlementPlanner(_dayNumber, _charges.value_or(Shared::StoreDayChargesDto{}));
        if (!settlement) {
            throw Foundation::InvalidOperationError("Missing daily settlement plan.");
        }
        if (!settlement->Plan().Accepted()) {
            return;  // the phase change waits for an accepted settlement
        }
        // Both report checks come before the enqueue, so a bad report throws with nothing queued
        // and no field changed.
        settlement->Report().Validate();
        if (settlement->Report().DayNumber != _dayNumber) {
            throw Foundation::InvalidOperationError("Wrong settlement day.");
        }
        state.LastSettlement = settlement->Report();
        state.Revenue = _revenue.WithSettlement(settlement->Report());
    }

    // The id is built from day and new revision: day 1 moving from revision 1 to 2 gives
    // "day-phase-1-2".
    const Shared::StoreDayClosedCommitDto commit{
        "day-phase-" + std::to_string(_dayNumber) + "-" + std::to_string(state.StateRevision),
        std::string(SystemActorId), state};
    std::vector<Networking::Protocol::DomainEventRecord> events;
    if (settlement) {
        // Settlement events come first and the phase event last, all in one plan, so the money
        // changes and the completed state are committed together.
        events = settlement->Plan().Events();
    }
    events.push_back(StoreDayEvent(StoreDayWireContract::StoreDayClosedEventTypeId, commit));

    // Everything is captured by value because the action runs after this method has returned. The
    // planned revision is compared before the settlement commits, so a stale plan books no money.
    auto plan = Plan::Accept(
        [this, settlement, state, completing, planned = _stateRevision] {
            try {
                CheckPlannedRevision(planned);
                if (settlement) {
                    settlement->Commit();
                }
            } catch (const Commands::AuthorityStalePlanError&) {
                _transitionPending = false;  // nothing changed; the next step plans again
                throw;
            }
            _stateRevision = state.StateRevision;
            _publishedPhase = state.Phase;
            if (completing) {
                _nextDayVoters = state.NextDayVoters;
                // Votes are accepted from this revision on. It stays fixed while votes and
                // countdown steps raise _stateRevision.
                _nextDayVoteBaseRevision = state.StateRevision;
                _nextDayVotes.clear();
            }
            _admissionsPaused = false;
            _lastSettlement = state.LastSettlement;
            _revenue = state.Revenue;
            _transitionPending = false;
            if (completing) {
                _developmentEndRequested = false;
            }
        },
        std::move(events));
    _commands->EnqueueSystemPlan(PhaseCauseId, plan);
    // Set after the enqueue so that a throw there leaves steps free to try again. The commit
    // action clears the flag, which relies on the queue running the plan later and not inside the
    // enqueue call.
    _transitionPending = true;
}

// Plans one player's vote for the next day. The checks run from payload to sender to day state to
// voter list, and the first that fails decides the answer. PlanVote then does the counting it
// shares with VoteTick.
StoreDayAuthorityRuntime::Plan StoreDayAuthorityRuntime::PlanPrepareNextDay(
    const Commands::AuthorityCommandContext& context, std::string_view payload) {
    std::optional<Shared::OpenStoreDayRequestDto> request;
    if (Shared::TryDecodeStoreDayJson(payload, request) != StoreDayDecodeStatus::Decoded ||
        !StoreDayWireContract::IsValidRequestId(request->RequestId)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "进入下一天请求无效。");
    }
    const std::string& sender = context.TrustedSenderPlayerId();
    if (!_openingContext->IsAuthorizedToOpen(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, "请等待玩家连接就绪。");
    }
    if (_canVoteNextDay && !_canVoteNextDay(sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, std::string(ManagementRequired));
    }
    // Any revision since completion is accepted, not just the latest. If the day completed at
    // revision 3 and another vote made it 4, a player who still sees 3 can vote, while 2 and 5 are
    // refused.
    if (request->ExpectedRevision < _nextDayVoteBaseRevision || request->ExpectedRevision > _stateRevision ||
        _publishedPhase != StoreDayPhase::Completed ||
        _customers->Runtime().State() != CustomerBusinessDayState::Completed || _stateRevision == MaximumRevision ||
        _transitionPending || _dayNumber == MaximumDayNumber) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(SettlementPendingText));
    }
    const std::vector<std::string> voters = CaptureVoters();
    if (!Contains(voters, sender)) {
        return Plan::Reject(AuthorityCommandRejection::PermissionDenied, "玩家已离开本次投票。");
    }
    // A repeated vote changes nothing while the voters are the same. If the voters have changed,
    // it goes on to PlanVote so the new list is published.
    if (Contains(_nextDayVotes, sender) && voters == _nextDayVoters) {
        return Plan::AcceptNoChange();
    }
    // Zero elapsed time: a player's vote can start the countdown or end the day, but does not
    // shorten a running countdown.
    return PlanVote(request->RequestId, sender, voters, 0);
}

// Builds the next voting state for a player's vote or for a system step, and moves on to the next
// day when the vote is decided. Nothing changes until the returned plan commits.
StoreDayAuthorityRuntime::Plan StoreDayAuthorityRuntime::PlanVote(const std::string& requestId,
                                                                  std::string_view actor,
                                                                  const std::vector<std::string>& voters,
                                                                  std::int32_t elapsedMilliseconds) {
    const bool playerVote = actor != SystemActorId;
    std::vector<std::string> votes;
    // Votes are rebuilt from the current voters, so the vote of a player who left disappears, none
    // is counted twice, and the order follows the voter list.
    for (const auto& voter : voters) {
        if ((playerVote && voter == actor) || Contains(_nextDayVotes, voter)) {
            votes.push_back(voter);
        }
    }

    Shared::StoreDaySnapshotDto state = CaptureSnapshot();
    state.NextDayVoters = voters;
    state.NextDayVotes = votes;
    state.StateRevision = _stateRevision + 1;

    // Doubling avoids rounding: 1 of 3 gives 2 >= 3, which is false, while 2 of 3 gives 4 >= 3 and
    // 2 of 4 gives 4 >= 4.
    const bool halfVoted = !voters.empty() && 2 * votes.size() >= voters.size();
    const bool countdownRunning = _nextDayCountdownMilliseconds >= 1;
    std::int32_t countdown = 0;
    // Reaching half starts the full countdown, and a running one drops by the elapsed time, never
    // below zero. Falling under half resets it to 0, so the next half vote starts from the full
    // time again.
    if (halfVoted) {
        countdown = countdownRunning ? std::max(0, _nextDayCountdownMilliseconds - elapsedMilliseconds)
                                     : NextDayCountdownMilliseconds;
    }
    state.NextDayCountdownMilliseconds = countdown;

    // A unanimous vote advances without waiting; otherwise half the votes and an expired countdown
    // are needed. An empty voter list never advances the day.
    const bool advance =
        !voters.empty() && (votes.size() == voters.size() || (halfVoted && countdownRunning && countdown == 0));
    std::optional<Plan> transition;
    if (advance) {
        if (_nextDayTransition) {
            transition = _nextDayTransition();
            if (!transition->Accepted()) {
                // A refused transition becomes the answer to the whole plan, so the vote that
                // triggered it is not recorded either.
                return *transition;
            }
        }
        state.Phase = StoreDayPhase::Preparation;
        state.DayNumber = _dayNumber + 1;
        // Called last, so it also clears the voters, votes and countdown set on the state above.
        ClearDaySpecific(state);
    }

    std::vector<Networking::Protocol::DomainEventRecord> events;
    if (transition) {
        events = transition->Events();
    }
    events.push_back(StoreDayEvent(StoreDayWireContract::NextDayPreparedEventTypeId,
                                   Shared::StoreDayOpenedCommitDto{requestId, std::string(actor), state}));
    return Plan::Accept(
        [this, transition, state, elapsedMilliseconds, planned = _stateRevision] {
            try {
                CheckPlannedRevision(planned);
                if (transition) {
                    // The transition commits before the fields below change, and after the
                    // revision check, so a stale plan leaves both sides as they were.
                    transition->Commit()();
                }
            } catch (const Commands::AuthorityStalePlanError&) {
                _transitionPending = false;  // nothing changed; the next step plans again
                throw;
            }
            _stateRevision = state.StateRevision;
            _dayNumber = state.DayNumber;
            _publishedPhase = state.Phase;
            _charges = state.Charges;
            _nextDayVoters = state.NextDayVoters;
            _nextDayVotes = state.NextDayVotes;
            _nextDayCountdownMilliseconds = state.NextDayCountdownMilliseconds;
            // Only the published time is subtracted, so the remainder counts towards the next
            // step: 1250 ms collected with 1000 published leaves 250. A stopped countdown drops
            // the remainder.
            _nextDayCountdownElapsed =
                _nextDayCountdownMilliseconds > 0 ? std::max(0, _nextDayCountdownElapsed - elapsedMilliseconds) : 0;
            _transitionPending = false;
            // Called after all fields hold the new day, so the callback can read the runtime's new
            // state.
            if (_publishedPhase == StoreDayPhase::Preparation && _nextDayCommitted) {
                _nextDayCommitted();
            }
        },
        std::move(events));
}

// Publishes a voting state when the voters changed or a full countdown step has passed; other
// ticks only collect time.
void StoreDayAuthorityRuntime::VoteTick(std::int32_t stepMilliseconds) {
    if (_dayNumber == MaximumDayNumber) {
        return;
    }
    const std::vector<std::string> voters = CaptureVoters();
    // Time is collected only while a countdown runs. Negative steps count as zero, and the cap
    // keeps the sum bounded when a refused plan leaves it unspent over many ticks.
    if (_nextDayCountdownMilliseconds > 0) {
        _nextDayCountdownElapsed =
            std::min(NextDayCountdownMilliseconds, _nextDayCountdownElapsed + std::max(0, stepMilliseconds));
    }
    if (voters == _nextDayVoters && _nextDayCountdownElapsed < NextDayCountdownStepMilliseconds) {
        return;
    }
    // Widened to 64 bits before adding one, so the number in the id cannot wrap.
    const std::string requestId =
        "day-voters-" + std::to_string(_dayNumber) + "-" + std::to_string(static_cast<std::uint64_t>(_stateRevision) + 1);
    // Integer division rounds down to whole steps: with a step of 1000, 2300 becomes 2000 and 100
    // becomes 0. A voter change between steps therefore leaves the countdown where it was.
    const std::int32_t elapsed =
        _nextDayCountdownElapsed / NextDayCountdownStepMilliseconds * NextDayCountdownStepMilliseconds;
    auto plan = PlanVote(requestId, SystemActorId, voters, elapsed);
    // Nothing is queued and the collected time is kept, so the next tick tries again.
    if (!plan.Accepted()) {
        return;
    }
    _commands->EnqueueSystemPlan(VoteCauseId, plan);
    _transitionPending = true;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
