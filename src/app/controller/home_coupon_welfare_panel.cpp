/*
 * Forwards the view's earn and milestone callbacks as events, and turns each presented state into
 * a view model followed by a refreshed milestone warning.
 */
#include "app/controller/home_coupon_welfare_panel.hpp"

#include <utility>

#include "features/rewarded_ads/client/coupon_welfare_model.hpp"

namespace Quorvane::Pellowick::App::Controller {

HomeCouponWelfarePanel::HomeCouponWelfarePanel(Features::RewardedAds::UI::CouponWelfareView& view) : _view(view) {
    view.Bind([this] { EarnRequested.Raise(); }, {}, [this](std::size_t index) { MilestoneRequested.Raise(index); });
}

HomeCouponWelfarePanel::~HomeCouponWelfarePanel() {
    // The callbacks bound in the constructor capture this, so a view that outlives the adapter
    // must drop them here or it would call into a destroyed object.
    if (_view) _view->Bind({}, {}, {});
}

void HomeCouponWelfarePanel::Present(const HomeCouponPanelState& state) {
    if (state.Rules == nullptr || !_view) return;
    Features::RewardedAds::Client::CouponWelfareInput input;
    // Points into state rather than copying, so input must not outlive this call; null when the
    // state carries no profile.
    input.Profile = state.Profile ? &*state.Profile : nullptr;
    input.OutfitRarities = state.RewardRarities;
    input.Pending = state.Pending;
    input.VideoReason = state.UnavailableReason;
    input.PendingLabel = state.PendingText;
    input.ServerUtc = state.Now;
    _view->Present(Features::RewardedAds::Client::PresentCouponWelfare(*state.Rules, input));
    _view->RefreshMilestoneWarning(input.Profile, *state.Rules, state.Now, state.Pending, state.UnavailableReason);
}

}  // namespace Quorvane::Pellowick::App::Controller
