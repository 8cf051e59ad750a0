/*
 * Holds the rules of one claw machine, from entering through aiming, grabbing and completing to
 * the timed return. Each command takes the old state and a request and yields either a refusal or
 * a changed copy with the reward step to take; the old state is untouched and committing is left
 * to the caller. A rewarded round runs Enter, Frame through the phases, then Complete, while Leave
 * or an expired lease in Tick ends the tenure early. The prize is fixed by Catch at the lift and
 * carried in the state, so later requests cannot swap it.
 */
#include "features/claw/server/claw_machine_rules.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace {

using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawPose;
using Shared::ClawRequest;
using Shared::ClawResult;
using Shared::ClawState;
using Shared::ClawWire;

// A lease at this value cannot be raised without wrapping to 0, so Enter refuses the machine.
constexpr std::uint32_t Exhausted = std::numeric_limits<std::uint32_t>::max();

// Builds a new change with nothing but the refusal text, so work already done on a half-built
// change is dropped.
ClawMachineChange Refuse(std::string_view text) {
    ClawMachineChange change;
    change.Refusal = std::string(text);
    return change;
}

// Every accepted change begins as a copy of the old state, so fields a rule does not mention carry
// over.
ClawMachineChange Start(const ClawState& old, std::int32_t age) {
    ClawMachineChange change;
    change.Next = old.Copy();
    change.Next.AgeMilliseconds = age;
    return change;
}

// Decides about chances and attempts. Phase order, catching and completing look at RewardsEnabled
// alone, so they also hold for a machine in unlimited development mode.
bool Rewarded(const ClawState& state) { return state.RewardsEnabled && !state.DevelopmentUnlimited; }

void ClearAttempt(ClawState& state) {
    state.AttemptId.clear();
    state.AttemptActor.clear();
    state.OpportunityToken.clear();
}

// The tenure ends: prizes back on the pile, the claw returns without owner.
void Release(ClawState& state) {
    // Must come before the held and delivered prizes are reset below, or those prizes would stay
    // where the claw left them.
    ClawMachineRules::RecoverPrizes(state);
    state.Owner.clear();
    state.Prize = -1;
    state.AgeMilliseconds = 0;
    state.Phase = ClawPhase::Returning;
    state.FingerAngles.clear();
    state.DeliveredPrize = -1;
    ClearAttempt(state);
}

// Takes the attempt from the old state, because Release clears it in the new one. Without an
// attempt there is no reward step.
void Abandon(const ClawState& old, ClawMachineChange& change) {
    if (!old.AttemptId.empty()) {
        change.Reward = ClawRewardStep::AbortAttempt;
        change.AttemptActor = old.AttemptActor;
        change.AttemptId = old.AttemptId;
    }
}

// Checks the whole list before writing the first pose, so a bad entry cannot leave half a report
// applied. A missing or empty list is accepted and changes nothing.
bool ApplyPoses(ClawState& state, const std::optional<std::vector<ClawPose>>& poses, std::size_t limit) {
    if (!poses || poses->empty()) {
        return true;
    }
    if (poses->size() > limit) {
        return false;
    }
    std::set<std::int32_t> seen;
    for (const auto& pose : *poses) {
        // Ids must fall inside the pose list, be in stock and occur once; the failed insert is
        // what detects a duplicate.
        if (!pose.Valid() || pose.Id >= static_cast<std::int32_t>(state.Poses.size()) || !state.IsInStock(pose.Id) ||
            !seen.insert(pose.Id).second) {
            return false;
        }
    }
    for (const auto& pose : *poses) {
        state.Poses[static_cast<std::size_t>(pose.Id)] = pose.Copy();
    }
    return true;
}

// Returning is left out: by then the prize has been let go and is remembered as the delivered one.
bool CarriesPrize(ClawPhase phase) {
    return phase == ClawPhase::Lifting || phase == ClawPhase::Delivering || phase == ClawPhase::Releasing;
}

