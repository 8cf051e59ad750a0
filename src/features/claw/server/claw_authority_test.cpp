/*
 * Drives the claw authority through a server entry and checks what players, the host and the clock
 * may do to a machine. The fixture starts a session, lets the first tick create the machines and
 * builds requests from current state, so a test alters just the fields it is about. Results are
 * read from the command outcome, the machine state and the adapter's ledger of reward steps.
 * Clock-driven changes take two calls in order: authority->Tick queues a plan, then driver->Tick
 * commits it. The restore test stands outside the fixture because a restore is refused while a
 * session is active.
 */
#include "features/claw/server/claw_authority.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/claw/server/claw_adapter_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {
namespace {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Outcome = ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawResult;
using Shared::ClawState;
using Shared::ClawWire;

using Testing::Adapter;
using Testing::RewardEvent;

class ClawAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        authority = std::make_unique<ClawAuthority>(*server, adapter, &adapter, Shared::ClawGameRules(3, 4, 1, 2, 1));
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        for (const char* player : {"host", "p1", "p2"}) {
            driver->Ready(player);
        }
        // With no machines yet, this tick only queues the initial plan. The driver tick below
        // commits it, and until then Machine() has nothing to return.
        authority->Tick(10);
        ASSERT_EQ(driver->Tick().Commits.size(), 1U);
    }

    // Takes a fresh snapshot into the state member and returns a reference into it. The next call
    // overwrites that snapshot, so copy any value that must be compared across a command.
    const ClawState& Machine() const { return state = authority->CurrentState(), state.Machines.at(0); }

    // Echoes the machine's current lease, cycle, phase and position and raises the sequence by
    // one, because a frame whose sequence is not higher than the stored one is refused. Build each
    // request after the previous command has gone through, or its sequence and phase are stale.
    ClawRequest Request(ClawAction action) const {
        const auto& machine = Machine();
        ClawRequest request;
        request.Machine = machine.Id;
        request.Action = action;
        request.Lease = machine.Lease;
        request.Cycle = machine.Cycle;
        request.Sequence = machine.Sequence + 1;
        request.Phase = machine.Phase;
        request.X = machine.X;
        request.Z = machine.Z;
        request.Height = machine.Height;
        return request;
    }

    Outcome Send(const std::string& player, const ClawRequest& request) {
        return driver->Send(player, ClawWire::Command, ClawWire::Schema, Mapping::RecordJson::Write(request));
    }

    // Sends a frame from p1 at the claw's current position, which keeps X and Z unchanged as the
    // lowering phases demand.
    Outcome Frame(ClawPhase phase, std::int32_t prize, bool guarded = false) {
        auto request = Request(ClawAction::Frame);
        // A grab opens a new cycle: going from Aiming to Descending must name the old cycle plus
        // one, while later frames keep the cycle.
        if (phase == ClawPhase::Descending && request.Phase == ClawPhase::Aiming) {
            ++request.Cycle;
        }
        request.Phase = phase;
        request.Prize = prize;
        // These two fields mark the start as guarded. Without them a rewarded machine refuses to
        // descend.
        if (guarded) {
            request.PersonalOperationSequence = 1;
            request.PersonalRequestId = "start-1";
        }
        return Send("p1", request);
    }

    // Moves the aiming claw over (x, z).
    void Aim(float x, float z) {
        // The phase stays Aiming, the one phase before the lift in which the rules let the claw
        // move sideways.
        auto request = Request(ClawAction::Frame);
        request.X = x;
        request.Z = z;
        ASSERT_TRUE(Send("p1", request).Accepted());
    }

    // The host's own device reports where the prizes lie.
    void Lay(const std::vector<Shared::ClawPose>& poses) {
        // Works only while nobody owns the machine, since an owner takes over as the accepted
        // reporter of poses. One report may hold at most four poses.
        auto request = Request(ClawAction::Poses);
        request.Poses = poses;
        const auto laid = Send("host", request);
        ASSERT_TRUE(laid.Accepted()) << laid.Result.Reason;
    }

    // Enters, aims over `prize` and carries it to the chute, back in Returning.
    void Carry(std::int32_t prize) {
        ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
        // Poses are indexed by prize id, so the id serves as the position in the list.
        const auto pose = Machine().Poses.at(static_cast<std::size_t>(prize));
        Aim(pose.X, pose.Z);
        ASSERT_TRUE(Frame(ClawPhase::Descending, -1, true).Accepted());
        // The frames must arrive in phase order, because the rules let a rewarded claw stay in its
        // phase or move on by one, never skip.
        for (const auto& [phase, held] : Testing::GrabFrames(prize)) {
            const auto outcome = Frame(phase, held);
            ASSERT_TRUE(outcome.Accepted()) << static_cast<int>(phase) << outcome.Result.Reason;
        }
    }

    // Declared first so that it is destroyed last: the server and the authority below are built on
    // it or beside it, and the authority keeps using both until its own destruction.
    Adapter adapter;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<ClawAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    // Mutable so that the const helpers can refresh it. It also keeps the snapshot alive behind
    // the reference Machine() returns.
    mutable Shared::ClawSnapshot state;
};

