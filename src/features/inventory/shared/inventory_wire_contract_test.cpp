/*
 * Exercises the inventory wire constants, the slot and id helpers, the product box's derived views
 * and the stocking profile limits. The tests share no state: each builds its own values, and
 * StackedBox supplies a resting box for the stack cases. The box rejection rules are probed by
 * starting from a valid box and applying one change at a time, so a failure points at a single
 * condition. The loops use non-fatal checks and stream the row or its index, so one bad row does
 * not hide the next.
 */
#include "features/inventory/shared/inventory_wire_contract.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"
#include "features/inventory/shared/product_box_state.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
namespace {

using Contract = InventoryWireContract;

// Values are spelled out as literals rather than derived from the constants, so changing an id,
// version, limit or text in the header fails here until the test is changed too.
TEST(InventoryWireContractTest, Constants) {
    EXPECT_EQ(Contract::SchemaVersion, 31);
    EXPECT_EQ(
        std::vector<int>({Contract::PickupCommandTypeId, Contract::DropCommandTypeId, Contract::RestockCommandTypeId,
                          Contract::SettlePhysicsCommandTypeId, Contract::DisposeBoxCommandTypeId,
                          Contract::ReturnToBoxCommandTypeId, Contract::ClearLaneLabelCommandTypeId}),
        std::vector<int>({210, 211, 212, 213, 214, 215, 216}));
    EXPECT_EQ(Contract::CommitEventTypeId, 310);
    EXPECT_EQ(Contract::SnapshotSectionTypeId, 410);
    EXPECT_EQ(Contract::PhysicsStateTypeId, 1100);
    EXPECT_EQ(Contract::PhysicsStateSchemaVersion, 2);
    EXPECT_EQ(Contract::MaximumInteractionDistance, 10.0f);
    EXPECT_EQ(Contract::MaximumPickupDistance, 10.0f);
    EXPECT_EQ(Contract::MaximumDropDistance, 10.0f);
    EXPECT_EQ(Contract::MaximumEmployeeInteractionDistance, 3.25f);
    EXPECT_EQ(Contract::PlayerCartId, "player.handcart");
    EXPECT_EQ(Contract::DisposalRequiresManagement, "需要房主开启管理权限");
    EXPECT_EQ(ProductBoxStateDto::DeliveryColumns, 32);
    EXPECT_EQ(ProductBoxStateDto::LayerHeight, 0.38f);
    EXPECT_EQ(ProductBoxStateDto::PreferredLayers, 5);
}

TEST(InventoryWireContractTest, CartSlotsAndIndices) {
    for (int i = 0; i < 6; ++i) {
        const std::string slot = Contract::CartSlot(i);
        EXPECT_EQ(slot, "player.handcart.slot." + std::to_string(i + 1));
        EXPECT_EQ(Contract::CartSlots[static_cast<std::size_t>(i)], slot);
        // Closes the round trip: index 3 becomes "player.handcart.slot.4" and must come back as 3,
        // which holds only while both directions share the same offset of one.
        EXPECT_EQ(Contract::CartIndex(slot), i);
    }
    // CartSlot does not refuse indices outside the cart. It still formats them, and the list below
    // shows that the resulting ids do not map back to an index.
    EXPECT_EQ(Contract::CartSlot(6), "player.handcart.slot.7");
    EXPECT_EQ(Contract::CartSlot(-1), "player.handcart.slot.0");
    EXPECT_EQ(Contract::CartIndex("player.handcart.slot.6"), 5);
    // Covers the digits on either side of 1 to 6, a second digit, a leading zero, a missing digit,
    // different letter case, a trailing space, another owner's slot, no text at all and the bare
    // cart id.
    for (const char* id : {"player.handcart.slot.0", "player.handcart.slot.7", "player.handcart.slot.10",
                           "player.handcart.slot.01", "player.handcart.slot.", "Player.handcart.slot.1",
                           "player.handcart.slot.1 ", "rack.1.slot.1", "", "player.handcart"}) {
        EXPECT_EQ(Contract::CartIndex(id), -1) << id;
    }
}

TEST(InventoryWireContractTest, StableIdsAndPersistentToolPhysics) {
    EXPECT_TRUE(Contract::IsValidStableId("box.1"));
    // 128 and 129 one-byte letters sit on the two sides of the length limit.
    EXPECT_TRUE(Contract::IsValidStableId(std::string(128, 'a')));
    EXPECT_FALSE(Contract::IsValidStableId(std::string(129, 'a')));
    // One id for each kind of refusal: empty, blank, quote, backslash, control character and the
    // U+2028 line separator.
    for (const char* id : {"", "   ", "a\"b", "a\\b", "a\nb", "a\u2028b"}) {
        EXPECT_FALSE(Contract::IsValidStableId(id)) << id;
    }

    NetworkCarryableStateDto tool;
    // An empty optional reaches the pointer overload as null, so this covers the null branch as
    // well.
    EXPECT_FALSE(Contract::UsesPersistentHostPhysics(std::optional<NetworkCarryableStateDto>()));
    // The content id is compared case-sensitively, and the last row shows that the broom's id is
    // not enough when the record's kind is a product box.
    for (const auto& [content, kind, expected] : std::vector<std::tuple<std::string, NetworkCarryableKind, bool>>{
             {"tool.pricing_gun", NetworkCarryableKind::Tool, true},
             {"tool.broom", NetworkCarryableKind::Tool, true},
             {"tool.Broom", NetworkCarryableKind::Tool, false},
             {"tool.mop", NetworkCarryableKind::Tool, false},
             {"tool.broom", NetworkCarryableKind::ProductBox, false}}) {
        tool.ContentId = content;
        tool.Kind = kind;
        EXPECT_EQ(Contract::UsesPersistentHostPhysics(&tool), expected) << content;
    }
}

// Sets only the id, column and height. The rest relies on the defaults: no holder or slot, and a
// physics record that is asleep without an owner, which is what makes columns 1 and 32 valid in
// the next test.
ProductBoxStateDto StackedBox(std::int32_t column, float y) {
    ProductBoxStateDto box;
    box.SetBoxEntityId("box.s");
    box.DeliveryColumn = column;
    box.SetPosition(PhysicsPositionDto{0.0f, y, 0.0f});
    return box;
}

TEST(ProductBoxStateTest, DeliveryColumnsNeedARestingUnheldBox) {
    for (const std::int32_t column : {1, 32}) {
        EXPECT_TRUE(StackedBox(column, 0.0f).HasValidDeliveryColumn()) << column;
    }
    for (const std::int32_t column : {-1, 33}) {
        EXPECT_FALSE(StackedBox(column, 0.0f).HasValidDeliveryColumn()) << column;
    }
    ProductBoxStateDto loose;
    loose.Physics.reset();
    EXPECT_TRUE(loose.HasValidDeliveryColumn()) << "column 0 needs nothing";

    // Each entry violates one of the conditions for a box in column 4; a condition added to
    // HasValidDeliveryColumn needs an entry here to be covered.
    const std::vector<std::function<void(ProductBoxStateDto&)>> breaks = {
        [](ProductBoxStateDto& b) { b.Physics.reset(); },
        [](ProductBoxStateDto& b) { b.Physics->Sleeping = false; },
        [](ProductBoxStateDto& b) { b.SetPhysicsOwnerPlayerId("player.1"); },
        [](ProductBoxStateDto& b) { b.BoxStorageSlotId = "rack.1.slot.1"; },
        [](ProductBoxStateDto& b) { b.HeldByPlayerId = "player.1"; },
        [](ProductBoxStateDto& b) { b.HeldByEmployeeId = "employee.1"; },
        [](ProductBoxStateDto& b) { b.HeldByDroneId = "drone.1"; },
    };
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        // A fresh box per round keeps one violation from masking the next.
        auto box = StackedBox(4, 0.0f);
        breaks[i](box);
        EXPECT_FALSE(box.HasValidDeliveryColumn()) << i;
    }
}

