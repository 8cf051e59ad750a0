/*
 * Drives CombatAuthority through a running authority server and a scripted world, where combat
 * time moves when a test ticks it. Client swings go through the command driver, while car, dog and
 * environmental hits are planned directly, queued as system plans and committed by a driver tick.
 * Stage changes take two steps: the authority's Tick advances the timers and queues a change, then
 * the driver's Tick commits it. Some tests act between those two steps to check that a hit planned
 * beside a queued stage change is dropped as stale. The scripted world supplies bodies and brooms
 * and records interruptions and resumptions.
 */
#include "features/events/server/combat_authority.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/events/testing/combat_world_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Combat::Server {
namespace {

namespace Mapping = Protocol::Mapping;
using Shared::BroomAttackRequest;
using Shared::CombatWire;
using Shared::KnockdownPhase;
using Shared::KnockdownState;
using Outcome = ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome;
using Plan = Commands::AuthorityCommandPlan;
using Testing::ScriptedCombatWorld;

// The three stages differ in length, so RemainingMilliseconds shows which stage set it. A target
// hit at 0 starts recovering at 2000, stands at 3000 and loses its protection at 4500.
DataTables::BroomCombatData Rules() {
    DataTables::BroomCombatData rules;
    rules.ServerReachMeters = 2.0F;
    rules.CooldownMilliseconds = 500;
    rules.DownMilliseconds = 2000;
    rules.RecoveryMilliseconds = 1000;
    rules.ProtectionMilliseconds = 1500;
    return rules;
}

class CombatAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override { Build(nullptr); }

    // Replaces server, world and authority together, so a test can call it again to drop earlier
    // knock-downs and cooldowns. A null recovery leaves the down time to the rules.
    void Build(CombatAuthority::RecoveryDuration recovery) {
        // The driver and the authority both refer to the old server, so they must go before the
        // assignment below destroys it.
        driver.reset();
        authority.reset();
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 5, 30.0,
                                                                                              2048, 4194304);
        world = std::make_shared<ScriptedCombatWorld>();
        authority = std::make_unique<CombatAuthority>(server.get(), world, &rules, nullptr, std::move(recovery));
        ASSERT_TRUE(server->InitializeAsync({}).IsCompletedSuccessfully());
        ASSERT_TRUE(server->StartAsync({}).IsCompletedSuccessfully());
        server->ActivateSession();
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        for (const char* player : {"p1", "p2"}) {
            driver->Ready(player);
            world->brooms.insert(player);
        }
        // With a reach of 2 m, p1 reaches p2 at 1 m and c1 at 1.5 m, and p2 reaches c1 at about
        // 1.8 m. The "p:" and "c:" prefixes keep the player p1 and the customer p1 apart.
        world->bodies["p:p1"] = {0.0F, 0.0F, 0.0F};
        world->bodies["p:p2"] = {1.0F, 0.0F, 0.0F};
        world->bodies["c:c1"] = {0.0F, 0.0F, 1.5F};
        world->bodies["c:p1"] = {0.5F, 0.0F, 0.0F};
    }

    // The direction is fixed at +X whatever the target. From p2 that points away from c1, yet the
    // tests expect that swing to land, so acceptance rests on distance and not on aim.
    Outcome Swing(const std::string& attacker, const std::string& target, bool customer) {
        return driver->Send(attacker, CombatWire::Attack, CombatWire::Schema,
                            Mapping::RecordJson::Write(BroomAttackRequest{target, customer, {1.0F, 0.0F, 0.0F}}));
    }
    // Returns what this one server tick committed, including a stage change that the authority has
    // just queued.
    Outcome Step(std::int64_t milliseconds) {
        authority->Tick(milliseconds);
        return driver->Tick();
    }
    // Finds the first knock-down event and ignores events of other types, so it works on outcomes
    // that also hold interruptions or another feature's commit. With no such event it fails the
    // test and returns a default state, so call it just where one is expected.
    static KnockdownState Published(const Outcome& outcome) {
        for (const auto& commit : outcome.Commits) {
            for (const auto& event : commit.Events) {
                if (event->TypeId == CombatWire::Event) {
                    std::optional<KnockdownState> state;
                    EXPECT_TRUE(Mapping::RecordJson::TryRead(*event->Payload, state));
                    return state.value_or(KnockdownState{});
                }
            }
        }
        ADD_FAILURE() << "no knock-down event";
        return {};
    }
    // A refused command must also leave no commit behind, which the plan overload below cannot
    // check because its plan has not run.
    static void ExpectConflict(const Outcome& outcome, std::string_view text) {
        EXPECT_FALSE(outcome.Accepted());
        EXPECT_EQ(outcome.Result.Reason, text);
        EXPECT_EQ(outcome.Rejection(), Commands::AuthorityCommandRejection::Conflict);
        EXPECT_TRUE(outcome.Commits.empty());
    }
    static void ExpectConflict(const Plan& plan, std::string_view text) {
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Detail(), text);
        EXPECT_EQ(plan.Rejection(), Commands::AuthorityCommandRejection::Conflict);
    }

    // The authority and the driver keep pointers to the rules and the server. Members are
    // destroyed in reverse order, so declaring those two last makes them go first.
    DataTables::BroomCombatData rules = Rules();
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::shared_ptr<ScriptedCombatWorld> world;
    std::unique_ptr<CombatAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
};

