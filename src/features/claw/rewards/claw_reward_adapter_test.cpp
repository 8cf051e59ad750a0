/*
 * Runs claw grabs as commands against an in-process authority server and checks that the machine,
 * coupons, wardrobe and personal progress agree after each one. `SetUp` installs the host's
 * authorities, uploads and imports the guest's profile, then enters the machine, so each test
 * starts with the guest aiming. Tests build a request from the machine's current state, send it
 * and inspect both the returned commits and the authorities' own records. The derived fixtures
 * change the imported profile or the machine mode through virtual methods that `SetUp` reads.
 */
#include "features/claw/rewards/claw_reward_adapter.hpp"

#include <gtest/gtest.h>

#include <array>

#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/claw/rewards/claw_reward_host_for_tests.hpp"
#include "features/claw/server/claw_adapter_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Testing {
namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Outcome = ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawWire;

// Flattens the events of all commits in publishing order, so comparing the result with a list
// checks the order of the events as well as their presence.
std::vector<std::uint16_t> Types(const Outcome& outcome) {
    std::vector<std::uint16_t> types;
    for (const auto& commit : outcome.Commits) {
        for (const auto& event : commit.Events) {
            types.push_back(event->TypeId);
        }
    }
    return types;
}

// Reads only the first commit, and `at(0)` throws when there is none, so callers assert that the
// command was accepted before asking for its facts.
std::vector<Personal::Shared::PersonalProgressFact> Facts(const Outcome& outcome, const std::string& kind) {
    std::vector<Personal::Shared::PersonalProgressFact> facts;
    for (const auto& fact : PersonalTesting::PersonalHost::Delta(outcome.Commits.at(0)).Facts) {
        if (fact.Kind == kind) {
            facts.push_back(fact);
        }
    }
    return facts;
}

// `SetUp` runs after construction, which is why it can call the virtual `Profile` and `Unlimited`
// and get a derived fixture's answers; the constructor could not.
class ClawRewardAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before `Install`: the world copies this flag into each machine it creates,
        // so a later change would not reach a machine already made.
        host.World.Unlimited = Unlimited();
        host.Install(server);
        ASSERT_TRUE(server.InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server.StartAsync({}).IsCompletedSuccessfully());
        server.ActivateSession();
        driver.Ready("host");
        driver.Ready("guest");
        // The pieces must arrive before the import command that refers to them, and each is
        // asserted so that a refused piece is reported with its own reason.
        for (const auto& [type, payload] : ClawRewardHost::UploadCommands(Profile())) {
            const auto sent = driver.Send("guest", type, 4, payload);
            ASSERT_TRUE(sent.Accepted()) << sent.Result.Reason;
        }
        // Gives the later checks their meaning: a chance can only be seen as spent or given back
        // if it was there at the start.
        ASSERT_TRUE(host.Ads.CanClaw("guest"));
        // The claw authority is ticked by hand. The server tick then has to deliver exactly one
        // commit before the guest enters.
        host.Claw->Tick(10);
        ASSERT_EQ(driver.Tick().Commits.size(), 1U);
        ASSERT_TRUE(Send(Request(ClawAction::Enter)).Accepted());
    }

    virtual Personal::Shared::PersonalProgressProfile Profile() const { return ClawRewardHost::ProfileOf("guest"); }
    virtual bool Unlimited() const { return false; }

    // Stores a fresh snapshot in `state` before returning a reference into it, as a reference into
    // the temporary would dangle. The next call overwrites that snapshot, so copy any value that
    // must outlive it, as the tests do with `AttemptId`.
    const Shared::ClawState& Machine() { return state = host.Claw->CurrentState(), state.Machines.at(0); }

    // Built from the machine as it is now, so make each request after the previous one was
    // answered. The session text must equal the profile's `SessionId`, and prize -1 stands for
    // none.
    ClawRequest Request(ClawAction action, ClawPhase phase = ClawPhase::Idle, std::int32_t prize = -1) {
        return Server::Testing::NextRequest(Machine(), action, phase, prize, "connection-guest");
    }

    // The journalled start of the next cycle, aimed over slot `over` when given.
    ClawRequest Start(std::optional<std::int32_t> over = std::nullopt) {
        auto start = Request(ClawAction::Frame, ClawPhase::Descending);
        if (over) {
            // A prize's id doubles as its index into `Poses`, so passing `prize.Id` aims the claw
            // exactly over that prize.
            start.X = Machine().Poses.at(static_cast<std::size_t>(*over)).X;
            start.Z = Machine().Poses.at(static_cast<std::size_t>(*over)).Z;
        }
        // The journal expects the next number: a freshly imported profile stands at 0, so the
        // first start carries 1. The expected revision must likewise match the profile's current
        // one.
        start.PersonalOperationSequence = host.Personal.Profile("guest")->OperationSequence + 1;
        start.ExpectedPersonalRevision = host.Personal.Profile("guest")->Revision;
        start.PersonalRequestId = "claw-start-1";
        return start;
    }

    Outcome Send(const ClawRequest& request) {
        return driver.Send("guest", ClawWire::Command, ClawWire::Schema, RecordJson::Write(request));
    }

    // Members are destroyed in reverse order: the driver goes first, then the server, then the
    // host whose authorities were registered with it.
    ClawRewardHost host;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 5, 30.0, 2048, 4194304};
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver driver{server};
    // Backing storage for the reference that `Machine` returns.
    Shared::ClawSnapshot state;
};