// The prize a carrying frame names is the operator's view only: any stocked prize or -1.
bool RewardFrameValid(const ClawState& old, const ClawRequest& request) {
    if (request.Prize >= 0 && !old.IsInStock(request.Prize)) {
        return false;
    }
    // The start of a grab is the one frame that may change the cycle, and nothing can be held yet.
    if (old.Phase == ClawPhase::Aiming && request.Phase == ClawPhase::Descending) {
        return request.Cycle == old.Cycle + 1 && request.Prize == -1;
    }
    // After the result, only repeats of the result frame pass; they can no longer change phase or
    // cycle.
    if (old.Phase == ClawPhase::Result) {
        return request.Phase == ClawPhase::Result && request.Cycle == old.Cycle && request.Prize == -1;
    }
    // Phases are compared as numbers: from Closing the claw may stay in Closing or go to Lifting,
    // but a jump to Delivering is refused. Result is refused as well, because it is reached
    // through Complete.
    const auto oldPhase = static_cast<std::int32_t>(old.Phase);
    const auto phase = static_cast<std::int32_t>(request.Phase);
    if (request.Cycle != old.Cycle || (phase != oldPhase && phase != oldPhase + 1) ||
        request.Phase == ClawPhase::Result) {
        return false;
    }
    // From the descent to the lift the claw stays where it was aimed.
    const bool lowered = request.Phase == ClawPhase::Descending || request.Phase == ClawPhase::Closing ||
                         request.Phase == ClawPhase::Lifting;
    // The comparison is exact, so a client must send back the very values it aimed with.
    if (lowered && (request.X != old.X || request.Z != old.Z)) {
        return false;
    }
    return CarriesPrize(request.Phase) || request.Prize == -1;
}

}  // namespace

// Spreads prizes over a small grid without storing anything. Id 4 gives x 1 * 0.055 - 0.22 =
// -0.165, y 0 * 0.06 + 1.2 = 1.2, z 4 * 0.075 - 0.23 = 0.07 and a turn of 148 degrees. Positions
// repeat after 60 ids, as 3, 4 and 5 share no factor.
ClawPose ClawMachineRules::HomePose(std::int32_t id) {
    return ClawPose{id,
                    static_cast<float>((id % 3) * 0.055 - 0.22),
                    static_cast<float>((id % 4) * 0.06 + 1.2),
                    static_cast<float>((id % 5) * 0.075 - 0.23),
                    0.0F,
                    static_cast<float>((id * 37) % 360),
                    0.0F};
}

// Sends home the stocked prizes that fell below the pile floor or are held or delivered, and
// leaves the others where they lie. Call it before Prize and DeliveredPrize are cleared; a won
// prize must already be out of the stock.
void ClawMachineRules::RecoverPrizes(ClawState& state) {
    if (!state.RewardsEnabled) {
        return;
    }
    for (const auto& entry : state.Stock) {
        if (entry.Id < 0 || entry.Id >= static_cast<std::int32_t>(state.Poses.size())) {
            continue;
        }
        auto& pose = state.Poses[static_cast<std::size_t>(entry.Id)];
        if (pose.Y < ClawWire::PileFloor || entry.Id == state.DeliveredPrize || entry.Id == state.Prize) {
            pose = HomePose(entry.Id);
        }
    }
}

