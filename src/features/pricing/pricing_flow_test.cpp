/*
 * Drives shelf pricing from the gun in the player's hand to the command sent, and back again. A
 * lane's action opens the panel through the controller, edits move a pending price, confirming
 * queues a request, and a commit applied to the replica updates labels and panel. No host runs
 * here: tests read outgoing commands with SentPrices and play the host's answer with ApplyPrice,
 * so a sent price changes nothing in the replica by itself. Prices are in cents. The last tests
 * cover the scene binding and the constructor's checks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "features/economy/client/economy_client_runtime.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/pricing/pricing_scene_binding.hpp"
#include "features/pricing/pricing_scene_controller.hpp"
#include "features/pricing/pricing_test_scene_for_tests.hpp"
#include "features/pricing/pricing_text.hpp"
#include "core/protocol/wire_codec.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {
namespace {

using Economy::Shared::ProductPriceCommitDto;
using Economy::Shared::SetProductPriceRequestDto;
namespace EconomyJson = Economy::Shared::EconomyJson;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimeTickContext;
using Testing::LaneParts;

// One device: the gameplay scene, a Ready client entry whose commands the test reads, the replica and the
// controller over two lanes (milk, bread) and an empty lane that still shows gum.
class PricingFlowTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene.Build();
        milk = scene.AddLane("LaneMilk", "product.milk");
        bread = scene.AddLane("LaneBread", "product.bread");
        gum = scene.AddLane("LaneGum", "product.gum", false);

        // The replica has to be registered before the registrations are frozen, and the entry is
        // initialized and started only after that.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        ASSERT_TRUE(entry->InitializeAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        ASSERT_TRUE(entry->StartAsync(Foundation::Threading::CancellationToken()).IsCompletedSuccessfully());
        entry->BindAuthority("host", "session.1", 1, 0, true);
        Economy::Shared::EconomySnapshotDto snapshot;
        snapshot.Balances = {{Economy::Shared::EconomyCurrencyId::Primary, 0},
                             {Economy::Shared::EconomyCurrencyId::Secondary, 0}};
        // The tests rely on these revisions: bread is confirmed at revision 1, while milk and gum
        // still have revision 0. Milk's 250 is also its market price, so its panel opens with
        // nothing to restore.
        snapshot.Prices = {{"product.bread", 400, 1}, {"product.gum", 10, 0}, {"product.milk", 250, 0}};
        auto stage = replica->Stage(EconomyJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
        runtime.SetLocalPlayerId("guest1");
        controller = std::make_unique<PricingSceneController>(
            &runtime, catalog.get(), scene.Root,
            std::vector<ShelfPricingAction*>{milk.Action, bread.Action, gum.Action});
    }

    // The controller was given raw pointers to the runtime, the catalog and the UI root, so it is
    // destroyed while they still exist.
    void TearDown() override { controller.reset(); }

    // Ticks the ClientIntent phase, then drains the command queue. Because the drain empties it, a
    // second call returns only what was sent since the first. A command that cannot be read fails
    // the test and is left out of the result.
    std::vector<SetProductPriceRequestDto> SentPrices() {
        entry->Tick(RuntimePhase::ClientIntent, RuntimeTickContext(0, 0, 0.05, 0, false, 0));
        std::vector<SetProductPriceRequestDto> sent;
        Networking::Protocol::CommandMessage message;
        while (entry->TryDequeueCommand(message)) {
            std::optional<SetProductPriceRequestDto> request;
            EXPECT_EQ(message.CommandTypeId, 220);
            EXPECT_TRUE(EconomyJson::TryRead(message.Payload, request));
            if (request) {
                sent.push_back(*request);
            }
        }
        return sent;
    }

    // Plays the host's answer: the commit goes through a registry transaction into the replica.
    // Labels and the open panel follow at once, so callers check them without stepping the engine.
    void ApplyPrice(const ProductPriceCommitDto& commit) {
        auto transaction = registry->BeginTransaction();
        transaction->Apply({312, 11, EconomyJson::Write(commit)});
        transaction->Commit();
        transaction->Dispose();
    }

    // Returns the result of the interaction, not whether the panel opened. It is also true for an
    // empty lane, where only the label is cleared, so tests check PanelOpen separately.
    bool OpenWithGun(LaneParts& lane) {
        scene.Hold(scene.PricingGun);
        return lane.Action->TryInteract(lane.Lane, scene.Slot);
    }

    // The tips shown or waiting, after a frame.
    std::vector<std::string> Tips() {
        _engine.Step(0.01);
        Ui::UiTipQueueView* tips = nullptr;
        EXPECT_TRUE(scene.Root->TryGet(tips));
        return tips ? tips->VisibleTexts() : std::vector<std::string>{};
    }

    PricingPanelView::References Refs() { return scene.Panel()->Current(); }

    // Declaration order matters, since members are built from top to bottom: the registry comes
    // before the entry that takes it, and the entry and replica come before the runtime that joins
    // them.
    Testing::PricingScene scene{_engine};
    LaneParts milk;
    LaneParts bread;
    LaneParts gum;
    std::unique_ptr<Inventory::Shared::ProductCatalog> catalog = Testing::PricingCatalog();
    std::shared_ptr<Pellowick::Client::Replication::ClientReplicaRegistry> registry =
        std::make_shared<Pellowick::Client::Replication::ClientReplicaRegistry>(
            std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<Economy::Client::EconomyReplica> replica = Economy::Client::EconomyReplica::Create();
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> entry =
        std::make_shared<Pellowick::Client::Entry::ClientEntry>("client.1", registry, registry, "catalog");
    Economy::Client::EconomyClientRuntime runtime{entry, replica};
    std::unique_ptr<PricingSceneController> controller;
    Engine::UiTestDriver driver{_engine};
};

TEST_F(PricingFlowTest, OffersPricingOnlyWithThePricingGunOnAPricedProduct) {
    EXPECT_FALSE(milk.Action->CanInteract(milk.Lane, scene.Slot));  // empty hand
    scene.Hold(scene.Box);
    EXPECT_FALSE(milk.Action->CanInteract(milk.Lane, scene.Slot));
    EXPECT_FALSE(milk.Action->TryInteract(milk.Lane, scene.Slot));
    scene.Hold(scene.PricingGun);
    EXPECT_TRUE(milk.Action->CanInteract(milk.Lane, scene.Slot));
    EXPECT_FALSE(milk.Action->CanInteract(nullptr, scene.Slot));
    // The lane stays stocked in this change and the next, so the refusal comes from the product id
    // alone.
    milk.Lane->Change("product.eggs", true);  // the catalog lacks it
    EXPECT_FALSE(milk.Action->CanInteract(milk.Lane, scene.Slot));
    milk.Lane->Change("", true);
    EXPECT_FALSE(milk.Action->CanInteract(milk.Lane, scene.Slot));
    // With no product on the lane, the name falls back to the general word for a product label.
    EXPECT_EQ(milk.Action->DisplayName(), "商品标签");
    EXPECT_FALSE(scene.PanelOpen());
}

TEST_F(PricingFlowTest, PromptsAndEmptyLanesClearTheirLabelInsteadOfOpening) {
    EXPECT_EQ(milk.Action->DisplayName(), "牛奶");
    EXPECT_EQ(milk.Action->ActionText(), "定价");
    EXPECT_EQ(milk.Action->ActionIconKey(), "price");
    // Gum's lane is empty but still labelled, so the same action offers to remove the label
    // instead of pricing the product.
    EXPECT_EQ(gum.Action->DisplayName(), "口香糖");
    EXPECT_EQ(gum.Action->ActionText(), "移除标签");
    EXPECT_EQ(gum.Action->ActionIconKey(), "remove_tag");
    EXPECT_TRUE(OpenWithGun(gum));
    EXPECT_EQ(gum.Lane->ClearLabelRequests, 1);
    EXPECT_FALSE(scene.PanelOpen());
    EXPECT_FALSE(controller->IsPricing());
}

// Uses a ShelfLaneEntity instead of the fixture's lanes, to show that the lane hands name, text,
// icon and interaction over to the pricing action on the same object while the player holds the
// gun.
TEST_F(PricingFlowTest, AShelfLaneOffersThePricingActionWhenItsOwnStockingDeclines) {
    std::shared_ptr<Inventory::Shared::ProductCatalog> products = Testing::PricingCatalog();
    auto& object = _engine.CreateObject("ShelfLane");
    auto& action = object.AddComponent<ShelfPricingAction>();
    auto& lane = object.AddComponent<Inventory::Client::ShelfLaneEntity>();
    lane.Configure("lane.0", products, Inventory::Shared::ShelfStorageType::Ambient);
    lane.ConfigureState("product.milk", 0, 12);
    action.Configure(controller.get());
    scene.Hold(scene.PricingGun);
    ASSERT_TRUE(lane.CanInteract(scene.Slot));
    EXPECT_EQ(lane.ActiveContextAction(), &action);
    EXPECT_EQ(lane.ActionText(), "移除标签");
    EXPECT_TRUE(lane.TryInteract(scene.Slot));  // an empty lane: the label goes
    EXPECT_EQ(lane.ProductId(), "");
    // Once the label is gone there is no product left to price or to unlabel, so the lane offers
    // nothing.
    EXPECT_FALSE(lane.CanInteract(scene.Slot));

    // With 3 items on the lane instead of 0, the same action switches from removing the label to
    // pricing.
    lane.ConfigureState("product.milk", 3, 12);
    ASSERT_TRUE(lane.CanInteract(scene.Slot));
    EXPECT_EQ(lane.DisplayName(), "牛奶");
    EXPECT_EQ(lane.ActionText(), "定价");
    EXPECT_EQ(lane.ActionIconKey(), "price");
    EXPECT_TRUE(lane.TryInteract(scene.Slot));
    EXPECT_TRUE(scene.PanelOpen());
    object.DestroyImmediate();  // before the controller the action was configured with
}

TEST_F(PricingFlowTest, LabelsShowUnconfirmedPricesAsPendingAndFollowPriceCommits) {
    EXPECT_EQ(milk.Label->NameText()->Text(), "牛奶");
    // The replica already holds 250 cents for milk, but at revision 0 the label says the price is
    // pending. The commit below brings revision 1, and the label then shows the new price of 320
    // cents.
    EXPECT_EQ(milk.Label->PriceText()->Text(), "待定价");
    EXPECT_EQ(bread.Label->PriceText()->Text(), "¥4.00");
    ApplyPrice({"req.1", "host", "product.milk", 250, 320, 1});
    EXPECT_EQ(milk.Label->PriceText()->Text(), "¥3.20");
    // A lane that loses its product hides its label.
    milk.Lane->Change("", false);
    EXPECT_FALSE(milk.Label->Content()->ActiveSelf());
    EXPECT_EQ(milk.Label->NameText()->Text(), "");
}

TEST_F(PricingFlowTest, OpensThePanelWithTheProductsFiguresAndHighlightsTheLane) {
    ASSERT_TRUE(OpenWithGun(milk));
    ASSERT_TRUE(scene.PanelOpen());
    EXPECT_TRUE(milk.Lane->Highlighted);
    auto r = Refs();
    EXPECT_EQ(r.ProductName->Text(), "牛奶");
    EXPECT_EQ(r.MarketPrice->Text(), "市场价  ¥2.50");
    EXPECT_EQ(r.UnitCost->Text(), "成本  ¥1.20");
    EXPECT_EQ(r.PriceInput->Text(), "2.50");
    // Profit is the pending price less the unit cost: 2.50 - 1.20 = 1.30. The colour checked next
    // is the one for a gain; a loss gets another.
    EXPECT_EQ(r.Profit->Text(), "单件利润  ¥1.30");
    EXPECT_EQ(r.Profit->Color(), Engine::Vec4(33.0f / 255.0f, 98.0f / 255.0f, 75.0f / 255.0f, 1.0f));
    EXPECT_FALSE(r.RestoreMarket->Interactable());  // at the market price

    // Opening another lane moves the highlight.
    ASSERT_TRUE(OpenWithGun(bread));
    EXPECT_FALSE(milk.Lane->Highlighted);
    EXPECT_TRUE(bread.Lane->Highlighted);
    EXPECT_EQ(Refs().ProductName->Text(), "面包");

    // The panel closes itself here, and the controller must notice: otherwise the lane would stay
    // highlighted and pricing would still count as active.
    scene.Panel()->CloseSelf();
    EXPECT_FALSE(bread.Lane->Highlighted);
    EXPECT_FALSE(controller->IsPricing());
}

TEST_F(PricingFlowTest, EditsThePendingPriceWithinTheShelfRange) {
    ASSERT_TRUE(OpenWithGun(milk));
    auto* panel = scene.Panel();
    auto r = Refs();
    struct Case {
        const char* Text;
        std::int32_t Pending;
        bool Warned;
    };
    // The cases share one panel and run in order, so each starts from the pending price the last
    // one left. 12.345 is 1234.5 cents and rounds to 1235; 0 is raised to 10; 100000 is 10,000,000
    // cents and is cut to 999999. "-5" and "12,5" are rejected and keep that 999999, so moving
    // them changes the expected values.
    const std::vector<Case> cases{
        {"12.345", 1235, false}, {"0", 10, false},       {"100000", 999999, false},
        {"-5", 999999, true},    {"12,5", 999999, true}, {"3", 300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Setting the text without notifying applies nothing. Activating and then deactivating the
        // field plays the end of an edit, and that is when the text is read.
        r.PriceInput->SetTextWithoutNotify(c.Text);
        r.PriceInput->ActivateInputField();
        r.PriceInput->DeactivateInputField();  // end of editing
        EXPECT_EQ(controller->PendingPriceCents(), c.Pending);
        EXPECT_EQ(r.PriceInput->Text(), PricingText::FormatPriceInput(c.Pending));  // reset to the pending price
    }

    // Steps of 10 cents, clamped, with the buttons' states.
    panel->Adjust(-285);
    // The last case left 300, and 300 - 285 = 15. Another step down would give 5, so it stops at
    // the minimum of 10 and the decrease button is disabled.
    EXPECT_EQ(controller->PendingPriceCents(), 15);
    EXPECT_TRUE(r.Decrease->Interactable());
    panel->Adjust(-10);
    EXPECT_EQ(controller->PendingPriceCents(), 10);
    EXPECT_FALSE(r.Decrease->Interactable());
    // At the minimum price milk sells below cost: 0.10 - 1.20 = -1.10, shown in the loss colour.
    EXPECT_EQ(r.Profit->Text(), "单件利润  ¥-1.10");
    EXPECT_EQ(r.Profit->Color(), Engine::Vec4(155.0f / 255.0f, 64.0f / 255.0f, 46.0f / 255.0f, 1.0f));
    // 999995 is within the range, but 10 more would make 1,000,005, so the step stops at 999999
    // and the increase button is disabled.
    controller->OnPriceEntered(999995);
    panel->Adjust(10);
    EXPECT_EQ(controller->PendingPriceCents(), 999999);
    EXPECT_FALSE(r.Increase->Interactable());
    controller->OnRestoreMarketRequested();
    EXPECT_EQ(controller->PendingPriceCents(), 250);
}

TEST_F(PricingFlowTest, WarnsOnUnreadableText) {
    ASSERT_TRUE(OpenWithGun(milk));
    auto r = Refs();
    r.PriceInput->SetTextWithoutNotify("abc");
    // Unreadable text leaves the pending price alone, puts that price back in the field and queues
    // one tip asking for a valid price.
    scene.Panel()->ApplyInputText();
    EXPECT_EQ(r.PriceInput->Text(), "2.50");
    EXPECT_EQ(controller->PendingPriceCents(), 250);
    EXPECT_EQ(Tips(), std::vector<std::string>{"请输入有效价格"});
}

TEST_F(PricingFlowTest, RestoresAtLeastTenCentsForATinyMarketPrice) {
    // The lane must be stocked, or the interaction would only clear the label and no panel would
    // open.
    gum.Lane->Change("product.gum", true);
    ASSERT_TRUE(OpenWithGun(gum));
    // Moves the price away from its starting 10 first, so the restore has something to change. The
    // market price is 5 cents, below the shelf minimum, and comes back as 10.
    controller->OnPriceEntered(500);
    controller->OnRestoreMarketRequested();
    EXPECT_EQ(controller->PendingPriceCents(), 10);
}

// Confirming sends a request when the price has revision 0 or differs from the current one. The
// request carries the revision the replica holds, and the panel closes whether or not anything was
// sent.
TEST_F(PricingFlowTest, ConfirmSendsTheRevisionSeenUnlessAConfirmedPriceIsUnchanged) {
    // Revision 0: the default price is sent although unchanged.
    ASSERT_TRUE(OpenWithGun(milk));
    controller->OnConfirmRequested();
    EXPECT_FALSE(scene.PanelOpen());
    EXPECT_FALSE(milk.Lane->Highlighted);
    auto sent = SentPrices();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ProductId, "product.milk");
    EXPECT_EQ(sent[0].UnitPriceCents, 250);
    EXPECT_EQ(sent[0].ExpectedRevision, 0u);
    // A request id is 32 lowercase hexadecimal digits without separators.
    EXPECT_EQ(sent[0].RequestId.size(), 32u);
    EXPECT_EQ(sent[0].RequestId.find_first_not_of("0123456789abcdef"), std::string::npos);

    // Revision 1 with an unchanged price: the panel just closes.
    ASSERT_TRUE(OpenWithGun(bread));
    controller->OnConfirmRequested();
    EXPECT_FALSE(scene.PanelOpen());
    // The earlier SentPrices call emptied the queue, so milk's request cannot show up here.
    EXPECT_TRUE(SentPrices().empty());

    // A changed price goes with revision 1.
    ASSERT_TRUE(OpenWithGun(bread));
    scene.Panel()->Adjust(10);
    controller->OnConfirmRequested();
    sent = SentPrices();
    ASSERT_EQ(sent.size(), 1u);
    // 400 + 10 = 410. Bread is still at revision 1 because no commit has been applied for it.
    EXPECT_EQ(sent[0].UnitPriceCents, 410);
    EXPECT_EQ(sent[0].ExpectedRevision, 1u);
}

TEST_F(PricingFlowTest, AnIntentTheClientRefusesKeepsThePanelOpen) {
    ASSERT_TRUE(OpenWithGun(milk));
    // Without a local player id the client turns the intent down. The panel and the pricing state
    // stay, so the player can try again, and a tip reports the failure.
    runtime.SetLocalPlayerId("");
    controller->OnConfirmRequested();
    EXPECT_TRUE(scene.PanelOpen());
    EXPECT_TRUE(controller->IsPricing());
    EXPECT_TRUE(SentPrices().empty());
    EXPECT_EQ(Tips(), std::vector<std::string>{"定价失败，请重试"});
}

TEST_F(PricingFlowTest, APriceCommitForTheActiveProductMovesThePendingPrice) {
    ASSERT_TRUE(OpenWithGun(milk));
    scene.Panel()->Adjust(50);
    // A commit for another product must not touch the edit in progress: milk stays at 250 + 50 =
    // 300.
    ApplyPrice({"req.9", "host", "product.bread", 400, 450, 2});
    EXPECT_EQ(controller->PendingPriceCents(), 300);
    // A commit for the product being priced replaces the player's unsent edit: 300 is dropped for
    // 260, in the controller and in the input field.
    ApplyPrice({"req.9", "host", "product.milk", 250, 260, 1});
    EXPECT_EQ(controller->PendingPriceCents(), 260);
    EXPECT_EQ(Refs().PriceInput->Text(), "2.60");
}

TEST_F(PricingFlowTest, RefusesToOpenUnderAnExclusiveViewOrWhenDisposed) {
    auto session = scene.Root->BeginExclusiveVisibility();
    EXPECT_FALSE(OpenWithGun(milk));
    EXPECT_FALSE(scene.PanelOpen());
    // The exclusive view ends before the controller is disposed, so the refusal below is due to
    // the disposal alone.
    session->Dispose();
    controller->Dispose();
    // After disposal Open just returns false, while RegisterAction throws. Disposal also detaches
    // the actions from the controller and clears their labels.
    EXPECT_FALSE(controller->Open("product.milk", milk.Lane));
    EXPECT_THROW(controller->RegisterAction(milk.Action), Foundation::ObjectDisposedError);
    EXPECT_EQ(milk.Action->Controller(), nullptr);
    EXPECT_EQ(milk.Label->PriceText()->Text(), "");
}

TEST_F(PricingFlowTest, RemovingTheShelfBeingPricedClosesThePanel) {
    ASSERT_TRUE(OpenWithGun(bread));
    // Milk is not the lane being priced, so taking its action away leaves the panel open.
    controller->UnregisterAction(milk.Action);
    EXPECT_TRUE(scene.PanelOpen());
    // Destroying the object must unregister its action, which ends pricing because the open panel
    // belongs to this lane.
    bread.Object->DestroyImmediate();
    EXPECT_FALSE(scene.PanelOpen());
    EXPECT_FALSE(controller->IsPricing());
    EXPECT_EQ(controller->Actions().size(), 1u);  // gum
}

TEST_F(PricingFlowTest, HoldButtonsRepeatAfterADelayAndSwallowTheReleaseClick) {
    ASSERT_TRUE(OpenWithGun(bread));
    auto r = Refs();
    // A short press adjusts once, by its click.
    ASSERT_TRUE(driver.Press(*r.Decrease));
    // 30 steps of 0.01 s make 0.30 s, short of the 0.45 s delay, so only the click on release
    // counts: 400 - 10 = 390.
    for (int i = 0; i < 30; ++i) {
        _engine.Step(0.01);
    }
    driver.Release();
    EXPECT_EQ(controller->PendingPriceCents(), 390);

    // Held for 1 s: repeats at 0.45 s, 0.70 s and 0.925 s; the release adds nothing.
    ASSERT_TRUE(driver.Press(*r.Decrease));
    for (int i = 0; i < 100; ++i) {
        _engine.Step(0.01);
    }
    // Three repeats of 10 cents take 390 to 360. If the click on release also counted, the price
    // would end at 350.
    EXPECT_EQ(controller->PendingPriceCents(), 360);
    driver.Release();
    EXPECT_EQ(controller->PendingPriceCents(), 360);
    EXPECT_FALSE(r.DecreaseHold->IsHolding());

    // Losing focus mid-press stops the repetition, and the click that follows is swallowed as well.
    ASSERT_TRUE(driver.Press(*r.Increase));
    // 0.20 s is too short for a repeat, so only the click on release could still move the price,
    // and it must not: 360 stays and does not become 370.
    for (int i = 0; i < 20; ++i) {
        _engine.Step(0.01);
    }
    _engine.App().NotifyFocus(false);
    EXPECT_FALSE(r.IncreaseHold->IsHolding());
    _engine.App().NotifyFocus(true);
    driver.Release();
    EXPECT_EQ(controller->PendingPriceCents(), 360);
}

// Lets a scene component supply the catalog when the binding is given none. It only points at the
// catalog, which the fixture owns.
class CatalogSource final : public Engine::Component, public IProductCatalogSource {
public:
    Inventory::Shared::ProductCatalog* Catalog = nullptr;
    Inventory::Shared::ProductCatalog* ProductCatalog() const override { return Catalog; }
};

TEST_F(PricingFlowTest, BindsTheSceneAndItsShelves) {
    // The fixture's controller goes first, leaving the lanes' actions to the controller that the
    // binding creates.
    controller.reset();
    const auto sceneHandle = _engine.Scenes().ActiveScene();
    PricingSceneBinding binding(sceneHandle, &runtime, catalog.get());
    ASSERT_NE(binding.Controller(), nullptr);
    EXPECT_EQ(binding.Controller()->Actions().size(), 3u);
    // The shelf holds all three lanes, so removing or adding it moves their actions together.
    // Registering null is ignored, and the count stays at 3.
    binding.UnregisterShelf(scene.Shelf);
    EXPECT_TRUE(binding.Controller()->Actions().empty());
    binding.RegisterShelf(scene.Shelf);
    binding.RegisterShelf(nullptr);
    EXPECT_EQ(binding.Controller()->Actions().size(), 3u);
    binding.Dispose();
    EXPECT_THROW(binding.RegisterShelf(scene.Shelf), Foundation::ObjectDisposedError);
    // Unregistering after disposal does nothing instead of throwing, unlike registering, so a
    // shelf may go away later than the binding.
    binding.UnregisterShelf(scene.Shelf);

    try {
        PricingSceneBinding(sceneHandle, &runtime, nullptr);
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Gameplay scene pricing requires a ProductCatalog.");
    }
    // A scene component that knows the catalog serves as its source.
    auto& source = bread.Object->AddComponent<CatalogSource>();
    source.Catalog = catalog.get();
    // The temporary binding lives until the end of this statement, long enough to count its
    // actions, and is gone before the source is destroyed.
    EXPECT_EQ(PricingSceneBinding(sceneHandle, &runtime, nullptr).Controller()->Actions().size(), 3u);
    source.DestroyImmediate();
    try {
        PricingSceneBinding(Engine::Scene(), &runtime, catalog.get());
        FAIL();
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "scene");
    }
    // This case comes last because the second root stays in the scene, and a binding made after it
    // would meet the same error.
    auto& second = _engine.CreateObject("SecondUi");
    Ui::UiSceneBuilders::BuildRoot(second);
    try {
        PricingSceneBinding(sceneHandle, &runtime, catalog.get());
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Gameplay scene contains more than one InGameUiRoot.");
    }
}

TEST_F(PricingFlowTest, ControllerChecksItsArguments) {
    // Returns the name in the ArgumentNullError, or an empty string if construction succeeds. Each
    // call below passes one null, so the name shows which check fired.
    const auto param = [&](Economy::Client::EconomyClientRuntime* c, Inventory::Shared::ProductCatalog* cat,
                           Ui::InGameUiRoot* root) {
        try {
            PricingSceneController(c, cat, root);
        } catch (const Foundation::ArgumentNullError& error) {
            return error.ParamName();
        }
        return std::string();
    };
    EXPECT_EQ(param(nullptr, catalog.get(), scene.Root), "client");
    EXPECT_EQ(param(&runtime, nullptr, scene.Root), "catalog");
    EXPECT_EQ(param(&runtime, catalog.get(), nullptr), "uiRoot");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Pricing::Client
