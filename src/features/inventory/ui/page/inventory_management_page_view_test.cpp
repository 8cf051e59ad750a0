/*
 * Checks the stock rules on plain values first, then drives a built page through snapshots, filter
 * changes and clicks and reads the outcome back from its scene objects. The fixture builds a fresh
 * page for each test, with a fake licence filter, a catalog of cola, chips and milk, and a list of
 * the selection changes seen. Tests call Present with catalog, snapshot and order predicate, then
 * compare row texts, totals and the selected id. Tests that click a button step the engine after
 * Present. The last test puts the feed in front of the page and lets a fake mirror trigger the
 * presents.
 */
#include "features/inventory/ui/page/inventory_management_page_view.hpp"

#include <gtest/gtest.h>

#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/ui/page/inventory_page_feed.hpp"
#include "features/inventory/ui/page/inventory_page_templates.hpp"
#include "features/inventory/ui/page/inventory_ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {
namespace {

using Testing::Box;
using Testing::Lane;

// `path` must lead to an existing child that carries a TextLabel, since both lookups are
// dereferenced directly.
std::string TextOf(const Engine::SceneObject& root, std::string_view path) {
    return root.FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
}

// The text of a low product depends on where its units are: boxed units ask for a box, a lane
// without boxed units asks for an order, and neither means not stocked. So {0, 24, 0} gives "拿箱补货"
// although no lane holds it, and {0, 0, 2} gives "需要订货" because two lanes wait for it.
TEST(InventoryStockStatusTest, StatusFollowsShelfUnitsBoxesAndLanes) {
    struct Case {
        std::int64_t Shelf;
        std::int64_t Boxed;
        std::int32_t Lanes;
        bool Low;
        std::string_view Text;
    };
    // Threshold 6: six units on the shelf are low, seven are not.
    const Case cases[] = {
        {7, 0, 1, false, "在售充足"}, {6, 0, 1, true, "需要订货"}, {6, 1, 1, true, "拿箱补货"},
        {0, 24, 0, true, "拿箱补货"}, {0, 0, 0, true, "尚未上架"}, {0, 0, 2, true, "需要订货"},
    };
    for (const auto& c : cases) {
        const ProductStockTally tally{c.Shelf, c.Boxed, c.Lanes};
        const auto status = EvaluateStock(tally, 6, true);
        EXPECT_EQ(status.Low, c.Low) << c.Text;
        // With the last argument of EvaluateStock true, attention and low go together; the check
        // after the loop covers false.
        EXPECT_EQ(status.NeedsAttention, c.Low) << c.Text;
        EXPECT_EQ(StockStateText(StockStateOf(tally, status.Low)), c.Text);
    }
    // Zero units are low at threshold 6, yet with the last argument false the product asks for no
    // attention.
    EXPECT_FALSE(EvaluateStock({0, 0, 0}, 6, false).NeedsAttention);
    EXPECT_EQ(StockStateColor(ProductStockState::Plenty), Engine::Vec4(0.13f, 0.38f, 0.29f, 1.0f));
    // The same colour is expected further down for a low product that has boxes, so these two
    // states differ by text alone.
    EXPECT_EQ(StockStateColor(ProductStockState::NotStocked), Engine::Vec4(0.56f, 0.34f, 0.1f, 1.0f));
}

// Cola adds up over both shelves: 3 + 4 + 2 = 9 units on 3 lanes. Its boxes give 24 + 5 = 29,
// although one has a delivery column and the other is held by a player. The empty lane "b" adds to
// neither product.
TEST(InventoryStockStatusTest, TalliesSumEveryLaneAndEveryBoxWhereverItIs) {
    Shared::InventorySnapshotDto snapshot;
    snapshot.Shelves.resize(2);
    snapshot.Shelves[0].Lanes = {Lane("a", "product.cola", 3), Lane("b", "", 0), Lane("c", "product.cola", 4)};
    snapshot.Shelves[1].Lanes = {Lane("a", "product.cola", 2), Lane("b", "product.chips", 9)};
    auto stacked = Box("box.1", "product.cola", 24);
    stacked.DeliveryColumn = 3;
    auto held = Box("box.2", "product.cola", 5);
    held.HeldByPlayerId = "p1";
    snapshot.Boxes = {stacked, held, Box("box.3", "product.chips", 1)};
    const InventoryStockTallies tallies(snapshot);
    EXPECT_EQ(tallies.Of("product.cola"), (ProductStockTally{9, 29, 3}));
    EXPECT_EQ(tallies.Of("product.chips"), (ProductStockTally{9, 1, 1}));
    // Ids are matched case-sensitively, and an id found nowhere gives a zero tally instead of an
    // error.
    EXPECT_EQ(tallies.Of("product.Cola"), ProductStockTally{});
}

// Gives each test a page that has been built but not yet presented, so a test chooses its own
// first catalog, snapshot and predicate.
class InventoryPageTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The filter has to exist before the page, because the builder takes it as an argument and
        // moves it under the page root.
        auto& filterObject = _canvasObject->CreateChild("LicenseFilter");
        _filter = &filterObject.AddComponent<Testing::FakeLicenseFilter>();
        _page = &BuildInventoryManagementPage(*_canvasObject, _filter);
        _selections = _page->SelectedProductChanged().Subscribe(
            [this](const std::optional<std::string>& id) { _changes.push_back(id.value_or("<none>")); });
        _engine.Step(0.0);
    }

    // cola: 6 on a lane (low, boxes in stock); chips: 9 on a lane (fine); milk: nowhere.
    std::shared_ptr<const Shared::InventorySnapshotDto> Snapshot(int colaShelf = 6) const {
        // Boxed cola is 1200 + 34 = 1234 units, enough to show a thousands separator. `colaShelf`
        // moves cola across its threshold: 6 is low, 7 is not.
        auto snapshot = std::make_shared<Shared::InventorySnapshotDto>();
        snapshot->Shelves.resize(1);
        snapshot->Shelves[0].Lanes = {Lane("1", "product.cola", colaShelf), Lane("2", "product.chips", 9)};
        snapshot->Boxes = {Box("box.1", "product.cola", 1200), Box("box.2", "product.cola", 34)};
        return snapshot;
    }

    // Rows stay in the page when they drop out of the list, so only active ones count as listed.
    std::vector<std::string> ListedIds() const {
        std::vector<std::string> ids;
        for (auto* row : _page->Rows()) {
            if (row->Object().ActiveInHierarchy()) {
                ids.push_back(row->ProductId());
            }
        }
        return ids;
    }

    // The index counts hidden rows too, and `at` throws when the row does not exist.
    InventoryOverviewRow& Row(std::size_t index) const { return *_page->Rows().at(index); }
    Engine::SceneObject& PageObject() const { return _page->Object(); }
    NeedsStockSwitch& Switch() const {
        return *PageObject().FindChild("NeedsStockSwitch")->GetComponent<NeedsStockSwitch>();
    }

    std::shared_ptr<Shared::ProductCatalog> _catalog = Testing::SmallCatalog();
    Testing::FakeLicenseFilter* _filter = nullptr;
    InventoryManagementPageView* _page = nullptr;
    Foundation::Subscription _selections;
    std::vector<std::string> _changes;
};