TEST_F(CombatAuthorityTest, AttacksAreRefusedWithTheirTexts) {
    ExpectConflict(driver->Send("p1", CombatWire::Attack, CombatWire::Schema, "{"), CombatAuthority::InvalidAttack);
    ExpectConflict(Swing("p1", "p1", false), CombatAuthority::NotReady);  // himself
    // This payload is well formed but its direction has two components instead of three, so the
    // answer is NotReady and not InvalidAttack.
    ExpectConflict(driver->Send("p1", CombatWire::Attack, CombatWire::Schema,
                                R"({"TargetId":"p2","Customer":false,"Direction":[1,0]})"),
                   CombatAuthority::NotReady);
    // 2.1 m from p1, just past the 2 m reach.
    world->bodies["c:far"] = {0.0F, 0.0F, 2.1F};
    ExpectConflict(Swing("p1", "far", true), CombatAuthority::NotReady);  // out of range
    ExpectConflict(Swing("p1", "gone", true), CombatAuthority::NotReady);
    world->brooms.erase("p2");
    ExpectConflict(Swing("p2", "p1", false), CombatAuthority::NotReady);  // no broom

    ASSERT_TRUE(Swing("p1", "p1", true).Accepted());  // the same id as a customer is another body
    ExpectConflict(Swing("p1", "c1", true), CombatAuthority::NotReady);  // broom cooling down
    // Exactly 500 ms ends the cooldown. The next refusal shows it: the text changes from NotReady
    // to Recovering, because customer p1 is still down with 1500 ms left.
    Step(500);
    ExpectConflict(Swing("p1", "p1", true), CombatAuthority::Recovering);

    // A swing planned beside a queued stage change is refused at its commit, before any change.
    authority->Tick(2000);
    // PlanAttack is called directly here, so the sender that the driver would otherwise supply is
    // set by hand.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p1";
    const auto swing =
        authority->PlanAttack(context, Mapping::RecordJson::Write(BroomAttackRequest{"c1", true, {0, 0, 1}}));
    ASSERT_TRUE(swing.Accepted());
    server->Commands().EnqueueSystemPlan("late-swing", swing);
    driver->Tick();
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
    ASSERT_EQ(authority->States().size(), 1u);
    EXPECT_EQ(authority->States()[0].Phase, KnockdownPhase::Recovering);
    // The hit number is 1 although several swings were refused before it, so refusals use up no
    // numbers. The dropped swing left c1 uninterrupted.
    EXPECT_EQ(world->interrupted, std::vector<std::string>{"p1#1"});
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(CombatAuthorityTest, AnAcceptedHitCommitsTheInterruptionTheKnockDownAndTheThiefLabour) {
    authority->CareerEligibleThief = [](std::string_view id) { return id == "c1"; };
    authority->CareerBusinessDay = [] { return 4; };
    std::vector<Labor::CareerLaborRecord> labour;
    // The returned record joins the same commit as the hit, which is why 714 comes last in the
    // list of types below.
    authority->CareerSignal = [&](const Labor::CareerLaborRecord& record) {
        labour.push_back(record);
        return std::optional(Protocol::DomainEventRecord{714, 1, "\"labour\""});
    };
    const auto outcome = Swing("p2", "c1", true);
    ASSERT_TRUE(outcome.Accepted());
    ASSERT_EQ(outcome.Commits.size(), 1u);
    std::vector<std::uint16_t> types;
    for (const auto& event : outcome.Commits[0].Events) {
        types.push_back(event->TypeId);
    }
    EXPECT_EQ(types, (std::vector<std::uint16_t>{901, CombatWire::Event, 714}));
    EXPECT_EQ(world->interrupted, std::vector<std::string>{"c1#1"});
    ASSERT_EQ(labour.size(), 1u);
    // The labour goes to the attacker p2, takes its day from CareerBusinessDay and builds its id
    // from the customer's: "thief:" plus "c1".
    EXPECT_EQ(labour[0], (Labor::CareerLaborRecord{"p2", std::nullopt, "thief:c1", 4,
                                                   Labor::CareerActionKind::CatchThief, 1, true}));
    const auto state = Published(outcome);
    // p2 swung, but a customer's state belongs to the host, here p1.
    EXPECT_EQ(state.OwnerId, "p1");
    EXPECT_EQ(state.Hit, 1u);
    EXPECT_EQ(state.Phase, KnockdownPhase::Down);
    EXPECT_EQ(state.RemainingMilliseconds, 2000);
    EXPECT_EQ(state.Position, (std::vector<float>{0.0F, 0.0F, 1.5F}));
    EXPECT_FALSE(state.Bones.has_value());
    // The snapshot is a JSON array of the same records that the events carry, so one held target
    // gives one element equal to its event payload.
    EXPECT_EQ(authority->CapturePayload(), "[" + Mapping::RecordJson::Write(state) + "]");

    world->refuseInterrupt = true;
    // p1 swings this time, because p2's broom is still cooling down and would be refused before
    // the world is asked.
    world->bodies["c:c2"] = {0.0F, 0.0F, 1.0F};
    ExpectConflict(Swing("p1", "c2", true), "busy");  // the rejected interruption is the answer
    EXPECT_EQ(authority->States().size(), 1u);
}

TEST_F(CombatAuthorityTest, TargetsPassDownRecoveringStandingOneChangePerTick) {
    ASSERT_TRUE(Swing("p2", "c1", true).Accepted());
    ASSERT_TRUE(Swing("p1", "p2", false).Accepted());
    EXPECT_TRUE(authority->IsDisabled("p2"));
    ExpectConflict(Swing("p2", "p1", false), CombatAuthority::NotReady);  // a player who is down cannot swing
    EXPECT_FALSE(authority->IsDisabled("p1"));

    // Both downs run out together: two ticks, one stage each.
    auto first = Step(2000);
    ASSERT_EQ(first.Commits.size(), 1u);
    EXPECT_EQ(Published(first).TargetId, "c1");
    EXPECT_EQ(Published(first).Phase, KnockdownPhase::Recovering);
    EXPECT_EQ(Published(first).RemainingMilliseconds, 1000);
    // One millisecond is enough: p2's down time already ran out in the previous step and was
    // waiting for its turn.
    auto second = Step(1);
    EXPECT_EQ(Published(second).TargetId, "p2");
    EXPECT_EQ(Published(second).Phase, KnockdownPhase::Recovering);
    EXPECT_TRUE(authority->IsDisabled("p2"));

    world->refuseResume = true;  // the customer waits; the player stands up
    // Both recoveries are over by now. c1 was hit first, but its refused resumption must not hold
    // up p2.
    auto third = Step(1000);
    EXPECT_EQ(Published(third).TargetId, "p2");
    EXPECT_EQ(Published(third).Phase, KnockdownPhase::Standing);
    EXPECT_EQ(Published(third).RemainingMilliseconds, 1500);
    EXPECT_FALSE(authority->IsDisabled("p2"));
    EXPECT_TRUE(Step(1).Commits.empty());
    world->refuseResume = false;
    EXPECT_EQ(Published(Step(1)).Phase, KnockdownPhase::Standing);
    EXPECT_EQ(world->resumed, std::vector<std::string>{"c1"});

    // A customer that disappears is removed; the standing player keeps his entry until gone.
    world->bodies.erase("c:c1");
    auto removed = Step(1);
    EXPECT_EQ(Published(removed).Phase, KnockdownPhase::Removed);
    ASSERT_EQ(authority->States().size(), 1u);
    // p2's 1500 ms of protection began three steps ago, so this step takes it past the end.
    Step(1500);
    ASSERT_TRUE(Swing("p1", "p2", false).Accepted());  // protection over: one entry, hit again
    EXPECT_EQ(authority->States().size(), 1u);
    // The numbering runs across targets: c1 took 1, p2 took 2, and p2's second hit takes 3. The
    // new hit replaces p2's old entry instead of adding one.
    EXPECT_EQ(authority->States()[0].Hit, 3u);
}

TEST_F(CombatAuthorityTest, AnotherFeaturesPlanQueuedOnEveryStepHoldsBackNeitherCooldownsNorKnockDowns) {
    int otherCommits = 0;
    // Queues the other plan before the authority ticks, so the authority finds the queue occupied
    // on each step.
    const auto busyStep = [&] {
        server->Commands().EnqueueSystemPlan(
            "other-feature", Plan::Accept([&] { ++otherCommits; }, {Protocol::DomainEventRecord{950, 1, "{}"}}));
        return Step(500);
    };
    ASSERT_TRUE(Swing("p2", "c1", true).Accepted());
    busyStep();
    EXPECT_TRUE(Swing("p2", "p1", false).Accepted()) << "the 500 ms cooldown ran out";

    // p1 was hit 500 ms after c1, so its own changes fall at 2500 and 3500 and never share a step
    // with c1's at 2000 and 3000.
    std::vector<std::pair<int, KnockdownPhase>> stages;  // the customer's, by time since its hit
    for (int elapsed = 1000; elapsed <= 3500; elapsed += 500) {
        const auto outcome = busyStep();
        for (const auto& commit : outcome.Commits) {
            // The cause is tested first, because Published fails the test on a step where just the
            // other feature committed.
            if (commit.CauseClientInstanceId != "other-feature" && Published(outcome).TargetId == "c1") {
                stages.emplace_back(elapsed, Published(outcome).Phase);
            }
        }
    }
    EXPECT_EQ(stages, (std::vector<std::pair<int, KnockdownPhase>>{{2000, KnockdownPhase::Recovering},
                                                                   {3000, KnockdownPhase::Standing}}));
    EXPECT_EQ(world->resumed, std::vector<std::string>{"c1"});
    // One step before the loop and six inside it, from 1000 to 3500.
    EXPECT_EQ(otherCommits, 7);
}

TEST_F(CombatAuthorityTest, AnotherFeaturesQueuedPlanRefusesNeitherASwingNorAHit) {
    // The lambdas capture the fixture and not the authority, so after Build they plan against the
    // new one.
    const std::vector<std::pair<const char*, std::function<Plan()>>> planners{
        {"broom swing",
         [this] {
             Commands::AuthorityCommandContext context;
             context.Key.TrustedSenderPlayerId = "p1";
             return authority->PlanAttack(context,
                                          Mapping::RecordJson::Write(BroomAttackRequest{"c1", true, {0, 0, 1}}));
         }},
        {"car", [this] { return authority->PlanVehicleHit(false, "p2", 1.0F, 0.0F, 1.0F); }},
        {"guard dog", [this] { return authority->PlanGuardDogHit("c1", {0.0F, 0.0F, 0.0F}, 2.0F); }},
        {"in place", [this] { return authority->PlanEnvironmentalPlayerHit("p2"); }},
    };
    for (const auto& [name, planner] : planners) {
        Build(nullptr);
        int otherCommits = 0;
        // Queued before the hit is planned. An unrelated plan must neither refuse the hit at
        // planning nor make it stale at its commit, so one tick yields two commits.
        server->Commands().EnqueueSystemPlan(
            "other-feature", Plan::Accept([&] { ++otherCommits; }, {Protocol::DomainEventRecord{950, 1, "{}"}}));
        const auto plan = planner();
        ASSERT_TRUE(plan.Accepted()) << name << ": " << plan.Detail();
        server->Commands().EnqueueSystemPlan("hit", plan);
        const auto outcome = driver->Tick();
        ASSERT_EQ(outcome.Commits.size(), 2u) << name;
        EXPECT_EQ(Published(outcome).Phase, KnockdownPhase::Down) << name;
        EXPECT_EQ(authority->States().size(), 1u) << name;
        EXPECT_EQ(otherCommits, 1) << name;
    }
}

TEST_F(CombatAuthorityTest, AHitPlannedBesideAQueuedStageChangeIsRefusedAtItsCommitAndPlannedAgain) {
    // 0.5 m from the dog's position, inside the 1 m range used below.
    world->bodies["c:c2"] = {0.0F, 0.0F, 0.5F};
    ASSERT_TRUE(Swing("p2", "c1", true).Accepted());
    authority->Tick(2000);  // queues c1's recovery
    auto hit = authority->PlanGuardDogHit("c2", {0.0F, 0.0F, 0.0F}, 1.0F);
    ASSERT_TRUE(hit.Accepted());
    server->Commands().EnqueueSystemPlan("dog", hit);
    const auto outcome = driver->Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(Published(outcome).TargetId, "c1");
    EXPECT_EQ(server->Commands().DroppedStaleSystemPlanCount(), 1);
    EXPECT_EQ(world->interrupted, std::vector<std::string>{"c1#1"});  // c2's interruption never ran

    // The recovery has been committed, so the same hit can be planned afresh. It becomes c2#2,
    // which shows that the dropped plan used up no number.
    hit = authority->PlanGuardDogHit("c2", {0.0F, 0.0F, 0.0F}, 1.0F);
    ASSERT_TRUE(hit.Accepted());
    server->Commands().EnqueueSystemPlan("dog", hit);
    EXPECT_EQ(Published(driver->Tick()).TargetId, "c2");
    EXPECT_EQ(world->interrupted, (std::vector<std::string>{"c1#1", "c2#2"}));
    EXPECT_FALSE(server->Commands().IsFaulted());
}

TEST_F(CombatAuthorityTest, ACustomerWhoseResumptionIsRefusedStandsUpAfterABoundedWaitWithAWarning) {
    std::vector<std::string> warnings;
    authority->Warning = [&](std::string_view message) { warnings.emplace_back(message); };
    ASSERT_TRUE(Swing("p2", "c1", true).Accepted());
    world->refuseResume = true;
    EXPECT_EQ(Published(Step(2000)).Phase, KnockdownPhase::Recovering);
    EXPECT_TRUE(Step(1000).Commits.empty());  // recovered: the refused resumption waits
    // The wait counts from the end of recovery, so after each pass it equals waited and is still
    // below the maximum. The step after the loop brings it to the maximum or beyond.
    for (int waited = 1000; waited < CombatAuthority::MaximumResumeWaitMilliseconds; waited += 1000) {
        EXPECT_TRUE(Step(1000).Commits.empty()) << waited;
    }
    EXPECT_TRUE(warnings.empty());

    const auto up = Step(1000);
    ASSERT_EQ(up.Commits.size(), 1u);
    // The single event is the knock-down itself: when the wait runs out the customer stands up
    // without the world's resumption plan.
    EXPECT_EQ(up.Commits[0].Events.size(), 1u);  // no resumption events
    EXPECT_EQ(Published(up).Phase, KnockdownPhase::Standing);
    EXPECT_EQ(Published(up).RemainingMilliseconds, 1500);
    EXPECT_TRUE(world->resumed.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("c1"), std::string::npos);
    EXPECT_NE(warnings[0].find("busy"), std::string::npos);
}

TEST_F(CombatAuthorityTest, APlayersOwnRecoveryCanShortenButNeverLengthenTheDownTime) {
    // The player's value is held between 1 and the rule's 2000 ms: 5000 is cut to 2000, and 0 is
    // raised to 1 so that the down stage still exists.
    for (const auto& [returned, expected] : std::vector<std::pair<std::int32_t, std::int32_t>>{{5000, 2000}, {0, 1}}) {
        Build([returned](std::string_view, std::int32_t) { return returned; });
        ASSERT_TRUE(Swing("p1", "p2", false).Accepted());
        EXPECT_EQ(authority->States()[0].RemainingMilliseconds, expected) << returned;
    }
}

TEST_F(CombatAuthorityTest, CarHitsKnockBackTowardsTheLandingPlace) {
    // The refusals cover a direction too short to give a heading, a knock-back of 4.5 m, and a
    // player without a body.
    ExpectConflict(authority->PlanVehicleHit(false, "p2", 0.001F, 0.0F, 2.0F), CombatAuthority::InvalidDirection);
    ExpectConflict(authority->PlanVehicleHit(false, "p2", 1.0F, 0.0F, 4.5F), CombatAuthority::VehicleUnavailable);
    ExpectConflict(authority->PlanVehicleHit(false, "ghost", 1.0F, 0.0F, 1.0F), CombatAuthority::VehicleUnavailable);

    // A distance of zero is allowed and gives no velocity. This plan is never queued, so c1 stays
    // standing for the dog checks at the end.
    auto still = authority->PlanVehicleHit(true, "c1", 1.0F, 0.0F, 0.0F);
    ASSERT_TRUE(still.Accepted());
    std::optional<KnockdownState> zero;
    // A customer's interruption events come before the knock-down, so the knock-down is read from
    // the back.
    ASSERT_TRUE(Mapping::RecordJson::TryRead(*still.Events().back().Payload, zero));
    EXPECT_EQ(zero->Velocity, (std::vector<float>{0.0F, 0.0F, 0.0F}));

    // The direction has length 2 but counts as a unit heading: -1 times 3 m over 0.3 s gives -10,
    // not -20.
    auto plan = authority->PlanVehicleHit(false, "p2", 0.0F, -2.0F, 3.0F);
    ASSERT_TRUE(plan.Accepted());
    server->Commands().EnqueueSystemPlan("car", plan);
    driver->Tick();
    ASSERT_EQ(authority->States().size(), 1u);
    const auto state = authority->States()[0];
    EXPECT_FLOAT_EQ(state.Velocity[2], -10.0F);  // 3 m in 0.3 s
    EXPECT_EQ(state.Phase, KnockdownPhase::Down);
    ExpectConflict(authority->PlanVehicleHit(false, "p2", 1.0F, 0.0F, 1.0F), CombatAuthority::TargetRecovering);
    auto up = Step(2000);
    EXPECT_NEAR(Published(up).Position[2], -3.0F, 1e-4);  // lands where the knock-back ends
    EXPECT_EQ(Published(up).Velocity, (std::vector<float>{0.0F, 0.0F, 0.0F}));

    // c1 stands 1.5 m from the dog, outside a range of 1 m and inside one of 2 m.
    ExpectConflict(authority->PlanGuardDogHit("c1", {0.0F, 0.0F, 0.0F}, 1.0F), CombatAuthority::DogUnavailable);
    EXPECT_TRUE(authority->PlanGuardDogHit("c1", {0.0F, 0.0F, 0.0F}, 2.0F).Accepted());
}

TEST_F(CombatAuthorityTest, AFullTableRefusesNewTargetsButNotHeldOnes) {
    // Fills the table with c100 to c227. The authority's own Tick is never called, so no timer
    // runs and all 128 targets stay down.
    for (int i = 0; i < 128; ++i) {
        const auto id = "c" + std::to_string(100 + i);
        world->bodies["c:" + id] = {0.0F, 0.0F, 0.0F};
        auto plan = authority->PlanGuardDogHit(id, {0.0F, 0.0F, 0.0F}, 1.0F);
        ASSERT_TRUE(plan.Accepted()) << i;
        server->Commands().EnqueueSystemPlan("dog-" + id, plan);
        driver->Tick();
    }
    ExpectConflict(Swing("p1", "c1", true), CombatAuthority::Full);
    ExpectConflict(authority->PlanEnvironmentalPlayerHit("p2"), CombatAuthority::CapacityReached);
    // c100 already has an entry, so its own state decides the answer and not the full table.
    ExpectConflict(Swing("p1", "c100", true), CombatAuthority::Recovering);
}

TEST_F(CombatAuthorityTest, NoHandlerTakesEphemeralPoses) {
    ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler* handler = nullptr;
    // Poses have no ephemeral handler on this server, so the lookup must fail.
    EXPECT_FALSE(server->Ephemeral().TryGet(CombatWire::Pose, handler));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Combat::Server
