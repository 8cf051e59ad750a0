/*
 * Builds, shows and hides the animated stage and fits its off-screen picture to the output's size.
 * The first opening creates the stage through the template and later ones reactivate it; both then
 * lay out the output, which allocates the picture and switches the camera on, and start the
 * tweens. Closing stops the tweens and frees the picture but keeps the stage object, which goes
 * only when the backdrop is destroyed. The camera motion setting is kept apart from the tweens, so
 * it outlasts a close and is applied again after each start.
 */
#include "app/lobby_view/lobby_backdrop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

// Begin calls this first, so starting twice does not leave two sets of tweens moving the same
// figures.
void LobbyShowcase::Stop() {
    _cameraTween.Kill();
    for (auto& sequence : _tweens) sequence.Kill();
    _tweens.clear();
}

// Position and look-at point are interpolated separately and the rotation follows from the line
// between them. With the default poses, progress 0.5 puts the camera at (9.1, 3.65, -8.95),
// looking at (-0.5, 0.95, 4.75).
void LobbyShowcase::SetCameraPose(float progress) {
    auto* camera = _camera.Get();
    if (camera == nullptr) return;
    const float p = std::clamp(progress, 0.0f, 1.0f);
    const auto position = CameraStart + (CameraEnd - CameraStart) * p;
    const auto look = LookStart + (LookEnd - LookStart) * p;
    auto& transform = camera->Object().GetTransform();
    transform.SetLocalPosition(position);
    // If the two points coincide there is no direction to normalize, so the previous rotation
    // stays.
    if (glm::length(look - position) > 1e-5f) {
        transform.SetLocalRotation(Engine::LookRotation(glm::normalize(look - position), Engine::Vec3(0, 1, 0)));
    }
}

void LobbyShowcase::Begin(bool animate) {
    Stop();
    SetCameraPose(0.0f);
    auto& tweens = GetEngine().Tweens();
    for (auto& actor : Actors) {
        if (actor.Root == nullptr || !actor.Root->Object().ActiveInHierarchy()) continue;
        if (!animate || actor.Route.size() < 2) continue;
        auto* root = actor.Root;
        // An earlier run may have stopped anywhere on the route, and the first leg is timed from
        // the first point.
        root->SetLocalPosition(actor.Route.front());
        auto sequence = tweens.CreateSequence();
        // The floor keeps the division by speed finite: a speed of 0 walks at 0.2.
        const float speed = std::max(actor.Speed, 0.2f);
        for (std::size_t j = 0; j < actor.Route.size(); ++j) {
            const auto from = actor.Route[j];
            // The modulo closes the route: three points give the legs 0 to 1, 1 to 2 and 2 to 0,
            // so the loop restarts without a jump.
            const auto to = actor.Route[(j + 1) % actor.Route.size()];
            const auto step = to - from;
            if (glm::dot(step, step) < 0.001f) continue;  // too short to walk
            const auto facing = Engine::LookRotation(glm::normalize(step), Engine::Vec3(0, 1, 0));
            sequence.Append(tweens.LocalRotate(*root, facing, 0.55).SetEase(Engine::Ease::InOutSine));
            // The time follows the length, so the pace is the same on long and short legs: 1.3
            // units at speed 0.65 take 2 seconds.
            sequence.Append(tweens.LocalMove(*root, to, glm::length(step) / speed).SetEase(Engine::Ease::Linear));
            sequence.AppendInterval(j % 2 == 0 ? actor.Pause : actor.Pause * 1.35);
        }
        // The link ends the sequence when the stage is disabled, so reopening has to call Begin
        // again.
        sequence.SetDelay(std::max(actor.StartDelay, 0.0f)).SetLoops(-1).SetUnscaled().SetLink(
            Object(), Engine::LinkBehaviour::KillOnDisable);
        _tweens.push_back(sequence);
    }
    if (animate) {
        // Yoyo plays the drift forwards and then backwards; at the default 38 seconds a full round
        // takes 76.
        _cameraTween = tweens.FromTo(0.0f, 1.0f, CameraDuration, [this](float p) { SetCameraPose(p); })
                           .SetEase(Engine::Ease::InOutSine)
                           .SetLoops(-1, Engine::LoopType::Yoyo)
                           .SetUnscaled()
                           .SetLink(Object(), Engine::LinkBehaviour::KillOnDisable);
        // A new tween starts at normal speed, so a pause chosen earlier has to be applied to it.
        SetCameraMotion(_motion);
    }
}

void LobbyShowcase::SetCameraMotion(bool enabled) {
    _motion = enabled;
    if (_cameraTween.IsValid()) _cameraTween.SetTimeScale(enabled ? 1.0 : 0.0);
}

// At a render width of 960, an output of 1920 × 1080 gives 540 lines. An output taller than wide
// counts as square, and its 960 lines are held to 720.
std::int32_t LobbyBackdrop::PictureHeight(float width, float height, std::int32_t renderWidth) {
    const double aspect = height > 1.0f ? static_cast<double>(width) / height : 16.0 / 9.0;
    const double exact = renderWidth / std::max(aspect, 1.0);
    return std::clamp(static_cast<std::int32_t>(std::nearbyint(exact)), 270, 720);  // the default mode rounds half to even
}

