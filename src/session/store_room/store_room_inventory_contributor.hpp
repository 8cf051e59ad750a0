#pragma once

// The inventory and store-day contributor: for every runtime the inventory
// session over the store's initial world and the store-day session (which owns
// every store feature) over it; on a host the store day's customer module and
// the inventory authority (the restored store's inventory section, if any).
// The store-day authorities read the economy authority as they are configured,
// so the economy contributor asks for them (ConfigureStoreDayAuthority) right
// after making it. Scene: the store-day session's scene binding.
//
// Released sessions stay readable (disposed) until the next collection.

#include <memory>
#include <vector>

#include "features/inventory/session/inventory_runtime_session.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_contributors.hpp"
#include "session/store_room/store_room_inventory_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class InventoryRuntimeContributor final : public IStoreRuntimeContributor {
public:
    // `content` and `saved` must outlive the contributor.
    InventoryRuntimeContributor(const StoreRoomContent& content, const StoreRoomSavedStore& saved);
    ~InventoryRuntimeContributor() override;

    void CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                               StoreRuntimeRole role) override;
    // The inventory authority. InvalidOperationError "Collect Inventory before configuring Authority.".
    void ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) override;
    // The store-day authorities, once the economy authority exists (same refusal before collection).
    void ConfigureStoreDayAuthority(Server::Entry::AuthorityServerEntry& server);
    // Inventory, then store-day replicas. InvalidOperationError "Collect Inventory before configuring Replica.".
    void ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) override;
    // ArgumentNullError "composition".
    void BindRuntime(const StoreRuntimeBinding& binding) override;
    void OnGameplaySceneLoaded(const StoreGameplayScene& scene) override;
    // Unbinds the store-day scene and the inventory's box storage at the scene's racks and cart.
    void OnGameplaySceneUnloading(const StoreGameplayScene& scene) override;
    void ReleaseRuntime() override;

    // Null before the first collection.
    const std::shared_ptr<Session::Inventory::InventoryRuntimeSession>& Inventory() const noexcept { return _session; }
    StoreDay::StoreDayRuntimeSession* Store() const noexcept { return _storeDay.get(); }
    // The delivery stack the scene binding draws through; null without a bound scene.
    StoreRoomDeliveryStack* DeliveryStack() const noexcept { return _deliveryStack.get(); }

private:
    void RequireCollected(const char* step) const;

    const StoreRoomContent& _content;
    const StoreRoomSavedStore& _saved;
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> _session;
    std::unique_ptr<StoreDay::StoreDayRuntimeSession> _storeDay;
    std::unique_ptr<StoreRoomDeliveryStack> _deliveryStack;
    // The store's tools placed in the bound scene (PlaceStoreRoomTools), destroyed with the binding.
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _tools;
    bool _sceneBound = false;
    bool _released = true;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
