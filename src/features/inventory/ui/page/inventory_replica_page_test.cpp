/*
 * Runs the page behind its feed, first against a real replica and then against a fake mirror. The
 * fixture commits a test world to the replica and builds a page without a licence filter, but
 * leaves the feed to the tests. Each test creates its feed, changes the source and reads row
 * texts, the alert line or the log, without calling Present itself. That covers the whole path
 * from a commit or a new snapshot through the change notice to the labels.
 */
#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/client/inventory_world_for_tests.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/ui/page/inventory_page_feed.hpp"
#include "features/inventory/ui/page/inventory_page_templates.hpp"
#include "features/inventory/ui/page/inventory_replica_snapshot_source.hpp"
#include "features/inventory/ui/page/inventory_ui_fixture_for_tests.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {
namespace {

using Shared::Testing::Encode;

class InventoryReplicaPageTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The replica is filled before any feed exists, so the first present of a feed made on it
        // already finds a snapshot.
        auto stage = _replica->Stage(Encode(Client::Testing::TestWorld()));
        stage->Commit();
        stage->Dispose();
        _page = &BuildInventoryManagementPage(*_canvasObject, nullptr);
    }

    // Rows follow the catalog order, so row 0 is cola and row 2 is milk; `at` throws when the page
    // has no such row.
    std::string RowText(std::size_t row, std::string_view part) const {
        return _page->Rows().at(row)->Object().FindChild(part)->GetComponent<Engine::TextLabel>()->Text();
    }

    std::shared_ptr<InventoryReplica> _replica = std::make_shared<InventoryReplica>();
    InventoryManagementPageView* _page = nullptr;
};

TEST_F(InventoryReplicaPageTest, ThePageFollowsTheReplicaThroughCommitsAndSnapshots) {
    EXPECT_THROW(InventoryReplicaSnapshotSource(nullptr), Foundation::ArgumentNullError);
    auto source = std::make_shared<InventoryReplicaSnapshotSource>(_replica);
    InventoryPageFeed feed(_page, Testing::SmallCatalog(), source);
    // Cola: 10 on lanes; 20 held, 120 in column 3, 24 in column 4 and 12 on the cart.
    EXPECT_EQ(RowText(0, "Shelf"), "10 件");
    // 20 + 120 + 24 + 12 = 176: boxed units count the same whether the box is held, stacked in a
    // column or on the cart.
    EXPECT_EQ(RowText(0, "Boxes"), "176 件");
    EXPECT_EQ(RowText(2, "Status"), "尚未上架");  // milk: an empty cart box, no lane

    const auto world = Client::Testing::TestWorld();
    (void)_replica->Apply(Encode(Client::Testing::RestockCommit(world, "box.held", "lane.1", 2, "r.1")));
    // The restock moved two units from the held box to a lane, giving 10 + 2 = 12 on the shelves
    // and 176 - 2 = 174 in boxes.
    EXPECT_EQ(RowText(0, "Shelf"), "12 件");
    EXPECT_EQ(RowText(0, "Boxes"), "174 件");

    // Staging the unchanged world again replaces the replica's state as a whole, so the two
    // restocked units are gone and the shelf count returns to 10.
    auto stage = _replica->Stage(Encode(world));
    stage->Commit();
    stage->Dispose();
    EXPECT_EQ(RowText(0, "Shelf"), "10 件");
}

// The filter throws from Bind, which the page calls while presenting. Constructing the feed still
// succeeds, because the source has no snapshot at that point and the page returns before it binds
// the filter.
TEST_F(InventoryReplicaPageTest, APageThatFailsOnANoticeIsLoggedAndTheCommitStillApplies) {
    auto& filterObject = _canvasObject->CreateChild("Filter");
    struct Unconfigured final : Licenses::Client::ProductLicenseFilter {
        void Bind(std::shared_ptr<Shared::ProductCatalog>) override {
            throw Foundation::InvalidOperationError("Product license filter is not configured.");
        }
        bool Matches(std::string_view) const override { return true; }
    };
    auto& filter = filterObject.AddComponent<Unconfigured>();
    auto& page = BuildInventoryManagementPage(*_canvasObject, &filter);
    auto source = std::make_shared<Testing::FakeInventoryMirror>();
    InventoryPageFeed feed(&page, Testing::SmallCatalog(), source);
    // The notice runs Present and Bind throws, but the feed's handler catches the error, so Set
    // returns normally and the source keeps its new snapshot.
    source->Set(Client::Testing::TestWorld());
    EXPECT_NE(source->Current, nullptr);
    // One notice gives one entry, under the "Inventory" category the feed logs with.
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Exception), 1u);
    EXPECT_TRUE(_logSink->Contains("[Inventory]"));
}

// The page's alert line names the stocked products whose shelves ran low, each with what it needs; a product on no
// lane is not alerted, and the line is empty once the shelves hold enough.
TEST_F(InventoryReplicaPageTest, TheStockAlertNamesTheStockedProductsRunningLow) {
    auto source = std::make_shared<Testing::FakeInventoryMirror>();
    InventoryPageFeed feed(_page, Testing::SmallCatalog(), source);
    auto* alert = _page->Object().FindChild("StockAlert/Message");
    ASSERT_NE(alert, nullptr);
    const auto text = [&] { return alert->GetComponent<Engine::TextLabel>()->Text(); };
    // Cola has a box in stock and chips has none, so the same shortage reads "拿箱补货" for cola and
    // "需要订货" for chips.
    const auto world = [](int cola, int chips) {
        Shared::InventorySnapshotDto snapshot;
        Shared::ShelfFixtureStateDto shelf;
        shelf.ShelfEntityId = "shelf.1";
        shelf.Lanes = {Testing::Lane("lane.1", "product.cola", cola), Testing::Lane("lane.2", "product.chips", chips)};
        snapshot.Shelves.push_back(shelf);
        snapshot.Boxes = {Testing::Box("box.cola", "product.cola", 24), Testing::Box("box.milk", "product.milk", 24)};
        return snapshot;
    };
    // The cases sit on the edge of the thresholds: a count equal to the threshold is low, one unit
    // more is not.
    struct Case {
        int Cola;
        int Chips;
        const char* Alert;
    };
    // Thresholds: cola 6, chips 5; milk is boxed but on no lane.
    const Case cases[] = {{6, 5, "货架缺货：可乐（拿箱补货）、薯片（需要订货）"},
                          {7, 5, "货架缺货：薯片（需要订货）"},
                          {7, 6, ""}};
    // All cases go through the same feed in turn, so the last one also shows that an earlier alert
    // is cleared.
    for (const Case& each : cases) {
        source->Set(world(each.Cola, each.Chips));
        EXPECT_EQ(text(), each.Alert) << "cola " << each.Cola << ", chips " << each.Chips;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