// Follows one grab from start to award. The attempt id is taken after the start and must reappear
// in the opening fact, the coupon record, the success fact and the closed attempts.
TEST_F(ClawRewardAdapterTest, AGuardedGrabOpensTheAttemptAndWinsTheOutfitInOneCommit) {
    // A copy taken before the grab, so `prize` and `other` keep their ids, outfits and receipts
    // after the stock has changed.
    const auto saved = host.Claw->CaptureSave().Machines.at(0).Prizes;
    const auto& prize = saved.at(1);
    const auto& other = saved.at(0);
    const auto start = Start(prize.Id);
    const auto started = Send(start);
    ASSERT_TRUE(started.Accepted()) << started.Result.Reason;
    EXPECT_EQ(Types(started), (std::vector<std::uint16_t>{631, ClawWire::Event, PersonalProgressWire::Event}));
    const auto attempt = Machine().AttemptId;
    const auto opened = Facts(started, "claw_attempt_started");
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened[0].Id, attempt);
    EXPECT_EQ(opened[0].Source, "free");
    // The accepted start moved the sequence from 0 to 1, the number the request carried.
    EXPECT_EQ(host.Personal.Profile("guest")->OperationSequence, 1U);
    EXPECT_EQ(host.Personal.Profile("guest")->Coupons->ClawAttemptId, attempt);
    // The open attempt records the store it belongs to, using the same key the host gives the
    // adapter.
    EXPECT_EQ(host.Ads.Profile("guest")->ClawAttemptStore, host.StoreKey);
    // The same journalled start again is the operation already done.
    const auto again = Send(start);
    // `start` still carries sequence 1 and the revision from before the first send, yet it is
    // accepted. The empty commit list shows that no second attempt was opened.
    EXPECT_TRUE(again.Accepted() && again.Commits.empty()) << again.Result.Reason;

    for (const auto& [phase, held] : Server::Testing::GrabFrames(prize.Id)) {
        // The request is made inside the loop because each frame has to follow on from the state
        // the previous one left.
        const auto frame = Send(Request(ClawAction::Frame, phase, held));
        ASSERT_TRUE(frame.Accepted()) << static_cast<int>(phase) << " " << frame.Result.Reason;
    }
    // Naming another prize in the chute still wins the one the host held since the lift.
    const auto won = Send(Request(ClawAction::Complete, ClawPhase::Returning, other.Id));
    ASSERT_TRUE(won.Accepted()) << won.Result.Reason;
    // Outfit, coupon, machine and profile change together, so no reader can see the prize granted
    // while the attempt is still open.
    ASSERT_EQ(won.Commits.size(), 1U);
    EXPECT_EQ(Types(won), (std::vector<std::uint16_t>{Personal::Shared::WardrobeWire::Event, 631, ClawWire::Event,
                                                      PersonalProgressWire::Event}));
    const auto success = Facts(won, "claw_attempt_success");
    ASSERT_EQ(success.size(), 1U);
    EXPECT_EQ(success[0].Id, attempt);
    EXPECT_EQ(success[0].OutfitId, prize.OutfitId);
    EXPECT_EQ(success[0].Rarity, host.Rules->Find(prize.OutfitId)->Rarity);
    // Zero because the guest did not own this outfit before the grab.
    EXPECT_EQ(success[0].DuplicateCashCents, 0);

    EXPECT_TRUE(host.Wardrobe.OwnsOutfit("guest", prize.OutfitId));
    const auto coupons = *host.Ads.Profile("guest");
    EXPECT_EQ(coupons.ClawStage, 3);
    EXPECT_TRUE(coupons.ClawAttemptId.empty());
    // Closing moves the attempt id from the open field to the closed list, where it must stand
    // exactly once.
    EXPECT_EQ(coupons.ClosedClawAttempts, std::vector<std::string>{attempt});
    const auto personal = *host.Personal.Profile("guest");
    // The personal profile carries its own copies of the coupon and wardrobe records; comparing
    // whole records catches a field that was not carried over.
    EXPECT_EQ(*personal.Coupons, coupons);
    EXPECT_EQ(*personal.Wardrobe, *host.Wardrobe.Capture().Profile("guest"));
    EXPECT_EQ(personal.Wardrobe->LastRewardId, prize.ReceiptId);
    // Only the prize that was held leaves the stock; the one named in the completion stays.
    EXPECT_FALSE(Machine().IsInStock(prize.Id));
    EXPECT_TRUE(Machine().IsInStock(other.Id));
    EXPECT_EQ(Machine().ResultOutfit, prize.OutfitId);
    // The day's free chance is spent.
    EXPECT_FALSE(host.Ads.CanClaw("guest"));
}

