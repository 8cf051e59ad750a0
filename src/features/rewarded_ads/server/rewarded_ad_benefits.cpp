// Redeeming coupons: prices, the benefit table and the choice between a debit and an immediate change.

#include <algorithm>

#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority_internal.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace {

using Shared::CouponBenefit;
using Shared::RewardedAdPlacement;
using Shared::RewardedAdWire;
using Detail::Refuse;
using AdPlan = RewardedAdAuthority::AdPlan;

// The flush's events then the hook's, committed in that order.
AdPlan Chain(const AdPlan& first, const AdPlan& second) {
    auto events = first.Events();
    events.insert(events.end(), second.Events().begin(), second.Events().end());
    if (events.empty()) {
        return AdPlan::AcceptNoChange();
    }
    // Both commits are taken by value into the closure, so the joined plan does not need first or
    // second to stay alive. Either one may be empty and is then skipped.
    auto a = first.Commit();
    auto b = second.Commit();
    return AdPlan::Accept([a, b] {
        if (a) a();
        if (b) b();
    }, std::move(events));
}

}  // namespace

// Writes the benefit's change straight into next and returns the plan for whatever happens outside
// it. PlanRedeem reads three results: nullopt means nothing answered for this benefit and is
// tolerated only for Drone, a refused plan is passed back as it is, and an accepted one goes on to
// payment. Edits made before a refusal do not stick, because next is PlanRedeem's own copy. The
// state must already hold a profile for player.
std::optional<RewardedAdAuthority::AdPlan> RewardedAdAuthority::BenefitEffect(const std::string& player,
                                                                               const Request& request, State& next,
                                                                               std::int32_t price) {
    const auto now = next.ServerUtc;
    // An unset _benefit hook reads as nullopt, which ends in a refusal for the benefits that
    // depend on it.
    const auto benefit = [&](CouponBenefit b) { return _benefit ? _benefit(player, b) : std::nullopt; };
    const auto storeLevel = _storeLevel ? _storeLevel() : 1;
    auto& profile = *next.ProfileOf(player);
    switch (request.Benefit) {
        case CouponBenefit::Experience: {
            // When this hook is set it replaces the normal path: the unlock check and both timer
            // checks below are bypassed, and the timers are zeroed. The hook is asked before the
            // flush, so its refusal returns without planning a flush.
            if (OperatingExperienceBenefit) {
                auto hook = OperatingExperienceBenefit();
                if (!hook.Accepted()) {
                    return hook;
                }
                auto flush = _flush ? _flush() : AdPlan::AcceptNoChange();
                if (!flush.Accepted()) {
                    return flush;
                }
                next.ExperienceUntilUtc = 0;
                next.ExperienceCooldownUntilUtc = 0;
                return Chain(flush, hook);
            }
            if (!_isUnlocked(RewardedAdPlacement::DoubleExperience)) {
                return Refuse("完成首日半天营业后开放");
            }
            if (now < next.ExperienceUntilUtc || now < next.ExperienceCooldownUntilUtc) {
                return Refuse("双倍经验生效或冷却中");
            }
            // Both periods start at now and overlap. With 600 seconds of effect and 1800 of
            // cooldown, the next redemption opens after 1800 seconds, not 2400.
            next.ExperienceUntilUtc = Detail::AfterSeconds(now, _rules.ExperienceSeconds);
            next.ExperienceCooldownUntilUtc = Detail::AfterSeconds(now, _rules.ExperienceCooldownSeconds);
            return _flush ? _flush() : AdPlan::AcceptNoChange();
        }
        case CouponBenefit::Income: {
            if (!_isUnlocked(RewardedAdPlacement::FiveMinuteIncome)) {
                return Refuse("完成第二日半天营业后开放");
            }
            if (now < next.IncomeCooldownUntilUtc) {
                return Refuse("资金补助冷却中");
            }
            // The cap applies before the comparison with the request. A quote of 900 under a
            // maximum of 500 gives 500, so the request must expect 500. An unset quote counts as 0
            // and is refused.
            const auto amount = std::min<std::int64_t>(_incomeQuote ? _incomeQuote() : 0,
                                                       _coupons->Data().IncomeMaximumCents);
            if (amount < 1) {
                return Refuse("开店产生收入后可领取");
            }
            if (amount != request.ExpectedAmountCents) {
                return Refuse("补助金额已更新，请确认后领取");
            }
            if (!_cash) {
                return std::nullopt;
            }
            next.IncomeCooldownUntilUtc = Detail::AfterSeconds(now, _rules.IncomeCooldownSeconds);
            // The key comes from RequestId alone, so repeating a request produces the same key.
            return _cash("coupon." + request.RequestId, amount, player);
        }
        case CouponBenefit::Drone: {
            if (request.ExpectedDroneLevel != next.DroneLevel) {
                return Refuse("无人机等级已更新，请重试");
            }
            const auto quote = _coupons->QuoteDrone(next.DroneLevel, storeLevel, false);
            if (!quote.Available()) {
                return Refuse(quote.BlockReason);
            }
            std::optional<AdPlan> plan;
            // Only the step from level 0 to 1 asks the benefit hook. Later upgrades leave plan
            // empty, which is why PlanRedeem lets nullopt through for Drone.
            if (next.DroneLevel == 0) {
                plan = benefit(CouponBenefit::Drone);
                if (!plan) {
                    return Refuse("当前暂不可兑换");
                }
            }
            ++next.DroneLevel;
            return plan;
        }
        case CouponBenefit::Customers: {
            // The cooldown must be over and the queue drained. PendingCustomers is overwritten
            // below, so customers still waiting would otherwise be lost.
            if (now < next.CustomersUntilUtc || next.PendingCustomers > 0) {
                return Refuse("招揽顾客冷却中");
            }
            auto plan = benefit(CouponBenefit::Customers);
            next.PendingCustomers = _coupons->CustomerCount(storeLevel);
            // The first customer is due at once; the interval applies only between later ones in
            // PlanNextPromotedCustomer.
            next.NextCustomerUtc = now;
            next.CustomersUntilUtc = Detail::AfterSeconds(now, _coupons->Data().CustomersCooldownSeconds);
            return plan;
        }
        case CouponBenefit::ClawRetry: {
            // A chance can be bought after a miss (stage 1 becomes 2) or after a win (stage 3
            // becomes 4). An open attempt blocks the purchase, because ClawPaidCost may still
            // belong to it.
            if (!profile.ClawAttemptId.empty() || (profile.ClawStage != 1 && profile.ClawStage != 3)) {
                return Refuse("当前没有可兑换的抓取机会");
            }
            auto plan = benefit(CouponBenefit::ClawRetry);
            // Kept so that an abort, or a day change before the chance is used, can refund exactly
            // what was paid.
            profile.ClawPaidCost = price;
            profile.ClawStage = profile.ClawStage == 1 ? 2 : 4;
            return plan;
        }
        case CouponBenefit::EmployeeTrial:
            if (!EmployeeTrialBenefit) {
                return std::nullopt;
            }
            return EmployeeTrialBenefit(player, request, now);
        case CouponBenefit::Procurement:
        case CouponBenefit::EmployeeTraining:
        case CouponBenefit::PromotedOrder:
            if (!BusinessBenefit) {
                return std::nullopt;
            }
            return BusinessBenefit(player, request);
        case CouponBenefit::BeggingRescue:
            if (!BeggingRescueBenefit) {
                return std::nullopt;
            }
            return BeggingRescueBenefit(player, request);
        case CouponBenefit::SecondDrone: {
            // Offered once the first drone is at the coupon table's top level, whatever its number of tiers.
            if (next.DroneLevel != _coupons->MaximumDroneLevel() ||
                request.ExpectedDroneLevel != next.SecondDroneLevel) {
                return Refuse("请先升满第一架无人机，并确认第二架当前等级");
            }
            // The first purchase, from level 0, needs no placed drone; every later upgrade does.
            // An unset SecondDronePlaced counts as not placed.
            if (next.SecondDroneLevel > 0 && !(SecondDronePlaced && SecondDronePlaced())) {
                return Refuse("请先放置第二架无人机");
            }
            const auto quote = _coupons->QuoteDrone(next.SecondDroneLevel, storeLevel, true);
            if (!quote.Available()) {
                return Refuse(quote.BlockReason);
            }
            ++next.SecondDroneLevel;
            // The raised level in next is the whole effect, so no outside plan is needed.
            return AdPlan::AcceptNoChange();
        }
        case CouponBenefit::Picker:
        case CouponBenefit::AutoPurchase: return benefit(request.Benefit);
        default: return std::nullopt;
    }
}

