#pragma once

// The code-built layout of the coupon welfare panel: balance and progress header, earn button, a grid of the
// fourteen benefit cards and a row of milestone cards.

#include <memory>

#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> CouponWelfareTemplate();

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
