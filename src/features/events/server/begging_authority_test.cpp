/*
 * Runs the begging authority against a real authority server and economy, with a scripted world
 * that supplies stalls, players and passers-by. Player requests go through the command driver as
 * JSON, while Step first lets the authority queue a plan and then lets the processor commit it.
 * Assertions compare the commit's events, the authority's state and the store balance, which have
 * to agree. Reactions are seeded by a fixed salt and the visit id, so expected amounts can be
 * recomputed instead of being written down.
 */
#include "features/events/server/begging_authority.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/events/testing/begging_world_for_tests.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Begging::Server {
namespace {

namespace Mapping = Protocol::Mapping;
using Shared::BeggingOutcome;
using Shared::BeggingRequest;
using Shared::BeggingSnapshot;
using Shared::BeggingWire;
using Testing::ScriptedBeggingWorld;
using Outcome = ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome;
namespace Economy = Features::Economy;
using Personal::Shared::PersonalProgressWire;

// Part of every transaction id, so the donation test below expects ids that start with begging-77.
constexpr std::uint32_t Salt = 77;

class BeggingAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override { Build(Testing::BeggingRulesForTests()); }

    // Can be called again inside a test to start over with other rules. The driver and the
    // authority go first because both were built on the old server.
    void Build(const DataTables::BeggingRulesData& rules) {
        driver.reset();
        authority.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        economy = std::make_unique<Economy::Server::EconomyAuthorityRuntime>();
        economy->Register(*server);
        world = std::make_shared<ScriptedBeggingWorld>();
        // A plain pointer: the world refers to the economy but does not own it, so each rebuild
        // has to set it again.
        world->economy = economy.get();
        authority = std::make_unique<BeggingAuthority>(server.get(), world, &rules, Salt, nullptr, nullptr);
        // The authority is constructed before the server starts, and its Tick does nothing until
        // the session is active, so ActivateSession must come before any Step.
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        // All five players start within reach of stall-a, so a test that needs distance has to
        // move them itself.
        for (const char* player : {"p1", "p2", "p3", "p4", "p5"}) {
            driver->Ready(player);
            world->Stand(player, 0.5f);
        }
    }

    // Gives 0 for a stall the state does not hold yet, which is the revision a first request for
    // that stall has to carry.
    std::uint32_t RevisionOf(const std::string& stall) const {
        const auto state = authority->CurrentState();
        const auto* found = state.Find(stall);
        return found ? found->Revision : 0u;
    }
    Outcome Send(const std::string& player, BeggingRequest request) {
        return driver->Send(player, BeggingWire::Command, BeggingWire::Schema, Mapping::RecordJson::Write(request));
    }
    // Reads the revision at the moment of the call, so a refusal seen through this helper is not
    // caused by an outdated revision.
    Outcome Sit(const std::string& player, const std::string& stall = "stall-a") {
        return Send(player, {stall, true, std::nullopt, false, RevisionOf(stall)});
    }
    // The caller supplies the revision, so a test can stand up with one that reactions have
    // already overtaken.
    Outcome Leave(const std::string& player, std::uint32_t revision, const std::string& stall = "stall-a") {
        return Send(player, {stall, false, std::nullopt, false, revision});
    }
    // One simulation step, then the processor tick that commits what it queued.
    Outcome Step(std::int64_t milliseconds = 100) {
        authority->Tick(milliseconds);
        return driver->Tick();
    }
    // A refusal must carry the exact text, be of the conflict kind and leave no commit behind.
    static void ExpectConflict(const Outcome& outcome, std::string_view text) {
        EXPECT_FALSE(outcome.Accepted());
        EXPECT_EQ(outcome.Result.Reason, text);
        EXPECT_EQ(outcome.Rejection(), Commands::AuthorityCommandRejection::Conflict);
        EXPECT_TRUE(outcome.Commits.empty());
    }
    // Keeps the order of the events, so comparisons against it also check which event comes first.
    static std::vector<std::uint16_t> TypesOf(const Protocol::CommitMessage& commit) {
        std::vector<std::uint16_t> types;
        for (const auto& event : commit.Events) {
            types.push_back(event->TypeId);
        }
        return types;
    }
    // Reads the state as clients receive it, not from the authority. Without a begging event it
    // records a failure and returns an empty snapshot.
    static BeggingSnapshot Published(const Protocol::CommitMessage& commit) {
        for (const auto& event : commit.Events) {
            if (event->TypeId == BeggingWire::Event) {
                std::optional<BeggingSnapshot> snapshot;
                EXPECT_TRUE(Mapping::RecordJson::TryRead(*event->Payload, snapshot));
                return snapshot.value_or(BeggingSnapshot{});
            }
        }
        ADD_FAILURE() << "no begging event";
        return {};
    }
    std::int64_t Cash() const { return economy->GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }

    // Members are destroyed in reverse order, so the driver and the authority are gone before the
    // world, the economy and finally the server they use.
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<Economy::Server::EconomyAuthorityRuntime> economy;
    std::shared_ptr<ScriptedBeggingWorld> world;
    std::unique_ptr<BeggingAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

TEST_F(BeggingAuthorityTest, SittingAndSignRequestsAreRefusedWithTheirTexts) {
    for (float x : {10.0f, 20.0f, 30.0f, 40.0f}) {
        world->AddSite("stall-" + std::to_string(static_cast<int>(x)), x);
    }
    ASSERT_TRUE(Sit("p1").Accepted());
    // The first sit raised the revision above 0, so a request that still carries 0 is outdated.
    // The next line sends the current revision and meets the taken seat instead.
    ExpectConflict(Send("p2", {"stall-a", true, std::nullopt, false, 0}), BeggingAuthority::Stale);
    ExpectConflict(Sit("p2"), BeggingAuthority::ComeCloser);  // taken
    // Moving p1 next to stall-10 rules out distance as the cause. No simulation step runs here, so
    // the seat at stall-a is not released for walking away.
    world->Stand("p1", 10.0f);
    ExpectConflict(Sit("p1", "stall-10"), BeggingAuthority::ComeCloser);  // already seated elsewhere
    world->Stand("p2", 30.0f);
    ExpectConflict(Sit("p2", "stall-10"), BeggingAuthority::ComeCloser);  // too far
    // Together with p1 at stall-a these three make four seated players.
    for (const auto& [player, x] : std::vector<std::pair<std::string, float>>{{"p2", 10}, {"p3", 20}, {"p4", 30}}) {
        world->Stand(player, x);
        ASSERT_TRUE(Sit(player, "stall-" + std::to_string(static_cast<int>(x))).Accepted());
    }
    // Stall-40 is free and p5 stands on it, so only the number of occupied seats can refuse the
    // request.
    world->Stand("p5", 40.0f);
    ExpectConflict(Sit("p5", "stall-40"), BeggingAuthority::StallsFull);
    ExpectConflict(Sit("p5", "nowhere"), BeggingAuthority::Stale);
    // Revision 0 is outdated for stall-a, yet the answer names the other player: for a stand-up,
    // ownership decides before the revision does.
    ExpectConflict(Leave("p5", 0), BeggingAuthority::OtherPlayer);
    ExpectConflict(Leave("p2", RevisionOf("stall-a")), BeggingAuthority::OtherPlayer);

    world->Stand("p1", 0.5f);
    const auto revision = RevisionOf("stall-a");
    // Changing a sign needs the seat. Player p2 sits at stall-10, which does not count for
    // stall-a.
    ExpectConflict(Send("p2", {"stall-a", true, std::nullopt, true, revision}), BeggingAuthority::SitFirst);
    // A request may bring its own text or ask for a drawn sign, not both.
    ExpectConflict(Send("p1", {"stall-a", true, "x", true, revision}), BeggingAuthority::InvalidRequest);
    // A tab makes the sign invalid, while the line break in the accepted sign further down is
    // allowed.
    ExpectConflict(Send("p1", {"stall-a", true, "a\tb", false, revision}), BeggingAuthority::BadSign);
    ExpectConflict(driver->Send("p1", BeggingWire::Command, BeggingWire::Schema, "{"),
                   BeggingAuthority::InvalidRequest);
    // JSON null is well formed, so it is not reported as an invalid request but answered like a
    // request for an unknown stall.
    ExpectConflict(driver->Send("p1", BeggingWire::Command, BeggingWire::Schema, "null"), BeggingAuthority::Stale);

    // The revision read before the refusals still fits, which also shows that none of them changed
    // the stall.
    ASSERT_TRUE(Send("p1", {"stall-a", true, "开张大吉\n欢迎光临", false, revision}).Accepted());
    EXPECT_EQ(authority->CurrentState().Find("stall-a")->SignText, "开张大吉\n欢迎光临");
    ASSERT_TRUE(Send("p1", {"stall-a", true, std::nullopt, true, RevisionOf("stall-a")}).Accepted());
    EXPECT_NE(authority->CurrentState().Find("stall-a")->SignText, "开张大吉\n欢迎光临");

    world->open = false;
    // Here p5 is far from stall-40 and four seats are still taken, yet the closed store is the
    // reason given, so that check comes before the others.
    world->Stand("p5", 0.5f);
    ExpectConflict(Sit("p5", "stall-40"), BeggingAuthority::OpenFirst);
}

// Reactions raise the revision without the player doing anything. If standing up required the
// latest one, a busy stall could keep its player seated.
TEST_F(BeggingAuthorityTest, ASeatedPlayerStandsUpWhileReactionsKeepRaisingTheRevision) {
    ASSERT_TRUE(Sit("p1").Accepted());
    const auto seen = RevisionOf("stall-a");
    world->Pass("ped-1", 1.0f);
    ASSERT_EQ(Step().Commits.size(), 1u);
    ASSERT_GT(RevisionOf("stall-a"), seen);
    // A reaction is waiting as a system plan when the request is planned.
    world->Pass("ped-2", 1.0f);
    authority->Tick(100);
    ASSERT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    const auto outcome = Leave("p1", seen);
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    EXPECT_FALSE(authority->IsOperating("p1"));
    // A count of zero shows that the stand-up did not cause the waiting reaction to be thrown away
    // as stale.
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 0);
}

