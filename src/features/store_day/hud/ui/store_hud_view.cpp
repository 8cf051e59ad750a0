/*
 * Writes caller-formatted texts into the HUD's labels, turns button presses into events, and runs
 * three kinds of unscaled animation: money pop-ups, the experience bar and the icon pulse.
 * SetParts must run before OnInitialized, which records the resting position and scale the
 * animations return to and then binds the buttons. SetGrowth compares each value with the last one
 * shown to choose between doing nothing, jumping and animating. Closing, destroying and disabling
 * all go through StopFeedback, so no pop-up or half-filled bar is left behind.
 */
#include "features/store_day/hud/ui/store_hud_view.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

namespace {

Engine::RectTransform* RectOf(const Engine::Component* component) {
    return component == nullptr ? nullptr : component->Object().GetComponent<Engine::RectTransform>();
}

// Calls the engine only when the state really changes, so setters can be called repeatedly with
// the same value.
void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active) {
        object->SetActive(active);
    }
}

void SetText(const Engine::ObjectRef<Engine::TextLabel>& label, std::string_view text) {
    if (auto* target = label.Get()) {
        target->SetText(text);
    }
}

// Relative difference below 1e-6 of the larger magnitude, or below 8 × the smallest positive float.
bool Approximately(float a, float b) {
    // The second term keeps the tolerance above zero when both values are 0; with a strict
    // comparison, 0 and 0 would otherwise count as different. Around 0.6 the tolerance is about
    // 0.0000006.
    const float tolerance =
        std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), 8.0f * std::numeric_limits<float>::min());
    return std::fabs(b - a) < tolerance;
}

}  // namespace

std::int32_t ParseLevel(std::string_view level) {
    const std::string_view trimmed = Foundation::Text::Trim(level);
    // from_chars does not accept a leading plus sign, so one is removed first: "+4" gives 4.
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, so "4x" and "1.5" give 0 although they begin with a digit.
    // A number too large for 32 bits also gives 0, through the error code.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return 0;
    }
    return value;
}

std::string FormatLevelText(std::string_view level, float fontSize) {
    if (ParseLevel(level) <= 0) {
        return std::string(level);
    }
    // nearbyint uses the current rounding mode: to nearest, ties to even.
    const auto size = static_cast<long long>(std::nearbyint(static_cast<double>(fontSize) * 0.8));
    return "<size=" + std::to_string(size) + ">Lv.</size>" + std::string(level);
}

// The two pop-up labels go into their MoneyChangeLabel records, whose resting positions are read
// later, in OnInitialized.
void StoreHudView::SetParts(const StoreHudParts& parts) {
    _managementButton = parts.ManagementButton;
    _couponButton = parts.CouponButton;
    _adGroup = parts.AdGroup;
    _experienceAdButton = parts.ExperienceAdButton;
    _incomeAdButton = parts.IncomeAdButton;
    _experienceAdLabel = parts.ExperienceAdLabel;
    _incomeAdLabel = parts.IncomeAdLabel;
    _couponNotice = parts.CouponNotice;
    _money = parts.Money;
    _secondaryMoney = parts.SecondaryMoney;
    _day = parts.Day;
    _time = parts.Time;
    _status = parts.Status;
    _guidance = parts.Guidance;
    _guidanceGroup = parts.GuidanceGroup;
    _level = parts.Level;
    _experience = parts.Experience;
    _primaryChange.Label = parts.MoneyChange;
    _secondaryChange.Label = parts.SecondaryMoneyChange;
    _experienceFill = parts.ExperienceFill;
    _admissionsDot = parts.AdmissionsDot;
    _growthIcon = parts.GrowthIcon;
}

// Animations copy the values they need when they start, so a new style affects the next pop-up or
// bar movement, not one already running.
void StoreHudView::SetStyle(const StoreHudStyle& style) {
    _style = style;
    _style.GrowthDuration = std::max(_style.GrowthDuration, MinimumGrowthDuration);
}

