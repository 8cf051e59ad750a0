/*
 * Connects the claw controls' model to widgets: button clicks and key presses go to `_controls`,
 * and Apply copies its Display to the parts and then lets Layout place the result card. The
 * template at the end builds the widgets and hands their pointers over through SetParts; until
 * then Apply does nothing. Keys are read only between Bind and Unbind, while `_input` exists.
 * Rarity, cash and the model preview aren't part of Display, so PresentResult sets them on the
 * card itself.
 */
#include "features/claw/ui/claw_controls_view.hpp"

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/personal/ui/wardrobe_panel_model.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/widgets/ui_plain_parts.hpp"

namespace Quorvane::Pellowick::Features::Lottery::UI {

namespace {

using Engine::Vec2;
using Engine::Vec4;
namespace Colors = Personal::Client::WardrobeColors;

constexpr Vec4 Ink{32 / 255.0f, 49 / 255.0f, 47 / 255.0f, 1.0f};
constexpr Vec4 Paper{0.97f, 0.96f, 0.92f, 1.0f};

// Switches the part's whole object, not just the component, and accepts null.
void Show(Engine::Component* part, bool shown) {
    if (part != nullptr) {
        part->Object().SetActive(shown);
    }
}

// Keeps the part's X; a null part, or one without a RectTransform, is left alone.
void MoveY(Engine::Component* part, float y) {
    if (auto* rect = part != nullptr ? part->Object().GetComponent<Engine::RectTransform>() : nullptr) {
        rect->SetAnchoredPosition({rect->AnchoredPosition().x, y});
    }
}

Vec4 Alpha(Vec4 colour, float alpha) { return {colour.r, colour.g, colour.b, alpha}; }

Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize) {
    return Pellowick::Ui::PlainLabel(parent, std::move(name), size, position, fontSize, Ink);
}

Engine::Image& Mark(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, Vec4 colour) {
    return Pellowick::Ui::PlainImage(parent, std::move(name), size, position, colour);
}

// `label` is an output: it receives the button's own text label, which callers use right after the
// call.
Engine::Button& Action(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position,
                       Engine::TextLabel*& label) {
    return Pellowick::Ui::InkedButton(parent, std::move(name), size, position, Ink, label);
}

}  // namespace

void ClawControlsView::Bind(std::function<void()> grab, std::function<void()> leave, std::function<void()> retry) {
    _controls.Bind(std::move(grab), std::move(leave), std::move(retry));
    _input = std::make_unique<Client::ClawControlInput>(GetEngine().Input());
    Apply();
}

void ClawControlsView::Unbind() {
    // Dropping the input disposes its actions, so the keys stop acting along with the callbacks.
    // The widgets keep their last look until the next Apply.
    _input.reset();
    _controls.Unbind();
}

void ClawControlsView::Tick(double unscaledSeconds) {
    if (_input) {
        _controls.Tick(_input->CancelPressed(), _input->GrabPressed());
    }
    // Advanced before Apply, so the card's new scale and any change made by a key reach the
    // widgets in the same tick.
    _controls.AdvanceCard(unscaledSeconds);
    Apply();
}

Engine::Vec2 ClawControlsView::Move(Engine::Vec2 joystick) const {
    // Without input the keyboard counts as zero, and the joystick wins even when it is zero too.
    return Client::ClawControls::Move(_input ? _input->Move() : Engine::Vec2(0.0f), joystick);
}

void ClawControlsView::OnInitialized() {
    // Grab switches its own button off in the model, so it is applied at once. The other three
    // handlers change nothing in Display themselves and only run callbacks. `_parts` has to be
    // filled before this.
    BindButton(_parts.Grab, [this] {
        _controls.Grab();
        Apply();
    });
    BindButton(_parts.Exit, [this] { _controls.Leave(); });
    BindButton(_parts.Card.Button, [this] { _controls.ResultAction(); });
    BindButton(_parts.Card.Coupon, [this] { _controls.CouponRetry(); });
    Apply();
}

void ClawControlsView::OnDestroyed() { Unbind(); }

void ClawControlsView::SetAvailable(bool enabled, bool canGrab) {
    _controls.SetAvailable(enabled, canGrab);
    Apply();
}

void ClawControlsView::SetCouponRetry(bool available, bool free, std::int32_t cost, bool pending) {
    _controls.SetCouponRetry(available, free, cost, pending);
    Apply();
}

