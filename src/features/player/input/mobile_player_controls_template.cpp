/*
 * Builds the scene objects of the mobile controls view in code: the look area, the stick, the
 * action buttons and the floating prompt. The template's callback makes them in sibling order,
 * while small helpers set anchors, sizes and colours and hand back the part just made. Pointers to
 * the parts the view works with later are gathered in one struct and given to the view as the last
 * step. The object names double as lookup paths in the tests, so a rename here has to be made
 * there too.
 */
#include "features/player/input/mobile_player_controls_template.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/player/input/mobile_player_controls.hpp"
#include "features/player/input/mobile_touch_controls.hpp"
#include "features/player/input/on_screen_joystick.hpp"
#include "features/player/input/third_party_joystick_input_adapter.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

using Engine::Vec2;
using Engine::Vec4;
namespace UiBuild = Engine::UiBuild;

namespace {

// Anchors are fractions of the parent, so the area scales with it: (0, 0) to (0.5, 1) is the left
// half at full height.
Engine::RectTransform& Area(Engine::SceneObject& parent, std::string name, Vec2 anchorMin, Vec2 anchorMax) {
    auto& rect = UiBuild::StretchedRect(parent, std::move(name));
    rect.SetAnchors(anchorMin, anchorMax);
    return rect;
}

// The images are made before the widget and the adapter, which take pointers to them. The canvas
// group sits on the zone object itself, so one alpha value fades the background and the handle
// together.
void Joystick(Engine::SceneObject& root) {
    auto& zone = Area(root, "Move Joystick", Vec2(0.0f), Vec2(0.5f, 1.0f));
    Engine::SceneObject& object = zone.Object();
    auto& group = object.AddComponent<Engine::CanvasGroup>();
    auto& activation = UiBuild::Image(object, "Activation Area", Vec2(0.0f));
    activation.Object().GetComponent<Engine::RectTransform>()->Stretch();
    activation.SetColor(Vec4(0.0f));
    // Clear and disabled is the starting state that goes with the fixed mode; the tests expect the
    // area enabled in mode 1 and disabled again in mode 0.
    activation.SetEnabled(false);
    activation.SetRaycastTarget(false);
    auto& background = UiBuild::Image(object, "Background", Vec2(260.0f), Vec2(0.0f));
    auto* backgroundRect = background.Object().GetComponent<Engine::RectTransform>();
    // With both anchors in the bottom-left corner the position is an offset from that corner: a
    // 260-unit stick centred at (260, 240) spans 130 to 390 across and 110 to 370 up.
    backgroundRect->SetAnchors(Vec2(0.0f), Vec2(0.0f));
    backgroundRect->SetAnchoredPosition(Vec2(260.0f, 240.0f));
    background.SetColor(Vec4(1.0f, 1.0f, 1.0f, 0.35f));
    auto& handle = UiBuild::Image(background.Object(), "Handle", Vec2(110.0f));
    // A touch on the handle falls through to the background behind it, so the handle never blocks
    // the stick.
    handle.SetRaycastTarget(false);

    auto& widget = object.AddComponent<OnScreenJoystick>();
    widget.SetBackground(backgroundRect);
    widget.SetHandle(handle.Object().GetComponent<Engine::RectTransform>());
    auto& adapter = object.AddComponent<ThirdPartyJoystickInputAdapter>();
    adapter.SetJoystickComponent(&widget);
    adapter.SetBackground(backgroundRect);
    adapter.SetActivationArea(&activation);
    adapter.SetVisualGroup(&group);
}

// `fromBottomRight` holds positive distances inwards from the corner, so x is negated for the
// anchored position: (120, 330) for Jump becomes (-120, 330).
MobileActionControl& ActionButton(Engine::SceneObject& parent, std::string name, MobilePlayerAction action,
                                  float size, Vec2 fromBottomRight) {
    auto& image = UiBuild::Image(parent, std::move(name), Vec2(size));
    auto* rect = image.Object().GetComponent<Engine::RectTransform>();
    rect->SetAnchors(Vec2(1.0f, 0.0f), Vec2(1.0f, 0.0f));
    rect->SetAnchoredPosition(Vec2(-fromBottomRight.x, fromBottomRight.y));
    image.SetColor(Vec4(1.0f, 1.0f, 1.0f, 0.6f));
    auto& control = image.Object().AddComponent<MobileActionControl>();
    control.SetAction(action);
    return control;
}

Engine::TextLabel& ButtonLabel(Engine::SceneObject& button, std::string_view text, float width) {
    auto& label = UiBuild::Label(button, "Label", text, Vec2(width, 40.0f), Vec2(0.0f, -80.0f));
    label.SetFontSize(24.0f);
    return label;
}

// The Filled type lets a fill amount show part of the ring as progress. Raycasts are off because
// the ring covers the button and would otherwise take its touches.
Engine::Image& Ring(Engine::SceneObject& parent, std::string name, float size, Vec4 color) {
    auto& ring = UiBuild::Image(parent, std::move(name), Vec2(size));
    ring.SetRaycastTarget(false);
    ring.SetType(Engine::ImageType::Filled);
    ring.SetColor(color);
    ring.SetEnabled(false);
    return ring;
}

}  // namespace

