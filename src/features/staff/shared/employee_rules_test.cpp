/*
 * Pins what the employee rules answer for hiring limits, identity, growth, training, work timings
 * and trial quotes, down to the message shown when an action is refused. The helpers build rule
 * tables and employees that are accepted as they stand; a test then changes what it needs and
 * expects one particular answer. The expected numbers are traced from the levels and prices in
 * Level and Row, so a change there moves results in several tests. Raised turns an expected
 * exception into its message, so refusals by exception compare as strings like the block reasons
 * do.
 */
#include "features/staff/shared/employee_hiring_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

// Walk speed rises and restock time falls with the level, so a result shows which level it came
// from: level 2 gives 1500 + 200 = 1700 and 2000 - 200 = 1800. The other timings do not change
// with the level.
EmployeeTrainingLevelData Level(std::int32_t level, std::int32_t storeLevel, std::int32_t experience,
                                std::int32_t price) {
    EmployeeTrainingLevelData l;
    l.Level = level;
    l.RequiredStoreLevel = storeLevel;
    l.RequiredExperience = experience;
    l.TrainingPriceCents = price;
    l.WalkSpeedMillimetersPerSecond = 1500 + 100 * level;
    l.ScanMilliseconds = 1000;
    l.PaymentMilliseconds = 1001;
    l.RestockMilliseconds = 2000 - 100 * level;
    l.CleanMilliseconds = 1500;
    l.PickMilliseconds = 700;
    l.DogWalkSpeed = 1.5f;
    l.DogRunSpeed = 4.0f;
    l.DogDetectionMeters = 8.0f;
    l.DogBarkMilliseconds = 1000;
    l.DogAttackMilliseconds = 1000;
    l.DogIdleMilliseconds = 1000;
    return l;
}

// The first hire opens at store level 1 and the additional ones at 5 and 10, which together make
// the maximum of 3. The timings are the same whatever the role, so role differences in the results
// come from the rules.
EmployeeRuleData Row(EmployeeRole role, std::string id) {
    EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = 1;
    row.RefundPercent = 50;
    row.AdditionalHireLevels = {5, 10};
    row.MaximumCount = 3;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = 1000;
    row.PaymentMilliseconds = 1000;
    row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    row.CleanMilliseconds = 1000;
    // Arguments are level, store level, experience and price. Level 1 is free and needs no
    // experience; above it the price must be positive and the experience must keep rising.
    row.TrainingLevels = {Level(1, 1, 0, 0), Level(2, 3, 100, 500), Level(3, 5, 200, 900)};
    row.TrialCouponCost = 2;
    row.TrialSeconds = 600;
    return row;
}

EmployeeGrowthRuleData Growth() {
    EmployeeGrowthRuleData d;
    d.DailyExperienceCap = 100;
    d.ScanExperience = 1;
    d.CheckoutExperience = 2;
    d.RestockExperience = 5;
    d.CleanExperience = 3;
    d.OrderDeliveryExperience = 4;
    d.OrderPackExperience = 6;
    d.CatchThiefExperience = 7;
    d.GuardDutyIntervalMilliseconds = 1000;
    d.GuardDutyExperience = 1;
    d.GuardDutyDailyExperienceCap = 100;
    return d;
}

// Tests edit these rows by index, so the order matters: 0 cashier, 1 restocker, 2 guard, 3 picker.
// The cleaner is left out, which lets a test ask for a role that has no rule.
std::vector<EmployeeRuleData> Rows() {
    return {Row(EmployeeRole::Cashier, "employee.cashier"), Row(EmployeeRole::Restocker, "employee.restocker"),
            Row(EmployeeRole::Security, "employee.guard"), Row(EmployeeRole::Picker, "employee.picker")};
}

EmployeeState Member(std::int64_t number, EmployeeRole role, std::int32_t level = 1) {
    EmployeeState e;
    e.Id = "employee." + std::to_string(number);
    e.Role = role;
    e.Level = level;
    return e;
}

// An empty result means nothing was thrown. An exception of another type is not caught here and
// makes the calling test fail.
template <class Error, class F>
std::string Raised(F&& f) {
    try {
        f();
        return "";
    } catch (const Error& error) {
        return error.what();
    }
}

