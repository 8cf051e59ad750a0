/*
 * Drives the claw machine rules as plain state transitions: a call takes a state and a request,
 * and the test reads the refusal text or the `Next` state of the change. The helpers chain these
 * calls, each accepted `Next` feeding the following request, so a test reaches a late phase
 * through the rules themselves rather than by setting fields. Lease, cycle and sequence must
 * follow on from the state a request is built for, so a request goes stale once its state has
 * moved on. Timers live outside the state and are passed to `Tick` by reference, which lets a test
 * step right up to a limit and over it.
 */
#include "features/claw/server/claw_machine_rules.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Lottery::Server {
namespace {

using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawResult;
using Shared::ClawSavedPrize;
using Shared::ClawState;
using Shared::ClawWire;

// Six slots have a pose but 1, 2 and 4 are stocked, which leaves slot 3 as a valid position
// without a prize for the refusal and recovery cases. Rewards are on, so a grab here has to start
// with a guarded frame.
ClawState PrizeMachine() {
    ClawState state;
    state.Id = "claw-a";
    for (std::int32_t i = 0; i < 6; ++i) {
        state.Poses.push_back(ClawMachineRules::HomePose(i));
    }
    state.RewardsEnabled = true;
    state.Stock = {{1, 0}, {2, 3}, {4, 1}};
    return state;
}

// Slot and rarity of each entry match the stock of `PrizeMachine`; the digits of a receipt id
// repeat its slot, so an assertion on the receipt shows which slot was won.
std::vector<ClawSavedPrize> Contents() {
    return {{1, 0, 1, "outfit.shirt", "claw-11111111111111111111111111111111"},
            {2, 3, 1, "outfit.gown", "claw-22222222222222222222222222222222"},
            {4, 1, 1, "outfit.scarf", "claw-44444444444444444444444444444444"}};
}

// Echoes the state's own lease, cycle, phase and aim, so a test changes just the field it is
// about. The sequence is one past the state's, because a frame that repeats the current sequence
// is refused.
ClawRequest Request(ClawAction action, const ClawState& state) {
    ClawRequest request;
    request.Action = action;
    request.Machine = state.Id;
    request.Lease = state.Lease;
    request.Cycle = state.Cycle;
    request.Sequence = state.Sequence + 1;
    request.Phase = state.Phase;
    request.X = state.X;
    request.Z = state.Z;
    request.Height = state.Height;
    return request;
}

ClawOperatorChecks Checks(bool other, bool operate, bool claim) {
    ClawOperatorChecks checks;
    checks.OperatesOtherMachine = other;
    checks.CanOperate = operate;
    checks.CanClaim = claim;
    checks.OpportunityToken = "tok";
    return checks;
}

// Entering takes the lease from 0 to 1 and makes p1 the owner, so the later steps have to be sent
// as p1.
ClawState Entered(ClawState state = PrizeMachine()) {
    auto change = ClawMachineRules::Enter(state, "p1", Request(ClawAction::Enter, state), Checks(false, true, true));
    EXPECT_TRUE(change.Accepted()) << change.Refusal.value_or("");
    return change.Next;
}

// Steps a frame through, expecting acceptance.
ClawState Step(const ClawState& state, ClawPhase phase, std::int32_t prize, bool guarded = false) {
    auto request = Request(ClawAction::Frame, state);
    request.Phase = phase;
    request.Prize = prize;
    // A descent from aiming opens a new grab, so it carries the next cycle; the later phases of
    // the same grab keep that cycle.
    if (phase == ClawPhase::Descending && state.Phase == ClawPhase::Aiming) {
        request.Cycle = state.Cycle + 1;
    }
    // The machine's own poses double as the host's pile, so a claimed prize that is stocked and in
    // reach is the one caught at the lift.
    auto change = ClawMachineRules::Frame(state, "p1", request, {}, guarded,
                                          "claw-attempt-0123456789abcdef0123456789abcdef", state.Poses);
    EXPECT_TRUE(change.Accepted()) << static_cast<int>(phase) << " " << change.Refusal.value_or("");
    return change.Next;
}

// A grab that carried `prize` to the chute and is back in Returning.
ClawState Returned(std::int32_t prize) {
    // The first step alone is guarded, since it opens the attempt. The prize is decided at
    // Lifting: with 2 the claim is in reach and held, with -1 the claw goes through the same
    // phases empty.
    auto s = Step(Entered(), ClawPhase::Descending, -1, true);
    s = Step(s, ClawPhase::Closing, -1);
    s = Step(s, ClawPhase::Lifting, prize);
    s = Step(s, ClawPhase::Delivering, prize);
    s = Step(s, ClawPhase::Releasing, prize);
    return Step(s, ClawPhase::Returning, -1);
}

TEST(ClawMachineRulesEnter, EnterCases) {
    const auto entered = Entered();
    EXPECT_EQ(entered.Owner, "p1");
    EXPECT_EQ(entered.Phase, ClawPhase::Aiming);
    EXPECT_EQ(entered.Lease, 1U);
    EXPECT_FLOAT_EQ(entered.X, -0.14F);
    EXPECT_FLOAT_EQ(entered.Height, 1.57F);
    EXPECT_EQ(entered.OpportunityToken, "tok");

    // Rewards stay on while the stock is empty, so this machine is refused for want of a prize and
    // not because it gives none.
    auto empty = PrizeMachine();
    empty.Stock.clear();
    struct Case {
        const char* Name;
        ClawState State;
        ClawOperatorChecks Checks;
        std::string_view Text;
    };
    // Each row breaks one condition of an otherwise acceptable entry. A player without a chance
    // and a machine without stock get the same text, while the other refusals share the generic
    // one.
    for (const auto& c : std::vector<Case>{
             {"owned", entered, Checks(false, true, true), ClawText::Generic},
             {"second machine", PrizeMachine(), Checks(true, true, true), ClawText::Generic},
             {"cannot operate", PrizeMachine(), Checks(false, false, true), ClawText::Generic},
             {"no chance", PrizeMachine(), Checks(false, true, false), ClawText::NoChance},
             {"no stock", empty, Checks(false, true, true), ClawText::NoChance}}) {
        const auto change = ClawMachineRules::Enter(c.State, "p2", Request(ClawAction::Enter, c.State), c.Checks);
        EXPECT_EQ(change.Refusal.value_or(""), c.Text) << c.Name;
    }
}

TEST(ClawMachineRulesFrame, RefusedFrames) {
    const auto aiming = Entered();
    // Same lease, cycle and sequence as `aiming`, so requests built for one also fit the other and
    // the outcome differs by the rewards alone.
    auto free = aiming;
    free.RewardsEnabled = false;
    free.Stock.clear();
    struct Case {
        const char* Name;
        ClawState State;
        ClawRequest Request;
        bool Guarded;
        std::string_view Text;
    };
    // The variants below copy this frame and change one thing each, except `descend`, which needs
    // both the new phase and the next cycle to be a proper start.
    auto base = Request(ClawAction::Frame, aiming);
    auto equal = base;
    equal.Sequence = aiming.Sequence;
    auto skip = base;
    skip.Cycle = aiming.Cycle + 2;
    auto twoPoses = base;
    twoPoses.Poses = std::vector<Shared::ClawPose>{ClawMachineRules::HomePose(1), ClawMachineRules::HomePose(2)};
    auto descend = base;
    descend.Phase = ClawPhase::Descending;
    descend.Cycle = aiming.Cycle + 1;
    auto fingers = base;
    fingers.FingerAngles = {1.0F, 2.0F};
    for (const auto& c : std::vector<Case>{{"equal sequence", aiming, equal, false, ClawText::Generic},
                                           {"cycle + 2", aiming, skip, false, ClawText::Generic},
                                           {"two poses", aiming, twoPoses, false, ClawText::Generic},
                                           {"two fingers", aiming, fingers, false, ClawText::Generic},
                                           {"unguarded start", aiming, descend, false, ClawText::UnguardedStart},
                                           {"guarded, no prizes", free, descend, true, ClawText::NotRewarded},
                                           {"guarded, stale", aiming, equal, true, ClawWire::PendingStartReason}}) {
        // The same stale request appears twice in the table: unguarded it gets the generic text,
        // guarded it gets `PendingStartReason`, so the answer to a journalled start can be told
        // apart from an ordinary refusal.
        const auto change =
            ClawMachineRules::Frame(c.State, "p1", c.Request, {}, c.Guarded, "claw-attempt-x", c.State.Poses);
        EXPECT_EQ(change.Refusal.value_or(""), c.Text) << c.Name;
    }
    // The descent refused above as unguarded passes here, because a machine without prizes opens
    // no rewarded attempt and needs no attempt id.
    EXPECT_TRUE(ClawMachineRules::Frame(free, "p1", descend, {}, false, "", free.Poses).Accepted());
    EXPECT_FALSE(ClawMachineRules::Frame(aiming, "p2", base, {}, false, "", aiming.Poses).Accepted());

    auto poses = Request(ClawAction::Poses, aiming);
    // The five copies are overwritten with slots 0 to 4, so the refusal below comes from the
    // number of poses and not from a repeated slot. Cutting the list to four makes the same report
    // acceptable.
    poses.Poses = std::vector<Shared::ClawPose>(5, ClawMachineRules::HomePose(1));
    for (std::int32_t i = 0; i < 5; ++i) {
        (*poses.Poses)[static_cast<std::size_t>(i)] = ClawMachineRules::HomePose(i);
    }
    EXPECT_FALSE(ClawMachineRules::Poses(free, "p1", "host", poses).Accepted());
    poses.Poses->resize(4);
    EXPECT_TRUE(ClawMachineRules::Poses(free, "p1", "host", poses).Accepted());
}

TEST(ClawMachineRulesFrame, GuardedStartOpensAttemptAndReleaseRecordsDelivery) {
    const auto descending = Step(Entered(), ClawPhase::Descending, -1, true);
    EXPECT_EQ(descending.AttemptActor, "p1");
    EXPECT_EQ(descending.AttemptId, "claw-attempt-0123456789abcdef0123456789abcdef");
    // The held prize is cleared on the way back, but `DeliveredPrize` keeps the slot, and that is
    // what `Complete` later pays out.
    const auto returned = Returned(2);
    EXPECT_EQ(returned.DeliveredPrize, 2);
    EXPECT_EQ(returned.Prize, -1);

    // The claw stays where it was aimed until the lift.
    auto moved = Request(ClawAction::Frame, descending);
    moved.Phase = ClawPhase::Closing;
    // A shift of 0.05 is enough to refuse the frame, although phase, lease and sequence are in
    // order.
    moved.X += 0.05F;
    EXPECT_FALSE(ClawMachineRules::Frame(descending, "p1", moved, {}, false, "", descending.Poses).Accepted());
}

// Slots 1, 2 and 4 in stock at their home poses; the claw aims at (-0.14, -0.14): slot 1 lies 0.029 m away,
// slot 2 0.067 m, slot 4 0.21 m (out of reach).
TEST(ClawMachineRulesCatch, TheHostDecidesTheCatchFromItsOwnPile) {
    const auto aimed = Entered();
    auto fallen = aimed.Poses;
    // With slot 1 off the pile, a claim on it falls to slot 2, the next nearest within 0.12 m.
    fallen[1].Y = 0.5F;
    auto farAim = aimed;
    // From here even the claimed slot 2 is beyond the grip, so the claim alone cannot produce a
    // catch.
    farAim.X = farAim.Z = 0.27F;
    const struct {
        const char* Name;
        ClawState State;
        std::vector<Shared::ClawPose> Pile;
        std::int32_t Claimed, Caught;
    } cases[] = {
        {"closed on nothing", aimed, aimed.Poses, -1, -1},
        {"claim in reach", aimed, aimed.Poses, 2, 2},
        {"claim out of reach: the nearest", aimed, aimed.Poses, 4, 1},
        {"fallen off the pile", aimed, fallen, 1, 2},
        {"nothing in reach", farAim, aimed.Poses, 2, -1},
        {"no record of the pile", aimed, {}, 2, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClawMachineRules::Catch(c.State, c.Claimed, c.Pile), c.Caught) << c.Name;
    }

    // At the lift the host holds its catch; what later frames name is display only, and the chute wins it.
    auto s = Step(Step(Entered(), ClawPhase::Descending, -1, true), ClawPhase::Closing, -1);
    // Slot 4 is stocked but 0.21 m away, so the host replaces the claim by slot 1.
    s = Step(s, ClawPhase::Lifting, 4);
    EXPECT_EQ(s.Prize, 1);
    // Both frames name other slots, 4 and then 2, yet the release records slot 1 as delivered.
    s = Step(Step(s, ClawPhase::Delivering, 4), ClawPhase::Releasing, 2);
    EXPECT_EQ(s.DeliveredPrize, 1);
    s = Step(s, ClawPhase::Returning, -1);
    EXPECT_TRUE(ClawMachineRules::CaughtNothing(Step(Step(Step(Entered(), ClawPhase::Descending, -1, true),
                                                           ClawPhase::Closing, -1),
                                                      ClawPhase::Lifting, -1)));
    // `s` is past the lift as well, but slot 1 was delivered, so its outcome is still open until
    // `Complete`.
    EXPECT_FALSE(ClawMachineRules::CaughtNothing(s));
    auto complete = Request(ClawAction::Complete, s);
    complete.Prize = 4;
    const auto won = ClawMachineRules::Complete(s, "p1", complete, Contents());
    ASSERT_TRUE(won.Accepted()) << won.Refusal.value_or("");
    EXPECT_EQ(won.Next.ResultOutfit, "outfit.shirt");
    EXPECT_FALSE(won.Next.IsInStock(1));
    EXPECT_TRUE(won.Next.IsInStock(4));
}

TEST(ClawMachineRulesComplete, CompleteCases) {
    const auto carried = Returned(2);
    auto award = Request(ClawAction::Complete, carried);
    award.Prize = 2;
    const auto won = ClawMachineRules::Complete(carried, "p1", award, Contents());
    ASSERT_TRUE(won.Accepted()) << won.Refusal.value_or("");
    EXPECT_EQ(won.Reward, ClawRewardStep::Reward);
    // The won prize is looked up in the contents by the carried slot, so outfit and receipt both
    // come from the entry for slot 2.
    EXPECT_EQ(won.WonPrize->ReceiptId, "claw-22222222222222222222222222222222");
    EXPECT_EQ(won.Next.Result, ClawResult::Awarded);
    EXPECT_EQ(won.Next.ResultOutfit, "outfit.gown");
    EXPECT_FALSE(won.Next.IsInStock(2));
    // The attempt is closed in the new state, so the change itself carries its id for the reward
    // step to act on.
    EXPECT_TRUE(won.Next.AttemptId.empty());
    EXPECT_EQ(won.AttemptId, carried.AttemptId);

    auto miss = award;
    // Carrying slot 2 is not enough: without a prize reported in the chute the grab counts as a
    // miss.
    miss.Prize = -1;
    const auto missed = ClawMachineRules::Complete(carried, "p1", miss, Contents());
    ASSERT_TRUE(missed.Accepted());
    EXPECT_EQ(missed.Reward, ClawRewardStep::Miss);
    EXPECT_EQ(missed.Next.Result, ClawResult::Missed);
    EXPECT_EQ(missed.Next.Phase, ClawPhase::Result);

    // The chute report names no prize: the carried one is won, and nothing carried is a miss.
    auto other = award;
    other.Prize = 4;
    EXPECT_EQ(ClawMachineRules::Complete(carried, "p1", other, Contents()).Next.ResultOutfit, "outfit.gown");
    const auto empty = Returned(-1);
    auto claimed = Request(ClawAction::Complete, empty);
    claimed.Prize = 1;
    EXPECT_EQ(ClawMachineRules::Complete(empty, "p1", claimed, Contents()).Reward, ClawRewardStep::Miss);

    struct Case {
        const char* Name;
        ClawState State;
        std::int32_t Prize;
    };
    // Slot 3 holds no stock, so the report is refused outright instead of being taken as a miss.
    // The second row repeats the completion on a machine already showing its result, which keeps
    // one grab from being settled twice.
    for (const auto& c : std::vector<Case>{{"not in stock", carried, 3}, {"already shown", won.Next, -1}}) {
        auto request = Request(ClawAction::Complete, c.State);
        request.Prize = c.Prize;
        EXPECT_EQ(ClawMachineRules::Complete(c.State, "p1", request, Contents()).Refusal.value_or(""),
                  ClawText::Generic)
            << c.Name;
    }
}

TEST(ClawMachineRulesLease, SilenceReturnsThenIdles) {
    auto state = Step(Entered(), ClawPhase::Descending, -1, true);
    ClawTimers timers;
    // Exactly 4,000 ms still keeps the lease. The timers keep their value between calls, so the
    // next millisecond makes 4,001 and the operator is dropped.
    EXPECT_FALSE(ClawMachineRules::Tick(state, timers, 4000, true));
    const auto lost = ClawMachineRules::Tick(state, timers, 1, true);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->Next.Phase, ClawPhase::Returning);
    EXPECT_TRUE(lost->Next.Owner.empty());
    // Losing the operator aborts the open attempt. Its id travels in the change because the next
    // state no longer has it.
    EXPECT_EQ(lost->Reward, ClawRewardStep::AbortAttempt);
    EXPECT_EQ(lost->AttemptId, state.AttemptId);
    EXPECT_TRUE(lost->Next.AttemptId.empty());

