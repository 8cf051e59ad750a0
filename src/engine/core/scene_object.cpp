/*
 * Keeps the tree of scene objects and brings component callbacks in step with it. An object is
 * held by a unique_ptr in its parent's child list or in the scene's roots, and a move passes that
 * pointer from one list to the other. Changes of the active flag, parent or components end in
 * SyncActivation or SyncComponent, which compare CanAwaken with what a component was last told and
 * make the calls still due. Callbacks may change the tree, so the loops that run them walk copied
 * lists. Destruction runs callbacks first, then ends handles, then gives up ownership.
 */
#include "engine/core/scene_object.hpp"

#include <algorithm>

#include "engine/core/detail/scene_state.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"

namespace Quorvane::Pellowick::Engine {

SceneObject::SceneObject(EngineInstance& engine, detail::SceneState& scene, std::string name)
    : _engine(&engine), _scene(&scene), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

std::unique_ptr<SceneObject> SceneObject::Make(EngineInstance& engine, detail::SceneState& scene, std::string name) {
    // The constructor is private, so std::make_unique cannot reach it and the object is built with
    // new here.
    return std::unique_ptr<SceneObject>(new SceneObject(engine, scene, std::move(name)));
}

SceneObject& SceneObject::CreateRoot(EngineInstance& engine, detail::SceneState& scene, std::string name) {
    if (scene.Unloading) {
        throw Foundation::InvalidOperationError("Objects cannot be created in a scene that is unloading.");
    }
    scene.Roots.push_back(Make(engine, scene, std::move(name)));
    // The list holds pointers, so this reference stays valid when Roots later grows and
    // reallocates.
    return *scene.Roots.back();
}

// shared_from_this needs the scene state to be owned by a shared_ptr; without one it throws
// std::bad_weak_ptr.
Scene SceneObject::GetScene() const { return Scene(_scene->shared_from_this()); }

bool SceneObject::ActiveInHierarchy() const noexcept {
    for (const SceneObject* current = this; current != nullptr; current = current->_parent) {
        if (!current->_activeSelf) {
            return false;
        }
    }
    return true;
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        throw Foundation::ArgumentOutOfRangeError("layer", layer, "Layers are 0 to 31.");
    }
    _layer = layer;
}

void SceneObject::SetActive(bool active) {
    if (active == _activeSelf) {
        return;
    }
    // The flag changes before the sync because CanAwaken reads it. Under an inactive parent the
    // sync finds nothing to call, and the new value takes effect once the parent is activated.
    _activeSelf = active;
    SyncActivation();
}

SceneObject& SceneObject::Child(std::size_t index) const {
    if (index >= _children.size()) {
        throw Foundation::ArgumentOutOfRangeError("index", index, "The child index is out of range.");
    }
    return *_children[index];
}

SceneObject& SceneObject::CreateChild(std::string name) {
    if (!IsAlive()) {
        throw Foundation::InvalidOperationError("Cannot add a child to a destroyed object.");
    }
    auto child = Make(*_engine, *_scene, std::move(name));
    child->_parent = this;
    _children.push_back(std::move(child));
    return *_children.back();
}

// Takes one name off the front of the path per round and goes down one level. For "a/b" the first
// round matches "a" and leaves "b"; the second finds no slash and leaves an empty path, which ends
// the loop. A wrong turn is not undone: if two children are named "a", only the first is searched.
// An empty path gives null, not this object.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto name = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& child : current->_children) {
            if (child->_name == name) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return current == this ? nullptr : const_cast<SceneObject*>(current);
}

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> components;
    for (const auto& component : _components) {
        if (component->IsAlive()) {
            components.push_back(component.get());
        }
    }
    return components;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
    if (!IsAlive() || _destroying) {
        throw Foundation::InvalidOperationError("Cannot add a component to a destroyed object.");
    }
    // The owner must be set before the sync, since OnCreate can run inside it and may ask for its
    // object.
    component->_object = this;
    Component& attached = *component;
    _components.push_back(std::move(component));
    SyncComponent(attached);
    return attached;
}

// Hierarchy

std::vector<std::unique_ptr<SceneObject>>& SceneObject::Siblings() const {
    return _parent != nullptr ? _parent->_children : _scene->Roots;
}

// Takes this object out of its owner's list and hands the ownership to the caller, who must store
// it or the object dies with the returned pointer. Call it before changing _parent or _scene,
// because Siblings uses both to choose the list.
std::unique_ptr<SceneObject> SceneObject::DetachFromSiblings() {
    auto& siblings = Siblings();
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    if (found == siblings.end()) {
        return nullptr;  // already detached by a callback's destroy
    }
    // The pointer is moved out before the erase; erasing it while it still owned the object would
    // delete this object in the middle of its own method.
    std::unique_ptr<SceneObject> self = std::move(*found);
    siblings.erase(found);
    _parent = nullptr;
    return self;
}