TEST(EmployeeHiringRules, LimitsAndBlockReasons) {
    const auto rule = Row(EmployeeRole::Cashier, "employee.cashier");
    EXPECT_EQ(EmployeeHiringRules::RoleLimit(rule, 7, 8), 2);
    struct Case {
        std::int32_t storeLevel, slots, count;
        const char* reason;
    };
    // Columns are store level, slots, current count and expected reason. At store level 7 the
    // limit is 2, so a count of 1 passes and a count of 2 is told about level 10. One slot caps
    // the limit at 1 even at level 12. Slots of 9 or -1, store level 0 and a negative count are
    // answered as not ready, not clamped.
    const Case cases[] = {
        {7, 8, 1, ""},
        {7, 8, 2, "商店达到 Lv.10 后可招聘"},
        {12, 1, 1, "升级店铺可开放更多名额"},
        {12, 8, 3, "该岗位名额已满"},
        {12, 9, 0, "店铺员工名额尚未就绪"},
        {12, -1, 0, "店铺员工名额尚未就绪"},
        {0, 8, 0, "店铺员工名额尚未就绪"},
        {12, 8, -1, "店铺员工名额尚未就绪"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EmployeeHiringRules::BlockReason(rule, c.storeLevel, c.slots, c.count), c.reason)
            << c.storeLevel << "/" << c.slots << "/" << c.count;
    }
    EXPECT_EQ(EmployeeHiringRules::RoleLimit(rule, 12, 1), 1);
    EXPECT_EQ(EmployeeHiringRules::RoleLimit(rule, 12, 9), 0);
    auto high = rule;
    // With nobody hired yet, RequiredLevel is the gate and supplies the level in the message.
    high.RequiredLevel = 10;
    EXPECT_EQ(EmployeeHiringRules::BlockReason(high, 9, 8, 0), "商店达到 Lv.10 后可招聘");
    auto shortList = rule;  // fewer additional levels than employees: answered, never an out-of-range read
    shortList.AdditionalHireLevels = {5};
    // One listed level allows two hires while MaximumCount is still 3, so there is no next level
    // to name and the general upgrade message is given.
    EXPECT_EQ(EmployeeHiringRules::BlockReason(shortList, 12, 8, 2), "升级店铺可开放更多名额");
    EXPECT_EQ(EmployeeHiringRules::CashHireBlockReason(EmployeeRole::Picker), "拣货员仅限在福利中使用广告券招聘");
    EXPECT_EQ(EmployeeHiringRules::CashHireBlockReason(EmployeeRole::Cleaner), "");
}

TEST(EmployeeIdentityRules, NamesNumbersAndPools) {
    std::string name;
    EXPECT_TRUE(EmployeeIdentityRules::TryName("  Bob  ", name));
    EXPECT_EQ(name, "Bob");
    EXPECT_FALSE(EmployeeIdentityRules::TryName("    ", name));
    EXPECT_FALSE(EmployeeIdentityRules::TryName(std::string(49, 'a'), name));
    // Thirteen letters, one more than the twelve text elements IsValidStoredName accepts in a
    // roster.
    EXPECT_FALSE(EmployeeIdentityRules::TryName("abcdefghijklm", name));

    EXPECT_EQ(EmployeeIdentityRules::Number("employee.007"), 7);
    // In turn: a sign, zero, another prefix, no digits, and a value too large for 64 bits.
    for (const char* bad : {"employee.+7", "employee.0", "staff.7", "employee.", "employee.99999999999999999999"}) {
        EXPECT_EQ(Raised<Foundation::ArgumentError>([&] { EmployeeIdentityRules::Number(bad); }),
                  "Expected a stable employee ID.")
            << bad;
    }
    EXPECT_EQ(EmployeeIdentityRules::Name(Member(1, EmployeeRole::Cashier)), "Amy");
    EXPECT_EQ(EmployeeIdentityRules::Name(Member(13, EmployeeRole::Cashier)), "Amy");
    EXPECT_EQ(EmployeeIdentityRules::Name(Member(2, EmployeeRole::Picker)), "Tonny");
    EXPECT_EQ(EmployeeIdentityRules::Name(Member(9, EmployeeRole::Security)), "旺财");
    auto named = Member(3, EmployeeRole::Cleaner);
    named.CustomName = "小红";
    EXPECT_EQ(EmployeeIdentityRules::Name(named), "小红");
    EXPECT_EQ(EmployeeIdentityRules::Age(Member(1, EmployeeRole::Cashier)), 22);
    EXPECT_EQ(EmployeeIdentityRules::Age(Member(19, EmployeeRole::Cashier)), 40);
    // Ages run from 22 to 40 and start over: number 19 gives 22 + 18 = 40, number 20 gives 22
    // again.
    EXPECT_EQ(EmployeeIdentityRules::Age(Member(20, EmployeeRole::Cashier)), 22);
    EXPECT_EQ(EmployeeIdentityRules::Gender(EmployeeRole::Restocker), "男");
    EXPECT_EQ(EmployeeIdentityRules::Gender(EmployeeRole::Cleaner), "女");
    EXPECT_EQ(EmployeeIdentityRules::RoleName(static_cast<EmployeeRole>(9)), "补货员");
}

