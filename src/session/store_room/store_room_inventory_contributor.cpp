#include "session/store_room/store_room_inventory_contributor.hpp"

#include <iostream>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "engine/core/log.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

InventoryRuntimeContributor::InventoryRuntimeContributor(const StoreRoomContent& content,
                                                         const StoreRoomSavedStore& saved)
    : _content(content), _saved(saved) {}

InventoryRuntimeContributor::~InventoryRuntimeContributor() { ReleaseRuntime(); }

void InventoryRuntimeContributor::RequireCollected(const char* step) const {
    if (!_session || !_storeDay || _released) {
        throw Foundation::InvalidOperationError(std::string("Collect Inventory before configuring ") + step + ".");
    }
}

void InventoryRuntimeContributor::CollectRuntimeModules(Runtime::RuntimeCompositionFactory::ModuleList& modules,
                                                        StoreRuntimeRole role) {
    ReleaseRuntime();
    _storeDay.reset();
    _session = std::make_shared<Session::Inventory::InventoryRuntimeSession>(_content.World);
    _storeDay = std::make_unique<StoreDay::StoreDayRuntimeSession>(_content.Customers, _content.Products, _session,
                                                                   _content.Balance, _content.Rules);
    // The store's warnings (a plan left out, boxes handed out without a truck) go to the process's error stream.
    _storeDay->SetLogger(std::make_shared<Engine::Logger>(std::make_shared<Engine::StreamLogSink>(std::cerr)));
    _released = false;
    if (role == StoreRuntimeRole::Host) {
        modules.push_back(_storeDay->Customers());
    }
}

void InventoryRuntimeContributor::ConfigureAuthority(Server::Entry::AuthorityServerEntry& server) {
    RequireCollected("Authority");
    _session->ConfigureAuthority(server, _saved.Restored ? std::optional(_saved.Restored->Inventory) : std::nullopt);
}

void InventoryRuntimeContributor::ConfigureStoreDayAuthority(Server::Entry::AuthorityServerEntry& server) {
    RequireCollected("Authority");
    _storeDay->ConfigureAuthority(&server);
}

void InventoryRuntimeContributor::ConfigureReplica(Client::Replication::ClientReplicaRegistry& registry) {
    RequireCollected("Replica");
    _session->ConfigureReplica(registry);
    _storeDay->ConfigureReplica(registry);
}

void InventoryRuntimeContributor::BindRuntime(const StoreRuntimeBinding& binding) {
    if (binding.Composition == nullptr) {
        throw Foundation::ArgumentNullError("composition");
    }
    RequireCollected("Runtime");
    _session->Bind(binding.Composition);
    _storeDay->Bind(binding.Composition, binding.MultiplayerRoom);
}

void InventoryRuntimeContributor::OnGameplaySceneLoaded(const StoreGameplayScene& scene) {
    if (scene.Engine == nullptr) {
        throw Foundation::ArgumentNullError("engine");
    }
    RequireCollected("Scene");
    _storeDay->BindScene(*scene.Engine, scene.Scene);
    _sceneBound = true;
}

void InventoryRuntimeContributor::OnGameplaySceneUnloading(const StoreGameplayScene&) {
    if (!_sceneBound || !_storeDay) {
        return;
    }
    _sceneBound = false;
    _storeDay->UnbindScene();
    if (auto* inventory = _session->Authority()) {
        inventory->ConfigureBoxStorageResolver({}, {});
    }
}

void InventoryRuntimeContributor::ReleaseRuntime() {
    if (_released) {
        return;
    }
    _released = true;
    OnGameplaySceneUnloading({});
    _storeDay->Dispose();
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
