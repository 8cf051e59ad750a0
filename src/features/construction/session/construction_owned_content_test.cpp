// What buildings own in other features: the kinds, the inventory shelf a shelf building becomes, the rack's
// boxes refusing a sale, the rack slots turned with the rack, the seeded layout of a new store and the product
// lock of shelf buildings.

#include "features/construction/session/construction_owned_content.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "features/construction/shared/buildable_catalog_for_tests.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Construction::Session {
namespace {

namespace InventoryTesting = Features::Inventory::Server::Testing;
using Features::Inventory::Shared::InventoryStorageType;
using Kind = ConstructionOwnedContent::Kind;
using Shared::BuildableInstanceDto;
using Shared::GridPoseDto;

// Every shelf template: an ambient fixture with six lanes taking everything but "ice".
std::optional<ConstructionShelfFixture> SixLanes(const Shared::BuildableDefinition& definition) {
    // The template repeats the DefinitionId of the building's own shelf binding, because KindOf
    // throws when the two differ. A definition without such a binding, like the plant, gets
    // nullopt.
    for (const auto& binding : definition.FeatureBindings()) {
        if (binding.FeatureType == Shared::BuildableFeatureType::InventoryShelf) {
            return ConstructionShelfFixture{binding.DefinitionId, 0, 6,
                                            [](std::string_view product) { return product != "ice"; }};
        }
    }
    return std::nullopt;
}

class ConstructionOwnedContentTest : public InventoryTesting::InventoryAuthorityFixture {
protected:
    void SetUp() override {
        // The stored box makes rack.1 the occupied rack of the sale test, while rack.2 stays
        // empty. The world is built before the next line takes the raw authority pointer.
        Build(WithSlottedBox(InventoryTesting::SmallWorld(), "box.stored", "rack.1.slot.1"));
        content = std::make_unique<ConstructionOwnedContent>(catalog.get(), authority.get(), SixLanes);
    }
    std::shared_ptr<Shared::BuildableCatalog> catalog = Shared::Testing::DefaultBuildableCatalog();
    // Declared after catalog so that it is destroyed first: it was constructed with catalog's raw
    // pointer.
    std::unique_ptr<ConstructionOwnedContent> content;
};

TEST_F(ConstructionOwnedContentTest, KindsFollowTheDefinition) {
    for (const auto& [id, kind] : std::vector<std::pair<std::string, Kind>>{
             {"buildable.drone.pad", Kind::DronePad},
             {"buildable.storage.box_rack", Kind::BoxRack},
             {"buildable.begging.stall", Kind::BeggingStall},
             {"buildable.checkout.basic", Kind::Checkout},
             {"buildable.shelf.ambient.basic", Kind::InventoryShelf},
             {"buildable.decor.plant", Kind::Other}}) {
        EXPECT_EQ(content->KindOf(id), kind) << id;
    }
    // An unknown id throws instead of counting as Kind::Other, which is the answer for a known
    // definition that owns nothing here, such as the plant.
    EXPECT_THROW(content->KindOf("buildable.none"), Foundation::InvalidOperationError);
    // This template names "shelf.other" whatever definition it is asked about, so it disagrees
    // with the binding of the ambient shelf. KindOf reports the mismatch at once, before a shelf
    // could be planned from the wrong fixture.
    ConstructionOwnedContent wrongTemplate(catalog.get(), authority.get(), [](const Shared::BuildableDefinition&) {
        return std::optional<ConstructionShelfFixture>(ConstructionShelfFixture{"shelf.other", 0, 6, {}});
    });
    EXPECT_THROW(wrongTemplate.KindOf("buildable.shelf.ambient.basic"), Foundation::InvalidOperationError);
}

TEST_F(ConstructionOwnedContentTest, AShelfBuildingBecomesAnEmptyInventoryShelfAtItsCellCentre) {
    // Lane numbers start at zero and are padded to two digits, so two lanes end in 00 and 01. The
    // ids derive from the shelf id alone.
    EXPECT_EQ(ConstructionOwnedContent::LaneIds("shelf.9", 2),
              (std::vector<std::string>{"shelf.9/lane/lane.00", "shelf.9/lane/lane.01"}));
    const BuildableInstanceDto shelf{"shelf.new", "buildable.shelf.ambient.basic", GridPoseDto("store.main", 7, -3, 1)};
    const auto plan = content->PlanCreate("p1", shelf);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    // Commit() yields the action and the second pair of parentheses runs it; the world is captured
    // only afterwards.
    plan.Commit()();
    const auto world = authority->Capture();
    const auto made = std::find_if(world.Shelves.begin(), world.Shelves.end(),
                                   [](const auto& s) { return s.ShelfEntityId == "shelf.new"; });
    // ASSERT rather than EXPECT, since the lines below dereference the iterator and must not run
    // on end().
    ASSERT_NE(made, world.Shelves.end());
    // A cell is half a metre wide, so cell (7, -3) lies at (7 * 0.5, -3 * 0.5) = (3.5, -1.5). The
    // quarter turn in the pose does not shift that point.
    EXPECT_FLOAT_EQ(made->Position.X, 3.5f);
    EXPECT_FLOAT_EQ(made->Position.Z, -1.5f);
    ASSERT_EQ(made->Lanes.size(), 6u);
    // The fixture asks for six lanes, numbered 00 to 05, so index 5 is the last one.
    EXPECT_EQ(made->Lanes[5].LaneId, "shelf.new/lane/lane.05");
    // A decoration has no counterpart in the inventory: its plan is marked as no mutation instead
    // of being refused.
    EXPECT_TRUE(content->PlanCreate("p1", {"plant", "buildable.decor.plant", GridPoseDto("store.main", 0, 0, 0)})
                    .IsNoMutation());
}

TEST_F(ConstructionOwnedContentTest, ARackHoldingABoxCannotBeSold) {
    // rack.1 holds box.stored in its first slot. The refusal has to carry a text as well, so a
    // plan that fails silently does not pass.
    const auto plan = content->PlanDestroy("p1", {"rack.1", "buildable.storage.box_rack", GridPoseDto("stockroom.yard", 0, 0, 0)});
    EXPECT_FALSE(plan.Accepted());
    EXPECT_FALSE(plan.Detail().empty());
    // Same definition and same pose as above; only the instance id differs, so the stored box is
    // what decides the refusal.
    EXPECT_TRUE(
        content->PlanDestroy("p1", {"rack.2", "buildable.storage.box_rack", GridPoseDto("stockroom.yard", 0, 0, 0)})
            .Accepted());
}

TEST_F(ConstructionOwnedContentTest, RackSlotsTurnWithTheRack) {
    // The slot list must be complete: an empty one throws, while the list of RackSlotCount entries
    // below is taken.
    EXPECT_THROW(content->ConfigureBoxStorage({}), Foundation::InvalidOperationError);
    std::vector<ConstructionRackSlot> slots(ConstructionOwnedContent::RackSlotCount);
    // Both points are relative to an unturned rack at the origin. Only the first slot is filled
    // in, as it is the one checked below.
    slots[0].Position = {1.0f, 0.5f, 0.0f};
    slots[0].Access = {0.0f, 0.0f, 1.0f};
    content->ConfigureBoxStorage(slots);
    // Slot numbers in ids start at one, so slot.1 reads slots[0]. The pose is passed in, so rack.9
    // need not exist in any world.
    const auto slot = content->SlotAtPose("rack.9.slot.1", GridPoseDto("stockroom.yard", 4, 2, 1));
    ASSERT_TRUE(slot.has_value());
    // Cell (4, 2) is the point (2, 1) in metres. One quarter turn maps (x, z) to (z, -x): the
    // position offset (1, 0) becomes (0, -1), giving (2, 0), and the access offset (0, 1) becomes
    // (1, 0), giving (3, 1). Height is untouched.
    EXPECT_FLOAT_EQ(slot->Position.X, 2.0f);
    EXPECT_FLOAT_EQ(slot->Position.Y, 0.5f);
    EXPECT_FLOAT_EQ(slot->Position.Z, 0.0f);
    EXPECT_FLOAT_EQ(slot->Access.X, 3.0f);
    EXPECT_FLOAT_EQ(slot->Access.Z, 1.0f);
    // A turn of 90 degrees about the vertical axis is the quaternion with Y = sin 45° and W = cos
    // 45°, both the square root of one half.
    EXPECT_NEAR(slot->Rotation.Y, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(slot->Rotation.W, std::sqrt(0.5f), 1e-6f);
    // A slot number out of range and an id without a slot part give no value rather than an
    // exception.
    EXPECT_FALSE(content->SlotAtPose("rack.9.slot.19", GridPoseDto("stockroom.yard", 0, 0, 0)).has_value());
    EXPECT_FALSE(content->SlotAtPose("rack.9", GridPoseDto("stockroom.yard", 0, 0, 0)).has_value());
    EXPECT_FALSE(content->ResolveSlot("rack.9.slot.1", false).has_value()) << "no authority holds the rack";
}

TEST(ConstructionInitialLayoutTest, ShelvesSeedAtDoubledMetresRoundedToEvenThenTheStarterRack) {
    Features::Inventory::Shared::ShelfFixtureStateDto cold;
    cold.ShelfEntityId = "shelf.cold";
    cold.StorageType = InventoryStorageType::Refrigerated;
    // Chosen to tell the rounding rules apart: 3.25 * 2 = 6.5 goes down to 6 and 1.75 * 2 = 3.5
    // goes up to 4. Rounding halves up would give 7 for the first, cutting off the fraction would
    // give 3 for the second.
    cold.Position = {3.25f, 0.0f, 1.75f};
    Features::Inventory::Shared::ShelfFixtureStateDto frozen;
    frozen.ShelfEntityId = "shelf.frozen";
    frozen.StorageType = InventoryStorageType::Frozen;
    const auto layout = ConstructionOwnedContent::InitialLayout({cold, frozen}, true);
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[0], (BuildableInstanceDto{"shelf.cold", "buildable.shelf.refrigerated.basic",
                                               GridPoseDto("store.main", 6, 4, 0)}));
    // The frozen shelf is seeded with the ambient definition; the refrigerated one above has its
    // own.
    EXPECT_EQ(layout[1].DefinitionId, "buildable.shelf.ambient.basic");
    // The rack comes after the shelves, and only when the second argument is true, as the last
    // check shows.
    EXPECT_EQ(layout[2].InstanceId, "stockroom.starter.rack");
    EXPECT_EQ(ConstructionOwnedContent::InitialLayout({cold}, false).size(), 1u);
}

TEST(ConstructionProductAccessTest, AShelfWaitsForProductsAndNeedsALicensedFit) {
    auto catalog = Shared::Testing::DefaultBuildableCatalog();
    std::shared_ptr<Shared::BuildableDefinition> shelf;
    std::shared_ptr<Shared::BuildableDefinition> plant;
    // ASSERT, because shelf and plant are dereferenced below.
    ASSERT_TRUE(catalog->TryGet("buildable.shelf.ambient.basic", shelf));
    ASSERT_TRUE(catalog->TryGet("buildable.decor.plant", plant));
    const auto fixture = SixLanes(*shelf);
    const std::vector<ConstructionProductEntry> products = {{"ice", 2}, {"ice.ambient", 0}, {"milk", 0}};
    const auto licensed = [](std::string_view id) { return id == "milk"; };
    const auto none = [](std::string_view) { return false; };
    // A building that is not a shelf is free even with no fixture, products or licence test, so
    // those inputs must not be needed before the kind is known.
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*plant, std::nullopt, nullptr, nullptr), std::nullopt);
    // A missing product list and a missing licence test both mean that the data has not arrived,
    // and share one text.
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*shelf, fixture, &products, nullptr), "商品同步中");
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*shelf, fixture, nullptr, licensed), "商品同步中");
    // With both sources present, a missing fixture is reported under a text of its own.
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*shelf, std::nullopt, &products, licensed), "货架配置不可用");
    // One product that both fits and is licensed is enough: milk passes the fixture's test and the
    // licence test, and the unlicensed entries beside it do not block the shelf.
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*shelf, fixture, &products, licensed), std::nullopt);
    EXPECT_EQ(ConstructionProductAccess::BlockReason(*shelf, fixture, &products, none), "商品未解锁");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Construction::Session
