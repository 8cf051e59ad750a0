#pragma once

// The base of everything attached to a scene object.
//
// Life cycle, each step at most once per activation:
// - OnCreate when the object is first active in the hierarchy (at AddComponent
//   when it already is; for a scene or a template, after the whole tree is built);
// - OnEnable whenever the component becomes enabled on an active object, and
//   OnDisable when either stops being true;
// - OnDestroy when it or its object is destroyed, only if OnCreate ran.
// OnTransformParentChanged follows every change of parent above the component.
// A callback's error is logged and the engine goes on.

#include <functional>
#include <string_view>

#include "engine/core/frame_loop.hpp"
#include "engine/core/object_ref.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

class EngineInstance;
class SceneObject;
class Transform;

class Component : public EngineObject {
public:
    ~Component() override = default;

    std::string_view ObjectName() const noexcept override;
    SceneObject& Object() const noexcept { return *_object; }
    Engine::Transform& GetTransform() const noexcept;
    EngineInstance& GetEngine() const noexcept;

    bool Enabled() const noexcept { return _enabled; }
    void SetEnabled(bool enabled);
    // Between OnEnable and OnDisable.
    bool IsActiveAndEnabled() const noexcept { return _enableNotified; }

    // Destroyed at the end of the frame (at once while the engine is not playing).
    void Destroy();
    void DestroyImmediate();
    bool IsDestroyRequested() const noexcept { return _destroyRequested || _destroyed; }

    // Runs `handler` in `slot` of every frame while this component is active and
    // enabled; never after it is destroyed.
    [[nodiscard]] Foundation::Subscription SubscribeFrame(FrameSlot slot, std::function<void()> handler);

protected:
    Component() = default;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // After the object or one of its parents moved under another parent; runs for
    // every live component of the moved subtree, on inactive objects too.
    virtual void OnTransformParentChanged() {}

private:
    friend class SceneObject;

    SceneObject* _object = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _enableNotified = false;
    bool _destroyRequested = false;
    bool _destroyed = false;
};

}  // namespace Quorvane::Pellowick::Engine