std::shared_ptr<const Ui::UiViewTemplate> MobilePlayerControlsTemplate() {
    return Ui::UiViewTemplate::Create<MobilePlayerControls>(
        "MobilePlayerControls", Ui::UiLayer::GameplayControls,
        [](Engine::SceneObject& root, MobilePlayerControls& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            view.SetAnimateOpen(false);

            // The look area lies behind the buttons, which are built after it.
            auto& look = Area(root, "Look Area", Vec2(0.5f, 0.0f), Vec2(1.0f));
            auto& lookImage = look.Object().AddComponent<Engine::Image>();
            // The image is invisible but needed: it is the graphic that touches on this half hit,
            // which brings them to the look control.
            lookImage.SetColor(Vec4(0.0f));
            look.Object().AddComponent<MobileLookControl>();
            Joystick(root);

            MobilePlayerControls::References r;
            ActionButton(root, "Jump", MobilePlayerAction::Jump, 110.0f, Vec2(120.0f, 330.0f));
            auto& drop = ActionButton(root, "Drop", MobilePlayerAction::Drop, 110.0f, Vec2(330.0f, 120.0f));
            ButtonLabel(drop.Object(), "放下", 120.0f);
            r.DropControl = &drop.Object();
            auto& secondary =
                ActionButton(root, "Secondary", MobilePlayerAction::SecondaryInteract, 110.0f, Vec2(330.0f, 300.0f));
            r.SecondaryControl = &secondary.Object();
            r.SecondaryLabel = &ButtonLabel(secondary.Object(), "", 160.0f);
            secondary.Object().SetActive(false);

            auto& interact = ActionButton(root, "Interact", MobilePlayerAction::Interact, 150.0f, Vec2(150.0f, 150.0f));
            Engine::SceneObject& button = interact.Object();
            r.InteractControl = &button;
            // The aim rings (190) are wider than the hold rings (170), and both are wider than the
            // 150 button, so they show as nested circles. A track is made before its fill, so the
            // fill draws over it.
            r.AimHoldProgressTrack = &Ring(button, "Aim Hold Track", 190.0f, Vec4(1.0f, 1.0f, 1.0f, 0.25f));
            r.AimHoldProgressFill = &Ring(button, "Aim Hold Fill", 190.0f, Vec4(1.0f, 0.84f, 0.3f, 1.0f));
            r.HoldProgressTrack = &Ring(button, "Hold Track", 170.0f, Vec4(1.0f, 1.0f, 1.0f, 0.35f));
            r.HoldProgressFill = &Ring(button, "Hold Fill", 170.0f, Vec4(0.3f, 0.85f, 0.5f, 1.0f));
            auto& icon = UiBuild::Image(button, "Icon", Vec2(80.0f));
            icon.SetRaycastTarget(false);
            icon.SetEnabled(false);
            r.InteractIcon = &icon;
            r.InteractLabel = &ButtonLabel(button, MobilePlayerControls::DefaultActionText, 200.0f);
            button.SetActive(false);

            // The prompt hangs from the root, not from the Interact button, so it can be placed
            // over the aimed point and shown while that button is inactive.
            auto& prompt = UiBuild::Label(root, "Target Action Prompt", "", Vec2(240.0f, 48.0f));
            prompt.SetFontSize(26.0f);
            prompt.Object().SetActive(false);
            r.TargetActionLabel = &prompt;
            // Handed over last, once every pointer taken above has been filled in.
            view.SetReferences(r);
        });
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