ClawMachineChange ClawMachineRules::Enter(const ClawState& old, std::string_view sender, const ClawRequest& request,
                                          const ClawOperatorChecks& checks) {
    // An unfinished attempt blocks entry even on an idle machine, since its reward step has to be
    // settled first.
    if (!old.Owner.empty() || old.Phase != ClawPhase::Idle || !old.AttemptId.empty() || old.Lease == Exhausted ||
        sender.empty() || checks.OperatesOtherMachine || !checks.Available || !checks.CanOperate) {
        return Refuse(ClawText::Generic);
    }
    const bool rewarded = Rewarded(old);
    // A machine that is not rewarded can be played without a chance and even with empty stock.
    if (rewarded && (!checks.CanClaim || old.Stock.empty())) {
        return Refuse(ClawText::NoChance);
    }
    auto change = Start(old, 0);
    auto& next = change.Next;
    next.SessionId = request.SessionId;
    next.Owner = std::string(sender);
    next.Phase = ClawPhase::Aiming;
    // The new lease makes requests from the previous tenure fail, which is why the sequence can
    // restart at 0.
    next.Lease = old.Lease + 1;
    next.Sequence = 0;
    next.Height = ClawWire::ParkedHeight;
    next.X = next.Z = -0.14F;
    next.Result = ClawResult::None;
    next.ResultOutfit.clear();
    next.ResultCashCents = 0;
    next.DeliveredPrize = -1;
    next.FingerAngles.clear();
    next.OpportunityToken = rewarded ? checks.OpportunityToken : std::string();
    change.Heartbeat = true;
    return change;
}

// Allowed in any phase as long as the sender owns the machine under this lease. Operator checks
// play no part, so a player who may no longer operate can still leave.
ClawMachineChange ClawMachineRules::Leave(const ClawState& old, std::string_view sender, const ClawRequest& request) {
    if (old.Owner.empty() || old.Owner != sender || request.Lease != old.Lease) {
        return Refuse(ClawText::Generic);
    }
    auto change = Start(old, 0);
    Abandon(old, change);
    Release(change.Next);
    return change;
}

ClawMachineChange ClawMachineRules::Poses(const ClawState& old, std::string_view sender, std::string_view simulator,
                                          const ClawRequest& request) {
    // A free machine listens to the simulator, an owned one to its owner alone.
    const std::string_view reporter = old.Owner.empty() ? simulator : std::string_view(old.Owner);
    if (reporter.empty() || sender != reporter || request.Lease != old.Lease || request.Cycle != old.Cycle ||
        !request.Poses) {
        return Refuse(ClawText::Generic);
    }
    // Keeps the old age and sets no heartbeat, unlike an accepted frame.
    auto change = Start(old, old.AgeMilliseconds);
    if (!ApplyPoses(change.Next, request.Poses, 4)) {
        return Refuse(ClawText::Generic);
    }
    return change;
}

// Decides the catch from the host's pile, not from the poses in the state. The claimed prize wins
// if it is within reach, even when another is nearer; otherwise the nearest one in reach is taken,
// and the lower id breaks a tie. A negative claim, or nothing in reach, gives -1.
std::int32_t ClawMachineRules::Catch(const ClawState& old, std::int32_t claimed, const std::vector<ClawPose>& pile) {
    if (claimed < 0) {
        return -1;
    }
    std::int32_t nearest = -1;
    float best = 0.0F;
    for (const auto& entry : old.Stock) {
        // A stocked prize without a place in the pile cannot be caught.
        if (entry.Id < 0 || entry.Id >= static_cast<std::int32_t>(pile.size())) {
            continue;
        }
        const auto& pose = pile[static_cast<std::size_t>(entry.Id)];
        const float distance = std::hypot(pose.X - old.X, pose.Z - old.Z);
        // Prizes below the floor or already over the chute do not count. The negated comparison
        // also rejects a distance that is not a number.
        if (pose.Y < ClawWire::PileFloor || ClawWire::OverChute(pose.X, pose.Z) || !(distance <= GripReach)) {
            continue;
        }
        if (entry.Id == claimed) {
            return claimed;
        }
        if (nearest < 0 || distance < best || (distance == best && entry.Id < nearest)) {
            nearest = entry.Id;
            best = distance;
        }
    }
    return nearest;
}

