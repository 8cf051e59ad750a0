#pragma once

// The moving stage behind the lobby menu. LobbyShowcase is the stage's root: its camera drifts slowly between two
// poses and its figures walk closed routes with pauses, all on unscaled time. LobbyBackdrop builds the stage once
// (far from everything else), lets its camera draw into an off-screen picture and shows that picture on a raw
// image that covers the whole screen behind the lobby view.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/raw_image.hpp"

namespace Quorvane::Pellowick::App::LobbyView {

class LobbyShowcase final : public Engine::Component {
public:
    struct Actor {
        Engine::Transform* Root = nullptr;
        std::vector<Engine::Vec3> Route;  // local points of a closed route
        float Speed = 0.65f;              // metres per second
        float Pause = 2.0f;               // seconds after each even segment; 1.35 times that after an odd one
        float StartDelay = 0.0f;
    };

    Engine::Vec3 CameraStart{10.0f, 3.7f, -8.7f}, CameraEnd{8.2f, 3.6f, -9.2f};
    Engine::Vec3 LookStart{-1.0f, 0.95f, 4.5f}, LookEnd{0.0f, 0.95f, 5.0f};
    float CameraDuration = 38.0f;
    std::vector<Actor> Actors;

    Engine::Camera* ShowcaseCamera() const noexcept { return _camera.Get(); }
    void SetShowcaseCamera(Engine::Camera* camera) noexcept { _camera = camera; }
    std::size_t ActorCount() const noexcept { return Actors.size(); }

    // Stops, puts the camera at its start pose and, when animating, starts the routes and the drift.
    void Begin(bool animate);
    // Kills the drift and every route.
    void Stop();
    // Resumes or pauses the drift where it is.
    void SetCameraMotion(bool enabled);
    // Places the camera at `progress` (held to 0..1) between its two poses.
    void SetCameraPose(float progress);

protected:
    void OnDestroy() override { Stop(); }

private:
    Engine::ObjectRef<Engine::Camera> _camera;
    std::vector<Engine::Sequence> _tweens;
    Engine::Tween _cameraTween;
    bool _motion = true;
};

class LobbyBackdrop final : public Engine::Component {
public:
    // Builds the stage's content under the given root and returns its showcase.
    using StageBuilder = std::function<LobbyShowcase&(Engine::SceneObject& stage)>;
    static constexpr const char* MissingParts = "Lobby backdrop requires its authored stage and output.";

    void SetShowcaseTemplate(StageBuilder builder) { _template = std::move(builder); }
    void SetOutput(Engine::RawImage* output) noexcept { _output = output; }
    std::int32_t RenderWidth = 960;

    // The picture for an output of `width` × `height`: RenderWidth wide, the height from the aspect (16:9 for
    // an output of at most one pixel's height), rounded half to even and held to 270..720.
    static std::int32_t PictureHeight(float width, float height, std::int32_t renderWidth);

    LobbyShowcase* Instance() const noexcept { return _instance.Get(); }
    const std::shared_ptr<Engine::RenderTexture>& Target() const noexcept { return _target; }
    bool CameraMotion() const noexcept { return _cameraMotion; }

    // Builds the stage on first use (InvalidOperationError MissingParts without a template or output), or
    // reopens it; an open stage with a picture is left alone. Logs the build time.
    void Open(bool animate);
    // Stops the stage, switches its camera off, hides it and releases the picture.
    void Close();
    void SetCameraMotion(bool enabled);
    // Lets the output cover the whole root canvas and allocates the picture for its size.
    void RefreshLayout();

protected:
    void OnDisable() override { Close(); }
    void OnDestroy() override;

private:
    void AllocateTarget();
    void ReleaseTarget();

    StageBuilder _template;
    Engine::ObjectRef<Engine::RawImage> _output;
    Engine::ObjectRef<LobbyShowcase> _instance;
    std::shared_ptr<Engine::RenderTexture> _target;
    bool _resizing = false;
    bool _cameraMotion = true;
};

}  // namespace Quorvane::Pellowick::App::LobbyView