TEST(EmployeeGrowthRules, ConstructionChecks) {
    const auto message = [](std::vector<EmployeeRuleData> rows, EmployeeGrowthRuleData data) {
        return Raised<Foundation::ArgumentError>([&] { EmployeeGrowthRules rules(rows, data); });
    };
    EXPECT_EQ(message(Rows(), Growth()), "");
    auto cap = Growth();
    cap.GuardDutyDailyExperienceCap = 101;
    EXPECT_EQ(message(Rows(), cap), "Invalid employee growth rules.");
    auto rate = Growth();
    rate.OrderPackExperience = 0;
    EXPECT_EQ(message(Rows(), rate), "Invalid employee growth rules.");
    auto flat = Rows();
    // Level 2 needs 100 as well, and equal is refused: a level must need more experience than the
    // one below it.
    flat[1].TrainingLevels[2].RequiredExperience = 100;
    EXPECT_EQ(message(flat, Growth()), "Invalid employee training level: employee.restocker");
    auto free = Rows();
    free[0].TrainingLevels[1].TrainingPriceCents = 0;
    EXPECT_EQ(message(free, Growth()), "Invalid employee training level: employee.cashier");
    auto dog = Rows();
    dog[2].TrainingLevels[0].DogRunSpeed = 1.0f;
    EXPECT_EQ(message(dog, Growth()), "Invalid employee guard profile.");
    auto none = Rows();
    none[0].TrainingLevels.clear();
    EXPECT_EQ(message(none, Growth()), "Missing employee training levels.");
    EXPECT_EQ(message({}, Growth()), "Employee growth requires roles.");
    // A second row for the same role is refused; the wording is left open.
    EXPECT_NE(message({Rows()[0], Rows()[0]}, Growth()), "");
}

TEST(EmployeeGrowthRules, LevelsTrainingAndExperience) {
    const EmployeeGrowthRules rules(Rows(), Growth());
    // Guards stay at level 1 although their row lists three levels, in line with the refusal to
    // train them below.
    EXPECT_EQ(rules.MaxLevel(EmployeeRole::Security), 1);
    EXPECT_EQ(rules.MaxLevel(EmployeeRole::Cashier), 3);
    EXPECT_EQ(rules.MaximumExperience(EmployeeRole::Cashier), 200);
    // Store level 4 reaches level 2, which needs 3, but not level 3, which needs 5. Store level 0
    // reaches no level and still gives 1.
    EXPECT_EQ(rules.TrialLevelAtHire(EmployeeRole::Cashier, 4), 2);
    EXPECT_EQ(rules.TrialLevelAtHire(EmployeeRole::Cashier, 0), 1);
    EXPECT_FALSE(rules.Find(EmployeeRole::Cashier, 4).has_value());
    EXPECT_THROW(rules.MaxLevel(EmployeeRole::Cleaner), Foundation::ArgumentError);

    auto cashier = Member(1, EmployeeRole::Cashier);
    // Exactly what level 2 needs. Together with store level 3 and a balance of 500 this sits on
    // three limits at once, so 99, 2 or 499 is each enough for a refusal.
    cashier.Experience = 100;
    struct Case {
        const char* name;
        std::function<void(EmployeeState&)> edit;
        std::int32_t storeLevel;
        bool authorized;
        std::int64_t balance;
        const char* reason;
    };
    // The order of the checks is pinned too: the unauthorized employee is also on a coupon trial,
    // and the coupon employee is also leaving, yet the earlier reason is the one reported.
    const Case cases[] = {
        {"allowed", [](EmployeeState&) {}, 3, true, 500, ""},
        {"not authorized", [](EmployeeState& e) { e.CouponTrial = true; }, 3, false, 500, "需要房主开启管理权限"},
        {"guard", [](EmployeeState& e) { e.Role = EmployeeRole::Security; }, 3, true, 500, "保安无需培训"},
        {"coupon before dismissal",
         [](EmployeeState& e) {
             e.CouponTrial = true;
             e.DismissRequested = true;
         },
         3, true, 500, "试用员工不可培训"},
        {"raised level", [](EmployeeState& e) { e.TrialOverrideLevel = 3; }, 3, true, 500, "代班结束后可培训"},
        {"leaving", [](EmployeeState& e) { e.DismissRequested = true; }, 3, true, 500, "员工正在离职"},
        {"top level", [](EmployeeState& e) { e.Level = 3; }, 9, true, 5000, "员工已满级"},
        {"store level", [](EmployeeState&) {}, 2, true, 500, "商店达到 Lv.3 后可培训"},
        {"experience", [](EmployeeState& e) { e.Experience = 99; }, 3, true, 500, "工作经验不足"},
        {"money", [](EmployeeState&) {}, 3, true, 499, "资金不足"},
    };
    for (const auto& c : cases) {
        auto employee = cashier;
        c.edit(employee);
        EXPECT_EQ(rules.TrainingBlockReason(&employee, c.storeLevel, c.authorized, c.balance), c.reason) << c.name;
    }
    EXPECT_EQ(rules.TrainingBlockReason(nullptr, 3, true, 500), "员工不存在");
    EXPECT_EQ(rules.ExperiencePerUnit(EmployeeWorkKind::OrderPack), 6);
    EXPECT_EQ(EmployeeGrowthRules::WorkRole(EmployeeWorkKind::OrderDelivery), EmployeeRole::Picker);
    EXPECT_THROW(rules.ExperiencePerUnit(static_cast<EmployeeWorkKind>(8)), Foundation::ArgumentOutOfRangeError);
}

