#pragma once

// One tool carry proxy per carrying player: a copy of the tool's remote carry
// template attached to the carry socket of the player's body. Hidden copies
// are kept per content id for reuse. Main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Client {
class NetworkCarryableEntity;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class RemoteCarryIk;
}

namespace Quorvane::Pellowick::Session::Inventory {

class RemoteCarryableProxyPool {
public:
    struct Entry {
        std::string ContentId;
        Engine::ObjectRef<Engine::SceneObject> Instance;
    };

    // Raises ArgumentError "scene" ("A loaded scene is required.").
    RemoteCarryableProxyPool(Engine::EngineInstance& engine, Engine::Scene scene);
    RemoteCarryableProxyPool(const RemoteCarryableProxyPool&) = delete;
    RemoteCarryableProxyPool& operator=(const RemoteCarryableProxyPool&) = delete;
    ~RemoteCarryableProxyPool() { Dispose(); }

    // False for an empty player id, no socket or tool, or a tool without a remote carry template.
    bool Show(std::string_view playerId, Engine::Transform* socket,
              Features::Inventory::Client::NetworkCarryableEntity* tool,
              Features::Player::Client::RemoteCarryIk* carryIk = nullptr);
    void Hide(std::string_view playerId);
    void HideExcept(const std::set<std::string, std::less<>>& keep);
    Engine::Transform* GetPresentation(std::string_view playerId) const;
    std::size_t ActiveCount() const noexcept { return _active.size(); }
    // Hidden copies of one content id.
    std::size_t AvailableCount(std::string_view contentId) const;
    void Dispose();

private:
    Engine::EngineInstance& _engine;
    Engine::Scene _scene;
    std::map<std::string, Entry, std::less<>> _active;
    std::map<std::string, std::vector<Engine::ObjectRef<Engine::SceneObject>>, std::less<>> _available;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
