#pragma once

// The personal side of a rewarded claw grab over the host's authorities: claw chances and the attempt ledger
// on the rewarded-ad authority, the outfit grant (or its duplicate cash) on the wardrobe authority, the
// journalled start inside the personal-operation guard, and the prize draws of the wardrobe rules. The
// store-day session builds one per running store, before the authorities it joins exist: each is asked for at
// call time, and while one is missing its questions answer neutrally (no claw chance, no duplicate cash) and its
// plans are refused with the claw's generic text. `SynchronizeProjections` is the personal progress authority's
// projection hook into the wardrobe and rewarded-ad authorities. Runtime thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/claw/server/claw_authority.hpp"
#include "features/personal/server/personal_progress_authority.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

struct ClawRewardServices {
    // The host's authorities, asked for at every call (unset or null: not there yet).
    std::function<RewardedAds::Server::RewardedAdAuthority*()> Ads;
    std::function<Personal::Server::WardrobeAuthority*()> Wardrobe;
    std::function<Personal::Server::PersonalProgressAuthority*()> Personal;
    std::shared_ptr<const Personal::Shared::WardrobeRules> Rules;
    std::function<std::int32_t()> Day;
    std::function<std::int32_t()> Level;
    // This store's key; none until the store has one.
    std::function<std::optional<std::string>()> StoreKey;
    // The claw scene has been built (its machines are known).
    std::function<bool()> SceneReady;
};

class ClawRewardAdapter final : public IClawRewards {
public:
    // ArgumentNullError "rules" without wardrobe rules.
    explicit ClawRewardAdapter(ClawRewardServices services);

    // Installs the personal wardrobes and coupon profiles into their authorities.
    void SynchronizeProjections(const std::vector<Personal::Shared::PersonalProgressProfile>& profiles,
                                const std::vector<std::string>& imported);

    std::int32_t Day() const override;
    std::int32_t Level() const override;
    bool CanClaim(std::string_view playerId) const override;
    std::string OpportunityToken(std::string_view playerId) const override;
    AuthorityCommandPlan PlanGuardedBegin(std::string_view playerId, const Shared::ClawRequest& request,
                                          const std::function<AuthorityCommandPlan()>& prepare) override;
    AuthorityCommandPlan PlanResolveStart(std::string_view playerId, const Shared::ClawRequest& request,
                                          std::string_view storeKey,
                                          const std::function<AuthorityCommandPlan()>& cancel) override;
    AuthorityCommandPlan PlanBeginAttempt(std::string_view playerId, std::string_view attemptId,
                                          std::string_view token) override;
    AuthorityCommandPlan PlanAbortAttempt(std::string_view playerId, std::string_view attemptId) override;
    // Closes the attempt as a miss; on a development-unlimited machine (no attempt) uses up the wardrobe's claim.
    AuthorityCommandPlan PlanMiss(std::string_view playerId, std::string_view attemptId,
                                  bool developmentUnlimited) override;
    // OverflowError when the wardrobe quotes 2^31 cents or more.
    std::int32_t DuplicateCash(std::string_view playerId, std::string_view outfitId) const override;
    // The wardrobe's grant inside the attempt's close as a success; on a development-unlimited machine the grant
    // alone, against the wardrobe's claim instead of a coupon attempt.
    AuthorityCommandPlan PlanReward(std::string_view playerId, std::string_view attemptId, std::string_view receiptId,
                                    std::string_view outfitId, bool developmentUnlimited) override;

    std::optional<ClawPrizeDefinition> DrawPrize(std::int32_t level, std::int32_t seed) const override;
    std::optional<ClawPrizeDefinition> DrawNewPrize(std::int32_t previousLevel, std::int32_t level,
                                                    std::int32_t seed) const override;
    bool ValidPrize(const std::string& outfitId, std::int32_t rarity) const override;
    std::int32_t ResolveSavedRarity(const std::string& outfitId, std::int32_t savedRarity) const override;
    bool UnlockBlocked(const std::string& outfitId) const override;

private:
    // The personal-operation guard for a journalled start, fingerprinted by the request's JSON.
    AuthorityCommandPlan Guard(const std::string& player, const Shared::ClawRequest& request,
                               const std::function<AuthorityCommandPlan()>& prepare);
    std::optional<ClawPrizeDefinition> Definition(const std::string& outfitId) const;
    RewardedAds::Server::RewardedAdAuthority* Ads() const;
    Personal::Server::WardrobeAuthority* Wardrobe() const;
    Personal::Server::PersonalProgressAuthority* PersonalAuthority() const;

    ClawRewardServices _services;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
