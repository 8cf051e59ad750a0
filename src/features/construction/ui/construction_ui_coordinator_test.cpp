// The construction screens joined to construction mode through the UI root: the management tablet's action opens
// the catalog, a card starts a preview and swaps in the placement controls, the sale takes two taps, refusals
// become tips, a player without the management right finds the catalog locked and is refused on the device, and
// leaving the mode closes every construction view.

#include "features/construction/ui/construction_ui_coordinator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/construction/mode/construction_mode_for_tests.hpp"
#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

using Mode::ConstructionModeState;
using Shared::GridPoseDto;

constexpr const char* Shelf = "buildable.shelf.ambient.basic";

// Runs the real controller and coordinator against a recording scene and a scripted gateway, so a
// test can look at the requests handed over for sending. SetUp leaves the coordinator bound and
// the mode not yet entered.
class ConstructionUiCoordinatorTest : public Pellowick::Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The three templates these tests need: both construction views and the tip queue where
        // the warnings from HandleError end up.
        Initialize({std::make_shared<Pellowick::Ui::UiViewCatalog>(
            "Construction", std::vector<Pellowick::Ui::UiViewCatalog::Entry>{
                                {ConstructionCatalogTemplate()},
                                {ConstructionPlacementTemplate()},
                                {Pellowick::Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        // One shelf already stands in the store, so SelectExisting has "shelf.a" to move or sell.
        Shared::ConstructionSnapshotDto snapshot;
        snapshot.Expansion = Shared::StoreExpansionProgress{};
        snapshot.Revision = 1;
        snapshot.Instances = {{"shelf.a", Shelf, GridPoseDto("store.main", 0, 0, 0)}};
        _replica.ApplySnapshot(&snapshot);
        _scene.Player = Mode::WorldPoint{0.0f, 0.0f, -2.0f};
        _mode = std::make_unique<Mode::ConstructionModeController>(&_scene, _catalog.get(), &_replica, &_gateway,
                                                                   nullptr, nullptr);
        _coordinator.Bind(_root, _mode.get());
        _engine.Step(0.0);
    }

    // Waiting and visible tips count alike, so the number does not depend on whether a tip has
    // come up yet; without a queue view it is 0.
    int Tips() const {
        Pellowick::Ui::UiTipQueueView* tips = nullptr;
        return _root->TryGet(tips) ? tips->PendingCount() + tips->VisibleCount() : 0;
    }

    std::shared_ptr<Shared::BuildableCatalog> _catalog = Shared::Testing::DefaultBuildableCatalog();
    Client::ConstructionReplica _replica;
    Mode::Testing::RecordingScene _scene;
    Mode::Testing::ScriptedGateway _gateway;
    // Points to members above and is pointed to by the coordinator below. Members are destroyed
    // from the bottom up, so the coordinator unbinds while the controller still exists.
    std::unique_ptr<Mode::ConstructionModeController> _mode;
    ConstructionUiCoordinator _coordinator;
};

TEST_F(ConstructionUiCoordinatorTest, TheTabletOpensTheCatalogAndACardSwapsInThePlacementControls) {
    _coordinator.HandleManagementAction("inventory");
    EXPECT_FALSE(_mode->IsActive());
    _coordinator.HandleManagementAction("construction");
    ASSERT_EQ(_mode->State(), ConstructionModeState::CatalogOpen);
    ConstructionCatalogView* catalog = _coordinator.ShownCatalog();
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(catalog->IsOpen());
    const auto& ids = catalog->ShownIds();
    const auto card = std::find(ids.begin(), ids.end(), Shelf);
    ASSERT_NE(card, ids.end());

    // Render fills the cards from 0 without gaps, so an id's index in ShownIds is also the number
    // in its card's object name.
    auto* button = catalog->Object().FindChild("CatalogPanel")->FindChild(
        "BuildableEntry" + std::to_string(card - ids.begin()));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(_driver.Click(*button->GetComponent<Engine::Button>()));
    EXPECT_EQ(_mode->State(), ConstructionModeState::PreviewNew);
    ASSERT_NE(_coordinator.ShownPlacement(), nullptr);
    EXPECT_EQ(_coordinator.ShownCatalog(), nullptr);
    EXPECT_FALSE(catalog->IsOpen());
    const auto& placement = *_coordinator.ShownPlacement();
    EXPECT_TRUE(placement.IsOpen());
    // The cancel label tells a new building from a move, and a building not yet placed offers no
    // sale.
    EXPECT_EQ(placement.Model().Current().CancelLabel, "取消建造");
    EXPECT_FALSE(placement.Model().Current().SellShown);
    // Set by ShowPlacement itself; PositionPlacement is not called in this test.
    EXPECT_GT(_mode->PlacementBottomScreenY, 0.0f);

    _mode->ExitMode();
    EXPECT_EQ(_coordinator.ShownPlacement(), nullptr);
    EXPECT_FALSE(placement.IsOpen());
    EXPECT_FALSE(catalog->IsOpen());
}

TEST_F(ConstructionUiCoordinatorTest, TheSaleTakesTwoTapsAndCancelBetweenKeepsTheBuilding) {
    _mode->EnterMode();
    ASSERT_TRUE(_mode->SelectExisting("shelf.a"));
    auto* placement = _coordinator.ShownPlacement();
    ASSERT_NE(placement, nullptr);
    ASSERT_TRUE(placement->Model().Current().SellShown);
    EXPECT_EQ(placement->Model().Current().CancelLabel, "取消移动");

    // The first tap only arms the sale: the cancel button now means keeping the building, and
    // turning and placing are off.
    placement->Sell();
    EXPECT_EQ(placement->Model().Current().CancelLabel, "保留建筑");
    EXPECT_FALSE(placement->Model().Current().TurnAndPlaceEnabled);
    placement->Cancel();
    EXPECT_EQ(_mode->State(), ConstructionModeState::PreviewMove) << "cancel while armed keeps the building";
    EXPECT_EQ(placement->Model().Current().SellLabel, "出售");
    EXPECT_TRUE(_gateway.Of<Shared::SellBuildableRequest>().empty());

    // The cancel disarmed the sale, so two more taps are needed: one arms it again, the next sends
    // the single request.
    placement->Sell();
    placement->Sell();
    const auto sales = _gateway.Of<Shared::SellBuildableRequest>();
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].InstanceId, "shelf.a");
    EXPECT_EQ(placement->Model().Current().PlaceLabel, "提交中");
}

TEST_F(ConstructionUiCoordinatorTest, WithoutTheManagementRightTheCatalogShowsTheLockAndNothingIsSent) {
    constexpr const char* Locked = "需要房主开启管理权限";
    bool manages = false;
    // Captures manages by reference: changing the local changes the answer at the next call,
    // without setting the hook again.
    _mode->MutableHooks().ManagementLockReason = [&] { return manages ? std::string() : std::string(Locked); };
    _mode->EnterMode();
    _engine.Step(0.0);
    ConstructionCatalogView* catalog = _coordinator.ShownCatalog();
    ASSERT_NE(catalog, nullptr);
    auto* panel = catalog->Object().FindChild("CatalogPanel");
    const auto card = [&](std::size_t index) { return panel->FindChild("BuildableEntry" + std::to_string(index)); };
    ASSERT_FALSE(catalog->ShownIds().empty());
    // The management lock takes the place of the size text on each shown card and switches its
    // button off.
    for (std::size_t i = 0; i < catalog->ShownIds().size(); ++i) {
        EXPECT_FALSE(card(i)->GetComponent<Engine::Button>()->Interactable()) << catalog->ShownIds()[i];
        EXPECT_EQ(card(i)->FindChild("Size")->GetComponent<Engine::TextLabel>()->Text(), Locked);
    }

    // Refused here, each with the lock as the refusal: choosing, moving, and placing once the right went away.
    std::vector<std::string> refusals;
    // Empty texts are left out, so that the list holds refusals alone and can be counted.
    auto listening = _mode->ErrorRaised().Subscribe([&](std::string_view text) {
        if (!text.empty()) {
            refusals.emplace_back(text);
        }
    });
    EXPECT_FALSE(_mode->SelectNew(Shelf));
    EXPECT_FALSE(_mode->SelectExisting("shelf.a"));
    EXPECT_EQ(_mode->State(), ConstructionModeState::CatalogOpen);
    manages = true;
    // The cards show the regained right only after this refresh. The controller asks the hook
    // itself, as the ConfirmPreview below shows: it is refused with no refresh in between.
    _coordinator.RefreshCatalogAccess();
    EXPECT_TRUE(card(0)->GetComponent<Engine::Button>()->Interactable());
    ASSERT_TRUE(_mode->SelectNew(Shelf));
    manages = false;
    _mode->ConfirmPreview();
    EXPECT_EQ(_mode->State(), ConstructionModeState::PreviewNew);
    // Three refusals in order: SelectNew, SelectExisting and ConfirmPreview, the last of them
    // keeping the preview open.
    EXPECT_EQ(refusals, std::vector<std::string>(3, Locked));
    EXPECT_TRUE(_gateway.Of<Shared::PlaceBuildableRequest>().empty());
    EXPECT_TRUE(_gateway.Of<Shared::MoveBuildableRequest>().empty());
}

TEST_F(ConstructionUiCoordinatorTest, RefusalsBecomeTipsAndABlankTextOnlyRefreshes) {
    _mode->EnterMode();
    _engine.Step(0.0);
    const int before = Tips();
    // Two spaces count as blank, so no tip is added; with only the catalog open, the placement
    // refresh returns at once.
    _mode->ErrorRaised().Raise("  ");
    EXPECT_EQ(Tips(), before);
    _mode->ErrorRaised().Raise("此处无法放置");
    EXPECT_EQ(Tips(), before + 1);
}

TEST_F(ConstructionUiCoordinatorTest, ViewsReleasedByTheUiRootAreForgotten) {
    _mode->EnterMode();
    ASSERT_NE(_coordinator.ShownCatalog(), nullptr);
    // The coordinator is not told of this release: its weak reference must read null by itself,
    // and the exit that follows must get through CloseViews with no view left.
    _root->Release();
    _engine.Step(0.0);
    EXPECT_EQ(_coordinator.ShownCatalog(), nullptr);
    _mode->ExitMode();
    EXPECT_FALSE(_mode->IsActive());
}

TEST_F(ConstructionUiCoordinatorTest, BindingTwiceOrWithoutPartsIsRefused) {
    EXPECT_THROW(_coordinator.Bind(_root, _mode.get()), Foundation::InvalidOperationError);
    // Still unbound after the first throw, which is why the second call reaches the controller
    // check and not the "already bound" one.
    ConstructionUiCoordinator other;
    EXPECT_THROW(other.Bind(nullptr, _mode.get()), Foundation::ArgumentNullError);
    EXPECT_THROW(other.Bind(_root, nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Ui
