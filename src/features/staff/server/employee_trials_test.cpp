/*
 * Checks how trials and coupon hires are quoted, planned and ended, without running the scheduler.
 * TrialStore holds the day, store level and time as plain fields that the runtime reads through
 * callbacks, so a test moves time by changing a field. The usual path is to take a quote, pass its
 * values back to a Plan method, commit the accepted plan and look at a captured roster. Refusals
 * are told apart by their exact detail text, which also pins the order of the checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/staff/server/employee_authority.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeState;
using Shared::EmployeeTrialMode;

// TryPath reports success but leaves the corners untouched, which is enough here because no test
// makes an employee walk.
class OpenWorld final : public IEmployeeWorld {
public:
    bool Ready() const override { return true; }
    bool TrySpawn(EmployeePoint& point) const override {
        point = {};
        return true;
    }
    bool TryPath(const EmployeePoint&, const EmployeePoint&, std::vector<EmployeePoint>&) const override { return true; }
    bool CanWalk(const EmployeePoint&, const EmployeePoint&) const override { return true; }
};

// Numbers rise with the level so that results reveal which level was applied: speeds are 1500,
// 1600 and 1700 for levels 1 to 3, and the experience needed is 0, 100 and 200.
Shared::EmployeeTrainingLevelData Level(std::int32_t level, std::int32_t storeLevel) {
    Shared::EmployeeTrainingLevelData l;
    l.Level = level;
    l.RequiredStoreLevel = storeLevel;
    l.RequiredExperience = (level - 1) * 100;
    l.TrainingPriceCents = level == 1 ? 0 : 500;
    l.WalkSpeedMillimetersPerSecond = 1400 + 100 * level;
    l.ScanMilliseconds = l.PaymentMilliseconds = l.RestockMilliseconds = l.CleanMilliseconds = l.PickMilliseconds =
        1000;
    return l;
}

Shared::EmployeeRuleData Row(EmployeeRole role, std::string id, std::int32_t requiredLevel = 1) {
    Shared::EmployeeRuleData row;
    row.DefinitionId = std::move(id);
    row.Role = static_cast<std::int32_t>(role);
    row.HirePriceCents = 1000;
    row.DailyWageCents = 200;
    row.RequiredLevel = requiredLevel;
    row.RefundPercent = 50;
    row.AdditionalHireLevels = {1, 1, 1};
    row.MaximumCount = 4;
    row.WalkSpeedMillimetersPerSecond = 1500;
    row.ScanMilliseconds = row.PaymentMilliseconds = row.RestockMilliseconds = 1000;
    row.RetryMilliseconds = 500;
    row.CleanMilliseconds = 1000;
    // Level 3 needs store level 3 or the role's own level, whichever is higher. With the store at
    // 4, a cashier can reach level 3 while the cleaner, which needs 8, stays locked.
    row.TrainingLevels = {Level(1, requiredLevel), Level(2, requiredLevel), Level(3, std::max(requiredLevel, 3))};
    row.TrialCouponCost = 2;
    row.TrialSeconds = 600;
    return row;
}

Shared::EmployeeGrowthRuleData Growth() {
    Shared::EmployeeGrowthRuleData d;
    d.DailyExperienceCap = 100;
    d.ScanExperience = d.CheckoutExperience = d.RestockExperience = d.CleanExperience = 1;
    d.OrderDeliveryExperience = d.OrderPackExperience = d.CatchThiefExperience = 1;
    d.GuardDutyIntervalMilliseconds = d.GuardDutyExperience = 1;
    d.GuardDutyDailyExperienceCap = 1;
    return d;
}

struct TrialStore {
    TrialStore() {
        // The callbacks capture this, so a TrialStore must stay where it was built; a copy would
        // still read the fields of the first one.
        Employees.ConfigureGrowth(Growth(), [this] { return Day; });
        Employees.CashierTrialUtcNow = [this] { return Now; };
    }
    void Commit(const AuthorityCommandPlan& plan) {
        // ASSERT_TRUE returns from this helper alone. A refused plan is logged with its detail and
        // not committed, but the calling test carries on.
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        plan.Commit()();
    }
    std::int32_t Day = 5;
    std::int32_t StoreLevel = 4;
    std::int64_t Now = 1000000;
    Economy::Server::EconomyAuthorityRuntime Economy;
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker"),
                                        Row(EmployeeRole::Cleaner, "employee.cleaner", 8),
                                        Row(EmployeeRole::Picker, "employee.picker")},
                                       std::make_shared<OpenWorld>(),
                                       [this] { return &Economy; },
                                       {},
                                       {},
                                       [this] { return StoreLevel; }};
};

TEST(EmployeeTrials, CouponHires) {
    TrialStore store;
    store.Commit(store.Employees.PlanCouponHire(EmployeeRole::Picker, false));
    const auto picker = store.Employees.Capture().Employees[0];
    EXPECT_EQ(picker.PaidCents, 0);
    EXPECT_EQ(picker.DailyWageCents, 200);
    EXPECT_FALSE(picker.CouponTrial);
    // Picker has a rule, so this gets past the role check and fails on the trial flag. Security
    // has no row and is stopped one check earlier.
    EXPECT_EQ(store.Employees.PlanCouponHire(EmployeeRole::Picker, true).Detail(), "该岗位不支持试用");
    EXPECT_EQ(store.Employees.PlanCouponHire(EmployeeRole::Security, false).Detail(), "岗位尚未开放");
    // Three more hires make four, the MaximumCount of the row, so the next one finds the role
    // full.
    for (int i = 0; i < 3; ++i) {
        store.Commit(store.Employees.PlanCouponHire(EmployeeRole::Picker, false));
    }
    EXPECT_EQ(store.Employees.PlanCouponHire(EmployeeRole::Picker, false).Detail(), "该岗位名额已满");
}

TEST(EmployeeTrials, CashierTrialHiresThenIsBlockedWhileOnTrial) {
    TrialStore store;
    // An end equal to the present time already counts as expired, and this is checked before the
    // quote is compared.
    EXPECT_EQ(store.Employees.PlanCashierTrial("", 0, 3, store.Now).Detail(), "试用信息已过期，请重试");
    const auto quote = store.Employees.QuoteCashierTrial();
    ASSERT_EQ(quote.Mode, EmployeeTrialMode::Hire);
    // The store is at level 4 and training level 3 asks for 3, so the highest level is on offer.
    EXPECT_EQ(quote.TrialLevel, 3);
    // The time is valid here, but the caller expects level 2 where the quote says 3.
    EXPECT_EQ(store.Employees.PlanCashierTrial("", 0, 2, store.Now + 60000).Detail(),
              "试用对象或等级已更新，请重新查看");
    // The empty target and level 0 match a quote that hires someone new instead of raising a
    // cashier.
    store.Commit(store.Employees.PlanCashierTrial("", 0, 3, store.Now + 60000));
    const auto trial = store.Employees.Capture().Employees[0];
    EXPECT_TRUE(trial.CouponTrial);
    EXPECT_EQ(trial.Level, 3);
    // The end time passed to the plan is not kept on the employee, which is why the hook decides
    // below.
    EXPECT_EQ(trial.TrialUntilUtc, 0);
    EXPECT_EQ(trial.SpeedMillimetersPerSecond, 1700);
    EXPECT_EQ(store.Employees.QuoteCashierTrial().BlockReason, "已有试用员工");

    // Without a deadline the trial cashier lasts while the benefit is active, and ends without the hook.
    EXPECT_TRUE(store.Employees.CouponTrialExpired(trial));
    bool active = true;
    // The hook reads the local by reference, so changing active changes the next answer.
    store.Employees.CashierTrialActive = [&active] { return active; };
    EXPECT_FALSE(store.Employees.CouponTrialExpired(trial));
    active = false;
    EXPECT_TRUE(store.Employees.CouponTrialExpired(trial));
}

TEST(EmployeeTrials, CashierTrialRaisesAWorkingCashier) {
    // Four cashiers fill the role; the one below the trial level is raised.
    Shared::EmployeeStoreSave save;
    TrialStore raised;
    // The next free number has to lie past the four restored ids, 1 to 4.
    save.NextNumber = 5;
    for (int i = 1; i <= 4; ++i) {
        EmployeeState e;
        e.Id = "employee." + std::to_string(i);
        e.DefinitionId = "employee.cashier";
        e.Role = EmployeeRole::Cashier;
        e.DailyWageCents = 200;
        e.SpeedMillimetersPerSecond = 1500;
        // Experience matches the level table: level 2 needs 100 and level 1 needs 0.
        e.Level = i == 4 ? 1 : 2;
        e.Experience = i == 4 ? 0 : 100;
        save.Employees.push_back(e);
    }
    raised.Employees.RestoreBeforeActivation(save, 0, 1);
    const auto quote = raised.Employees.QuoteCashierTrial();
    // Four cashiers reach MaximumCount, so there is no room for a trial hire and the quote turns
    // to raising one.
    ASSERT_EQ(quote.Mode, EmployeeTrialMode::Overlay);
    EXPECT_EQ(quote.TargetEmployeeId, "employee.4");
    raised.Commit(raised.Employees.PlanCashierTrial("employee.4", 1, 3, raised.Now + 60000));
    const auto target = raised.Employees.Capture().Employees[3];
    EXPECT_EQ(target.TrialOverrideLevel, 3);
    EXPECT_EQ(target.TrialOverrideUntilUtc, raised.Now + 60000);
    EXPECT_EQ(raised.Employees.PlanCashierTrial("employee.4", 1, 3, raised.Now + 60000).Detail(), "已有试用员工");
    // The resolved profile shows the trial level, although the plan wrote only the override fields
    // and not Level.
    EXPECT_EQ(raised.Employees.ResolveProfile("employee.4")->Level, 3);

    EXPECT_FALSE(raised.Employees.TrialOverrideExpired(target));
    // Now equals the stored end exactly, which counts as expired.
    raised.Now += 60000;
    EXPECT_TRUE(raised.Employees.TrialOverrideExpired(target));
    raised.Employees.CashierTrialUtcNow = nullptr;  // a store restored without the advert service
    // Time goes back before the end, so the expiry that follows can come only from the missing
    // clock.
    raised.Now -= 60000;
    EXPECT_TRUE(raised.Employees.TrialOverrideExpired(target));
    // An end of 1 is long past, yet the missing clock is reported because that check comes first.
    EXPECT_EQ(raised.Employees.PlanCashierTrial("employee.4", 1, 3, 1).Detail(), "试用服务尚未就绪");
}

TEST(EmployeeTrials, CouponTrialOfALockedRole) {
    TrialStore store;
    // The cleaner needs store level 8 and the store has 4. This trial is meant for such a role, so
    // the quote is available.
    const auto quote = store.Employees.QuoteEmployeeTrial(EmployeeRole::Cleaner);
    ASSERT_TRUE(quote.Available()) << quote.BlockReason;
    // 599 seconds differs from the 600 in the row, and one mismatch is enough to refuse the plan.
    EXPECT_EQ(store.Employees.PlanEmployeeTrial(EmployeeRole::Cleaner, 5, 2, 599, store.Now).Detail(),
              "试用信息已更新，请重新查看");
    EXPECT_EQ(store.Employees.PlanEmployeeTrial(EmployeeRole::Cleaner, 5, 2, 600, 0).Detail(), "试用服务尚未就绪");
    store.Commit(store.Employees.PlanEmployeeTrial(EmployeeRole::Cleaner, 5, 2, 600, store.Now));
    const auto roster = store.Employees.Capture();
    const auto& cleaner = roster.Employees[0];
    // 600 seconds are added as 600000, giving 1600000.
    EXPECT_EQ(cleaner.TrialUntilUtc, store.Now + 600000);
    EXPECT_EQ(cleaner.Level, 1);
    // The use is recorded in the same commit as the hire, under business day 5.
    ASSERT_EQ(roster.TrialUsage.size(), 1u);
    EXPECT_EQ(roster.TrialUsage[0].Role, EmployeeRole::Cleaner);
    EXPECT_EQ(roster.TrialUsage[0].BusinessDay, 5);
    EXPECT_EQ(store.Employees.QuoteEmployeeTrial(EmployeeRole::Cleaner).BlockReason, "该岗位已有员工");
    EXPECT_FALSE(store.Employees.CouponTrialExpired(cleaner));
    // Reaches the deadline exactly; the trial is over at that moment, not one later.
    store.Now += 600000;
    EXPECT_TRUE(store.Employees.CouponTrialExpired(cleaner));
    // The cleaner is still on the roster, so this also shows that the unlocked role is reported
    // ahead of the existing employee.
    store.StoreLevel = 8;
    EXPECT_EQ(store.Employees.QuoteEmployeeTrial(EmployeeRole::Cleaner).BlockReason, "已解锁，请使用现金招聘");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
