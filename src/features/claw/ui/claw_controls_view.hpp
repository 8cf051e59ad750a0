#pragma once

// The operator's claw controls on screen: the on-screen stick, the grab button with its note, the exit button,
// the look area and, once the grab's result arrives, the result card (the won outfit's model turning in its
// wardrobe preview over the portrait, its rarity, the duplicate cash, or the miss picture) with its accept button and the coupon retry button. The decisions are `ClawControls`';
// this view draws them. `ClawControlsTemplate` builds the layout in code.

#include <functional>
#include <string_view>
#include <memory>
#include <string>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/claw/ui/claw_control_input.hpp"
#include "features/claw/ui/claw_controls.hpp"
#include "features/personal/ui/wardrobe_preview.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Lottery::UI {

struct ClawCardParts {
    Engine::Image* Card = nullptr;  // the border colour
    Engine::Image* Halo = nullptr;
    Engine::Image* Badge = nullptr;
    Engine::Image* Portrait = nullptr;
    // The won outfit's model over the portrait (its raw image shows the preview's texture).
    Personal::Client::WardrobePreview* Preview = nullptr;
    Engine::Image* MissedIcon = nullptr;
    Engine::TextLabel* Rarity = nullptr;
    Engine::RichTextLabel* Cash = nullptr;
    Engine::TextLabel* Label = nullptr;
    Engine::Button* Button = nullptr;
    Engine::TextLabel* ButtonLabel = nullptr;
    Engine::Button* Coupon = nullptr;
    Engine::TextLabel* CouponLabel = nullptr;
};

struct ClawControlsParts {
    Engine::Image* Joystick = nullptr;
    // The joystick's name and keys ("移动 W/A/S/D"), on it.
    Engine::TextLabel* JoystickCaption = nullptr;
    Engine::Button* Grab = nullptr;
    // The grab button's status ("移开一点", "抓取中"); hidden while a grab may start.
    Engine::TextLabel* GrabLabel = nullptr;
    // The grab button's name and key ("抓取 空格"), shown while the status is hidden.
    Engine::TextLabel* GrabCaption = nullptr;
    Engine::Button* Exit = nullptr;
    Engine::Image* LookArea = nullptr;
    Engine::SceneObject* ResultPanel = nullptr;
    ClawCardParts Card;
};

class ClawControlsView final : public Ui::UiView {
public:
    // The controls' names with their keys.
    static constexpr std::string_view JoystickCaptionText = "移动 W/A/S/D";
    static constexpr std::string_view GrabCaptionText = "抓取 空格";
    static constexpr std::string_view ExitText = "离开 Esc";

    void SetParts(ClawControlsParts parts) { _parts = parts; }
    const ClawControlsParts& Parts() const noexcept { return _parts; }
    Client::ClawControls& Controls() noexcept { return _controls; }

    // Also creates and enables the keyboard and gamepad actions (Unbind and destruction dispose them).
    void Bind(std::function<void()> grab, std::function<void()> leave, std::function<void()> retry);
    void Unbind();
    // Once a frame: Cancel leaves; the grab key accepts a shown result or grabs; the card's entrance advances by
    // the unscaled frame time.
    void Tick(double unscaledSeconds = 0.0);
    // The move of this frame: the keys or stick when longer than the on-screen stick's `joystick`.
    Engine::Vec2 Move(Engine::Vec2 joystick) const;
    void SetAvailable(bool enabled, bool canGrab);
    // The result of `state` (shown only in Result) with the outfit's name and rarity; a prize's card shows
    // `outfitModel` in its preview posed by `previewAnimation` (no model: the portrait alone). The preview is
    // released while no prize is shown.
    void PresentResult(const Shared::ClawState& state, const std::string& outfitName, std::int32_t rarity,
                       bool pending, std::shared_ptr<const Engine::ObjectTemplate> outfitModel = nullptr,
                       std::shared_ptr<const Engine::Animation::AnimatorController> previewAnimation = nullptr);
    void SetCouponRetry(bool available, bool free, std::int32_t cost, bool pending);

protected:
    void OnInitialized() override;
    void OnDestroyed() override;

private:
    void Apply();
    void Layout();

    ClawControlsParts _parts;
    Client::ClawControls _controls;
    std::unique_ptr<Client::ClawControlInput> _input;
    bool _miss = false;
};

std::shared_ptr<const Ui::UiViewTemplate> ClawControlsTemplate();

}  // namespace Quorvane::Pellowick::Features::Lottery::UI