TEST_F(InventoryPageTest, ListsEveryProductInCatalogOrderWithCountsStatusAndTotals) {
    _page->Present(_catalog, Snapshot(), {});
    // One Present binds the filter once, to the very catalog object it was given.
    EXPECT_EQ(_filter->Binds, 1);
    EXPECT_EQ(_filter->Bound, _catalog);
    ASSERT_EQ(ListedIds(), (std::vector<std::string>{"product.cola", "product.chips", "product.milk"}));
    const auto& cola = Row(0).Object();
    EXPECT_EQ(TextOf(cola, "Name"), "可乐");
    EXPECT_EQ(TextOf(cola, "Shelf"), "6 件");
    EXPECT_EQ(TextOf(cola, "Boxes"), "1234 件");
    EXPECT_EQ(TextOf(cola, "Status"), "拿箱补货");
    EXPECT_EQ(cola.FindChild("Status")->GetComponent<Engine::TextLabel>()->Color(),
              Engine::Vec4(0.56f, 0.34f, 0.1f, 1.0f));
    EXPECT_FALSE(cola.FindChild("Icon")->GetComponent<Engine::Image>()->Enabled());  // no icon bound
    EXPECT_EQ(TextOf(Row(1).Object(), "Status"), "在售充足");
    EXPECT_EQ(TextOf(Row(2).Object(), "Status"), "尚未上架");

    // The shelves hold 6 + 9 = 15 units and the boxes 1200 + 34 = 1234. Two products need
    // attention: cola, low at 6, and milk, which has no units at all; chips at 9 is fine.
    EXPECT_EQ(TextOf(PageObject(), "Summary"), "货架在售  15 件     /     箱内待上架  1234 件     /     需关注  2 种");
    EXPECT_EQ(TextOf(PageObject(), "ShelfTotal"), "15");
    // The total groups its thousands, while the row and the summary line show the same number
    // without a separator.
    EXPECT_EQ(TextOf(PageObject(), "BoxTotal"), "1,234");
    EXPECT_EQ(TextOf(PageObject(), "AttentionTotal"), "2");
    EXPECT_FALSE(PageObject().FindChild("EmptyList")->ActiveSelf());
    // The first listed product is selected.
    EXPECT_EQ(_page->SelectedProductId(), "product.cola");
    EXPECT_EQ(_changes, (std::vector<std::string>{"product.cola"}));
}

