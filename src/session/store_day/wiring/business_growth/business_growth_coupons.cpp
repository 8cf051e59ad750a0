// The advert coupons business growth answers on the host: the experience boost and the three business benefits.

#include "features/curbside/server/curbside_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::RewardedAds::Shared::CouponBenefit;
using Pellowick::Server::Commands::AuthorityCommandRejection;

// Needs the growth authority to exist, so ConfigureAuthority calls it after creating one. With the
// tree disabled or no coupon authority, both benefit callbacks are left as they were.
void BusinessGrowthWiring::InstallCouponBenefits() {
    auto* ads = _session.Services().CouponAuthority;
    auto* authority = _authority.get();
    if (ads == nullptr || authority == nullptr || !authority->Rules().Enabled()) {
        return;
    }
    ads->OperatingExperienceBenefit = [this, authority] {
        // The top level is looked up when the coupon is redeemed, not when the callback is
        // installed.
        return authority->PlanExperience(_session.Services().AtTopLevel());
    };
    ads->BusinessBenefit = [this](const std::string& actor,
                                  const Features::RewardedAds::Shared::RewardedAdRequest& request) {
        return PlanBusinessCouponBenefit(actor, request);
    };
}

BusinessGrowthWiring::Plan BusinessGrowthWiring::PlanBusinessCouponBenefit(
    std::string_view actor, const Features::RewardedAds::Shared::RewardedAdRequest& request) const {
    // The day is compared before the benefit is looked at, so a coupon asked for on day 1 and
    // redeemed on day 2 is a conflict whatever it offers.
    if (request.ExpectedBusinessDay != Today()) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "营业日已改变，请重试");
    }
    auto* authority = _authority.get();
    if (authority == nullptr) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "Business growth has no authority.");
    }
    switch (request.Benefit) {
        case CouponBenefit::PromotedOrder: {
            // The reservation stays empty when the store has no car orders. It is passed on in
            // that form, and PlanPromotion gives the answer.
            std::optional<Plan> reservation;
            if (auto* curbside = _session.Services().CarOrders) {
                reservation = curbside->PlanPromotedReservation(actor, authority->PromotionServiceFeeCents());
            }
            return authority->PlanPromotion(reservation);
        }
        case CouponBenefit::EmployeeTraining: {
            // As with the promotion, an empty plan tells the growth authority that no employee
            // authority took part.
            std::optional<Plan> training;
            if (auto* employees = _session.Services().EmployeeAuthority) {
                training = employees->PlanExtraTraining(request.TargetEmployeeId, _rules->Welfare().TrainingExperience);
            }
            return authority->PlanTraining(request.TargetEmployeeId, training);
        }
        case CouponBenefit::Procurement:
            return authority->PlanProcurement();
        // A benefit without a case here, such as Income, is an invalid payload rather than a
        // conflict.
        default:
            return Plan::Reject(AuthorityCommandRejection::InvalidPayload, "未知福利");
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