TEST_F(ClawAuthorityTest, GuardedGrabWinsTheCarriedPrizeInOneCommit) {
    ASSERT_EQ(Machine().Stock.size(), 3U);
    const auto prize = Machine().Stock[1].Id;
    const auto other = Machine().Stock[0].Id;
    Carry(prize);
    EXPECT_EQ(adapter.Ledger, std::vector<std::string>{"begin p1 tok-p1"});

    // The chute report only says that something arrived: naming another prize still wins the carried one.
    auto complete = Request(ClawAction::Complete);
    complete.Prize = other;
    const auto won = Send("p1", complete);
    ASSERT_TRUE(won.Accepted()) << won.Result.Reason;
    ASSERT_EQ(won.Commits.size(), 1U);
    // The reward and the new machine state travel in one commit, reward first, so neither can be
    // applied without the other.
    ASSERT_EQ(won.Commits[0].Events.size(), 2U);
    EXPECT_EQ(won.Commits[0].Events[0]->TypeId, RewardEvent);
    EXPECT_EQ(won.Commits[0].Events[1]->TypeId, ClawWire::Event);
    ASSERT_EQ(adapter.Ledger.size(), 2U);
    // A search limited to position 0 is a prefix check; the rest of the ledger entry is left open.
    EXPECT_EQ(adapter.Ledger[1].rfind("reward p1 ", 0), 0U);
    EXPECT_EQ(Machine().Result, ClawResult::Awarded);
    EXPECT_FALSE(Machine().IsInStock(prize));
    EXPECT_TRUE(Machine().IsInStock(other));
    EXPECT_EQ(authority->CaptureSave().Machines[0].Prizes.size(), 2U);
}

