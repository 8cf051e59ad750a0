#pragma once

// The store's heads-up display: money, day, time, status, level with its
// experience bar, the admissions dot, a guidance line and the management,
// coupon and advert buttons. It holds no game state: the caller formats every
// text and calls the setters when something changes. Stays visible while a
// full-screen view is open. Missing parts are skipped by every setter; only
// the management button is required (checked when the view is initialised).
//
// Animations (money pop-ups, the experience bar, the growth icon's pulse) run
// on unscaled time and stop when the component is disabled.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

// The scene parts of the HUD; any may be null except the management button.
struct StoreHudParts {
    Engine::Button* ManagementButton = nullptr;
    Engine::Button* CouponButton = nullptr;
    Engine::SceneObject* AdGroup = nullptr;
    Engine::Button* ExperienceAdButton = nullptr;
    Engine::Button* IncomeAdButton = nullptr;
    Engine::TextLabel* ExperienceAdLabel = nullptr;
    Engine::TextLabel* IncomeAdLabel = nullptr;
    Engine::SceneObject* CouponNotice = nullptr;
    Engine::TextLabel* Money = nullptr;
    Engine::TextLabel* SecondaryMoney = nullptr;
    Engine::TextLabel* Day = nullptr;
    Engine::TextLabel* Time = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Guidance = nullptr;
    Engine::SceneObject* GuidanceGroup = nullptr;
    Engine::TextLabel* Level = nullptr;
    Engine::TextLabel* Experience = nullptr;
    Engine::TextLabel* MoneyChange = nullptr;
    Engine::TextLabel* SecondaryMoneyChange = nullptr;
    Engine::Image* ExperienceFill = nullptr;
    Engine::Image* AdmissionsDot = nullptr;
    Engine::RectTransform* GrowthIcon = nullptr;
};

// Scene values with their defaults.
struct StoreHudStyle {
    Engine::Vec4 IncomeColor{0.12f, 0.65f, 0.30f, 1.0f};
    Engine::Vec4 ExpenseColor{0.88f, 0.22f, 0.18f, 1.0f};
    Engine::Vec4 OpenColor{0.32f, 0.72f, 0.48f, 1.0f};
    Engine::Vec4 ClosedColor{0.94f, 0.72f, 0.32f, 1.0f};
    float MoneyChangeDuration = 1.1f;
    float MoneyChangeRise = 26.0f;
    float GrowthDuration = 0.4f;
};

class StoreHudView final : public Ui::UiView {
public:
    static constexpr float MinimumGrowthDuration = 0.01f;
    static constexpr float UpgradeFillSeconds = 0.18f;
    static constexpr float UpgradePulseSeconds = 0.55f;
    static constexpr float PulseSeconds = 0.30f;
    static constexpr float UpgradePulseAmplitude = 0.14f;
    static constexpr float PulseAmplitude = 0.06f;
    static constexpr float MoneyChangeFadeStart = 0.45f;

    StoreHudView() = default;

    // Template
    void SetParts(const StoreHudParts& parts);
    // The growth duration is kept at 0.01 s or more.
    void SetStyle(const StoreHudStyle& style);
    const StoreHudStyle& Style() const noexcept { return _style; }

    bool AllowDuringFullScreen() const override { return true; }

    // Missing status: empty.
    void SetState(std::string_view money, std::string_view day, std::string_view time, std::string_view status);
    void SetSecondaryMoney(std::string_view amount);
    // The pop-up above the money (or the secondary money) text; see the .cpp.
    void ShowMoneyChange(std::string_view amount, bool income, bool secondary);
    void ClearMoneyChanges();
    // `level` and `experience` are display texts; `progress` the bar's fraction.
    void SetGrowth(std::string_view level, std::string_view experience, float progress);
    void ResetGrowthFeedback();
    // Blank hides the guidance line and empties it.
    void SetGuidance(std::string_view message);
    void SetAdmissionsOpen(bool open);
    void SetAdsVisible(bool visible);
    void SetAdPlacementsVisible(bool experience, bool income);
    void SetAdsState(std::string_view experienceText, std::string_view incomeText, bool experienceAvailable,
                     bool incomeAvailable);
    void SetCouponNotice(bool visible);
    // The management button's rectangle, or null without one.
    Engine::RectTransform* ManagementGuidanceTarget() const;