TEST(ProductBoxStateTest, PhysicsViewsCreateTheRecordOnDemand) {
    ProductBoxStateDto box;
    // A new box already has a physics record, so it must be dropped before the getters can show
    // their fallback values and a setter can show that it creates the record.
    box.Physics.reset();
    box.BoxEntityId = "box.1";
    EXPECT_EQ(box.PhysicsOwnerPlayerId(), "");
    EXPECT_EQ(box.PhysicsOwnershipEpoch(), 0u);
    EXPECT_EQ(box.Position(), PhysicsPositionDto{});
    EXPECT_EQ(box.Rotation(), PhysicsRotationDto{});

    // The first setter call builds the whole record, taking over the box id and the
    // owner-simulated mode, and then stores the epoch.
    box.SetPhysicsOwnershipEpoch(3);
    ASSERT_TRUE(box.Physics);
    EXPECT_EQ(box.Physics->EntityId, "box.1");
    EXPECT_EQ(box.Physics->SimulationMode, PhysicsSimulationMode::OwnerSimulated);
    EXPECT_EQ(box.PhysicsOwnershipEpoch(), 3u);
    box.SetPosition(std::nullopt);
    EXPECT_EQ(box.Physics->Position, PhysicsPositionDto{});

    // The physics id follows the box id while it is empty or still the old id, not once it differs.
    box.SetBoxEntityId("box.2");
    EXPECT_EQ(box.Physics->EntityId, "box.2");
    // Once the physics id has been set to something else, renaming the box leaves it alone;
    // clearing it lets it follow again.
    box.Physics->EntityId = "other";
    box.SetBoxEntityId("box.3");
    EXPECT_EQ(box.Physics->EntityId, "other");
    box.Physics->EntityId.clear();
    box.SetBoxEntityId("box.4");
    EXPECT_EQ(box.Physics->EntityId, "box.4");
}

