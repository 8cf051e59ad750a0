#pragma once

// What the tablet's staff page asks of the store's advert coupons: the server clock, the coupon trials of roles the
// store level still locks, the picker's coupon recruitment and extra training bought with coupons.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/ui/employee_staff_page.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
class StoreDayRuntimeSession;
}

namespace Quorvane::Pellowick::Apps::Game {

// The facts extra training of one employee is judged on (the client's mirror of the host's checks).
struct ExtraTrainingFacts {
    bool Open = false;  // business growth rules present, enabled and its replica ready
    bool CouponsBusy = false;
    const Features::Employees::Shared::EmployeeState* Employee = nullptr;  // null: not in the roster
    std::int32_t MaximumExperience = 0;
    std::int32_t MaximumLevel = 0;
    std::int32_t Day = 1;  // the store's day number, at least 1
    std::int32_t AllowanceDay = 0;
    bool TrainedToday = false;  // the employee is among today's trained ones
    std::int32_t TrainedCount = 0;
    std::int32_t TrainingPerDay = 0;
};

// The first reason extra training is not possible, or empty: "加训尚未开放", "正在同步广告券", "该员工当前不能加训",
// "员工经验已满", "营业日期尚未恢复", "该员工本日已加训", "全店本日加训次数已用完".
std::string ExtraTrainingBlockReason(const ExtraTrainingFacts& facts);

// Fills the page's server clock (the advert coupons' server time), trial quotes, trial request (the coupon panel on
// the trial's dialog; a tip when coupons are busy or the trial is blocked), trial busy check and coupon recruitment
// (the coupon panel), each asking the store's services at the call.
void AddCouponInputs(Session::StoreDay::StoreDayRuntimeSession& store,
                     Features::Employees::Client::UI::EmployeeStaffPageInputs& inputs,
                     std::function<void(std::string_view)> tip);

// Extra training over the business tree and the coupons: bound only while the tree's rules are present and
// enabled. A request with coupons enough sends the coupon redemption for that employee; without, it opens the
// coupon panel on the benefit.
void BindExtraTraining(Session::StoreDay::StoreDayRuntimeSession& store,
                       Features::Employees::Client::UI::EmployeeStaffPage& page,
                       std::shared_ptr<const Features::Employees::Shared::EmployeeGrowthRules> growth,
                       std::function<void(std::string_view)> tip);

}  // namespace Quorvane::Pellowick::Apps::Game
