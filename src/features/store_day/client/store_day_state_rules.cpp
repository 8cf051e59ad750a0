/*
 * Checks that a store-day snapshot agrees with itself and throws at the first broken rule, so a
 * normal return means every check passed. The phase and counters are tested first, then the
 * revenue record and the next-day votes, and last the day numbers of revenue and settlement
 * against the current day. Nothing is modified or kept between calls.
 */
#include "features/store_day/client/store_day_state_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Shared::StoreDayPhase;
using Shared::StoreDaySnapshotDto;

namespace {

constexpr std::int32_t MaximumNextDayVoters = 5;
constexpr std::int32_t MaximumNextDayCountdownMilliseconds = 10000;

[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// Returns false instead of throwing, so the caller reports every failure here under one message.
// Negatives are ruled out first, which lets the later sums prove that a zero total has only zero
// parts.
bool CountersAreValid(const StoreDaySnapshotDto& s) {
    const std::int64_t counters[] = {s.DayNumber,
                                     s.ElapsedMilliseconds,
                                     s.PlannedArrivals,
                                     s.ProcessedArrivals,
                                     s.EnteredCustomers,
                                     s.ActiveLimitLosses,
                                     s.NoDemandCandidateLosses,
                                     s.ActiveCustomers,
                                     s.DepartedCustomers,
                                     s.PausedArrivalLosses,
                                     s.OnboardingSuppressedArrivalLosses};
    if (std::any_of(std::begin(counters), std::end(counters), [](std::int64_t value) { return value < 0; })) {
        return false;
    }
    if (s.StoreScalePercent < 1 || s.OpeningPlayerCount < 1 || s.OpeningPlayerCount > 4) {
        return false;
    }
    if (s.AdmissionsPaused && s.Phase != StoreDayPhase::Open) {
        return false;
    }
    if (s.DevelopmentEndRequested && s.Phase != StoreDayPhase::Closing) {
        return false;
    }
    if (s.Phase == StoreDayPhase::Preparation) {
        // EnteredCustomers and the loss counters need no test here: with ProcessedArrivals at 0,
        // the sum check below forces them to 0.
        if (s.ElapsedMilliseconds != 0 || s.PlannedArrivals != 0 || s.ProcessedArrivals != 0 ||
            s.ActiveCustomers != 0 || s.DepartedCustomers != 0 || s.Charges.has_value()) {
            return false;
        }
    } else if (s.ProcessedArrivals > s.PlannedArrivals) {
        return false;
    }
    // Every processed arrival either entered or was lost for one reason; sums of 32-bit
    // counters cannot overflow 64 bits.
    const std::int64_t accounted = std::int64_t{s.EnteredCustomers} + s.ActiveLimitLosses + s.NoDemandCandidateLosses +
                                   s.PausedArrivalLosses + s.OnboardingSuppressedArrivalLosses;
    if (accounted != s.ProcessedArrivals) {
        return false;
    }
    if (std::int64_t{s.ActiveCustomers} + s.DepartedCustomers != s.EnteredCustomers) {
        return false;
    }
    // Day 0 is accepted only in Preparation with revision 0; later days pass in any phase.
    return s.DayNumber != 0 || (s.Phase == StoreDayPhase::Preparation && s.StateRevision == 0);
}

void ValidateVotes(const StoreDaySnapshotDto& s) {
    const auto voters = static_cast<std::int64_t>(s.NextDayVoters.size());
    const auto votes = static_cast<std::int64_t>(s.NextDayVotes.size());
    if (voters > MaximumNextDayVoters || votes > voters ||
        ((voters > 0 || votes > 0) && s.Phase != StoreDayPhase::Completed)) {
        Fail("Invalid next day vote state.");
    }
    // A nonzero countdown needs votes from at least half the voters, compared by doubling to avoid
    // rounding: of 5 voters, 2 votes fail (4 < 5) and 3 pass.
    if (s.NextDayCountdownMilliseconds < 0 || s.NextDayCountdownMilliseconds > MaximumNextDayCountdownMilliseconds ||
        (s.NextDayCountdownMilliseconds != 0 &&
         (voters < 1 || 2 * votes < voters || s.Phase != StoreDayPhase::Completed))) {
        Fail("Invalid next day countdown.");
    }
    std::set<std::string> seenVoters;
    for (const auto& voter : s.NextDayVoters) {
        if (Foundation::Text::IsNullOrWhiteSpace(voter) || !seenVoters.insert(voter).second) {
            Fail("Invalid next day voter.");
        }
    }
    std::set<std::string> seenVotes;
    for (const auto& vote : s.NextDayVotes) {
        // The voter loop must have filled seenVoters before this: a vote from a non-voter fails,
        // as does a second vote from the same voter.
        if (!seenVoters.contains(vote) || !seenVotes.insert(vote).second) {
            Fail("Invalid next day vote.");
        }
    }
}

}  // namespace

void ValidateStoreDayState(const StoreDaySnapshotDto& state) {
    if (!Shared::StoreDayWireContract::IsValidPhase(state.Phase) || !CountersAreValid(state)) {
        Fail("Store day snapshot is invalid.");
    }
    state.Revenue.Validate();
    ValidateVotes(state);
    if (state.Revenue.LastDay > state.DayNumber) {
        Fail("Revenue is ahead of the day.");
    }
    if (state.Charges) {
        state.Charges->Validate();
    }
    if (state.LastSettlement) {
        state.LastSettlement->Validate();
        // An older settlement may accompany any phase, but one for the current day needs
        // Completed: on day 4 while Open, a day 3 settlement passes and a day 4 one fails.
        if (state.LastSettlement->DayNumber > state.DayNumber ||
            (state.LastSettlement->DayNumber == state.DayNumber && state.Phase != StoreDayPhase::Completed)) {
            Fail("Settlement does not belong to a completed day.");
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
