/*
 * Creates six materials once, in the constructor, and lends the same set to the mesh renderers
 * under a world target, while a UI target gets a child object carrying a TutorialFocusFrame and a
 * looping tween. SetWorld drops the UI frame through SetUi(nullptr), and SetUi with a real target
 * clears the world side, so the two kinds of mark exclude each other. Render then repairs the
 * materials on the renderers SetWorld collected. Teardown depends on order: materials are taken
 * off the renderers by pointer, so this must happen before the pointers are released.
 */
#include "features/progression/guidance/ui/tutorial_highlight.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"
#include "engine/core/easing.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

constexpr std::int32_t ZTestAlways = 8;

}  // namespace

// An amber, about 219, 171, 56 in bytes. The four fills use it opaque; the interior takes a copy
// with alpha 0.22.
Engine::Vec4 TutorialHighlight::Green() { return {0.86F, 0.67F, 0.22F, 1.0F}; }

TutorialHighlight::TutorialHighlight(const Engine::ShaderLibrary& shaders, Engine::TweenSystem& tweens)
    : _tweens(tweens) {
    // Rising queue numbers fix the drawing order: the mask at 4950 comes before the interior at
    // 4951 and the fills at 4952, which read the stencil bit that the mask writes.
    _materials[0] = Create(shaders, "Mask", 4950);
    _materials[0]->SetInt("_StencilRef", 64);
    // Mask and fills must agree on 64, a single stencil bit, in the reference, write mask and read
    // mask; changing one value alone breaks the link between them.
    _materials[0]->SetInt("_StencilWriteMask", 64);
    _materials[1] = Create(shaders, "Interior", 4951);
    Engine::Vec4 interior = Green();
    interior.a = 0.22F;
    _materials[1]->SetColor("_InteriorColor", interior);
    // One fill per side: left, right, up, down. Direction i goes to slot 2 + i, so the downward
    // fill is _materials[5].
    const Engine::Vec4 directions[] = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto& fill = _materials[2 + i];
        fill = Create(shaders, "Fill", 4952);
        fill->SetColor("_HighlightColor", Green());
        fill->SetFloat("_HighlightWidth", 4.0F);
        fill->SetVector("_HighlightDirection", directions[i]);
        fill->SetInt("_StencilRef", 64);
        fill->SetInt("_StencilReadMask", 64);
    }
}

TutorialHighlight::~TutorialHighlight() { Dispose(); }

std::shared_ptr<Engine::Material> TutorialHighlight::Create(const Engine::ShaderLibrary& shaders,
                                                            std::string_view suffix, std::int32_t queue) const {
    auto shader = shaders.Find(std::string(ShaderPrefix) + std::string(suffix));
    if (!shader) {
        throw Foundation::InvalidOperationError("Missing tutorial highlight shader: " + std::string(suffix));
    }
    auto material = std::make_shared<Engine::Material>(std::move(shader), "Tutorial " + std::string(suffix));
    material->SetRenderQueue(queue);
    material->SetInt("_ZTest", ZTestAlways);
    return material;
}

TutorialFocusFrame* TutorialHighlight::Frame() const {
    auto* frame = _frame.Get();
    return frame != nullptr ? frame->GetComponent<TutorialFocusFrame>() : nullptr;
}

// The six materials are added together, so finding the mask alone shows that they are all there.
// That makes repeated calls harmless: a renderer with one material goes to seven and stays at
// seven.
void TutorialHighlight::Attach(Engine::Renderer& renderer) const {
    auto materials = renderer.SharedMaterials();
    if (std::find(materials.begin(), materials.end(), _materials[0]) != materials.end()) {
        return;
    }
    materials.insert(materials.end(), _materials.begin(), _materials.end());
    renderer.SetSharedMaterials(std::move(materials));
}

// Matches by pointer, so the renderer's own materials stay, in their order, even if they use the
// same shader.
void TutorialHighlight::Detach(Engine::Renderer& renderer) const {
    auto materials = renderer.SharedMaterials();
    std::erase_if(materials, [this](const std::shared_ptr<Engine::Material>& material) {
        return std::find(_materials.begin(), _materials.end(), material) != _materials.end();
    });
    renderer.SetSharedMaterials(std::move(materials));
}

void TutorialHighlight::ClearWorld() {
    for (const auto& entry : _meshes) {
        if (auto* renderer = entry.Get()) {
            Detach(*renderer);
        }
    }
    _meshes.clear();
    _world = nullptr;
}

