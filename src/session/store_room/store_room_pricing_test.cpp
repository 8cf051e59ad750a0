// The pricing gun in a store room: a guest's scene has the gun's action and a price label on every lane; with the
// gun in hand, using a lane opens the pricing panel, and the price set there reaches both replicas and the label.
// Price changes made back to back all land, and one the host refuses is told on screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "features/pricing/pricing_scene_controller.hpp"
#include "features/pricing/shelf_price_label_view.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"
#include "session/store_room/store_room_for_tests.hpp"
#include "session/store_room/store_room_pricing.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

using namespace Testing;
using Features::Inventory::Client::ShelfLaneEntity;
using Features::Pricing::Client::PricingPanelView;
using Features::Pricing::Client::PricingSceneController;
using Features::Pricing::Client::ShelfPriceLabelView;

// Runs a store room's host and a joined guest in one process, with only the guest bound to the
// engine scene, so panel, labels and tips show the guest's side. The tests share a player holding
// the pricing gun and two lanes, cola and juice. PriceInThePanel drives the panel as a player
// would, Settle then steps room and engine together until a condition holds, and Price, Label and
// Tips read the outcome. A typed price therefore goes through the guest to the host's authority
// and back to both replicas before it is checked.
class StoreRoomPricingTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = BuildStoreRoomScene(_engine.Scenes().ActiveScene(), Packaged());
        room = std::make_unique<Room>(directory);
        guest = &room->Join();
        room->GrantSelling();
        // The guest's id comes from its router after joining, and its three stores are told it
        // before the scene is bound to them.
        const std::string self = guest->Composition()->Router()->LocalPlayerId();
        guest->Inventory()->RefreshLocalPlayerId(self);
        guest->Economy()->RefreshLocalPlayerId(self);
        guest->Store()->RefreshLocalPlayerId(self);
        // Binding goes to the guest and not to the host, so a label changes here only through what
        // the guest knows.
        guest->BindScene(_engine, _engine.Scenes().ActiveScene(), MotionOf(*scene));
        // What a window's HUD does: the scene's UI root initialised (with the tips), the UI's input service.
        scene->UiRoot->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        input = std::make_unique<Ui::UiInputService>(scene->UiCanvas);

        // The local player holding the pricing gun.
        auto& player = _engine.CreateObject("Player");
        auto& socket = player.CreateChild("HoldSocket");
        slot = &player.AddComponent<Features::Interaction::PlayerCarrySlot>();
        slot->BindViewHoldSocket(&socket.GetTransform());
        auto* gun = &_engine.CreateObject("PricingGun").AddComponent<Features::Interaction::CarryableEntity>();
        gun->SetSceneValues("tool.pricing_gun", Features::Interaction::CarryableKind::Tool, "tool.pricing_gun", "定价枪");
        // The gun has to be in hand before a test uses a lane, because the lane offers pricing
        // only to a player who carries it.
        ASSERT_TRUE(slot->TryCarry(gun));
        // The two lanes stand on different shelves, so the test that removes the ambient shelf
        // still has juice's label to look at.
        cola = Lane("shelf.ambient.1", "lane.1");
        juice = Lane("shelf.fridge.1", "lane.1");
        ASSERT_NE(cola, nullptr);
        ASSERT_NE(juice, nullptr);
    }

    // Goes down in dependency order: the input service works on the scene's canvas, the room was
    // given the directory and is bound to the engine's scene, so the room ends before its
    // directory is deleted and the engine goes last.
    void TearDown() override {
        input.reset();
        room.reset();
        std::filesystem::remove_all(directory);
        EngineTest::TearDown();
    }

    ShelfLaneEntity* Lane(const char* shelfId, const char* laneId) const {
        auto* fixture = scene->FindShelf(shelfId);
        if (fixture == nullptr) {
            return nullptr;
        }
        for (auto* lane : fixture->Object().GetComponentsInChildren<ShelfLaneEntity>(true)) {
            if (lane->LaneId() == laneId) {
                return lane;
            }
        }
        return nullptr;
    }

    // Gives "-" when the lane has no label view or the view has no text object, which keeps a
    // missing label apart from one that is present but blank.
    static std::string Label(const ShelfLaneEntity& lane) {
        const auto* label = lane.Object().GetComponentInChildren<ShelfPriceLabelView>(true);
        return label != nullptr && label->PriceText() != nullptr ? std::string(label->PriceText()->Text()) : "-";
    }

    // A panel that exists but is closed counts as none, so comparing with null is how the tests
    // check that it closed.
    PricingPanelView* Panel() const {
        PricingPanelView* panel = nullptr;
        scene->UiRoot->TryGet(panel);
        return panel != nullptr && panel->IsOpen() ? panel : nullptr;
    }

    // The player uses the lane with the gun in hand (the lane's own action, then its context actions) and sets the
    // price in the panel as typed, then confirms.
    void PriceInThePanel(ShelfLaneEntity& lane, const std::string& typed) {
        // A fatal assertion in this helper ends the helper only; the calling test carries on with
        // its next line.
        ASSERT_TRUE(lane.TryInteract(slot));
        auto* panel = Panel();
        ASSERT_NE(panel, nullptr);
        auto refs = panel->Current();
        ASSERT_TRUE(driver.Click(*refs.PriceInput));
        // The field opens already filled, for example with the four characters of "3.50", so it is
        // emptied before typing. Eight presses cover a prefilled text of up to eight characters.
        for (int i = 0; i < 8; ++i) {
            driver.TapKey(Engine::Key::Backspace);
        }
        ASSERT_TRUE(driver.Type(*refs.PriceInput, typed));
        driver.TapKey(Engine::Key::Enter);
        ASSERT_TRUE(driver.Click(*refs.Confirm));
        // The panel closes on confirming, without waiting for the host's answer; whether the price
        // landed is checked afterwards with Settle.
        EXPECT_EQ(Panel(), nullptr);
    }

    // A price at revision 0 counts as not set, the same as no entry, and both give -1, which no
    // real price in cents equals.
    static std::int32_t Price(const StoreRoomDevice& device, const char* product) {
        const auto price = device.Economy()->Replica()->TryGetProductPrice(product);
        return price && price->Revision > 0 ? price->UnitPriceCents : -1;
    }

    bool Settle(const std::function<bool()>& done, double seconds = 20.0) {
        return room->StepUntil(
            [&] {
                // The engine takes its frame before the condition is read, so scene objects have
                // had a chance to follow what the room's step brought.
                _engine.Step(FrameSeconds);
                return done();
            },
            seconds);
    }

    // Steps the engine a little before reading, so calling it moves time forward, also when it
    // serves as a Settle condition.
    std::vector<std::string> Tips() {
        _engine.Step(0.01);
        Ui::UiTipQueueView* tips = nullptr;
        return scene->UiRoot->TryGet(tips) ? tips->VisibleTexts() : std::vector<std::string>{};
    }

    // The seed and the test's name keep tests that run side by side out of each other's saved
    // data.
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("store-room-pricing-" +
                                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<StoreScene::StoreScene> scene;
    std::unique_ptr<Room> room;
    // Owned by the room, so it is valid only until the room is reset.
    StoreRoomDevice* guest = nullptr;
    std::unique_ptr<Ui::UiInputService> input;
    Engine::UiTestDriver driver{_engine};
    Features::Interaction::PlayerCarrySlot* slot = nullptr;
    ShelfLaneEntity* cola = nullptr;
    ShelfLaneEntity* juice = nullptr;
};