    // Raised by the buttons, except while the UI root grants exclusive visibility.
    Foundation::Event<>& ManagementRequested() noexcept { return _managementRequested; }
    Foundation::Event<>& CouponsRequested() noexcept { return _couponsRequested; }
    Foundation::Event<>& ExperienceAdRequested() noexcept { return _experienceAdRequested; }
    Foundation::Event<>& IncomeAdRequested() noexcept { return _incomeAdRequested; }

    // State for tests and tools.
    bool AdsVisible() const noexcept { return _adsVisible; }
    bool IsGrowthShown() const noexcept { return _growthShown; }
    std::int32_t ShownLevel() const noexcept { return _shownLevel; }
    float TargetProgress() const noexcept { return _targetProgress; }
    float DisplayedProgress() const noexcept { return _displayedProgress; }
    bool IsGrowthAnimating() const noexcept { return _growthTween.IsActive(); }
    bool IsPulsing() const noexcept { return _pulseTween.IsActive(); }
    // The pulse's length and amplitude of the latest pulse.
    float PulseDuration() const noexcept { return _pulseDuration; }
    float PulseAmplitudeUsed() const noexcept { return _pulseAmplitude; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;
    void OnDisable() override;

private:
    struct MoneyChangeLabel {
        Engine::ObjectRef<Engine::TextLabel> Label;
        Engine::Tween Animation;
        Engine::Vec2 RestingPosition{0.0f};
    };

    void Raise(Foundation::Event<>& event);
    void StopFeedback();
    void SetGrowthFill(float progress);
    void StartPulse(bool upgrade);
    bool IsShownNow() const { return IsOpen() && IsActiveAndEnabled(); }
    bool FullScreenOpen() const;

    Engine::ObjectRef<Engine::Button> _managementButton;
    Engine::ObjectRef<Engine::Button> _couponButton;
    Engine::ObjectRef<Engine::SceneObject> _adGroup;
    Engine::ObjectRef<Engine::Button> _experienceAdButton;
    Engine::ObjectRef<Engine::Button> _incomeAdButton;
    Engine::ObjectRef<Engine::TextLabel> _experienceAdLabel;
    Engine::ObjectRef<Engine::TextLabel> _incomeAdLabel;
    Engine::ObjectRef<Engine::SceneObject> _couponNotice;
    Engine::ObjectRef<Engine::TextLabel> _money;
    Engine::ObjectRef<Engine::TextLabel> _secondaryMoney;
    Engine::ObjectRef<Engine::TextLabel> _day;
    Engine::ObjectRef<Engine::TextLabel> _time;
    Engine::ObjectRef<Engine::TextLabel> _status;
    Engine::ObjectRef<Engine::TextLabel> _guidance;
    Engine::ObjectRef<Engine::SceneObject> _guidanceGroup;
    Engine::ObjectRef<Engine::TextLabel> _level;
    Engine::ObjectRef<Engine::TextLabel> _experience;
    Engine::ObjectRef<Engine::Image> _experienceFill;
    Engine::ObjectRef<Engine::Image> _admissionsDot;
    Engine::ObjectRef<Engine::RectTransform> _growthIcon;
    StoreHudStyle _style;

    bool _adsVisible = true;
    MoneyChangeLabel _primaryChange;
    MoneyChangeLabel _secondaryChange;
    bool _hasRestingScale = false;
    Engine::Vec3 _growthIconRestingScale{1.0f};
    Engine::Tween _growthTween;
    Engine::Tween _pulseTween;
    float _pulseDuration = 0.0f;
    float _pulseAmplitude = 0.0f;
    bool _growthShown = false;
    std::int32_t _shownLevel = 0;
    float _targetProgress = 0.0f;
    float _displayedProgress = 0.0f;

    Foundation::Event<> _managementRequested;
    Foundation::Event<> _couponsRequested;
    Foundation::Event<> _experienceAdRequested;
    Foundation::Event<> _incomeAdRequested;
};

// The level text as the HUD shows it: "<size=S>Lv.</size>" + level for a whole
// number above 0 (S: the font size × 0.8, rounded half to even), else unchanged.
std::string FormatLevelText(std::string_view level, float fontSize);
// The level as a whole number, or 0 when the text is not one.
std::int32_t ParseLevel(std::string_view level);

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
