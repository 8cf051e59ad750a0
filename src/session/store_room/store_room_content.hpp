#pragma once

// What one process of a store room runs: the balance tables and catalogs read
// from a data directory (the customers table's business day shortened for
// development runs), the buildable catalog and the packaged starting
// inventory; and the flat floor for a scene without a navigation mesh.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/data_tables/rows/store_balance_rows.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_records.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/shelf_catalog.hpp"
#include "features/progression/client/license_client_runtime.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

struct StoreRoomContent {
    DataTables::StoreBalanceData Balance;
    std::shared_ptr<Features::Customers::Shared::CustomerBalanceCatalog> Customers;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products;
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> Shelves;
    std::shared_ptr<Construction::Shared::BuildableCatalog> Buildables;
    // The "licenses" table with the "progression" table beside it: the licence drop-down of the ordering and
    // inventory pages.
    std::shared_ptr<Features::Licenses::Client::LicenseCatalog> Licences;
    Features::Inventory::Shared::InventorySnapshotDto World;
    std::int32_t DaySeconds = 0;
    // The licences with the progression curve they follow, the employee rows, the cleaning row, the wardrobe rows
    // and the random-event rules (thieves): the store day's rules.
    Session::StoreDay::StoreDayRules Rules;
    // What peers compare before a guest joins: the tables' store-day hash and the day length.
    std::string AssetCatalogHash;
};

// Reads `<data>/tables` (the licence, progression, employee, cleaning, wardrobe, random-event and thief tables are
// the store day's rules), `<data>/construction/buildable_catalog.json` and `<data>/inventory/world_manifest.json`.
// A `daySeconds` above 0 sets the business day's length, the traffic phases, the random events' windows and
// cooldowns, the special events' thief windows and the first-store events' open times (the first litter's wait and
// the quiet after a first event) keeping their shares of the day; on a day longer than the tables' the thief waves
// come no further apart than the special event rules allow. Raises with the file's error
// (random-event rows the rules refuse: with the rule's text).
StoreRoomContent LoadStoreRoomContent(const std::filesystem::path& dataDirectory, std::int32_t daySeconds);

// One construction instance for each shelf of the world (the store checkpoint validates these links).
Construction::Shared::ConstructionStoreSaveDto MatchingConstruction(
    const Features::Inventory::Shared::InventorySnapshotDto& world);

// Every point is on the floor (y 0) and every path is the straight line; customers without a scene presentation
// stand at FlatStoreNavigation::Spawn first.
class FlatStoreNavigation final : public Session::StoreDay::IShoppingNavigation {
public:
    bool SamplePosition(Engine::Vec3 point, float, Engine::Vec3& sampled) override;
    bool CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) override;

    static constexpr Engine::Vec3 Spawn{0.0f, 0.0f, 10.0f};
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
