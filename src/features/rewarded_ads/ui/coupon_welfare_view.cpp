#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

#include <algorithm>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

void CouponWelfareView::Bind(std::function<void()> earn, std::function<void(Shared::CouponBenefit)> redeem,
                             std::function<void(std::size_t)> milestone) {
    _earn = std::move(earn);
    _redeem = std::move(redeem);
    _milestone = std::move(milestone);
}

void CouponWelfareView::OnInitialized() {
    BindButton(_parts.Earn, [this] {
        if (_earn) _earn();
    });
    for (std::size_t i = 0; i < _parts.Benefits.size(); ++i) {
        BindButton(_parts.Benefits[i].Button, [this, i] {
            if (_redeem) _redeem(static_cast<Shared::CouponBenefit>(i + 1));
        });
    }
    for (std::size_t i = 0; i < _parts.Milestones.size(); ++i) {
        BindButton(_parts.Milestones[i].Button, [this, i] {
            if (_milestone) _milestone(i);
        });
    }
}

void CouponWelfareView::OnDestroyed() {
    _earn = nullptr;
    _redeem = nullptr;
    _milestone = nullptr;
}

void CouponWelfareView::Present(const Client::CouponWelfarePanel& panel) {
    _parts.Balance->SetText(panel.Balance);
    _parts.Progress->SetText(panel.Progress);
    _parts.HeroNote->SetText(panel.HeroNote);
    if (_parts.Fill) {
        if (auto* rect = _parts.Fill->Object().GetComponent<Engine::RectTransform>()) {
            const auto width = _parts.FillWidth * panel.Fill;
            rect->SetSizeDelta({width, rect->SizeDelta().y});
            rect->SetAnchoredPosition({(width - _parts.FillWidth) / 2.0f, 0.0f});  // grows from the left end
        }
    }
    _parts.EarnLabel->SetText(panel.EarnLabel);
    _parts.Earn->SetInteractable(panel.EarnUsable);
    // Offered cards fill the grid in benefit order.
    std::vector<Engine::Vec2> slots;
    for (const auto& parts : _parts.Benefits) {
        slots.push_back(parts.Button->Object().GetComponent<Engine::RectTransform>()->AnchoredPosition());
    }
    std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.y != b.y ? a.y > b.y : a.x < b.x; });
    std::size_t slot = 0;
    for (std::size_t i = 0; i < _parts.Benefits.size() && i < panel.Benefits.size(); ++i) {
        const auto& card = panel.Benefits[i];
        auto& parts = _parts.Benefits[i];
        parts.Button->Object().SetActive(card.Visible);
        if (card.Visible && slot < slots.size()) {
            parts.Button->Object().GetComponent<Engine::RectTransform>()->SetAnchoredPosition(slots[slot++]);
        }
        parts.Title->SetText(card.Title);
        parts.Note->SetText(card.Note);
        parts.Cost->SetText(card.CostText);
        parts.Button->SetInteractable(card.Usable);
        if (auto* graphic = parts.Button->TargetGraphic()) {
            graphic->SetColor(card.Affordable ? Green : Yellow);
        }
    }
    for (std::size_t i = 0; i < _parts.Milestones.size(); ++i) {
        auto& parts = _parts.Milestones[i];
        const bool shown = i < panel.Milestones.size();
        parts.Button->Object().SetActive(shown);
        if (shown) {
            // The drawer has no size markup: the views line shows at the label's own size.
            auto label = panel.Milestones[i].Label;
            for (const std::string tag : {"<size=80%>", "</size>"}) {
                for (auto at = label.find(tag); at != std::string::npos; at = label.find(tag)) {
                    label.erase(at, tag.size());
                }
            }
            parts.Label->SetText(label);
            parts.Rarity->SetText(panel.Milestones[i].Rarity);
            parts.Button->SetInteractable(panel.Milestones[i].Usable);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