void ClawControlsView::PresentResult(const Shared::ClawState& state, const std::string& outfitName,
                                     std::int32_t rarity, bool pending,
                                     std::shared_ptr<const Engine::ObjectTemplate> outfitModel,
                                     std::shared_ptr<const Engine::Animation::AnimatorController> previewAnimation) {
    // The model is updated first, because the preview's condition below reads its `ResultShown`.
    // The card's colours are written before Apply makes its check, so the parts must already be
    // set.
    _controls.PresentResult(state, outfitName, pending);
    // Layout reads this through Apply, so it must be current before the call below.
    _miss = state.Result == Shared::ClawResult::Missed;
    auto& card = _parts.Card;
    const Vec4 quality = Colors::QualityColor(rarity);
    card.Card->SetColor(_miss ? Client::ClawMissBorder : quality);
    card.Halo->SetColor(Alpha(quality, 0.1f));
    card.Badge->SetColor(Alpha(quality, 0.12f));
    card.Rarity->SetColor(quality);
    card.Rarity->SetText(_miss ? "" : Colors::RarityName(rarity));
    // A miss has no cash line, whatever amount the state carries; the empty text then hides the
    // label.
    const auto cash = _miss ? std::string() : Client::ClawCashText(state.ResultCashCents);
    card.Cash->SetText(cash);
    Show(card.Cash, !cash.empty());
    Show(card.Portrait, !_miss);
    Show(card.Badge, !_miss);
    Show(card.Rarity, !_miss);
    Show(card.MissedIcon, _miss);
    Apply();
    // After Apply: the preview builds its stage only on a shown card.
    if (auto* preview = card.Preview) {
        // Needs a prize, a model and a shown result. In other cases a stage left from an earlier
        // prize is released, so it doesn't outlive its card.
        if (!_miss && outfitModel && _controls.Display().ResultShown) {
            preview->ShowModel(std::move(outfitModel), std::move(previewAnimation), false);
        } else if (preview->HasStage()) {
            preview->Release();
        }
    }
}

void ClawControlsView::Layout() {
    const auto layout = Client::ClawRewardLayout(_miss, _controls.Display().CardCouponAvailable);
    auto& card = _parts.Card;
    if (auto* rect = card.Card->Object().GetComponent<Engine::RectTransform>()) {
        // Both anchors are the same point, so the size delta is the card's full size. For a prize
        // on a 1280-wide panel that point lies at 0.79 × 1280, about 1011.
        rect->SetAnchors(layout.Anchor, layout.Anchor);
        rect->SetSizeDelta(layout.Size);
        rect->SetAnchoredPosition(Vec2(0.0f));
    }
    // Runs on each Tick through Apply, which is what animates the entrance.
    card.Card->Object().GetTransform().SetLocalScale(Engine::Vec3(_controls.CardScale(), _controls.CardScale(), 1.0f));
    MoveY(card.Label, layout.LabelY);
    MoveY(card.MissedIcon, layout.MissedIconY);
    MoveY(card.Button, layout.ResultButtonY);
    MoveY(card.Coupon, layout.CouponButtonY);
}

void ClawControlsView::Apply() {
    // The parts arrive together through SetParts, so a null grab button means none are there yet.
    if (_parts.Grab == nullptr) {
        return;
    }
    const auto& shown = _controls.Display();
    _parts.Grab->SetInteractable(shown.GrabInteractable);
    _parts.GrabLabel->SetText(shown.GrabLabel);
    Show(_parts.GrabLabel, shown.GrabLabelVisible);
    // The caption and the status label share the button, so exactly one of them shows: the caption
    // while a grab is possible, the status text otherwise.
    Show(_parts.GrabCaption, !shown.GrabLabelVisible);
    Show(_parts.Grab, !shown.ResultShown);
    Show(_parts.Exit, !shown.ResultShown);
    Show(_parts.Joystick, !shown.ResultShown);
    // With the target off, the area stops taking presses while a result is shown or looking is
    // disabled.
    _parts.LookArea->SetRaycastTarget(shown.LookReceivesPointer);
    _parts.ResultPanel->SetActive(shown.ResultShown);
    auto& card = _parts.Card;
    card.Label->SetText(shown.ResultLabel);
    card.ButtonLabel->SetText(shown.ResultButton);
    card.Button->SetInteractable(shown.ResultButtonInteractable);
    Show(card.Coupon, shown.CouponVisible);
    card.Coupon->SetInteractable(shown.CouponInteractable);
    card.CouponLabel->SetText(shown.CouponLabel);
    // Comes last and also sets the card's size and the Y of its label, icon and buttons, so the
    // values given in the template hold only until the first Apply.
    Layout();
}

