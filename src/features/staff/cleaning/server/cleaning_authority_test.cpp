/*
 * Runs the cleaning authority in a CleaningRoom, together with a server, a driver and a fake
 * world. Step advances the room, by 50 ms unless told otherwise, and returns the commits, so drops
 * can be timed in steps; Sweep and Driver.Send carry player commands through the server. Where a
 * queued plan must still be waiting, or a plan is to be examined before its commit, tests call
 * Tick, Plan or PlanEmployeeClean directly. Customers, drop points, sweepers and the day are set
 * on the fake world by hand.
 */
#include "features/staff/cleaning/server/cleaning_authority.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/staff/cleaning/server/testing/cleaning_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Server {
namespace {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::CleaningWire;
using Shared::LitterState;
using Testing::ChangeOf;
using Testing::CleaningRoom;
using Testing::TypesOf;

// Ids for the events that the stub hooks return. The authority appends such an event as it gets
// it, so they serve here to recognise it in a commit.
constexpr std::uint16_t CareerEvent = 714;
constexpr std::uint16_t GrowthEvent = 351;
// The authority keeps its texts in an unnamed namespace, so they are repeated here and have to
// change together with it.
constexpr const char* FullOrSyncing = "垃圾数量已达上限或当前正在同步，请清理后再试。";
constexpr const char* HoldBroom = "请拿起扫帚，靠近并瞄准垃圾。";

// Looks at the commits as well as the answer: a refused command must not have changed anything.
void ExpectConflict(const ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome& outcome,
                    const std::string& text) {
    EXPECT_FALSE(outcome.Accepted());
    EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(outcome.Result.Reason, text);
    EXPECT_TRUE(outcome.Commits.empty());
}

// Steps until the first drop; its litter.
LitterState FirstDrop(CleaningRoom& room) {
    // Allows ten steps, 500 ms by default. If nothing drops, the failure is recorded but the
    // calling test runs on with an empty litter.
    for (int i = 0; i < 10; ++i) {
        const auto commits = room.Step();
        if (!commits.empty()) {
            EXPECT_EQ(TypesOf(commits.front()), std::vector<std::uint16_t>{CleaningWire::Event});
            return ChangeOf(commits.front()).Litter;
        }
    }
    ADD_FAILURE() << "no drop";
    return {};
}

// Both customers share seed 42, so they would look alike; the ids and the drop positions tell the
// two drops apart.
TEST(CleaningDrops, OneDropPerStepFromTheSeedThenTheNextWaitsTheInterval) {
    CleaningRoom room;
    room.World->AddCustomer("customer.1", 42);
    room.World->AddCustomer("customer.2", 42);

    const auto commits = room.Step();
    ASSERT_EQ(commits.size(), 1u);
    const auto change = ChangeOf(commits.front());
    EXPECT_FALSE(change.Removed);
    EXPECT_EQ(change.Litter.Id, "litter-1");
    EXPECT_EQ(change.Litter.ContentId, CleaningWire::Kind(Testing::Rules(), 42));
    EXPECT_EQ(change.Litter.Yaw, static_cast<float>(CleaningWire::Mix(43) % 360));
    EXPECT_EQ(change.Litter.Position, (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(change.Litter.CreatedAt, 50);
    EXPECT_TRUE(change.Litter.CareerNatural);
    EXPECT_TRUE(room.Authority.Visits().at("customer.1").Completed);
    EXPECT_EQ(room.Authority.NextSpawnAt(), 50 + 15000);

    // customer.2 is due too but waits the spawn interval.
    for (int i = 0; i < 299; ++i) {
        // The first drop at 50 allows the next from 15050. These 299 steps bring the clock to 50 +
        // 14950 = 15000, and the step after them reaches 15050.
        ASSERT_TRUE(room.Step().empty()) << i;
    }
    const auto second = room.Step();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(ChangeOf(second.front()).Litter.Id, "litter-2");
    EXPECT_EQ(ChangeOf(second.front()).Litter.Position, (std::vector<float>{2.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(room.Step(15000).empty());  // both visits are decided
}

// A chance of 0 rules out ordinary drops, so a drop in the later blocks must come from the forcing
// hook or from the event's chance.
TEST(CleaningDrops, ChanceDelayAndTheForcedFirstNaturalLitter) {
    auto rules = Testing::Rules();
    rules.CustomerChancePercent = 0;
    rules.MinimumDelayMilliseconds = 1000;
    rules.MaximumDelayMilliseconds = 5000;
    {
        CleaningRoom room(rules);
        room.World->AddCustomer("customer.1", 7);
        // 200 steps are 10 seconds, twice the longest delay, so a drop that was merely late would
        // show.
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(room.Step().empty());
        }
        EXPECT_TRUE(room.Authority.Visits().at("customer.1").Completed);
    }
    {
        // The first natural litter is forced; its delay comes from the seed.
        CleaningRoom room(rules);
        bool needsFirst = true;
        room.Authority.NeedsFirstNaturalLitter = [&needsFirst] { return needsFirst; };
        room.World->AddCustomer("customer.1", 7);
        // Repeats the authority's own sum: Mix applied twice to the seed, and 5000 - 1000 + 1 =
        // 4001 possible delays.
        const auto delay = 1000 + static_cast<std::int32_t>(CleaningWire::Mix(CleaningWire::Mix(7)) % 4001);
        std::int64_t dropAt = 0;
        for (int i = 1; i <= 120 && dropAt == 0; ++i) {
            if (!room.Step().empty()) {
                dropAt = i * 50;
            }
        }
        // Rounds the delay up to a whole step. A delay of 1234 would have 34 ms left after 24
        // steps and drop on the 25th, at 1250; the formula gives 1283 / 50 = 25, times 50.
        EXPECT_EQ(dropAt, ((delay + 49) / 50) * 50);
    }
    {
        // A special event's lower chance changes nothing; a higher one wins.
        CleaningRoom room(rules);
        // A remainder by 100 is at most 99, so a chance of 100 makes the drop certain whatever the
        // seed.
        room.Authority.EventChancePercent = [] { return 100; };
        room.Authority.EventIntervalMilliseconds = [] { return 2000; };
        room.World->AddCustomer("customer.1", 7);
        std::vector<Protocol::CommitMessage> commits;
        for (int i = 0; i < 120 && commits.empty(); ++i) {
            commits = room.Step();
        }
        ASSERT_EQ(commits.size(), 1u);
        // The loop stops on the step that committed, so the clock still shows the time the
        // interval was counted from.
        EXPECT_EQ(room.Authority.NextSpawnAt(), room.Authority.Clock() + 2000);
    }
}

// Lifts one obstacle at a time, in the order in which the authority checks them.
TEST(CleaningDrops, NothingBeforeTheStartDayOrForIneligibleOrUnplacedCustomers) {
    CleaningRoom room;
    room.World->day = 1;
    room.World->AddCustomer("customer.1", 1);
    EXPECT_TRUE(room.Step().empty());
    room.World->day = 2;
    room.World->customers.front().Eligible = false;
    EXPECT_TRUE(room.Step().empty());
    // Neither the day before the start nor an ineligible customer creates a visit, so no delay has
    // begun to run.
    EXPECT_TRUE(room.Authority.Visits().empty());
    room.World->customers.front().Eligible = true;
    // From here customer.1 is tracked and due but has no place to drop. It stays ahead of
    // customer.2 in the order and must not block it.
    room.World->dropPoints.clear();
    EXPECT_TRUE(room.Step().empty());
    room.Authority.CanSpawnNaturalLitter = [] { return false; };
    room.World->AddCustomer("customer.2", 2);
    EXPECT_TRUE(room.Step().empty());
    // An empty hook counts as permission.
    room.Authority.CanSpawnNaturalLitter = {};
    EXPECT_EQ(room.Step().size(), 1u);
    // A customer who leaves is forgotten.
    room.World->customers.clear();
    room.Step();
    EXPECT_TRUE(room.Authority.Visits().empty());
}

TEST(CleaningDrops, AtTheLitterLimitDueCustomersWaitForRoom) {
    auto rules = Testing::Rules();
    rules.MaximumLitter = 1;
    rules.DirtCountThreshold = 1;
    // With no interval between drops, the litter limit is what holds customer.2 back.
    rules.SpawnIntervalMilliseconds = 0;
    CleaningRoom room(rules);
    room.World->AddCustomer("customer.1", 1);
    room.World->AddCustomer("customer.2", 2);
    const auto first = FirstDrop(room);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(room.Step().empty());
    }
    ASSERT_TRUE(room.Sweep("p1", first.Id).Accepted());
    const auto second = room.Step();
    ASSERT_EQ(second.size(), 1u);
    // The number goes on to 2 although the set was empty: a swept litter's id is not given out
    // again.
    EXPECT_EQ(ChangeOf(second.front()).Litter.Id, "litter-2");
}

TEST(CleaningDrops, ClocksRunWhileAPlanIsQueuedAndOnlyTheDropWaits) {
    CleaningRoom room;
    room.World->AddCustomer("customer.1", 1);
    // Any queued system plan holds drops back, even one that has nothing to do with cleaning.
    room.Server.Commands().EnqueueSystemPlan(
        "other", AuthorityCommandPlan::Accept({}, {Protocol::DomainEventRecord{9000, 1, "{}"}}));
    // Ticks the authority alone; the driver would run the queued plan and so remove the obstacle.
    room.Authority.Tick(50);
    room.Authority.Tick(50);
    EXPECT_EQ(room.Authority.Clock(), 100);
    EXPECT_EQ(room.Authority.Sequence(), 0);
    room.Driver.Tick();  // runs the other plan
    EXPECT_EQ(room.Step().size(), 1u);
    // An inactive session stands still.
    room.Server.DeactivateSession();
    room.Authority.Tick(50);
    // The clock stood at 150 after the step above, and a tick without a session adds nothing.
    EXPECT_EQ(room.Authority.Clock(), 150);
}

TEST(CleaningDrops, MoreCustomersThanTrackedVisitsAndLongIdsNeverFaultTheStep) {
    CleaningRoom room;
    for (int i = 0; i < CleaningWire::MaximumVisits + 8; ++i) {
        room.World->AddCustomer("customer." + std::to_string(1000 + i), static_cast<std::uint64_t>(i));
    }
    // 160 characters is the longest id that still passes. Since 'a' sorts before 'c', this
    // customer is certain of a visit, and the long id reaches the code that builds the drop's
    // cause.
    room.World->AddCustomer(std::string(160, 'a'), 5);  // sorts first
    EXPECT_NO_THROW(room.Step());
    EXPECT_EQ(room.Authority.Visits().size(), static_cast<std::size_t>(CleaningWire::MaximumVisits));
    // Many visits may be due at once, yet one step takes a single number.
    EXPECT_EQ(room.Authority.Sequence(), 1);
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
}

// The order of events matters here: the removal comes first and the career event second, in one
// commit.
TEST(CleaningSweeps, ASweepCommitsTheRemovalAndTheCareerEventAndARepeatChangesNothing) {
    CleaningRoom room;
    std::vector<Labor::CareerLaborRecord> careers;
    room.Authority.CareerSignal = [&careers](const Labor::CareerLaborRecord& record) {
        careers.push_back(record);
        return std::optional<Protocol::DomainEventRecord>(Protocol::DomainEventRecord{CareerEvent, 1, "{}"});
    };
    room.Authority.CareerOutfit = [](std::string_view) { return std::optional<std::string>("outfit.maid"); };
    room.World->AddCustomer("customer.1", 1);
    const auto litter = FirstDrop(room);

    const auto swept = room.Sweep("p1", litter.Id);
    ASSERT_TRUE(swept.Accepted()) << swept.Result.Reason;
    ASSERT_EQ(swept.Commits.size(), 1u);
    EXPECT_EQ(TypesOf(swept.Commits.front()), (std::vector<std::uint16_t>{CleaningWire::Event, CareerEvent}));
    EXPECT_TRUE(ChangeOf(swept.Commits.front()).Removed);
    EXPECT_EQ(ChangeOf(swept.Commits.front()).Litter, litter);
    ASSERT_EQ(careers.size(), 1u);
    // CareerBusinessDay is not set, so the 3 is the fake world's own day.
    EXPECT_EQ(careers[0], (Labor::CareerLaborRecord{"p1", "outfit.maid", "clean:" + litter.Id, 3,
                                                    Labor::CareerActionKind::Clean, 1, true}));
    // The reach in the rules is handed to the world's CanClean as it stands.
    EXPECT_EQ(room.World->reachAsked, std::vector<float>{2.5f});
    EXPECT_TRUE(room.Authority.Capture().empty());

    // p2 sweeps the same litter: accepted, no commit, no cooldown.
    const auto repeat = room.Sweep("p2", litter.Id);
    EXPECT_TRUE(repeat.Accepted());
    EXPECT_TRUE(repeat.Commits.empty());
    // New litter for p2 to sweep. Had the accepted repeat started a cooldown, that sweep would be
    // refused and commit nothing.
    ASSERT_TRUE(
        room.Driver.Send("p1", CleaningWire::SpawnTest, CleaningWire::Schema, "{\"RequestId\":\"r\"}").Accepted());
    const auto next = room.Authority.Capture();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(room.Sweep("p2", next.front().Id).Commits.size(), 1u);
}

TEST(CleaningSweeps, TheCooldownStartsAtCommitAndCoversOtherLitter) {
    auto rules = Testing::Rules();
    // Without an interval the three customers drop on three steps in a row, which leaves the clock
    // at 150.
    rules.SpawnIntervalMilliseconds = 0;
    CleaningRoom room(rules);
    room.World->AddCustomer("customer.1", 1);
    room.World->AddCustomer("customer.2", 2);
    room.World->AddCustomer("customer.3", 3);
    room.Step();
    room.Step();
    room.Step();
    const auto litter = room.Authority.Capture();
    ASSERT_EQ(litter.size(), 3u);
    ASSERT_TRUE(room.Sweep("p1", litter[0].Id).Accepted());
    ExpectConflict(room.Sweep("p1", litter[1].Id), HoldBroom);
    // The first sweep was committed at 150, so p1 is blocked until 550. This step reaches 500, and
    // the next one of 50 reaches 550, where the cooldown has ended.
    room.Step(350);  // 350 of 400 ms
    ExpectConflict(room.Sweep("p1", litter[1].Id), HoldBroom);
    room.Step(50);
    EXPECT_TRUE(room.Sweep("p1", litter[1].Id).Accepted());
    // No career hook: the removal alone.
    EXPECT_EQ(TypesOf(room.Sweep("p2", litter[2].Id).Commits.front()), std::vector<std::uint16_t>{CleaningWire::Event});
}

TEST(CleaningSweeps, RefusalTexts) {
    CleaningRoom room;
    room.World->AddCustomer("customer.1", 1);
    const auto litter = FirstDrop(room);
    const auto send = [&room](const std::string& payload) {
        return room.Driver.Send("p1", CleaningWire::Clean, CleaningWire::Schema, payload);
    };
    ExpectConflict(send("{"), "清扫请求无效。");
    // A value of the wrong type fails while reading, as broken JSON does, whereas null and
    // unusable ids read well and fail the id check.
    ExpectConflict(send("{\"LitterId\":3}"), "清扫请求无效。");
    ExpectConflict(send("null"), "清扫目标无效。");
    ExpectConflict(send("{\"LitterId\":\"  \"}"), "清扫目标无效。");
    // One character more than the longest accepted id.
    ExpectConflict(send("{\"LitterId\":\"" + std::string(161, 'x') + "\"}"), "清扫目标无效。");
    room.World->sweepers.clear();
    ExpectConflict(room.Sweep("p1", litter.Id), HoldBroom);
    // p1 may sweep again, so the refusal below can come from the queued plan alone.
    room.World->sweepers.insert("p1");
    room.Server.Commands().EnqueueSystemPlan(
        "other", AuthorityCommandPlan::Accept({}, {Protocol::DomainEventRecord{9000, 1, "{}"}}));
    // The queued plan runs first in the driver's tick, so plan against it directly.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p1";
    const auto plan = room.Authority.Plan(context, "{\"LitterId\":\"" + litter.Id + "\"}");
    EXPECT_FALSE(plan.Accepted());
    EXPECT_EQ(plan.Detail(), HoldBroom);
}

TEST(CleaningSweeps, EmployeesSweepWithinReachAndEarnGrowth) {
    CleaningRoom room;
    std::vector<Labor::EmployeeLaborRecord> growth;
    room.Authority.EmployeeGrowthSignal = [&growth](const Labor::EmployeeLaborRecord& record) {
        growth.push_back(record);
        return std::optional<Protocol::DomainEventRecord>(Protocol::DomainEventRecord{GrowthEvent, 1, "{}"});
    };
    room.World->AddCustomer("customer.1", 1);
    const auto litter = FirstDrop(room);  // at (1, 0, 0)
    const auto yes = [](const LitterState&) { return true; };
    // 1.1 m from the litter at (1, 0, 0), so within the reach of 1.2 used below.
    const std::vector<float> near{1.0f, 0.0f, 1.1f};

    struct Case {
        std::string id;
        std::vector<float> position;
        float reach;
        bool reachable;
        std::string text;
    };
    // The first five cases fail on the arguments themselves. The last two have good arguments: one
    // stands 1.3 m away, the other is near enough but refused by canReach.
    for (const auto& c : std::vector<Case>{
             {"", near, 1.2f, true, "清扫目标无效。"},
             {litter.Id, {1.0f, 0.0f}, 1.2f, true, "清扫目标无效。"},
             {litter.Id, near, 0.0f, true, "清扫目标无效。"},
             {litter.Id, near, 3.5f, true, "清扫目标无效。"},
             {litter.Id, near, std::nanf(""), true, "清扫目标无效。"},
             {litter.Id, {1.0f, 0.0f, 1.3f}, 1.2f, true, "垃圾不可到达。"},
             {litter.Id, near, 1.2f, false, "垃圾不可到达。"},
         }) {
        const auto plan = room.Authority.PlanEmployeeClean(
            c.id, c.position, c.reach, [&c](const LitterState&) { return c.reachable; }, "employee.1");
        EXPECT_FALSE(plan.Accepted()) << c.text;
        EXPECT_EQ(plan.Detail(), c.text);
    }
    // An empty canReach is refused with a plan; calling it would throw std::bad_function_call.
    EXPECT_FALSE(room.Authority.PlanEmployeeClean(litter.Id, near, 1.2f, {}, "employee.1").Accepted());
    // Litter that is not there counts as already swept, not as an error.
    EXPECT_TRUE(room.Authority.PlanEmployeeClean("litter-99", near, 1.2f, yes, "employee.1").IsNoMutation());

    const auto plan = room.Authority.PlanEmployeeClean(litter.Id, near, 1.2f, yes, "employee.1");
    ASSERT_TRUE(plan.Accepted());
    ASSERT_EQ(plan.Events().size(), 2u);
    EXPECT_EQ(plan.Events()[1].TypeId, GrowthEvent);
    // Index 0 belongs to the accepted plan, because refused plans return before the growth hook is
    // called.
    EXPECT_EQ(growth.at(0), (Labor::EmployeeLaborRecord{"employee.1", "clean:" + litter.Id,
                                                        Labor::EmployeeWorkKind::Clean, 1, 3, true}));
    // Runs the commit action by hand, as no server takes part. The first run removes the litter;
    // the second finds nothing to erase and raises.
    plan.Commit()();
    EXPECT_TRUE(room.Authority.Capture().empty());
    EXPECT_THROW(plan.Commit()(), Commands::AuthorityStalePlanError);
}

TEST(CleaningTestLitter, OnlyDevelopmentHostsSpawnItAndItTouchesNoVisitOrInterval) {
    {
        // Without the development flag no handler is registered, so the server itself turns the
        // command down before the authority sees it.
        CleaningRoom release(Testing::Rules(), false);
        const auto outcome =
            release.Driver.Send("p1", CleaningWire::SpawnTest, CleaningWire::Schema, "{\"RequestId\":\"r1\"}");
        EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::UnknownCommandType);
    }
    CleaningRoom room;
    const auto send = [&room](const std::string& payload) {
        return room.Driver.Send("p1", CleaningWire::SpawnTest, CleaningWire::Schema, payload);
    };
    ExpectConflict(send("[1"), "测试垃圾请求无效。");
    // The test position is still set here, so this refusal comes from the empty RequestId, though
    // the text speaks of the ground.
    ExpectConflict(send("{\"RequestId\":\"\"}"), "玩家前方没有可放置垃圾的地面，请换一个朝向。");
    room.World->testPoint.reset();
    ExpectConflict(send("{\"RequestId\":\"r1\"}"), "玩家前方没有可放置垃圾的地面，请换一个朝向。");
    room.World->testPoint = std::vector<float>{1.0f, 0.0f, 2.0f};
    const auto spawned = send("{\"RequestId\":\"r1\"}");
    ASSERT_TRUE(spawned.Accepted());
    const auto litter = ChangeOf(spawned.Commits.at(0)).Litter;
    // The refused requests above used up no number. The seed is the sequence plus one, hence the 1
    // in the kind below.
    EXPECT_EQ(litter.Id, "litter-1");
    EXPECT_EQ(litter.ContentId, CleaningWire::Kind(Testing::Rules(), 1));
    EXPECT_FALSE(litter.CareerNatural);
    EXPECT_EQ(room.Authority.NextSpawnAt(), 0);

    // Sweeping test litter earns no career labour.
    bool career = false;
    // Setting the hook makes the check meaningful: without it no sweep would earn labour at all.
    room.Authority.CareerSignal = [&career](const Labor::CareerLaborRecord&) {
        career = true;
        return std::optional<Protocol::DomainEventRecord>();
    };
    EXPECT_TRUE(room.Sweep("p1", litter.Id).Accepted());
    EXPECT_FALSE(career);

    auto rules = Testing::Rules();
    rules.MaximumLitter = 1;
    rules.DirtCountThreshold = 1;
    CleaningRoom full(rules);
    ASSERT_TRUE(
        full.Driver.Send("p1", CleaningWire::SpawnTest, CleaningWire::Schema, "{\"RequestId\":\"a\"}").Accepted());
    // The request itself is good; the refusal comes from the litter limit that test spawns share
    // with customers' drops.
    ExpectConflict(full.Driver.Send("p1", CleaningWire::SpawnTest, CleaningWire::Schema, "{\"RequestId\":\"b\"}"),
                   FullOrSyncing);
}

TEST(CleaningHygiene, ThePenaltyNeedsTheThresholdOfAgedVisibleLitter) {
    auto rules = Testing::Rules();
    rules.SpawnIntervalMilliseconds = 0;
    CleaningRoom room(rules);
    // One drop per step gives litter created at 50, 100 and 150.
    for (int i = 1; i <= 3; ++i) {
        room.World->AddCustomer("customer." + std::to_string(i), static_cast<std::uint64_t>(i));
        room.Step();
    }
    ASSERT_EQ(room.Authority.Capture().size(), 3u);
    EXPECT_EQ(room.Authority.HygienePenalty("shopper"), 0);  // too fresh
    // The clock reaches 20100, so the ages are 20050, 20000 and 19950. Two items have passed the
    // grace, one fewer than the threshold. The next 50 ms bring the third to exactly 20000, which
    // counts.
    room.Step(19950);
    EXPECT_EQ(room.Authority.HygienePenalty("shopper"), 0);  // the third drop is 50 ms short of the grace
    room.Step(50);
    EXPECT_EQ(room.Authority.HygienePenalty("shopper"), 10);
    // The litter is as old as before; out of the shopper's sight it no longer counts.
    room.World->seesEverything = false;
    EXPECT_EQ(room.Authority.HygienePenalty("shopper"), 0);
}

TEST(CleaningAuthorityConstruction, RulesFirstThenServerAndWorld) {
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 5, 30.0, 2048, 4194304};
    auto world = std::make_shared<Testing::FakeCleaningWorld>();
    auto bad = Testing::Rules();
    bad.StartDay = 0;
    try {
        // All three arguments are bad, so the message shows which check comes first. The two cases
        // below then leave one argument wrong each.
        CleaningAuthority authority(nullptr, nullptr, bad, false);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.Message(), "Invalid cleaning rules.");
    }
    try {
        CleaningAuthority authority(nullptr, world, Testing::Rules(), false);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "server");
    }
    try {
        CleaningAuthority authority(&server, nullptr, Testing::Rules(), false);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "world");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Cleaning::Server
