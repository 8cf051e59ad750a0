#pragma once

// The first-person split of the local player's own body. Every skinned mesh below the body's animator is split
// into a body part and a head part (triangles touching a vertex weighted more than 0.25 to the neck, the head or
// anything below the head), drawn by two new renderers that share the source's bones; the head part sits on the
// "LocalPlayerHead" layer, which first person removes from the camera's culling mask. The sources stay behind as
// shadows-only renderers, so the full body, head included, still casts its shadow.
//
// A plain object owned by the local avatar: built when the body is bound, disposed (or destroyed) before the
// body's outfit changes, which gives every source renderer and the camera's head-layer bit back. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

class LocalBodyVisibility final {
public:
    static constexpr std::string_view HeadLayerName = "LocalPlayerHead";
    // A vertex whose weights on head bones sum to more than this belongs to the head.
    static constexpr float HeadWeightThreshold = 0.25f;

    // Splits every skinned mesh renderer below the animator's object (inactive ones included) and ends in first
    // person. Raises ArgumentError ("Player body must be humanoid.", "animator") for a missing or non-humanoid
    // animator, ArgumentNullError ("firstPersonCamera") without a camera, InvalidOperationError "Missing project
    // layer: LocalPlayerHead" when the engine has no such layer, "Player avatar requires a head bone." without a
    // head bone and "Player mesh requires Read/Write for head layer splitting." for a renderer without a readable
    // mesh; a failure leaves no parts behind and every renderer as it was.
    LocalBodyVisibility(Engine::Animation::Animator* animator, Engine::Camera* firstPersonCamera);
    ~LocalBodyVisibility();

    LocalBodyVisibility(const LocalBodyVisibility&) = delete;
    LocalBodyVisibility& operator=(const LocalBodyVisibility&) = delete;

    // True hides the head layer from the camera, false shows it; nothing after disposal or once the camera is gone.
    void SetFirstPerson(bool firstPerson);
    // Once: gives the camera's head-layer bit its value from before the split, every source renderer its enabled
    // flag, shadow mode and off-screen update, and destroys the parts. Later calls do nothing.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

private:
    struct SourceState {
        Engine::ObjectRef<Engine::SkinnedMeshRenderer> Skin;
        Engine::ShadowMode Shadows = Engine::ShadowMode::On;
        bool Enabled = true;
        bool UpdateOffscreen = false;
    };

    void Split(Engine::SkinnedMeshRenderer& source, int headLayer, const Engine::Transform* head,
               const Engine::Transform* neck);
    Engine::SceneObject& CreatePart(Engine::SkinnedMeshRenderer& source, std::shared_ptr<Engine::Mesh> mesh,
                                    int objectLayer, int rendererLayer);

    Engine::ObjectRef<Engine::Camera> _camera;
    std::uint32_t _headMask = 0;
    std::uint32_t _originalHeadMask = 0;
    std::vector<SourceState> _sources;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _parts;
    std::vector<std::shared_ptr<Engine::Mesh>> _meshes;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Features::Player::Client
