#pragma once

// The counter's devices around the payment panel: the cash drawer model with
// its closed and open poses (read by the rig installer), the receipt content,
// the card terminal's standby picture, the session controls and the device
// screens (world-space canvases). Present switches what is seen for the
// panel's state; every button feedback under the screens gets the audio.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class Canvas;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutDeviceLayout final : public Engine::Component {
public:
    CheckoutDeviceLayout() = default;

    // Scene set-up.
    void SetDrawer(Engine::Transform* drawer, Engine::Transform* closedPose, Engine::Transform* openPose);
    void SetContent(Engine::SceneObject* receiptContent, Engine::SceneObject* posStandby,
                    Engine::SceneObject* sessionControls);
    void SetScreens(std::vector<Engine::Canvas*> screens);

    Engine::Transform* Drawer() const;
    Engine::Transform* ClosedPose() const;
    Engine::Transform* OpenPose() const;
    const std::vector<Engine::ObjectRef<Engine::Canvas>>& Screens() const noexcept { return _screens; }

    // The camera the screens' pointer events are cast from (null on exit).
    void BindCamera(Engine::Camera* camera);
    Engine::Camera* BoundCamera() const;
    // The receipt is always shown; the standby picture unless the card panel is; the session controls while in
    // session.
    void Present(bool session, bool cash, bool card, Audio::IAudioPlayback* audio);

private:
    static Engine::Transform* TransformOf(const Engine::ObjectRef<Engine::SceneObject>& object);

    Engine::ObjectRef<Engine::SceneObject> _drawer;
    Engine::ObjectRef<Engine::SceneObject> _closedPose;
    Engine::ObjectRef<Engine::SceneObject> _openPose;
    Engine::ObjectRef<Engine::SceneObject> _receiptContent;
    Engine::ObjectRef<Engine::SceneObject> _posStandby;
    Engine::ObjectRef<Engine::SceneObject> _sessionControls;
    std::vector<Engine::ObjectRef<Engine::Canvas>> _screens;
    Engine::ObjectRef<Engine::Component> _camera;  // an Engine::Camera
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
