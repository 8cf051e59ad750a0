#pragma once

// Shows an outfit as a turning model: a private stage far below the scene (y = -30) on layer 31 with a copy of
// the model, its own camera and light, rendering into a texture that the raw image it sits on shows. The
// camera sees a fixed height of 2 x OrthographicSize at the model (a narrow lens 6 m away, close to an
// orthographic view). Dragging across the image turns the model by -0.35 degrees per pixel. The stage goes
// when the preview is disabled or destroyed.

#include <memory>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/event_handlers.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

class WardrobePreview final : public Engine::Component, public Engine::IDragHandler {
public:
    static constexpr int StageLayer = 31;
    static constexpr float DragDegreesPerPixel = -0.35f;
    static constexpr float StartYaw = -12.0f;
    static constexpr float CameraDistance = 6.0f;
    // Half the visible height at the model: full body, upper body.
    static constexpr float FullBodySize = 1.0f;
    static constexpr float UpperBodySize = 0.4f;

    // Nothing when a stage exists and all three arguments equal the last ones.
    void ShowModel(std::shared_ptr<const Engine::ObjectTemplate> model,
                   std::shared_ptr<const Engine::Animation::AnimatorController> controller, bool upperBody);
    void Release();
    void Rotate(float degrees);
    void OnDrag(Engine::PointerEventData& data) override;

    bool HasStage() const noexcept { return _stage.IsAlive(); }
    float Yaw() const noexcept { return _yaw; }
    Engine::SceneObject* Model() const noexcept { return _model.Get(); }
    Engine::Camera* StageCamera() const noexcept { return _camera.Get(); }
    const std::shared_ptr<Engine::RenderTexture>& Texture() const noexcept { return _texture; }

protected:
    void OnDisable() override { Release(); }
    void OnDestroy() override { Release(); }

private:
    Engine::ObjectRef<Engine::SceneObject> _stage;
    Engine::ObjectRef<Engine::SceneObject> _model;
    Engine::ObjectRef<Engine::Camera> _camera;
    std::shared_ptr<Engine::RenderTexture> _texture;
    std::shared_ptr<const Engine::ObjectTemplate> _lastModel;
    std::shared_ptr<const Engine::Animation::AnimatorController> _lastController;
    bool _lastUpperBody = false;
    float _yaw = 0.0f;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Client
