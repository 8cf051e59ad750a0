/*
 * Runs the employee authority inside a real server entry with a real economy, replacing only the
 * world with a flat stub. Most tests build an EmployeeRoom, send JSON requests through its command
 * driver and compare the result, the committed events and the captured roster. The others
 * construct the authority directly, or call Plan and Change to hold a plan before it commits.
 * Prices, balances, speeds and revisions in the expectations follow from the small rule rows built
 * below, so changing a row changes the numbers in several tests.
 */
#include "features/staff/server/employee_authority.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Shared::EmployeeAction;
using Shared::EmployeeActivity;
using Shared::EmployeeRequest;
using Shared::EmployeeState;

// A flat floor: every point is walkable, paths are straight lines, the entrance is at the origin.
class FlatWorld final : public IEmployeeWorld, public IEmployeePlacementWorld, public IEmployeeCurbsideWorld {
public:
    // The tests flip this flag and the next one on a room in use, to make the world busy or close
    // the entrance between two commands.
    bool ReadyFlag = true;
    bool SpawnOpen = true;
    int Releases = 0;

    bool Ready() const override { return ReadyFlag; }
    // Writes the origin even when it answers false, so a refusal depends on the returned flag and
    // not on the point.
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return SpawnOpen;
    }
    // Gives a path of two corners, the start and the end, with no obstacle between them.
    bool TryPath(const EmployeePoint& from, const EmployeePoint& to, std::vector<EmployeePoint>& corners) const override {
        corners = {from, to};
        return true;
    }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
    bool TryStandingPoint(const EmployeePoint& desired, EmployeePoint& point) const override {
        point = desired;
        return true;
    }
    // Accepts without events, so releasing an order adds nothing to a plan; the count shows how
    // often it was asked.
    AuthorityCommandPlan ReleaseOrder(std::string_view) override {
        ++Releases;
        return AuthorityCommandPlan::AcceptNoChange();
    }
};

// The speed grows with the level: level 1 gives 1400 + 100 = 1500, equal to the walk speed in Row,
// and level 2 gives 1600. A new employee therefore moves at 1500 with or without growth
// configured.
Shared::EmployeeTrainingLevelData Level(std::int32_t level, std::int32_t experience, std::int32_t price) {
    Shared::EmployeeTrainingLevelData l;
    l.Level = level;
    l.RequiredStoreLevel = 1;
    l.RequiredExperience = experience;
    l.TrainingPriceCents = price;
    l.WalkSpeedMillimetersPerSecond = 1400 + 100 * level;
    l.ScanMilliseconds = l.PaymentMilliseconds = l.RestockMilliseconds = l.CleanMilliseconds = l.PickMilliseconds =
        1000;
    return l;
}

// A valid row whose amounts the tests rely on: a hire costs 1000, a day's wage is 200, and
// training to level 2 needs 100 experience and costs 500.
EmployeeRuleData Row(EmployeeRole role, std::string id) {
    EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    // The level needed here and for additional hires is 1, which is also what StoreLevel() answers
    // when no store level function is passed, so the store level does not stop a hire in these
    // tests.
    row.RequiredLevel = 1;
    row.RefundPercent = 50;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    row.CleanMilliseconds = 1000;
    row.TrainingLevels = {Level(1, 0, 0), Level(2, 100, 500)};
    return row;
}

// Leaves the Cleaner out on purpose: one test hires a role that has no row, and another adds a
// cleaner row with a bad duration.
std::vector<EmployeeRuleData> Rows() {
    return {Row(EmployeeRole::Cashier, "employee.cashier"), Row(EmployeeRole::Restocker, "employee.restocker"),
            Row(EmployeeRole::Picker, "employee.picker")};
}

// Small positive values that ConfigureGrowth accepts; the tests check only that growth is
// configured, not how much a task earns.
Shared::EmployeeGrowthRuleData Growth() {
    Shared::EmployeeGrowthRuleData d;
    d.DailyExperienceCap = 100;
    d.ScanExperience = d.CheckoutExperience = d.RestockExperience = d.CleanExperience = 1;
    d.OrderDeliveryExperience = d.OrderPackExperience = d.CatchThiefExperience = 1;
    d.GuardDutyIntervalMilliseconds = d.GuardDutyExperience = 1;
    d.GuardDutyDailyExperienceCap = 1;
    return d;
}