// The walk begins at this object, so an object counts as its own descendant. SetParentObject
// relies on that to refuse an object as its own parent.
bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const noexcept {
    for (const SceneObject* current = this; current != nullptr; current = current->_parent) {
        if (current == &ancestor) {
            return true;
        }
    }
    return false;
}

void SceneObject::SetSceneRecursive(detail::SceneState& scene) noexcept {
    _scene = &scene;
    for (auto& child : _children) {
        child->SetSceneRecursive(scene);
    }
}

// Checks everything before changing anything, so a refused move leaves the tree as it was. A null
// parent makes the object the last root of the scene it is already in.
void SceneObject::SetParentObject(SceneObject* parent, bool worldPositionStays) {
    if (parent == _parent) {
        return;
    }
    if (parent != nullptr && parent->IsDescendantOf(*this)) {
        throw Foundation::InvalidOperationError("An object cannot be parented under itself or one of its children.");
    }
    if (parent != nullptr && (!parent->IsAlive() || parent->_destroying)) {
        throw Foundation::InvalidOperationError("An object cannot be parented under a destroyed object.");
    }
    if (!IsAlive() || _destroying) {
        throw Foundation::InvalidOperationError("A destroyed object cannot be moved.");
    }
    // The world pose depends on the current parent, so it is read before the object is detached.
    const Vec3 position = _transform.Position();
    const Quat rotation = _transform.Rotation();
    const Vec3 scale = _transform.LossyScale();

    auto self = DetachFromSiblings();
    detail::SceneState& scene = parent != nullptr ? *parent->_scene : *_scene;
    _parent = parent;
    if (parent != nullptr) {
        parent->_children.push_back(std::move(self));
    } else {
        scene.Roots.push_back(std::move(self));
    }
    if (&scene != _scene) {
        SetSceneRecursive(scene);
    }
    if (worldPositionStays) {
        _transform.SetPosition(position);
        _transform.SetRotation(rotation);
        const Vec3 parentScale = parent != nullptr ? parent->_transform.LossyScale() : Vec3(1.0f);
        Vec3 local = scale;
        for (int i = 0; i < 3; ++i) {
            // Divides out the new parent's scale on each axis: world scale 1 under a parent of
            // scale 2 gives local 0.5. An axis where the parent's scale is 0 cannot be divided and
            // takes the world value.
            local[i] = parentScale[i] != 0.0f ? scale[i] / parentScale[i] : scale[i];
        }
        _transform.SetLocalScale(local);
    }
    // OnTransformParentChanged may destroy this object, so the handle is checked before the sync.
    // The sync is needed because the new parents may differ in activity from the old ones.
    ObjectRef<SceneObject> alive(this);
    NotifyParentChanged();
    if (alive) {
        SyncActivation();
    }
}

void SceneObject::NotifyParentChanged() {
    std::vector<SceneObject*> subtree;
    CollectSubtree(subtree);
    // Handles for the whole subtree are gathered before the first callback, as a callback may add
    // or remove components and invalidate a live iteration.
    std::vector<ObjectRef<Component>> components;
    for (SceneObject* object : subtree) {
        for (const auto& component : object->_components) {
            components.emplace_back(component.get());
        }
    }
    for (const auto& ref : components) {
        if (Component* component = ref.Get(); component != nullptr && !component->_destroyed) {
            _engine->Guarded(component, [component] { component->OnTransformParentChanged(); });
        }
    }
}

void SceneObject::MoveToSceneRoot(detail::SceneState& scene) {
    if (_scene == &scene && _parent == nullptr) {
        return;
    }
    if (scene.Unloading) {
        throw Foundation::InvalidOperationError("Objects cannot be moved into a scene that is unloading.");
    }
    auto self = DetachFromSiblings();
    scene.Roots.push_back(std::move(self));
    // The scene changes only after the detach, which finds the old root list through _scene.
    SetSceneRecursive(scene);
    SyncActivation();
}

// Activation

bool SceneObject::CanAwaken() const noexcept {
    if (_engine->IsTearingDown() || _scene->Building || !IsAlive()) {
        return false;
    }
    for (const SceneObject* current = this; current != nullptr; current = current->_parent) {
        if (!current->_activeSelf || current->_suspended || current->_destroying) {
            return false;
        }
    }
    return true;
}

