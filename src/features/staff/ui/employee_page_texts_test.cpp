/*
 * Checks the staff page's texts by exact string, so a change in wording, spacing or rounding fails
 * here. The employees, rules and growth table come from the fixture's builders, and each test
 * changes just the fields its case depends on. Server times are small made-up millisecond values,
 * chosen so that the remaining time can be worked out by hand. Hire reasons that come from the
 * shared rules are only checked for being present, not for their wording.
 */
#include "features/staff/ui/employee_page_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/staff/ui/staff_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {
namespace {

using Shared::EmployeeRole;
using Shared::EmployeeState;
using Testing::Growth;
using Testing::Member;
using Testing::Rule;

TEST(EmployeePageTexts, MoneySecondsAndTrialTimes) {
    EXPECT_EQ(EmployeePageTexts::Yuan(150000), "1500");
    EXPECT_EQ(EmployeePageTexts::Yuan(12340), "123.4");
    EXPECT_EQ(EmployeePageTexts::Yuan(12345), "123.45");
    EXPECT_EQ(EmployeePageTexts::Yuan(5), "0.05");
    // A tie at the third decimal: 125.5 hundredths round up to 126.
    EXPECT_EQ(EmployeePageTexts::Seconds(1255), "1.26");
    EXPECT_EQ(EmployeePageTexts::Seconds(1000), "1");

    auto trial = Member(EmployeeRole::Cashier);
    trial.CouponTrial = true;
    trial.TrialUntilUtc = 200'000;
    // 61.2 seconds are left and count as 62, which pins the rounding up. The next case is a whole
    // 125 seconds and must not gain one.
    EXPECT_EQ(EmployeePageTexts::RemainingTrialTime(trial, 200'000 - 61'200), "01:02");
    EXPECT_EQ(EmployeePageTexts::RemainingTrialTime(trial, 200'000 - 125'000), "02:05");
    EXPECT_EQ(EmployeePageTexts::RemainingTrialTime(trial, 0), "同步中");
    // Server time equal to the end already counts as over.
    EXPECT_EQ(EmployeePageTexts::RemainingTrialTime(trial, 200'000), "交接中");
}

TEST(EmployeePageTexts, RecruitmentCardsCaptionsAndBlockReasons) {
    const auto restocker = Rule(EmployeeRole::Restocker, "employee.restocker", 5);
    // One employee is in place, so the card shows the first additional level, 4, instead of the
    // basic level 5. Store level 9 reaches it.
    auto card = EmployeePageTexts::Card(restocker, 1, 3, 9, true);
    EXPECT_EQ(card.Wage, "日工资  ¥123.4");
    EXPECT_EQ(card.Level, "商店 Lv.4 · 已达标");
    EXPECT_EQ(card.Count, "在职 1 / 3");
    EXPECT_EQ(EmployeePageTexts::Card(restocker, 3, 3, 3, true).Level, "商店 Lv.5");  // the list is used up
    // Level 9 would be enough, but without readiness the syncing note takes its place.
    EXPECT_EQ(EmployeePageTexts::Card(restocker, 0, 3, 9, false).Level, "商店 Lv.5 · 同步中");

    const auto locked = EmployeePageTexts::HireCaption(restocker, true, 3);
    EXPECT_EQ(locked.Caption, "店铺 Lv.5 解锁");
    EXPECT_FALSE(locked.Unlocked);
    // Neither an unknown level nor an unready one may lock the caption, even though level 3 is
    // below the required 5.
    EXPECT_EQ(EmployeePageTexts::HireCaption(restocker, true, std::nullopt).Caption, "招聘");
    EXPECT_EQ(EmployeePageTexts::HireCaption(restocker, false, 3).Caption, "招聘");
    EXPECT_EQ(EmployeePageTexts::TrialLabel(2, false), "2 试用");
    EXPECT_EQ(EmployeePageTexts::TrialLabel(2, true), "今日已用");

    // Eight slots are the highest accepted count, and the missing balance skips the money check.
    EXPECT_EQ(EmployeePageTexts::HireBlockReason(restocker, 0, 8, true, 9, std::nullopt), "");
    EXPECT_EQ(EmployeePageTexts::HireBlockReason(restocker, 0, 9, true, 9, 100), "正在同步店铺等级");  // 9 slots
    EXPECT_EQ(EmployeePageTexts::HireBlockReason(restocker, 0, 8, false, 9, 100), "正在同步店铺等级");
    // One cent short of the price blocks the hire; the exact price in the next case passes.
    EXPECT_EQ(EmployeePageTexts::HireBlockReason(restocker, 0, 8, true, 9, 149999), "资金不足");
    EXPECT_EQ(EmployeePageTexts::HireBlockReason(restocker, 0, 8, true, 9, 150000), "");
    EXPECT_NE(EmployeePageTexts::HireBlockReason(restocker, 0, 8, true, 3, 150000), "");  // store level too low
    EXPECT_NE(EmployeePageTexts::HireBlockReason(Rule(EmployeeRole::Picker, "p"), 0, 8, true, 9, 150000), "");
}

TEST(EmployeePageTexts, StaffRowsByRoleTrialAndGrowth) {
    const auto growth = Growth();
    auto cashier = Member(EmployeeRole::Cashier);
    cashier.Experience = 40;
    // Server time 1 is the smallest that counts as known. It has no effect on this row, which has
    // no trial.
    auto row = EmployeePageTexts::Row(cashier, true, &growth, 1);
    EXPECT_EQ(row.Name, "小美");
    EXPECT_EQ(row.Details,
              std::string(Shared::EmployeeIdentityRules::RoleName(EmployeeRole::Cashier)) + " · 日工资 ¥123.4");
    EXPECT_EQ(row.Status, "待岗");
    EXPECT_EQ(row.PauseText, "暂停工作");
    EXPECT_EQ(row.Growth, "Lv.1 · 经验 40/100");
    EXPECT_EQ(row.TrainingCaption, "培训");
    EXPECT_TRUE(row.TrainingShown && row.TrainingEnabled && row.ButtonsEnabled);

    // Level 3 is the top of the fixture's growth table for this role. Without a table, the next
    // case shows bare experience and claims no maximum.
    EXPECT_EQ(EmployeePageTexts::Row(Member(EmployeeRole::Cashier, 3), true, &growth, 1).Growth, "Lv.3 · 已满级");
    EXPECT_EQ(EmployeePageTexts::Row(cashier, true, nullptr, 1).Growth, "Lv.1 · 经验 40");

    auto overlay = cashier;
    overlay.TrialOverrideLevel = 3;
    overlay.TrialOverrideUntilUtc = 10'000;
    // 10000 - 5000 leaves 5 seconds. The row keeps the employee's own Lv.1 next to the substitute
    // Lv.3.
    row = EmployeePageTexts::Row(overlay, true, &growth, 5'000);
    EXPECT_EQ(row.Growth, "Lv.1 · Lv.3代班 00:05");
    EXPECT_EQ(row.TrainingCaption, "详情");

    auto leaving = cashier;
    leaving.DismissRequested = true;
    leaving.Paused = true;
    row = EmployeePageTexts::Row(leaving, true, &growth, 1);
    EXPECT_EQ(row.Status, "交接中");
    EXPECT_EQ(row.PauseText, "继续工作");
    // Both flags must be off, although the page itself is enabled.
    EXPECT_FALSE(row.ButtonsEnabled || row.TrainingEnabled);

    auto guard = Member(EmployeeRole::Security);
    row = EmployeePageTexts::Row(guard, true, &growth, 1);
    EXPECT_FALSE(row.GrowthShown || row.TrainingShown);
    guard.CouponTrial = true;
    // With server time 1 exactly 61000 ms remain, so rounding up adds nothing and the text is
    // "01:01".
    guard.TrialUntilUtc = 61'001;
    row = EmployeePageTexts::Row(guard, true, &growth, 1);
    EXPECT_TRUE(row.GrowthShown);
    EXPECT_EQ(row.Growth, "01:01");
    EXPECT_EQ(row.Details,
              std::string(Shared::EmployeeIdentityRules::RoleName(EmployeeRole::Security)) + " · 限时试用");
}

TEST(EmployeePageTexts, DismissQuestionWagesAndTab) {
    auto e = Member(EmployeeRole::Cashier);
    // Half of 1000 cents is 500 cents, shown as 5 yuan.
    e.PaidCents = 1000;
    e.RefundPercent = 50;
    EXPECT_EQ(EmployeePageTexts::DismissQuestion(e), "解雇 小美？\n退还 ¥5");
    // Half a cent is not a whole cent, so the question has no refund line.
    e.PaidCents = 1;
    EXPECT_EQ(EmployeePageTexts::DismissQuestion(e), "解雇 小美？");
    auto leaving = e;
    leaving.DismissRequested = true;
    // Two wages of 12340 cents make 24680; the third employee is leaving and is not counted.
    EXPECT_EQ(EmployeePageTexts::DailyWages({e, e, leaving}), "日工资合计  ¥246.8");
    EXPECT_EQ(EmployeePageTexts::StaffTab(3), "在职 · 3");
}

TEST(EmployeeTrainingTexts, NextLevelMaximumOverlayAndCouponTrial) {
    const auto growth = Growth();
    auto e = Member(EmployeeRole::Cashier);
    e.Experience = 120;
    auto t = EmployeePageTexts::Training(e, growth, 4, false, "经验不足", 1);
    EXPECT_EQ(t.CurrentHeading, "当前  Lv.1");
    EXPECT_EQ(t.Current, "扫码 1 秒/件\n付款 1.26 秒/步\n移动 1.6 米/秒");
    EXPECT_EQ(t.NextHeading, "下一等级  Lv.2");
    EXPECT_EQ(t.Requirements, "经验 120 / 100\n店铺等级 4 / 3");
    EXPECT_EQ(t.Price, "培训  ¥500");
    EXPECT_EQ(t.Reason, "经验不足");
    // Training stays enabled although a reason is given: the text informs and does not lock the
    // button.
    EXPECT_TRUE(t.TrainEnabled);
    // A pending request replaces the price and disables the button in the next case, while the
    // employee is otherwise unchanged.
    EXPECT_EQ(EmployeePageTexts::Training(e, growth, 4, true, "x", 1).Price, "正在确认…");
    EXPECT_FALSE(EmployeePageTexts::Training(e, growth, 4, true, "x", 1).TrainEnabled);

    t = EmployeePageTexts::Training(Member(EmployeeRole::Cashier, 3), growth, 4, false, "", 1);
    EXPECT_EQ(t.Next, "已满级");
    EXPECT_EQ(t.Price, "已满级");
    EXPECT_EQ(t.NextHeading, "");
    EXPECT_FALSE(t.TrainEnabled);

    auto overlay = e;
    overlay.TrialOverrideLevel = 3;
    overlay.TrialOverrideUntilUtc = 10'000;
    t = EmployeePageTexts::Training(overlay, growth, 4, false, "", 5'000);
    // The heading follows the substitute level, while the next two texts must still name the
    // employee's own Lv.1.
    EXPECT_EQ(t.CurrentHeading, "当前  Lv.3");
    EXPECT_EQ(t.Next, "代班结束后恢复 Lv.1");
    EXPECT_EQ(t.Price, "代班中");
    EXPECT_EQ(t.Requirements, "原员工 Lv.1 · 经验 120\n代班中 · 00:05");
    EXPECT_FALSE(t.TrainEnabled);

    auto coupon = e;
    coupon.CouponTrial = true;
    // Server time 0 shows that the countdown falls back to the syncing text inside the panel too.
    t = EmployeePageTexts::Training(coupon, growth, 4, false, "", 0);
    EXPECT_EQ(t.Requirements, "限时试用 · 不参与培养");
    EXPECT_EQ(t.Price, "限时试用");
    EXPECT_EQ(t.Next, "限时试用 · 同步中");

    EXPECT_EQ(EmployeePageTexts::Effects(EmployeeRole::Security, growth.Find(EmployeeRole::Security, 1)),
              "巡逻 1.5 米/秒\n追赶 4 米/秒\n侦测 8 米\n吠叫前摇 1 秒\n咬击动作 1 秒\n巡逻停留 1 秒");
    // A missing level gives the syncing text before the role is looked at.
    EXPECT_EQ(EmployeePageTexts::Effects(EmployeeRole::Picker, std::nullopt), "正在同步培训资料");
    EXPECT_EQ(EmployeePageTexts::ExtraTrainingLabel(""), "加训 +100经验");
    EXPECT_EQ(EmployeePageTexts::ExtraTrainingLabel("今日已加训"), "今日已加训");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