// Builds a request the authority can read, so a test that wants a bad field reads the text back,
// changes that field and writes it again.
std::string Payload(EmployeeAction action, EmployeeRole role = EmployeeRole::Cashier, std::string employeeId = {},
                    std::string name = {}) {
    // The counter lives as long as the process, so requests built by different tests also differ
    // in id. The format pads it to 32 hexadecimal digits without dashes, and the buffer has one
    // more byte for the terminator.
    static int serial = 0;
    char id[33];
    std::snprintf(id, sizeof id, "%032x", ++serial);
    EmployeeRequest request;
    request.RequestId = id;
    request.Action = action;
    request.Role = role;
    request.EmployeeId = std::move(employeeId);
    request.Name = std::move(name);
    return Json::Write(request);
}

// One store with a host-side economy and roster and two ready players, "p1" and "guest". Neither
// player has a special right until a test sets a check.
struct EmployeeRoom {
    EmployeeRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        // Records who did what and hands the plan back unchanged, so the notices can be checked
        // without adding events to the commits.
        Employees.OperationNotice = [this](const AuthorityCommandPlan& plan, std::string_view sender,
                                           std::string_view text) -> std::optional<AuthorityCommandPlan> {
            Notices.push_back(std::string(sender) + ":" + std::string(text));
            return plan;
        };
        _driver.Ready("p1");
        _driver.Ready("guest");
    }

    Pellowick::Server::Testing::AuthorityCommandOutcome Send(std::string payload, const std::string& player = "p1") {
        return _driver.Send(player, Shared::EmployeeWire::Command, Shared::EmployeeWire::Schema, std::move(payload));
    }
    Pellowick::Server::Testing::AuthorityCommandOutcome Tick() { return _driver.Tick(); }
    // Returns the reason so that callers can compare texts. It uses EXPECT because the ASSERT
    // macros of GoogleTest need a function that returns void.
    std::string Refusal(std::string payload, const std::string& player = "p1") {
        const auto outcome = Send(std::move(payload), player);
        EXPECT_FALSE(outcome.Accepted());
        return outcome.Result.Reason;
    }

    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    // Starts with 5000, so one hire leaves 4000 and one training leaves 4500.
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<FlatWorld> World = std::make_shared<FlatWorld>();
    // Declared after World because its constructor takes the pointer and raises on null. The
    // optional arguments are left out: no slot count, pose sink or store level.
    EmployeeAuthorityRuntime Employees{Rows(), World, [this] { return &Economy; }};
    std::vector<std::string> Notices;

private:
    Pellowick::Server::Testing::AuthorityCommandDriver _driver{Server};
};

// Flattens the events of all commits in order. An empty event pointer becomes 0, so it shows up as
// a mismatch instead of being dereferenced.
std::vector<std::uint16_t> EventTypes(const Pellowick::Server::Testing::AuthorityCommandOutcome& outcome) {
    std::vector<std::uint16_t> types;
    for (const auto& commit : outcome.Commits) {
        for (const auto& event : commit.Events) {
            types.push_back(event ? event->TypeId : 0);
        }
    }
    return types;
}