TEST(ProductBoxStateTest, StorageCartAndStackViews) {
    ProductBoxStateDto box;
    // Index 3 is the slot id ending in 4, so a capacity of 4 is the smallest that still includes
    // it.
    box.BoxStorageSlotId = Contract::CartSlot(3);
    EXPECT_TRUE(box.IsInBoxStorage());
    EXPECT_TRUE(box.IsOnPlayerCart(6));
    EXPECT_TRUE(box.IsOnPlayerCart(4));
    EXPECT_FALSE(box.IsOnPlayerCart(3)) << "index 3 lies beyond a three-slot cart";
    // A player holding the box takes it off the cart, although its slot id is still set. An
    // employee holding it also ends box storage, as checked below.
    box.HeldByPlayerId = "player.1";
    EXPECT_FALSE(box.IsOnPlayerCart(6));
    box.HeldByPlayerId.clear();
    box.HeldByEmployeeId = "employee.1";
    EXPECT_FALSE(box.IsInBoxStorage());
    EXPECT_FALSE(box.IsOnPlayerCart(6));
    box.HeldByEmployeeId.clear();
    box.BoxStorageSlotId = "rack.1.slot.2";
    EXPECT_TRUE(box.IsInBoxStorage());
    EXPECT_FALSE(box.IsOnPlayerCart(6));

    // The heights 0.19 and 0.57 are one LayerHeight of 0.38 apart, like neighbouring layers. The
    // comparison is strict, so a box at equal height is not above, and a higher one in another
    // column does not count.
    const auto removed = StackedBox(7, 0.19f);
    EXPECT_TRUE(StackedBox(7, 0.57f).IsAbove(removed));
    EXPECT_FALSE(StackedBox(7, 0.19f).IsAbove(removed));
    EXPECT_FALSE(StackedBox(7, 0.0f).IsAbove(removed));
    EXPECT_FALSE(StackedBox(8, 0.57f).IsAbove(removed));
    EXPECT_FALSE(StackedBox(0, 0.57f).IsAbove(StackedBox(0, 0.19f))) << "outside the stack nothing is above";
}

