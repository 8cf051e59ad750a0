/*
 * Covers the way of the inventory into a save and back: capture, the checks on a stored section,
 * the load into a new authority and the restore into an existing one. Saving writes a tidied copy
 * in which carried items have a resting place, and leaves the live world alone. Loading then frees
 * what players and employees held. Cases either capture from the fixture's authority or build a
 * save record by hand with SaveOf, which lets them feed the load states that a capture would have
 * tidied first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/inventory_save_section.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "content/persistence/sections/save_section_registry.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Persistence::Documents::SaveKind;
using Persistence::Documents::SaveSection;
using Persistence::Serialization::PersistenceJsonCodec;
using Shared::InventoryStockingLedgerDto;
using Shared::InventoryStoreSaveDto;
using Shared::NetworkCarryableKind;

// Copies the world into a save record as it stands. Unlike CaptureSave it puts nothing down, so
// holders, slots and faulty values reach the load unchanged.
InventoryStoreSaveDto SaveOf(const InventorySnapshotDto& world, std::vector<InventoryStockingLedgerDto> ledger = {}) {
    InventoryStoreSaveDto save;
    save.ShelfCapacityPercent = world.ShelfCapacityPercent;
    save.Products = world.Products;
    save.CarrySlots = world.CarrySlots;
    save.Boxes = world.Boxes;
    save.WorldCarryables = world.WorldCarryables;
    save.Shelves = world.Shelves;
    save.StockingLedger = std::move(ledger);
    return save;
}

// The pointer refers into the vector passed in, so that vector must outlive it and stay unchanged.
// A missing box gives null, which the cases also use to show that a box was left out.
const ProductBoxStateDto* Find(const std::vector<ProductBoxStateDto>& boxes, const std::string& id) {
    for (const auto& box : boxes) {
        if (box.BoxEntityId == id) {
            return &box;
        }
    }
    return nullptr;
}

// Adds to the fixture a small, known rack and the two halves of a round trip through a save
// section.
class InventorySaveTest : public InventoryAuthorityFixture {
public:
    // Three rack slots only, so that return slots are easy to follow.
    void BuildWithRacks(const InventorySnapshotDto& world) {
        Build(world);
        // Drops the slots the fixture may have registered, so that the three below are the only
        // ones a box can return to. Their heights are 0.5, 1.0 and 1.5 m, so a box at (3, 1, 2) is
        // in slot 2.
        authority->ClearBoxStorage();
        for (int slot = 1; slot <= 3; ++slot) {
            authority->RegisterBoxStorage("rack.1.slot." + std::to_string(slot), {3.0f, 0.5f * slot, 2.0f}, {},
                                          {3.0f, 0.0f, 1.0f});
        }
    }

    // Captures through a real registry, in the order register, freeze, capture. The inventory is
    // the only section registered, so the document holds exactly one.
    SaveSection CaptureSection() {
        Persistence::Sections::SaveSectionRegistry registry;
        authority->RegisterSave(&registry);
        registry.Freeze();
        const auto document = registry.Capture({SaveKind::Store, "slot-1", "p1", 1, 0});
        EXPECT_EQ(document.Sections.size(), 1u);
        return document.Sections.at(0);
    }

    // Uses a codec and a position source of its own, so nothing from the live authority but the
    // section reaches the new one. The result is null on refusal, with the reason in `error`.
    std::unique_ptr<InventoryAuthorityRuntime> Restore(const SaveSection& section, std::string& error) {
        PersistenceJsonCodec codec;
        std::unique_ptr<InventoryAuthorityRuntime> staged;
        InventorySaveSection::TryRestore(&section, &codec, std::make_shared<FakePositions>(), staged, error);
        return staged;
    }
};

// Saves while p1 carries a box that has just been used for restocking. The saved box still names
// p1 as its holder, and it is the load that frees it.
TEST_F(InventorySaveTest, SaveRoundTripsAndFreesTheCarriedBox) {
    ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
    const auto restock =
        Send("p1", InventoryWireContract::RestockCommandTypeId,
             Encode(Shared::RestockInventoryRequestDto{"r1", "box.loose", "shelf.1", "lane.a", Revision("box.loose"), 2,
                                                       CarryRevision("p1")}));
    ASSERT_TRUE(restock.Accepted()) << restock.Result.Reason;
    // Taken after the pickup and the restock, so it serves both to show that saving has no effect
    // and as the measure for the loaded shelves and products.
    const auto live = authority->Capture();

    const auto section = CaptureSection();
    EXPECT_EQ(section.TypeId, 101);
    EXPECT_EQ(section.SchemaVersion, 4);
    const auto saved = authority->CaptureSave();
    EXPECT_TRUE(saved.WorldCarryables.empty());  // the broom and the pricing gun come from the scene
    const auto* held = Find(saved.Boxes, "box.loose");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->HeldByPlayerId, "p1");
    // The held box is saved at p1's place, 0.75 m up, which gives it somewhere to rest once the
    // load takes the holder away.
    EXPECT_EQ(held->Position(), (Shared::PhysicsPositionDto{0.0f, 0.75f, 0.0f}));
    EXPECT_EQ(authority->Capture(), live);  // saving changes nothing

    std::string error;
    const auto staged = Restore(section, error);
    ASSERT_TRUE(staged) << error;
    EXPECT_EQ(error, "");
    const auto loaded = staged->Capture();
    const auto* freed = Find(loaded.Boxes, "box.loose");
    ASSERT_NE(freed, nullptr);
    EXPECT_EQ(freed->HeldByPlayerId, "");
    EXPECT_EQ(freed->PhysicsOwnerPlayerId(), "");
    EXPECT_TRUE(freed->Physics->Sleeping);
    EXPECT_EQ(freed->Position(), (Shared::PhysicsPositionDto{0.0f, 0.75f, 0.0f}));
    // Freeing the box is a change of state, so the load raises its revision by one over the saved
    // one. The quantity left after the restock stays at 4.
    EXPECT_EQ(freed->Revision, held->Revision + 1);
    EXPECT_EQ(freed->RemainingQuantity, 4);
    EXPECT_EQ(staged->GetCarry("p1"), Carry("p1", "", "", 2));
    EXPECT_EQ(loaded.Shelves, live.Shelves);
    EXPECT_EQ(loaded.Products, live.Products);
    // A box that nobody held comes back identical, revision included.
    EXPECT_EQ(*Find(loaded.Boxes, "box.stack.2"), *Find(live.Boxes, "box.stack.2"));
    EXPECT_TRUE(loaded.WorldCarryables.empty());
    EXPECT_EQ(staged->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 1, 1}}));
}

// An employee's box is not saved in the employee's hands. It goes to the preferred slot, else to
// the first free slot, else just above the employee. A drone's box follows the same path for slots
// but stays with the drone when none is free.
TEST_F(InventorySaveTest, BoxesOfEmployeesAndDronesArePutDownWhenSaved) {
    struct Case {
        const char* Name;
        std::function<void(ProductBoxStateDto&, InventorySnapshotDto&)> Arrange;
        bool Saved;
        std::string Slot;
        std::string Drone;
        Shared::PhysicsPositionDto At;
    };
    // Returns an arranger that holds copies of its arguments, so it can safely be called after
    // this call has ended.
    const auto employee = [](std::int32_t units, std::string formerSlot) {
        return [=](ProductBoxStateDto& box, InventorySnapshotDto&) {
            box.HeldByEmployeeId = "emp.1";
            box.RemainingQuantity = units;
            box.BoxStorageSlotId = formerSlot;
        };
    };
    // Occupies the given rack slots with other boxes, placed at the same coordinates that
    // BuildWithRacks registers for them.
    const auto takeSlots = [](std::vector<int> slots) {
        return [=](InventorySnapshotDto& world) {
            for (const int slot : slots) {
                auto box = MilkBox("box.rack." + std::to_string(slot), {3.0f, 0.5f * slot, 2.0f});
                box.BoxStorageSlotId = "rack.1.slot." + std::to_string(slot);
                world.Boxes.push_back(box);
            }
        };
    };
    // Slot 2 is the preferred slot in every case, so a saved slot 1 means the preference could not
    // be met. The position of a case tells the outcomes apart: height 1.0 is slot 2, 0.5 is slot
    // 1, and (7, 0.25, 7) is the employee's place plus 0.25 m.
    const std::vector<Case> cases{
        {"an employee's empty box is left out", employee(0, ""), false, "", "", {}},
        {"back into its former slot", employee(5, "rack.1.slot.2"), true, "rack.1.slot.2", "", {3.0f, 1.0f, 2.0f}},
        {"preferred slot taken: the first free slot",
         [&](ProductBoxStateDto& box, InventorySnapshotDto& world) {
             employee(5, "")(box, world);
             takeSlots({2})(world);
         },
         true,
         "rack.1.slot.1",
         "",
         {3.0f, 0.5f, 2.0f}},
        {"no slot free: 0.25 m above the employee",
         [&](ProductBoxStateDto& box, InventorySnapshotDto& world) {
             employee(5, "")(box, world);
             takeSlots({1, 2, 3})(world);
         },
         true,
         "",
         "",
         {7.0f, 0.25f, 7.0f}},
        {"a drone's box into its preferred slot",
         [](ProductBoxStateDto& box, InventorySnapshotDto&) { box.HeldByDroneId = "drone.1"; },
         true,
         "rack.1.slot.2",
         "",
         {3.0f, 1.0f, 2.0f}},
        {"a drone keeps its box when no slot is free",
         [&](ProductBoxStateDto& box, InventorySnapshotDto& world) {
             box.HeldByDroneId = "drone.1";
             takeSlots({1, 2, 3})(world);
         },
         true,
         "",
         "drone.1",
         {5.0f, 0.0f, 5.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto world = SmallWorld();
        auto box = MilkBox("box.carried", {5.0f, 0.0f, 5.0f});
        c.Arrange(box, world);
        world.Boxes.push_back(box);
        BuildWithRacks(world);
        // Set after the build, as the preference belongs to the authority and is not part of the
        // world record.
        authority->SetEmployeeReturnPreference("box.carried", "rack.1.slot.2");
        authority->SetEmployeePositionSource([](std::string_view) { return InventoryPositionDto{7.0f, 0.0f, 7.0f}; });
        const auto save = authority->CaptureSave();
        const auto* saved = Find(save.Boxes, "box.carried");
        ASSERT_EQ(saved != nullptr, c.Saved);
        // The empty box is meant to be absent, so there is nothing further to compare for it.
        if (!saved) {
            continue;
        }
        EXPECT_EQ(saved->HeldByEmployeeId, "");
        EXPECT_EQ(saved->HeldByDroneId, c.Drone);
        EXPECT_EQ(saved->BoxStorageSlotId, c.Slot);
        EXPECT_EQ(saved->Position(), c.At);
        // Putting a box down raises both its revision and its ownership epoch by one. A box that
        // stays with its drone has not changed, so neither number moves.
        const std::uint32_t raised = c.Drone.empty() ? 1 : 0;
        EXPECT_EQ(saved->Revision, box.Revision + raised);
        EXPECT_EQ(saved->PhysicsOwnershipEpoch(), box.PhysicsOwnershipEpoch() + raised);
        // Loading keeps what the save says.
        const auto loaded = InventoryAuthorityRuntime::FromSave(save, positions)->Capture();
        // A drone's hold survives the load, whereas the holds of players and employees are
        // released.
        EXPECT_EQ(Find(loaded.Boxes, "box.carried")->HeldByDroneId, c.Drone);
        EXPECT_EQ(Find(loaded.Boxes, "box.carried")->BoxStorageSlotId, c.Slot);
    }

    auto world = SmallWorld();
    auto box = MilkBox("box.carried", {5.0f, 0.0f, 5.0f});
    box.HeldByEmployeeId = "emp.1";
    world.Boxes.push_back(box);
    takeSlots({1, 2, 3})(world);
    BuildWithRacks(world);
    // No slot free and nowhere to find the employee: the box stays where it last rested, with a warning.
    std::vector<std::string> warnings;
    // Collects the warnings so that they can be counted for each capture.
    auto logged = authority->Warnings().Subscribe([&](std::string_view line) { warnings.emplace_back(line); });
    // A second subscriber that throws shows that a failing listener neither stops the save nor
    // keeps the line from the first one.
    auto failing =
        authority->Warnings().Subscribe([](std::string_view) { throw Foundation::InvalidOperationError(""); });
    // Two ways of not knowing where the employee is must end alike: no position source at all, and
    // a source that answers with no value.
    for (const bool hook : {false, true}) {
        SCOPED_TRACE(hook ? "the hook knows no position" : "no hook");
        if (hook) {
            authority->SetEmployeePositionSource(
                [](std::string_view) { return std::optional<InventoryPositionDto>(); });
        }
        warnings.clear();
        const auto save = authority->CaptureSave();
        const auto* saved = Find(save.Boxes, "box.carried");
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->HeldByEmployeeId, "");
        EXPECT_EQ(saved->BoxStorageSlotId, "");
        EXPECT_EQ(saved->Position(), (Shared::PhysicsPositionDto{5.0f, 0.0f, 5.0f}));
        // Both passes expect one more than the original revision. If the first capture had changed
        // the live box, the second would find it two higher.
        EXPECT_EQ(saved->Revision, box.Revision + 1);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("box.carried"), std::string::npos);
        EXPECT_NO_THROW(InventoryAuthorityRuntime::FromSave(save, positions));
    }
}

// The mop is kept in the save, while the fixture's broom and pricing gun are left out, so the list
// holds one tool. It is saved at the place of its holder p2, 0.75 m up.
TEST_F(InventorySaveTest, HeldToolsAreSavedAboveTheirHolderAndLoadedFree) {
    auto world = SmallWorld();
    auto mop = Tool("tool.mop", "tool.mop", {1.0f, 0.0f, 1.0f});
    mop.HeldByPlayerId = "p2";
    world.WorldCarryables.push_back(mop);
    world.CarrySlots = {Carry("p2", "tool.mop", "tool.mop", 1, NetworkCarryableKind::Tool)};
    Build(world);
    const auto save = authority->CaptureSave();
    ASSERT_EQ(save.WorldCarryables.size(), 1u);
    EXPECT_EQ(save.WorldCarryables[0].Physics->Position, (Shared::PhysicsPositionDto{50.0f, 0.75f, 0.0f}));
    const auto loaded = InventoryAuthorityRuntime::FromSave(save, positions);
    const auto tools = loaded->Capture().WorldCarryables;
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].HeldByPlayerId, "");
    EXPECT_EQ(tools[0].Physics->SimulationOwnerPeerId, "");
    EXPECT_EQ(tools[0].Physics->Position, (Shared::PhysicsPositionDto{50.0f, 0.75f, 0.0f}));
    // Loading takes the mop out of p2's hands, so the carry slot is emptied and its revision goes
    // from 1 to 2.
    EXPECT_EQ(loaded->GetCarry("p2"), Carry("p2", "", "", 2));

    // An employee's box whose revision cannot rise cannot be saved.
    world = SmallWorld();
    world.Boxes[0].HeldByEmployeeId = "emp.1";
    world.Boxes[0].Revision = InventoryAuthorityRuntime::MaximumRevision;
    Build(world);
    // Gives the employee a place, so that the capture fails over the revision and not for want of
    // a position.
    authority->SetEmployeePositionSource([](std::string_view) { return InventoryPositionDto{}; });
    EXPECT_THROW(authority->CaptureSave(), Foundation::OverflowError);
}

// SaveOf keeps the employee as holder of a slotted box, a state that CaptureSave would have
// resolved. The load has to release it by itself.
TEST_F(InventorySaveTest, LoadingReleasesSlottedEmployeeBoxesAndCartBoxesLeaveTheStack) {
    auto world = SmallWorld();
    auto slotted = MilkBox("box.slotted", {3.0f, 0.0f, 2.0f});
    slotted.HeldByEmployeeId = "emp.1";
    slotted.BoxStorageSlotId = "rack.1.slot.1";
    world.Boxes.push_back(slotted);
    auto save = SaveOf(world);
    auto carted = MilkBox("box.carted", {0.0f, 0.0f, 1.0f});
    // A box in a cart slot is no longer part of the delivery stack, so the column 5 given here
    // must come back as 0.
    carted.BoxStorageSlotId = InventoryWireContract::CartSlot(0);
    carted.DeliveryColumn = 5;
    save.Boxes.push_back(carted);
    const auto loaded = InventoryAuthorityRuntime::FromSave(save, positions);
    const auto boxes = loaded->Capture().Boxes;
    EXPECT_EQ(Find(boxes, "box.slotted")->HeldByEmployeeId, "");
    // The release counts as a change, so the revision and the ownership epoch both rise from 1 to
    // 2.
    EXPECT_EQ(Find(boxes, "box.slotted")->Revision, 2u);
    EXPECT_EQ(Find(boxes, "box.slotted")->PhysicsOwnershipEpoch(), 2u);
    EXPECT_EQ(Find(boxes, "box.carted")->DeliveryColumn, 0);
}

// Brings an older save up to the current product list before it is loaded. Products the save lacks
// are added, and a chair saved with capacity 1 is raised to the 2 of the baseline.
TEST_F(InventorySaveTest, OlderSavesGainIntroducedProductsAndLegacyFurnitureCapacity) {
    const auto chair = [](std::int32_t capacity) {
        return Shared::InventoryProductRuleDto{"product.folding_chair", Shared::InventoryStorageType::Ambient,
                                               capacity};
    };
    InventorySnapshotDto baseline;
    baseline.Products = {chair(2), {"soap", Shared::InventoryStorageType::Ambient, 8}};
    // Builds a save from the time of capacity 1, in which the rule, one box and one shelf lane all
    // concern the chair. The parameters let a case make the box or the lane disagree with that.
    const auto legacySave = [&](std::int32_t boxCapacity, std::int32_t laneUnits) {
        auto world = SmallWorld();
        world.Products.push_back(chair(1));
        auto box = MilkBox("box.chair", {1.0f, 0.0f, 2.0f}, 1);
        box.ProductId = "product.folding_chair";
        box.Capacity = boxCapacity;
        world.Boxes.push_back(box);
        world.Shelves[0].Lanes.push_back({"lane.chair", "product.folding_chair", laneUnits, 1, 1});
        return SaveOf(world);
    };
    const auto updated = InventoryAuthorityRuntime::IncludeIntroducedProducts(legacySave(1, 1), baseline);
    ASSERT_TRUE(updated);
    // The save has no soap, so the baseline's rule is appended after the products already there.
    EXPECT_EQ(updated->Products.back(),
              (Shared::InventoryProductRuleDto{"soap", Shared::InventoryStorageType::Ambient, 8}));
    // Rule, box and lane must rise from 1 to 2 together. If the rule alone were raised, the load
    // would refuse the box for disagreeing with its product rule.
    EXPECT_EQ(updated->Products[2], chair(2));
    EXPECT_EQ(Find(updated->Boxes, "box.chair")->Capacity, 2);
    EXPECT_EQ(updated->Shelves[0].Lanes.back().Capacity, 2);
    EXPECT_NO_THROW(InventoryAuthorityRuntime::FromSave(updated, positions));

    struct Case {
        const char* Name;
        std::int32_t BoxCapacity;
        std::int32_t LaneUnits;
        std::string Text;
    };
    // Only a true legacy state is converted. A lane holding 2 units with room for 1, or a box of
    // capacity 3, fits neither the old rule nor the new one and is refused.
    for (const auto& c : std::vector<Case>{{"lane holding 2", 1, 2, "Invalid legacy furniture lane."},
                                           {"box of capacity 3", 3, 1, "Invalid legacy furniture box."}}) {
        SCOPED_TRACE(c.Name);
        try {
            InventoryAuthorityRuntime::IncludeIntroducedProducts(legacySave(c.BoxCapacity, c.LaneUnits), baseline);
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), c.Text);
            EXPECT_EQ(error.ParamName(), "save");
        }
    }
    baseline.Products[0].StorageType = Shared::InventoryStorageType::Frozen;  // another kind of chair: untouched
    // The saved chair is Ambient and the baseline's is now Frozen, so they do not count as the
    // same product and the saved capacity of 1 stays.
    EXPECT_EQ(InventoryAuthorityRuntime::IncludeIntroducedProducts(legacySave(1, 1), baseline)->Products[2], chair(1));
    // With no save to update, the result is empty too and no error is raised.
    EXPECT_FALSE(InventoryAuthorityRuntime::IncludeIntroducedProducts(std::nullopt, baseline));
}

// Every kind of unusable section gives false, no authority and a reason. The checks run from the
// outside in: type, schema, payload, then the consistency of the data.
TEST_F(InventorySaveTest, SectionCheckRefusesDamagedOrForeignSections) {
    const auto good = CaptureSection();
    // The ledger entry has a progress of 5 above its high water of 4, which decodes well and is
    // caught only by the load.
    const auto inconsistent = SaveOf(SmallWorld(), {{"milk", 5, 4}});
    // Removes a product rule while its boxes remain. The shelves go as well, so that the refusal
    // comes from a box and not from a lane.
    auto noRule = SaveOf(SmallWorld());
    noRule.Products.erase(noRule.Products.begin());
    noRule.Shelves.clear();
    struct Case {
        const char* Name;
        std::optional<SaveSection> Section;
        std::string Error;
    };
    // An empty expected error stands for a text that comes from the decoding, where it is enough
    // that some reason is given. Schemas 1 and 5 lie on either side of the supported 2 to 4.
    const std::vector<Case> cases{
        {"missing", std::nullopt, "Inventory save section is missing or has the wrong type."},
        {"another type", SaveSection{102, 4, good.Payload}, "Inventory save section is missing or has the wrong type."},
        {"newer schema", SaveSection{101, 5, good.Payload}, "Inventory save section schema is unsupported."},
        {"older schema", SaveSection{101, 1, good.Payload}, "Inventory save section schema is unsupported."},
        {"not JSON", SaveSection{101, 4, "{"}, ""},
        {"no ledger",
         SaveSection{101, 4, R"({"products":[],"carrySlots":[],"boxes":[],"worldCarryables":[],"shelves":[]})"}, ""},
        {"ledger entry above its high water", SaveSection{101, 4, Protocol::Mapping::ToJsonText(inconsistent)},
         "Inventory save data is inconsistent: Invalid stocking progress ledger entry."},
        {"a box without a product rule", SaveSection{101, 3, Protocol::Mapping::ToJsonText(noRule)},
         "Inventory save data is inconsistent: Inventory world contains a product box that disagrees with its "
         "ProductDefinition rule."},
    };
    PersistenceJsonCodec codec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts with an authority already in place, so the check that it is empty afterwards
        // shows that a refusal clears it.
        std::unique_ptr<InventoryAuthorityRuntime> staged =
            std::make_unique<InventoryAuthorityRuntime>(SmallWorld(), positions, nullptr);
        std::string error;
        EXPECT_FALSE(
            InventorySaveSection::TryRestore(c.Section ? &*c.Section : nullptr, &codec, positions, staged, error));
        EXPECT_FALSE(staged);
        if (c.Error.empty()) {
            EXPECT_FALSE(error.empty());
        } else {
            EXPECT_EQ(error, c.Error);
        }
    }
    // Schemas 2 and 3 read with the same record; "shelfPercent" may be absent.
    for (const std::uint16_t schema : {2, 3}) {
        std::unique_ptr<InventoryAuthorityRuntime> staged;
        std::string error;
        // Unlike the "no ledger" case above, this payload has the "stocking" member. The shelf
        // percentage is left out and must come back as 100.
        const SaveSection old{
            101, schema,
            R"({"products":[],"carrySlots":[],"boxes":[],"worldCarryables":[],"shelves":[],"stocking":[]})"};
        EXPECT_TRUE(InventorySaveSection::TryRestore(&old, &codec, positions, staged, error)) << error;
        ASSERT_TRUE(staged);
        EXPECT_EQ(staged->ShelfCapacityPercent(), 100);
    }
    std::unique_ptr<InventoryAuthorityRuntime> staged;
    std::string error;
    // The section itself is good, so the exception is due to the missing codec alone. Missing
    // collaborators throw, while bad data returns false.
    EXPECT_THROW(InventorySaveSection::TryRestore(&good, nullptr, positions, staged, error),
                 Foundation::ArgumentNullError);
    EXPECT_THROW(authority->RegisterSave(nullptr), Foundation::ArgumentNullError);
}

// Loads a save into an authority that already exists and has not been used yet. Boxes are replaced
// by those of the save, while the scene's own tools keep their scene state whatever the save says
// about them.
TEST_F(InventorySaveTest, RestoreReplacesTheWorldWithSceneToolsBeforeActivation) {
    // An older save: a moved broom held by p2 and a box of its own.
    auto older = SmallWorld();
    // Keeps box.loose alone, so the stack boxes of the live world are missing from the save and
    // must vanish on restore.
    older.Boxes.resize(1);
    older.Boxes[0].RemainingQuantity = 9;
    older.Boxes.push_back(MilkBox("box.saved", {6.0f, 0.0f, 6.0f}));
    older.WorldCarryables[0] = Tool("tool.broom", "tool.broom", {8.0f, 0.0f, 8.0f});
    older.WorldCarryables[0].HeldByPlayerId = "p2";
    older.CarrySlots = {Carry("p2", "tool.broom", "tool.broom", 3, NetworkCarryableKind::Tool)};
    // Read before the restore, as it is the position the broom has to keep in place of the saved
    // (8, 0, 8).
    const auto sceneBroom = FindTool("tool.broom");
    // The host is configured before the restore, and the restored boxes must be assigned to it
    // without a second call.
    authority->ConfigureHostBoxPhysics("p3");

    authority->RestoreBeforeActivation(SaveOf(older, {{"milk", 2, 6}}));
    const auto world = authority->Capture();
    EXPECT_EQ(world.Boxes.size(), 2u);
    EXPECT_EQ(FindBox("box.loose")->RemainingQuantity, 9);
    EXPECT_EQ(FindBox("box.saved")->PhysicsOwnerPlayerId(), "p3");  // the host simulates resting boxes
    EXPECT_FALSE(FindBox("box.stack.0"));
    // p2's slot is emptied because the scene broom is free, yet it keeps the saved revision 3. The
    // mop's slot, freed by FromSave above, went up by one.
    EXPECT_EQ(authority->GetCarry("p2"), Carry("p2", "", "", 3));
    const auto broom = FindTool("tool.broom");
    ASSERT_TRUE(broom);
    EXPECT_EQ(broom->HeldByPlayerId, "");
    EXPECT_EQ(broom->Physics->Position, sceneBroom->Physics->Position);
    EXPECT_EQ(authority->CaptureStockingLedger(), (std::vector<InventoryStockingLedgerDto>{{"milk", 2, 6}}));
    EXPECT_EQ(physics->Count(), 4u);  // two boxes, the broom and the pricing gun
    std::optional<Shared::PhysicsStateDto> state;
    // The physics world must follow the inventory: the body of a box that is gone is removed, and
    // a new box gets a body equal to its record.
    EXPECT_FALSE(physics->TryCaptureState("box.stack.0", false, state));
    ASSERT_TRUE(physics->TryCaptureState("box.saved", false, state));
    EXPECT_EQ(state, FindBox("box.saved")->Physics);
}

// A restore is refused for broken data, for a missing save, while customer takes are pending and
// once the authority has been used. The inventory and its bodies must then be as before.
TEST_F(InventorySaveTest, RefusedRestoresChangeNothing) {
    const auto before = authority->Capture();
    const auto bodies = physics->CaptureAll(false);
    auto broken = SaveOf(SmallWorld());
    // A capacity of 99 no longer matches the product rule, so the load rejects the save before
    // anything live is replaced.
    broken.Boxes[0].Capacity = 99;
    EXPECT_THROW(authority->RestoreBeforeActivation(broken), Foundation::ArgumentError);
    EXPECT_THROW(authority->RestoreBeforeActivation(std::nullopt), Foundation::ArgumentError);
    EXPECT_EQ(authority->Capture(), before);
    EXPECT_EQ(physics->CaptureAll(false), bodies);

    // One unit promised to a customer is enough to block the restore, even with a save that is
    // otherwise good.
    authority->SetPendingCustomerTakes("shelf.1", "lane.a", 1);
    EXPECT_THROW(authority->RestoreBeforeActivation(SaveOf(SmallWorld())), Foundation::InvalidOperationError);
    // Set back to 0, so that the refusal below is due to the pickup and not to the pending take.
    authority->SetPendingCustomerTakes("shelf.1", "lane.a", 0);

    // A single accepted command makes the authority a used one, and p1 must still hold the box
    // after the refusal.
    ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
    try {
        authority->RestoreBeforeActivation(SaveOf(SmallWorld()));
        ADD_FAILURE() << "restored";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(error.Message(), "Inventory restore requires an inactive, unused authority.");
    }
    EXPECT_EQ(FindBox("box.loose")->HeldByPlayerId, "p1");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