TEST(EmployeeAuthority, HireCommitsThePaymentAndTheRosterTogether) {
    EmployeeRoom room;
    const auto outcome = room.Send(Payload(EmployeeAction::Hire));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    ASSERT_EQ(outcome.Commits.size(), 1u);
    // The payment comes first and the roster last, in one commit, because Change puts the events
    // of the plan it folds in before its own event 350.
    EXPECT_EQ(EventTypes(outcome), (std::vector<std::uint16_t>{311, 350}));
    EXPECT_EQ(room.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 4000);

    const auto roster = room.Employees.Capture();
    ASSERT_EQ(roster.Employees.size(), 1u);
    const auto& hired = roster.Employees[0];
    // The id takes the roster's next number, 1, which then moves on to 2.
    EXPECT_EQ(hired.Id, "employee.1");
    EXPECT_EQ(hired.Activity, EmployeeActivity::Idle);
    EXPECT_EQ(hired.Reason, "待岗");
    EXPECT_EQ(hired.PaidCents, 1000);
    EXPECT_EQ(hired.SpeedMillimetersPerSecond, 1500);
    EXPECT_EQ(roster.NextNumber, 2);
    EXPECT_EQ(roster.Revision, 1u);
    // Hiring does not go through OperationNotice, unlike pause, resume and dismiss.
    EXPECT_TRUE(room.Notices.empty());

    Shared::EmployeeSnapshot published;
    // Index 1 is the roster event, after the payment. It equals the captured roster in full
    // because a new employee has no route to leave out.
    ASSERT_TRUE(Json::TryReadObject(*outcome.Commits[0].Events[1]->Payload, published));
    EXPECT_EQ(published, roster);

    // The second hire stands 1 m away on the +x side of the occupied entrance.
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Hire, EmployeeRole::Restocker)).Accepted());
    EXPECT_FLOAT_EQ(room.Employees.Capture().Employees[1].Position.X, 1.0f);
    // Two employees at 200 each.
    EXPECT_EQ(room.Employees.DailyWagesCents(), 400);
}

TEST(EmployeeAuthority, RefusalsInPriorityOrder) {
    EmployeeRoom room;
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Hire)).Accepted());
    // Starts from a valid request so that the id alone is wrong in the first refusal; the target
    // employee exists.
    std::string dashed = Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.1");
    EmployeeRequest request;
    ASSERT_TRUE(Json::TryReadObject(dashed, request));
    request.RequestId = "00000000-0000-0000-0000-000000000001";
    EXPECT_EQ(room.Refusal(Json::Write(request)), "员工操作无效。");
    // The id is valid again, so the next refusal comes from the action value, which is outside the
    // known actions.
    request.RequestId = std::string(32, 'a');
    request.Action = static_cast<EmployeeAction>(7);
    EXPECT_EQ(room.Refusal(Json::Write(request)), "员工操作无效。");
    EXPECT_EQ(room.Refusal("not json"), "员工操作无效。");
    // This is valid JSON but holds no request, and it gets the same text as unreadable input.
    EXPECT_EQ(room.Refusal("null"), "员工操作无效。");

    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.9")), "员工不存在。");
    // The picker has a row and is still refused by role, while the cleaner in the next check is
    // refused because it has no row.
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Hire, EmployeeRole::Picker)), "拣货员仅限在福利中使用广告券招聘");
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Hire, EmployeeRole::Cleaner)), "岗位不存在。");
    // The name is trimmed before it is measured, so three spaces count as empty.
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Rename, EmployeeRole::Cashier, "employee.1", "   ")),
              "请输入1–12个字的有效名字");
    // Neither growth nor a training check is set here, and the missing growth is reported first.
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Train, EmployeeRole::Cashier, "employee.1")), "员工培训尚未开放");

    // A closed entrance stops both a hire and a resume, each with its own text, but a pause still
    // goes through. The pause is needed so that there is someone to resume.
    room.World->SpawnOpen = false;
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Hire)), "员工入口不可到达。");
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.1")).Accepted());
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Resume, EmployeeRole::Cashier, "employee.1")), "店门口暂时无法到达。");
    room.World->SpawnOpen = true;

    room.World->ReadyFlag = false;
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Hire)), "员工任务正在处理，请稍后重试。");
    room.World->ReadyFlag = true;

    // The dismissed employee stays on the roster while leaving, so a resume finds it and gets the
    // leaving text instead of the one for an unknown employee. Its wage stops counting at once.
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Dismiss, EmployeeRole::Cashier, "employee.1")).Accepted());
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Resume, EmployeeRole::Cashier, "employee.1")),
              "员工正在归还货箱并离职。");
    EXPECT_EQ(room.Employees.DailyWagesCents(), 0);
}