TEST_F(ClawAuthorityTest, TheHostDecidesTheCatchAndTheOperatorsPosesAreDisplayOnly) {
    const auto a = Machine().Stock[0].Id;
    const auto b = Machine().Stock[1].Id;
    const auto c = Machine().Stock[2].Id;
    // Prize a lies alone near the later aim point: from (-0.19, -0.19) it is about 0.014 away,
    // while b and c are each about 0.34 away along one axis.
    Lay({{a, -0.20F, 1.3F, -0.20F, 0, 0, 0}, {b, -0.20F, 1.3F, 0.15F, 0, 0, 0}, {c, 0.15F, 1.3F, -0.20F, 0, 0, 0}});
    const auto outfitOf = [&](std::int32_t slot) {
        const auto save = authority->CaptureSave();
        for (const auto& prize : save.Machines[0].Prizes) {
            if (prize.Id == slot) {
                return prize.OutfitId;
            }
        }
        return std::string();
    };
    // Read before the grab, because a won prize is no longer in the save afterwards.
    const auto outfitA = outfitOf(a);

    ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
    // The operator shows prize c beside a; the room sees it there, the host's pile does not move.
    auto shown = Request(ClawAction::Poses);
    shown.Poses = std::vector<Shared::ClawPose>{{c, -0.19F, 1.3F, -0.19F, 0, 0, 0}};
    ASSERT_TRUE(Send("p1", shown).Accepted());
    EXPECT_FLOAT_EQ(Machine().Poses[static_cast<std::size_t>(c)].X, -0.19F);
    // The claw stands where the operator shows c, so a catch judged by the operator's poses would
    // pick c.
    Aim(-0.19F, -0.19F);
    ASSERT_TRUE(Frame(ClawPhase::Descending, -1, true).Accepted());
    for (const auto& [phase, held] : Testing::GrabFrames(c)) {
        const auto outcome = Frame(phase, held);
        ASSERT_TRUE(outcome.Accepted()) << static_cast<int>(phase) << outcome.Result.Reason;
        // The catch is settled once, on the step from Closing to Lifting. The frame claims c, but
        // c is out of reach in the host's pile, so the nearest prize there, a, is held.
        if (phase == ClawPhase::Lifting) {
            EXPECT_EQ(Machine().Prize, a);
        }
    }
    // The delivered prize was recorded at Releasing and outlives the Returning frame, which itself
    // carries no prize.
    EXPECT_EQ(Machine().DeliveredPrize, a);
    auto complete = Request(ClawAction::Complete);
    complete.Prize = c;
    ASSERT_TRUE(Send("p1", complete).Accepted());
    EXPECT_EQ(Machine().Result, ClawResult::Awarded);
    EXPECT_EQ(Machine().ResultOutfit, outfitA);
    EXPECT_FALSE(Machine().IsInStock(a));
    EXPECT_TRUE(Machine().IsInStock(c));
}

TEST_F(ClawAuthorityTest, APoseReportNeedsNoPersonalSessionWherePlayingDoes) {
    // The host's own device has no personal session of its player; its pose reports still lay the free machine's
    // prizes, while entering with a stale session is refused.
    authority->PersonalSessionMatches = [](std::string_view player, std::string_view) { return player == "p1"; };
    const auto a = Machine().Stock[0].Id;
    Lay({{a, -0.20F, 1.3F, -0.20F, 0, 0, 0}});
    EXPECT_FLOAT_EQ(Machine().Poses[static_cast<std::size_t>(a)].X, -0.20F);
    // p2 fails the session callback, and the attempt leaves the machine free for p1 to enter
    // below.
    const auto refused = Send("p2", Request(ClawAction::Enter));
    ASSERT_FALSE(refused.Accepted());
    EXPECT_EQ(refused.Result.Reason, "个人会话已失效");
    EXPECT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
}

TEST_F(ClawAuthorityTest, LeavingAbortsAnUndecidedGrabAndMissesAnEmptyLift) {
    const auto a = Machine().Stock[0].Id;
    Lay({{a, -0.20F, 1.3F, -0.20F, 0, 0, 0}});
    // The first frame ends in Closing, where nothing is decided, so leaving aborts. The second is
    // the lift: aimed at x 0.20, the claw is 0.40 from prize a and holds nothing, which counts as
    // a played miss. The third is past the lift with a prize held, so leaving aborts again.
    const struct {
        const char* Name;
        float AimX;
        int Frames;  // grab frames sent before leaving
        const char* Ledger;
    } cases[] = {{"before the lift", -0.20F, 1, "abort p1"},
                 {"lift caught nothing", 0.20F, 2, "miss p1"},
                 {"carrying a prize", -0.20F, 3, "abort p1"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted()) << c.Name;
        Aim(c.AimX, -0.20F);
        ASSERT_TRUE(Frame(ClawPhase::Descending, -1, true).Accepted()) << c.Name;
        const auto frames = Testing::GrabFrames(a);
        for (int i = 0; i < c.Frames; ++i) {
            ASSERT_TRUE(Frame(frames[static_cast<std::size_t>(i)].first, frames[static_cast<std::size_t>(i)].second)
                            .Accepted())
                << c.Name;
        }
        ASSERT_TRUE(Send("p1", Request(ClawAction::Leave)).Accepted()) << c.Name;
        EXPECT_EQ(adapter.Ledger.back(), c.Ledger) << c.Name;
        // The return takes 2000 ms, or 20 steps of 100, so 21 steps suffice. The machine must be
        // Idle before the next case can enter.
        for (int step = 0; step < 21 && Machine().Phase != ClawPhase::Idle; ++step) {
            authority->Tick(100);
            driver->Tick();
        }
        ASSERT_EQ(Machine().Phase, ClawPhase::Idle) << c.Name;
    }
}