void StoreHudView::OnInitialized() {
    // Resting values are read before any animation can move the parts. Every later pop-up and
    // pulse starts from them, so repeated or interrupted animations do not add up to a drift.
    if (auto* icon = _growthIcon.Get()) {
        _growthIconRestingScale = icon->GetTransform().LocalScale();
        _hasRestingScale = true;
    }
    for (MoneyChangeLabel* change : {&_primaryChange, &_secondaryChange}) {
        if (auto* rect = RectOf(change->Label.Get())) {
            change->RestingPosition = rect->AnchoredPosition();
        }
    }
    ClearMoneyChanges();
    // Checked before the first binding, so a HUD that fails here has no button connected.
    if (!_managementButton) {
        throw Foundation::InvalidOperationError("Store HUD requires a management button.");
    }
    BindButton(_managementButton.Get(), [this] { Raise(_managementRequested); });
    if (auto* button = _couponButton.Get()) {
        BindButton(button, [this] { Raise(_couponsRequested); });
    }
    if (auto* button = _experienceAdButton.Get()) {
        BindButton(button, [this] { Raise(_experienceAdRequested); });
    }
    if (auto* button = _incomeAdButton.Get()) {
        BindButton(button, [this] { Raise(_incomeAdRequested); });
    }
}

// Visibility is worked out afresh on each opening: under a full-screen view the HUD itself stays,
// but the management button and the adverts are hidden. _adsVisible keeps the caller's choice, so
// a later opening can restore the adverts.
void StoreHudView::OnOpened() {
    const bool fullScreen = FullScreenOpen();
    if (auto* button = _managementButton.Get()) {
        SetActive(&button->Object(), !fullScreen);
    }
    SetActive(_adGroup.Get(), _adsVisible && !fullScreen);
}

void StoreHudView::OnClosing() { StopFeedback(); }
void StoreHudView::OnDestroyed() { StopFeedback(); }

void StoreHudView::OnDisable() {
    UiView::OnDisable();
    StopFeedback();
}

void StoreHudView::StopFeedback() {
    ClearMoneyChanges();
    ResetGrowthFeedback();
}

bool StoreHudView::FullScreenOpen() const {
    const auto* owner = Owner();
    return owner != nullptr && owner->HasFullScreenView();
}

// Common gate for the four button events. The check is made at the moment of the press, so the
// bindings stay in place while another view holds exclusive visibility.
void StoreHudView::Raise(Foundation::Event<>& event) {
    const auto* owner = Owner();
    if (owner != nullptr && owner->HasExclusiveVisibility()) {
        return;
    }
    event.Raise();
}

void StoreHudView::SetState(std::string_view money, std::string_view day, std::string_view time,
                            std::string_view status) {
    SetText(_money, money);
    SetText(_day, day);
    SetText(_time, time);
    SetText(_status, status);
}

void StoreHudView::SetSecondaryMoney(std::string_view amount) { SetText(_secondaryMoney, amount); }

// Starts or restarts one pop-up; the primary and secondary labels have separate records, so each
// runs independently. The call is dropped, not queued, when the view is closed or disabled, the
// amount is empty or the label is missing.
void StoreHudView::ShowMoneyChange(std::string_view amount, bool income, bool secondary) {
    MoneyChangeLabel& change = secondary ? _secondaryChange : _primaryChange;
    auto* label = change.Label.Get();
    if (!IsOpen() || !IsActiveAndEnabled() || amount.empty() || label == nullptr) {
        return;
    }
    // The old animation must end before the label is reused; otherwise it would go on moving the
    // label, and its completion would hide the new text early.
    change.Animation.Kill();
    const Engine::Vec4 color = income ? _style.IncomeColor : _style.ExpenseColor;
    label->SetText(amount);
    label->SetColor(color);
    auto* rect = RectOf(label);
    if (rect != nullptr) {
        rect->SetAnchoredPosition(change.RestingPosition);
    }
    SetActive(&label->Object(), true);

    // The callbacks hold object references and look the parts up on each frame, so a label
    // destroyed during the animation is skipped. Position, rise and colour are copies, independent
    // of later style changes.
    Engine::ObjectRef<Engine::TextLabel> labelRef = label;
    Engine::ObjectRef<Engine::RectTransform> rectRef = rect;
    const Engine::Vec2 resting = change.RestingPosition;
    const float rise = _style.MoneyChangeRise;
    change.Animation =
        GetEngine()
            .Tweens()
            .FromTo(0.0f, 1.0f, _style.MoneyChangeDuration,
                    [labelRef, rectRef, resting, rise, color](float progress) {
                        if (auto* moving = rectRef.Get()) {
                            moving->SetAnchoredPosition(resting + Engine::Vec2(0.0f, rise * progress));
                        }
                        if (auto* fading = labelRef.Get()) {
                            Engine::Vec4 faded = color;
                            // Opaque up to 0.45 of the eased progress, then a linear fade to 0 at
                            // the end. At progress 0.725 the alpha is 1 - 0.275 / 0.55 = 0.5.
                            faded.w = progress <= MoneyChangeFadeStart
                                          ? 1.0f
                                          : 1.0f - (progress - MoneyChangeFadeStart) / (1.0f - MoneyChangeFadeStart);
                            fading->SetColor(faded);
                        }
                    })
            .SetEase(Engine::Ease::OutQuad)
            .SetUnscaled()
            .SetLink(*this, Engine::LinkBehaviour::KillOnDisable)
            .OnComplete([labelRef] {
                if (auto* done = labelRef.Get()) {
                    SetActive(&done->Object(), false);
                }
            });
}