TEST(EmployeeAuthority, ManagementRightGuardsHirePauseResumeAndDismissButNotRename) {
    EmployeeRoom room;
    room.Employees.SetManagementAuthorization([](std::string_view player) { return player == "p1"; });
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Hire)).Accepted());
    room.World->ReadyFlag = false;  // the right is checked before the busy check
    for (const auto action : {EmployeeAction::Hire, EmployeeAction::Pause, EmployeeAction::Resume,
                              EmployeeAction::Dismiss}) {
        // The guest gets the rights text although the world is busy. If the busy check ran first,
        // the reason would be the one for a task in progress.
        const auto outcome = room.Send(Payload(action, EmployeeRole::Cashier, "employee.1"), "guest");
        EXPECT_EQ(outcome.Rejection(), Commands::AuthorityCommandRejection::Conflict);
        EXPECT_EQ(outcome.Result.Reason, "需要房主开启管理权限") << static_cast<int>(action);
    }
    room.World->ReadyFlag = true;
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Rename, EmployeeRole::Cashier, "employee.1", "  Bob  "), "guest")
                    .Accepted());
    // The spaces around the name are removed before it is stored.
    EXPECT_EQ(room.Employees.Capture().Employees[0].CustomName, "Bob");
    // Still one employee, so the guest's refused hire and dismissal changed nothing.
    EXPECT_EQ(room.Employees.Capture().Employees.size(), 1u);
}

TEST(EmployeeAuthority, PauseResumeAndDismissStatesAndNotices) {
    EmployeeRoom room;
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Hire)).Accepted());
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.1")).Accepted());
    auto e = room.Employees.Capture().Employees[0];
    EXPECT_TRUE(e.Paused);
    EXPECT_EQ(e.Activity, EmployeeActivity::Paused);
    EXPECT_EQ(e.Reason, "已暂停");
    // The notice uses a display name although no custom name was given; the "p1:" prefix comes
    // from the room's hook.
    EXPECT_EQ(room.Notices, (std::vector<std::string>{"p1:暂停了收银员 Amy"}));

    // Pausing a paused employee is accepted and still publishes a roster, so the revision goes
    // from 2 to 3 (the hire made it 1), but it adds no second notice.
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.1")).Accepted());
    EXPECT_EQ(room.Employees.Capture().Revision, 3u);
    EXPECT_EQ(room.Notices.size(), 1u);

    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Resume, EmployeeRole::Cashier, "employee.1")).Accepted());
    e = room.Employees.Capture().Employees[0];
    EXPECT_FALSE(e.Paused);
    EXPECT_EQ(e.Activity, EmployeeActivity::Idle);
    EXPECT_EQ(e.Reason, "准备工作");
    EXPECT_EQ(room.Notices.back(), "p1:启用了收银员 Amy");

    // A dismissal also sets Paused and only marks the employee as leaving; it is still listed
    // right after the command.
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Dismiss, EmployeeRole::Cashier, "employee.1")).Accepted());
    e = room.Employees.Capture().Employees[0];
    EXPECT_TRUE(e.Paused);
    EXPECT_TRUE(e.DismissRequested);
    EXPECT_EQ(room.Notices.back(), "p1:解雇了收银员 Amy");
}

