/*
 * Connects a store poster and a trial offer to callbacks supplied by their owner. The poster acts
 * only while it is enabled, bound and ready, and the prompt keeps one pending accept action that
 * is used up or dropped when it closes. The offer's texts are formatted apart from the view, so
 * they can be checked without a scene.
 */
#include "features/rewarded_ads/ui/coupon_prompts.hpp"

#include <cmath>
#include <cstdio>

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

void CustomerPromotionPoster::Bind(std::function<bool()> ready, std::function<bool()> open) {
    _ready = std::move(ready);
    _open = std::move(open);
}

void CustomerPromotionPoster::Unbind() {
    _ready = nullptr;
    _open = nullptr;
}

// An unbound poster refuses, as both callbacks are required. The carried item plays no part.
bool CustomerPromotionPoster::CanInteract(Interaction::PlayerCarrySlot*) {
    return IsActiveAndEnabled() && _open && _ready && _ready();
}

bool CustomerPromotionPoster::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    return CanInteract(carrySlot) && _open();
}

TrialPromptTexts TrialPromptTexts::For(const std::string& role, std::int32_t seconds, std::int32_t cost) {
    // "0.##": at most two decimals, no trailing zeros.
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%.2f", std::round(seconds / 60.0 * 100.0) / 100.0);
    std::string text = minutes;
    // 600 s goes from "10.00" to "10." and then "10"; the point stops the loop before it eats the
    // zero of 10. 100 s gives "1.67".
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return {role + "试用", text + " 分钟", std::to_string(cost) + "  试用"};
}

void EmployeeTrialPromptView::Present(const std::string& role, std::int32_t seconds, std::int32_t cost,
                                      std::shared_ptr<const Engine::Sprite> icon, std::function<void()> accept) {
    const auto texts = TrialPromptTexts::For(role, seconds, cost);
    if (Title) Title->SetText(texts.Title);
    if (Description) Description->SetText(texts.Description);
    if (PriceLabel) PriceLabel->SetText(texts.Price);
    if (RoleIcon) {
        // Tests the icon before the next line moves it away.
        RoleIcon->Object().SetActive(icon != nullptr);
        RoleIcon->SetSprite(std::move(icon));
    }
    _accept = std::move(accept);
}

void EmployeeTrialPromptView::AcceptTrial() {
    // Taken out before closing, because OnClosing clears the stored action. A second press then
    // finds nothing to run.
    auto accept = std::move(_accept);
    _accept = nullptr;
    Close();
    if (accept) {
        accept();
    }
}

void EmployeeTrialPromptView::OnInitialized() {
    BindButton(Accept, [this] { AcceptTrial(); });
    BindButton(Dismiss, [this] { Close(); });
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
