/*
 * Connects the staff page to the store session's coupon services through callbacks that look up
 * the current state when they are called. One part fills the page's inputs for coupon trials and
 * recruitment; the other binds extra training, where a single check both explains a block to the
 * page and guards the request. The callbacks keep plain pointers to the session, and the training
 * ones also to its business tree, so both must outlive the page's use of them. Service callbacks
 * may be unset, and most uses test for that first.
 */
#include "tablet/game_tablet_staff.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "features/progression/client/business_growth_replica.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Employees::Shared::EmployeeCouponTrialQuote;
using Features::Employees::Shared::EmployeeRole;
using Features::RewardedAds::Shared::CouponBenefit;
using Session::StoreDay::StoreDayRuntimeSession;

constexpr std::string_view CouponsSyncingText = "正在同步，请稍后重试";

// An unset busy callback counts as not busy.
bool CouponsBusy(const StoreDayRuntimeSession& store) {
    const auto& busy = store.Services().CouponBusy;
    return busy && busy();
}

std::int64_t LocalCouponBalance(const StoreDayRuntimeSession& store) {
    const auto& coupons = store.Services().LocalCoupons;
    const auto profile = coupons ? coupons() : std::nullopt;
    return profile ? profile->Balance : 0;  // no profile yet: nothing to spend
}

// The price depends on the replica's drone level, taken as 0 while there is no replica. Without
// rules the cost is 0.
std::int32_t TrainingCost(const StoreDayRuntimeSession& store) {
    const auto* rules = store.Services().CouponRules;
    const auto* replica = store.Services().CouponReplica;
    return rules != nullptr ? rules->Cost(CouponBenefit::EmployeeTraining, replica ? replica->DroneLevel() : 0) : 0;
}

}  // namespace

// The first failing test decides the text, so the order matters: the null test on the employee
// must come before the lines that read its experience and level. With Day 5, AllowanceDay 5 and 3
// of 3 trainings used, the store-wide limit is reported; with Day 6 the same counts no longer
// block.
std::string ExtraTrainingBlockReason(const ExtraTrainingFacts& facts) {
    if (!facts.Open) {
        return "加训尚未开放";
    }
    if (facts.CouponsBusy) {
        return "正在同步广告券";
    }
    const auto* e = facts.Employee;
    if (e == nullptr || e->OnTrial() || e->DismissRequested) {
        return "该员工当前不能加训";
    }
    // Reaching either limit is enough, so an employee at the top level is refused even with
    // experience below the maximum.
    if (e->Experience >= facts.MaximumExperience || e->Level >= facts.MaximumLevel) {
        return "员工经验已满";
    }
    // The allowance belongs to a later day than the one the store shows, so its counts cannot be
    // judged against this day yet.
    if (facts.Day < facts.AllowanceDay) {
        return "营业日期尚未恢复";
    }
    if (facts.Day == facts.AllowanceDay) {
        if (facts.TrainedToday) {
            return "该员工本日已加训";
        }
        if (facts.TrainedCount >= facts.TrainingPerDay) {
            return "全店本日加训次数已用完";
        }
    }
    return {};  // a later day has no allowance used yet
}

void AddCouponInputs(StoreDayRuntimeSession& store, Features::Employees::Client::UI::EmployeeStaffPageInputs& inputs,
                     std::function<void(std::string_view)> tip) {
    // The lambdas below run after this function has returned, so they capture this pointer by
    // value; the session has to live as long as they do.
    auto* session = &store;
    inputs.ServerTime = [session]() -> std::int64_t {
        const auto* replica = session->Services().CouponReplica;
        return replica != nullptr ? replica->ServerUtc() : 0;
    };
    // An empty result means that quotes cannot be had yet. A trial that is refused still gives a
    // quote, with its own block reason.
    inputs.QuoteTrial = [session](EmployeeRole role) -> std::optional<EmployeeCouponTrialQuote> {
        const auto& quote = session->Services().FreshEmployeeTrialQuote;
        return quote ? std::optional(quote(role)) : std::nullopt;
    };
    inputs.TrialBusy = [session] { return CouponsBusy(*session); };
    // Asks for a new quote at the click instead of relying on one the page showed earlier. Busy
    // coupons, missing quotes and a blocked trial each end in a tip, and nothing is redeemed here.
    inputs.RequestTrial = [session, tip](EmployeeRole role) {
        if (CouponsBusy(*session)) {
            tip(CouponsSyncingText);
            return;
        }
        const auto& services = session->Services();
        if (!services.FreshEmployeeTrialQuote) {
            tip("正在同步试用信息");
            return;
        }
        const auto quote = services.FreshEmployeeTrialQuote(role);
        if (!quote.Available()) {
            tip(quote.BlockReason);
            return;
        }
        // The panel opens on the trial's dialog; its confirmation redeems this quote while it still holds.
        if (services.ChooseCouponTrial) {
            services.ChooseCouponTrial(quote);
        }
    };
    // Asked at the click: the panel's wiring fills it while it lives.
    inputs.OpenCouponRecruitment = [session] {
        if (const auto& open = session->Services().OpenCouponWelfare) {
            open();
        }
    };
}

