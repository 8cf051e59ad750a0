/*
 * Loads the packaged catalogs and the world manifest once, in a constructor that throws when a
 * file fails to load, and then hands them out as StoreSceneContent. The loaded data stays owned
 * here: Content lends the expansion rules and the world snapshot by raw pointer and shares the two
 * catalogs.
 */
#pragma once

// The packaged content the store scene is built from, read from the source tree: the buildable catalog (for the
// expansion rules), the products and shelves tables and the world manifest's shelves.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/construction/shared/buildable_catalog_asset.hpp"
#include "features/inventory/session/inventory_world_manifest.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreScene::Testing {

// A holder has to outlive each StoreSceneContent made from it and must not be moved meanwhile,
// since the World pointer leads into the holder itself.
struct PackagedStoreContent {
    std::unique_ptr<Construction::Shared::BuildableCatalog> Buildables;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products;
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> Shelves;
    Features::Inventory::Shared::InventorySnapshotDto World;

    PackagedStoreContent() {
        std::string error;
        if (!Construction::Shared::BuildableCatalogAsset::TryLoadFile(
                std::filesystem::path(PWK_SOURCE_CONSTRUCTION_DIR) /
                    Construction::Shared::BuildableCatalogAsset::DefaultFileName,
                DataTables::Testing::DefaultCatalog(), Buildables, error)) {
            throw Foundation::InvalidOperationError(error);
        }
        Products = Features::Inventory::Shared::Testing::DefaultProductCatalog();
        Shelves = Features::Inventory::Shared::Testing::DefaultShelfCatalog();
        // Products is filled before this step because the manifest loader takes that catalog. The
        // throw on failure keeps CreateSnapshot from being reached without a manifest.
        std::optional<Session::Inventory::InventoryWorldManifest> manifest;
        const auto path = std::filesystem::path(PWK_SOURCE_INVENTORY_DIR) /
                          Session::Inventory::InventoryWorldManifest::DefaultFileName;
        if (!Session::Inventory::InventoryWorldManifest::TryLoadFile(path.string(), Products, manifest, error)) {
            throw Foundation::InvalidOperationError(error);
        }
        World = manifest->CreateSnapshot();
    }

    // displayUnits is only passed through to the scene content; nothing loaded in the constructor
    // depends on it.
    StoreSceneContent Content(bool displayUnits = false) const {
        StoreSceneContent content;
        content.Expansions = &Buildables->ExpansionRules();
        content.World = &World;
        content.Products = Products;
        content.Shelves = Shelves;
        content.DisplayUnits = displayUnits;
        return content;
    }
};

}  // namespace Quorvane::Pellowick::Session::StoreScene::Testing