// A guest who already owns every outfit of the pool.
class ClawRewardDuplicateTest : public ClawRewardAdapterTest {
protected:
    Personal::Shared::PersonalProgressProfile Profile() const override {
        auto profile = ClawRewardHost::ProfileOf("guest");
        // These are both outfits with a drop weight in `PrizeRows`, so whichever prize is picked
        // from the machine is a duplicate.
        profile.Wardrobe->Owned.insert(profile.Wardrobe->Owned.end(), {"outfit-chef", "outfit-nurse"});
        return profile;
    }
};

// The duplicate's cash is the store's to credit (the running store's wardrobe does, through its economy); without
// that credit the prize is refused and nothing changes: the outfit stays in stock, the attempt open, no cash paid.
TEST_F(ClawRewardDuplicateTest, AnOwnedOutfitIsRefusedWithoutTheStoresCreditAndChangesNothing) {
    const auto prize = host.Claw->CaptureSave().Machines.at(0).Prizes.at(0);
    ASSERT_TRUE(host.Wardrobe.OwnsOutfit("guest", prize.OutfitId));
    ASSERT_TRUE(Send(Start(prize.Id)).Accepted());
    for (const auto& [phase, held] : Server::Testing::GrabFrames(prize.Id)) {
        ASSERT_TRUE(Send(Request(ClawAction::Frame, phase, held)).Accepted()) << static_cast<int>(phase);
    }
    const auto attempt = Machine().AttemptId;
    // Taken just before completion, so the comparison below covers the whole wardrobe and not just
    // the one outfit.
    const auto wardrobe = host.Wardrobe.Capture();
    const auto refused = Send(Request(ClawAction::Complete, ClawPhase::Returning, prize.Id));
    EXPECT_FALSE(refused.Accepted());
    EXPECT_TRUE(refused.Commits.empty());
    EXPECT_EQ(host.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 0);
    EXPECT_EQ(host.Wardrobe.Capture(), wardrobe);
    EXPECT_TRUE(Machine().IsInStock(prize.Id));
    // The attempt must remain open on both sides, in the machine and in the coupon record; closing
    // just one would leave them disagreeing.
    EXPECT_EQ(Machine().AttemptId, attempt);
    EXPECT_EQ(host.Ads.Profile("guest")->ClawAttemptId, attempt);
}

// The machine in the development-unlimited mode: grabs start unjournalled and open no coupon attempt.
class ClawRewardUnlimitedTest : public ClawRewardAdapterTest {
protected:
    bool Unlimited() const override { return true; }

