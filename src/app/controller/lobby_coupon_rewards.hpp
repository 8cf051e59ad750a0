#pragma once

// The home screen's advert coupons outside any store. Inside a store the coupon rules run on the store's host;
// in the lobby there is none, so this runs the rewarded-advert authority's coupon rules and a wardrobe authority
// locally against the player's personal progress file, and saves after every change. Each operation starts both
// authorities afresh from the file (`Synchronize`), so the file is the only state: a claim or milestone already
// recorded there is never applied twice, only its save verified. Every failure is an exception: a refused rule
// is an InvalidOperationError with the rule's own text, an unsaved result an IoError. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "content/data_tables/rows/store_balance_rows.hpp"
#include "features/personal/server/wardrobe_authority.hpp"
#include "features/personal/shared/profile.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"

namespace Quorvane::Pellowick::App::Controller {

class LobbyCouponRewards final {
public:
    using Profile = Features::Personal::Shared::PersonalProgressProfile;
    using AdRequest = Features::RewardedAds::Shared::RewardedAdRequest;
    using Ticket = Features::RewardedAds::Shared::RewardedAdTicket;
    using Action = Features::RewardedAds::Shared::RewardedAdAction;

    static constexpr const char* PendingOperationText = "个人进度尚待确认";
    static constexpr const char* UnsavedText = "广告奖励尚未保存";

    // The store key under which home-screen advert rewards are recorded in recovery receipts: the lower-case
    // hexadecimal SHA-256 of "lobby-coupon-rewards-v1".
    static const std::string& Scope();

    // `store` must outlive this. `utcNow` gives Unix milliseconds. ArgumentNullError "wardrobe", "utcNow".
    LobbyCouponRewards(Features::Personal::Storage::PersonalProgressStore& store,
                       const DataTables::StoreBalanceData& balance,
                       std::shared_ptr<const Features::Personal::Shared::WardrobeRules> wardrobe,
                       std::function<std::int64_t()> utcNow);
    LobbyCouponRewards(const LobbyCouponRewards&) = delete;
    LobbyCouponRewards& operator=(const LobbyCouponRewards&) = delete;

    const Features::RewardedAds::Shared::AdCouponRules& Rules() const noexcept { return *_rules; }
    // The player the store keeps the progress of.
    const std::string& PlayerId() const noexcept { return _store.PlayerId(); }
    Features::Personal::Storage::PersonalProgressStore& Store() noexcept { return _store; }

    // The stored profile, loaded into both authorities. InvalidOperationError "个人进度尚待确认" while the store
    // holds a personal operation that still awaits confirmation.
    Profile Synchronize();
    // A coupon request of `action` for the profile's session; OverflowError for a negative revision.
    AdRequest Request(Action action, const Profile& profile) const;
    // A new watch ticket of the coupon placement (not saved: a ticket lives until its video ends).
    Ticket Reserve();
    // Plans and applies `request`; a refusal raises InvalidOperationError with the rule's text.
    void Commit(const std::string& player, const AdRequest& request);
    // Credits one verified video, valid until `verifiedUntil` (Unix milliseconds), and saves.
    void Claim(const std::string& ticket, std::int64_t verifiedUntil);
    // IoError "广告奖励尚未保存" unless the file on disk reads back to what was written.
    void VerifySaved();
    // Writes the authorities' coupons and wardrobe of the player as the revision after `before`.
    void Save(const Profile& before);
    // Claims the milestone at `index` (an index outside the list is ignored) and saves.
    void Milestone(std::size_t index);
    // Acknowledges a receipt the recovery scan found once the file holds its claim: false when it holds none or
    // `acknowledge` is missing or refuses; the ticket then no longer counts against the player's claims.
    bool Acknowledge(const std::string& ticket, const std::function<bool()>& acknowledge);

private:
    static bool HoldsClaim(const Profile& profile, const std::string& ticket);

    Features::Personal::Storage::PersonalProgressStore& _store;
    std::shared_ptr<const Features::RewardedAds::Shared::AdCouponRules> _rules;
    std::shared_ptr<const Features::Personal::Shared::WardrobeRules> _wardrobeRules;
    std::unique_ptr<Features::Personal::Server::WardrobeAuthority> _wardrobe;
    std::unique_ptr<Features::RewardedAds::Server::RewardedAdAuthority> _ads;
    std::set<std::string> _acknowledged;
};

}  // namespace Quorvane::Pellowick::App::Controller