TEST(EmployeeAuthority, TrainingChecksAndStalePlans) {
    EmployeeRoom room;
    room.Employees.ConfigureGrowth(Growth(), [] { return 1; });
    EXPECT_THROW(room.Employees.ConfigureGrowth(Growth(), [] { return 1; }), Foundation::InvalidOperationError);
    ASSERT_TRUE(room.Send(Payload(EmployeeAction::Hire)).Accepted());
    EXPECT_EQ(room.Employees.Capture().Employees[0].SpeedMillimetersPerSecond, 1500);
    // With growth configured but no training check set, training is refused even for "p1".
    // Management differs: without a check, hiring was open to the same player.
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Train, EmployeeRole::Cashier, "employee.1")), "需要房主开启管理权限");
    room.Employees.SetTrainingAuthorization([](std::string_view) { return true; });
    // Past the rights check, the new employee has 0 experience and level 2 needs 100.
    EXPECT_EQ(room.Refusal(Payload(EmployeeAction::Train, EmployeeRole::Cashier, "employee.1")), "工作经验不足");
    ASSERT_TRUE(room.Employees.ResolveProfile("employee.1").has_value());
    EXPECT_EQ(room.Employees.ResolveProfile("employee.1")->Level, 1);

    // Plan is called directly because a command sent through the server would commit before the
    // next one is planned. Here both plans are made on the same revision.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p1";
    const auto first = room.Employees.Plan(context, Payload(EmployeeAction::Pause, EmployeeRole::Cashier, "employee.1"));
    const auto second = room.Employees.Plan(context, Payload(EmployeeAction::Rename, EmployeeRole::Cashier, "employee.1", "Zoe"));
    ASSERT_TRUE(first.Accepted());
    ASSERT_TRUE(second.Accepted());
    // Commit() returns the function and the second pair of brackets runs it. This raises the
    // revision, so the second plan is now based on an older one.
    first.Commit()();
    try {
        second.Commit()();
        FAIL() << "a second plan on the same revision committed";
    } catch (const Commands::AuthorityStalePlanError& error) {
        EXPECT_STREQ(error.what(), "Stale employee transaction.");
    }
    // The name is still empty, so the late rename was refused before it touched the roster.
    EXPECT_EQ(room.Employees.Capture().Employees[0].CustomName, "");
}

TEST(EmployeeAuthority, TrainingPaysAndRaisesTheLevelButNotTheExperience) {
    EmployeeRoom room;
    room.Employees.ConfigureGrowth(Growth(), [] { return 1; });
    room.Employees.SetTrainingAuthorization([](std::string_view) { return true; });
    // Restoring a save gives the employee its 100 experience directly, without simulating work.
    // The next number is 2 because "employee.1" is already taken.
    Shared::EmployeeStoreSave save;
    save.NextNumber = 2;
    EmployeeState e;
    e.Id = "employee.1";
    e.DefinitionId = "employee.cashier";
    e.Role = EmployeeRole::Cashier;
    e.DailyWageCents = 200;
    e.SpeedMillimetersPerSecond = 1500;
    e.Experience = 100;
    save.Employees = {e};
    room.Employees.RestoreBeforeActivation(save, 0, 1);

    auto request = Payload(EmployeeAction::Train, EmployeeRole::Cashier, "employee.1");
    EmployeeRequest stale;
    ASSERT_TRUE(Json::TryReadObject(request, stale));
    // The request carries the level and price the player saw. A price of 400 against the real 500
    // is refused, so a player never pays a price other than the one shown.
    stale.ExpectedLevel = 1;
    stale.ExpectedPriceCents = 400;
    EXPECT_EQ(room.Refusal(Json::Write(stale)), "培训信息已更新，请重新查看");
    // Only the price changes and the request id stays the same, so the earlier refusal does not
    // block the corrected request.
    stale.ExpectedPriceCents = 500;
    const auto outcome = room.Send(Json::Write(stale));
    ASSERT_TRUE(outcome.Accepted()) << outcome.Result.Reason;
    EXPECT_EQ(EventTypes(outcome), (std::vector<std::uint16_t>{311, 350}));
    EXPECT_EQ(room.Employees.Capture().Employees[0].Level, 2);
    // Experience is a threshold and not a currency: the 100 points are still there after training.
    EXPECT_EQ(room.Employees.Capture().Employees[0].Experience, 100);
    // 5000 - 500 = 4500, so the refused attempt cost nothing.
    EXPECT_EQ(room.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), 4500);
    EXPECT_EQ(room.Refusal(std::string(4097, ' ')), "员工操作无效。");
}