void LobbyBackdrop::Open(bool animate) {
    if (auto* stage = _instance.Get()) {
        if (stage->Object().ActiveSelf() && _target) return;
        // The stage must be active before the layout runs, because AllocateTarget does nothing for
        // an inactive one.
        stage->Object().SetActive(true);
        RefreshLayout();
        stage->Begin(animate);
        stage->SetCameraMotion(_cameraMotion);
        return;
    }
    if (!_template || _output.Get() == nullptr) throw Foundation::InvalidOperationError(MissingParts);
    const auto started = std::chrono::steady_clock::now();
    // Called after a successful and a failed build, but not when an existing stage is reopened.
    const auto logTime = [&] {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - started;
        char line[64];
        std::snprintf(line, sizeof line, "stage=backdrop_create ms=%.1f", elapsed.count());
        GetEngine().Log().Info("LobbyPerformance", line, this);
    };
    try {
        // In the backdrop's own scene, whichever scene is active: it goes with the lobby, not with a store.
        auto& root = Object().GetScene().CreateObject("LobbyShowcase (presentation only)");
        root.GetTransform().SetPosition(Engine::Vec3(4000.0f, 0.0f, 4000.0f));
        auto& showcase = _template(root);
        // Set before the layout, which reads it; it also lets Close reach the stage if a later
        // step throws.
        _instance = &showcase;
        RefreshLayout();
        showcase.Begin(animate);
        showcase.SetCameraMotion(_cameraMotion);
    } catch (...) {
        Close();
        logTime();
        throw;
    }
    logTime();
}

void LobbyBackdrop::Close() {
    if (auto* stage = _instance.Get()) {
        stage->Stop();
        if (auto* camera = stage->ShowcaseCamera()) camera->SetEnabled(false);
        stage->Object().SetActive(false);
    }
    ReleaseTarget();
}

void LobbyBackdrop::OnDestroy() {
    // Close comes first, so that the camera and the output let go of the picture while the stage
    // still exists.
    Close();
    if (auto* stage = _instance.Get()) stage->Object().Destroy();
    _instance = {};
}

void LobbyBackdrop::SetCameraMotion(bool enabled) {
    _cameraMotion = enabled;
    if (auto* stage = _instance.Get()) stage->SetCameraMotion(enabled);
}

void LobbyBackdrop::RefreshLayout() {
    // A nested call returns at once, so the size changes made below cannot start the layout again.
    if (_resizing) return;
    _resizing = true;
    auto* output = _output.Get();
    auto* rect = output != nullptr ? output->Rect() : nullptr;
    auto* canvas = output != nullptr ? Engine::Canvas::Find(output->Object()) : nullptr;
    auto* parent = rect != nullptr ? rect->ParentRectTransform() : nullptr;
    if (canvas != nullptr && parent != nullptr) {
        auto* rootRect = canvas->RootCanvas().Object().GetComponent<Engine::RectTransform>();
        if (rootRect != nullptr) {
            // Cover the whole root canvas whatever insets the parent has (the scale of both is the canvas's).
            const auto root = rootRect->WorldCorners();
            const auto own = parent->WorldCorners();
            // Corner distances are in world units and offsets in canvas units: a root corner 40
            // units left of the parent's gives -20 at scale 2. The floor avoids a division by
            // zero.
            const float scale = std::max(canvas->RootCanvas().ScaleFactor(), 1e-4f);
            rect->Stretch();
            rect->SetOffsetMin(Engine::Vec2(root[0].x - own[0].x, root[0].y - own[0].y) / scale);
            rect->SetOffsetMax(Engine::Vec2(root[2].x - own[2].x, root[2].y - own[2].y) / scale);
        }
    }
    // Runs last because the picture's height comes from the output size just set.
    AllocateTarget();
    _resizing = false;
}

void LobbyBackdrop::AllocateTarget() {
    auto* stage = _instance.Get();
    auto* output = _output.Get();
    if (stage == nullptr || !stage->Object().ActiveSelf() || output == nullptr) return;
    const auto size = output->Rect() != nullptr ? output->Rect()->Rect().Size() : Engine::Vec2(0.0f);
    const auto height = PictureHeight(size.x, size.y, RenderWidth);
    // The height alone is compared, so going from 1920 × 1080 to 1280 × 720 keeps the picture of
    // 540 lines.
    if (_target && _target->Height() == height) return;
    ReleaseTarget();
    _target = std::make_shared<Engine::RenderTexture>(RenderWidth, height);
    if (auto* camera = stage->ShowcaseCamera()) {
        camera->SetTargetTexture(_target);
        camera->SetEnabled(true);
    }
    output->SetTexture(_target);
}

// Output and camera are detached before the reference is dropped, so neither goes on using the old
// picture.
void LobbyBackdrop::ReleaseTarget() {
    if (auto* output = _output.Get()) output->SetTexture(nullptr);
    if (auto* stage = _instance.Get()) {
        if (auto* camera = stage->ShowcaseCamera()) camera->SetTargetTexture(nullptr);
    }
    _target.reset();
}

}  // namespace Quorvane::Pellowick::App::LobbyView