void TutorialHighlight::SetWorld(Engine::SceneObject* target) {
    SetUi(nullptr);
    // A null target still falls through while _meshes has entries: the world object may have been
    // destroyed while some of its renderers live on elsewhere, and these must lose the materials.
    if (target == _world.Get() && (target != nullptr || _meshes.empty())) {
        return;
    }
    ClearWorld();
    _world = target;
    if (target == nullptr) {
        return;
    }
    // The argument true takes in inactive children too, so they are already marked when they
    // become active.
    for (auto* renderer : target->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        _meshes.emplace_back(renderer);
        Attach(*renderer);
    }
}

void TutorialHighlight::SetUi(Engine::RectTransform* target) {
    // A null target leaves the world highlight alone; SetWorld relies on this when it calls here
    // first.
    if (target != nullptr) {
        ClearWorld();
    }
    // Keeping the frame for a repeated target lets the pulse run on when the caller sets the
    // target every frame. If the frame object itself has gone, it is built again.
    if (target == _ui.Get() && (_frame.Get() != nullptr || target == nullptr)) {
        return;
    }
    DestroyFrame();
    _ui = target;
    if (target == nullptr) {
        return;
    }
    Engine::EngineInstance& engine = target->GetEngine();
    Engine::SceneObject& frame = engine.CreateObject(std::string(FrameName));
    frame.SetLayer(target->Object().Layer());
    frame.GetTransform().SetParent(&target->Object().GetTransform(), false);
    auto& rect = frame.AddComponent<Engine::RectTransform>();
    // Anchors at both corners with zero offsets stretch the frame over the target's whole
    // rectangle, whatever its size.
    rect.SetAnchors({0.0F, 0.0F}, {1.0F, 1.0F});
    rect.SetOffsetMin({0.0F, 0.0F});
    rect.SetOffsetMax({0.0F, 0.0F});
    auto& group = frame.AddComponent<Engine::CanvasGroup>();
    group.SetBlocksRaycasts(false);
    group.SetInteractable(false);
    auto& graphic = frame.AddComponent<TutorialFocusFrame>();
    graphic.SetRaycastTarget(false);
    graphic.BindTarget(target);
    _frame = &frame;
    // The tween's callbacks hold an object reference, not a raw pointer, so a step after the
    // graphic is destroyed reads 0 and writes nothing.
    Engine::ObjectRef<TutorialFocusFrame> drawn(graphic);
    // Runs linearly from 0 to 1 in 1.8 seconds and starts over, so 0.45 seconds in the phase is
    // 0.25. Unscaled time keeps it moving when game time is slowed or stopped.
    _pulse = _tweens
                 .To([drawn] { return drawn.Get() != nullptr ? drawn.Get()->Motion() : 0.0F; },
                     [drawn](float value) {
                         if (auto* frameGraphic = drawn.Get()) {
                             frameGraphic->SetMotion(value);
                         }
                     },
                     1.0F, 1.8)
                 .SetEase(Engine::Ease::Linear)
                 .SetLoops(-1, Engine::LoopType::Restart)
                 .SetUnscaled()
                 .SetLink(frame);
}

void TutorialHighlight::Render(const Engine::Camera* camera) {
    auto* world = _world.Get();
    if (world == nullptr || camera == nullptr) {
        return;
    }
    for (const auto& entry : _meshes) {
        auto* renderer = entry.Get();
        if (renderer == nullptr) {
            continue;
        }
        // A renderer moved out of the target loses the materials but stays in _meshes, so it gets
        // them back if it returns. Attach also restores them if the renderer's list was replaced
        // in the meantime.
        if (renderer->Object().GetTransform().IsChildOf(world->GetTransform())) {
            Attach(*renderer);
        } else {
            Detach(*renderer);
        }
    }
}

void TutorialHighlight::DestroyFrame() {
    if (_pulse.IsValid()) {
        _pulse.Kill();
    }
    _pulse = {};
    if (auto* frame = _frame.Get()) {
        frame->SetActive(false);
        frame->Destroy();
    }
    _frame = nullptr;
}

void TutorialHighlight::Dispose() {
    DestroyFrame();
    _ui = nullptr;
    // Must come before the reset below, because Detach recognises the materials by these pointers.
    // A second call, such as the destructor's after an explicit Dispose, finds no frame and no
    // meshes left to undo.
    ClearWorld();
    for (auto& material : _materials) {
        material.reset();
    }
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
