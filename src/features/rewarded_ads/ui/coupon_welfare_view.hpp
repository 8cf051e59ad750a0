#pragma once

// The coupon welfare panel on screen: the balance, the next milestone with today's progress, the earn button,
// the benefit cards (benefits 1 to 14; those not offered stay hidden) and the milestone cards, the drone card's
// level stars, the confirmation dialog for one benefit and the warning before an advert that no longer counts
// towards today's milestones. Present draws a CouponWelfarePanel; the buttons call the bound actions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/rewarded_ads/client/coupon_welfare_model.hpp"
#include "features/rewarded_ads/ui/coupon_reward_visual.hpp"
#include "features/rewarded_ads/ui/milestone_warning.hpp"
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
    Engine::TextLabel* Small = nullptr;  // the label's "<size=80%>" part, at 80% of its size
    Engine::TextLabel* Rarity = nullptr;
    CouponRewardVisual* Visual = nullptr;
};

struct CouponDialogParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Title = nullptr;
    Engine::TextLabel* Note = nullptr;
    Engine::TextLabel* ActionLabel = nullptr;
    Engine::Button* Action = nullptr;
    Engine::Button* Back = nullptr;
    Engine::Image* RewardBadge = nullptr;
    Engine::Image* PlayMark = nullptr;
    Engine::Image* CouponIcon = nullptr;
    // What the action does ("兑换"), left of the coupon icon and its cost while they show.
    Engine::TextLabel* ActionName = nullptr;
};

struct CouponWarningParts {
    Engine::SceneObject* Root = nullptr;
    Engine::TextLabel* Countdown = nullptr;
    Engine::Button* Silence = nullptr;  // a toggle: its mark shows while on
    Engine::Image* SilenceMark = nullptr;
    Engine::Button* Continue = nullptr;
    Engine::Button* Cancel = nullptr;
};

// What the confirmation dialog shows for one benefit or for watching an advert (`Earn`).
struct CouponDialogRequest {
    std::string Title;
    std::string Note;
    std::string ActionText;
    bool Earn = false;
    bool Pending = false;
    bool ActionAvailable = false;
    std::int32_t CouponCost = 0;
    std::string PendingLabel;
};

// A button's surface colours from its base colour c.
struct CouponSurfaceColors {
    Engine::Vec4 Normal, Highlighted, Pressed, Selected, Disabled;
};
CouponSurfaceColors ActionSurfaceColors(Engine::Vec4 c);

struct DroneStar {
    float X = 0.0f;
    float Width = 0.0f;
    bool Gold = false;
};
// The stars of the drone card in the panel's layout units: one per level above the first.
std::vector<DroneStar> DroneStarLayout(std::int32_t level, std::int32_t maximumLevel);

struct CouponWelfareParts {
    Engine::TextLabel* Balance = nullptr;
    Engine::TextLabel* Progress = nullptr;
    Engine::TextLabel* HeroNote = nullptr;
    Engine::Image* Fill = nullptr;
    float FillWidth = 0.0f;
    Engine::Button* Earn = nullptr;
    Engine::TextLabel* EarnLabel = nullptr;
    Engine::Image* EarnBadge = nullptr;
    std::vector<CouponBenefitParts> Benefits;
    std::vector<CouponMilestoneParts> Milestones;
    std::vector<Engine::Image*> DroneStars;  // on the drone card (benefit 3)
    CouponDialogParts Dialog;
    CouponWarningParts Warning;
    // Shown only with store purchases; the panels shrink to the rewards-only height without them.
    std::vector<Engine::SceneObject*> PurchaseSections;
    std::vector<Engine::RectTransform*> ResizablePanels;
    std::vector<Engine::RectTransform*> PopupCards;
    float RewardsOnlyHeight = 574.0f;
};

class CouponWelfareView final : public Ui::UiView {
public:
    static constexpr Engine::Vec4 Yellow{255 / 255.0f, 210 / 255.0f, 82 / 255.0f, 1.0f};
    static constexpr Engine::Vec4 Green{77 / 255.0f, 181 / 255.0f, 83 / 255.0f, 1.0f};
    static constexpr Engine::Vec4 Ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
    // The dialog's action named beside its cost.
    static constexpr std::string_view DialogActionName = "兑换";

    void SetParts(CouponWelfareParts parts) { _parts = std::move(parts); }
    const CouponWelfareParts& Parts() const noexcept { return _parts; }
    // Earn, redeem (benefit 1 to 14) and milestone (index) actions.
    void Bind(std::function<void()> earn, std::function<void(Shared::CouponBenefit)> redeem,
              std::function<void(std::size_t)> milestone);
    void Present(const Client::CouponWelfarePanel& panel);

    void PresentDroneGrowth(std::int32_t level, std::int32_t maximumLevel);
    // The lobby hides the store purchases (redeem buttons then raise nothing); closing shows them again.
    void SetStorePurchasesVisible(bool visible);
    bool StorePurchasesVisible() const noexcept { return _purchasesShown; }

    // The dialog's action (outside advert mode; in advert mode it asks to earn) and its closing.
    void BindDialog(std::function<void()> action, std::function<void()> closed);
    void ShowDialog(const CouponDialogRequest& request);
    void HideDialog();
    bool DialogShown() const;

    // True when the warning was shown (`proceed` then runs only if the player continues); false when the caller
    // should go ahead at once. InvalidOperationError "Milestone warning UI is not installed".
    bool ConfirmMilestoneOverflow(const Shared::AdCouponProfile* profile, const Shared::AdCouponRules& rules,
                                  std::int64_t utcMs, std::function<void()> proceed);
    // Keeps a showing warning current: its countdown, cancelled on a new day or once nothing is left to reach.
    void RefreshMilestoneWarning(const Shared::AdCouponProfile* profile, const Shared::AdCouponRules& rules,
                                 std::int64_t utcMs, bool pending, const std::string& videoReason);
    void CancelMilestoneWarning();
    bool WarningShown() const;

protected:
    void OnInitialized() override;
    void OnClosing() override;
    void OnDisable() override { _fillTween.Kill(); }
    void OnDestroyed() override;

private:
    void BindDialogButtons();
    void ContinueWarning();

    CouponWelfareParts _parts;
    Engine::Tween _fillTween;
    bool _purchasesShown = true;
    bool _layoutCaptured = false;
    std::vector<Engine::Vec2> _panelSizes;
    std::vector<Engine::Vec2> _cardPositions;
    bool _dialogEarns = false;
    std::function<void()> _dialogAction;
    std::function<void()> _dialogClosed;
    std::optional<MilestoneWarning> _warning;
    std::function<void()> _proceed;
    bool _silence = false;
    std::function<void()> _earn;
    std::function<void(Shared::CouponBenefit)> _redeem;
    std::function<void(std::size_t)> _milestone;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