TEST_F(ClawAuthorityTest, ClocksRunWhileAnotherFeaturesPlanWaits) {
    // Another feature queues a plan before every step.
    const auto step = [&] {
        // The foreign plan goes in first, so the queue is never empty when the claw authority
        // ticks. Its apply step does nothing and it emits one event.
        server->Commands().EnqueueSystemPlan(
            "other-feature", AuthorityCommandPlan::Accept([] {}, {Protocol::DomainEventRecord{900, 1, "{}"}}));
        authority->Tick(100);
        driver->Tick();
    };
    ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
    ASSERT_TRUE(Frame(ClawPhase::Descending, -1, true).Accepted());
    // Forty steps make 4000 ms, exactly the allowed silence, and the limit must be exceeded, so p1
    // still owns the machine. The next step releases it.
    for (int i = 0; i < 40; ++i) {
        step();
    }
    EXPECT_EQ(Machine().Owner, "p1");
    step();
    EXPECT_TRUE(Machine().Owner.empty());
    EXPECT_EQ(Machine().Phase, ClawPhase::Returning);
    EXPECT_EQ(adapter.Ledger.back(), "abort p1");
    // Nineteen steps make 1900 ms of the 2000 ms return; the twentieth reaches the limit and the
    // claw goes idle.
    for (int i = 0; i < 19; ++i) {
        step();
    }
    EXPECT_EQ(Machine().Phase, ClawPhase::Returning);
    step();
    EXPECT_EQ(Machine().Phase, ClawPhase::Idle);
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(ClawAuthorityTest, AnOversizeRewardIsRefusedWithoutFaulting) {
    const auto prize = Machine().Stock[0].Id;
    Carry(prize);
    // Makes the reward event too large to commit along with the machine change.
    adapter.RewardPayload = "\"" + std::string(70000, 'x') + "\"";
    auto complete = Request(ClawAction::Complete);
    complete.Prize = prize;
    const auto refused = Send("p1", complete);
    EXPECT_FALSE(refused.Accepted());
    EXPECT_EQ(Machine().Result, ClawResult::None);
    EXPECT_FALSE(server->Commands().IsFaulted());
    // The same request can be sent again unchanged, because the refusal left the lease, cycle and
    // Returning phase as they were.
    adapter.RewardPayload = "{}";
    EXPECT_TRUE(Send("p1", complete).Accepted());
}

TEST_F(ClawAuthorityTest, UnguardedStartAndSecondPlayerAreRefused) {
    ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
    // The machine already has an owner, so a second Enter is refused whoever sends it.
    EXPECT_FALSE(Send("p2", Request(ClawAction::Enter)).Accepted());
    const auto unguarded = Frame(ClawPhase::Descending, -1);
    EXPECT_EQ(unguarded.Result.Reason, ClawText::UnguardedStart);
    // The refused start left the claw in Aiming, and there is no finished round to retry.
    EXPECT_EQ(Send("p1", Request(ClawAction::Retry)).Result.Reason, ClawText::Finished);
}

TEST_F(ClawAuthorityTest, ResolveStartCancelsAnUnopenedStartHereOnly) {
    ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
    auto resolve = Request(ClawAction::ResolveStart);
    resolve.Phase = ClawPhase::Descending;
    // Names the cycle the start would have opened, one above the current, although no descending
    // frame was ever sent.
    resolve.Cycle = Machine().Cycle + 1;
    resolve.PersonalOperationSequence = 1;
    resolve.PersonalRequestId = "start-1";
    // With another store key the start stays pending and p1 keeps the machine. Only the key
    // changes before the second, accepted try.
    resolve.RecoveryStoreKey = "store-2";
    EXPECT_EQ(Send("p1", resolve).Result.Reason, ClawWire::PendingStartReason);
    resolve.RecoveryStoreKey = "store-1";
    ASSERT_TRUE(Send("p1", resolve).Accepted());
    EXPECT_TRUE(Machine().Owner.empty());
    EXPECT_EQ(Machine().Phase, ClawPhase::Returning);
}

TEST_F(ClawAuthorityTest, SilenceReturnsTheClawAndIdleFollows) {
    ASSERT_TRUE(Send("p1", Request(ClawAction::Enter)).Accepted());
    ASSERT_TRUE(Frame(ClawPhase::Descending, -1, true).Accepted());
    // The lease runs out when its age exceeds 4000 ms, so exactly 4000 changes nothing and one
    // more millisecond releases the claw.
    authority->Tick(4000);
    EXPECT_TRUE(driver->Tick().Commits.empty());
    authority->Tick(1);
    ASSERT_EQ(driver->Tick().Commits.size(), 1U);
    EXPECT_EQ(Machine().Phase, ClawPhase::Returning);
    EXPECT_TRUE(Machine().Owner.empty());
    EXPECT_EQ(adapter.Ledger.back(), "abort p1");
    // The return ends when its age reaches 2000 ms, so here the limit itself is enough: 1999 does
    // nothing and the next millisecond commits Idle.
    authority->Tick(1999);
    EXPECT_TRUE(driver->Tick().Commits.empty());
    authority->Tick(1);
    ASSERT_EQ(driver->Tick().Commits.size(), 1U);
    EXPECT_EQ(Machine().Phase, ClawPhase::Idle);
}

TEST_F(ClawAuthorityTest, DailyRestockRaisesTheLease) {
    const auto lease = Machine().Lease;
    // The machine was stocked for an earlier day, and it is idle and without owner, as a restock
    // requires.
    adapter.Today = 2;
    authority->Tick(10);
    ASSERT_EQ(driver->Tick().Commits.size(), 1U);
    EXPECT_EQ(Machine().Day, 2);
    EXPECT_EQ(Machine().Stock.size(), 4U);
    // A request built before the restock carries the old lease and no longer matches.
    EXPECT_EQ(Machine().Lease, lease + 1);
}

// The server is never started here, since Restore demands an inactive session and revision 0.
TEST(ClawAuthorityRestore, AFailedRestoreKeepsThePreviousMachines) {
    Adapter adapter;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server(std::nullopt, 5, 30.0, 2048, 4194304);
    ClawAuthority authority(server, adapter, &adapter, Shared::ClawGameRules(1, 2, 1, 1, 1));
    Shared::ClawSavedMachine machine{"claw-a", 2, 1, 1, "", "", {}, {}};
    for (std::int32_t i = 0; i < 3; ++i) {
        machine.Poses.push_back(ClawMachineRules::HomePose(i));
    }
    machine.Prizes = {{0, 1, 1, "outfit.cap", "claw-00000000000000000000000000000000"}};
    authority.Restore(Shared::ClawSave{{machine}});
    // A full copy, so the comparison after the failed restore covers the whole state and not just
    // the machine count.
    const auto before = authority.CurrentState();
    ASSERT_EQ(before.Machines.size(), 1U);

    // The second machine's blocked prize has no unlocked replacement: found only while building.
    auto second = machine;
    second.Id = "claw-b";
    second.Prizes = {{1, 1, 1, "outfit.blocked", "claw-11111111111111111111111111111111"}};
    // The first machine alone restored well, so the failure comes while building the pair, and not
    // even the good half may be taken over.
    adapter.BlockAll = true;
    EXPECT_THROW(authority.Restore(Shared::ClawSave{{machine, second}}), Foundation::InvalidOperationError);
    EXPECT_EQ(authority.CurrentState(), before);
    EXPECT_EQ(authority.CaptureSave().Machines.size(), 1U);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Server