// True from the lift to the return when an attempt holds no prize. Before the lift nothing is
// decided yet. The delivered prize is checked too, because Prize is -1 again during Returning even
// after a good catch.
bool ClawMachineRules::CaughtNothing(const ClawState& state) {
    const auto phase = static_cast<std::int32_t>(state.Phase);
    return !state.AttemptId.empty() && phase >= static_cast<std::int32_t>(ClawPhase::Lifting) &&
           phase <= static_cast<std::int32_t>(ClawPhase::Returning) && state.Prize < 0 && state.DeliveredPrize < 0;
}

ClawMachineChange ClawMachineRules::Frame(const ClawState& old, std::string_view sender, const ClawRequest& request,
                                          const ClawOperatorChecks& checks, bool guarded, std::string_view attemptId,
                                          const std::vector<ClawPose>& pile) {
    // Mismatches in a guarded start get the pending-start reason rather than the generic one, so
    // they are tested before the general checks.
    if (guarded) {
        if (old.Owner.empty() || old.Owner != sender || request.Lease != old.Lease ||
            old.Phase != ClawPhase::Aiming || request.Cycle != old.Cycle + 1 || request.Sequence <= old.Sequence) {
            return Refuse(ClawWire::PendingStartReason);
        }
        if (!Rewarded(old)) {
            return Refuse(ClawText::NotRewarded);
        }
    }
    const auto phase = static_cast<std::int32_t>(request.Phase);
    // The sequence must rise but may skip numbers. The strict phase order applies only with
    // rewards enabled; other machines just need a known phase and the same or next cycle.
    if (old.Owner.empty() || old.Owner != sender || request.Lease != old.Lease || request.Sequence <= old.Sequence ||
        !checks.Available || !checks.CanOperate || (request.Cycle != old.Cycle && request.Cycle != old.Cycle + 1) ||
        phase < static_cast<std::int32_t>(ClawPhase::Aiming) || phase > static_cast<std::int32_t>(ClawPhase::Result) ||
        request.AgeMilliseconds < 0 || request.AgeMilliseconds > MaximumAge ||
        !ClawWire::ValidFingers(request.FingerAngles) || (old.RewardsEnabled && !RewardFrameValid(old, request))) {
        return Refuse(ClawText::Generic);
    }
    auto change = Start(old, request.AgeMilliseconds);
    auto& next = change.Next;
    next.FingerAngles = request.FingerAngles;
    next.Sequence = request.Sequence;
    next.Cycle = request.Cycle;
    next.Prize = request.Prize;
    next.Phase = request.Phase;
    next.X = request.X;
    next.Z = request.Z;
    next.Height = request.Height;
    // A frame may move at most one prize. Validity is judged on the complete new state, not on the
    // request.
    if (!ApplyPoses(next, request.Poses, 1) || !next.Valid()) {
        return Refuse(ClawText::Generic);
    }
    if (Rewarded(old) && old.Phase == ClawPhase::Aiming && request.Phase == ClawPhase::Descending) {
        // Reached only on rewarded machines, where a descent uses up a chance and so needs the
        // guard.
        if (!guarded) {
            return Refuse(ClawText::UnguardedStart);
        }
        next.AttemptId = std::string(attemptId);
        next.AttemptActor = std::string(sender);
        change.Reward = ClawRewardStep::BeginAttempt;
        change.AttemptActor = next.AttemptActor;
        change.AttemptId = next.AttemptId;
        // Checked a second time because the attempt id and actor were added after the first check.
        if (!next.Valid()) {
            return Refuse(ClawText::Generic);
        }
    }
    // Replaces the prize copied from the request. Suppose the host caught a: Lifting stores a,
    // Delivering and Releasing copy it from the old state, and a frame naming c changes nothing.
    if (old.RewardsEnabled && CarriesPrize(request.Phase)) {
        // The host holds what it caught at the lift, whatever the operator's physics shows.
        next.Prize = old.Phase == ClawPhase::Closing ? Catch(old, request.Prize, pile) : old.Prize;
        // Kept separately because the following Returning frame sets Prize to -1.
        if (request.Phase == ClawPhase::Releasing) {
            next.DeliveredPrize = next.Prize;
        }
    }
    change.Heartbeat = true;
    return change;
}