TEST(InventoryBoxStorageRulesTest, StoredBoxesMustRestUnheldInAValidSlot) {
    EXPECT_FALSE(InventoryBoxStorageRules::IsValid(static_cast<const ProductBoxStateDto*>(nullptr)));
    ProductBoxStateDto box;
    // Without a slot id the rules stop early, so even a held box passes.
    box.HeldByPlayerId = "player.1";
    EXPECT_TRUE(InventoryBoxStorageRules::IsValid(&box)) << "no slot: nothing to check";
    box.HeldByPlayerId.clear();
    box.BoxStorageSlotId = "rack.1.slot.18";
    EXPECT_TRUE(InventoryBoxStorageRules::IsValid(std::optional<ProductBoxStateDto>(box)));
    // IsValid leaves the employee field out, whereas IsInBoxStorage turns false for the same box.
    box.HeldByEmployeeId = "employee.1";
    EXPECT_TRUE(InventoryBoxStorageRules::IsValid(&box)) << "an employee may carry a box out of its slot";

    // The first two entries spoil the slot id itself, one blank and one with a quote; the others
    // leave the id valid and break the holder or resting conditions.
    const std::vector<std::function<void(ProductBoxStateDto&)>> breaks = {
        [](ProductBoxStateDto& b) { b.BoxStorageSlotId = " "; },
        [](ProductBoxStateDto& b) { b.BoxStorageSlotId = "rack\"1"; },
        [](ProductBoxStateDto& b) { b.HeldByDroneId = "drone.1"; },
        [](ProductBoxStateDto& b) { b.HeldByPlayerId = "player.1"; },
        [](ProductBoxStateDto& b) { b.Physics.reset(); },
        [](ProductBoxStateDto& b) { b.SetPhysicsOwnerPlayerId("player.1"); },
        [](ProductBoxStateDto& b) { b.Physics->Sleeping = false; },
    };
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        ProductBoxStateDto broken;
        broken.BoxStorageSlotId = "rack.1.slot.1";
        breaks[i](broken);
        EXPECT_FALSE(InventoryBoxStorageRules::IsValid(&broken)) << i;
    }
}

TEST(InventoryStockingProfileTest, BoundsAreCheckedByTheConstructorAndValidate) {
    const auto defaults = InventoryStockingProfile::Default();
    EXPECT_EQ(defaults.UnitsPerClick(), 1);
    EXPECT_EQ(defaults.IntervalMilliseconds(), 220);
    EXPECT_EQ(defaults.ExtraChancePercent(), 0);
    EXPECT_NO_THROW(defaults.Validate());
    EXPECT_EQ(InventoryStockingProfile::MaximumUnitsPerClick, 32);

    // The rows touch the limits: 32 units with no extra chance, the longest interval with 100
    // percent, the shortest interval, and 31 units, the highest count that may still have an extra
    // chance.
    for (const auto& [units, interval, chance] :
         std::vector<std::tuple<int, int, int>>{{32, 220, 0}, {1, 10000, 100}, {1, 1, 0}, {31, 220, 100}}) {
        const InventoryStockingProfile profile(units, interval, chance);
        EXPECT_EQ(profile.UnitsPerClick(), units);
        EXPECT_EQ(profile.IntervalMilliseconds(), interval);
        EXPECT_EQ(profile.ExtraChancePercent(), chance);
        EXPECT_NO_THROW(InventoryStockingProfile::Validate(units, interval, chance));
    }
    // The first row has each value within its own range and fails only because 32 units leave no
    // room for an extra one. The others step just outside a single limit.
    for (const auto& [units, interval, chance] : std::vector<std::tuple<int, int, int>>{
             {32, 220, 5}, {0, 220, 0}, {1, 0, 0}, {33, 220, 0}, {1, 10001, 0}, {1, 220, 101}, {1, 220, -1}}) {
        try {
            (void)InventoryStockingProfile(units, interval, chance);
            ADD_FAILURE() << units << "/" << interval << "/" << chance << " was accepted";
        } catch (const Foundation::ArgumentOutOfRangeError& error) {
            EXPECT_STREQ(error.what(), "Invalid stocking profile.");
            // The constructor names "unitsPerClick" whichever value is wrong, even for {1, 0, 0},
            // where the interval is at fault.
            EXPECT_EQ(error.ParamName(), "unitsPerClick");
        }
        // Validate must raise the plain argument error, unlike the constructor. The out-of-range
        // type is caught first so that it is reported as a failure instead of being taken for the
        // plain one.
        try {
            InventoryStockingProfile::Validate(units, interval, chance);
            ADD_FAILURE() << units << "/" << interval << "/" << chance << " passed validation";
        } catch (const Foundation::ArgumentOutOfRangeError&) {
            ADD_FAILURE() << "Validate raises a plain argument error";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "Invalid stocking profile.");
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
