#pragma once

// One product-box carry proxy per carrying player: a presentation-only copy of
// the carton attached to the carry socket of the player's body, showing the
// box's product, units and lid. The real box stays frozen and hidden. Hidden
// proxies wait, inactive, under the pool root for reuse. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
class ObjectTemplate;
class Transform;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class RemoteCarryIk;
}

namespace Quorvane::Pellowick::Session::Inventory {

class RemoteProductBoxProxyPool {
public:
    static constexpr std::string_view PoolRootName = "[Remote ProductBox Proxy Pool]";

    // Raises ArgumentError "scene" ("A loaded scene is required."), ArgumentNullError "prefab" / "catalog", and
    // ValidatePresentationOnly's errors for the template's copy.
    RemoteProductBoxProxyPool(Engine::Scene scene, std::shared_ptr<const Engine::ObjectTemplate> prefab,
                              std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog);
    RemoteProductBoxProxyPool(const RemoteProductBoxProxyPool&) = delete;
    RemoteProductBoxProxyPool& operator=(const RemoteProductBoxProxyPool&) = delete;
    ~RemoteProductBoxProxyPool() { Dispose(); }

    // False for a blank player id, no socket, a box without a product known to the catalog.
    bool Show(std::string_view playerId, Engine::Transform* socket,
              const Features::Inventory::Shared::ProductBoxStateDto& box,
              Features::Player::Client::RemoteCarryIk* carryIk = nullptr);
    void Hide(std::string_view playerId);
    // Hides every shown player not in `keep`.
    void HideExcept(const std::set<std::string, std::less<>>& keep);
    // The player's shown proxy, or null.
    Engine::Transform* GetPresentation(std::string_view playerId) const;
    // The unit objects that leave the player's proxy for a shelf; empty without a proxy.
    std::vector<Engine::ObjectRef<Engine::SceneObject>> DetachUnitsForTransfer(std::string_view playerId,
                                                                               std::int32_t quantity);
    std::size_t ActiveCount() const noexcept { return _active.size(); }
    std::size_t AvailableCount() const noexcept { return _available.size(); }
    Engine::SceneObject* PoolRoot() const noexcept { return _poolRoot.Get(); }
    void Dispose();

    // Raises ArgumentNullError "instance", InvalidOperationError "A remote ProductBox proxy requires
    // ProductBoxPresentation on its root." and "Remote ProductBox proxies must contain presentation components
    // only.".
    static void ValidatePresentationOnly(Engine::SceneObject* instance);

private:
    Engine::SceneObject& TakeProxy();

    Engine::Scene _scene;
    Engine::EngineInstance* _engine = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> _prefab;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _catalog;
    Engine::ObjectRef<Engine::SceneObject> _poolRoot;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _available;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>, std::less<>> _active;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