TEST_F(StoreRoomPricingTest, AGuestsPanelOnALaneSetsThePriceEveryReplicaAndTheLabelShow) {
    ASSERT_NE(guest->Pricing(), nullptr);
    EXPECT_EQ(Label(*cola), "待定价");
    EXPECT_EQ(Label(*juice), "待定价");
    // The lane offers the gun's action (its prompt) once its own stocking declined.
    ASSERT_TRUE(cola->CanInteract(slot));
    EXPECT_EQ(cola->ActionText(), "定价");
    EXPECT_EQ(cola->DisplayName(), "可乐");

    ASSERT_TRUE(cola->TryInteract(slot));
    auto* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(scene->UiRoot->IsGameplayInputBlocked()) << "the window frees the mouse while the panel is up";
    const auto refs = panel->Current();
    EXPECT_EQ(refs.ProductName->Text(), "可乐");
    EXPECT_EQ(refs.MarketPrice->Text(), "市场价  ¥3.50");
    EXPECT_EQ(refs.UnitCost->Text(), "成本  ¥1.50");
    // Nobody has priced cola yet, so the field starts from the market price, written without the
    // currency sign.
    EXPECT_EQ(refs.PriceInput->Text(), "3.50");
    ASSERT_TRUE(driver.Click(*refs.Cancel));
    EXPECT_EQ(Panel(), nullptr);

    // One decimal is enough: "4.2" becomes 420 cents and the label shows it padded as ¥4.20.
    PriceInThePanel(*cola, "4.2");
    ASSERT_TRUE(Settle([&] { return Price(*room->Host, "product.cola") == 420 && Price(*guest, "product.cola") == 420; }));
    EXPECT_EQ(Label(*cola), "¥4.20");
    // Pricing cola must leave the other product's label alone.
    EXPECT_EQ(Label(*juice), "待定价");
}

