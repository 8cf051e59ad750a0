#pragma once

// The inventory world a fresh store starts with: the product boxes, the loose
// tools and the shelves with their lanes that the store's authors placed, and
// the product catalog those boxes use. It is packaged as a JSON document
// (data/inventory/world_manifest.json) and turned into the initial inventory
// snapshot that the runtime session and the host's authority start from.
//
// The document, every member required:
//   {"schemaVersion": 1,
//    "carryables": [{"entityId", "kind" (0 box, 1 tool), "contentId", "initiallyStored", "position", "rotation"}],
//    "boxes": [{"boxEntityId", "productId", "storageType" (0 ambient, 1 refrigerated, 2 frozen),
//               "remainingQuantity", "capacity", "isOpen", "position", "rotation"}],
//    "shelves": [{"shelfEntityId", "storageType", "position",
//                 "lanes": [{"laneId", "productId", "quantity", "capacity"}]}]}
// with positions {"x","y","z"} in metres and rotations {"x","y","z","w"}.
// Reading never raises: a broken document is refused with a message naming
// the first fault.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

using Features::Inventory::Shared::InventoryPositionDto;
using Features::Inventory::Shared::InventoryRotationDto;
using Features::Inventory::Shared::InventorySnapshotDto;
using Features::Inventory::Shared::InventoryStorageType;
using Features::Inventory::Shared::NetworkCarryableKind;

struct BoxDefinition {
    std::string BoxEntityId;
    std::string ProductId;
    InventoryStorageType StorageType = InventoryStorageType::Ambient;
    std::int32_t RemainingQuantity = 0;
    std::int32_t Capacity = 0;
    bool IsOpen = false;
    InventoryPositionDto Position;
    InventoryRotationDto Rotation;

    friend bool operator==(const BoxDefinition&, const BoxDefinition&) = default;
};

struct CarryableDefinition {
    bool InitiallyStored = false;
    std::string EntityId;
    NetworkCarryableKind Kind = NetworkCarryableKind::Tool;
    std::string ContentId;
    InventoryPositionDto Position;
    InventoryRotationDto Rotation;

    friend bool operator==(const CarryableDefinition&, const CarryableDefinition&) = default;
};

struct LaneDefinition {
    std::string LaneId;
    std::string ProductId;
    std::int32_t Quantity = 0;
    std::int32_t Capacity = 0;

    friend bool operator==(const LaneDefinition&, const LaneDefinition&) = default;
};

struct ShelfDefinition {
    std::string ShelfEntityId;
    InventoryStorageType StorageType = InventoryStorageType::Ambient;
    InventoryPositionDto Position;
    std::vector<LaneDefinition> Lanes;

    friend bool operator==(const ShelfDefinition&, const ShelfDefinition&) = default;
};

class InventoryWorldManifest final {
public:
    static constexpr std::int32_t SchemaVersion = 1;
    static constexpr std::string_view DefaultFileName = "world_manifest.json";

    InventoryWorldManifest() = default;
    // Carryables, boxes and shelves are kept sorted by id (ordinal); lanes keep their order.
    InventoryWorldManifest(std::shared_ptr<Features::Inventory::Shared::ProductCatalog> productCatalog,
                           std::vector<CarryableDefinition> worldCarryables, std::vector<BoxDefinition> boxes,
                           std::vector<ShelfDefinition> shelves);

    // Reads a manifest document. With a catalog, every box and labelled lane must name one of its products with
    // the product's storage type. False with `error` describing the first fault; never raises.
    static bool TryParse(std::string_view text,
                         std::shared_ptr<Features::Inventory::Shared::ProductCatalog> productCatalog,
                         std::optional<InventoryWorldManifest>& manifest, std::string& error);
    // TryParse over the file's text; a missing or unreadable file is refused too.
    static bool TryLoadFile(const std::string& path,
                            std::shared_ptr<Features::Inventory::Shared::ProductCatalog> productCatalog,
                            std::optional<InventoryWorldManifest>& manifest, std::string& error);

    // The initial world: the catalog's product rules sorted by product id, the boxes and tools resting unowned at
    // epoch 0 and sleeping at their stored poses, and the shelves. Raises only what the catalog raises.
    InventorySnapshotDto CreateSnapshot() const;

    const std::shared_ptr<Features::Inventory::Shared::ProductCatalog>& ProductCatalog() const noexcept {
        return _productCatalog;
    }
    const std::vector<CarryableDefinition>& WorldCarryables() const noexcept { return _worldCarryables; }
    const std::vector<BoxDefinition>& Boxes() const noexcept { return _boxes; }
    const std::vector<ShelfDefinition>& Shelves() const noexcept { return _shelves; }

private:
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> _productCatalog;
    std::vector<CarryableDefinition> _worldCarryables;
    std::vector<BoxDefinition> _boxes;
    std::vector<ShelfDefinition> _shelves;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
