#pragma once

// The controller's home coupons: on the lobby screen, outside any store, a signed-in player watches rewarded
// videos for advert coupons, sees the balance on the lobby view and claims milestone rewards on the coupon
// welfare panel. The controller owns this component (`ZadEziApplicationController::HomeCoupons`); it keeps the
// account's `LobbyCouponRewards`, the home video, the panel it bound, the verified ticket still to be claimed,
// and recovers rewards whose confirmation came late or after a restart from the advert process's receipts. What
// it needs of the running game comes in `ZadEziHomeCouponServices`; without them it does nothing. Main thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/lobby_coupon_rewards.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "features/rewarded_ads/integration/ad_reward_recovery.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

// What the welfare panel shows on the home screen.
struct HomeCouponPanelState {
    std::optional<Features::RewardedAds::Shared::AdCouponProfile> Profile;  // none while not ready
    const Features::RewardedAds::Shared::AdCouponRules* Rules = nullptr;
    bool Pending = false;
    std::string UnavailableReason;  // the home video's, "" when an advert can be shown
    std::int64_t Now = 0;           // Unix milliseconds
    std::vector<std::string> RewardIcons;     // per milestone: the outfit's thumbnail, "" when none
    std::vector<std::int32_t> RewardRarities;  // per milestone: the outfit's rarity, 0 when none
    std::string PendingText;
};

// The coupon welfare panel as the home screen drives it (no store titles, costs or purchases).
class IHomeCouponPanel {
public:
    virtual ~IHomeCouponPanel() = default;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0;
    virtual void SetStorePurchasesVisible(bool visible) = 0;
    virtual void Present(const HomeCouponPanelState& state) = 0;
    // True when it shows the once-a-day warning that today's videos no longer advance milestones (`proceed`
    // then runs only if the player continues); false when the caller goes ahead at once.
    virtual bool ConfirmMilestoneOverflow(const Features::RewardedAds::Shared::AdCouponProfile* profile,
                                          const Features::RewardedAds::Shared::AdCouponRules& rules,
                                          std::int64_t utcMs, std::function<void()> proceed) = 0;

    Foundation::Event<> EarnRequested;
    Foundation::Event<std::size_t> MilestoneRequested;  // the milestone's index

protected:
    IHomeCouponPanel() = default;
    IHomeCouponPanel(const IHomeCouponPanel&) = default;
    IHomeCouponPanel& operator=(const IHomeCouponPanel&) = default;
};

// The running game's side: the store-day contributor's lobby services, the advert process and the UI root.
struct ZadEziHomeCouponServices {
    using ReceiptContext =
        std::function<std::optional<std::string>(const Features::RewardedAds::Shared::RewardedAdTicket&)>;
    // The coupons over the account's personal progress store (which outlives them); none: no coupon source.
    std::function<std::unique_ptr<LobbyCouponRewards>(Features::Personal::Storage::PersonalProgressStore&)>
        CreateLobbyCoupons;
    // The wardrobe rules (the milestone outfits' rarities) and an outfit's thumbnail ("" when missing).
    std::function<std::shared_ptr<const Features::Personal::Shared::WardrobeRules>()> LobbyWardrobeRules;
    std::function<std::string(const std::string& outfitId)> OutfitThumbnail;
    // The home video for the lobby's advert settings, without a multiplayer room, handing the advert process
    // `context` for each ticket; none: no adverts.
    std::function<std::unique_ptr<Features::RewardedAds::Integration::IRewardedVideo>(ReceiptContext context)>
        CreateHomeVideo;
    // The advert process's reward receipts; none: nothing to recover.
    std::shared_ptr<Features::RewardedAds::Integration::IAdRewardReceiptSource> Receipts;
    // Its late-result counter (none: 0) and foreground counter (none: `AdRewardReceipts::ForegroundGeneration`).
    std::function<std::int64_t()> LateResultGeneration;
    std::function<std::int64_t()> ForegroundGeneration;
    // Shows the coupon welfare panel on the UI root; none (or a null answer) when it cannot be shown.
    std::function<std::shared_ptr<IHomeCouponPanel>()> ShowWelfare;
    // Readies the game's input before an advert panel opens.
    std::function<void()> PrepareGameInput;
    // The gameplay presentation is active, its load has begun or a departure needs a restart; none: the
    // controller's service sources' gameplay presentation and load.
    std::function<bool()> GameplayActive;
    // Unix milliseconds; none: the system clock.
    std::function<std::int64_t()> UtcNow;
};

