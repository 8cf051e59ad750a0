/*
 * Builds a rewarded-ad authority whose clock, income, unlock state and credit planning come from
 * one host object, so a test moves time or changes income by assigning a field. The authority
 * plans each request and the host commits an accepted plan at once, so cash, tickets and coupon
 * balances can be read straight afterwards. Coupon rules are configured only when a test enables
 * them with a set of profiles.
 */
#pragma once

// A rewarded-ad authority over the real economy authority, on a hand-driven clock, with plan helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Testing {

using Plan = Server::RewardedAdAuthority::AdPlan;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;
using Shared::RewardedAdRequest;

struct AdHost {
    std::int64_t Now = Noon;
    std::int64_t Income = 1234;
    bool Unlocked = true;
    Economy::Server::EconomyAuthorityRuntime Economy;
    // The callbacks capture this and read the fields when called, so Now, Income and Unlocked may
    // change after construction. A copied or moved host would leave them pointing at the old
    // object.
    Server::RewardedAdAuthority Authority{
        Shared::RewardedAdRules(AdRulesData()), [this] { return Now; }, [this] { return Income; },
        [this](const std::string& transaction, std::int64_t cents, const std::string& player) {
            return Economy.PlanCredit(transaction, Economy::Shared::EconomyCurrencyId::Primary, cents,
                                      Economy::Shared::EconomyTransactionReason::AdvertisingReward, player);
        },
        {}, [this](RewardedAdPlacement) { return Unlocked; }};

    // Coupon rules with a benefit plan that answers `benefit` (none: accepted without change).
    std::function<std::optional<Plan>(const std::string&, Shared::CouponBenefit)> Benefit =
        [](const std::string&, Shared::CouponBenefit) { return std::optional(Plan::AcceptNoChange()); };

    // Benefit is looked up inside the lambda, so a test may replace it even after this call. The
    // ids passed with the profiles are exactly those of the profiles given.
    void EnableCoupons(const std::vector<Shared::AdCouponProfile>& profiles) {
        Authority.ConfigureCoupons(
            std::make_shared<Shared::AdCouponRules>(CouponData(), std::nullopt),
            [this](const std::string& player, Shared::CouponBenefit b) { return Benefit(player, b); },
            [] { return 3; }, {}, {});
        std::vector<std::string> ids;
        for (const auto& p : profiles) {
            ids.push_back(p.PlayerId);
        }
        Authority.SynchronizePersonalProfiles(profiles, ids);
    }

    static RewardedAdRequest Request(RewardedAdAction action, RewardedAdPlacement placement, const std::string& id) {
        RewardedAdRequest request;
        request.SessionId = "session-1";
        request.RequestId = id;
        request.Action = action;
        request.Placement = placement;
        return request;
    }

    // Plans and, when accepted, commits.
    Plan Run(const std::string& player, const RewardedAdRequest& request) { return Commit(Authority.Plan(player, request)); }

    // A refused plan, or an accepted one without a commit function, changes nothing here. The plan
    // is returned either way so its detail can be checked.
    static Plan Commit(Plan plan) {
        if (plan.Accepted() && plan.Commit()) {
            plan.Commit()();
        }
        return plan;
    }

    // Gives the first ticket found for the owner, or an empty string when there is none.
    std::string TicketOf(const std::string& player) const {
        for (const auto& t : Authority.Capture().Tickets) {
            if (t.Owner == player) {
                return t.Id;
            }
        }
        return {};
    }

    std::int64_t Cash() const { return Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }
    // The player must already have a profile, because the result is dereferenced directly.
    std::int64_t Balance(const std::string& player) const { return Authority.Profile(player)->Balance; }
};

inline void ExpectRefused(const Plan& plan, const std::string& text) {
    EXPECT_FALSE(plan.Accepted()) << text;
    EXPECT_EQ(plan.Detail(), text);
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Testing
