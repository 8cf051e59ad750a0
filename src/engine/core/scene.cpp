/*
 * Answers each question about a scene by locking the handle's weak reference for one call, and
 * falls back to false, zero, null or an empty value once the state is gone; CreateObject raises
 * instead.
 */
#include "engine/core/scene.hpp"

#include "engine/core/detail/scene_state.hpp"

namespace Quorvane::Pellowick::Engine {

// The number is copied so that it can be read and compared after the state expires; a null state
// gives 0, as in a default handle.
Scene::Scene(const std::shared_ptr<detail::SceneState>& state) : _state(state), _handle(state ? state->Handle : 0) {}

bool Scene::IsLoaded() const noexcept {
    const auto state = _state.lock();
    return state && state->Loaded;
}

bool Scene::IsPersistent() const noexcept {
    const auto state = _state.lock();
    return state && state->Persistent;
}

std::string Scene::Name() const {
    const auto state = _state.lock();
    return state ? state->Name : std::string();
}

std::size_t Scene::RootCount() const noexcept {
    const auto state = _state.lock();
    return state ? state->Roots.size() : 0;
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    if (const auto state = _state.lock()) {
        roots.reserve(state->Roots.size());
        for (const auto& root : state->Roots) {
            roots.push_back(root.get());
        }
    }
    return roots;
}

SceneObject* Scene::RootAt(std::size_t index) const noexcept {
    const auto state = _state.lock();
    // With three roots, index 2 gives the last one and index 3 gives null.
    return state && index < state->Roots.size() ? state->Roots[index].get() : nullptr;
}

SceneObject& Scene::CreateObject(std::string name) const {
    const auto state = _state.lock();
    if (!state) {
        throw Foundation::InvalidOperationError("The scene no longer exists.");
    }
    return SceneObject::CreateRoot(*state->Engine, *state, std::move(name));
}

}  // namespace Quorvane::Pellowick::Engine
