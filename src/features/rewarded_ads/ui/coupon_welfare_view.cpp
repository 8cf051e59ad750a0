/*
 * Draws a CouponWelfarePanel model onto the widgets handed over through SetParts and passes button
 * presses on to the bound callbacks. OnInitialized connects the buttons once, and each handler
 * looks up its callback at the moment of the press, so Bind may come later or be called again. The
 * view keeps no copy of the model: Present writes it straight into the widgets. Hiding the store
 * section is separate state that lasts until the view closes, and destruction drops the callbacks.
 */
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

#include <algorithm>
#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/rect_transform.hpp"
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

// Replaces all three callbacks at once; an empty one makes its button do nothing.
void CouponWelfareView::Bind(std::function<void()> earn, std::function<void(Shared::CouponBenefit)> redeem,
                             std::function<void(std::size_t)> milestone) {
    _earn = std::move(earn);
    _redeem = std::move(redeem);
    _milestone = std::move(milestone);
}

// The parts must be set by now, since the loops connect only the cards present in them. Handlers
// capture the index, not a pointer into the vectors.
void CouponWelfareView::OnInitialized() {
    BindButton(_parts.Earn, [this] {
        if (_earn) _earn();
    });
    for (std::size_t i = 0; i < _parts.Benefits.size(); ++i) {
        BindButton(_parts.Benefits[i].Button, [this, i] {
            // Benefits are numbered from 1, so the card at index 2 redeems benefit 3. The flag
            // also blocks a redeem while the store section is hidden.
            if (_redeem && _purchasesShown) _redeem(static_cast<Shared::CouponBenefit>(i + 1));
        });
    }
    for (std::size_t i = 0; i < _parts.Milestones.size(); ++i) {
        BindButton(_parts.Milestones[i].Button, [this, i] {
            // Milestones are passed on as the zero-based index, without the + 1 used for benefits.
            if (_milestone) _milestone(i);
        });
    }
    BindDialogButtons();
}

// Leaves no warning, dialog or running fill behind, and brings the store section back, so hiding
// it lasts for one opening only.
void CouponWelfareView::OnClosing() {
    _fillTween.Kill();
    CancelMilestoneWarning();
    if (DialogShown()) {
        HideDialog();
    }
    SetStorePurchasesVisible(true);
}

void CouponWelfareView::SetStorePurchasesVisible(bool visible) {
    _purchasesShown = visible;
    for (auto* section : _parts.PurchaseSections) {
        section->SetActive(visible);
    }
    // Without panels there is no layout to change, and the code below reads element 0. The flag
    // and the sections are already updated at this point.
    if (_parts.ResizablePanels.empty()) {
        return;
    }
    // The original layout is recorded on the first call only. Later calls compute from these
    // values, so hiding twice does not shrink the panel twice.
    if (!_layoutCaptured) {
        _layoutCaptured = true;
        for (auto* panel : _parts.ResizablePanels) _panelSizes.push_back(panel->SizeDelta());
        for (auto* card : _parts.PopupCards) _cardPositions.push_back(card->AnchoredPosition());
    }
    // The first panel sets the amount for all of them: with 700 high and a rewards-only height of
    // 574, each loses 126 and keeps its width. When visible, the shrink is 0 and the recorded
    // sizes return.
    const float shrink = visible ? 0.0f : _panelSizes[0].y - _parts.RewardsOnlyHeight;
    for (std::size_t i = 0; i < _parts.ResizablePanels.size(); ++i) {
        _parts.ResizablePanels[i]->SetSizeDelta({_panelSizes[i].x, _panelSizes[i].y - shrink});
    }
    for (std::size_t i = 0; i < _parts.PopupCards.size(); ++i) {
        // Cards move up by half the shrink, 63 for a shrink of 126.
        _parts.PopupCards[i]->SetAnchoredPosition(_cardPositions[i] + Engine::Vec2(0.0f, shrink / 2.0f));
    }
    // The panel's size has changed, so a fixed-size fitter on its parent has to measure again.
    if (auto* parent = _parts.ResizablePanels[0]->Object().GetTransform().Parent()) {
        if (auto* fit = parent->Object().GetComponent<Ui::UiFixedSizeFit>()) {
            fit->Fit();
        }
    }
}

// Frees whatever the callbacks captured. The button handlers test for an empty callback, so a late
// press does nothing.
void CouponWelfareView::OnDestroyed() {
    _earn = nullptr;
    _redeem = nullptr;
    _milestone = nullptr;
    _dialogAction = nullptr;
    _dialogClosed = nullptr;
    _proceed = nullptr;
}

