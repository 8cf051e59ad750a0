#pragma once

// A handle to a scene of one engine instance. Handles are small values; a handle
// stays comparable after its scene is gone, and its number is never reused by
// the same engine. A scene's roots are in the engine's order (their sibling order).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {

namespace detail {
struct SceneState;
}

class Scene {
public:
    Scene() = default;

    // The scene still exists (loading, loaded or being unloaded).
    bool IsValid() const noexcept { return !_state.expired(); }
    // Built and announced, and not yet unloaded.
    bool IsLoaded() const noexcept;
    // The scene of objects that survive scene loads.
    bool IsPersistent() const noexcept;
    std::int32_t Handle() const noexcept { return _handle; }
    // Empty once the scene is gone.
    std::string Name() const;

    std::size_t RootCount() const noexcept;
    std::vector<SceneObject*> RootObjects() const;
    // The root at `index` in that order, without a list; null past the end or once the scene is gone.
    SceneObject* RootAt(std::size_t index) const noexcept;
    // A new root object; raises InvalidOperationError when the scene is gone or unloading.
    SceneObject& CreateObject(std::string name) const;

    // Every component that is a T under the roots, roots in order, each subtree
    // in pre-order, inactive objects included.
    template <class T>
    std::vector<T*> FindComponents() const;
    template <class T>
    T* FindFirstComponent() const;
    // "Last one wins": the last of FindComponents.
    template <class T>
    T* FindLastComponent() const;

    // The same scene of the same engine (also after the scene is gone).
    friend bool operator==(const Scene& a, const Scene& b) noexcept {
        return a._handle == b._handle && !a._state.owner_before(b._state) && !b._state.owner_before(a._state);
    }

private:
    friend class EngineInstance;
    friend class SceneManager;
    friend class SceneObject;
    explicit Scene(const std::shared_ptr<detail::SceneState>& state);

    std::weak_ptr<detail::SceneState> _state;
    std::int32_t _handle = 0;
};

template <class T>
std::vector<T*> Scene::FindComponents() const {
    std::vector<T*> found;
    for (SceneObject* root : RootObjects()) {
        auto part = root->GetComponentsInChildren<T>(true);
        found.insert(found.end(), part.begin(), part.end());
    }
    return found;
}

template <class T>
T* Scene::FindFirstComponent() const {
    for (std::size_t i = 0; i < RootCount(); ++i) {
        auto* root = RootAt(i);
        if (auto* found = root != nullptr ? root->GetComponentInChildren<T>(true) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* Scene::FindLastComponent() const {
    auto found = FindComponents<T>();
    return found.empty() ? nullptr : found.back();
}

}  // namespace Quorvane::Pellowick::Engine
