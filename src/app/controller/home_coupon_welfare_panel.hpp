#pragma once

// The coupon welfare panel on the UI root as the home screen's panel: rewards only (no store titles, costs or
// purchases), the earn button and milestone cards raised as the panel's events, the milestone warning kept
// current with each presentation. Make one per panel and hand the same one out while the panel lives (a new
// adapter over the same panel reads as another panel to the home coupons). Main thread.

#include "app/controller/zadezi_application_controller_home_coupons.hpp"
#include "engine/core/object_ref.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

namespace Quorvane::Pellowick::App::Controller {

class HomeCouponWelfarePanel final : public IHomeCouponPanel {
public:
    // `view`'s earn and milestone actions are bound here (and unbound again while it lives); once the view is
    // gone (its scene unloaded first) the adapter reads as closed and does nothing.
    explicit HomeCouponWelfarePanel(Features::RewardedAds::UI::CouponWelfareView& view);
    ~HomeCouponWelfarePanel() override;
    HomeCouponWelfarePanel(const HomeCouponWelfarePanel&) = delete;
    HomeCouponWelfarePanel& operator=(const HomeCouponWelfarePanel&) = delete;

    bool IsOpen() const override { return _view && _view->IsOpen(); }
    void Close() override {
        if (_view) _view->Close();
    }
    void SetStorePurchasesVisible(bool visible) override {
        if (_view) _view->SetStorePurchasesVisible(visible);
    }
    void Present(const HomeCouponPanelState& state) override;
    bool ConfirmMilestoneOverflow(const Features::RewardedAds::Shared::AdCouponProfile* profile,
                                  const Features::RewardedAds::Shared::AdCouponRules& rules, std::int64_t utcMs,
                                  std::function<void()> proceed) override {
        return _view && _view->ConfirmMilestoneOverflow(profile, rules, utcMs, std::move(proceed));
    }

private:
    Engine::ObjectRef<Features::RewardedAds::UI::CouponWelfareView> _view;
};

}  // namespace Quorvane::Pellowick::App::Controller