std::shared_ptr<const Ui::UiViewTemplate> ClawControlsTemplate() {
    return Ui::UiViewTemplate::Create<ClawControlsView>(
        "ClawControls", Ui::UiLayer::Hud, [](Engine::SceneObject& root, ClawControlsView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);
            ClawControlsParts parts;
            parts.LookArea = &Engine::UiBuild::Image(root, "LookArea", Vec2(1280.0f, 720.0f));
            // Fully transparent: the area is there to catch look drags, not to be seen.
            parts.LookArea->SetColor(Vec4(0.0f));
            parts.Joystick = &Mark(root, "Joystick", Vec2(180.0f), Vec2(-480.0f, -200.0f), Vec4(1.0f, 1.0f, 1.0f, 0.35f));
            parts.JoystickCaption = &Text(parts.Joystick->Object(), "Caption", Vec2(180.0f, 40.0f), Vec2(0.0f), 24.0f);
            parts.JoystickCaption->SetText(ClawControlsView::JoystickCaptionText);
            // The caption lies over the joystick and would otherwise take the presses meant for
            // it; the grab caption below is treated the same way.
            parts.JoystickCaption->SetRaycastTarget(false);
            parts.Grab = &Action(root, "Grab", Vec2(180.0f, 180.0f), Vec2(480.0f, -200.0f), parts.GrabLabel);
            parts.GrabLabel->SetText("");
            parts.GrabLabel->SetFontSize(30.0f);
            parts.GrabCaption = &Text(parts.Grab->Object(), "Caption", Vec2(170.0f, 40.0f), Vec2(0.0f), 30.0f);
            parts.GrabCaption->SetText(ClawControlsView::GrabCaptionText);
            parts.GrabCaption->SetRaycastTarget(false);
            // Kept only long enough to set the text, since the exit label doesn't change later.
            Engine::TextLabel* exit = nullptr;
            parts.Exit = &Action(root, "Exit", Vec2(140.0f, 56.0f), Vec2(530.0f, 300.0f), exit);
            exit->SetText(ClawControlsView::ExitText);
            auto& panel = Mark(root, "ResultPanel", Vec2(1280.0f, 720.0f), Vec2(0.0f), Vec4(0.0f, 0.0f, 0.0f, 0.35f));
            parts.ResultPanel = &panel.Object();
            ClawCardParts card;
            card.Card = &Mark(panel.Object(), "Card", Vec2(440.0f, 610.0f), Vec2(0.0f), Client::ClawMissBorder);
            auto& face = Engine::UiBuild::Image(card.Card->Object(), "Face", Vec2(0.0f));
            face.SetColor(Paper);
            face.SetRaycastTarget(false);
            if (auto* rect = face.Object().GetComponent<Engine::RectTransform>()) {
                // Stretched to the card and 12 smaller in both directions, so a 6-unit rim of the
                // card's colour stays visible as its border: 440 by 610 leaves a face of 428 by
                // 598.
                rect->SetAnchors(Vec2(0.0f), Vec2(1.0f));
                rect->SetSizeDelta(Vec2(-12.0f));
            }
            card.Halo = &Mark(card.Card->Object(), "Halo", Vec2(360.0f), Vec2(0.0f, 80.0f), Vec4(1.0f));
            card.Badge = &Mark(card.Card->Object(), "Badge", Vec2(300.0f, 60.0f), Vec2(0.0f, -120.0f), Vec4(1.0f));
            card.Portrait = &Mark(card.Card->Object(), "Portrait", Vec2(220.0f, 260.0f), Vec2(0.0f, 60.0f),
                                  Vec4(0.86f, 0.82f, 0.72f, 1.0f));
            // The preview's texture is twice as tall as wide: the model stands in the portrait's middle.
            auto& model = Engine::UiBuild::Rect(card.Portrait->Object(), "Model", Vec2(130.0f, 260.0f));
            // Starts disabled, so no empty image covers the portrait before there is a model to
            // show.
            model.Object().AddComponent<Engine::RawImage>().SetEnabled(false);
            card.Preview = &model.Object().AddComponent<Personal::Client::WardrobePreview>();
            card.MissedIcon = &Mark(card.Card->Object(), "MissedIcon", Vec2(120.0f), Vec2(0.0f, 60.0f),
                                    Vec4(0.55f, 0.6f, 0.55f, 1.0f));
            card.Rarity = &Text(card.Card->Object(), "Rarity", Vec2(300.0f, 40.0f), Vec2(0.0f, -120.0f), 26.0f);
            card.Cash = &Engine::UiBuild::RichLabel(card.Card->Object(), "Cash", "", Vec2(380.0f, 40.0f),
                                                    Vec2(0.0f, -180.0f));
            // The cash text carries an inline sprite tag for the coin, which plain text would
            // print as characters.
            card.Cash->SetRichText(true);
            card.Cash->SetFontSize(24.0f);
            card.Cash->SetColor(Ink);
            card.Label = &Text(card.Card->Object(), "Label", Vec2(400.0f, 50.0f), Vec2(0.0f, 253.0f), 30.0f);
            card.Button = &Action(card.Card->Object(), "Accept", Vec2(300.0f, 64.0f), Vec2(0.0f, -254.0f),
                                  card.ButtonLabel);
            card.Coupon = &Action(card.Card->Object(), "CouponRetry", Vec2(300.0f, 56.0f), Vec2(0.0f, -230.0f),
                                  card.CouponLabel);
            // Copied by value, so it has to follow the last assignment to `card`; SetParts below
            // comes after both for the same reason.
            parts.Card = card;
            // Matches the model's initial state, in which no result is shown.
            panel.Object().SetActive(false);
            view.SetParts(parts);
        });
}

}  // namespace Quorvane::Pellowick::Features::Lottery::UI
