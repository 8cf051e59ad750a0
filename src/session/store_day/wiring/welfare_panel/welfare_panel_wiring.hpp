#pragma once

// The coupon welfare panel in the running store, on every device. It registers the panel's view with the scene's UI
// root (unless the application did) and adopts the CouponWelfareView and the store HUD (whose coupon button opens
// the panel) when they are created, feeds the panel every 0.5 s from the
// replicas (welfare_panel_feed.hpp: the twelve entries, their costs and countdowns), keeps the HUD's coupon balance
// and badge, opens the dialog of one chosen benefit and turns a confirmed choice into a coupon request (command
// 630, sent by RewardedAdsWiring one at a time). Stale choices never reach the host: the dialog is rewritten from a
// fresh quote, and every request carries the price, level, day and amount the player saw. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "features/staff/shared/employee_hiring_rules.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"
#include "session/store_day/wiring/welfare_panel/welfare_panel_feed.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class WelfarePanelWiring final : public IStoreDayFeatureWiring {
public:
    using Benefit = Features::RewardedAds::Shared::CouponBenefit;
    using Request = Features::RewardedAds::Shared::RewardedAdRequest;
    static constexpr double RefreshSeconds = 0.5;
    static constexpr std::string_view ManagementCouponsAction = "coupons";

    // Fills the panel's services (the local coupons, opening the panel, the chosen benefit, the coupon day) while
    // it lives; reads the advert coupons and the claw coupons' answers through the services.
    explicit WelfarePanelWiring(StoreDayContext& session);
    ~WelfarePanelWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::CouponWelfare; }
    // The scene's UI root: its existing coupon panel and every panel it creates later.
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;
    // Refreshes the panel every RefreshSeconds.
    void TickPresentation(double unscaledDeltaSeconds) override;
    void Dispose() override { UnbindScene(); }

    // The HUD button, the tablet, the boss phone, the drone pad, the employee page and the claw: shows and
    // refreshes the panel; nothing without a UI root or while the UI has exclusive visibility.
    void OpenCouponWelfare();
    // The posters: the panel on one benefit, without recording the visit.
    void OpenCouponWelfareAt(Benefit benefit);
    // Opens the dialog of one benefit; nothing while coupon work is busy.
    void ChooseCouponBenefit(Benefit benefit);
    void RefreshCoupons();
    void RefreshCouponDialog();
    // The dialog's button when it does not earn.
    void RedeemSelectedCoupon();
    void ClaimCouponMilestone(std::size_t index);
    void CouponDialogClosed();
    // The redemption request of a benefit at the prices shown now; none (after a warning) when it cannot be built.
    std::optional<Request> QuotedCouponRequest(
        Benefit benefit, const std::optional<Features::RewardedAds::Shared::DroneUpgradeQuote>& drone,
        const std::optional<Features::Employees::Shared::EmployeeTrialQuote>& cashier = std::nullopt);

    // What the panel would show now, from the replicas (also when no panel is open).
    WelfareFeedFacts CaptureFacts() const;
    // The business tree's side of the panel on `businessDay`: none unless the tree's rules are enabled, nothing of
    // it offered until the tree's mirror is ready.
    std::optional<WelfareGrowthFacts> CaptureGrowth(std::int32_t businessDay) const;
    PromotionFacts CapturePromotion() const;
    std::string CustomerPromotionBlockReason() const;
    // The local player's coupon profile (none without a client or before it is replicated).
    std::optional<Features::RewardedAds::Shared::AdCouponProfile> LocalCoupons() const;
    const std::optional<Benefit>& Selection() const noexcept { return _selection; }
    // The last dialog and entries presented (for the HUD and tests).
    const std::optional<Features::RewardedAds::UI::CouponDialogRequest>& LastDialog() const noexcept {
        return _lastDialog;
    }
    const WelfareEntries& LastEntries() const noexcept { return _entries; }
    // The coupon badge: some reached milestone is not claimed yet.
    bool CouponBadge() const noexcept { return _badge; }
    // Raised for every warning the panel gives the player.
    Foundation::Event<std::string_view>& Warned() noexcept { return _warned; }
    // The claw's stage and block reason, the fresh trial quotes and the cashier trial's text come from the claw
    // coupons through the store's services (StoreDayServices::LocalClawCouponStage and the slots after it).
    // Opens the panel on the dialog of this trial; its confirmation redeems the trial while a fresh quote still
    // matches it ("试用信息已更新，请返回重新选择" otherwise).
    void ChooseEmployeeTrial(const Features::Employees::Shared::EmployeeCouponTrialQuote& quote);
    const std::optional<Features::Employees::Shared::EmployeeCouponTrialQuote>& TrialDialogQuote() const noexcept {
        return _trialDialog;
    }
    // Raised when the panel is shown from the HUD path (the analytics record "welfare_viewed").
    Foundation::Event<>& Viewed() noexcept { return _viewed; }

private:
    void Adopt(Ui::UiView& view);
    void Warn(std::string_view text);
    Features::RewardedAds::Shared::DroneUpgradeQuote FreshDroneQuote() const;
    std::int32_t StoreLevel() const;
    std::int32_t DroneLevel() const;
    Features::RewardedAds::UI::CouponWelfareView* OpenView() const;
    // A fresh cashier-trial quote still offers the trial the dialog was opened with.
    bool CashierQuoteUnchanged() const;

    StoreDayContext& _session;
    std::optional<Features::RewardedAds::Shared::RewardedAdRules> _adRules;
    Engine::ObjectRef<Ui::InGameUiRoot> _uiRoot;
    Engine::ObjectRef<Features::RewardedAds::UI::CouponWelfareView> _view;
    Foundation::Subscription _created;
    // The HUD: its coupon button opens the panel, its notice shows the badge.
    Engine::ObjectRef<Features::Store::Client::UI::StoreHudView> _hud;
    Foundation::Subscription _hudCoupons;
    std::optional<Benefit> _selection;
    std::optional<Features::RewardedAds::Shared::DroneUpgradeQuote> _droneQuote;
    std::optional<Features::RewardedAds::Shared::DroneUpgradeQuote> _dialogDroneQuote;
    std::optional<Features::RewardedAds::UI::CouponDialogRequest> _lastDialog;
    std::optional<Features::Employees::Shared::EmployeeCouponTrialQuote> _trialDialog;
    // The cashier-trial quote the dialog was opened with.
    std::optional<Features::Employees::Shared::EmployeeTrialQuote> _dialogCashierQuote;
    WelfareEntries _entries;
    bool _badge = false;
    double _refresh = 0.0;
    Foundation::Event<std::string_view> _warned;
    Foundation::Event<> _viewed;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
