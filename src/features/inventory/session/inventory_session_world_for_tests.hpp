#pragma once

// A small manifest for session tests: one cola box, a ladder (a tool without
// storage, simulated by whoever drops it) and one shelf with a cola lane and
// an empty lane; and the path of the packaged manifest.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/session/inventory_world_manifest.hpp"

namespace Quorvane::Pellowick::Session::Inventory::Testing {

inline std::string PackagedManifestPath() {
    return std::string(PWK_SOURCE_INVENTORY_DIR) + "/" + std::string(InventoryWorldManifest::DefaultFileName);
}

inline std::string ManifestText() {
    return R"({"schemaVersion":1,)"
           R"("carryables":[{"entityId":"tool.ladder.1","kind":1,"contentId":"tool.ladder","initiallyStored":false,)"
           R"("position":{"x":0,"y":0,"z":0},"rotation":{"x":0,"y":0,"z":0,"w":1}}],)"
           R"("boxes":[{"boxEntityId":"box.a","productId":"product.cola","storageType":0,)"
           R"("remainingQuantity":24,"capacity":24,"isOpen":false,)"
           R"("position":{"x":1,"y":0,"z":1},"rotation":{"x":0,"y":0,"z":0,"w":1}}],)"
           R"("shelves":[{"shelfEntityId":"shelf.1","storageType":0,"position":{"x":3,"y":0,"z":0},)"
           R"("lanes":[{"laneId":"lane.1","productId":"product.cola","quantity":3,"capacity":24},)"
           R"({"laneId":"lane.2","productId":"","quantity":0,"capacity":0}]}]})";
}

// The small manifest's initial world over the default product catalog.
inline Features::Inventory::Shared::InventorySnapshotDto SmallWorld() {
    std::optional<InventoryWorldManifest> manifest;
    std::string error;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> catalog =
        Features::Inventory::Shared::Testing::DefaultProductCatalog();
    if (!InventoryWorldManifest::TryParse(ManifestText(), catalog, manifest, error)) {
        throw std::runtime_error(error);
    }
    return manifest->CreateSnapshot();
}

}  // namespace Quorvane::Pellowick::Session::Inventory::Testing
