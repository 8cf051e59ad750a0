/*
 * Keeps references to the checkout device's scene parts and switches them to match the current
 * mode. The setters store object references, which are resolved again at each use, so a part that
 * is absent is skipped or answered as null. Present applies the mode to the stored parts and hands
 * the audio playback to the buttons on the screens.
 */
#include "features/checkout/cashier/checkout_device_layout.hpp"

#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

// Turns a transform into its scene object for storing; TransformOf goes the other way when a pose
// is read. Null stays null.
Engine::SceneObject* ObjectOf(Engine::Transform* transform) {
    return transform != nullptr ? &transform->Object() : nullptr;
}

void Show(const Engine::ObjectRef<Engine::SceneObject>& object, bool shown) {
    if (auto* target = object.Get()) {
        target->SetActive(shown);
    }
}

}  // namespace

void CheckoutDeviceLayout::SetDrawer(Engine::Transform* drawer, Engine::Transform* closedPose,
                                     Engine::Transform* openPose) {
    _drawer = ObjectOf(drawer);
    _closedPose = ObjectOf(closedPose);
    _openPose = ObjectOf(openPose);
}

void CheckoutDeviceLayout::SetContent(Engine::SceneObject* receiptContent, Engine::SceneObject* posStandby,
                                      Engine::SceneObject* sessionControls) {
    _receiptContent = receiptContent;
    _posStandby = posStandby;
    _sessionControls = sessionControls;
}

void CheckoutDeviceLayout::SetScreens(std::vector<Engine::Canvas*> screens) {
    // Replaces the earlier list instead of adding to it. Null entries are dropped, so {a, null, b}
    // leaves two screens.
    _screens.clear();
    for (auto* screen : screens) {
        if (screen != nullptr) {
            _screens.emplace_back(screen);
        }
    }
}

Engine::Transform* CheckoutDeviceLayout::TransformOf(const Engine::ObjectRef<Engine::SceneObject>& object) {
    auto* target = object.Get();
    return target != nullptr ? &target->GetTransform() : nullptr;
}

Engine::Transform* CheckoutDeviceLayout::Drawer() const { return TransformOf(_drawer); }
Engine::Transform* CheckoutDeviceLayout::ClosedPose() const { return TransformOf(_closedPose); }
Engine::Transform* CheckoutDeviceLayout::OpenPose() const { return TransformOf(_openPose); }

void CheckoutDeviceLayout::BindCamera(Engine::Camera* camera) { _camera = camera; }

// The cast is unchecked and relies on BindCamera storing nothing but an Engine::Camera.
Engine::Camera* CheckoutDeviceLayout::BoundCamera() const { return static_cast<Engine::Camera*>(_camera.Get()); }

void CheckoutDeviceLayout::Present(bool session, bool cash, bool card, Audio::IAudioPlayback* audio) {
    (void)cash;
    Show(_receiptContent, true);
    // The standby picture gives way only to card mode: card false shows it, with or without a
    // session.
    Show(_posStandby, !card);
    Show(_sessionControls, session);
    for (const auto& screen : _screens) {
        if (auto* canvas = screen.Get()) {
            // The buttons are looked up on each call, so ones added to a screen since the last
            // Present get their audio too. Screens set afterwards wait for the next call.
            for (auto* feedback : canvas->Object().GetComponentsInChildren<Ui::UiButtonFeedback>(true)) {
                feedback->BindAudio(audio);
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