// Balance, Progress, HeroNote, Earn and EarnLabel are required and used unchecked; Fill, EarnBadge
// and a milestone's Small and Visual may be null.
void CouponWelfareView::Present(const Client::CouponWelfarePanel& panel) {
    _parts.Balance->SetText(panel.Balance);
    _parts.Progress->SetText(panel.Progress);
    _parts.HeroNote->SetText(panel.HeroNote);
    if (_parts.Fill) {
        if (auto* rect = _parts.Fill->Object().GetComponent<Engine::RectTransform>()) {
            // The bar's right edge; it grows from the left end.
            const auto place = [rect, full = _parts.FillWidth](float width) {
                // For a full width of 420 and a width of 210 the centre goes to x = -105, so the
                // left end stays at -210. The tween calls this after Present has returned, which
                // is why the lambda captures by value.
                rect->SetSizeDelta({width, rect->SizeDelta().y});
                rect->SetAnchoredPosition({(width - full) / 2.0f, 0.0f});
            };
            const auto width = _parts.FillWidth * panel.Fill;
            // The old tween has to stop first, or two would write to the same bar. The new one
            // starts from the width reached so far; a view that is closed or inactive gets the
            // final width at once.
            _fillTween.Kill();
            if (IsOpen() && IsActiveAndEnabled()) {
                _fillTween = GetEngine()
                                 .Tweens()
                                 .To([rect] { return rect->SizeDelta().x; }, place, width, 0.35)
                                 .SetUnscaled()
                                 .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
            } else {
                place(width);
            }
        }
    }
    _parts.EarnLabel->SetText(panel.EarnLabel);
    _parts.Earn->SetInteractable(panel.EarnUsable);
    if (_parts.EarnBadge) {
        _parts.EarnBadge->Object().SetActive(panel.EarnUsable);
    }
    if (auto* graphic = _parts.Earn->TargetGraphic()) {
        const auto colors = ActionSurfaceColors(Yellow);
        graphic->SetColor(panel.EarnUsable ? colors.Normal : colors.Disabled);
    }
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
            // Two separate choices: being affordable picks green over yellow, being usable picks
            // the normal over the disabled shade. An affordable card that cannot be used is
            // therefore a disabled green.
            const auto colors = ActionSurfaceColors(card.Affordable ? Green : Yellow);
            graphic->SetColor(card.Usable ? colors.Normal : colors.Disabled);
        }
    }
    for (std::size_t i = 0; i < _parts.Milestones.size(); ++i) {
        auto& parts = _parts.Milestones[i];
        // Cards beyond the model's milestones are hidden, not left with old content.
        const bool shown = i < panel.Milestones.size();
        parts.Button->Object().SetActive(shown);
        if (shown) {
            // The drawer has no size markup: a "<size=80%>" part goes to the small label under the prize name.
            auto label = panel.Milestones[i].Label;
            std::string small;
            const std::string open = "<size=80%>", close = "</size>";
            // For "Prize\n<size=80%>6 views</size>" the small text becomes "6 views" and the label
            // "Prize", as the trailing line break is removed too. Text after the closing tag is
            // dropped; without a closing tag, the rest of the string becomes the small text.
            if (const auto at = label.find(open); at != std::string::npos && parts.Small) {
                const auto end = label.find(close, at);
                small = label.substr(at + open.size(), end == std::string::npos ? std::string::npos : end - at - open.size());
                label.erase(at);
                while (!label.empty() && label.back() == '\n') label.pop_back();
            }
            // Strips tags that are still there, for example when the card has no small label, and
            // keeps the text between them.
            for (const auto& tag : {open, close}) {
                for (auto at = label.find(tag); at != std::string::npos; at = label.find(tag)) {
                    label.erase(at, tag.size());
                }
            }
            parts.Label->SetText(label);
            // Written even when empty, so a previous small text does not remain.
            if (parts.Small) parts.Small->SetText(small);
            const auto& card = panel.Milestones[i];
            const auto rgb = card.RarityRgb;
            // Unpacks 0xRRGGBB: 0xff8000 gives 255, 128 and 0, or about 1.0, 0.5 and 0.0, with
            // full opacity.
            const Engine::Vec4 color(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                                     static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f,
                                     1.0f);
            parts.Rarity->SetText(card.Rarity);
            parts.Rarity->SetColor(color);
            parts.Button->SetInteractable(card.Usable);
            if (parts.Visual) {
                // The fifth argument is true only for a prize that is reached and not yet claimed.
                parts.Visual->Present(card.Quality, card.Rarity, color, card.Claimed, card.Reached && !card.Claimed,
                                      IsOpen());
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
