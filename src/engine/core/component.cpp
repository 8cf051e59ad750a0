/*
 * Carries a component's enabling and destruction through its object and engine. Destroy queues the
 * component while the app is playing; DestroyImmediate does the teardown in order: OnDisable,
 * OnDestroy, end of life, removal from the object's list.
 */
#include "engine/core/component.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {

std::string_view Component::ObjectName() const noexcept {
    return _object != nullptr ? _object->ObjectName() : std::string_view();
}

Engine::Transform& Component::GetTransform() const noexcept { return _object->GetTransform(); }

EngineInstance& Component::GetEngine() const noexcept { return _object->GetEngine(); }

void Component::SetEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (IsAlive() && !_destroyed) {
        _object->SyncComponent(*this);
    }
}

void Component::Destroy() {
    if (!IsAlive() || _destroyed || _destroyRequested) {
        return;
    }
    if (!GetEngine().App().IsPlaying()) {
        DestroyImmediate();
        return;
    }
    // Set before queueing, so a repeated Destroy does not queue the component twice.
    _destroyRequested = true;
    GetEngine().QueueDestroy({{}, ObjectRef<Component>(this)});
}

void Component::DestroyImmediate() {
    if (!IsAlive() || _destroyed) {
        return;
    }
    EngineInstance& engine = GetEngine();
    // Set before the callbacks, so a callback that destroys this component again returns at once.
    _destroyed = true;
    if (_enableNotified) {
        _enableNotified = false;
        engine.Guarded(this, [this] { OnDisable(); });
    }
    if (_created) {
        engine.Guarded(this, [this] { OnDestroy(); });
    }
    EndLife();
    auto& components = _object->_components;
    const auto found =
        std::find_if(components.begin(), components.end(), [this](const auto& p) { return p.get() == this; });
    if (found != components.end()) {
        // Ownership leaves the list before the erase; otherwise erasing would delete the component
        // while its own method is still running.
        auto self = std::move(*found);
        components.erase(found);
        engine.Bury(std::move(self));
    }
}

Foundation::Subscription Component::SubscribeFrame(FrameSlot slot, std::function<void()> handler) {
    if (!handler) {
        throw Foundation::ArgumentNullError("handler");
    }
    // The handler holds a reference instead of a bare pointer, so a frame after destruction finds
    // null and skips the call.
    ObjectRef<Component> self(this);
    return GetEngine().Frame().Subscribe(slot, [self, handler = std::move(handler)] {
        if (Component* component = self.Get(); component != nullptr && component->IsActiveAndEnabled()) {
            handler();
        }
    });
}

}  // namespace Quorvane::Pellowick::Engine
