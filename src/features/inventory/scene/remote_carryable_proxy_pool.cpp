/*
 * Shows the tool a player carries as a copy of the tool's proxy template on a socket. An active
 * map holds one entry per player, and a second map holds stacks of hidden copies by content ID; a
 * copy moves between them through Show and Hide. A copy is never turned into another tool, so a
 * change of content means hiding one and taking or making another. Both maps hold object
 * references that may outlive their objects, so these are checked before use.
 */
#include "features/inventory/scene/remote_carryable_proxy_pool.hpp"

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/inventory/view/boxes/network_carryable_entity.hpp"
#include "features/player/client/remote_carry_pose.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

// The engine is kept by reference for later copies, so it must outlive every call to Show. No copy
// is made here.
RemoteCarryableProxyPool::RemoteCarryableProxyPool(Engine::EngineInstance& engine, Engine::Scene scene)
    : _engine(engine), _scene(scene) {
    if (!_scene.IsValid() || !_scene.IsLoaded()) {
        throw Foundation::ArgumentError("A loaded scene is required.", "scene");
    }
}

bool RemoteCarryableProxyPool::Show(std::string_view playerId, Engine::Transform* socket,
                                    Features::Inventory::Client::NetworkCarryableEntity* tool,
                                    Features::Player::Client::RemoteCarryIk* carryIk) {
    // All refusals come before any change of state, so a failed call leaves the player's present
    // proxy as it was.
    if (playerId.empty() || socket == nullptr || tool == nullptr || !tool->RemoteCarryProxyPrefab() ||
        tool->Carryable() == nullptr) {
        return false;
    }
    const auto& prefab = tool->RemoteCarryProxyPrefab();
    std::string contentId = tool->Carryable()->ContentId();
    if (auto found = _active.find(playerId); found != _active.end()) {
        auto* shown = found->second.Instance.Get();
        // The same content is only attached again, so a new socket or carry IK takes effect
        // without a new copy.
        if (shown != nullptr && found->second.ContentId == contentId) {
            Features::Player::Client::RemoteCarryPose::Attach(*shown, socket, carryIk);
            return true;
        }
        // Reached when the content differs or the object is gone. Going from broom to gun puts the
        // broom's copy on its stack; a dead object merely loses its entry.
        Hide(playerId);
    }
    Engine::SceneObject* instance = nullptr;
    auto& stack = _available[contentId];
    // The newest copy is tried first. References to destroyed objects are dropped on the way,
    // until a usable one is found or the stack is empty.
    while (instance == nullptr && !stack.empty()) {
        instance = stack.back().Get();
        stack.pop_back();
        if (instance != nullptr && instance->IsDestroyRequested()) {
            instance = nullptr;
        }
    }
    if (instance == nullptr) {
        instance = &_engine.Instantiate(*prefab, _scene);
    }
    instance->SetName(std::string(prefab->Name()) + "_Remote");
    // A reused copy was made inactive by Hide, so it has to be activated again.
    instance->SetActive(true);
    Features::Player::Client::RemoteCarryPose::Attach(*instance, socket, carryIk);
    _active[std::string(playerId)] = Entry{std::move(contentId), Engine::ObjectRef<Engine::SceneObject>(instance)};
    return true;
}

void RemoteCarryableProxyPool::Hide(std::string_view playerId) {
    auto found = _active.find(playerId);
    if (found == _active.end()) {
        return;
    }
    // The entry is moved out before the erase, because its content ID and reference are still
    // needed below.
    auto entry = std::move(found->second);
    _active.erase(found);
    auto* instance = entry.Instance.Get();
    if (instance == nullptr || instance->IsDestroyRequested()) {
        return;
    }
    Features::Player::Client::RemoteCarryPose::Detach(*instance);
    // The copy must not stay a child of the player's socket while it waits for someone else.
    instance->GetTransform().SetParent(nullptr);
    instance->SetActive(false);
    _available[entry.ContentId].push_back(entry.Instance);
}

// The IDs are collected first, since Hide erases from the active map and would invalidate the
// iterator of a loop running over it.
void RemoteCarryableProxyPool::HideExcept(const std::set<std::string, std::less<>>& keep) {
    std::vector<std::string> hidden;
    for (const auto& [playerId, entry] : _active) {
        if (!keep.contains(playerId)) {
            hidden.push_back(playerId);
        }
    }
    for (const auto& playerId : hidden) {
        Hide(playerId);
    }
}

Engine::Transform* RemoteCarryableProxyPool::GetPresentation(std::string_view playerId) const {
    auto found = _active.find(playerId);
    if (found == _active.end() || !found->second.Instance.IsAlive()) {
        return nullptr;
    }
    return &found->second.Instance->GetTransform();
}

// Counts stored references, including those to objects destroyed meanwhile, which are dropped only
// when Show reaches them.
std::size_t RemoteCarryableProxyPool::AvailableCount(std::string_view contentId) const {
    auto found = _available.find(contentId);
    return found == _available.end() ? 0 : found->second.size();
}

// Hidden copies have no common parent, so each one is destroyed by itself. A second call, such as
// the one from the destructor, finds both maps empty.
void RemoteCarryableProxyPool::Dispose() {
    auto destroy = [](const Engine::ObjectRef<Engine::SceneObject>& instance) {
        if (auto* object = instance.Get(); object != nullptr && !object->IsDestroyRequested()) {
            Features::Player::Client::RemoteCarryPose::Detach(*object);
            object->Destroy();
        }
    };
    for (const auto& [playerId, entry] : _active) {
        destroy(entry.Instance);
    }
    for (const auto& [contentId, stack] : _available) {
        for (const auto& instance : stack) {
            destroy(instance);
        }
    }
    _active.clear();
    _available.clear();
}

}  // namespace Quorvane::Pellowick::Session::Inventory