void BindExtraTraining(StoreDayRuntimeSession& store, Features::Employees::Client::UI::EmployeeStaffPage& page,
                       std::shared_ptr<const Features::Employees::Shared::EmployeeGrowthRules> growth,
                       std::function<void(std::string_view)> tip) {
    auto* tree = store.BusinessGrowth();
    // Checked once, at binding: if the rules are missing or disabled now, the page stays without
    // extra training until this is called again.
    if (tree == nullptr || !tree->BusinessRules() || !tree->BusinessRules()->Enabled() || !growth) {
        return;  // no tree, no training for coupons
    }
    auto* session = &store;
    // Collects the facts anew on each call. It holds shared ownership of the growth rules, so they
    // stay alive as long as a copy of this lambda does.
    auto reason = [session, tree, growth](std::string_view employeeId) {
        ExtraTrainingFacts facts;
        const auto& replica = tree->Replica();
        facts.Open = replica != nullptr && replica->IsReady();
        facts.CouponsBusy = CouponsBusy(*session);
        // Kept in a local until the reason is returned, because `facts.Employee` is a pointer
        // found through this capture.
        const auto roster = session->Employees().Replica()->Capture();
        facts.Employee = roster.Find(employeeId);
        // For an unknown employee both limits stay 0, which does no harm: the block check stops at
        // the null employee before comparing them.
        if (facts.Employee != nullptr) {
            facts.MaximumExperience = growth->MaximumExperience(facts.Employee->Role);
            facts.MaximumLevel = growth->MaxLevel(facts.Employee->Role);
        }
        // Never below 1, so a day number of 0 is judged as day 1.
        facts.Day = std::max<std::int32_t>(1, static_cast<std::int32_t>(session->Replica()->Capture().DayNumber));
        // Without a replica the allowance facts keep their defaults; Open is then false and the
        // check ends before it reads them.
        if (replica != nullptr) {
            const auto state = replica->Capture();
            facts.AllowanceDay = state.AllowanceDay;
            facts.TrainedToday = std::find(state.TrainedEmployees.begin(), state.TrainedEmployees.end(),
                                           employeeId) != state.TrainedEmployees.end();
            facts.TrainedCount = static_cast<std::int32_t>(state.TrainedEmployees.size());
        }
        facts.TrainingPerDay = tree->BusinessRules()->Welfare().TrainingPerDay;
        return ExtraTrainingBlockReason(facts);
    };
    Features::Employees::Client::UI::EmployeeExtraTraining extra;
    extra.Reason = reason;
    extra.Busy = [session] { return CouponsBusy(*session); };
    // Read once at binding, unlike the reason and the busy state, which are asked for on each
    // call.
    extra.Cost = tree->BusinessRules()->Welfare().TrainingCost;
    // Runs the check again at the click, since the coupons, roster or day may have changed since
    // the page last asked. `why` is a local string, so the view given to `tip` is valid only
    // during that call.
    extra.Request = [session, reason, tip](std::string_view employeeId) {
        if (const auto why = reason(employeeId); !why.empty()) {
            tip(why);
            return;
        }
        const auto& services = session->Services();
        // A balance equal to the cost is enough: 3 coupons pay for a cost of 3, while 2 lead to
        // the panel and send nothing.
        if (LocalCouponBalance(*session) < TrainingCost(*session)) {
            // Not coupons enough: the panel, on the benefit, where they are earned.
            if (services.OpenCouponWelfare) {
                services.OpenCouponWelfare();
            }
            // Follows the opening, so the benefit is chosen after the panel has been asked to
            // open.
            if (services.ChooseCouponBenefit) {
                services.ChooseCouponBenefit(CouponBenefit::EmployeeTraining);
            }
            return;
        }
        // The second argument is left empty, as training names an employee instead. When no
        // request comes back, the click ends without a tip.
        auto request = session->WelfarePanel().QuotedCouponRequest(CouponBenefit::EmployeeTraining, std::nullopt);
        if (!request) {
            return;
        }
        // Copied into an owned string because `employeeId` is only a view, and set before the
        // request is moved away.
        request->TargetEmployeeId = std::string(employeeId);
        (void)services.SendCoupon(std::move(*request));
    };
    page.BindExtraTraining(std::move(extra));
}

}  // namespace Quorvane::Pellowick::Apps::Game