TEST(EmployeeAuthority, ConstructionAndRegistrationErrors) {
    auto world = std::make_shared<FlatWorld>();
    Economy::Server::EconomyAuthorityRuntime economy;
    const auto economyProvider = [&economy] { return &economy; };
    // Returns the error text, or an empty string when construction succeeds, so that each bad row
    // can be checked in one line.
    const auto message = [&](std::vector<EmployeeRuleData> rows) -> std::string {
        try {
            EmployeeAuthorityRuntime authority(std::move(rows), world, economyProvider);
            return "";
        } catch (const Foundation::ArgumentError& error) {
            return error.what();
        }
    };
    // The unchanged rows must pass first; otherwise the failures below could come from something
    // other than the one field each case alters.
    EXPECT_EQ(message(Rows()), "");
    auto wage = Rows();
    wage[0].DailyWageCents = 0;
    EXPECT_EQ(message(wage), "Invalid employee wage or recruitment level.");
    auto retry = Rows();
    retry[1].RetryMilliseconds = 99;
    EXPECT_EQ(message(retry), "Invalid employee rules.");
    auto cleaner = Rows();
    // The cleaning duration is tested on an added cleaner row, with 99 as the bad value; its other
    // fields are valid.
    cleaner.push_back(Row(EmployeeRole::Cleaner, "employee.cleaner"));
    cleaner.back().CleanMilliseconds = 99;
    EXPECT_EQ(message(cleaner), "Invalid employee cleaning duration.");
    EXPECT_EQ(message({Row(EmployeeRole::Cashier, "employee.cashier")}), "Both employee roles are required.");
    EXPECT_THROW(EmployeeAuthorityRuntime(Rows(), nullptr, economyProvider), Foundation::ArgumentNullError);
    EXPECT_THROW(EmployeeAuthorityRuntime(Rows(), world, {}), Foundation::ArgumentNullError);

    // The room's constructor has already registered the authority once, so this call is the
    // second.
    EmployeeRoom room;
    try {
        room.Employees.Register(room.Server);
        FAIL() << "registered twice";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Employees already registered");
    }
}

// Fills 20 employees with long texts and full routes, then sends the roster through a real commit
// to prove that the published form stays within the size limit.
TEST(EmployeeAuthority, PublishedRosterLeavesRoutesOutAndFitsOneCommit) {
    EmployeeRoom room;
    Shared::EmployeeSnapshot full;
    for (int i = 1; i <= 20; ++i) {
        EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = "employee.restocker";
        e.Role = EmployeeRole::Restocker;
        // Six emoji of four UTF-8 bytes each: 24 bytes, but 12 UTF-16 units.
        e.CustomName = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
        e.SpeedMillimetersPerSecond = 1500;
        e.Reason = std::string(80, 'r');
        for (auto* target : {&e.StationId, &e.BoxId, &e.ShelfId, &e.LaneId, &e.BinId, &e.LitterId, &e.SecondBoxId,
                             &e.SecondShelfId, &e.SecondLaneId}) {
            *target = std::string(100, 'x') + ".box." + std::to_string(i) + "." + std::to_string(target - &e.StationId);
        }
        // 64 corners is the longest path Move accepts, so 20 employees hold 1280 corners in total.
        for (int p = 0; p < 64; ++p) {
            e.Route.push_back({-9999.123f + p, 1.2345678f, 9999.876f - p});
        }
        full.Employees.push_back(std::move(e));
    }
    full.NextNumber = 21;
    // With no dependency the plan holds the roster event alone. Change leaves the routes out of
    // that event but keeps them in the roster that the commit stores.
    const auto plan = room.Employees.Change(full, nullptr);
    ASSERT_TRUE(plan.Accepted());
    ASSERT_EQ(plan.Events().size(), 1u);
    Shared::EmployeeSnapshot published;
    ASSERT_TRUE(Json::TryReadObject(*plan.Events()[0].Payload, published));
    EXPECT_TRUE(published.Employees[0].Route.empty());
    EXPECT_GT(Json::Write(full).size(), 65536u);  // with its routes the roster would not fit

    // Queueing does not commit; the plan runs in the tick below, and an oversized commit would
    // show there as a fault or a missing commit.
    room.Server.Commands().EnqueueSystemPlan("employees-1", plan);
    const auto outcome = room.Tick();
    EXPECT_FALSE(room.Server.Commands().IsFaulted());
    ASSERT_EQ(outcome.Commits.size(), 1u);
    EXPECT_EQ(room.Employees.Capture().Employees[0].Route.size(), 64u);  // the host keeps its routes
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