void SceneObject::SyncComponent(Component& component) {
    ObjectRef<Component> ref(component);
    if (!component._created && CanAwaken()) {
        // Set before the call, so a sync started from within OnCreate does not create the
        // component twice.
        component._created = true;
        _engine->Guarded(&component, [&] { component.OnCreate(); });
    }
    // OnCreate may have ended the component, and CanAwaken is asked again below because the
    // callback may also have switched its object off.
    if (!ref || component._object != this) {
        return;
    }
    const bool enabled = component._enabled && !component._destroyed && CanAwaken();
    // _enableNotified records the last call made, so OnEnable and OnDisable alternate however
    // often the sync runs.
    if (enabled && !component._enableNotified) {
        component._enableNotified = true;
        _engine->Guarded(&component, [&] { component.OnEnable(); });
    } else if (!enabled && component._enableNotified) {
        component._enableNotified = false;
        _engine->Guarded(&component, [&] { component.OnDisable(); });
    }
}

void SceneObject::SyncActivation() {
    ObjectRef<SceneObject> self(this);
    std::vector<ObjectRef<Component>> components;
    components.reserve(_components.size());
    for (const auto& component : _components) {
        components.emplace_back(component.get());
    }
    for (const auto& ref : components) {
        // Each entry is checked again just before use, since an earlier callback may have
        // destroyed the component or this object.
        if (Component* component = ref.Get(); component != nullptr && component->_object == this && self) {
            SyncComponent(*component);
        }
    }
    if (!self) {
        return;
    }
    std::vector<ObjectRef<SceneObject>> children;
    children.reserve(_children.size());
    for (const auto& child : _children) {
        children.emplace_back(child.get());
    }
    for (const auto& ref : children) {
        // A child that a callback moved elsewhere is skipped here.
        if (SceneObject* child = ref.Get(); child != nullptr && child->_parent == this) {
            child->SyncActivation();
        }
    }
}

// Destruction

void SceneObject::CollectSubtree(std::vector<SceneObject*>& out) {
    out.push_back(this);
    for (auto& child : _children) {
        child->CollectSubtree(out);
    }
}

void SceneObject::Destroy() {
    if (!IsAlive() || _destroying || _destroyRequested) {
        return;
    }
    if (!_engine->App().IsPlaying()) {
        DestroyImmediate();
        return;
    }
    // Makes a second Destroy in the same frame do nothing. The queue gets a handle, which reads
    // null if DestroyImmediate ends the object first.
    _destroyRequested = true;
    _engine->QueueDestroy({ObjectRef<SceneObject>(this), {}});
}

void SceneObject::DestroyImmediate() {
    if (!IsAlive() || _destroying) {
        return;
    }
    std::vector<SceneObject*> subtree;
    CollectSubtree(subtree);
    for (SceneObject* object : subtree) {
        // The whole subtree is marked before any callback. From then on CanAwaken is false for
        // these objects, Attach refuses new components, and a nested DestroyImmediate on one of
        // them returns at once.
        object->_destroying = true;
    }
    auto each = [&subtree](auto&& visit) {
        for (SceneObject* object : subtree) {
            std::vector<ObjectRef<Component>> components;
            for (const auto& component : object->_components) {
                components.emplace_back(component.get());
            }
            for (const auto& ref : components) {
                if (Component* component = ref.Get()) {
                    visit(*object, *component);
                }
            }
        }
    };
    // Two full passes, so no OnDestroy runs while another component of the subtree still awaits
    // OnDisable. A parent P and child C, both enabled, give P disable, C disable, P destroy, C
    // destroy.
    each([](SceneObject& object, Component& component) {
        if (component._enableNotified) {
            component._enableNotified = false;
            object._engine->Guarded(&component, [&] { component.OnDisable(); });
        }
    });
    each([](SceneObject& object, Component& component) {
        // A component whose OnCreate was not reached gets no OnDestroy either.
        if (component._created && !component._destroyed) {
            component._destroyed = true;
            object._engine->Guarded(&component, [&] { component.OnDestroy(); });
        }
    });
    // Handles end only after both passes, so the callbacks can still reach the other objects and
    // components of the subtree.
    for (SceneObject* object : subtree) {
        for (auto& component : object->_components) {
            component->EndLife();
        }
        object->EndLife();
    }
    // Ownership goes to the engine instead of ending here, because this method, and perhaps a
    // callback that called it, is still running on the object.
    _engine->Bury(DetachFromSiblings());
}

}  // namespace Quorvane::Pellowick::Engine