// Plans and commits the stand-up directly, bypassing the command queue, so that it lands ahead of
// the donation that is already waiting.
TEST_F(BeggingAuthorityTest, AReactionPlannedBeforeTheStandUpIsDroppedWithoutItsCredit) {
    ASSERT_TRUE(Sit("p1").Accepted());
    world->Pass("ped-1", 1.0f);
    authority->Tick(100);
    ASSERT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    // The stand-up commits ahead of the waiting donation.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p1";
    context.Key.ClientInstanceId = "client-p1";
    const auto leave =
        authority->Plan(context, Mapping::RecordJson::Write(BeggingRequest{"stall-a", false, std::nullopt, false, 0}));
    ASSERT_TRUE(leave.Accepted()) << leave.Detail();
    // The first call fetches the plan's commit action and the second runs it.
    leave.Commit()();
    // Taken after the stand-up, so the comparison below isolates what the dropped plan might have
    // changed.
    const auto before = authority->CurrentState();
    EXPECT_TRUE(driver->Tick().Commits.empty());
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
    EXPECT_EQ(authority->CurrentState(), before);
    EXPECT_EQ(Cash(), 0) << "the dropped donation credits nothing";
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(BeggingAuthorityTest, ADonationCreditsTheStoreAndRecordsThePerformanceInOneCommit) {
    std::vector<Labor::CareerLaborRecord> records;
    // The returned record travels in the donation's own commit, which is why the labour event is
    // expected there and not in a later one.
    authority->CareerSignal = [&](const Labor::CareerLaborRecord& record) {
        records.push_back(record);
        return std::optional<Protocol::DomainEventRecord>(PersonalProgressWire::Labor(record));
    };
    authority->CareerBusinessDay = [] { return 3; };
    ASSERT_TRUE(Sit("p1").Accepted());
    world->Pass("ped-1", 1.0f);
    const auto outcome = Step();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(TypesOf(outcome.Commits[0]),
              (std::vector<std::uint16_t>{311, BeggingWire::Event, PersonalProgressWire::LaborSignal}));
    const auto stall = *Published(outcome.Commits[0]).Find("stall-a");
    ASSERT_TRUE(stall.Reaction);
    EXPECT_EQ(stall.Reaction->Outcome, BeggingOutcome::Donated);
    // The store started at 0, so balance, stall total and reaction must all show the same single
    // donation.
    EXPECT_EQ(Cash(), stall.Reaction->AmountCents);
    EXPECT_EQ(stall.ReceivedCents, stall.Reaction->AmountCents);
    EXPECT_GE(stall.Reaction->AmountCents, 100);
    EXPECT_LE(stall.Reaction->AmountCents, 500);
    // The roll depends on the salt and the visit id, so asking again without a hit or bonus gives
    // the amount that was paid.
    EXPECT_EQ(authority->Amount("ped-1:visit", false, 0), stall.Reaction->AmountCents);
    ASSERT_EQ(stall.Performances.size(), 1u);
    EXPECT_EQ(stall.Performances[0].DurationMilliseconds, 3000);
    EXPECT_TRUE(authority->IsAttending("ped-1"));
    // Sitting down made the revision 1, and the id uses the next one: salt 77 and 1 + 1 give
    // begging-77-2.
    EXPECT_EQ(world->transactions, (std::vector<std::string>{"begging-77-2"}));
    ASSERT_EQ(records.size(), 1u);
    // The source is derived from a hash of the visit id, which ties the labour record to this one
    // visit.
    EXPECT_EQ(records[0],
              (Labor::CareerLaborRecord{"p1", std::nullopt, "performance:" + PersonalProgressWire::Hash("ped-1:visit"),
                                        3, Labor::CareerActionKind::Performance, 1, true}));

    // The same visit never reacts twice; a customer who is not a natural visitor earns no labour.
    world->Pass("ped-2", 1.0f, false);
    const auto second = Step();
    ASSERT_EQ(second.Commits.size(), 1u);
    EXPECT_EQ(TypesOf(second.Commits[0]), (std::vector<std::uint16_t>{311, BeggingWire::Event}));
    EXPECT_EQ(records.size(), 1u);

    // The performances end after the prayer's length.
    Step(3000);
    EXPECT_TRUE(authority->CurrentState().Find("stall-a")->Performances.empty());
    EXPECT_FALSE(authority->IsAttending("ped-1"));
}

TEST_F(BeggingAuthorityTest, AnotherFeaturesPlanQueuedOnEveryStepHoldsBackNeitherReactionsNorTheirEnd) {
    ASSERT_TRUE(Sit("p1").Accepted());
    int otherCommits = 0;
    const auto busyStep = [&](std::int64_t milliseconds) {
        // Queued before the authority's own step, so another plan is already waiting each time the
        // authority decides whether it may add one.
        server->Commands().EnqueueSystemPlan(
            "other-feature", AuthorityCommandPlan::Accept([&] { ++otherCommits; },
                                                          {Protocol::DomainEventRecord{950, 1, "{}"}}));
        std::vector<std::string> causes;
        for (const auto& commit : Step(milliseconds).Commits) {
            causes.push_back(commit.CauseClientInstanceId);
        }
        return causes;
    };
    world->Pass("ped-1", 1.0f);
    EXPECT_EQ(busyStep(100), (std::vector<std::string>{"other-feature", "begging-response"}));
    EXPECT_TRUE(authority->IsAttending("ped-1"));

    std::vector<std::int64_t> finishedAt;
    // Eight steps of 500 ms take the clock from 100 to 4,100. The sixth reaches 100 + 3,000 =
    // 3,100, the first moment at which the performance counts as ended.
    for (int step = 0; step < 8; ++step) {
        for (const auto& cause : busyStep(500)) {
            if (cause == "begging-finished") {
                finishedAt.push_back(authority->ClockMilliseconds());
            }
        }
    }
    EXPECT_EQ(finishedAt, std::vector<std::int64_t>{3100});  // the 3,000 ms prayer ends on time
    EXPECT_FALSE(authority->IsAttending("ped-1"));
    EXPECT_EQ(authority->ClockMilliseconds(), 4100);
    // One step of 100 ms and eight of 500 ms: the other feature's plan was committed in every one
    // of them.
    EXPECT_EQ(otherCommits, 9);
}

TEST_F(BeggingAuthorityTest, AMultipliedDonationStaysWithinWhatAReactionCarries) {
    // Rolls of 100 to 500 cents become 10,000 to 50,000 before the cap is applied.
    authority->IncomeMultiplier = [] { return 100; };
    ASSERT_TRUE(Sit("p1").Accepted());
    world->Pass("ped-1", 1.0f);
    const auto outcome = Step();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    const auto stall = *Published(outcome.Commits[0]).Find("stall-a");
    EXPECT_EQ(stall.Reaction->AmountCents, BeggingAuthority::MaximumReactionCents);
    // Credit and published reaction use the same capped amount, so the store cannot receive more
    // than the clients are shown.
    EXPECT_EQ(Cash(), BeggingAuthority::MaximumReactionCents);
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(BeggingAuthorityTest, ARefusedCreditChangesNothing) {
    ASSERT_TRUE(Sit("p1").Accepted());
    const auto before = authority->CurrentState();
    // The refusal arrives while the reaction is being planned, before anything is queued, so the
    // visit is not marked as handled.
    world->refuseCredit = "店铺资金尚未就绪。";
    world->Pass("ped-1", 1.0f);
    EXPECT_TRUE(Step().Commits.empty());
    EXPECT_EQ(authority->CurrentState(), before);
    EXPECT_EQ(Cash(), 0);
    // The visit is tried again once the economy answers.
    world->refuseCredit.reset();
    EXPECT_EQ(Step().Commits.size(), 1u);
    EXPECT_GT(Cash(), 0);
}

// Percentages of 0 and 100 make each outcome certain whatever the seed: rolls run from 0 to 99, so
// none is below 0 and all are below 100.
TEST_F(BeggingAuthorityTest, ReactionOddsFollowTheRules) {
    struct Case {
        std::int32_t Response, DirectPay;
        BeggingOutcome Expected;
    };
    for (const auto& c : {Case{0, 100, BeggingOutcome::Ignored}, Case{100, 100, BeggingOutcome::Donated},
                          Case{100, 0, BeggingOutcome::Mocked}}) {
        // A new server and authority for each case, so revisions, seats and handled visits do not
        // carry over.
        Build(Testing::BeggingRulesForTests(c.Response, c.DirectPay));
        ASSERT_TRUE(Sit("p1").Accepted());
        // Eight steps of 100 ms stay well below the 3,000 ms of a performance, so none ends here
        // and each commit holds a reaction.
        for (int i = 0; i < 8; ++i) {
            world->Pass("ped-" + std::to_string(i), 1.0f);
            const auto outcome = Step();
            ASSERT_EQ(outcome.Commits.size(), 1u);
            EXPECT_EQ(Published(outcome.Commits[0]).Find("stall-a")->Reaction->Outcome, c.Expected);
        }
    }
}

TEST_F(BeggingAuthorityTest, AHitOnAMockingPasserbyAnswersOnceWithinItsWindow) {
    // Everybody responds and nobody pays, so each passer-by mocks, the one outcome that leaves a
    // visit open to a hit.
    Build(Testing::BeggingRulesForTests(100, 0));
    ASSERT_TRUE(Sit("p1").Accepted());
    world->Pass("ped-1", 1.0f);
    ASSERT_EQ(Step().Commits.size(), 1u);
    // PlanHit only builds the plan. Nothing changes until it has been queued and the driver ticks.
    const auto hit = authority->PlanHit("ped-1");
    ASSERT_TRUE(hit.Accepted());
    ASSERT_FALSE(hit.Events().empty());
    server->Commands().EnqueueSystemPlan("combat-hit", hit);
    const auto outcome = driver->Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    const auto stall = *Published(outcome.Commits[0]).Find("stall-a");
    const auto outcomeKind = stall.Reaction->Outcome;
    // Whether the hit pays is rolled, so both answers are valid. The balance check below holds for
    // either, with 0 cents for a refusal.
    EXPECT_TRUE(outcomeKind == BeggingOutcome::PaidAfterHit || outcomeKind == BeggingOutcome::RefusedAfterHit);
    EXPECT_EQ(Cash(), stall.Reaction->AmountCents);
    EXPECT_TRUE(stall.Performances.empty());
    EXPECT_TRUE(authority->PlanHit("ped-1").Events().empty()) << "a second hit changes nothing";

    // A hit after the window changes nothing either.
    world->Pass("ped-2", 1.0f);
    ASSERT_EQ(Step().Commits.size(), 1u);
    // Moves the clock beyond the deadline that was set when ped-2 mocked the player.
    Step(5000);
    EXPECT_TRUE(authority->PlanHit("ped-2").Events().empty());
}

TEST_F(BeggingAuthorityTest, WalkingAwayOrClosingReleasesTheSeat) {
    world->AddSite("stall-b", 10.0f);
    ASSERT_TRUE(Sit("p1").Accepted());
    world->Stand("p2", 10.0f);
    ASSERT_TRUE(Sit("p2", "stall-b").Accepted());
    world->Stand("p1", 5.0f);
    // One step queues one plan, here the release of p1. Player p2 has not moved and keeps the
    // seat.
    ASSERT_EQ(Step().Commits.size(), 1u);
    EXPECT_FALSE(authority->IsOperating("p1"));
    EXPECT_TRUE(authority->IsOperating("p2"));

    world->Stand("p1", 0.5f);
    ASSERT_TRUE(Sit("p1").Accepted());
    world->open = false;
    // Closing frees one seat per step, so two occupied stalls need two steps. The stalls
    // themselves stay in the state.
    ASSERT_EQ(Step().Commits.size(), 1u);
    EXPECT_EQ(authority->CurrentState().Stalls.size(), 2u);
    ASSERT_EQ(Step().Commits.size(), 1u);
    EXPECT_FALSE(authority->IsOperating("p1"));
    EXPECT_FALSE(authority->IsOperating("p2"));

    // A stall whose site is gone is removed.
    world->sites.pop_back();
    ASSERT_EQ(Step().Commits.size(), 1u);
    EXPECT_EQ(authority->CurrentState().Find("stall-b"), nullptr);
}

TEST_F(BeggingAuthorityTest, SavedSignsRestoreAsFreeStallsBeforeTheSessionStarts) {
    ASSERT_TRUE(Sit("p1").Accepted());
    // The fixture's session is already active, and restoring is only allowed before that.
    EXPECT_THROW(authority->RestoreBeforeActivation(std::nullopt), Foundation::InvalidOperationError);

    // This server is never started, so its session is inactive and the restore below is accepted.
    auto fresh = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
    const auto rules = Testing::BeggingRulesForTests();
    auto restoredWorld = std::make_shared<ScriptedBeggingWorld>();
    restoredWorld->AddSite("stall-0", 5.0f);
    BeggingAuthority restored(fresh.get(), restoredWorld, &rules, Salt, nullptr, nullptr);
    Shared::BeggingSave save{std::vector<Shared::BeggingSignSave>{{"stall-a", "免费\n领取"}, {"stall-0", "招牌"}}};
    restored.RestoreBeforeActivation(save);
    const auto state = restored.CurrentState();
    ASSERT_EQ(state.Stalls.size(), 2u);
    // Restoring sets the starting state and does not count as a change, so the revision stays at
    // 0.
    EXPECT_EQ(state.Revision, 0u);
    EXPECT_EQ(state.Stalls[0].SignText, "免费\n领取");
    EXPECT_TRUE(state.Stalls[0].Owner.empty());
    const auto captured = restored.CaptureSave();
    ASSERT_EQ(captured.Signs->size(), 2u);
    // The restored state keeps the order of the save, with stall-a first, while a captured save is
    // ordered by stall id.
    EXPECT_EQ((*captured.Signs)[0].StallId, "stall-0");

    // Two signs for one stall leave no single text to restore, so the whole save is refused.
    Shared::BeggingSave twice{std::vector<Shared::BeggingSignSave>{{"s", "a"}, {"s", "b"}}};
    EXPECT_THROW(restored.RestoreBeforeActivation(twice), Foundation::ArgumentError);
}

// Bad rules are refused by the constructor, before a step or a request could use them.
TEST(BeggingAuthorityConstructionTest, RefusesMissingPartsAndCrossedRanges) {
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server(std::nullopt, 4, 30.0, 2048, 4194304);
    auto world = std::make_shared<ScriptedBeggingWorld>();
    auto rules = Testing::BeggingRulesForTests();
    EXPECT_THROW(BeggingAuthority(&server, world, nullptr, 1, nullptr, nullptr), Foundation::ArgumentNullError);
    rules.MaximumHitDonationCents = 1;
    EXPECT_THROW(BeggingAuthority(&server, world, &rules, 1, nullptr, nullptr), Foundation::ArgumentError);
    // Starts again from valid rules, so that only the interaction distance can cause the next
    // refusal.
    rules = Testing::BeggingRulesForTests();
    rules.InteractionMeters = 3.0f;
    EXPECT_THROW(BeggingAuthority(&server, world, &rules, 1, nullptr, nullptr), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Begging::Server
