/*
 * Drives a shelf lane the way a player would, through a carry slot holding a box, a tool or
 * nothing, and checks what the lane offers, what a click moves and what it refuses. The offline
 * tests expect the lane and the box to change at once. The online ones attach a scripted runtime
 * and look at the requests it recorded instead, since the lane's committed state stays put until a
 * record arrives. Clicks are limited by a cooldown, so a test that clicks the same lane again
 * calls Wait first unless it wants the refusal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/inventory/shelves/shelves_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

using Testing::FakeProductBox;
using Testing::ShelfSceneTest;

// A context action that accepts while the player holds a tool.
class ToolAction final : public Engine::Component, public IShelfLaneContextAction, public Interaction::IInteractionIconAction {
public:
    std::string Name = "工具";
    // Switched off to make the action refuse while the tool stays in the hand, so that the lane
    // has to move on to its next action.
    bool Accepts = true;
    int Runs = 0;
    IShelfLane* LastLane = nullptr;

    bool CanInteract(IShelfLane*, Interaction::PlayerCarrySlot* carrySlot) override {
        // The order matters: the slot and its held entity are checked before the kind is read, so
        // a null slot or empty hands simply refuse.
        return Accepts && carrySlot != nullptr && carrySlot->HasHeldEntity() &&
               carrySlot->HeldEntity()->Kind() == Interaction::CarryableKind::Tool;
    }
    bool TryInteract(IShelfLane* lane, Interaction::PlayerCarrySlot*) override {
        // Acceptance is not tested again here, so Runs counts how often the lane chose this
        // action.
        ++Runs;
        LastLane = lane;
        return true;
    }
    std::string DisplayName() const override { return Name; }
    std::string ActionText() const override { return Name + "操作"; }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "tool_" + Name; }
};

class ShelfLaneInteractionTest : public ShelfSceneTest {
protected:
    // The shelf id is the same on each call, so a test that builds several lanes destroys the
    // previous shelf first.
    ShelfLaneEntity& Lane(const std::string& definition = "shelf.ambient.basic") {
        return LaneOf(BuildShelf("shelf.x", definition));
    }
    Interaction::CarryableEntity& Tool() {
        auto& tool = _engine.CreateObject("Tool").AddComponent<Interaction::CarryableEntity>();
        tool.SetSceneValues("tool.1", Interaction::CarryableKind::Tool, "tool.pricing_gun", "定价枪");
        return tool;
    }
};

// Runs one click per case against a fresh shelf and box. A click moves a single unit: with 19
// units on the lane and 12 in the box it ends at 20 and 11. A refused click must leave both counts
// as they were.
TEST_F(ShelfLaneInteractionTest, StocksFromTheHeldBoxOnlyWhenTheBoxFitsTheLane) {
    struct Case {
        const char* Name;
        const char* Shelf;
        const char* LaneProduct;
        int LaneUnits;
        const char* BoxProduct;
        int BoxUnits;
        bool Stocks;
        bool Relabel;
        int ExpectedLane;
    };
    // Relabel is true just where the lane still names another product but has no units left. With
    // 2 units of water the same cola box is refused, because a lane holds one product at a time.
    const Case cases[] = {
        {"same product", "shelf.ambient.basic", "product.cola", 19, "product.cola", 12, true, false, 20},
        {"unlabelled lane", "shelf.ambient.basic", "", 0, "product.cola", 12, true, false, 1},
        {"relabel an empty lane", "shelf.ambient.basic", "product.water", 0, "product.cola", 12, true, true, 1},
        {"lane holds another product", "shelf.ambient.basic", "product.water", 2, "product.cola", 12, false, false, 2},
        {"full lane", "shelf.ambient.basic", "product.cola", 24, "product.cola", 12, false, false, 24},
        {"empty box", "shelf.ambient.basic", "product.cola", 3, "product.cola", 0, false, false, 3},
        {"frozen product on an ambient shelf", "shelf.ambient.basic", "", 0, "product.icecream", 12, false, false, 0},
        {"product the definition does not allow", "shelf.ambient.produce", "", 0, "product.cola", 12, false, false, 0},
        {"allowed produce", "shelf.ambient.produce", "", 0, "product.apple", 12, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& lane = Lane(c.Shelf);
        // A case without a lane product skips this and keeps the lane unlabelled, as it was built.
        if (*c.LaneProduct != '\0') {
            lane.ConfigureState(c.LaneProduct, c.LaneUnits, Product(c.LaneProduct)->ShelfCapacity());
        }
        auto& box = MakeBox("box.x", c.BoxProduct, c.BoxUnits);
        Hold(&box);
        // Asked before the texts are read, and the texts before the click: a successful relabel
        // gives the lane the box's product, so afterwards the same box would count as plain
        // stocking.
        EXPECT_EQ(lane.CanInteract(Slot), c.Stocks);
        if (c.Stocks) {
            EXPECT_EQ(lane.ActionText(), c.Relabel ? "换品" : "上架");
            EXPECT_EQ(lane.ActionIconKey(), c.Relabel ? "swap_tag" : "insert");
            // A relabelling click does not repeat while the button is held, so the product of a
            // lane is changed by a deliberate press.
            EXPECT_EQ(lane.CanRepeat(), !c.Relabel);
        }
        EXPECT_EQ(lane.TryInteract(Slot), c.Stocks);
        EXPECT_EQ(lane.Quantity(), c.ExpectedLane);
        EXPECT_EQ(box.Remaining, c.Stocks ? c.BoxUnits - 1 : c.BoxUnits);
        if (c.Stocks) {
            EXPECT_EQ(lane.ProductId(), c.BoxProduct);
            EXPECT_EQ(box.BoxPresentation->Detached, 1);
        }
        // The slot lets go of the box before it is destroyed. The lane's parent is destroyed
        // rather than the lane alone, which removes the shelf and frees its id for the next case.
        Hold(nullptr);
        lane.Object().GetTransform().Parent()->Object().DestroyImmediate();
        box.Object().DestroyImmediate();
    }
}

// Follows the count through the cooldown: the first click makes 20, the next two come too early,
// four of the six spaced clicks fill the lane to 24 and the remaining two find no room. That is
// five units in total, so the box drops from 12 to 7 and five changes are raised; refused clicks
// raise none.
TEST_F(ShelfLaneInteractionTest, ClicksFasterThanTheCooldownAreIgnored) {
    auto& lane = Lane();
    lane.ConfigureState("product.cola", 19, 24);  // free room 5
    auto& box = MakeBox("box.1", "product.cola", 12);
    Hold(&box);
    int changes = 0;
    auto subscription = lane.StateChanged().Subscribe([&] { ++changes; });
    EXPECT_TRUE(lane.TryInteract(Slot));
    EXPECT_FALSE(lane.TryInteract(Slot));  // within 0.22 s
    _engine.Step(0.1);
    EXPECT_FALSE(lane.TryInteract(Slot));
    for (int i = 0; i < 6; ++i) {
        Wait();
        lane.TryInteract(Slot);
    }
    EXPECT_EQ(lane.Quantity(), 24);
    EXPECT_EQ(box.Remaining, 7);
    EXPECT_EQ(changes, 5);
    EXPECT_FLOAT_EQ(lane.RepeatIntervalSeconds(), 0.22f);
    EXPECT_FLOAT_EQ(lane.RepeatDelaySeconds(), 0.35f);
    // The lane is full, so no work remains although the box still has 7 units.
    EXPECT_EQ(lane.GetRemainingRepeatWork(Slot), 0);
}

TEST_F(ShelfLaneInteractionTest, StocksFromTheDrivenCartOnlyForALabelledLane) {
    auto& lane = Lane();
    auto& cartBox = MakeBox("box.cart", "product.cola", 12);
    // The cart is asked by product id, so a lane without a label has nothing to ask for. A held
    // box can label such a lane, a cart cannot.
    lane.CartStockingBox = [&](std::string_view productId) -> IProductBoxEntity* {
        return productId == "product.cola" ? &cartBox : nullptr;
    };
    EXPECT_FALSE(lane.CanInteract(Slot));  // unlabelled
    lane.ConfigureState("product.cola", 0, 24);
    EXPECT_TRUE(lane.CanInteract(Slot));
    // The smaller of the box's 12 units and the free room of 24.
    EXPECT_EQ(lane.GetRemainingRepeatWork(Slot), 12);
    EXPECT_TRUE(lane.TryInteract(Slot));
    EXPECT_EQ(lane.Quantity(), 1);
    EXPECT_EQ(cartBox.Remaining, 11);
    // The cart's box is still available here; a missing carry slot is enough to refuse.
    EXPECT_FALSE(lane.CanInteract(nullptr));
}

// Actions are tried in the order they were added, and the first that accepts becomes the active
// one. While it is active it supplies the name, text and icon and turns repeating off; without one
// the lane shows its own product and stocking text.
TEST_F(ShelfLaneInteractionTest, OffersContextActionsAfterStockingInOrder) {
    auto& lane = Lane();
    lane.ConfigureState("product.water", 3, 24);
    auto& first = lane.Object().AddComponent<ToolAction>();
    first.Name = "甲";
    auto& second = lane.Object().AddComponent<ToolAction>();
    second.Name = "乙";
    lane.AddContextAction(&first);
    lane.AddContextAction(&second);
    lane.AddContextAction(&first);  // once
    EXPECT_EQ(lane.ContextActions(), (std::vector<IShelfLaneContextAction*>{&first, &second}));

    EXPECT_FALSE(lane.CanInteract(Slot));  // empty hands
    EXPECT_EQ(lane.DisplayName(), Product("product.water")->DisplayName());
    EXPECT_EQ(lane.ActionText(), "上架");

    auto& tool = Tool();
    ASSERT_TRUE(Slot->TryCarry(&tool));
    auto* target = lane.Object().GetComponent<Interaction::InteractionTarget>();
    ASSERT_EQ(target->Action(), &lane);
    // This call selects the active action, which the checks below then read.
    EXPECT_TRUE(target->CanInteract(Slot));
    EXPECT_EQ(lane.ActiveContextAction(), &first);
    EXPECT_EQ(lane.DisplayName(), "甲");
    EXPECT_EQ(lane.ActionText(), "甲操作");
    EXPECT_EQ(lane.ActionIconKey(), "tool_甲");
    EXPECT_FALSE(lane.CanRepeat());
    EXPECT_FALSE(lane.KeepSelectionAfterPrimaryAction());
    EXPECT_EQ(lane.GetRemainingRepeatWork(Slot), 0);
    EXPECT_TRUE(target->TryInteract(Slot));
    EXPECT_EQ(first.Runs, 1);
    // The cast picks the lane's IShelfLane base, the pointer type the action was given.
    EXPECT_EQ(first.LastLane, static_cast<IShelfLane*>(&lane));

    first.Accepts = false;
    // No CanInteract comes in between, so the click itself has to choose again: the first action
    // now refuses and the second runs.
    EXPECT_TRUE(lane.TryInteract(Slot));
    EXPECT_EQ(second.Runs, 1);
    // Removing the active action clears it at once, without waiting for the next CanInteract. The
    // tool is still held, but the one action left refuses it.
    lane.RemoveContextAction(&second);
    EXPECT_EQ(lane.ActiveContextAction(), nullptr);
    EXPECT_FALSE(lane.CanInteract(Slot));
    EXPECT_EQ(lane.DisplayName(), Product("product.water")->DisplayName());
    EXPECT_TRUE(lane.KeepSelectionAfterPrimaryAction());
}

TEST_F(ShelfLaneInteractionTest, CollectsTheContextActionsOnItsObjectAndStockingComesFirst) {
    // Built with no lanes, so that the lane object can be put together by hand with the action
    // already on it when the lane is added.
    auto& fixture = BuildShelf("shelf.x", "shelf.ambient.basic", 0);
    auto& laneObject = fixture.Object().CreateChild("Lane");
    laneObject.AddComponent<ShelfLanePresentation>().SetUnitVisuals(Visuals);
    auto& action = laneObject.AddComponent<ToolAction>();
    auto& lane = laneObject.AddComponent<ShelfLaneEntity>();
    lane.Configure("lane.0", Products, fixture.StorageType());
    // No AddContextAction call was made; the lane found the action itself.
    EXPECT_EQ(lane.ContextActions(), (std::vector<IShelfLaneContextAction*>{&action}));

    // A box that fits is stocked even though the action would accept anything held.
    struct AnyHeld final : public IShelfLaneContextAction {
        bool CanInteract(IShelfLane*, Interaction::PlayerCarrySlot*) override { return true; }
        bool TryInteract(IShelfLane*, Interaction::PlayerCarrySlot*) override { return true; }
        std::string DisplayName() const override { return "任何"; }
        std::string ActionText() const override { return "任何"; }
        std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    } anyHeld;
    lane.AddContextAction(&anyHeld);
    auto& box = MakeBox("box.1", "product.cola", 12);
    Hold(&box);
    // The unlabelled lane can take the cola box, so stocking wins and no action becomes active,
    // even with one that accepts anything.
    EXPECT_TRUE(lane.CanInteract(Slot));
    EXPECT_EQ(lane.ActiveContextAction(), nullptr);
    // A lane holding another product offers the action instead.
    Hold(nullptr);
    lane.ConfigureState("product.water", 2, 24);
    Hold(&box);
    EXPECT_TRUE(lane.CanInteract(Slot));
    // Cola cannot join 2 units of water, so the lane falls back to its actions. ToolAction comes
    // first but refuses a box, which leaves this one.
    EXPECT_EQ(lane.ActiveContextAction(), &anyHeld);
    // The action does not implement the icon interface, so the key is empty.
    EXPECT_EQ(lane.ActionIconKey(), "");
    // The action is a local of this test while the lane belongs to the scene, so it is taken off
    // the lane before it goes out of scope.
    lane.RemoveContextAction(&anyHeld);
}

// The reverse of stocking: with 3 units on the lane and 10 in the box, one click gives 2 and 11.
// The box must carry the lane's product and have room.
TEST_F(ShelfLaneInteractionTest, PutsOneUnitBackIntoAMatchingBoxWithRoom) {
    struct Case {
        const char* Name;
        const char* BoxProduct;
        int BoxUnits;
        int LaneUnits;
        bool Offered;
    };
    const Case cases[] = {
        {"matching box with room", "product.cola", 10, 3, true},
        {"full box", "product.cola", 24, 3, false},
        {"another product", "product.water", 10, 3, false},
        {"empty lane", "product.cola", 10, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto& lane = Lane();
        lane.ConfigureState("product.cola", c.LaneUnits, 24);
        auto& box = MakeBox("box.x", c.BoxProduct, c.BoxUnits);
        Hold(&box);
        EXPECT_EQ(lane.CanInteractSecondary(Slot), c.Offered);
        EXPECT_EQ(lane.TryInteractSecondary(Slot), c.Offered);
        EXPECT_EQ(lane.Quantity(), c.Offered ? c.LaneUnits - 1 : c.LaneUnits);
        EXPECT_EQ(box.Remaining, c.Offered ? c.BoxUnits + 1 : c.BoxUnits);
        // A returned unit opens the box, while a refused return leaves it closed.
        EXPECT_EQ(box.Open, c.Offered);
        EXPECT_EQ(lane.SecondaryActionText(), "装回");
        Hold(nullptr);
        lane.Object().GetTransform().Parent()->Object().DestroyImmediate();
        box.Object().DestroyImmediate();
    }
}

// Offline the label goes at once, provided there is one and the lane has no units. Online the same
// call only sends a request, and its answer tells whether that was accepted, not whether the label
// is gone.
TEST_F(ShelfLaneInteractionTest, ClearsTheLabelOfAnEmptyLaneOnly) {
    auto& lane = Lane();
    EXPECT_FALSE(lane.TryClearLabel());  // unlabelled
    lane.ConfigureState("product.cola", 1, 24);
    EXPECT_FALSE(lane.TryClearLabel());
    lane.ConfigureState("product.cola", 0, 24);
    EXPECT_TRUE(lane.TryClearLabel());
    EXPECT_EQ(lane.ProductId(), "");

    Testing::ScriptedInventoryRuntime runtime;
    lane.SetNetworkRuntime(&runtime);
    const Shared::ShelfLaneStateDto labelled{"lane.0", "product.cola", 0, 24, 3};
    // Puts the label back after the offline clear. The record has to name this lane's id, or it
    // would be ignored.
    lane.ApplyNetworkState(&labelled);
    EXPECT_TRUE(lane.TryClearLabel());
    ASSERT_EQ(runtime.Requests.size(), 1u);
    EXPECT_EQ(runtime.Requests[0].Command, 216);
    EXPECT_EQ(runtime.Requests[0].ShelfEntityId, "shelf.x");
    EXPECT_EQ(runtime.Requests[0].LaneId, "lane.0");
    EXPECT_EQ(runtime.Requests[0].RequestId.size(), 32u);
    EXPECT_EQ(lane.ProductId(), "product.cola");  // the host decides
    runtime.RefuseRequests = true;
    EXPECT_FALSE(lane.TryClearLabel());
    // The lane keeps a plain pointer to the runtime, which is a local here, so it is detached
    // before the runtime is destroyed.
    lane.SetNetworkRuntime(nullptr);
}

// Walks one lane through a run of online clicks in which each step builds on the last: two
// requests for one box, a refusal for another box, a refused return, then the remaining work of a
// cart. The order of the steps matters, since the prediction left by the first two clicks is what
// the later checks rely on.
TEST_F(ShelfLaneInteractionTest, OnlineClicksSendRestocksWithFreshRequestIds) {
    auto& lane = Lane();
    Testing::ScriptedInventoryRuntime runtime;
    // Filed under the same key as the scene index uses, before the runtime is attached.
    runtime.Lanes[ShelfLaneKey("shelf.x", "lane.0")] = {"lane.0", "", 0, 0, 1};
    auto& box = MakeBox("box.1", "product.cola", 12);
    runtime.Boxes["box.1"] = Testing::BoxState("box.1", "product.cola", 12, 24, 1);
    lane.SetNetworkRuntime(&runtime);
    Hold(&box);
    EXPECT_TRUE(lane.TryInteract(Slot));
    Wait();
    EXPECT_TRUE(lane.TryInteract(Slot));
    ASSERT_EQ(runtime.Requests.size(), 2u);
    EXPECT_EQ(runtime.Requests[0].Command, 212);
    EXPECT_EQ(runtime.Requests[0].BoxEntityId, "box.1");
    EXPECT_EQ(runtime.Requests[0].ShelfEntityId, "shelf.x");
    // Two clicks on the same box and lane are separate requests, so they must not share an id.
    EXPECT_NE(runtime.Requests[0].RequestId, runtime.Requests[1].RequestId);
    EXPECT_EQ(runtime.Subscribers(), 1);

    // A click while another box's prediction runs is refused locally; a refused request answers false.
    auto& other = MakeBox("box.2", "product.cola", 12);
    Hold(&other);
    Wait();
    EXPECT_FALSE(lane.TryInteract(Slot));
    EXPECT_EQ(runtime.Requests.size(), 2u);
    // With the running prediction gone the other box is no longer turned away for that reason,
    // which leaves the runtime's own refusal to be tested.
    runtime.Current.reset();
    runtime.RefuseRequests = true;
    EXPECT_FALSE(lane.TryInteract(Slot));

    // Put back during a prediction is refused; the runtime's queued clicks are cancelled first.
    runtime.RefuseRequests = false;
    // Brings the last prediction back, so that the return below meets one in progress.
    runtime.Current = runtime.Pending.back();
    Wait();  // the predicted units have landed
    const int cancelled = runtime.CancelledQueues;
    EXPECT_FALSE(lane.TryInteractSecondary(Slot));
    // The queue is cancelled even though the return itself is refused.
    EXPECT_EQ(runtime.CancelledQueues, cancelled + 1);

    lane.CancelRepeat();
    lane.SetInteractionHighlighted(false);
    // One more for CancelRepeat and one for losing the highlight, on top of the one from the
    // refused return.
    EXPECT_EQ(runtime.CancelledQueues, cancelled + 3);
    runtime.CartUnits = 30;
    Hold(nullptr);
    lane.CartStockingBox = [&](std::string_view) -> IProductBoxEntity* { return &box; };
    // The box alone has 12 units, so a result of 22 shows that the runtime's count for the cart is
    // used and that the free room is what limits it.
    EXPECT_EQ(lane.GetRemainingRepeatWork(Slot), 22);  // the cart's 30, capacity 24 less the 2 shown
    lane.SetNetworkRuntime(nullptr);
    // Detaching also drops the scene's cart callback and the lane's subscription to the runtime.
    EXPECT_FALSE(lane.CartStockingBox);
    EXPECT_EQ(runtime.Subscribers(), 0);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Client
