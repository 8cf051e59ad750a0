/*
 * Connects the placement buttons to a model and turns accepted taps into events for the owner; it
 * changes nothing in the store itself. Taps and slide steps go through the public methods, which
 * ask the model whether the action is allowed. Whenever the model may have changed, Apply copies
 * its current state to the widgets, so labels and enabled states have one source. The ground
 * preview switch stands apart: its tap is passed straight on and its label is set from outside.
 * The template at the end builds the widgets and hands them over through SetParts.
 */
#include "features/construction/ui/construction_placement_view.hpp"

#include "features/construction/ui/construction_view_parts.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

using Engine::Vec2;

// Does nothing for a missing button or a button without a label, so callers need no check of their
// own.
void Label(Engine::Button* button, const std::string& text) {
    if (auto* label = button ? Parts::ButtonLabel(*button) : nullptr) {
        label->SetText(text);
    }
}

}  // namespace

// Must run before OnInitialized, which binds whatever pointers are stored here. The pointers are
// borrowed from the scene. The ground button's label is looked up once and kept for
// RenderGroundPreview.
void ConstructionPlacementView::SetParts(ConstructionPlacementParts parts) {
    _parts = parts;
    _groundText = _parts.GroundPreview ? Parts::ButtonLabel(*_parts.GroundPreview) : nullptr;
}

void ConstructionPlacementView::OnInitialized() {
    BindButton(_parts.RotateClockwise, [this] { Rotate(1); });
    BindButton(_parts.RotateCounterClockwise, [this] { Rotate(-1); });
    BindButton(_parts.Confirm, [this] { Confirm(); });
    BindButton(_parts.Cancel, [this] { Cancel(); });
    BindButton(_parts.Sell, [this] { Sell(); });
    BindButton(_parts.GroundPreview, [this] { _ground.Raise(); });
    if (_parts.RotationSlide) {
        // The slide shares Rotate with the two buttons, so it obeys the same check. The
        // subscription is kept in a member because the handler uses this view.
        _slideStep = _parts.RotationSlide->StepRequested().Subscribe([this](std::int32_t step) { Rotate(step); });
    }
    // Brings the widgets in line with the model's initial state, before any RenderState call.
    Apply();
}

void ConstructionPlacementView::OnOpened() {
    // A sale left half confirmed must not survive closing and reopening, or one tap would then
    // sell. The result does not matter here.
    _model.TapCancelDisarms();
    Apply();
}

void ConstructionPlacementView::RenderState(bool moving, bool busy, std::string selection, std::int64_t refundCents,
                                            bool canSell) {
    // The block reason is asked for anew on every render, so the sell button follows the present
    // situation.
    _model.Render(moving, busy, std::move(selection), refundCents, canSell, BlockReason());
    Apply();
}

void ConstructionPlacementView::RenderGroundPreview(bool visible) {
    if (_groundText) {
        _groundText->SetText(visible ? "地面预览：开" : "地面预览：关");
    }
}

void ConstructionPlacementView::Apply() {
    const auto& view = _model.Current();
    if (_parts.Selection) {
        _parts.Selection->SetText(view.SelectionText);
    }
    // The slide's button sits on the same object as the rotation control, which checks that button
    // before and during a gesture. Switching it off here therefore also ends a slide at its next
    // drag event.
    Engine::Button* slide = _parts.RotationSlide ? _parts.RotationSlide->Object().GetComponent<Engine::Button>() : nullptr;
    for (Engine::Button* button : {_parts.RotateClockwise, _parts.RotateCounterClockwise, _parts.Confirm, slide}) {
        if (button) {
            button->SetInteractable(view.TurnAndPlaceEnabled);
        }
    }
    Label(_parts.Confirm, view.PlaceLabel);
    if (_parts.Cancel) {
        _parts.Cancel->SetInteractable(view.CancelEnabled);
        Label(_parts.Cancel, view.CancelLabel);
    }
    if (_parts.Sell) {
        // Hidden and disabled are separate states: a sell button can be visible but not usable.
        _parts.Sell->Object().SetActive(view.SellShown);
        _parts.Sell->SetInteractable(view.SellEnabled);
        Label(_parts.Sell, view.SellLabel);
    }
}

void ConstructionPlacementView::Rotate(std::int32_t direction) {
    // Checked here as well as on the widgets, because this method is public and slide steps do not
    // come from a button click. A direction of 0 counts as counter-clockwise.
    if (!_model.Current().TurnAndPlaceEnabled) {
        return;
    }
    (direction >= 1 ? _clockwise : _counterClockwise).Raise();
}

void ConstructionPlacementView::Confirm() {
    if (_model.Current().TurnAndPlaceEnabled) {
        _confirm.Raise();
    }
}

void ConstructionPlacementView::Cancel() {
    // While a sale waits for its second tap, the first cancel tap only withdraws the sale; the
    // next one raises the event. If cancelling is disabled, the model is not asked, so a waiting
    // sale stays as it is.
    if (!_model.Current().CancelEnabled || _model.TapCancelDisarms()) {
        Apply();
        return;
    }
    _cancel.Raise();
}

