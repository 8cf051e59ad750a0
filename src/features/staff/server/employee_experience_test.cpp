/*
 * Checks how employee growth and employee saves behave by running a real EmployeeAuthorityRuntime
 * against an open world and an in-memory economy. The growth tests restore a small roster, wrap
 * labour signals in another feature's plan, pass it through AugmentPlan, run the commit and read
 * the roster and work ledgers back. The save tests restore edited saves and compare the captured
 * result or the error text. Restoring must come first, since a runtime takes a save only while its
 * roster is empty. The business day comes from the Store fixture, so a test moves time by changing
 * one field.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Shared::EmployeeGrowthWire;
using Shared::EmployeeLaborRecord;
using Shared::EmployeeState;
using Shared::EmployeeStoreSave;
using Shared::EmployeeWorkKind;

// A world without obstacles: spawning gives the origin and walking is never refused, so a failing
// test points at growth or save rules and not at navigation.
class OpenWorld final : public IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    // Reports success but leaves the route vector as the caller passed it.
    bool TryPath(const EmployeePoint&, const EmployeePoint&, std::vector<EmployeePoint>&) const override { return true; }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

// The store level needed is always 1, so only experience and price tell the training levels apart
// in these tests.
Shared::EmployeeTrainingLevelData Level(std::int32_t level, std::int32_t experience, std::int32_t price) {
    Shared::EmployeeTrainingLevelData l;
    l.Level = level;
    l.RequiredStoreLevel = 1;
    l.RequiredExperience = experience;
    l.TrainingPriceCents = price;
    l.WalkSpeedMillimetersPerSecond = 1500;
    l.ScanMilliseconds = l.PaymentMilliseconds = l.RestockMilliseconds = l.CleanMilliseconds = l.PickMilliseconds =
        1000;
    l.DogWalkSpeed = 1.0f;
    l.DogRunSpeed = 2.0f;
    l.DogDetectionMeters = 5.0f;
    l.DogBarkMilliseconds = l.DogAttackMilliseconds = l.DogIdleMilliseconds = 500;
    return l;
}

// Builds a rule row whose wage, price and timings do not depend on the role; just the training
// table does.
Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.RefundPercent = 50;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    // The last threshold, 1000, is the ceiling that the extra training test runs into from 800.
    row.TrainingLevels = {Level(1, 0, 0), Level(2, 100, 500), Level(3, 1000, 700)};
    // Guards reach the top at 20 experience. Their two prices, 1000 and 2000, add up to the 3000
    // cents that the retirement test expects back.
    if (role == EmployeeRole::Security) {
        row.TrainingLevels = {Level(1, 0, 0), Level(2, 10, 1000), Level(3, 20, 2000)};
    }
    return row;
}

// Two values carry the expected numbers below: 5 experience for a restocked unit and at most 100
// experience a day.
Shared::EmployeeGrowthRuleData Growth() {
    Shared::EmployeeGrowthRuleData d;
    d.DailyExperienceCap = 100;
    d.ScanExperience = d.CheckoutExperience = d.CleanExperience = 1;
    d.RestockExperience = 5;
    d.OrderDeliveryExperience = d.OrderPackExperience = d.CatchThiefExperience = 1;
    d.GuardDutyIntervalMilliseconds = d.GuardDutyExperience = 1;
    d.GuardDutyDailyExperienceCap = 1;
    return d;
}

// The number becomes the id suffix, so a save holding employee N needs a NextNumber above N. The
// wage must not be zero for an ordinary employee, or the restore throws.
EmployeeState Saved(std::int64_t number, EmployeeRole role, std::string definition) {
    EmployeeState e;
    e.Id = "employee." + std::to_string(number);
    e.DefinitionId = std::move(definition);
    e.Role = role;
    e.PaidCents = 1000;
    e.DailyWageCents = 200;
    e.SpeedMillimetersPerSecond = 1500;
    return e;
}

// One runtime with its economy and clock. The lambdas capture `this`, so a copied or moved Store
// would still have them reading the old object; the tests build it in place.
struct Store {
    // Passing false leaves ConfigureGrowth uncalled, which is how a test gets a runtime that must
    // refuse labour signals.
    explicit Store(bool growth = true) {
        if (growth) {
            // The day is read through `this` at the time of the call, so assigning Day later takes
            // effect without configuring again.
            Employees.ConfigureGrowth(Growth(), [this] { return Day; });
        }
    }
    // A plan of another feature: its own event, then the labour signals.
    AuthorityCommandPlan WorkPlan(std::vector<EmployeeLaborRecord> records) {
        std::vector<Shared::DomainEventRecord> events{{999, 1, "{}"}};
        for (const auto& record : records) {
            events.push_back(EmployeeGrowthWire::Labor(record));
        }
        // The counter shows whether the feature's own commit still runs, and runs once, after
        // AugmentPlan has wrapped the plan.
        return AuthorityCommandPlan::Accept([this] { ++WorkCommits; }, std::move(events));
    }
    void Restore(EmployeeStoreSave save) { Employees.RestoreBeforeActivation(save, 0, 1); }
    // Captures into the Roster member so that the returned reference outlives the call. The next
    // call overwrites what an earlier reference shows. The roster must not be empty.
    const EmployeeState& First() { return Roster = Employees.Capture(), Roster.Employees[0]; }

    // Matches the default day in Restock and the ExperienceDay in OneRestocker; with another value
    // the default signals would earn nothing.
    std::int32_t Day = 5;
    int WorkCommits = 0;
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(0)};
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker"),
                                        Row(EmployeeRole::Security, "employee.guard")},
                                       std::make_shared<OpenWorld>(),
                                       [this] { return &Economy; }};
    Shared::EmployeeSnapshot Roster;
};

// The defaults leave room for just 5 more experience on day 5, since 95 of the daily 100 are used.
// Tests that must not touch the cap pass 0 and 0.
EmployeeStoreSave OneRestocker(std::int32_t experience = 95, std::int32_t daily = 95, std::int32_t level = 1) {
    EmployeeStoreSave save;
    save.NextNumber = 2;
    auto e = Saved(1, EmployeeRole::Restocker, "employee.restocker");
    e.Level = level;
    e.Experience = experience;
    e.ExperienceDay = 5;
    e.DailyExperience = daily;
    save.Employees = {e};
    return save;
}

// The source identifies the piece of work: the same source on the same day is credited once. The
// closing `true` marks the work as natural, and AwardCases shows that false earns nothing.
EmployeeLaborRecord Restock(std::string source, std::int32_t units = 4, std::int32_t day = 5) {
    return {"employee.1", std::move(source), EmployeeWorkKind::Restock, units, day, true};
}

// Keeps the order of the events, so comparisons also check that the roster event comes after the
// feature's own.
std::vector<std::uint16_t> Types(const AuthorityCommandPlan& plan) {
    std::vector<std::uint16_t> types;
    for (const auto& event : plan.Events()) {
        types.push_back(event.TypeId);
    }
    return types;
}

TEST(EmployeeExperience, LabourSignalsBecomeOneRosterEventUnderTheDailyCap) {
    Store store;
    store.Restore(OneRestocker());
    const auto plan = store.Employees.AugmentPlan(store.WorkPlan({Restock("restock:a")}));
    ASSERT_TRUE(plan.Accepted());
    // WorkPlan put two events in, 999 and the labour signal. The signal is taken out and a single
    // roster event, 350, is added at the end.
    EXPECT_EQ(Types(plan), (std::vector<std::uint16_t>{999, 350}));
    // The first call fetches the commit function and the second pair of parentheses runs it.
    plan.Commit()();
    EXPECT_EQ(store.WorkCommits, 1);
    EXPECT_EQ(store.First().Experience, 100);  // 4 x 5 capped at 100 - 95
    EXPECT_EQ(store.First().DailyExperience, 100);
    EXPECT_EQ(store.Employees.Capture().Revision, 1u);
    ASSERT_EQ(store.Employees.CaptureWorkLedgers().size(), 1u);
    EXPECT_EQ(store.Employees.CaptureWorkLedgers()[0].Receipts.size(), 1u);

    // Capped: the next restock earns nothing and leaves no receipt; only the feature's own event remains.
    const auto capped = store.Employees.AugmentPlan(store.WorkPlan({Restock("restock:b")}));
    EXPECT_EQ(Types(capped), (std::vector<std::uint16_t>{999}));
    // The feature's own commit still runs here, but neither the ledger nor the revision moves.
    capped.Commit()();
    EXPECT_EQ(store.Employees.CaptureWorkLedgers()[0].Receipts.size(), 1u);
    EXPECT_EQ(store.Employees.Capture().Revision, 1u);
}

// Runs the award rules one record at a time from zero experience, so the cap cannot hide a wrong
// amount: 2 units x 5 gives 10. The refused records differ from a valid one in role, naturalness,
// day or employee.
TEST(EmployeeExperience, AwardCases) {
    struct Case {
        const char* name;
        EmployeeLaborRecord record;
        std::int32_t experience;
    };
    const Case cases[] = {
        {"restock", Restock("restock:x", 2), 10},
        {"duplicate in one plan counts once", Restock("restock:x", 2), 10},
        {"another role's work", {"employee.1", "s", EmployeeWorkKind::Scan, 3, 5, true}, 0},
        {"not natural", {"employee.1", "s", EmployeeWorkKind::Restock, 3, 5, false}, 0},
        {"another day", Restock("restock:y", 2, 4), 0},
        {"unknown employee", {"employee.7", "s", EmployeeWorkKind::Restock, 3, 5, true}, 0},
    };
    for (const auto& c : cases) {
        Store store;
        store.Restore(OneRestocker(0, 0));
        std::vector<EmployeeLaborRecord> records{c.record};
        // The case name selects the behaviour: a name starting with "duplicate" sends the record
        // twice in one plan. Renaming that row would silently turn it into a plain restock.
        if (std::string(c.name).starts_with("duplicate")) {
            records.push_back(c.record);
        }
        const auto plan = store.Employees.AugmentPlan(store.WorkPlan(records));
        plan.Commit()();
        EXPECT_EQ(store.First().Experience, c.experience) << c.name;
        // Holds for the rows that earn nothing as well: a refused signal must not cost the other
        // feature its commit.
        EXPECT_EQ(store.WorkCommits, 1) << c.name;
    }

    // The same work on the same day is credited once across plans; the next day starts a fresh ledger.
    Store store;
    store.Restore(OneRestocker(0, 0));
    store.Employees.AugmentPlan(store.WorkPlan({Restock("restock:z", 1)})).Commit()();
    store.Employees.AugmentPlan(store.WorkPlan({Restock("restock:z", 1)})).Commit()();
    EXPECT_EQ(store.First().Experience, 5);
    // The same source counts again because receipts belong to one business day. Total experience
    // goes from 5 to 10, while the daily figure starts over and ends at 5.
    store.Day = 6;
    store.Employees.AugmentPlan(store.WorkPlan({Restock("restock:z", 1, 6)})).Commit()();
    EXPECT_EQ(store.First().Experience, 10);
    EXPECT_EQ(store.First().DailyExperience, 5);
    EXPECT_EQ(store.Employees.CaptureWorkLedgers()[0].BusinessDay, 6);
}

// Covers the plans that AugmentPlan must leave alone, refuse or strip.
TEST(EmployeeExperience, PlansWithoutSignalsOrGrowth) {
    Store configured;
    const auto plain = AuthorityCommandPlan::Accept([] {}, {{999, 1, "{}"}});
    const auto same = configured.Employees.AugmentPlan(plain);
    // Compares addresses, not results: a plan without labour signals must come back with the very
    // same commit function, not a wrapper around it.
    EXPECT_EQ(&same.Commit(), &plain.Commit());

    Store bare(false);
    bare.Restore(OneRestocker(0, 0));
    // With growth not configured, a plan that carries labour is refused as a whole, so the work is
    // not committed with its experience lost.
    const auto refused = bare.Employees.AugmentPlan(bare.WorkPlan({Restock("restock:a")}));
    EXPECT_FALSE(refused.Accepted());
    EXPECT_EQ(refused.Detail(), "员工成长服务尚未就绪");

    // Only signals that earn nothing: the plan keeps its own commit and publishes nothing.
    Store store;
    store.Restore(OneRestocker(0, 0));
    // Employee 9 is not on the roster, so the signal earns nothing. It is still removed from the
    // events, which leaves the list empty while the plan stays accepted.
    const auto onlySignals = store.Employees.AugmentPlan(AuthorityCommandPlan::Accept(
        [&store] { ++store.WorkCommits; }, {EmployeeGrowthWire::Labor({"employee.9", "s", EmployeeWorkKind::Restock, 1, 5, true})}));
    ASSERT_TRUE(onlySignals.Accepted());
    EXPECT_TRUE(onlySignals.Events().empty());
    onlySignals.Commit()();
    EXPECT_EQ(store.WorkCommits, 1);
}

// Follows a roster change and a carried work plan through the real command processor, where the
// installed augmenter runs instead of a direct call to AugmentPlan.
TEST(EmployeeExperience, AugmentingAnEmployeeChangeAndTheProcessorChain) {
    Store store;
    store.Restore(OneRestocker(0, 0));
    Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 15.0, 2048, 4194304};
    store.Employees.Register(server);
    store.Employees.InstallPlanAugmenter(server.Commands());

    // An employee change carrying another feature's plan with a labour signal: one roster event, last.
    auto work = store.WorkPlan({Restock("restock:q", 1)});
    auto next = store.Employees.Capture();
    next.Employees[0].Reason = "补货中";
    next.Employees[0].Route = {{1.0f, 0.0f, 1.0f}};
    // The changed roster and the other feature's plan go in as one system plan, so the new reason,
    // the route, the experience and the work counter land in one commit.
    server.Commands().EnqueueSystemPlan("employees-1", store.Employees.Change(next, &work));
    Pellowick::Server::Testing::AuthorityCommandDriver driver(server);
    const auto outcome = driver.Tick();
    ASSERT_EQ(outcome.Commits.size(), 1u);
    std::vector<std::uint16_t> types;
    for (const auto& event : outcome.Commits[0].Events) {
        types.push_back(event->TypeId);
    }
    // The roster change and the experience gain share one 350 event; a second one would mean the
    // growth was published apart from the change.
    EXPECT_EQ(types, (std::vector<std::uint16_t>{999, 350}));
    const auto& e = store.First();
    EXPECT_EQ(e.Experience, 5);
    EXPECT_EQ(e.Reason, "补货中");
    EXPECT_EQ(e.Route.size(), 1u);  // kept on the host though the published roster carries none
    EXPECT_EQ(store.WorkCommits, 1);
}

TEST(EmployeeExperience, ExtraTrainingAndGuardRetirement) {
    Store store;
    // Level 2 with 800 experience is valid for the restocker table, where level 2 starts at 100
    // and level 3 at 1000.
    auto save = OneRestocker(800, 0, 2);
    save.Employees[0].ExperienceDay = 0;
    auto guard = Saved(2, EmployeeRole::Security, "employee.guard");
    guard.Level = 3;
    guard.Experience = 20;
    save.Employees.push_back(guard);
    save.NextNumber = 3;
    store.Restore(save);

    // An amount of zero is answered with its own message, apart from the one for an employee who
    // cannot be trained. The guard below already stands on the last row of its table.
    EXPECT_EQ(store.Employees.PlanExtraTraining("employee.1", 0).Detail(), "员工加训尚未开放");
    EXPECT_EQ(store.Employees.PlanExtraTraining("employee.2", 10).Detail(), "该员工当前不能加训");
    const auto extra = store.Employees.PlanExtraTraining("employee.1", 500);
    ASSERT_TRUE(extra.Accepted());
    extra.Commit()();
    // The gain of 200 is above the daily cap of 100, so extra training is not held to that cap.
    EXPECT_EQ(store.First().Experience, 1000);  // 200 below the maximum: adds 200
    EXPECT_EQ(store.Employees.PlanExtraTraining("employee.1", 1).Detail(), "该员工当前不能加训");

    const auto retirement = store.Employees.PlanGuardTrainingRetirement();
    ASSERT_TRUE(retirement.Accepted());
    EXPECT_EQ(Types(retirement), (std::vector<std::uint16_t>{311, 350}));
    retirement.Commit()();
    // The economy starts at 0 and gets 1000 + 2000 back for levels 2 and 3. The row's
    // RefundPercent of 50 plays no part in this sum.
    EXPECT_EQ(store.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 3000);
    const auto roster = store.Employees.Capture();
    EXPECT_EQ(roster.Employees[1].Level, 1);
    EXPECT_EQ(roster.Employees[1].Experience, 0);
    // Once the guard is back at level 1 there is nothing left to refund, so a repeated call must
    // not pay twice.
    EXPECT_TRUE(store.Employees.PlanGuardTrainingRetirement().IsNoMutation());
}

TEST(EmployeeSave, CaptureResetsTasksAndRestoreChecksTheSave) {
    Store store;
    auto save = OneRestocker(0, 0);
    auto other = Saved(2, EmployeeRole::Cashier, "employee.cashier");
    save.Employees.push_back(other);
    save.NextNumber = 3;
    // A receipt is a string of 64 characters; the cases below show that 63 characters or a
    // repeated receipt make the ledger invalid.
    save.WorkLedgers = {{"employee.1", 5, 0, {std::string(64, 'a')}}};
    store.Restore(save);
    const auto captured = store.Employees.CaptureSave();
    EXPECT_EQ(captured.Version, 6);
    EXPECT_EQ(captured.Employees.size(), 2u);
    EXPECT_EQ(captured.WorkLedgers.size(), 1u);
    EmployeeStoreSave read;
    // Equality after a round trip through JSON shows that no compared field is lost when the save
    // is written and read.
    ASSERT_TRUE(Json::TryReadObject(Json::Write(captured), read));
    EXPECT_EQ(read, captured);
    EXPECT_THROW(store.Restore(save), Foundation::InvalidOperationError);  // only once, into an empty roster

    // Applies one edit to a valid save and returns the error text, or an empty string when the
    // restore succeeds. A new Store is needed for each call because a runtime restores only once.
    const auto message = [](const std::function<void(EmployeeStoreSave&)>& edit) -> std::string {
        Store fresh;
        auto s = OneRestocker(0, 0);
        edit(s);
        try {
            fresh.Restore(s);
            return "";
        } catch (const Foundation::Error& error) {
            return error.what();
        }
    };
    // The control case: the unedited save is accepted, so the errors below come from the edits
    // alone.
    EXPECT_EQ(message([](EmployeeStoreSave&) {}), "");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Version = 3; }), "Unsupported employee save version.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Version = 7; }), "Unsupported employee save version.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Employees[0].BoxId = "box.1"; }), "Invalid saved employment.");
    // NextNumber 1 would hand out the id of the existing employee.1 again.
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.NextNumber = 1; }), "Invalid saved employment.");
    // The role stays Restocker while the definition belongs to a cashier, and the two must agree.
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Employees[0].DefinitionId = "employee.cashier"; }),
              "Invalid saved employment.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Employees[0].DailyWageCents = 0; }), "Missing saved employee wage.");
    // Level 3 needs 1000 experience and the save has 0. Level 0, checked last, fails with a
    // different message.
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Employees[0].Level = 3; }),
              "Employee growth is outside the configured progression.");
    // A ledger must belong to an employee in the same save.
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.WorkLedgers = {{"employee.9", 5, 0, {}}}; }),
              "Invalid employee work ledger.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.WorkLedgers = {{"employee.1", 5, 0, {std::string(63, 'a')}}}; }),
              "Invalid employee work ledger.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) {
                  s.WorkLedgers = {{"employee.1", 5, 0, {std::string(64, 'a'), std::string(64, 'a')}}};
              }),
              "Invalid employee work ledger.");
    EXPECT_EQ(message([](EmployeeStoreSave& s) { s.Employees[0].Level = 0; }), "Invalid employee growth.");
}

// An older save is still accepted, and what it lacks is filled in on restore: it sets neither a
// trial deadline nor trial usage, yet both are present afterwards. The revision stays 0, so this
// does not count as a roster change.
TEST(EmployeeSave, VersionFourRebuildsTrialsAndDeadlines) {
    Store store;
    EmployeeStoreSave save;
    save.Version = 4;
    save.NextNumber = 2;
    auto trial = Saved(1, EmployeeRole::Cashier, "employee.cashier");
    trial.CouponTrial = true;
    // A coupon trial may have zero pay and wage, although a zero wage is rejected for the ordinary
    // employee in the previous test.
    trial.PaidCents = trial.DailyWageCents = 0;
    save.Employees = {trial};
    store.Restore(save);
    const auto roster = store.Employees.Capture();
    EXPECT_EQ(roster.Employees[0].TrialUntilUtc, 1);
    ASSERT_EQ(roster.TrialUsage.size(), 1u);
    EXPECT_EQ(roster.TrialUsage[0].BusinessDay, 1);
    EXPECT_EQ(roster.Revision, 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
