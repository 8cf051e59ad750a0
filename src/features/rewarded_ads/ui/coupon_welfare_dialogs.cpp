// The coupon welfare panel's dialog, its milestone warning, the drone stars and the surface colours.

#include <algorithm>
#include <cmath>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

namespace {

using Engine::Vec2;
using Engine::Vec4;

// Lays out the drone stars, colours the action button and runs the panel's two overlays, the
// dialog and the milestone warning. ShowDialog fills the dialog from a request and records in
// _dialogEarns which callback the action button will run. ConfirmMilestoneOverflow parks the
// caller's next step in _proceed beside _warning; continuing runs that step, while cancelling
// drops it. RefreshMilestoneWarning keeps an open warning current and cancels it once it no longer
// applies.
constexpr Vec4 Rgb(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// Mixes all four channels, alpha included, and does not clamp amount: 0 gives from and 1 gives to.
Vec4 Towards(Vec4 from, Vec4 to, float amount) {
    return from + (to - from) * amount;
}

// Changes the width and keeps the height; a null label or one without a rect is skipped.
void Place(Engine::TextLabel* label, Vec2 position, float width) {
    if (auto* rect = label ? label->Object().GetComponent<Engine::RectTransform>() : nullptr) {
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta({width, rect->SizeDelta().y});
    }
}

void SetShown(Engine::Image* image, bool shown) {
    if (image) image->Object().SetActive(shown);
}

// The button's surface in colour c; the engine draws the normal or the disabled colour.
void ActionSurface(Engine::Button& button, Vec4 c) {
    if (auto* graphic = button.TargetGraphic()) {
        const auto colors = ActionSurfaceColors(c);
        // Interactable is read once, here, so a caller must set it before styling the button, as
        // ShowDialog does.
        graphic->SetColor(button.Interactable() ? colors.Normal : colors.Disabled);
    }
}

void ActionStyle(Engine::Button& button, Engine::TextLabel* label, Engine::Image* badge, bool showReward) {
    SetShown(badge, showReward);
    // With the badge shown, the label moves 78 to the right and narrows to 136; without it, the
    // label returns to zero offset and a width of 258.
    Place(label, showReward ? Vec2(78.0f, 0.0f) : Vec2(0.0f, 0.0f), showReward ? 136.0f : 258.0f);
    ActionSurface(button, CouponWelfareView::Yellow);
}

}  // namespace

CouponSurfaceColors ActionSurfaceColors(Vec4 c) {
    auto pressed = Towards(c, CouponWelfareView::Ink, 0.2f);
    // The mix above also moved alpha towards Ink's, so it is replaced by a step of 20% towards
    // opaque: 0.5 becomes 0.6.
    pressed.a = c.a + (1.0f - c.a) * 0.2f;
    return {c, Towards(c, Vec4(1.0f), 0.12f), pressed, c, Rgb(201, 207, 199)};
}

// Gives one star per level above the first, packed leftwards from 452. Level 3 of 4 gives three
// stars: spacing is min(132 / 3, 24) = 24, width 20, and the first starts at 452 - 72 = 380. With
// a maximum of 12, eleven stars shrink to spacing 12 and width 10.
std::vector<DroneStar> DroneStarLayout(std::int32_t level, std::int32_t maximumLevel) {
    const auto count = std::max(0, maximumLevel - 1);
    // The inner max avoids dividing by zero when the maximum level is 1 or less; the list is then
    // empty.
    const float spacing = std::min(132.0f / static_cast<float>(std::max(1, count)), 24.0f);
    const float width = std::min(spacing - 2.0f, 20.0f);
    const float first = 452.0f - spacing * static_cast<float>(count);
    std::vector<DroneStar> stars;
    for (std::int32_t i = 0; i < count; ++i) {
        // Level 1 has no gold star, and each further level turns one more gold from the left.
        stars.push_back({first + spacing * static_cast<float>(i), width, i < level - 1});
    }
    return stars;
}

void CouponWelfareView::PresentDroneGrowth(std::int32_t level, std::int32_t maximumLevel) {
    if (_parts.Benefits.size() >= 3) {
        if (auto* note = _parts.Benefits[2].Note) {
            note->SetFontSize(15.0f);
            if (auto* rect = note->Object().GetComponent<Engine::RectTransform>()) {
                rect->SetSizeDelta({rect->SizeDelta().x, 44.0f});
            }
        }
    }
    const auto stars = DroneStarLayout(level, maximumLevel);
    // Walks the images that exist, not the layout, so surplus images are hidden and layout entries
    // beyond the last image are not drawn.
    for (std::size_t i = 0; i < _parts.DroneStars.size(); ++i) {
        auto* star = _parts.DroneStars[i];
        const bool shown = i < stars.size();
        star->Object().SetActive(shown);
        if (!shown) {
            continue;
        }
        // The card is narrower than the layout the positions are given in: keep them right-aligned on it.
        auto* rect = star->Object().GetComponent<Engine::RectTransform>();
        // Layout position 452 lands on 110, so a star at 380 is placed at 38.
        rect->SetAnchoredPosition({stars[i].X - 452.0f + 110.0f, -30.0f});
        rect->SetSizeDelta({stars[i].Width, 20.0f});
        star->SetColor(stars[i].Gold ? Rgb(202, 153, 45) : Rgb(191, 200, 181));
    }
}

void CouponWelfareView::BindDialog(std::function<void()> action, std::function<void()> closed) {
    _dialogAction = std::move(action);
    _dialogClosed = std::move(closed);
}

void CouponWelfareView::BindDialogButtons() {
    BindButton(_parts.Dialog.Action, [this] {
        // The mode is read when the button is pressed, so one binding serves both kinds of dialog.
        // Calling an empty std::function throws, hence the checks.
        if (_dialogEarns) {
            if (_earn) _earn();
        } else if (_dialogAction) {
            _dialogAction();
        }
    });
    BindButton(_parts.Dialog.Back, [this] { HideDialog(); });
    BindButton(_parts.Warning.Cancel, [this] { CancelMilestoneWarning(); });
    BindButton(_parts.Warning.Continue, [this] { ContinueWarning(); });
    // This only flips the flag and its mark. ContinueWarning stores the choice, so ticking it and
    // then cancelling silences nothing.
    BindButton(_parts.Warning.Silence, [this] {
        _silence = !_silence;
        SetShown(_parts.Warning.SilenceMark, _silence);
    });
}

void CouponWelfareView::ShowDialog(const CouponDialogRequest& request) {
    auto& dialog = _parts.Dialog;
    if (!dialog.Root) {
        return;
    }
    dialog.Root->SetActive(true);
    dialog.Title->SetText(request.Title);
    dialog.Note->SetText(request.Note);
    const bool usable = request.ActionAvailable && !request.Pending;
    _dialogEarns = request.Earn;
    dialog.Action->SetInteractable(usable);
    // The label is settled in steps, later ones winning: pending or action text, then the advert
    // text for a usable earning dialog, then the bare cost for a coupon dialog.
    auto label = request.Pending ? request.PendingLabel : request.ActionText;
    if (_dialogEarns && usable) {
        label = "看广告";
    }
    // This must come after SetInteractable, whose result picks the surface colour, and before the
    // Place calls below, which override its label position when the dialog does not earn.
    ActionStyle(*dialog.Action, dialog.ActionLabel, dialog.RewardBadge, _dialogEarns && usable);
    SetShown(dialog.PlayMark, _dialogEarns);
    bool couponIcon = false;
    if (!_dialogEarns) {
        Place(dialog.ActionLabel, {0.0f, 0.0f}, 360.0f);
        // A cost of 3 shows the icon and "3"; a cost of 0 or a pending request keeps the worded
        // label at full width.
        if (!request.Pending && request.CouponCost >= 1) {
            couponIcon = true;
            label = std::to_string(request.CouponCost);
            Place(dialog.ActionLabel, {180.0f, 0.0f}, 70.0f);
        }
    }
    SetShown(dialog.CouponIcon, couponIcon);
    // The cost alone would leave the button unnamed: its name stands beside the icon.
    if (dialog.ActionName != nullptr) {
        dialog.ActionName->Object().SetActive(couponIcon);
    }
    dialog.ActionLabel->SetText(label);
}

// The closed callback runs last, and runs even if the dialog was already hidden.
void CouponWelfareView::HideDialog() {
    if (_parts.Dialog.Root) {
        _parts.Dialog.Root->SetActive(false);
    }
    if (_dialogClosed) {
        _dialogClosed();
    }
}

bool CouponWelfareView::DialogShown() const {
    return _parts.Dialog.Root && _parts.Dialog.Root->ActiveSelf();
}

// False means no warning is due: proceed is neither stored nor run, so the caller must carry on
// itself. True means the warning is open and proceed waits for Continue.
bool CouponWelfareView::ConfirmMilestoneOverflow(const Shared::AdCouponProfile* profile,
                                                 const Shared::AdCouponRules& rules, std::int64_t utcMs,
                                                 std::function<void()> proceed) {
    auto warning = MilestoneWarningFor(profile, rules, utcMs, GetEngine().KeyValues());
    if (!warning) {
        return false;
    }
    auto& parts = _parts.Warning;
    if (!parts.Root) {
        // Thrown before any member changes, so an earlier warning's state is left as it was.
        throw Foundation::InvalidOperationError("Milestone warning UI is not installed");
    }
    _warning = std::move(warning);
    _proceed = std::move(proceed);
    // The flag and its mark are reset together, so a tick left from a cancelled warning does not
    // carry over.
    _silence = false;
    SetShown(parts.SilenceMark, false);
    parts.Countdown->SetText(_warning->Countdown);
    parts.Root->SetActive(true);
    return true;
}

void CouponWelfareView::RefreshMilestoneWarning(const Shared::AdCouponProfile* profile,
                                                const Shared::AdCouponRules& rules, std::int64_t utcMs, bool pending,
                                                const std::string& videoReason) {
    if (!WarningShown()) {
        return;
    }
    const auto& rows = rules.Data().MilestoneRewards;
    // Without a profile, or with no milestone above the views watched, there is nothing left to
    // warn about and the warning is cancelled.
    const bool next =
        profile && std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.Views > profile->Watched; });
    if (!next || _warning->Date < Shared::AdCouponRules::DateAt(utcMs)) {
        CancelMilestoneWarning();
        return;
    }
    _parts.Warning.Countdown->SetText(
        "距今日额度重置还剩 " + Client::CouponCountdown(Shared::AdCouponRules::MilestoneResetSeconds(profile, utcMs)));
    if (_parts.Warning.Continue) {
        _parts.Warning.Continue->SetInteractable(!pending && videoReason.empty());
    }
}

void CouponWelfareView::ContinueWarning() {
    if (!_warning) {
        return;
    }
    // The choice must be stored before the reset below, because it reads *_warning.
    if (_silence) {
        SilenceMilestoneWarning(*_warning, GetEngine().KeyValues());
    }
    // The step is moved out and the warning cleared and hidden before it runs, so a step that
    // opens a new warning does not have it wiped here.
    auto proceed = std::exchange(_proceed, nullptr);
    _warning.reset();
    _parts.Warning.Root->SetActive(false);
    if (proceed) proceed();
}

// Drops the parked step without running it, and copes with a panel that has no warning root.
void CouponWelfareView::CancelMilestoneWarning() {
    _warning.reset();
    _proceed = nullptr;
    if (_parts.Warning.Root) {
        _parts.Warning.Root->SetActive(false);
    }
}

bool CouponWelfareView::WarningShown() const {
    return _warning.has_value() && _parts.Warning.Root && _parts.Warning.Root->ActiveSelf();
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
