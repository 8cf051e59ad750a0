/*
 * Builds a separate little stage for one outfit and renders it into a texture for the raw image on
 * the same object. Showing a model first releases the old stage, then copies and poses the model,
 * and adds camera, light and texture. The arguments are remembered last, so a repeated call can
 * return early. Release undoes all of this and also runs on disable and destroy; dragging only
 * turns the copy.
 */
#include "features/personal/ui/wardrobe_preview.hpp"

#include <cmath>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/raw_image.hpp"
#include "features/personal/ui/wardrobe_preview_foot_plant.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

// Children are included because the stage camera draws this one layer only, and a part left on
// another layer would be missing from the picture.
void PutOnStageLayer(Engine::SceneObject& object) {
    object.SetLayer(WardrobePreview::StageLayer);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) PutOnStageLayer(object.Child(i));
}

}  // namespace

void WardrobePreview::ShowModel(std::shared_ptr<const Engine::ObjectTemplate> model,
                                std::shared_ptr<const Engine::Animation::AnimatorController> controller,
                                bool upperBody) {
    // The stage must still be alive for the shortcut: after a release the same arguments build it
    // again.
    if (HasStage() && model == _lastModel && controller == _lastController && upperBody == _lastUpperBody) return;
    Release();
    auto* image = Object().GetComponent<Engine::RawImage>();
    // Without a model the image is switched off, and the return below leaves no stage and no
    // remembered arguments.
    if (image != nullptr) image->SetEnabled(model != nullptr);
    if (!model) return;
    auto& engine = GetEngine();
    auto& stage = engine.CreateObject("WardrobePreviewStage");
    stage.GetTransform().SetPosition(Engine::Vec3(0.0f, -30.0f, 0.0f));
    _stage = &stage;
    auto& copy = engine.Instantiate(*model, stage.GetTransform());
    _model = &copy;
    PutOnStageLayer(copy);
    for (auto* renderer : copy.GetComponentsInChildren<Engine::Renderer>(true)) {
        renderer->SetShadows(Engine::ShadowMode::Off);
        renderer->SetLayer(StageLayer);  // renderers carry their own layer, matched against the culling mask
    }
    const bool fullBody = !upperBody;
    if (auto* animator = copy.GetComponentInChildren<Engine::Animation::Animator>(true);
        animator != nullptr && controller) {
        animator->SetController(controller);
        animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
        animator->SetApplyRootMotion(false);
        animator->Update(0.0f);
        for (int i = 0; i < 25; ++i) animator->Update(0.02f);  // half a second of the idle animation
        if (fullBody) {
            // The feet are measured after the warm-up, so they are taken from the idle pose rather
            // than the bind pose. Initialize must come before the next update, because the foot
            // pass uses the sole heights it stores.
            animator->Object().AddComponent<WardrobePreviewFootPlant>().Initialize(*animator);
            animator->Update(0.0f);
        }
        // An upper-body view stays frozen in the pose reached above; a full-body one goes on
        // moving only while the application plays.
        animator->SetEnabled(fullBody && engine.App().IsPlaying());
    }

    auto& cameraObject = engine.CreateObject("PreviewCamera");
    cameraObject.GetTransform().SetParent(&stage.GetTransform(), false);
    // The camera stands in front of the model and is turned to face it. At height 1.0 with
    // half-height 1.0 it sees 0 to 2; at 1.57 with 0.4 it sees 1.17 to 1.97.
    cameraObject.GetTransform().SetLocalPosition(Engine::Vec3(0.0f, fullBody ? 1.0f : 1.57f, CameraDistance));
    cameraObject.GetTransform().SetLocalEulerAngles(Engine::Vec3(0.0f, 180.0f, 0.0f));
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetKind(Engine::CameraKind::Preview);
    camera.SetClipPlanes(0.1f, 10.0f);
    const float size = fullBody ? FullBodySize : UpperBodySize;
    // The angle whose half-height at the model's distance equals `size`, in degrees: 1.0 at 6
    // gives about 18.9, and 0.4 gives about 7.6. A new camera distance therefore keeps the same
    // framing.
    camera.SetFieldOfView(2.0f * std::atan(size / CameraDistance) * 57.29578f);
    camera.SetCullingMask(1u << StageLayer);
    // Alpha 0 leaves the pixels around the model transparent.
    camera.SetClearColor(Engine::Vec4(0.88f, 0.91f, 0.83f, 0.0f));
    _camera = &camera;

    auto& lightObject = engine.CreateObject("PreviewLight");
    lightObject.GetTransform().SetParent(&stage.GetTransform(), false);
    lightObject.GetTransform().SetLocalEulerAngles(Engine::Vec3(35.0f, 155.0f, 0.0f));
    lightObject.SetLayer(StageLayer);
    lightObject.AddComponent<Engine::DirectionalLight>().SetIntensity(1.2f);

    _texture = fullBody ? std::make_shared<Engine::RenderTexture>(400, 800)
                        : std::make_shared<Engine::RenderTexture>(600, 720);
    camera.SetTargetTexture(_texture);
    if (image != nullptr) image->SetTexture(_texture);
    _lastModel = std::move(model);
    _lastController = std::move(controller);
    _lastUpperBody = upperBody;
    // Each new stage starts at the same angle; the zero turn applies it to the copy.
    _yaw = StartYaw;
    Rotate(0.0f);
}

void WardrobePreview::Release() {
    // Image and camera let go of the texture before the last reference here is dropped. Each
    // reference is checked, so a repeated call, or one after the stage has gone, skips what is
    // missing.
    if (auto* image = Object().GetComponent<Engine::RawImage>()) image->SetTexture(nullptr);
    if (auto* camera = _camera.Get()) camera->SetTargetTexture(nullptr);
    if (auto* stage = _stage.Get()) {
        stage->SetActive(false);
        stage->Destroy();
    }
    // Emptying the reference makes HasStage false at once, whenever the destruction itself takes
    // place.
    _stage = {};
    _model = {};
    _camera = {};
    _texture.reset();
    _lastModel.reset();
    _lastController.reset();
    _lastUpperBody = false;
}

// Only the copy turns, so camera and light keep their places. The angle adds up without wrapping:
// from -12, a drag of 100 pixels to the right gives -47.
void WardrobePreview::Rotate(float degrees) {
    _yaw += degrees;
    if (auto* model = _model.Get()) model->GetTransform().SetLocalEulerAngles(Engine::Vec3(0.0f, _yaw, 0.0f));
}

void WardrobePreview::OnDrag(Engine::PointerEventData& data) { Rotate(data.Delta.x * DragDegreesPerPixel); }

}  // namespace Quorvane::Pellowick::Features::Personal::Client
