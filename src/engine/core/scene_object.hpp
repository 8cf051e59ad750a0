#pragma once

// A node of a scene: a name, an active flag, a transform, child objects and
// components. Objects are owned by their scene (roots) or their parent; keep
// ObjectRef handles, not raw pointers, across frames.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

class EngineInstance;
class Scene;
class SceneManager;
namespace detail {
struct SceneState;
}

class SceneObject final : public EngineObject {
public:
    ~SceneObject() override;

    std::string_view ObjectName() const noexcept override { return _name; }
    const std::string& Name() const noexcept { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    EngineInstance& GetEngine() const noexcept { return *_engine; }
    Scene GetScene() const;
    Engine::Transform& GetTransform() noexcept { return _transform; }
    const Engine::Transform& GetTransform() const noexcept { return _transform; }

    // The collision layer, 0 to 31; 0 by default.
    int Layer() const noexcept { return _layer; }
    // Raises ArgumentOutOfRangeError ("layer") outside 0 to 31.
    void SetLayer(int layer);

    bool ActiveSelf() const noexcept { return _activeSelf; }
    // Active itself and every parent.
    bool ActiveInHierarchy() const noexcept;
    void SetActive(bool active);

    SceneObject* Parent() const noexcept { return _parent; }
    std::size_t ChildCount() const noexcept { return _children.size(); }
    // Raises ArgumentOutOfRangeError naming "index".
    SceneObject& Child(std::size_t index) const;
    // A new last child (local pose at the origin).
    SceneObject& CreateChild(std::string name);
    // The descendant at "a/b/c" (names of children, first match at each step), or null.
    SceneObject* FindChild(std::string_view path) const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args);

    std::vector<Component*> Components() const;
    // The first component that is a T (components in the order they were added).
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // The same written over `into` (emptied first, its storage kept: a caller each frame allocates nothing).
    template <class T>
    void GetComponents(std::vector<T*>& into) const;
    // This object and its descendants in pre-order; without `includeInactive`
    // objects that are not active in the hierarchy (and their subtrees) are skipped.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The same written over `into` (emptied first, its storage kept: a caller each frame allocates nothing).
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& into, bool includeInactive = false) const;
    // This object, then its parents.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Destroyed with its children and components at the end of the frame (at
    // once while the engine is not playing); handles read null from then on.
    void Destroy();
    // Runs OnDisable for the whole subtree, then OnDestroy, then ends every handle
    // at once. The memory is released at the end of the frame.
    void DestroyImmediate();
    bool IsDestroyRequested() const noexcept { return _destroyRequested || _destroying; }

private:
    friend class Component;
    friend class EngineInstance;
    friend class Scene;
    friend class SceneManager;
    friend class Engine::Transform;

    SceneObject(EngineInstance& engine, detail::SceneState& scene, std::string name);
    static std::unique_ptr<SceneObject> Make(EngineInstance& engine, detail::SceneState& scene, std::string name);
    // Creates a root at the end of the scene's roots.
    static SceneObject& CreateRoot(EngineInstance& engine, detail::SceneState& scene, std::string name);

    // Pre-order; stops when `visit` returns false (and then returns false).
    template <class T, class Visit>
    bool VisitTree(bool includeInactive, Visit& visit) const;

    Component& Attach(std::unique_ptr<Component> component);
    std::vector<std::unique_ptr<SceneObject>>& Siblings() const;
    std::unique_ptr<SceneObject> DetachFromSiblings();
    void SetParentObject(SceneObject* parent, bool worldPositionStays);
    void MoveToSceneRoot(detail::SceneState& scene);
    void SetSceneRecursive(detail::SceneState& scene) noexcept;
    bool IsDescendantOf(const SceneObject& ancestor) const noexcept;

    // Whether components may be created and enabled now.
    bool CanAwaken() const noexcept;
    // Brings every component of the subtree in line with CanAwaken.
    void SyncActivation();
    void SyncComponent(Component& component);
    void NotifyParentChanged();
    void CollectSubtree(std::vector<SceneObject*>& out);

    EngineInstance* _engine;
    detail::SceneState* _scene;
    SceneObject* _parent = nullptr;
    std::string _name;
    Engine::Transform _transform;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    int _layer = 0;
    bool _activeSelf = true;
    bool _suspended = false;  // a template root while it is being built
    bool _destroyRequested = false;
    bool _destroying = false;
};

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "Components derive from Component.");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component));
    return added;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& component : _components) {
        if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && component->IsAlive()) {
            return typed;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : _components) {
        if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && component->IsAlive()) {
            found.push_back(typed);
        }
    }
    return found;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& into) const {
    into.clear();
    for (const auto& component : _components) {
        if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && component->IsAlive()) {
            into.push_back(typed);
        }
    }
}

template <class T, class Visit>
bool SceneObject::VisitTree(bool includeInactive, Visit& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) {
        return true;
    }
    for (const auto& component : _components) {
        if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && component->IsAlive()) {
            if (!visit(typed)) {
                return false;
            }
        }
    }
    for (const auto& child : _children) {
        if (!child->template VisitTree<T>(includeInactive, visit)) {
            return false;
        }
    }
    return true;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    auto visit = [&found](T* component) {
        found = component;
        return false;
    };
    VisitTree<T>(includeInactive, visit);
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    auto visit = [&found](T* component) {
        found.push_back(component);
        return true;
    };
    VisitTree<T>(includeInactive, visit);
    return found;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& into, bool includeInactive) const {
    into.clear();
    auto visit = [&into](T* component) {
        into.push_back(component);
        return true;
    };
    VisitTree<T>(includeInactive, visit);
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* current = this; current != nullptr; current = current->_parent) {
        if (!includeInactive && !current->ActiveInHierarchy()) {
            continue;
        }
        if (auto* found = current->GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace Quorvane::Pellowick::Engine