TEST(EmployeeWorkRules, DerivedTimingsAndServicePercent) {
    const auto picker = Row(EmployeeRole::Picker, "employee.picker");
    const auto derived = EmployeeWorkRules::Derive(picker, picker.TrainingLevels[1]);
    // A picker's RestockMilliseconds is filled from the level's PickMilliseconds, 700, while the
    // restocker below gets the level's restock time, 1800.
    EXPECT_EQ(derived.RestockMilliseconds, 700);
    EXPECT_EQ(derived.WalkSpeedMillimetersPerSecond, 1700);
    EXPECT_EQ(derived.HirePriceCents, picker.HirePriceCents);
    const auto restocker = Row(EmployeeRole::Restocker, "employee.restocker");
    EXPECT_EQ(EmployeeWorkRules::Derive(restocker, restocker.TrainingLevels[1]).RestockMilliseconds, 1800);

    const auto timed = EmployeeWorkRules::Derive(restocker, restocker.TrainingLevels[0]);
    const auto served = EmployeeWorkRules::ApplyService(timed, 90);
    EXPECT_EQ(served.ScanMilliseconds, 900);
    // 1001 * 90 / 100 is 900.9 and becomes 901; dropping the fraction would give 900.
    EXPECT_EQ(served.PaymentMilliseconds, 901);
    EXPECT_EQ(EmployeeWorkRules::ApplyService(timed, 100), timed);
    // Both values lie just outside 88 to 100. ApplyService refuses them, while ClampServicePercent
    // moves them to the nearer end.
    for (const std::int32_t bad : {87, 101}) {
        EXPECT_EQ(Raised<Foundation::InvalidOperationError>([&] { EmployeeWorkRules::ApplyService(timed, bad); }),
                  EmployeeWorkRules::InvalidServiceEffect);
    }
    EXPECT_EQ(EmployeeWorkRules::ClampServicePercent(87), 88);
    EXPECT_EQ(EmployeeWorkRules::ClampServicePercent(101), 100);
}