void StoreHudView::ClearMoneyChanges() {
    for (MoneyChangeLabel* change : {&_primaryChange, &_secondaryChange}) {
        change->Animation.Kill();
        change->Animation = {};
        if (auto* label = change->Label.Get()) {
            SetActive(&label->Object(), false);
        }
    }
}

// Texts are written on every call, even when the bar needs no change. The bar moves gradually only
// if a valid level was already shown, the view is visible and the level has not dropped; in other
// cases it jumps.
void StoreHudView::SetGrowth(std::string_view level, std::string_view experience, float progress) {
    if (auto* label = _level.Get()) {
        label->SetText(FormatLevelText(level, label->FontSize()));
    }
    SetText(_experience, experience);
    if (!_experienceFill) {
        return;
    }
    const std::int32_t parsedLevel = ParseLevel(level);
    // NaN is handled first because std::clamp would pass it through, and it would then spoil every
    // later comparison.
    const float clamped = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    if (_growthShown && parsedLevel == _shownLevel && Approximately(clamped, _targetProgress)) {
        return;
    }
    const bool shownNow = IsShownNow();
    // These three flags compare the new value with the previous one, so they must be computed
    // before _targetProgress and _shownLevel are overwritten below.
    const bool animate = _growthShown && shownNow && parsedLevel > 0 && parsedLevel >= _shownLevel;
    const bool upgrade = animate && parsedLevel > _shownLevel;
    const bool pulse = animate && (upgrade || clamped > _targetProgress);

    _growthTween.Kill();
    _growthTween = {};
    _targetProgress = clamped;
    _shownLevel = parsedLevel;
    // A text that is not a level above 0, or a hidden view, clears the flag, so the next value is
    // set at once instead of animating from an unrelated state.
    _growthShown = parsedLevel > 0 && shownNow;

    if (!animate) {
        SetGrowthFill(clamped);
        return;
    }
    auto& tweens = GetEngine().Tweens();
    // The tween starts from what is displayed, not from the old target, so a change in
    // mid-movement continues from the bar's current position.
    auto getter = [this] { return _displayedProgress; };
    auto setter = [this](float value) { SetGrowthFill(value); };
    Engine::Sequence sequence = tweens.CreateSequence();
    // A level-up first completes the old bar. Going from level 3 at 0.7 to level 4 at 0.2, the bar
    // fills from 0.7 to 1, empties, then grows to 0.2. A jump of several levels still fills only
    // once.
    if (upgrade) {
        sequence.Append(tweens.To(getter, setter, 1.0f, UpgradeFillSeconds).SetEase(Engine::Ease::OutQuad));
        sequence.AppendCallback([this] { SetGrowthFill(0.0f); });
    }
    sequence.Append(tweens.To(getter, setter, clamped, _style.GrowthDuration).SetEase(Engine::Ease::OutCubic));
    sequence.SetUnscaled().SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
    _growthTween = sequence;
    if (pulse) {
        StartPulse(upgrade);
    }
}

