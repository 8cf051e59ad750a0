/*
 * Builds the objects a pricing test acts on, without creating a pricing controller. Build comes
 * first, since AddLane parents its objects to Shelf and Hold works on Slot, and both are null
 * until then. AddLane may be called repeatedly to hang further lanes under the one shelf. Tests
 * steer a lane through its FakeShelfLane and read the panel back through Panel and PanelOpen.
 */
#pragma once

// What the pricing tests share: a three-product catalog, a fake shelf lane,
// and a gameplay scene with a UI root (the pricing panel and the tip view),
// shelf lanes with pricing actions and labels, and a carry slot that can hold
// the pricing gun or a product box.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/inventory/shared/catalogs_for_tests.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "features/pricing/shelf_lane.hpp"
#include "features/pricing/shelf_price_label_view.hpp"
#include "features/pricing/shelf_pricing_action.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client::Testing {

// milk (cost 120, market 250), bread (200, 400), gum (2, 5), in that order.
inline std::unique_ptr<Inventory::Shared::ProductCatalog> PricingCatalog() {
    // Only id, name, cost and market price vary; every other column is the same for all rows. The
    // texts go into the JSON unescaped, so a quote or backslash in a name would break the table.
    const auto row = [](const char* id, const char* name, int cost, int market) {
        return std::string("{\"ProductId\":\"") + id + "\",\"DisplayName\":\"" + name +
               "\",\"Category\":0,\"ShelfStorageType\":0,\"Positioning\":1,\"UnitsPerBox\":12,\"UnitCostCents\":" +
               std::to_string(cost) + ",\"MarketPriceCents\":" + std::to_string(market) +
               ",\"ShelfCapacity\":12,\"LowStockThreshold\":3,\"DemandWeight\":5,\"UnlockTier\":0,"
               "\"ConsumptionGroup\":0}";
    };
    // Gum's market price of 5 cents lies below the 10-cent minimum of a shelf price, which lets a
    // test reach the clamping.
    const std::string table = "{\"schemaVersion\":1,\"rows\":[" + row("product.milk", "牛奶", 120, 250) + "," +
                              row("product.bread", "面包", 200, 400) + "," + row("product.gum", "口香糖", 2, 5) + "]}";
    return Inventory::Shared::Testing::ProductCatalogForTests(table);
}

// A lane whose state is plain public fields. Writing Product or Units directly raises no event;
// Change is the way to alter them and tell listeners.
class FakeShelfLane final : public Engine::Component, public IShelfLane {
public:
    std::string Product;
    bool Units = true;
    std::shared_ptr<const Engine::Sprite> IconSprite;
    bool Highlighted = false;
    int ClearLabelRequests = 0;

    std::string ProductId() const override { return Product; }
    bool HasUnits() const override { return Units; }
    std::shared_ptr<const Engine::Sprite> ProductIcon() const override { return IconSprite; }
    Foundation::Event<>& StateChanged() override { return _stateChanged; }
    // Only counts the request and reports success. Product and Units keep their values, so a test
    // checks the counter rather than a cleared lane.
    bool TryClearLabel() override {
        ++ClearLabelRequests;
        return true;
    }
    void SetPricingHighlighted(bool highlighted) override { Highlighted = highlighted; }

    void Change(std::string product, bool units) {
        Product = std::move(product);
        Units = units;
        // Raised after both fields are set, so a listener never sees the new product with the old
        // unit state.
        _stateChanged.Raise();
    }

private:
    Foundation::Event<> _stateChanged;
};

// Plain pointers to the pieces of one lane; the struct does not own or delete them.
struct LaneParts {
    Engine::SceneObject* Object = nullptr;
    FakeShelfLane* Lane = nullptr;
    ShelfPricingAction* Action = nullptr;
    ShelfPriceLabelView* Label = nullptr;
};

// The tip queue is included beside the panel because the controller reports failures through the
// root's Notify. The full-screen view on the modal layer is there for tests that need another view
// up.
inline std::shared_ptr<const Ui::UiViewCatalog> PricingViewCatalog() {
    return std::make_shared<Ui::UiViewCatalog>(
        "Pricing", std::vector<Ui::UiViewCatalog::Entry>{
                       {PricingPanelView::Template()},
                       {Ui::Testing::CountingTemplate<Ui::Testing::FullScreenView>("FullScreen", Ui::UiLayer::Modal)},
                       {Ui::UiSceneBuilders::TipQueueViewTemplate()}});
}

