#pragma once

// The controls under a preview: turn left, turn right, the slide-to-turn control (held and slid sideways, a quarter
// turn per step), place, cancel, sell (two taps) and the ground preview switch, with the selection's text, placed under the preview on screen and kept inside the safe area. The
// labels and the sale follow Mode::ConstructionPlacementModel; tips go through the UI root.

#include <functional>
#include <string>

#include "core/foundation/event.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/construction/mode/construction_catalog_model.hpp"
#include "features/construction/ui/construction_rotation_control.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

struct ConstructionPlacementParts {
    Engine::RectTransform* Controls = nullptr;
    Engine::Button* RotateClockwise = nullptr;
    Engine::Button* RotateCounterClockwise = nullptr;
    Engine::Button* Confirm = nullptr;
    Engine::Button* Cancel = nullptr;
    Engine::Button* Sell = nullptr;
    Engine::Button* GroundPreview = nullptr;
    Engine::TextLabel* Selection = nullptr;
    ConstructionRotationControl* RotationSlide = nullptr;
};

class ConstructionPlacementView final : public Pellowick::Ui::UiView {
public:
    static constexpr float ControlsWidth = 620.0f;
    static constexpr float ControlsHeight = 150.0f;

    void SetParts(ConstructionPlacementParts parts);
    std::function<std::string()> SellBlockedReason;

    void RenderState(bool moving, bool busy, std::string selection, std::int64_t refundCents, bool canSell);
    void RenderGroundPreview(bool visible);
    // Direction 1 or more turns clockwise, else counter-clockwise.
    void Rotate(std::int32_t direction);
    void Confirm();
    void Cancel();
    void Sell();
    // The controls centred under `preview` (pixels from the bottom-left), clamped into the safe range.
    void SetScreenPosition(Mode::ScreenPoint preview, float safeLeft, float safeRight);
    // The lowest screen y a preview may take so that the controls stay on screen.
    float RequiredBottomScreenY(float safeBottom) const noexcept { return safeBottom + ControlsHeight + 40.0f; }
    Engine::Button* GuidanceTarget() const noexcept { return _parts.Confirm; }
    ConstructionRotationControl* RotationSlide() const noexcept { return _parts.RotationSlide; }
    const Mode::ConstructionPlacementModel& Model() const noexcept { return _model; }

    Foundation::Event<>& RotateClockwiseRequested() noexcept { return _clockwise; }
    Foundation::Event<>& RotateCounterClockwiseRequested() noexcept { return _counterClockwise; }
    Foundation::Event<>& ConfirmRequested() noexcept { return _confirm; }
    Foundation::Event<>& CancelRequested() noexcept { return _cancel; }
    Foundation::Event<>& SellRequested() noexcept { return _sell; }
    Foundation::Event<>& GroundPreviewToggleRequested() noexcept { return _ground; }

protected:
    void OnInitialized() override;
    void OnOpened() override;

private:
    std::string BlockReason() const { return SellBlockedReason ? SellBlockedReason() : std::string(); }
    void Apply();

    ConstructionPlacementParts _parts;
    Engine::TextLabel* _groundText = nullptr;
    Mode::ConstructionPlacementModel _model;
    Foundation::Event<> _clockwise;
    Foundation::Event<> _counterClockwise;
    Foundation::Event<> _confirm;
    Foundation::Event<> _cancel;
    Foundation::Event<> _sell;
    Foundation::Event<> _ground;
    Foundation::Subscription _slideStep;
};

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionPlacementTemplate();

}  // namespace Quorvane::Pellowick::Construction::Ui