// A null catalog or a null snapshot ends Present before it binds the filter, makes rows or writes
// the summary. The feed depends on this, since it also presents while its source has no snapshot
// yet.
TEST_F(InventoryPageTest, MissingTemplateInputsDoNothing) {
    _page->Present(nullptr, Snapshot(), {});
    _page->Present(_catalog, nullptr, {});
    EXPECT_TRUE(_page->Rows().empty());
    EXPECT_EQ(_filter->Binds, 0);
    EXPECT_EQ(TextOf(PageObject(), "Summary"), "");
}

// Cola is low but cannot be ordered, so the attention total drops from 2 to 1 and only milk is
// left in it. The row status follows stock alone and stays "拿箱补货".
TEST_F(InventoryPageTest, AProductThatCannotBeOrderedIsNotCountedAndIsHiddenBySwitchButKeepsItsLowStatus) {
    const auto canOrder = [](std::string_view id) { return id != "product.cola"; };
    _page->Present(_catalog, Snapshot(), canOrder);
    EXPECT_EQ(TextOf(PageObject(), "AttentionTotal"), "1");
    EXPECT_EQ(TextOf(Row(0).Object(), "Status"), "拿箱补货");

    _engine.Step(0.0);  // lays the rows out
    EXPECT_TRUE(_driver.Click(*PageObject().FindChild("NeedsStockSwitch")->GetComponent<Engine::Button>()));
    EXPECT_TRUE(Switch().IsOn());
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"product.milk"}));
    // Totals still cover every product.
    EXPECT_EQ(TextOf(PageObject(), "ShelfTotal"), "15");
    // The selected product left the list: the first listed one is selected.
    EXPECT_EQ(_page->SelectedProductId(), "product.milk");
    EXPECT_EQ(_changes, (std::vector<std::string>{"product.cola", "product.milk"}));
    // The switch is redrawn on.
    EXPECT_EQ(Switch().SwitchGraphic()->Color(), InventoryManagementPageView::SwitchOnColor);
    // The knob is moved by its anchors, not by an offset: x is 0.76 when on and 0.24 when off, and
    // the anchored position stays zero.
    auto* knob = PageObject().FindChild("NeedsStockSwitch/Knob")->GetComponent<Engine::RectTransform>();
    EXPECT_EQ(knob->AnchorMin(), Engine::Vec2(0.76f, 0.5f));
    EXPECT_EQ(knob->AnchoredPosition(), Engine::Vec2(0.0f));

    // Switching off lists cola again but does not give it back the selection, because milk is
    // still in the list.
    EXPECT_TRUE(_driver.Click(*PageObject().FindChild("NeedsStockSwitch")->GetComponent<Engine::Button>()));
    EXPECT_EQ(ListedIds().size(), 3u);
    EXPECT_EQ(Switch().SwitchGraphic()->Color(), InventoryManagementPageView::SwitchOffColor);
    EXPECT_EQ(knob->AnchorMax(), Engine::Vec2(0.24f, 0.5f));
    EXPECT_EQ(_page->SelectedProductId(), "product.milk");  // still listed: kept
}

// At 24 units each no product is low, so the switch hides all three rows. Present had already
// selected cola, which is why the change list holds cola first and then the cleared selection.
TEST_F(InventoryPageTest, WithNothingListedTheSelectionBecomesNoneAndTheEmptyTextShows) {
    auto snapshot = std::make_shared<Shared::InventorySnapshotDto>();
    snapshot->Shelves.resize(1);
    snapshot->Shelves[0].Lanes = {Lane("1", "product.cola", 24), Lane("2", "product.chips", 24),
                                  Lane("3", "product.milk", 24)};
    _page->Present(_catalog, snapshot, {});
    Switch().SetIsOn(true);
    EXPECT_TRUE(ListedIds().empty());
    EXPECT_EQ(_page->ListedCount(), 0);
    EXPECT_FALSE(_page->SelectedProductId().has_value());
    EXPECT_EQ(_changes, (std::vector<std::string>{"product.cola", "<none>"}));
    EXPECT_TRUE(PageObject().FindChild("EmptyList")->ActiveSelf());
}

TEST_F(InventoryPageTest, LicenceFilterHidesRowsButNotTotalsAndScrollsTheListToTheTop) {
    _page->Present(_catalog, Snapshot(), {});
    _engine.Step(0.0);
    auto* content = PageObject().FindChild("ProductList/Content")->GetComponent<Engine::RectTransform>();
    // Read after the step that lays the page out, as the resting position the list must return to.
    const Engine::Vec2 top = content->AnchoredPosition();
    content->SetAnchoredPosition(top + Engine::Vec2(0.0f, 200.0f));  // scrolled down
    // Only the rows and the selection follow the filter. With chips alone allowed, the box total
    // still counts cola's 1234 units and both cola and milk still need attention.
    _filter->Allow(std::set<std::string>{"product.chips"});
    EXPECT_EQ(ListedIds(), (std::vector<std::string>{"product.chips"}));
    EXPECT_EQ(TextOf(PageObject(), "BoxTotal"), "1,234");
    EXPECT_EQ(TextOf(PageObject(), "AttentionTotal"), "2");
    EXPECT_EQ(content->AnchoredPosition(), top);
    EXPECT_EQ(_page->SelectedProductId(), "product.chips");
    // Rows are reused: the list never shrinks, hidden rows are inactive.
    EXPECT_EQ(_page->Rows().size(), 3u);
    // No set at all means no restriction, so all three products are listed again.
    _filter->Allow(std::nullopt);
    EXPECT_EQ(_page->Rows().size(), 3u);
    EXPECT_EQ(ListedIds().size(), 3u);
}

TEST_F(InventoryPageTest, ClickingARowSelectsItAndMarksOnlyThatRow) {
    _page->Present(_catalog, Snapshot(), {});
    _engine.Step(0.0);
    // Asserted, not just expected, because the remaining checks make no sense unless the click
    // landed.
    ASSERT_TRUE(_driver.Click(*Row(1).Object().FindChild("Select")->GetComponent<Engine::Button>()));
    EXPECT_EQ(_page->SelectedProductId(), "product.chips");
    // The selection colour sits on the target graphic of the select button, which serves as the
    // row background.
    auto colour = [&](std::size_t row) {
        return Row(row).Object().FindChild("Select")->GetComponent<Engine::Button>()->TargetGraphic()->Color();
    };
    EXPECT_EQ(colour(1), InventoryOverviewRow::SelectedColor);
    EXPECT_EQ(colour(0), InventoryOverviewRow::UnselectedColor);
    EXPECT_EQ(colour(2), InventoryOverviewRow::UnselectedColor);

    // The same id, an id no row carries: nothing.
    _page->SelectProduct(std::string("product.chips"));
    _page->SelectProduct(std::string("product.unknown"));
    // Two entries after one automatic selection, one click and two further calls: neither a
    // repeated id nor an unknown one raises a change.
    EXPECT_EQ(_changes, (std::vector<std::string>{"product.cola", "product.chips"}));
    // Presenting again keeps a listed selection.
    _page->Present(_catalog, Snapshot(7), {});
    EXPECT_EQ(_page->SelectedProductId(), "product.chips");
    EXPECT_EQ(colour(1), InventoryOverviewRow::SelectedColor);
    // The selection was kept while the row was filled afresh: seven units are above cola's
    // threshold of 6.
    EXPECT_EQ(TextOf(Row(0).Object(), "Status"), "在售充足");
}

// The predicate is set while no row exists, so the page must keep it and apply it to rows made
// later. Setting an empty one afterwards must clear the marker on rows already there.
TEST_F(InventoryPageTest, AutomaticMarkersFollowThePredicateAndNewRows) {
    _page->SetAutomaticMarkers([](std::string_view id) { return id == "product.milk"; });
    _page->Present(_catalog, Snapshot(), {});
    auto automatic = [&](std::size_t row) { return Row(row).Object().FindChild("AutomaticIcon")->ActiveSelf(); };
    EXPECT_FALSE(automatic(0));
    EXPECT_TRUE(automatic(2));
    _page->SetAutomaticMarkers({});
    EXPECT_FALSE(automatic(2));
}

TEST_F(InventoryPageTest, TheFeedPresentsAtOnceAndOnEveryChangeNotice) {
    auto mirror = std::make_shared<Testing::FakeInventoryMirror>();
    EXPECT_THROW(InventoryPageFeed(nullptr, _catalog, mirror), Foundation::ArgumentNullError);
    // Constructing the feed presents at once, but the mirror holds no snapshot yet, so the page
    // stays without rows.
    InventoryPageFeed feed(_page, _catalog, mirror);
    EXPECT_TRUE(_page->Rows().empty());  // no snapshot yet
    mirror->Set(*Snapshot());
    EXPECT_EQ(TextOf(Row(0).Object(), "Shelf"), "6 件");
    // No call to the page or the feed here: the change notice alone must carry the new count to
    // the labels.
    mirror->Set(*Snapshot(20));
    EXPECT_EQ(TextOf(Row(0).Object(), "Shelf"), "20 件");
    EXPECT_EQ(TextOf(Row(0).Object(), "Status"), "在售充足");
    // With cola at 20 units only milk is left needing attention.
    EXPECT_EQ(TextOf(PageObject(), "AttentionTotal"), "1");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