class ZadEziHomeCoupons final {
public:
    static constexpr const char* NoBalanceText = "—";
    static constexpr const char* SavingText = "正在保存…";
    static constexpr const char* ProcessingText = "处理中…";
    static constexpr const char* UnsavedTip = "奖励暂未保存，请稍后重试";
    static constexpr const char* AdUnavailableTip = "广告暂不可用";
    static constexpr const char* MilestoneClaimedTip = "阶段奖励已领取";
    static constexpr const char* CouponArrivedTip = "广告券已到账";
    static constexpr std::int64_t VerifiedValidityMs = 604'800'000;
    static constexpr double TickSeconds = 0.5;
    static constexpr double FailureBackoffSeconds = 3.0;
    static constexpr double NotificationPollSeconds = 1.0;

    explicit ZadEziHomeCoupons(ZadEziApplicationController& controller);
    ~ZadEziHomeCoupons();
    ZadEziHomeCoupons(const ZadEziHomeCoupons&) = delete;
    ZadEziHomeCoupons& operator=(const ZadEziHomeCoupons&) = delete;

    // Replaces the game's services; the coupons of the old ones are disposed.
    void Configure(ZadEziHomeCouponServices services);

    // Signed in on the lobby screen with personal progress outside a room, and nothing else under way.
    bool HomeAccountActive() const;
    // Active, and the personal progress is ready, idle, without conflict or pending operation.
    bool HomeAccountReady() const;
    bool HomeCouponSource() const { return static_cast<bool>(_services.CreateLobbyCoupons); }
    std::int64_t HomeUtc() const;
    // The home video plays, or a verified ticket waits to be claimed.
    bool LobbyAdBusy() const;

    // Makes the coupons (and the home video) of the current account; false while not ready or without source.
    bool EnsureLobbyCoupons();
    void DisposeLobbyCoupons();
    // The lobby view's coupon button: the welfare panel, rewards only.
    void OpenLobbyCoupons();
    void UnbindHomeWelfare();
    // The balance on the lobby view and, while it is open, the welfare panel.
    void RefreshHomeCoupons();
    // Logs "[LobbyCoupons] <type>" and tips the rule's text, or "奖励暂未保存，请稍后重试" for any other failure.
    void HomeCouponError(const std::exception_ptr& error);
    // The panel's earn button: the milestone warning first when it applies, then PlayHomeAd.
    void EarnHomeCoupon();
    void PlayHomeAd();
    void ClaimHomeMilestone(std::size_t index);
    // Every frame: the home video, then every 0.5 s (3 s after a failure) the account check, the receipt scan
    // and the claim of a verified ticket.
    void TickLobbyCoupons();

    LobbyCouponRewards* Coupons() const noexcept { return _coupons.get(); }
    const std::optional<std::string>& VerifiedTicket() const noexcept { return _verifiedTicket; }
    const std::string& AdSession() const noexcept { return _adSession; }

private:
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> CurrentService() const;
    bool Ready() const { return _coupons && HomeAccountReady(); }
    std::optional<Features::RewardedAds::Shared::AdCouponProfile> StoredCoupons() const;
    std::string AccountId() const;
    void PresentBalance(const std::string& balance, bool earning, bool milestone);
    void Tip(const std::string& text);
    void Warn(const std::string& line) const;
    void ScanReceipts(double now);
    void ClaimVerified();

    ZadEziApplicationController& _controller;
    ZadEziHomeCouponServices _services;
    std::unique_ptr<LobbyCouponRewards> _coupons;
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> _account;
    std::unique_ptr<Features::RewardedAds::Integration::IRewardedVideo> _video;
    std::shared_ptr<IHomeCouponPanel> _welfare;
    std::vector<Foundation::Subscription> _welfareHandlers;
    std::vector<std::string> _rewardIcons;
    std::vector<std::int32_t> _rewardRarities;
    std::optional<std::string> _verifiedTicket;
    std::int64_t _verifiedUntil = 0;
    double _refreshAt = 0.0;
    double _notificationAt = 0.0;
    std::int64_t _notification = 0;
    Features::RewardedAds::Shared::AdRewardRecoveryScanGate _receiptScan;
    std::string _adSession;
    // False once destroyed: a video's late answer stops without touching it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Quorvane::Pellowick::App::Controller
