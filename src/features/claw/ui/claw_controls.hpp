#pragma once

// What the operator's claw controls decide, apart from the widgets: the grab and leave actions (a grab fires
// once until the controls are made available again), the result panel's texts, the coupon retry button, the
// look drag in degrees and the move input. `Display` is what the view shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

struct ClawControlsDisplay {
    bool GrabInteractable = true;
    std::string GrabLabel;
    bool GrabLabelVisible = false;
    bool JoystickEnabled = true;
    bool ResultShown = false;  // the result panel shows; exit, grab and joystick hide
    std::string ResultLabel;
    std::string ResultButton;
    bool ResultButtonInteractable = true;
    bool CouponVisible = false;
    bool CouponInteractable = true;
    std::string CouponLabel;
    bool CardCouponAvailable = false;
    bool LookReceivesPointer = true;
};

class ClawControls {
public:
    void Bind(std::function<void()> grab, std::function<void()> leave, std::function<void()> retry);
    void Unbind();

    // The keyboard and gamepad value when it is strictly longer than the on-screen joystick's.
    static Engine::Vec2 Move(Engine::Vec2 keyboard, Engine::Vec2 joystick);
    // One frame of buttons: Cancel leaves; otherwise the grab key accepts a shown result or grabs.
    void Tick(bool cancelPressed, bool grabPressed);
    void Grab();
    void ResultAction();
    void Leave();
    void CouponRetry();
    void SetAvailable(bool enabled, bool canGrab);
    void SetLookEnabled(bool enabled);
    void PresentResult(const Shared::ClawState& state, const std::string& outfitName, bool pending);
    void SetCouponRetry(bool available, bool free, std::int32_t cost, bool pending);

    // Look dragging (screen pixels); a press counts only on the look area itself with the primary button.
    void PointerDown(std::int32_t pointer, bool touch, bool primary, bool onLookArea);
    void Drag(std::int32_t pointer, Engine::Vec2 deltaPixels, float screenHeight);
    void PointerUp(std::int32_t pointer);
    // (mouse degrees, touch degrees), cleared.
    std::pair<Engine::Vec2, Engine::Vec2> ConsumeLookDelta();

    // The result card: its entrance (0.93 to 1 over 0.3 s, overshooting) starts when it is first presented or
    // the outcome turns between miss and prize; `AdvanceCard` takes unscaled seconds.
    void AdvanceCard(double unscaledSeconds);
    float CardScale() const;
    void HideCard() { _cardMiss.reset(); }

    const ClawControlsDisplay& Display() const noexcept { return _display; }
    Shared::ClawResult Result() const noexcept { return _result; }

private:
    void ResetLook();
    void Refresh();

    std::function<void()> _grab;
    std::function<void()> _leave;
    std::function<void()> _retry;
    ClawControlsDisplay _display;
    Shared::ClawResult _result = Shared::ClawResult::None;
    std::optional<std::int32_t> _pointer;
    bool _touch = false;
    bool _lookEnabled = true;
    bool _couponAvailable = false;
    std::optional<bool> _cardMiss;  // the outcome the card was presented with
    double _cardTime = 0.0;
    Engine::Vec2 _mouse{0.0f};
    Engine::Vec2 _touchLook{0.0f};
};

// The result card's layout by outcome and coupon: card size, label, missed icon, result and coupon button Y.
struct ClawCardLayout {
    Engine::Vec2 Anchor{0.5f};
    Engine::Vec2 Size{0.0f};
    float LabelY = 0.0f;
    float MissedIconY = 0.0f;
    float ResultButtonY = 0.0f;
    float CouponButtonY = 0.0f;
};
ClawCardLayout ClawRewardLayout(bool miss, bool couponAvailable);
// "兑换为 " + the inline coin icon + the cash in yuan with at most two decimals; empty for no cash.
std::string ClawCashText(std::int32_t cents);
// The border of a miss card; a prize card takes the rarity's quality colour.
inline constexpr Engine::Vec4 ClawMissBorder{0.7254902f, 0.7764706f, 0.69411767f, 1.0f};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
