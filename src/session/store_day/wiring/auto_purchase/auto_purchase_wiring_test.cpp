/*
 * Checks the static captures on hand-built inventory snapshots and orders, so no session or
 * authority is needed. The cases cover the sums per product, which boxes count as outside, and how
 * an overflow becomes a skipped run with one log line.
 */
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Inventory::Shared::InventorySnapshotDto;
using Features::Inventory::Shared::ProductBoxStateDto;
using Features::Orders::Shared::OrderStateDto;

// The slot defaults to empty, which means outside storage. The entity id is put together first
// because product and slot are moved from afterwards.
ProductBoxStateDto Box(std::string product, std::int32_t units, std::string slot = {}) {
    ProductBoxStateDto box;
    box.BoxEntityId = "box." + product + "." + std::to_string(units) + slot;
    box.ProductId = std::move(product);
    box.RemainingQuantity = units;
    box.BoxStorageSlotId = std::move(slot);
    return box;
}

TEST(AutoPurchaseWiringTest, StockCountsShelvesBoxesAndUndeliveredOrdersOfCatalogueProductsOnly) {
    auto catalog = Testing::Products();
    const auto& first = *catalog->Products().front();
    const std::string product = first.ProductId();
    InventorySnapshotDto view;
    // The two known lanes give 5 + 7 = 12 units and 12 + 12 = 24 capacity; the third must not
    // reach any entry.
    view.Shelves.push_back({"shelf.a", {}, {}, {{"lane.1", product, 5, 12, 0}, {"lane.2", product, 7, 12, 0},
                                                  {"lane.3", "unknown.product", 9, 12, 0}}});
    view.Boxes = {Box(product, 10), Box("unknown.product", 4)};
    OrderStateDto order;
    order.OrderId = "order.1";
    order.ProductId = product;
    // Two of three boxes are still to come, at 24 units each: 48 incoming.
    order.BoxCount = 3;
    order.DeliveredBoxes = 1;
    order.UnitsPerBox = 24;
    OrderStateDto other = order;
    other.ProductId = "unknown.product";
    const std::vector<OrderStateDto> orders = {order, other};

    const auto stock = AutoPurchaseWiring::CaptureStock(*catalog, view, orders,
                                                        [&](std::string_view id) { return id == product; });
    ASSERT_EQ(stock.size(), catalog->Products().size()) << "one entry per catalogue product";
    const auto& entry = stock.front();
    EXPECT_EQ(entry.ProductId, product);
    EXPECT_EQ(entry.ShelfUnits, 12);
    EXPECT_EQ(entry.Capacity, 24);
    EXPECT_EQ(entry.BoxUnits, 10);
    EXPECT_EQ(entry.IncomingUnits, 48);
    // 12 on shelves, 10 in boxes and 48 incoming.
    EXPECT_EQ(entry.TotalUnits, 70);
    EXPECT_EQ(entry.UnitsPerBox, first.UnitsPerBox());
    EXPECT_EQ(entry.BoxCostCents, std::int64_t{first.UnitCostCents()} * first.UnitsPerBox());
    EXPECT_TRUE(entry.CanOrder);
    // Shows that the unknown product's units were not credited to another entry.
    for (std::size_t i = 1; i < stock.size(); ++i) {
        EXPECT_EQ(stock[i].TotalUnits, 0) << stock[i].ProductId;
        EXPECT_FALSE(stock[i].CanOrder) << stock[i].ProductId;
    }
}

TEST(AutoPurchaseWiringTest, OnlyBoxesWithUnitsOutsideStorageWaitOutside) {
    InventorySnapshotDto view;
    // Only the first counts: the second is empty and the third is in a storage slot.
    view.Boxes = {Box("p", 3), Box("p", 0), Box("p", 6, "rack.1")};
    EXPECT_EQ(AutoPurchaseWiring::OutsideBoxes(view), 1);
}

TEST(AutoPurchaseWiringTest, AShelfSumPast32BitsRaisesOverflow) {
    auto catalog = Testing::Products();
    const std::string product = catalog->Products().front()->ProductId();
    InventorySnapshotDto view;
    // The first lane already holds the largest 32-bit value, so the second lane's single unit tips
    // the sum over.
    view.Shelves.push_back({"shelf.a", {}, {}, {{"lane.1", product, 2147483647, 1, 0}, {"lane.2", product, 1, 1, 0}}});
    EXPECT_THROW(AutoPurchaseWiring::CaptureStock(*catalog, view, {}, {}), Foundation::OverflowError);

    std::vector<std::string> lines;
    const auto world = AutoPurchaseWiring::CaptureOrSkip(
        [&]() -> AutoPurchaseWiring::World {
            (void)AutoPurchaseWiring::CaptureStock(*catalog, view, {}, {});
            return {};
        },
        [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_FALSE(world.RunningPhase) << "the run buys nothing";
    EXPECT_TRUE(world.Products.empty());
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // error text open.
    EXPECT_EQ(lines.front().rfind("[AutoPurchase] Run skipped: ", 0), 0u) << lines.front();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
