#pragma once

// The coupon welfare panel on screen: the balance, the next milestone with today's progress, the earn button,
// the benefit cards (benefits 1 to 14; those not offered stay hidden) and the milestone cards. Present draws a
// CouponWelfarePanel; the buttons call the bound actions.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/rewarded_ads/client/coupon_welfare_model.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

struct CouponBenefitParts {
    Engine::Button* Button = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Note = nullptr;
    Engine::TextLabel* Cost = nullptr;
};

struct CouponMilestoneParts {
    Engine::Button* Button = nullptr;
    Engine::RichTextLabel* Label = nullptr;
    Engine::TextLabel* Rarity = nullptr;
};

struct CouponWelfareParts {
    Engine::TextLabel* Balance = nullptr;
    Engine::TextLabel* Progress = nullptr;
    Engine::TextLabel* HeroNote = nullptr;
    Engine::Image* Fill = nullptr;
    float FillWidth = 0.0f;
    Engine::Button* Earn = nullptr;
    Engine::TextLabel* EarnLabel = nullptr;
    std::vector<CouponBenefitParts> Benefits;
    std::vector<CouponMilestoneParts> Milestones;
};

class CouponWelfareView final : public Ui::UiView {
public:
    static constexpr Engine::Vec4 Yellow{255 / 255.0f, 210 / 255.0f, 82 / 255.0f, 1.0f};
    static constexpr Engine::Vec4 Green{77 / 255.0f, 181 / 255.0f, 83 / 255.0f, 1.0f};

    void SetParts(CouponWelfareParts parts) { _parts = std::move(parts); }
    const CouponWelfareParts& Parts() const noexcept { return _parts; }
    // Earn, redeem (benefit 1 to 14) and milestone (index) actions.
    void Bind(std::function<void()> earn, std::function<void(Shared::CouponBenefit)> redeem,
              std::function<void(std::size_t)> milestone);
    void Present(const Client::CouponWelfarePanel& panel);

protected:
    void OnInitialized() override;
    void OnDestroyed() override;

private:
    CouponWelfareParts _parts;
    std::function<void()> _earn;
    std::function<void(Shared::CouponBenefit)> _redeem;
    std::function<void(std::size_t)> _milestone;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
