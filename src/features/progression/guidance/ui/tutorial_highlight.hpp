#pragma once

// Marks the one thing the tutorial wants touched: a world object gets an amber outline and a translucent fill
// that show through walls; a UI element gets a TutorialFocusFrame laid over it with a pulse that never ends.
// Setting one kind of target clears the other. The world highlight appends its six materials (mask, interior,
// four outline fills) to the target's mesh renderers while it is set; renderers that are disabled draw nothing and
// draw again once enabled, without setting the target again.
//
// The store-day session keeps one while guidance is due, sets the current target, calls Render every frame and
// disposes it when guidance ends. Main thread only.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/progression/guidance/ui/tutorial_focus_frame.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class TutorialHighlight {
public:
    static constexpr std::string_view ShaderPrefix = "Quorvane/Pellowick/Highlight/";
    static constexpr std::string_view FrameName = "Tutorial Action Highlight";
    static Engine::Vec4 Green();

    // InvalidOperationError "Missing tutorial highlight shader: <suffix>" when a shader is not in the library.
    TutorialHighlight(const Engine::ShaderLibrary& shaders, Engine::TweenSystem& tweens);
    TutorialHighlight(const TutorialHighlight&) = delete;
    TutorialHighlight& operator=(const TutorialHighlight&) = delete;
    ~TutorialHighlight();

    // Either may be null. The same UI target on consecutive calls keeps its frame and pulse.
    void SetWorld(Engine::SceneObject* target);
    void SetUi(Engine::RectTransform* target);
    // Keeps the materials on the renderers still inside the world target (the camera draws them).
    void Render(const Engine::Camera* camera);
    void Dispose();

    const std::array<std::shared_ptr<Engine::Material>, 6>& Materials() const noexcept { return _materials; }
    TutorialFocusFrame* Frame() const;
    Engine::SceneObject* World() const { return _world.Get(); }

private:
    std::shared_ptr<Engine::Material> Create(const Engine::ShaderLibrary& shaders, std::string_view suffix,
                                             std::int32_t queue) const;
    void Attach(Engine::Renderer& renderer) const;
    void Detach(Engine::Renderer& renderer) const;
    void ClearWorld();
    void DestroyFrame();

    Engine::TweenSystem& _tweens;
    std::array<std::shared_ptr<Engine::Material>, 6> _materials;
    Engine::ObjectRef<Engine::SceneObject> _world;
    std::vector<Engine::ObjectRef<Engine::MeshRenderer>> _meshes;
    Engine::ObjectRef<Engine::RectTransform> _ui;
    Engine::ObjectRef<Engine::SceneObject> _frame;
    Engine::Tween _pulse;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
