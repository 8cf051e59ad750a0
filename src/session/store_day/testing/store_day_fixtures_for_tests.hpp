#pragma once

// Store-day session tests: the default tables with edits, the catalogs, the
// packaged world, a store scene built in code (the two packaged shelves with
// their lanes, the initial counter's layout and a customer presentation root
// with spawn, entry and exit).

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/data_tables/default_tables_for_tests.hpp"
#include "content/data_tables/store_balance_catalog.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"
#include "content/data_tables/table_set_catalog.hpp"
#include "engine/core/component.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/customers/shared/customer_balance_catalog.hpp"
#include "features/inventory/session/inventory_world_manifest.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

namespace Tables = DataTables::Testing;

// ---- tables and catalogs ------------------------------------------------------------------------------------------

// The default store balance row after `edit` of its JSON row.
inline DataTables::StoreBalanceData StoreBalance(const std::function<void(Json::Value& row)>& edit = {}) {
    const std::string text =
        edit ? Tables::Edited("store", [&](Json::Value& document) { edit(Tables::Row(document)); })
             : Tables::DefaultText("store");
    // The catalog lives only for this call; the caller gets the bound row by value.
    DataTables::StoreBalanceCatalog catalog;
    catalog.BindJson(DataTables::MakeTableText("store.json", text));
    return catalog.Data();
}

// The store row with each listed feature switch set.
inline DataTables::StoreBalanceData StoreBalanceWith(const std::vector<std::pair<std::string, bool>>& switches) {
    return StoreBalance([&](Json::Value& row) {
        // The switches go into a new object instead of the row's own one, so a switch that is not
        // listed is absent from it, whatever the default table says.
        Json::Value features = Json::Value::Object();
        for (const auto& [name, on] : switches) {
            Tables::Set(features, name, Json::Value::Bool(on));
        }
        Tables::Set(row, "Features", std::move(features));
    });
}

// The default customers table; `daySeconds` shortens the business day.
inline std::shared_ptr<Features::Customers::Shared::CustomerBalanceCatalog> CustomerBalance(
    std::optional<std::int32_t> daySeconds = std::nullopt, const std::function<void(Json::Value& row)>& edit = {}) {
    auto catalog = std::make_shared<Features::Customers::Shared::CustomerBalanceCatalog>();
    // The traffic phases keep their shares over the same fractions of the shorter day.
    const std::string text = Tables::Edited("customers", [&](Json::Value& document) {
        auto& row = Tables::Row(document);
        if (daySeconds) {
            Tables::Set(row, "BusinessDayDurationSeconds", Json::Value::Integer(*daySeconds));
            for (auto& phase : Tables::Child(row, "TrafficPhases").Items()) {
                for (const char* bound : {"StartSecond", "EndSecond"}) {
                    const auto second = *Tables::Child(phase, bound).AsInteger<std::int64_t>();
                    // Multiplying before dividing keeps the fraction: for a 60 second day a bound
                    // of 240 becomes 240 * 60 / 480 = 30, and 480 becomes 60, the end of the day.
                    // Equal bounds stay equal, so phases that touch still touch. The division
                    // rounds down, so bounds under 8 seconds apart can fall on the same second at
                    // that length.
                    Tables::Set(phase, bound, Json::Value::Integer(second * *daySeconds / 480));
                }
            }
        }
        // The caller's edit runs last: it sees the scaled day and phases and can override them.
        if (edit) {
            edit(row);
        }
    });
    catalog->BindJson(DataTables::MakeTableText("customers.json", text));
    return catalog;
}

inline std::shared_ptr<Features::Inventory::Shared::ProductCatalog> Products() {
    return Features::Inventory::Shared::Testing::DefaultProductCatalog();
}

inline std::string PackagedManifestPath() { return std::string(PWK_SOURCE_INVENTORY_DIR) + "/world_manifest.json"; }

// The packaged starting inventory over the default products.
inline Features::Inventory::Shared::InventorySnapshotDto PackagedWorld() {
    std::optional<Session::Inventory::InventoryWorldManifest> manifest;
    std::string error;
    // The manifest is filled through the optional, which is dereferenced only after the load has
    // succeeded; a failure raises with the loader's own message.
    if (!Session::Inventory::InventoryWorldManifest::TryLoadFile(PackagedManifestPath(), Products(), manifest,
                                                                error)) {
        throw std::runtime_error(error);
    }
    return manifest->CreateSnapshot();
}

// ---- scene --------------------------------------------------------------------------------------------------------

class TestCustomerPresentation final : public Engine::Component, public IShoppingCustomerPresentation {
public:
    // The comma expression assigns the point first and then yields true.
    bool TryGetSpawnPoint(Engine::Vec3& point) override { return (point = Spawn, true); }
    // Without a StreetEnd there is no street spawn and the point is left untouched, which is the
    // default.
    bool TryGetStreetSpawnPoint(Engine::Vec3& point) override {
        if (!StreetEnd) {
            return false;
        }
        point = *StreetEnd;
        return true;
    }
    bool TryGetEntryPoint(Engine::Vec3& point) override { return (point = Entry, true); }
    bool TryGetExitPoint(Engine::Vec3& point) override { return (point = Exit, true); }
    // The customer and the target are ignored: Arrived answers for all customers at once, and by
    // default they count as arrived immediately.
    bool HasReachedTarget(std::string_view, Engine::Vec3) override { return Arrived; }
    // Spawn is written even when Arrived is false and the call reports no position. The reported
    // place does not follow a customer's movement.
    bool TryGetPosition(std::string_view, Engine::Vec3& position) override { return (position = Spawn, Arrived); }
    std::optional<Features::Customers::Shared::CustomerMotionPose> CaptureMotion(std::string_view) override {
        return std::nullopt;
    }

    // The points lie on one line along z: customers start at 10, enter at 6, queue from 5 to 3 and
    // pay at 2. The exit is the same point as the spawn.
    Engine::Vec3 Spawn{0.0f, 0.0f, 10.0f};
    Engine::Vec3 Entry{0.0f, 0.0f, 6.0f};
    Engine::Vec3 Exit{0.0f, 0.0f, 10.0f};
    std::optional<Engine::Vec3> StreetEnd;
    bool Arrived = true;
};

class TestCheckoutLayout final : public Engine::Component, public IShoppingCheckoutLayout {
public:
    std::string StationId() const override { return Id; }
    // Presence follows the component's state, so a test can take the counter away by disabling or
    // destroying it.
    bool IsPresent() const override { return IsAlive() && IsActiveAndEnabled(); }
    std::optional<Engine::Vec3> PayPoint() const override { return Pay; }
    std::vector<std::optional<Engine::Vec3>> QueuePoints() const override { return Queue; }

    std::string Id = "checkout.initial";
    // The pay point and the single queue points are optional, so a test can leave one out. The
    // queue runs outward from the pay point, its first place being the nearest.
    std::optional<Engine::Vec3> Pay = Engine::Vec3{0.0f, 0.0f, 2.0f};
    std::vector<std::optional<Engine::Vec3>> Queue = {Engine::Vec3{0.0f, 0.0f, 3.0f}, Engine::Vec3{0.0f, 0.0f, 4.0f},
                                                      Engine::Vec3{0.0f, 0.0f, 5.0f}};
};

// The world's shelves as fixtures at their positions, each lane 0.6 m along x and facing +z; the initial counter
// and a presentation root.
inline void BuildStoreScene(Engine::Scene scene, const Features::Inventory::Shared::InventorySnapshotDto& world) {
    std::shared_ptr<Features::Inventory::Shared::ProductCatalog> products = Products();
    std::shared_ptr<Features::Inventory::Shared::ShelfCatalog> shelves =
        Features::Inventory::Shared::Testing::DefaultShelfCatalog();
    for (const auto& shelf : world.Shelves) {
        auto& object = scene.CreateObject(shelf.ShelfEntityId);
        object.GetTransform().SetPosition({shelf.Position.X, shelf.Position.Y, shelf.Position.Z});
        // Anything that is not ambient is built as refrigerated. The fixture's definition and the
        // storage type of its lanes both derive from this one flag, so they cannot disagree.
        const bool ambient = shelf.StorageType == Features::Inventory::Shared::InventoryStorageType::Ambient;
        const auto storage = ambient ? Features::Inventory::Shared::ShelfStorageType::Ambient
                                     : Features::Inventory::Shared::ShelfStorageType::Refrigerated;
        object.AddComponent<Features::Inventory::Client::ShelfFixture>().SetSceneValues(
            shelf.ShelfEntityId, shelves, ambient ? "shelf.ambient.basic" : "shelf.refrigerated.basic", storage);
        // The offset starts again at 0 for each shelf, and lanes follow the order of the snapshot:
        // three lanes stand at 0, 0.6 and 1.2 m from the shelf's origin. Their positions are
        // local, so they move with the shelf.
        float offset = 0.0f;
        for (const auto& lane : shelf.Lanes) {
            auto& child = object.CreateChild(lane.LaneId);
            child.GetTransform().SetLocalPosition({offset, 1.0f, 0.0f});
            // The lane starts with the product and quantity of the snapshot, which keeps the scene
            // in step with the inventory it was built from.
            child.AddComponent<Features::Inventory::Client::ShelfLaneEntity>().SetSceneValues(
                lane.LaneId, products, storage, lane.ProductId, lane.Quantity);
            offset += 0.6f;
        }
    }
    // The object's name matches the default station id of the layout; a test that changes Id
    // changes only what the component reports.
    scene.CreateObject("checkout.initial").AddComponent<TestCheckoutLayout>();
    scene.CreateObject("customers").AddComponent<TestCustomerPresentation>();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
