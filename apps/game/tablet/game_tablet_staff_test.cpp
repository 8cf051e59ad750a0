// Extra training's reasons, in the order the host checks them.

#include "tablet/game_tablet_staff.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Employees::Shared::EmployeeState;

// Each case starts from facts that allow extra training, changes a few of them and compares the
// reason returned. Several cases set two blockers at once, so they pin which one is reported first
// as well as the text itself.
TEST(ExtraTrainingBlockReasonTest, TheFirstReasonThatAppliesOrNone) {
    EmployeeState employee;
    employee.Id = "employee.1";
    employee.Level = 1;
    employee.Experience = 10;
    // Returns new facts on each call, so one case's changes can't leak into the next. The employee
    // is held by pointer and must outlive the facts.
    const auto open = [&employee] {
        ExtraTrainingFacts facts;
        facts.Open = true;
        facts.Employee = &employee;
        facts.MaximumExperience = 100;
        facts.MaximumLevel = 3;
        facts.Day = 4;
        facts.AllowanceDay = 4;
        facts.TrainingPerDay = 2;
        return facts;
    };
    // Each variant is a copy with one field changed, so only that field can account for the
    // refusal.
    EmployeeState trial = employee;
    trial.CouponTrial = true;
    EmployeeState overridden = employee;
    overridden.TrialOverrideLevel = 2;
    EmployeeState leaving = employee;
    leaving.DismissRequested = true;
    EmployeeState full = employee;
    full.Experience = 100;
    // Experience stays at 10 of 100 here, so the level alone, 3 of 3, has to give the
    // full-experience reason.
    EmployeeState top = employee;
    top.Level = 3;
    struct Case {
        const char* Name;
        std::function<void(ExtraTrainingFacts&)> Change;
        std::string Reason;
    };
    // The day cases turn on AllowanceDay 4: day 3 is refused, while on day 5 TrainedToday and a
    // used count of 2 out of 2 no longer block.
    const std::vector<Case> cases{
        {"possible", [](ExtraTrainingFacts&) {}, ""},
        {"the tree not open", [](ExtraTrainingFacts& f) { f.Open = false; f.CouponsBusy = true; }, "加训尚未开放"},
        {"coupons busy", [](ExtraTrainingFacts& f) { f.CouponsBusy = true; f.Employee = nullptr; }, "正在同步广告券"},
        {"not in the roster", [](ExtraTrainingFacts& f) { f.Employee = nullptr; }, "该员工当前不能加训"},
        {"on a coupon trial", [&](ExtraTrainingFacts& f) { f.Employee = &trial; }, "该员工当前不能加训"},
        {"a trial level", [&](ExtraTrainingFacts& f) { f.Employee = &overridden; }, "该员工当前不能加训"},
        {"asked to leave", [&](ExtraTrainingFacts& f) { f.Employee = &leaving; }, "该员工当前不能加训"},
        {"experience full", [&](ExtraTrainingFacts& f) { f.Employee = &full; f.Day = 1; }, "员工经验已满"},
        {"top level", [&](ExtraTrainingFacts& f) { f.Employee = &top; }, "员工经验已满"},
        {"before the allowance day", [](ExtraTrainingFacts& f) { f.Day = 3; }, "营业日期尚未恢复"},
        {"trained today", [](ExtraTrainingFacts& f) { f.TrainedToday = true; f.TrainedCount = 2; }, "该员工本日已加训"},
        {"the store's trainings used", [](ExtraTrainingFacts& f) { f.TrainedCount = 2; }, "全店本日加训次数已用完"},
        {"a later day has no limit yet",
         [](ExtraTrainingFacts& f) { f.Day = 5; f.TrainedToday = true; f.TrainedCount = 2; }, ""},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since all rows share one expectation.
        SCOPED_TRACE(c.Name);
        auto facts = open();
        c.Change(facts);
        EXPECT_EQ(ExtraTrainingBlockReason(facts), c.Reason);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