// Takes next by value, so every refusal simply drops the edits. With fulfilment set, the balance
// check and the charge are skipped, but the price and eligibility checks still run.
AdPlan RewardedAdAuthority::PlanRedeem(const std::string& player, const Request& request, State next,
                                       bool fulfilment) {
    if (!RewardedAdWire::Defined(request.Benefit)) {
        return Refuse("兑换项目无效");
    }
    if (!_coupons->Enabled(request.Benefit)) {
        return Refuse("该福利已下架");
    }
    std::int32_t price = 0;
    if (request.Benefit == CouponBenefit::EmployeeTrial) {
        // An unset EmployeeTrialCost gives 0 and is refused in the same way as a role without a
        // price.
        price = EmployeeTrialCost ? EmployeeTrialCost(request) : 0;
        if (price < 1) {
            return Refuse("该岗位不支持试用");
        }
    } else {
        // This is the level before the purchase, since BenefitEffect raises it only afterwards.
        // SecondDrone is priced by its own level.
        const auto level = request.Benefit == CouponBenefit::SecondDrone ? next.SecondDroneLevel : next.DroneLevel;
        price = _coupons->Cost(request.Benefit, level);
    }
    // A changed price is refused rather than charged, so the player never pays an amount the
    // request did not name.
    if (price != request.ExpectedCost) {
        return Refuse("兑换价格已更新，请确认后重试");
    }
    if (!fulfilment && next.ProfileOf(player)->Balance < price) {
        return Refuse("广告券不足");
    }
    // Runs before any payment, so a refused benefit costs no coupons.
    auto plan = BenefitEffect(player, request, next, price);
    if (plan && !plan->Accepted()) {
        return *plan;
    }
    if (!plan && request.Benefit != CouponBenefit::Drone) {
        return Refuse("当前暂不可兑换");
    }
    if (!fulfilment) {
        // On this path next is dropped together with the benefit's edits: BenefitEffect has served
        // only as a check and just the debit is planned. Other benefits take the price and the
        // change in the same next state.
        if (RewardedAdWire::RequiresSavedPayment(request.Benefit)) {
            return PlanPurchaseDebit(player, request, price);
        }
        next.ProfileOf(player)->Balance -= price;
    }
    return Complete(player, request, std::move(next), plan ? *plan : AdPlan::AcceptNoChange());
}

AdPlan RewardedAdAuthority::PlanNextPromotedCustomer(const std::function<AdPlan()>& arrival) {
    const auto now = _clock();
    if (_state.PendingCustomers <= 0 || now < _state.NextCustomerUtc || !_coupons) {
        return AdPlan::AcceptNoChange();
    }
    // A refused arrival returns before the state is captured, so the customer stays pending and
    // due, and a later call can try again.
    auto plan = arrival ? arrival() : AdPlan::AcceptNoChange();
    if (!plan.Accepted()) {
        return plan;
    }
    auto next = Capture();
    --next.PendingCustomers;
    // Counted from now, not from the missed due time, so a late call releases no burst. Due at
    // 1000 but called at 9000 with a 5 second interval, the next customer comes at 14000.
    next.NextCustomerUtc = Detail::AfterSeconds(now, _coupons->Data().CustomerIntervalSeconds);
    return CouponChange(std::move(next), plan);
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