// The gameplay scene on one engine; call Build() in SetUp after the engine started.
class PricingScene {
public:
    // Only stores the engine, which must outlive this object. The scene pointers stay null until
    // Build.
    explicit PricingScene(Engine::EngineInstance& engine) : _engine(engine) {}

    void Build() {
        UiObject = &_engine.CreateObject("UI");
        Root = &Ui::UiSceneBuilders::BuildRoot(*UiObject);
        Input = std::make_unique<Ui::UiInputService>(UiObject);
        auto& binding = UiObject->AddComponent<Ui::InGameUiSceneBinding>();
        // The catalogs are set before Bind, so the binding already knows the view templates when
        // it is bound. Bind receives the address of this object's Audio member.
        binding.SetCatalogs({PricingViewCatalog()});
        binding.Bind(&Audio);

        Shelf = &_engine.CreateObject("Shelf");
        auto& player = _engine.CreateObject("Player");
        auto& socket = _engine.CreateObject("HoldSocket");
        socket.GetTransform().SetParent(&player.GetTransform());
        Slot = &player.AddComponent<Interaction::PlayerCarrySlot>();
        Slot->BindViewHoldSocket(&socket.GetTransform());
        PricingGun = &_engine.CreateObject("PricingGun").AddComponent<Interaction::CarryableEntity>();
        PricingGun->SetSceneValues("tool.pricing_gun", Interaction::CarryableKind::Tool, "tool.pricing_gun", "定价枪");
        // The box refers to product.milk, the first row of PricingCatalog, so a lookup of its
        // product in that catalog succeeds.
        Box = &_engine.CreateObject("Box").AddComponent<Interaction::CarryableEntity>();
        Box->SetSceneValues("box.1", Interaction::CarryableKind::ProductBox, "product.milk", "牛奶箱");
    }

    LaneParts AddLane(const std::string& name, const std::string& productId, bool units = true) {
        LaneParts parts;
        parts.Object = &_engine.CreateObject(name);
        // Every lane hangs under Shelf, so one RegisterShelf or UnregisterShelf call with Shelf
        // reaches the actions of all lanes.
        parts.Object->GetTransform().SetParent(&Shelf->GetTransform());
        parts.Lane = &parts.Object->AddComponent<FakeShelfLane>();
        // Set directly rather than through Change, so adding a lane raises no StateChanged.
        parts.Lane->Product = productId;
        parts.Lane->Units = units;
        auto& labelObject = _engine.CreateObject("Label");
        labelObject.GetTransform().SetParent(&parts.Object->GetTransform());
        parts.Label = &labelObject.AddComponent<ShelfPriceLabelView>();
        auto& content = _engine.CreateObject("Content");
        content.GetTransform().SetParent(&labelObject.GetTransform());
        auto& nameText = content.AddComponent<Engine::TextLabel>();
        auto& priceObject = _engine.CreateObject("Price");
        priceObject.GetTransform().SetParent(&content.GetTransform());
        auto& priceText = priceObject.AddComponent<Engine::TextLabel>();
        parts.Label->SetReferences(&content, &nameText, &priceText, nullptr, nullptr);
        // Added last, when the lane component and the wired label are already in place under the
        // same object. It is not tied to any controller yet; registering it there does that.
        parts.Action = &parts.Object->AddComponent<ShelfPricingAction>();
        return parts;
    }

    // Swaps what the player carries: a held entity is dropped first, then the new one is taken.
    // Null just empties the hand. A failed ASSERT_TRUE leaves only this function, so the calling
    // test runs on.
    void Hold(Interaction::CarryableEntity* entity) {
        if (Slot->HasHeldEntity()) {
            ASSERT_TRUE(Slot->TryDropHeld(Engine::Vec3(0.0f), Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f)));
        }
        if (entity) {
            ASSERT_TRUE(Slot->TryCarry(entity));
        }
    }

    // Stays null when the root has no panel to give. A panel can also exist while closed, which is
    // why PanelOpen asks both.
    PricingPanelView* Panel() const {
        PricingPanelView* panel = nullptr;
        Root->TryGet(panel);
        return panel;
    }
    bool PanelOpen() const { return Panel() && Panel()->IsOpen(); }

    Engine::SceneObject* UiObject = nullptr;
    Ui::InGameUiRoot* Root = nullptr;
    std::unique_ptr<Ui::UiInputService> Input;
    Ui::Testing::RecordingAudio Audio;
    Engine::SceneObject* Shelf = nullptr;
    Interaction::PlayerCarrySlot* Slot = nullptr;
    Interaction::CarryableEntity* PricingGun = nullptr;
    Interaction::CarryableEntity* Box = nullptr;

private:
    Engine::EngineInstance& _engine;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client::Testing