    ClawTimers returning;
    // The return limit is inclusive, unlike the lease: 1,999 ms is too short, and one more makes
    // 2,000 and ends the phase.
    EXPECT_FALSE(ClawMachineRules::Tick(lost->Next, returning, 1999, true));
    const auto idle = ClawMachineRules::Tick(lost->Next, returning, 1, true);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->Next.Phase, ClawPhase::Idle);
    EXPECT_FLOAT_EQ(idle->Next.X, 0.0F);
    EXPECT_FLOAT_EQ(idle->Next.Height, 1.57F);

    ClawTimers fresh;
    // An invalid operator loses the machine at once; 10 ms is far below the lease limit.
    EXPECT_TRUE(ClawMachineRules::Tick(Entered(), fresh, 10, false));
}

TEST(ClawMachineRulesLease, RecoverPutsFallenAndDeliveredPrizesHome) {
    auto state = PrizeMachine();
    state.Poses[1].Y = 0.5F;
    state.Poses[2].Y = 1.0F;
    // Lower than slot 1 at 0.5, so it is the missing stock and not the height that leaves this
    // pose alone.
    state.Poses[3].Y = 0.1F;  // not in stock: stays
    state.DeliveredPrize = 2;
    ClawMachineRules::RecoverPrizes(state);
    EXPECT_EQ(state.Poses[1], ClawMachineRules::HomePose(1));
    EXPECT_EQ(state.Poses[2], ClawMachineRules::HomePose(2));
    EXPECT_FLOAT_EQ(state.Poses[3].Y, 0.1F);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Server