    // One grab over slot `over` (none: nothing), completed with what fell into the chute.
    Outcome Grab(std::optional<std::int32_t> over) {
        // Carries no operation sequence, expected revision or request id, unlike `Start`, because
        // this mode does not journal its grabs.
        auto start = Request(ClawAction::Frame, ClawPhase::Descending);
        if (over) {
            start.X = Machine().Poses.at(static_cast<std::size_t>(*over)).X;
            start.Z = Machine().Poses.at(static_cast<std::size_t>(*over)).Z;
        } else {
            start.X = start.Z = 0.27F;  // the far corner, off the pile
        }
        // `EXPECT_` is used here because googletest's `ASSERT_` macros return without a value and
        // cannot be used in a function that returns an `Outcome`.
        EXPECT_TRUE(Send(start).Accepted());
        // A miss passes -1 through the same frames and the completion, so the claw goes through a
        // full grab while holding nothing.
        for (const auto& [phase, held] : Server::Testing::GrabFrames(over.value_or(-1))) {
            EXPECT_TRUE(Send(Request(ClawAction::Frame, phase, held)).Accepted()) << static_cast<int>(phase);
        }
        return Send(Request(ClawAction::Complete, ClawPhase::Returning, over.value_or(-1)));
    }
    bool ClaimAvailable() { return host.Wardrobe.Capture().Profile("guest")->ClaimAvailable; }
    // The guest's claw chances and coupons on the rewarded-ad authority.
    std::string Chances() {
        // Joins stage, open attempt, event sequence, closed count and balance into one text, so a
        // single comparison shows that none of them moved. The spaces keep neighbouring numbers
        // apart: 1 and 23 cannot read like 12 and 3.
        const auto profile = *host.Ads.Profile("guest");
        return std::to_string(profile.ClawStage) + " " + profile.ClawAttemptId + " " +
               std::to_string(profile.ClawEventSequence) + " " + std::to_string(profile.ClosedClawAttempts.size()) +
               " " + std::to_string(profile.Balance);
    }
};