void ConstructionPlacementView::Sell() {
    // The model decides what the tap means: it may yield a tip, a sale to send, or neither. The
    // widgets are updated first and the event comes last, so its handlers meet a view that already
    // shows the new state.
    const auto outcome = _model.TapSell(BlockReason());
    Apply();
    if (!outcome.Tip.empty()) {
        ShowTip(outcome.Tip, Pellowick::Ui::UiTipKind::Warning);
    }
    if (outcome.Send) {
        _sell.Raise();
    }
}

void ConstructionPlacementView::SetScreenPosition(Mode::ScreenPoint preview, float safeLeft, float safeRight) {
    if (!_parts.Controls) {
        return;
    }
    // The full width is passed because the controls are centred on the point: with 620, half of
    // it, 310, lies on either side.
    const auto at = Mode::ConstructionPlacementModel::ControlsPosition(preview, ControlsWidth, safeLeft, safeRight);
    _parts.Controls->SetAnchoredPosition(Vec2(at.X, at.Y));
}

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> ConstructionPlacementTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<ConstructionPlacementView>(
        "ConstructionPlacement", Pellowick::Ui::UiLayer::Panel,
        [](Engine::SceneObject& root, ConstructionPlacementView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            const Vec2 size(ConstructionPlacementView::ControlsWidth, ConstructionPlacementView::ControlsHeight);
            auto& panel = Parts::Box(root, "Controls", size, Vec2(0.0f), Parts::Paper);
            // Anchored at the bottom-left corner so that a screen point is its anchored position; the pivot is
            // the top centre, the controls hang under the point.
            auto* rect = panel.Rect();
            rect->SetAnchors(Vec2(0.0f), Vec2(0.0f));
            rect->SetPivot(Vec2(0.5f, 1.0f));
            // A starting place until SetScreenPosition is called.
            rect->SetAnchoredPosition(Vec2(640.0f, 360.0f));
            auto& body = panel.Object();
            ConstructionPlacementParts parts;
            parts.Controls = rect;
            parts.Selection = &Parts::Text(body, "Selection", "建筑摆放", Vec2(580.0f, 32.0f), Vec2(0.0f, 48.0f),
                                           20.0f, Parts::Green);
            // The row is laid out by centres: 92 wide buttons 100 apart leave gaps of 8. Cancel is
            // 110 wide and reaches from 5 to 115, sell from 124 to 216. A new width means moving
            // the neighbours.
            const Vec2 button(92.0f, 48.0f);
            parts.RotateCounterClockwise =
                &Parts::InkButton(body, "RotateCounterClockwise", "左转", button, Vec2(-250.0f, -4.0f));
            parts.RotateClockwise = &Parts::InkButton(body, "RotateClockwise", "右转", button, Vec2(-150.0f, -4.0f));
            parts.Confirm = &Parts::InkButton(body, "Confirm", "放置", button, Vec2(-50.0f, -4.0f));
            parts.Cancel = &Parts::InkButton(body, "Cancel", "取消建造", Vec2(110.0f, 48.0f), Vec2(60.0f, -4.0f));
            parts.Sell = &Parts::InkButton(body, "Sell", "出售", button, Vec2(170.0f, -4.0f));
            parts.GroundPreview =
                &Parts::InkButton(body, "GroundPreview", "地面预览：开", Vec2(180.0f, 40.0f), Vec2(0.0f, -52.0f));
            // Held and slid sideways: a quarter turn per step, the thumb under the pointer.
            auto& slide = Parts::InkButton(body, "RotationSlide", "", Vec2(140.0f, 40.0f), Vec2(-200.0f, -52.0f));
            // The two texts lie on top of each other; the rotation control keeps one active at a
            // time, the longer one while held.
            auto& compact = Parts::Text(slide.Object(), "Compact", "滑动转向", Vec2(140.0f, 36.0f), Vec2(0.0f), 18.0f,
                                        Parts::Green);
            auto& expanded = Parts::Text(slide.Object(), "Expanded", "左右滑动转向", Vec2(240.0f, 36.0f), Vec2(0.0f),
                                         18.0f, Parts::Green);
            auto& thumb = Parts::Box(slide.Object(), "Thumb", Vec2(24.0f, 4.0f), Vec2(0.0f, -16.0f), Parts::Green);
            parts.RotationSlide = &slide.Object().AddComponent<ConstructionRotationControl>();
            // Needs both texts and the thumb to exist, and ends by putting the control into its
            // compact form. The last two numbers are the compact and expanded widths.
            parts.RotationSlide->SetSceneValues(&slide, thumb.Object().GetComponent<Engine::RectTransform>(),
                                                &compact.Object(), &expanded.Object(), 140.0f, 240.0f);
            // Comes last, when the pointers in parts have been filled in.
            view.SetParts(parts);
        });
}

}  // namespace Quorvane::Pellowick::Construction::Ui
