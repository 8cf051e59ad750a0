/*
 * Pins the JSON form of the inventory records by encoding them to exact strings and decoding
 * hand-written text. The central helper is ExpectJson, which checks both directions, so one string
 * fixes the member names, their order, what is omitted and how numbers are printed. Small builders
 * supply populated records that several tests share. Decode-only checks cover members that are
 * missing, null, out of range or of the wrong type. The tests share no mutable state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/inventory/shared/inventory_command_records.hpp"
#include "features/inventory/shared/inventory_commit_record.hpp"
#include "features/inventory/shared/inventory_json_for_tests.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
namespace {

using Testing::Decode;
using Testing::Encode;

// The text of a physics record that was never filled in. A box with untouched physics writes this
// object, which is different from the null written after a reset.
constexpr const char* DefaultPhysicsJson =
    R"({"eid":"","mode":2,"own":"","ep":0,"pos":{"x":0,"y":0,"z":0},"rot":{"x":0,"y":0,"z":0,"w":1},"sleep":true})";

// The expected text for Physics(id); the two must be changed together or the round trips that use
// them fail.
std::string PhysicsJson(const std::string& id) {
    // The id is pasted in without escaping, so it must not contain quotes or backslashes.
    return R"({"eid":")" + id +
           R"(","mode":2,"own":"","ep":1,"pos":{"x":1.5,"y":0.38,"z":-2},)"
           R"("rot":{"x":0,"y":0,"z":0,"w":1},"sleep":true})";
}

// Mode, owner, rotation and sleep keep their defaults here, and PhysicsJson spells those defaults
// out as 2, an empty string, the identity and true.
PhysicsStateDto Physics(const std::string& id) {
    PhysicsStateDto physics;
    physics.EntityId = id;
    physics.AuthorityEpoch = 1;
    // 0.38f has no exact binary form, so the expected "0.38" also checks that floats are printed
    // in short form; -2.0f must come out as -2.
    physics.Position = PhysicsPositionDto{1.5f, 0.38f, -2.0f};
    return physics;
}

// Writes exactly `json` and reads it back as the same record.
template <class T>
void ExpectJson(const T& record, const std::string& json) {
    // This is a plain string comparison, so a swapped member or an extra space fails it.
    EXPECT_EQ(Encode(record), json);
    std::string error;
    // Decodes the expected text and not the encoder's output, so reading is still tested on its
    // own when writing has failed.
    const auto back = Decode<T>(json, &error);
    // The assertion leaves this helper before the empty optional is dereferenced; the calling test
    // carries on with its next line.
    ASSERT_TRUE(back.has_value()) << error;
    // Equality also shows that members left out of the text come back as their defaults.
    EXPECT_EQ(*back, record);
}

// A box in a storage slot. CareerNatural is false because true is the default, so a value lost in
// the round trip would show. The commit and snapshot tests reuse this box.
ProductBoxStateDto StoredBox() {
    ProductBoxStateDto box;
    box.BoxStorageSlotId = "rack.1.slot.3";
    box.BoxEntityId = "box.7";
    box.ProductId = "product.cola";
    box.StorageType = InventoryStorageType::Refrigerated;
    box.RemainingQuantity = 5;
    box.CareerNatural = false;
    box.Capacity = 24;
    box.IsOpen = true;
    // The physics carries the box's own id, which is why the expected text uses
    // PhysicsJson("box.7").
    box.Physics = Physics("box.7");
    box.Revision = 9;
    return box;
}

TEST(InventoryRecordsJsonTest, StateRecordsUseTheirNamesInOrder) {
    ExpectJson(PlayerCarryStateDto{"player.1", "box.7", NetworkCarryableKind::ProductBox, "product.cola", 4},
               R"({"pid":"player.1","eid":"box.7","kind":0,"cid":"product.cola","rev":4})");

    // Kind is left alone, so the "kind":1 below is the default, Tool.
    NetworkCarryableStateDto tool;
    tool.EntityId = "tool.broom";
    tool.ContentId = "tool.broom";
    tool.HeldByPlayerId = "player.2";
    tool.Physics = Physics("tool.broom");
    tool.Revision = 3;
    ExpectJson(tool, R"({"eid":"tool.broom","kind":1,"cid":"tool.broom","own":"player.2","phys":)" +
                         PhysicsJson("tool.broom") + R"(,"rev":3})");
    // "stored" was absent above while false; once true it comes first, because the mapping adds it
    // first.
    tool.IsStored = true;
    tool.HeldByPlayerId.clear();
    // An empty optional is written as null here and not dropped, since "phys" has no omit rule.
    tool.Physics.reset();
    ExpectJson(tool, R"({"stored":true,"eid":"tool.broom","kind":1,"cid":"tool.broom","own":"","phys":null,"rev":3})");

    ExpectJson(InventoryProductRuleDto{"product.milk", InventoryStorageType::Frozen, 12},
               R"({"pid":"product.milk","st":2,"scap":12})");
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so this proves
    // that the value stays a 64-bit integer both ways. The net count may be negative.
    ExpectJson(InventoryStockingLedgerDto{"product.milk", -3, 9007199254740993},
               R"({"p":"product.milk","n":-3,"h":9007199254740993})");
    ExpectJson(InventoryPositionDto{1.5f, -2.0f, 0.25f}, R"({"x":1.5,"y":-2,"z":0.25})");
    ExpectJson(InventoryRotationDto{}, R"({"x":0,"y":0,"z":0,"w":1})");
    ExpectJson(InventoryVectorDto{0.0f, 9.5f, 0.0f}, R"({"x":0,"y":9.5,"z":0})");
}

TEST(InventoryRecordsJsonTest, LanesWriteOnlyWhatDiffersFromTheDefaults) {
    // With all else at its default a lane shrinks to its id; in the next case four non-default
    // members bring all four names back.
    ExpectJson(ShelfLaneStateDto{"lane.1", "", 0, 0, 0}, R"({"lid":"lane.1"})");
    ExpectJson(ShelfLaneStateDto{"lane.1", "product.cola", 3, 24, 8},
               R"({"lid":"lane.1","pid":"product.cola","qty":3,"cap":24,"rev":8})");
    // The nested lane follows the same omit rules: only its revision, 2, differs from the default,
    // so only "rev" joins the id.
    ExpectJson(ShelfFixtureStateDto{"shelf.1",
                                    InventoryStorageType::Refrigerated,
                                    {1.0f, 0.0f, 2.0f},
                                    {ShelfLaneStateDto{"lane.1", "", 0, 0, 2}}},
               R"({"sid":"shelf.1","st":1,"pos":{"x":1,"y":0,"z":2},"lanes":[{"lid":"lane.1","rev":2}]})");
    // Members missing from the text keep the values of a freshly built record, so no position
    // gives the origin and no lanes gives an empty list.
    const auto shelf = Decode<ShelfFixtureStateDto>(R"({"sid":"shelf.1"})");
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->Position, InventoryPositionDto{});
    EXPECT_TRUE(shelf->Lanes.empty());
}

TEST(InventoryRecordsJsonTest, BoxesWriteNaturalAlwaysAndTheirPlacementOnlyWhenSet) {
    // No "stack", "drone" or "employee" appears, because those members are unset on this box.
    ExpectJson(StoredBox(), R"({"boxSlot":"rack.1.slot.3","eid":"box.7","pid":"product.cola","st":1,"qty":5,)"
                            R"("natural":false,"cap":24,"open":true,"own":"","phys":)" +
                                PhysicsJson("box.7") + R"(,"rev":9})");

    // The opposite case: the stack, drone and employee members are set and the slot is not, so
    // "boxSlot" disappears while "natural" is written even though it is true.
    ProductBoxStateDto carried;
    carried.DeliveryColumn = 32;
    carried.HeldByDroneId = "drone.1";
    carried.HeldByEmployeeId = "employee.1";
    carried.BoxEntityId = "box.8";
    ExpectJson(carried, R"({"stack":32,"drone":"drone.1","eid":"box.8","employee":"employee.1","pid":"","st":0,)"
                        R"("qty":0,"natural":true,"cap":0,"open":false,"own":"","phys":)" +
                            std::string(DefaultPhysicsJson) + R"(,"rev":0})");

    // A box starts with a default physics record, so the explicit null has to clear it; leaving
    // "phys" out would not test that.
    const auto sparse = Decode<ProductBoxStateDto>(R"({"eid":"box.9","phys":null})");
    ASSERT_TRUE(sparse);
    EXPECT_TRUE(sparse->CareerNatural) << "a missing \"natural\" reads as true";
    EXPECT_FALSE(sparse->Physics.has_value());
}

TEST(InventoryRecordsJsonTest, TheStockingLedgerRefusesAMissingMember) {
    // Each text lacks one member, in turn "p", "n" and "h", so every Required rule is tried
    // separately.
    for (const char* json : {R"({"n":1,"h":2})", R"({"p":"product.a","h":2})", R"({"p":"product.a","n":1})"}) {
        std::string error;
        EXPECT_FALSE(Decode<InventoryStockingLedgerDto>(json, &error)) << json;
        EXPECT_NE(error.find("required member is missing"), std::string::npos) << error;
    }
    // A fraction is refused and not cut down to 1.
    EXPECT_FALSE(Decode<InventoryStockingLedgerDto>(R"({"p":"product.a","n":1.5,"h":2})"));
    // Null is a separate failure from a missing member and has its own message, so both rules are
    // needed.
    for (const char* json : {R"({"p":null,"n":1,"h":2})", R"({"p":"product.a","n":null,"h":2})"}) {
        std::string error;
        EXPECT_FALSE(Decode<InventoryStockingLedgerDto>(json, &error)) << json;
        EXPECT_NE(error.find("must not be null"), std::string::npos) << error;
    }
}

TEST(InventoryRecordsJsonTest, CommandPayloads) {
    // 4294967295 is the largest unsigned 32-bit value, so the round trip covers the top of the
    // revision range.
    PickupInventoryRequestDto pickup{"0123456789abcdef0123456789abcdef", "box.1", 4, 4294967295u};
    ExpectJson(pickup, R"({"rid":"0123456789abcdef0123456789abcdef","eid":"box.1","erev":4,"crev":4294967295})");
    // The box-named accessors work on the general entity members: setting the box id changes
    // EntityId, the member written as "eid".
    pickup.SetBoxEntityId("box.2");
    pickup.SetExpectedBoxRevision(5);
    EXPECT_EQ(pickup.EntityId, "box.2");
    EXPECT_EQ(pickup.ExpectedBoxRevision(), 5u);
    // 4294967296 is one past the maximum and must be refused, not wrapped round to 0; -1 below
    // tests the lower end.
    EXPECT_FALSE(Decode<PickupInventoryRequestDto>(R"({"erev":4294967296})")) << "revisions are unsigned 32-bit";
    EXPECT_FALSE(Decode<PickupInventoryRequestDto>(R"({"erev":-1})"));

    // A default drop writes its empty and false members, but "ppos" is left out because no player
    // position is set.
    DropInventoryRequestDto drop;
    ExpectJson(drop, R"({"boxSlot":"","store":false,"rid":"","eid":"","erev":0,"crev":0,)"
                     R"("pos":{"x":0,"y":0,"z":0},"rot":{"x":0,"y":0,"z":0,"w":1}})");
    const auto sparseDrop = Decode<DropInventoryRequestDto>(R"({"eid":"box.1","store":true})");
    ASSERT_TRUE(sparseDrop);
    EXPECT_EQ(sparseDrop->BoxEntityId(), "box.1");
    EXPECT_EQ(sparseDrop->Rotation, InventoryRotationDto{}) << "a missing rotation is the identity";
    EXPECT_FALSE(sparseDrop->PlayerPosition) << "an older client's drop claims no position";
    // Once set, the optional position is added after the rotation, as the last member.
    drop.PlayerPosition = InventoryPositionDto{1, 2, 3};
    ExpectJson(drop, R"({"boxSlot":"","store":false,"rid":"","eid":"","erev":0,"crev":0,)"
                     R"("pos":{"x":0,"y":0,"z":0},"rot":{"x":0,"y":0,"z":0,"w":1},"ppos":{"x":1,"y":2,"z":3}})");

    // An unset optional leaves its name out, while the next case holds an empty string and writes
    // "box":"". The two states must stay distinct through the round trip.
    ExpectJson(RestockInventoryRequestDto{"r", std::nullopt, "shelf.1", std::nullopt, 1, 2, 3},
               R"({"rid":"r","shelf":"shelf.1","brev":1,"lrev":2,"crev":3})");
    ExpectJson(RestockInventoryRequestDto{"r", "", "shelf.1", "lane.2", 1, 2, 3},
               R"({"rid":"r","box":"","shelf":"shelf.1","lane":"lane.2","brev":1,"lrev":2,"crev":3})");

    // 18446744073709551615 is 2^64 - 1, so the sequence must be handled as a full unsigned 64-bit
    // integer.
    ExpectJson(SettleProductBoxPhysicsRequestDto{"r", "box.1", 2, 7, 18446744073709551615u},
               R"({"rid":"r","box":"box.1","brev":2,"ep":7,"seq":18446744073709551615})");
    ExpectJson(SettleProductBoxPhysicsRequestDto{"r", std::nullopt, 0, 0, 0}, R"({"rid":"r","brev":0,"ep":0,"seq":0})");

    // The leading flag is omitted while false and written first, as "emptyCart", when true. "box"
    // is written in both cases, even when empty.
    ExpectJson(DisposeBoxRequestDto{false, "r", "box.1", "bin.1", 2, 3},
               R"({"rid":"r","box":"box.1","bin":"bin.1","brev":2,"crev":3})");
    ExpectJson(DisposeBoxRequestDto{true, "r", "", "bin.1", 0, 3},
               R"({"emptyCart":true,"rid":"r","box":"","bin":"bin.1","brev":0,"crev":3})");

    ExpectJson(ClearLaneLabelRequestDto{"r", "shelf.1", "lane.1", 6, 2},
               R"({"rid":"r","shelf":"shelf.1","lane":"lane.1","lrev":6,"crev":2})");
}

// Sets each member that a commit writes, so that one string can fix the whole order. LoweredBoxes
// stays unset because it is not written.
InventoryCommitDto FullCommit() {
    InventoryCommitDto commit;
    commit.ShelfCapacityPercent = 125;
    commit.DisposalBinEntityId = "bin.1";
    commit.RemovedBoxEntityId = "box.1";
    commit.RemovedBoxEntityIds = std::vector<std::string>{"box.2", "box.3"};
    commit.RequestId = "r";
    commit.Operation = InventoryOperationKind::Restock;
    commit.ActorPlayerId = "player.1";
    commit.CarrySlot = PlayerCarryStateDto{"player.1", "", NetworkCarryableKind::ProductBox, "", 2};
    // Assigning a default record first gives the optional a value; the next line then clears only
    // the physics inside it, which gives "phys":null within a present object.
    commit.WorldCarryable = NetworkCarryableStateDto{};
    commit.WorldCarryable->Physics.reset();
    commit.Box = StoredBox();
    commit.ShelfEntityId = "shelf.1";
    commit.Lane = ShelfLaneStateDto{"lane.1", "product.cola", 5, 24, 1};
    commit.TransferredQuantity = 5;
    // The empty braces give a zero position and no lanes, which are still written as "pos" and
    // "lanes":[].
    commit.Shelf = ShelfFixtureStateDto{"shelf.1", InventoryStorageType::Ambient, {}, {}};
    commit.RemovedShelfEntityId = "shelf.0";
    return commit;
}

TEST(InventoryCommitJsonTest, EveryMemberInItsOrder) {
    // The box text comes from Encode, since the box test already fixes its exact form; the rest is
    // spelled out, with "op":3 for Restock.
    ExpectJson(FullCommit(),
               R"({"shelfPercent":125,"disposalBin":"bin.1","removedBox":"box.1","removedBoxes":["box.2","box.3"],)"
               R"("rid":"r","op":3,"actor":"player.1",)"
               R"("carry":{"pid":"player.1","eid":"","kind":0,"cid":"","rev":2},)"
               R"("worldCarryable":{"eid":"","kind":1,"cid":"","own":"","phys":null,"rev":0},"box":)" +
                   Encode(StoredBox()) +
                   R"(,"shelf":"shelf.1","lane":{"lid":"lane.1","pid":"product.cola","qty":5,"cap":24,"rev":1},)"
                   R"("tx":5,"shelfState":{"sid":"shelf.1","st":0,"pos":{"x":0,"y":0,"z":0},"lanes":[]},)"
                   R"("removedShelf":"shelf.0"})");
}

TEST(InventoryCommitJsonTest, AbsentMembersAreLeftOutAndReadAsTheirDefaults) {
    InventoryCommitDto commit;
    commit.RequestId = "r";
    commit.Operation = InventoryOperationKind::Pickup;
    commit.ActorPlayerId = "player.1";
    // Filled in only to show that it leaves no trace in the text. "shelf" does appear although it
    // is empty, unlike the unset optionals.
    commit.LoweredBoxes = {"box.9"};
    EXPECT_EQ(Encode(commit), R"({"rid":"r","op":1,"actor":"player.1","shelf":""})") << "LoweredBoxes is never written";

    // Only two members are given, so the checks below show what each of the others falls back to.
    const auto read = Decode<InventoryCommitDto>(R"({"op":21,"shelfPercent":150})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Operation, InventoryOperationKind::ShelfCapacityUpgraded);
    EXPECT_EQ(read->ShelfCapacityPercent, 150);
    EXPECT_EQ(read->RequestId, "");
    EXPECT_FALSE(read->Box || read->CarrySlot || read->Lane || read->Shelf || read->WorldCarryable ||
                 read->RemovedBoxEntityId || read->RemovedBoxEntityIds || read->DisposalBinEntityId);

    // For these optional members an explicit null reads the same as leaving the member out.
    const auto nulls = Decode<InventoryCommitDto>(R"({"op":11,"box":null,"removedBox":null,"removedBoxes":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->Box || nulls->RemovedBoxEntityId || nulls->RemovedBoxEntityIds);
    // 256 is one above the largest byte value, 255, and must not wrap to operation 0.
    EXPECT_FALSE(Decode<InventoryCommitDto>(R"({"op":256})")) << "operations are one byte";
    // An array where the box object belongs fails the whole commit, not just that member.
    EXPECT_FALSE(Decode<InventoryCommitDto>(R"({"box":[]})"));
}

TEST(InventoryCommitJsonTest, OnlyTheCapacityUpgradeWritesThePercent) {
    for (int op = 1; op <= 25; ++op) {
        InventoryCommitDto commit;
        commit.Operation = static_cast<InventoryOperationKind>(op);
        // The percent is set for operation 21 alone; the other passes leave it unset and expect no
        // such member in the text.
        if (commit.Operation == InventoryOperationKind::ShelfCapacityUpgraded) {
            commit.ShelfCapacityPercent = 150;
        }
        // The quotes are part of the search, so only the complete member name matches.
        const bool writesPercent = Encode(commit).find("\"shelfPercent\"") != std::string::npos;
        EXPECT_EQ(writesPercent, op == 21) << op;
    }
}

TEST(InventoryCommitJsonTest, OnlyPickupsDronePickupsAndCartLoadsLeaveTheDeliveryStack) {
    for (int op = 1; op <= 25; ++op) {
        InventoryCommitDto commit;
        commit.Operation = static_cast<InventoryOperationKind>(op);
        // Compares against the raw numbers, so renumbering the enum or widening the rule to
        // another operation fails here. Operation 1 is Pickup.
        EXPECT_EQ(commit.RemovesBoxFromDeliveryStack(), op == 1 || op == 19 || op == 23) << op;
    }
}

// Gives every list exactly one element, so the text shows each list opening and closing around
// real content. The save test borrows the same lists.
InventorySnapshotDto SnapshotWithEverything() {
    InventorySnapshotDto snapshot;
    snapshot.ShelfCapacityPercent = 150;
    snapshot.CarrySlots = {
        PlayerCarryStateDto{"player.1", "box.7", NetworkCarryableKind::ProductBox, "product.cola", 1}};
    NetworkCarryableStateDto gun;
    gun.EntityId = "tool.pricing_gun";
    gun.ContentId = "tool.pricing_gun";
    gun.IsStored = true;
    snapshot.WorldCarryables = {gun};
    snapshot.Boxes = {StoredBox()};
    snapshot.Products = {InventoryProductRuleDto{"product.cola", InventoryStorageType::Refrigerated, 24}};
    snapshot.Shelves = {
        ShelfFixtureStateDto{"shelf.1", InventoryStorageType::Ambient, {}, {ShelfLaneStateDto{"lane.1", "", 0, 0, 0}}}};
    return snapshot;
}

TEST(InventorySectionJsonTest, TheSnapshotRoundTripsWithItsNames) {
    const auto snapshot = SnapshotWithEverything();
    const std::string json = Encode(snapshot);
    // rfind with start position 0 can match only at the very beginning, so this is a prefix check.
    EXPECT_EQ(json.rfind(R"({"shelfPercent":150,"carry":[{)", 0), 0u) << json;
    // Each fragment begins with the bracket that closes the preceding list, so it also proves that
    // the two lists are direct neighbours.
    for (const char* name : {R"(],"worldCarryables":[)", R"(],"boxes":[)", R"(],"products":[)", R"(],"shelves":[)"}) {
        EXPECT_NE(json.find(name), std::string::npos) << name;
    }
    EXPECT_LT(json.find("\"worldCarryables\""), json.find("\"boxes\""));
    EXPECT_LT(json.find("\"boxes\""), json.find("\"products\""));
    EXPECT_LT(json.find("\"products\""), json.find("\"shelves\""));
    // The text is the encoder's own output, so this call mainly proves that decoding restores an
    // equal snapshot.
    ExpectJson(snapshot, json);

    const auto empty = Decode<InventorySnapshotDto>("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, InventorySnapshotDto{});
    EXPECT_EQ(empty->ShelfCapacityPercent, 100);
    EXPECT_EQ(Encode(InventorySnapshotDto{}),
              R"({"shelfPercent":100,"carry":[],"worldCarryables":[],"boxes":[],"products":[],"shelves":[]})");
}

TEST(InventorySectionJsonTest, TheSaveNeedsEveryListButNotThePercent) {
    InventoryStoreSaveDto save;
    const auto snapshot = SnapshotWithEverything();
    save.ShelfCapacityPercent = 125;
    save.Products = snapshot.Products;
    save.CarrySlots = snapshot.CarrySlots;
    save.Boxes = snapshot.Boxes;
    save.WorldCarryables = snapshot.WorldCarryables;
    save.Shelves = snapshot.Shelves;
    save.StockingLedger = {InventoryStockingLedgerDto{"product.cola", 12, 30}};
    const std::string json = Encode(save);
    // These are in the save's writing order, which differs from the snapshot's: products come
    // first, and the carry list is named "carrySlots".
    const std::vector<std::string> names = {"products",        "carrySlots", "boxes",
                                            "worldCarryables", "shelves",    "stocking"};
    // Index 1 is directly after the opening brace, so the percent must be the first member.
    std::size_t last = json.find("\"shelfPercent\":125");
    ASSERT_EQ(last, 1u) << json;
    for (const auto& name : names) {
        const auto at = json.find("\"" + name + "\":[");
        ASSERT_NE(at, std::string::npos) << name;
        // Each name must start after the one before it, which checks the full order in a single
        // pass.
        EXPECT_GT(at, last) << name;
        last = at;
    }
    ExpectJson(save, json);

    const std::string minimal =
        R"({"products":[],"carrySlots":[],"boxes":[],"worldCarryables":[],"shelves":[],"stocking":[]})";
    const auto read = Decode<InventoryStoreSaveDto>(minimal);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ShelfCapacityPercent, 100) << "a save without \"shelfPercent\" has tier 100";

    for (const auto& name : names) {
        std::string without = minimal;
        const std::string member = "\"" + name + "\":[]";
        const auto at = without.find(member);
        // Removes the member and, unless it is the last one, the comma after it. For "products"
        // that is 13 characters plus 1; "stocking" ends right at the closing brace, so nothing
        // extra is removed.
        without.erase(at, member.size() + (at + member.size() < without.size() - 1 ? 1 : 0));
        // Removing the last member leaves a comma before the closing brace; it must go too, or the
        // text would be malformed and fail for the wrong reason.
        if (without[without.size() - 2] == ',') {
            without.erase(without.size() - 2, 1);
        }
        std::string error;
        EXPECT_FALSE(Decode<InventoryStoreSaveDto>(without, &error)) << without;
        // The full message is compared, so the path must name the exact member, as in
        // "$.products".
        EXPECT_EQ(error, "$." + name + ": required member is missing") << without;

        std::string nulled = minimal;
        nulled.replace(nulled.find(member), member.size(), "\"" + name + "\":null");
        EXPECT_FALSE(Decode<InventoryStoreSaveDto>(nulled, &error)) << nulled;
        // The string still held the missing-member message, so this also shows that a failed
        // decode replaces the old text.
        EXPECT_EQ(error, "$." + name + ": member must not be null") << nulled;
    }
}

TEST(InventorySectionJsonTest, SaveSchemasTwoToFourAreSupported) {
    EXPECT_EQ(InventoryStoreSaveDto::SectionTypeId, 101);
    EXPECT_EQ(InventoryStoreSaveDto::SchemaVersion, 4);
    // Runs from 0 to 6 to go past both ends of the supported range: 1 and 5 are the nearest
    // refused schemas.
    for (int schema = 0; schema <= 6; ++schema) {
        EXPECT_EQ(InventoryStoreSaveDto::Supports(schema), schema >= 2 && schema <= 4) << schema;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
