#pragma once

// The UI of one engine instance: its canvases, its current event system, the
// raycast that finds what a screen point touches, and the canvas update that
// runs right before each frame renders (the will-render-canvases notice, then
// layout groups, then graphics whose meshes changed).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/soft_keyboard.hpp"
#include "engine/ui/text_metrics.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

class Canvas;
class Component;
class EngineInstance;
class EventSystem;
class Graphic;
class LayoutGroup;
class SceneObject;

struct UiRaycastHit {
    Engine::Graphic* Graphic = nullptr;
    SceneObject* Object = nullptr;
    Engine::Canvas* Canvas = nullptr;
};

class UiWorld {
public:
    explicit UiWorld(EngineInstance& engine);
    UiWorld(const UiWorld&) = delete;
    UiWorld& operator=(const UiWorld&) = delete;

    EngineInstance& Engine() const noexcept { return _engine; }

    // Enabled, active root canvases in drawing order (back to front).
    std::vector<Canvas*> RootCanvases() const;
    // Every raycast target under `screenPoint`, front-most first: enabled graphics
    // with RaycastTarget on objects active in the hierarchy, under enabled screen-space
    // canvases, whose canvas groups let raycasts through.
    std::vector<UiRaycastHit> Raycast(Vec2 screenPoint) const;

    // The event system enabled last and still enabled, or null.
    EventSystem* CurrentEventSystem() const;

    // The UI font's advances for measuring text (the system font's until a backend installs the one it
    // baked); null counts as the system font's.
    const FontMetrics& Metrics() const;
    void SetMetrics(std::shared_ptr<const FontMetrics> metrics);

    // The platform's soft keyboard (none by default); null counts as none.
    const ISoftKeyboard& SoftKeyboard() const noexcept { return *_softKeyboard; }
    void SetSoftKeyboard(std::shared_ptr<const ISoftKeyboard> keyboard);

    Foundation::Event<>& WillRenderCanvases() noexcept { return _willRender; }
    // Driven by the engine before each frame renders.
    void UpdateCanvases();

private:
    friend class Canvas;
    friend class EventSystem;

    std::uint64_t NextEnableOrder() noexcept { return ++_enableCounter; }
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    void Register(EventSystem& system);
    void Unregister(EventSystem& system);
    // RootCanvases written over `into`.
    void CollectRootCanvases(std::vector<Canvas*>& into) const;

    EngineInstance& _engine;
    // Components, to keep this header free of the UI classes.
    std::vector<ObjectRef<Component>> _canvases;
    std::vector<ObjectRef<Component>> _eventSystems;
    std::uint64_t _enableCounter = 0;
    // UpdateCanvases' lists, kept between frames so that a steady UI allocates nothing.
    std::vector<Canvas*> _updateRoots;
    std::vector<LayoutGroup*> _updateGroups;
    std::vector<Graphic*> _updateGraphics;
    Foundation::Event<> _willRender;
    mutable std::shared_ptr<const FontMetrics> _metrics;  // read on first use
    std::shared_ptr<const ISoftKeyboard> _softKeyboard = std::make_shared<NoSoftKeyboard>();
};

}  // namespace Quorvane::Pellowick::Engine