// Without the economy client's queue the second change of cola went with the revision the guest's mirror showed
// (the first not back yet) and the host refused it: "Product price revision changed.".
TEST_F(StoreRoomPricingTest, PricesSetBackToBackAllLand) {
    // No Settle stands between the three changes, so the second cola price is entered while the
    // first may still be on its way.
    PriceInThePanel(*cola, "4.20");
    PriceInThePanel(*juice, "7.10");
    PriceInThePanel(*cola, "4.30");
    ASSERT_TRUE(Settle([&] {
        return Price(*room->Host, "product.cola") == 430 && Price(*guest, "product.cola") == 430 &&
               Price(*room->Host, "product.juice") == 710 && Price(*guest, "product.juice") == 710;
    }));
    // Revisions count per product: cola went to 1 with 4.20 and to 2 with 4.30, and juice's change
    // does not add to it.
    EXPECT_EQ(room->Host->Economy()->Replica()->TryGetProductPrice("product.cola")->Revision, 2u);
    EXPECT_EQ(Label(*cola), "¥4.30");
    EXPECT_EQ(Label(*juice), "¥7.10");
    EXPECT_TRUE(Tips().empty());
}

TEST_F(StoreRoomPricingTest, APriceTheHostRefusesIsToldOnScreen) {
    // The host's own player prices cola first; the guest's change, planned against the revision it saw, is refused.
    ASSERT_TRUE(room->Host->Economy()->Client()->TrySetProductPrice(Crypto::NewRandomHexId128(), "product.cola", 390));
    PriceInThePanel(*cola, "4.20");
    ASSERT_TRUE(Settle([&] { return !Tips().empty(); }));
    EXPECT_EQ(Tips(), std::vector<std::string>{std::string(PricingSceneController::PricingFailedTip)});
    // The host's first price stands in the authority itself, not only in a replica.
    EXPECT_EQ(room->Host->Economy()->Authority()->TryGetProductPrice("product.cola")->UnitPriceCents, 390);
    // After the refusal the guest's replica has to end on the host's 390 and not on the 420 it
    // asked for.
    ASSERT_TRUE(Settle([&] { return Price(*room->Host, "product.cola") == 390 && Price(*guest, "product.cola") == 390; }));
    EXPECT_EQ(Label(*cola), "¥3.90");
}

TEST_F(StoreRoomPricingTest, ShelvesPlacedLaterArePricedAndARemovedShelfClosesItsPanel) {
    auto* pricing = guest->Pricing();
    ASSERT_NE(pricing, nullptr);
    const auto before = pricing->Controller()->Actions().size();
    // A copy of a packaged shelf under a new id and position; its lanes keep their ids, which is
    // why "lane.1" is found on it below.
    auto placed = Packaged().World.Shelves.front();
    placed.ShelfEntityId = "shelf.built.1";
    placed.Position = {0.0f, 0.0f, -4.0f};
    auto* fixture = scene->AddShelf(placed);
    ASSERT_NE(fixture, nullptr);
    pricing->AddShelf(*fixture);
    pricing->AddShelf(*fixture);  // once
    // Adding the same shelf twice counts once: a shelf with three lanes would raise the number of
    // actions by 3, not 6.
    EXPECT_EQ(pricing->Controller()->Actions().size(), before + placed.Lanes.size());
    auto* lane = Lane("shelf.built.1", "lane.1");
    ASSERT_NE(lane, nullptr);
    EXPECT_NE(StoreRoomPricing::ActionOf(*lane), nullptr);
    EXPECT_EQ(Label(*lane), "待定价");

    ASSERT_TRUE(cola->TryInteract(slot));
    ASSERT_NE(Panel(), nullptr);
    // The panel is open on a lane of this very shelf, so removing the shelf has to end the pricing
    // in progress as well as the lanes' actions.
    pricing->RemoveShelf(*scene->FindShelf("shelf.ambient.1"));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_FALSE(pricing->Controller()->IsPricing());
    EXPECT_FALSE(cola->CanInteract(slot));

    pricing->Dispose();
    EXPECT_EQ(pricing->Controller(), nullptr);
    // Blank rather than "-": the label view is still on the lane after disposal, but its text has
    // been cleared.
    EXPECT_EQ(Label(*juice), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreRoom
