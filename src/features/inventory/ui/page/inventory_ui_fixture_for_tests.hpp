#pragma once

// A small product catalog, snapshot builders, a licence filter and an inventory
// mirror that tests control.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/inventory/ui/licenses/product_license_filter.hpp"
#include "features/inventory/ui/page/inventory_snapshot_source.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI::Testing {

struct TestProduct {
    std::string Id;
    std::string Name;
    int LowStockThreshold = 6;
};

// Builds the table text row by row; an empty list gives "rows":[]. Ids and names are inserted
// without escaping, so they must not contain quotes or backslashes. Fields other than id, name and
// threshold are the same in each row.
inline std::string ProductsTable(const std::vector<TestProduct>& products) {
    std::string rows;
    for (const auto& product : products) {
        if (!rows.empty()) {
            rows += ",";
        }
        rows += R"({"ProductId":")" + product.Id + R"(","DisplayName":")" + product.Name +
                R"(","Category":0,"ShelfStorageType":0,"Positioning":0,"UnitsPerBox":24,"UnitCostCents":100,)"
                R"("MarketPriceCents":200,"ShelfCapacity":24,"LowStockThreshold":)" +
                std::to_string(product.LowStockThreshold) + R"(,"DemandWeight":1,"UnlockTier":0,"ConsumptionGroup":0})";
    }
    return R"({"schemaVersion":1,"rows":[)" + rows + "]}";
}

// 可乐 (threshold 6), 薯片 (5), 牛奶 (4), in that order.
inline std::shared_ptr<Shared::ProductCatalog> SmallCatalog() {
    return Shared::Testing::ProductCatalogForTests(
        ProductsTable({{"product.cola", "可乐", 6}, {"product.chips", "薯片", 5}, {"product.milk", "牛奶", 4}}));
}

// The quantity is not checked against the fixed capacity of 24, so a test can also build an
// overfull lane.
inline Shared::ShelfLaneStateDto Lane(std::string laneId, std::string productId, int quantity) {
    Shared::ShelfLaneStateDto lane;
    lane.LaneId = std::move(laneId);
    lane.ProductId = std::move(productId);
    lane.Quantity = quantity;
    lane.Capacity = 24;
    return lane;
}

inline Shared::ProductBoxStateDto Box(std::string id, std::string productId, int quantity) {
    Shared::ProductBoxStateDto box;
    box.SetBoxEntityId(std::move(id));
    box.ProductId = std::move(productId);
    box.RemainingQuantity = quantity;
    box.Capacity = 24;
    return box;
}

class FakeLicenseFilter final : public Licenses::Client::ProductLicenseFilter {
public:
    void Bind(std::shared_ptr<Shared::ProductCatalog> catalog) override {
        ++Binds;
        Bound = std::move(catalog);
    }
    bool Matches(std::string_view productId) const override {
        // No set at all allows every product, while an empty set allows none.
        return !Allowed.has_value() || Allowed->count(std::string(productId)) > 0;
    }
    // Replaces the whole set rather than adding to it; pass nullopt to lift the restriction.
    void Allow(std::optional<std::set<std::string>> allowed) {
        Allowed = std::move(allowed);
        Changed().Raise();
    }

    // Counts Bind calls, so a test can tell one binding from a repeated one.
    int Binds = 0;
    std::shared_ptr<Shared::ProductCatalog> Bound;
    std::optional<std::set<std::string>> Allowed;
};

class FakeInventoryMirror final : public IInventorySnapshotSource {
public:
    std::shared_ptr<const Shared::InventorySnapshotDto> Snapshot() const override { return Current; }
    Foundation::Event<>& Changed() override { return ChangedEvent; }
    void Set(Shared::InventorySnapshotDto snapshot) {
        // A new object is made each time, so a snapshot that a reader already holds does not
        // change under it.
        Current = std::make_shared<const Shared::InventorySnapshotDto>(std::move(snapshot));
        ChangedEvent.Raise();
    }

    // Null until the first Set, which lets tests cover the state before the first snapshot.
    std::shared_ptr<const Shared::InventorySnapshotDto> Current;
    Foundation::Event<> ChangedEvent;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI::Testing