TEST_F(ClawRewardUnlimitedTest, AMissUsesUpTheWardrobeClaimAndLeavesTheCouponChancesAlone) {
    const auto coupons = Chances();
    ASSERT_TRUE(ClaimAvailable());
    const auto missed = Grab(std::nullopt);
    ASSERT_TRUE(missed.Accepted()) << missed.Result.Reason;
    EXPECT_EQ(Machine().Result, Shared::ClawResult::Missed);
    // A wardrobe event appears although nothing was won, since the miss changes the claim. The 631
    // event of the coupon flow is absent.
    EXPECT_EQ(Types(missed), (std::vector<std::uint16_t>{Personal::Shared::WardrobeWire::Event, ClawWire::Event,
                                                         PersonalProgressWire::Event}));
    EXPECT_FALSE(ClaimAvailable());
    EXPECT_EQ(Chances(), coupons) << "no attempt was opened or closed";

    // The next grab's prize is the outfit, granted without a coupon attempt: the used claim refuses it.
    ASSERT_TRUE(Send(Request(ClawAction::Leave)).Accepted());
    // After leaving, the machine is moved on by hand and has to produce exactly one commit before
    // the guest can enter again.
    host.Claw->Tick(2'000);
    ASSERT_EQ(driver.Tick().Commits.size(), 1U);
    ASSERT_TRUE(Send(Request(ClawAction::Enter)).Accepted());
    const auto prize = host.Claw->CaptureSave().Machines.at(0).Prizes.at(0);
    const auto refused = Grab(prize.Id);
    EXPECT_FALSE(refused.Accepted());
    // The reason says today's chances are used up. Here that is the wardrobe claim taken by the
    // miss, as the coupon chances were not touched.
    EXPECT_EQ(refused.Result.Reason, "今日机会已用完");
    EXPECT_FALSE(host.Wardrobe.OwnsOutfit("guest", prize.OutfitId));
}

// The counterpart of the miss: with the claim still available, the same unjournalled grab gives
// the outfit and the coupon record stays as it was.
TEST_F(ClawRewardUnlimitedTest, APrizeIsGrantedAgainstTheClaimWithoutACouponAttempt) {
    const auto coupons = Chances();
    const auto prize = host.Claw->CaptureSave().Machines.at(0).Prizes.at(1);
    const auto won = Grab(prize.Id);
    ASSERT_TRUE(won.Accepted()) << won.Result.Reason;
    EXPECT_EQ(Machine().Result, Shared::ClawResult::Awarded);
    EXPECT_TRUE(host.Wardrobe.OwnsOutfit("guest", prize.OutfitId));
    EXPECT_EQ(Chances(), coupons);
}

// Each case spoils one field of an otherwise valid start, so the expected reason can be put down
// to that field alone.
TEST_F(ClawRewardAdapterTest, RefusedStartsChangeNothing) {
    struct Case {
        const char* Name;
        std::optional<std::string> RequestId;
        std::uint64_t SequenceSkip;
        std::uint64_t RevisionSkew;
        const char* Reason;
    };
    // The first id contains a single backslash once the literal is read. The second case sends
    // sequence 2 where 1 is due, and the third expects a revision one above the stored one.
    for (const auto& c : std::vector<Case>{{"bad request id", "claw\\start", 0, 0, "抓取开始记录无效"},
                                          {"skipped sequence", "claw-start-1", 1, 0, "个人进度已更新，请重试"},
                                          {"stale revision", "claw-start-1", 0, 1, "个人进度已更新，请重试"}}) {
        // Built anew for each case. As a refusal changes nothing, every case starts from the same
        // sequence and revision.
        auto start = Start();
        start.PersonalRequestId = c.RequestId;
        start.PersonalOperationSequence += c.SequenceSkip;
        start.ExpectedPersonalRevision += c.RevisionSkew;
        const auto before = host.Personal.Profile("guest");
        const auto refused = Send(start);
        EXPECT_FALSE(refused.Accepted()) << c.Name;
        EXPECT_EQ(refused.Result.Reason, c.Reason) << c.Name;
        EXPECT_EQ(host.Personal.Profile("guest"), before) << c.Name;
        // The machine stays in the phase it had after entering, so the guest could still send a
        // valid start.
        EXPECT_EQ(Machine().Phase, ClawPhase::Aiming) << c.Name;
        EXPECT_TRUE(host.Ads.CanClaw("guest")) << c.Name;
    }
}

TEST_F(ClawRewardAdapterTest, LeavingAnOpenAttemptClosesItAsAbortedAndGivesTheFreeChanceBack) {
    ASSERT_TRUE(Send(Start()).Accepted());
    // Copied before leaving, because the machine's attempt id is empty afterwards.
    const auto attempt = Machine().AttemptId;
    const auto left = Send(Request(ClawAction::Leave));
    ASSERT_TRUE(left.Accepted()) << left.Result.Reason;
    EXPECT_EQ(Types(left), (std::vector<std::uint16_t>{631, ClawWire::Event, PersonalProgressWire::Event}));
    const auto aborted = Facts(left, "claw_attempt_aborted");
    ASSERT_EQ(aborted.size(), 1U);
    EXPECT_EQ(aborted[0].Id, attempt);
    EXPECT_TRUE(host.Ads.Profile("guest")->ClawAttemptId.empty());
    EXPECT_EQ(*host.Personal.Profile("guest")->Coupons, *host.Ads.Profile("guest"));
    EXPECT_EQ(Machine().Owner, "");
    EXPECT_TRUE(Machine().AttemptId.empty());
    // An aborted attempt does not use up the chance, whereas a won one does.
    EXPECT_TRUE(host.Ads.CanClaw("guest"));
}

TEST_F(ClawRewardAdapterTest, AnUnconfirmedStartIsCancelledOnlyInItsOwnStore) {
    // Takes its journal fields from a start that was never sent, as when a client does not know
    // whether its start arrived. Only the action and the store key are set on top.
    auto resolve = Start();
    resolve.Action = ClawAction::ResolveStart;
    resolve.RecoveryStoreKey = PersonalTesting::HashOf("another-store");
    const auto elsewhere = Send(resolve);
    EXPECT_FALSE(elsewhere.Accepted());
    EXPECT_EQ(elsewhere.Result.Reason, ClawWire::PendingStartReason);
    EXPECT_EQ(Machine().Owner, "guest");

    // The same request is sent again with nothing but the key changed, so the key alone decides
    // between refusal and cancellation.
    resolve.RecoveryStoreKey = host.StoreKey;
    const auto here = Send(resolve);
    ASSERT_TRUE(here.Accepted()) << here.Result.Reason;
    EXPECT_EQ(Machine().Owner, "");
    EXPECT_EQ(Machine().Phase, ClawPhase::Returning);
    // Cancelling uses up the operation number although no grab took place: the sequence goes from
    // 0 to 1.
    EXPECT_EQ(host.Personal.Profile("guest")->OperationSequence, 1U);
    EXPECT_TRUE(host.Ads.CanClaw("guest"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Lottery::Testing
