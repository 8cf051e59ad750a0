/*
 * Exercises the held-product HUD from both ends and then the inventory presenter. The fixture
 * builds a UI root with the two HUD templates, a snapshot of two players with a box each, and a
 * feed over that root. Tests change the snapshot or the input between ticks and read the result
 * back from the label that the template made, so the feed, the view and its layout are checked
 * together.
 */
#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/inventory/ui/hud/held_product_hud_feed.hpp"
#include "features/inventory/ui/hud/held_product_hud_view.hpp"
#include "features/inventory/ui/hud/inventory_ui_presenter.hpp"
#include "features/inventory/ui/page/inventory_page_templates.hpp"
#include "features/inventory/ui/page/inventory_ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {
namespace {

class HeldProductHudTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        // The base SetUp and Initialize come before the feed is made, because the feed's
        // constructor raises on a null root.
        UiRootTest::SetUp();
        Initialize({Ui::Testing::TestCatalog(),
                    std::make_shared<Ui::UiViewCatalog>(
                        "Inventory", std::vector<Ui::UiViewCatalog::Entry>{{HeldProductHudView::Template()},
                                                                           {StockAlertView::Template()}})});
        // Both players hold a box, so a lookup that ignored the player id could pick product.chips
        // with 3 units instead of product.cola with 12.
        _snapshot.CarrySlots = {{"p1", "box.1", Shared::NetworkCarryableKind::ProductBox, "product.cola", 1},
                                {"p2", "box.2", Shared::NetworkCarryableKind::ProductBox, "product.chips", 1}};
        _snapshot.Boxes = {Testing::Box("box.1", "product.cola", 12), Testing::Box("box.2", "product.chips", 3)};
        _feedHolder.emplace(_root, Testing::SmallCatalog());
    }

    // Null until the view has first been shown. A closed view may still be found, which is why
    // Shown also asks IsOpen.
    HeldProductHudView* Hud() const {
        HeldProductHudView* view = nullptr;
        _root->TryGet(view);
        return view;
    }
    bool Shown() const { return Hud() != nullptr && Hud()->IsOpen(); }
    std::string Text() const {
        return Hud()->Object().FindChild("ProductText")->GetComponent<Engine::TextLabel>()->Text();
    }
    // Points at the fixture's snapshot instead of copying it, so an edit to _snapshot is seen by
    // the next Tick.
    HeldProductHudInput Input() const { return {true, "p1", std::nullopt, &_snapshot}; }

    Shared::InventorySnapshotDto _snapshot;
    std::optional<HeldProductHudFeed> _feedHolder;
    HeldProductHudFeed& _feed() { return *_feedHolder; }
};

TEST_F(HeldProductHudTest, TextNamesTheProductAndUnitsOrTheEmptyBox) {
    auto& hud = _root->Show<HeldProductHudView>();
    // No real quantity is -1, so a first Present with 0 still counts as a change.
    EXPECT_EQ(hud.LastQuantity(), -1);
    hud.Present("可乐", 12, true);
    EXPECT_EQ(Text(), "可乐 ×12");
    hud.Present("可乐", 0, true);
    EXPECT_EQ(Text(), "可乐 · 空箱");
    // Same name and quantity, another flag: not rewritten.
    hud.Present("可乐", 0, false);
    EXPECT_EQ(Text(), "可乐 · 空箱");
    // Flyers show their count, also 0.
    hud.Present("传单", 0, false);
    EXPECT_EQ(Text(), "传单 ×0");
    EXPECT_EQ(hud.LastName(), "传单");
}

TEST_F(HeldProductHudTest, TheFeedShowsAndHidesWithWhatThePlayerHolds) {
    EXPECT_THROW(HeldProductHudFeed(nullptr, nullptr), Foundation::ArgumentNullError);
    _feed().Tick(Input());
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Text(), "可乐 ×12");

    // Box quantity drops from 12 to 0 while the slot stays the same, which selects the empty-box
    // text.
    _snapshot.Boxes[0].RemainingQuantity = 0;
    _feed().Tick(Input());
    EXPECT_EQ(Text(), "可乐 · 空箱");

    // The slot still holds box.1 here, so this also proves that flyers win over a held box.
    auto flyers = Input();
    flyers.FlyersInHand = 5;
    _feed().Tick(flyers);
    EXPECT_EQ(Text(), "传单 ×5");

    // HeldKind stays ProductBox, so the empty entity id alone has to hide the view.
    _snapshot.CarrySlots[0].HeldEntityId.clear();  // hands empty
    _feed().Tick(Input());
    EXPECT_FALSE(Shown());

    _snapshot.CarrySlots[0].HeldEntityId = "box.1";
    _feed().Tick(Input());
    EXPECT_TRUE(Shown());
    auto notReady = Input();
    notReady.ClientReady = false;
    _feed().Tick(notReady);
    EXPECT_FALSE(Shown());

    _feed().Tick(Input());
    _root->Show<Ui::Testing::PanelA>();  // blocks gameplay input
    _feed().Tick(Input());
    EXPECT_FALSE(Shown());
    // With the panel left open, the next cases would pass because of the blocked input and not
    // because of what is held.
    _root->Close<Ui::Testing::PanelA>();

    // A held tool is no product; nor is a box the mirror does not know.
    _snapshot.CarrySlots[0].HeldKind = Shared::NetworkCarryableKind::Tool;
    _feed().Tick(Input());
    EXPECT_FALSE(Shown());
    // The slot itself names a product and a quantity of 2, yet the feed takes both from the box
    // list, and that list has no box.9.
    _snapshot.CarrySlots[0] = {"p1", "box.9", Shared::NetworkCarryableKind::ProductBox, "product.cola", 2};
    _feed().Tick(Input());
    EXPECT_FALSE(Shown());
}

TEST_F(HeldProductHudTest, ThePresenterForwardsTheSummaryAndTheAlert) {
    auto& page = BuildInventoryManagementPage(*_canvasObject, nullptr);
    auto& alert = _root->Show<StockAlertView>();
    EXPECT_THROW(InventoryUiPresenter(nullptr, &alert), Foundation::ArgumentNullError);
    // Caught by hand because EXPECT_THROW cannot look at the parameter name. The page is valid, so
    // the error must come from the alert check.
    try {
        InventoryUiPresenter(&page, nullptr);
        FAIL();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "alert");
    }
    InventoryUiPresenter presenter(&page, &alert);
    presenter.PresentPage("今日补货 3 次");
    presenter.PresentAlert("可乐库存不足");
    EXPECT_EQ(page.Object().FindChild("Summary")->GetComponent<Engine::TextLabel>()->Text(), "今日补货 3 次");
    EXPECT_EQ(alert.Object().FindChild("Message")->GetComponent<Engine::TextLabel>()->Text(), "可乐库存不足");
    // An empty message has to clear the earlier alert text, not leave it standing.
    presenter.PresentAlert({});
    EXPECT_EQ(alert.Object().FindChild("Message")->GetComponent<Engine::TextLabel>()->Text(), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