TEST(EmployeeTrialRules, CashierTrialQuote) {
    const EmployeeGrowthRules growth(Rows(), Growth());
    const auto rule = Row(EmployeeRole::Cashier, "employee.cashier");
    const auto hire = EmployeeTrialRules::Quote(&rule, &growth, 4, 8, {});
    EXPECT_EQ(hire.Mode, EmployeeTrialMode::Hire);
    EXPECT_EQ(hire.TrialLevel, 2);
    EXPECT_TRUE(hire.Available());

    // Two cashiers at store level 4: the second additional level (10) is not reached, so a working cashier is raised.
    const std::vector<EmployeeState> two = {Member(9, EmployeeRole::Cashier), Member(10, EmployeeRole::Cashier)};
    // Store level 6 allows two cashiers and reaches training level 3. Both candidates are at level
    // 1, and the target is employee.10, which comes first when the Ids are compared as text, not
    // as numbers.
    const auto overlay = EmployeeTrialRules::Quote(&rule, &growth, 6, 8, two);
    EXPECT_EQ(overlay.Mode, EmployeeTrialMode::Overlay);
    EXPECT_EQ(overlay.TargetEmployeeId, "employee.10");
    EXPECT_EQ(overlay.ExpectedEmployeeLevel, 1);
    EXPECT_EQ(overlay.TrialLevel, 3);

    const std::vector<EmployeeState> trained = {Member(1, EmployeeRole::Cashier, 3), Member(2, EmployeeRole::Cashier, 3)};
    EXPECT_EQ(EmployeeTrialRules::Quote(&rule, &growth, 6, 8, trained).BlockReason, "没有可提升的在岗收银员");
    auto onTrial = two;
    // One running trial blocks the quote, even though employee.10 could still be raised.
    onTrial[0].TrialOverrideLevel = 2;
    EXPECT_EQ(EmployeeTrialRules::Quote(&rule, &growth, 6, 8, onTrial).BlockReason, "已有试用员工");
    EXPECT_EQ(EmployeeTrialRules::Quote(nullptr, &growth, 6, 8, {}).BlockReason, "正在同步试用信息");
    const auto restocker = Row(EmployeeRole::Restocker, "employee.restocker");
    EXPECT_EQ(EmployeeTrialRules::Quote(&restocker, &growth, 6, 8, {}).BlockReason, "正在同步试用信息");
    EXPECT_EQ(EmployeeTrialRules::EffectiveLevel(onTrial[0]), 2);
}

TEST(EmployeeCouponTrialRules, QuoteBlockReasons) {
    auto cleaner = Row(EmployeeRole::Cleaner, "employee.cleaner");
    // A coupon trial is for a role the store has not unlocked: store level 3 is below 5 and
    // passes, while level 5 is sent to cash hiring.
    cleaner.RequiredLevel = 5;
    EmployeeSnapshot roster;
    EXPECT_TRUE(EmployeeCouponTrialRules::Quote(&cleaner, 3, 3, &roster, true).Available());
    EXPECT_EQ(EmployeeCouponTrialRules::Quote(&cleaner, 3, 3, &roster, false).BlockReason, "正在同步试用信息");
    EXPECT_EQ(EmployeeCouponTrialRules::Quote(&cleaner, 5, 3, &roster, true).BlockReason, "已解锁，请使用现金招聘");
    // The use is recorded for business day 3, so day 3 is blocked and day 4 is open again.
    roster.TrialUsage = {{EmployeeRole::Cleaner, 3}};
    EXPECT_EQ(EmployeeCouponTrialRules::Quote(&cleaner, 3, 3, &roster, true).BlockReason, "今日已试用");
    EXPECT_TRUE(EmployeeCouponTrialRules::Quote(&cleaner, 3, 4, &roster, true).Available());
    roster.Employees = {Member(1, EmployeeRole::Cleaner)};
    EXPECT_EQ(EmployeeCouponTrialRules::Quote(&cleaner, 3, 4, &roster, true).BlockReason, "该岗位已有员工");
    auto picker = Row(EmployeeRole::Picker, "employee.picker");
    // Store level 3 is below 5 here as well, so the refusal comes from the role and not from the
    // level.
    picker.RequiredLevel = 5;
    EXPECT_EQ(EmployeeCouponTrialRules::Quote(&picker, 3, 4, &roster, true).BlockReason, "该岗位不支持试用");

    const auto a = EmployeeCouponTrialRules::Quote(&cleaner, 3, 5, &roster, true);
    // Emptying the roster makes b and c available, while a keeps the answer it was given.
    roster.Employees.clear();
    const auto b = EmployeeCouponTrialRules::Quote(&cleaner, 3, 5, &roster, true);
    const auto c = EmployeeCouponTrialRules::Quote(&cleaner, 3, 5, &roster, true);
    EXPECT_FALSE(a.Matches(&b));  // a is blocked
    EXPECT_TRUE(b.Matches(&c));
    EXPECT_FALSE(b.Matches(nullptr));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Shared