ClawMachineChange ClawMachineRules::Complete(const ClawState& old, std::string_view sender,
                                             const ClawRequest& request,
                                             const std::vector<Shared::ClawSavedPrize>& contents) {
    // Needs Returning and no result yet, so a repeated completion is refused and cannot be
    // rewarded twice.
    if (!old.RewardsEnabled || old.Owner.empty() || old.Owner != sender || request.Lease != old.Lease ||
        request.Cycle != old.Cycle || old.Phase != ClawPhase::Returning || old.Result != ClawResult::None) {
        return Refuse(ClawText::Generic);
    }
    auto change = Start(old, 0);
    auto& next = change.Next;
    next.Prize = -1;
    next.Phase = ClawPhase::Result;
    next.Result = ClawResult::Missed;
    change.AttemptActor = old.AttemptActor;
    change.AttemptId = old.AttemptId;
    if (request.Prize >= 0 && !old.IsInStock(request.Prize)) {
        return Refuse(ClawText::Generic);
    }
    // Only the prize the host held since the lift can be won, never one the client names; the client's report
    // that nothing reached the chute is honoured (it can only lose by it).
    const auto delivered = request.Prize < 0 ? -1 : old.DeliveredPrize;
    if (delivered < 0) {
        change.Reward = ClawRewardStep::Miss;
    } else {
        const auto won = std::find_if(contents.begin(), contents.end(),
                                      [&](const auto& prize) { return prize.Id == delivered; });
        // The prize must be known both to the stock and to the saved contents; if they disagree,
        // the round is refused rather than paid out.
        if (!old.IsInStock(delivered) || won == contents.end()) {
            return Refuse(ClawText::Generic);
        }
        change.Reward = ClawRewardStep::Reward;
        change.WonPrize = won->Copy();
        // Removed before RecoverPrizes below, so the won prize is not put back on the pile.
        std::erase_if(next.Stock, [&](const auto& entry) { return entry.Id == delivered; });
        next.ResultOutfit = won->OutfitId;
        next.Result = ClawResult::Awarded;
    }
    // The delivered prize is still set here, so one the client reported as missed returns to its
    // home position.
    RecoverPrizes(next);
    ClearAttempt(next);
    next.DeliveredPrize = -1;
    change.Heartbeat = true;
    return change;
}

// Negative steps count as 0, and both ages stop at MaximumAge instead of growing without end.
void ClawMachineRules::Age(ClawTimers& timers, std::int32_t milliseconds) {
    timers.Age = std::min(MaximumAge, timers.Age + std::max(0, std::min(milliseconds, MaximumAge)));
    timers.LeaseAge = std::min(MaximumAge, timers.LeaseAge + std::max(0, std::min(milliseconds, MaximumAge)));
}

std::optional<ClawMachineChange> ClawMachineRules::Tick(const ClawState& state, ClawTimers& timers,
                                                        std::int32_t milliseconds, bool operatorValid) {
    Age(timers, milliseconds);
    // The lease age must exceed its limit, while an invalid operator loses the machine at once.
    if (!state.Owner.empty() && (!operatorValid || timers.LeaseAge > LeaseMilliseconds)) {
        auto change = Start(state, 0);
        Abandon(state, change);
        Release(change.Next);
        return change;
    }
    // Here reaching the limit is enough. The owner must be gone, so a claw returning during a
    // round waits for its completion.
    if (state.Owner.empty() && state.Phase == ClawPhase::Returning && timers.Age >= ReturnMilliseconds) {
        auto change = Start(state, 0);
        change.Next.Phase = ClawPhase::Idle;
        change.Next.X = change.Next.Z = 0.0F;
        change.Next.Height = ClawWire::ParkedHeight;
        return change;
    }
    // No transition is due, but the timers have still been aged.
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
