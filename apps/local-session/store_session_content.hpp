#pragma once

// What a store-mode process of the local session runs: the balance tables and
// catalogs read from a data directory (the customers table's business day
// shortened for development runs), the packaged starting inventory, and the
// store scene built in code for a headless process: the packaged shelves with
// their lanes, the initial counter's pay and queue points, the customers'
// spawn, entry and exit, and a flat floor where every path is a straight line.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/store_balance_rows.hpp"
#include "engine/core/component.hpp"
#include "engine/core/scene.hpp"
#include "features/construction/shared/construction_records.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/shared/shelf_catalog.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

struct StoreSessionContent {
    DataTables::StoreBalanceData Balance;
    std::shared_ptr<Features::Customers::Shared::CustomerBalanceCatalog> Customers;
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products;
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> Shelves;
    Features::Inventory::Shared::InventorySnapshotDto World;
    std::int32_t DaySeconds = 0;
    // What peers compare before a guest joins: the tables' store-day hash and the day length.
    std::string AssetCatalogHash;
};

// Reads `<data>/tables` and `<data>/inventory/world_manifest.json`. A `daySeconds` above 0 sets the business
// day's length, the traffic phases keeping their shares of the day. Raises with the file's error.
StoreSessionContent LoadStoreSessionContent(const std::filesystem::path& dataDirectory, std::int32_t daySeconds);

// One construction instance for each shelf of the world (the store checkpoint validates these links).
Construction::Shared::ConstructionStoreSaveDto MatchingConstruction(
    const Features::Inventory::Shared::InventorySnapshotDto& world);

// Every point is on the floor (y 0) and every path is the straight line.
class FlatStoreNavigation final : public Session::StoreDay::IShoppingNavigation {
public:
    bool SamplePosition(Engine::Vec3 point, float, Engine::Vec3& sampled) override;
    bool CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) override;
};

// The customers' spawn, entry and exit on the street side of the store.
class HeadlessCustomerPoints final : public Engine::Component, public Session::StoreDay::IShoppingCustomerPresentation {
public:
    bool TryGetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetStreetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetEntryPoint(Engine::Vec3& point) override;
    bool TryGetExitPoint(Engine::Vec3& point) override;
    bool HasReachedTarget(std::string_view, Engine::Vec3) override { return true; }
    bool TryGetPosition(std::string_view, Engine::Vec3& position) override;
    std::optional<Features::Customers::Shared::CustomerMotionPose> CaptureMotion(std::string_view) override {
        return std::nullopt;
    }

    static constexpr Engine::Vec3 Spawn{0.0f, 0.0f, 10.0f};
    static constexpr Engine::Vec3 Entry{0.0f, 0.0f, 6.0f};
};

// The initial counter: its pay point and three queue points.
class HeadlessCheckoutCounter final : public Engine::Component, public Session::StoreDay::IShoppingCheckoutLayout {
public:
    std::string StationId() const override;
    bool IsPresent() const override { return IsAlive() && IsActiveAndEnabled(); }
    std::optional<Engine::Vec3> PayPoint() const override;
    std::vector<std::optional<Engine::Vec3>> QueuePoints() const override;
};

// The world's shelves as fixtures at their positions (lanes 0.6 m apart along x), the counter and the points.
void BuildHeadlessStoreScene(Engine::Scene scene, const StoreSessionContent& content);

}  // namespace Quorvane::Pellowick::Apps::LocalSession
