/*
 * Builds the shelf and storage adapters around one shared client runtime and turns carry requests
 * from engine types into inventory records.
 */
#include "features/inventory/scene/inventory_scene_source.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "features/inventory/storage/inventory_client_storage_runtime.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

InventoryClientSceneSource::InventoryClientSceneSource(
    std::shared_ptr<Features::Inventory::Client::InventoryClientRuntime> runtime)
    : _runtime(std::move(runtime)) {
    // Tested before the adapters are made, because the next step dereferences the runtime.
    if (!_runtime) {
        throw Foundation::ArgumentNullError("runtime");
    }
    _shelfRuntime = std::make_unique<Features::Inventory::Client::InventoryClientRuntimeShelfAdapter>(*_runtime);
    _storageRuntime = std::make_shared<Features::Inventory::Client::InventoryClientStorageRuntime>(_runtime);
}

bool InventoryClientSceneSource::TryPickup(const std::string& requestId, const std::string& entityId) {
    return _runtime->TryPickup(requestId, entityId);
}

bool InventoryClientSceneSource::TryDrop(const std::string& requestId, const std::string& entityId,
                                         Engine::Vec3 position, Engine::Quat rotation, bool returnToStorage) {
    // Position and rotation are copied component by component, with the quaternion passed as x, y,
    // z, w. Keep that order, since the record is filled by position. The result of the runtime is
    // returned unchanged.
    return _runtime->TryDrop(
        requestId, entityId, InventoryShared::InventoryPositionDto{position.x, position.y, position.z},
        InventoryShared::InventoryRotationDto{rotation.x, rotation.y, rotation.z, rotation.w}, returnToStorage);
}

}  // namespace Quorvane::Pellowick::Session::Inventory