void StoreHudView::StartPulse(bool upgrade) {
    auto* icon = _growthIcon.Get();
    if (icon == nullptr) {
        return;
    }
    // An interrupted pulse leaves the icon enlarged, so the resting scale is restored before the
    // next one starts.
    _pulseTween.Kill();
    const Engine::Vec3 resting = _growthIconRestingScale;
    icon->GetTransform().SetLocalScale(resting);
    _pulseDuration = upgrade ? UpgradePulseSeconds : PulseSeconds;
    _pulseAmplitude = upgrade ? UpgradePulseAmplitude : PulseAmplitude;
    Engine::ObjectRef<Engine::RectTransform> iconRef = icon;
    const float amplitude = _pulseAmplitude;
    _pulseTween = GetEngine()
                      .Tweens()
                      .FromTo(0.0f, 1.0f, _pulseDuration,
                              [iconRef, resting, amplitude](float value) {
                                  if (auto* target = iconRef.Get()) {
                                      // Half a sine wave: the factor is 1 at both ends and peaks
                                      // halfway, at 1.14 for an upgrade, so the icon finishes at
                                      // its resting size.
                                      const float factor =
                                          1.0f + std::sin(std::numbers::pi_v<float> * value) * amplitude;
                                      target->GetTransform().SetLocalScale(resting * factor);
                                  }
                              })
                      .SetEase(Engine::Ease::Linear)
                      .SetUnscaled()
                      .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
}

void StoreHudView::ResetGrowthFeedback() {
    _growthTween.Kill();
    _growthTween = {};
    _pulseTween.Kill();
    _pulseTween = {};
    // Before initialisation no scale has been recorded, and restoring would force the default of 1
    // onto the icon.
    if (auto* icon = _growthIcon.Get(); icon != nullptr && _hasRestingScale) {
        icon->GetTransform().SetLocalScale(_growthIconRestingScale);
    }
    // The bar jumps to where its stopped animation was heading. Clearing the flag afterwards makes
    // the next SetGrowth set the bar without animation.
    if (_growthShown) {
        SetGrowthFill(_targetProgress);
    }
    _growthShown = false;
}

void StoreHudView::SetGrowthFill(float progress) {
    _displayedProgress = progress;
    auto* fill = _experienceFill.Get();
    if (fill == nullptr) {
        return;
    }
    if (auto* rect = RectOf(fill)) {
        rect->SetAnchorMax(Engine::Vec2(progress, 1.0f));
    }
    SetActive(&fill->Object(), progress > 0.0f);
}

void StoreHudView::SetGuidance(std::string_view message) {
    const bool visible = !Foundation::Text::IsNullOrWhiteSpace(message);
    SetText(_guidance, visible ? message : std::string_view());
    Engine::SceneObject* line = _guidanceGroup.Get();
    // Without a group object, the label's own object is shown or hidden instead.
    if (line == nullptr && _guidance) {
        line = &_guidance->Object();
    }
    SetActive(line, visible);
}

void StoreHudView::SetAdmissionsOpen(bool open) {
    if (auto* dot = _admissionsDot.Get()) {
        dot->SetColor(open ? _style.OpenColor : _style.ClosedColor);
    }
}

void StoreHudView::SetAdsVisible(bool visible) {
    // The choice is stored even when a full-screen view keeps the group hidden, so OnOpened can
    // apply it later.
    _adsVisible = visible;
    SetActive(_adGroup.Get(), visible && !FullScreenOpen());
}

void StoreHudView::SetAdPlacementsVisible(bool experience, bool income) {
    if (auto* button = _experienceAdButton.Get()) {
        SetActive(&button->Object(), experience);
    }
    if (auto* button = _incomeAdButton.Get()) {
        SetActive(&button->Object(), income);
    }
}

// Availability changes only whether the buttons react; showing or hiding them is left to
// SetAdPlacementsVisible.
void StoreHudView::SetAdsState(std::string_view experienceText, std::string_view incomeText, bool experienceAvailable,
                               bool incomeAvailable) {
    SetText(_experienceAdLabel, experienceText);
    SetText(_incomeAdLabel, incomeText);
    if (auto* button = _experienceAdButton.Get()) {
        button->SetInteractable(experienceAvailable);
    }
    if (auto* button = _incomeAdButton.Get()) {
        button->SetInteractable(incomeAvailable);
    }
}

void StoreHudView::SetCouponNotice(bool visible) { SetActive(_couponNotice.Get(), visible); }

Engine::RectTransform* StoreHudView::ManagementGuidanceTarget() const { return RectOf(_managementButton.Get()); }

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
