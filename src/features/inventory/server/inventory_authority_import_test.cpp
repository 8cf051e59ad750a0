/*
 * Pins down what an inventory authority does with a world handed to its constructor, together with
 * its bounds checks, stock queries and anchor registration. The tests build a Runtime from
 * SmallWorld(), often after changing a few fields, and then compare a capture, a query result or
 * the exact text of a thrown error. Several expected numbers follow from the fixture's contents,
 * such as its five boxes and two tools, so editing the fixture moves them. Changing an error text,
 * a sort order or a limit in the authority also shows up here.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Runtime = InventoryAuthorityRuntime;

// Returns a new position source without players, for tests where nobody's whereabouts matter.
// Tests that need distances fill in the Positions map of the returned object before building the
// authority.
std::shared_ptr<FakePositions> NoPositions() { return std::make_shared<FakePositions>(); }

TEST(InventoryAuthorityImportTest, ImportedWorldIsCapturedSortedWithUnlabelledLanesEmptied) {
    auto world = SmallWorld();
    world.Shelves[0].Lanes[1].Capacity = 12;  // an unlabelled lane keeps no capacity
    // The slots go in as zed, then amy, so the capture can only list amy first by sorting. Zed
    // holds nothing but still has a Tool kind and leftover content; import resets both to the
    // empty-handed form and keeps revision 4.
    world.CarrySlots.push_back({"zed", "", Shared::NetworkCarryableKind::Tool, "stale", 4});
    world.CarrySlots.push_back({"amy", "", Shared::NetworkCarryableKind::ProductBox, "", 2});
    auto physics = std::make_shared<PhysicsService>();
    const Runtime authority(world, NoPositions(), physics);

    const auto snapshot = authority.Capture();
    EXPECT_EQ(snapshot.ShelfCapacityPercent, 100);
    ASSERT_EQ(snapshot.CarrySlots.size(), 2u);
    EXPECT_EQ(snapshot.CarrySlots[0].PlayerId, "amy");
    EXPECT_EQ(snapshot.CarrySlots[1],
              (PlayerCarryStateDto{"zed", "", Shared::NetworkCarryableKind::ProductBox, "", 4}));
    std::vector<std::string> boxIds;
    for (const auto& box : snapshot.Boxes) {
        boxIds.push_back(box.BoxEntityId);
    }
    // The loose box is Boxes[0] in the input and index 1 here, because the capture orders boxes by
    // entity ID. Tests that edit world.Boxes[0] therefore look for the result at
    // snapshot.Boxes[1].
    EXPECT_EQ(boxIds,
              (std::vector<std::string>{"box.column4", "box.loose", "box.stack.0", "box.stack.1", "box.stack.2"}));
    EXPECT_EQ(snapshot.Boxes[1], world.Boxes[0]);
    ASSERT_EQ(snapshot.WorldCarryables.size(), 2u);
    EXPECT_EQ(snapshot.WorldCarryables[0], world.WorldCarryables[0]);
    // Product rules are sorted by ID too, which puts ice ahead of milk.
    EXPECT_EQ(snapshot.Products[0].ProductId, "ice");
    EXPECT_EQ(snapshot.Shelves[0].Lanes[1].Capacity, 0);
    // Five boxes and two tools make 7. Carry slots and shelves add no bodies.
    EXPECT_EQ(physics->Count(), 7u);  // one body per box and per tool
}

TEST(InventoryAuthorityImportTest, SnapshotSectionRoundTripsAndCarriesTheLivePhysics) {
    auto world = SmallWorld();
    // The length of this rotation is 2, so dividing by it gives W = 1, the value expected after
    // decoding below.
    world.Boxes[0].Physics->Rotation = Shared::PhysicsRotationDto{0.0f, 0.0f, 0.0f, 2.0f};  // stored normalised
    Runtime authority(world, NoPositions());
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server(std::nullopt, 4, 30.0, 2048, 4194304);
    authority.Register(&server);
    // Registrations are frozen before the first capture, so the authority has to register its
    // snapshot section ahead of this call.
    server.Snapshots().FreezeRegistrations();

    const auto document = server.Snapshots().Capture("session", 1, 0, 0, "v", "h");
    ASSERT_EQ(document.Sections.size(), 1u);
    ASSERT_TRUE(document.Sections[0]);
    const auto& section = *document.Sections[0];
    // The section's type number and schema version are part of the wire format. A change to the
    // encoded snapshot that raises the version has to be matched here.
    EXPECT_EQ(section.TypeId, 410);
    EXPECT_EQ(section.SchemaVersion, 31);
    std::string error;
    const auto decoded = Decode<InventorySnapshotDto>(section.Payload, &error);
    ASSERT_TRUE(decoded) << error;
    // Decoding must give back exactly what Capture() reports, so a field left out by the encoder
    // or decoder fails here if its value differs from the default.
    EXPECT_EQ(*decoded, authority.Capture());
    EXPECT_EQ(decoded->Boxes[1].Physics->Rotation, (Shared::PhysicsRotationDto{0.0f, 0.0f, 0.0f, 1.0f}));

    // A world captured from the authority imports into an equal authority.
    const Runtime copy(*decoded, NoPositions());
    // Import has to be stable: sorting and normalising a world that was already captured must
    // change nothing, otherwise each save and load would shift the state.
    EXPECT_EQ(copy.Capture(), *decoded);
}

// Table of worlds that each break one rule, paired with the error text expected for it. The text
// is compared in full, so a case also proves which check fired and not merely that some check did.
// A new case should leave the rest of the world valid, or an earlier check may answer in its
// place.
TEST(InventoryAuthorityImportTest, InconsistentWorldsAreRefusedWithTheirReason) {
    struct Case {
        const char* Name;
        std::function<void(InventorySnapshotDto&)> Break;
        std::string Message;
    };
    // Picks the loose box, the one most cases damage. The case lambdas capture this helper by
    // reference, which works because the table is used up inside this test.
    const auto box = [](InventorySnapshotDto& w) -> ProductBoxStateDto& { return w.Boxes[0]; };
    const auto tool = [](InventorySnapshotDto& w) -> NetworkCarryableStateDto& { return w.WorldCarryables[0]; };
    // Shared by many box cases: quantity, capacity, holder, owner, epoch, pose and storage faults
    // are all reported with this one message, so the case name in the trace is what tells them
    // apart.
    const std::string boxRule =
        "Inventory world contains a product box that disagrees with its ProductDefinition rule.";
    const std::string badTool = "Inventory world contains an invalid non-box carryable.";
    const std::string badLane = "Inventory world contains an invalid shelf lane.";
    const std::vector<Case> cases{
        {"percent 120", [](auto& w) { w.ShelfCapacityPercent = 120; }, "Invalid saved shelf percent."},
        {"duplicate rule", [](auto& w) { w.Products.push_back(w.Products[0]); },
         "Inventory world contains an invalid or duplicate product rule."},
        {"zero capacity rule", [](auto& w) { w.Products[1].ShelfCapacity = 0; },
         "Inventory world contains an invalid or duplicate product rule."},
        {"duplicate carry slot",
         [](auto& w) {
             w.CarrySlots = {Carry("p1"), Carry("p1")};
         },
         "Inventory world contains an invalid or duplicate player carry slot."},
        {"quantity above capacity", [&](auto& w) { box(w).RemainingQuantity = 13; }, boxRule},
        {"capacity off the rule", [&](auto& w) { box(w).Capacity = 10; }, boxRule},
        {"unknown product", [&](auto& w) { box(w).ProductId = "bread"; }, boxRule},
        {"stack box with owner", [](auto& w) { w.Boxes[1].Physics->SimulationOwnerPeerId = "p1"; }, boxRule},
        {"slotted box awake",
         [&](auto& w) { box(w).BoxStorageSlotId = "rack.1.slot.1", box(w).Physics->Sleeping = false; }, boxRule},
        {"held and owned", [&](auto& w) { box(w).HeldByPlayerId = "p1", box(w).Physics->SimulationOwnerPeerId = "p1"; },
         boxRule},
        {"owner without epoch",
         [&](auto& w) { box(w).Physics->SimulationOwnerPeerId = "p1", box(w).Physics->AuthorityEpoch = 0; }, boxRule},
        {"employee and drone", [&](auto& w) { box(w).HeldByEmployeeId = "e1", box(w).HeldByDroneId = "d1"; }, boxRule},
        {"physics of another id", [&](auto& w) { box(w).Physics->EntityId = "box.other"; }, boxRule},
        {"position beyond the world",
         [&](auto& w) {
             // Each coordinate alone is within 10000, but the length of the vector is just above
             // it. The limit applies to the distance from the origin and not to the single axes.
             box(w).Physics->Position = Shared::PhysicsPositionDto{10000.0f, 0.1f, 0.0f};
         },
         boxRule},
        {"zero rotation",
         [&](auto& w) {
             // The rotation is not exactly zero, but at length 0.0009 it is too short to be
             // normalised, so it counts as no rotation.
             box(w).Physics->Rotation = Shared::PhysicsRotationDto{0.0f, 0.0f, 0.0f, 0.0009f};
         },
         boxRule},
        {"repeated storage slot",
         [](auto& w) {
             // The two boxes have different IDs, box.slot.0 and box.slot.1, and share only the
             // storage slot. That keeps the repeated-ID check quiet and lets the slot check
             // answer.
             for (int i : {0, 1}) {
                 auto slotted = MilkBox("box.slot." + std::to_string(i), {3.0f, 0.0f, 2.0f});
                 slotted.BoxStorageSlotId = "rack.1.slot.1";
                 w.Boxes.push_back(slotted);
             }
         },
         "Repeated box storage slot."},
        {"repeated box id", [](auto& w) { w.Boxes.push_back(w.Boxes[0]); }, "Inventory world repeats a box entity ID."},
        {"tool with a box id",
         [](auto& w) {
             // Boxes and tools share one ID space, so a tool may not reuse the ID of a box even
             // though the two live in separate lists.
             w.WorldCarryables.push_back(Tool("box.loose", "tool.broom", {0.0f, 0.0f, 0.0f}));
         },
         "Inventory world repeats a carryable entity ID."},
        {"tool of kind box", [&](auto& w) { tool(w).Kind = Shared::NetworkCarryableKind::ProductBox; }, badTool},
        {"tool without physics", [&](auto& w) { tool(w).Physics.reset(); }, badTool},
        {"stored other tool",
         [](auto& w) {
             auto mop = Tool("tool.mop", "tool.mop", {0.0f, 0.0f, 0.0f});
             mop.IsStored = true;
             w.WorldCarryables.push_back(mop);
         },
         badTool},
        {"box slot naming another player",
         [](auto& w) {
             // The box says p2 holds it while the slot of p1 claims it. A slot for p2 is present
             // as well, so the refusal comes from the disagreement and not from a missing slot.
             w.Boxes[0].HeldByPlayerId = "p2";
             w.CarrySlots = {
                 PlayerCarryStateDto{"p1", "box.loose", Shared::NetworkCarryableKind::ProductBox, "milk", 1},
                 Carry("p2")};
         },
         "Inventory world has a mismatched box carry slot."},
        {"dangling carry slot", [](auto& w) { w.CarrySlots = {Carry("p1", "nothing")}; },
         "Inventory world has a dangling or mismatched player carry slot."},
        {"held box without slot", [&](auto& w) { box(w).HeldByPlayerId = "p1"; },
         "Inventory world has a held box without the matching carry slot."},
        {"held tool without slot", [&](auto& w) { tool(w).HeldByPlayerId = "p1"; },
         "Inventory world has a held carryable without the matching carry slot."},
        {"shelf without id", [](auto& w) { w.Shelves[0].ShelfEntityId = ""; },
         "Inventory world contains an invalid shelf."},
        {"repeated lane id", [](auto& w) { w.Shelves[0].Lanes[1].LaneId = "lane.a"; }, badLane},
        {"white-space label with units",
         [](auto& w) {
             // A label of one space counts as no label, and a lane without a label may not hold
             // units; here it holds 1.
             w.Shelves[0].Lanes[1] = {"lane.b", " ", 1, 0, 0};
         },
         badLane},
        {"lane capacity off the tier", [](auto& w) { w.Shelves[0].Lanes[0].Capacity = 15; },
         "Inventory shelf lane disagrees with its ProductDefinition rule."},
        {"frozen product on an ambient shelf",
         [](auto& w) {
             // Capacity 6 is what the ice rule gives at 100 percent, so the storage type is the
             // one thing wrong with this lane.
             w.Shelves[0].Lanes[0] = {"lane.a", "ice", 0, 6, 0};
         },
         "Inventory shelf lane disagrees with its ProductDefinition rule."},
        {"repeated shelf", [](auto& w) { w.Shelves.push_back(w.Shelves[0]); },
         "Inventory world repeats a shelf entity ID."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh world per case keeps one case's damage out of the next.
        auto world = SmallWorld();
        c.Break(world);
        // The service is created out here so that it outlives the failed constructor and its body
        // count can still be read afterwards.
        auto physics = std::make_shared<PhysicsService>();
        try {
            Runtime authority(world, NoPositions(), physics);
            // ADD_FAILURE records the failure without throwing, so the loop goes on to the
            // remaining cases. An exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        EXPECT_EQ(physics->Count(), 0u);  // a refused world leaves a shared service as it was
    }
}

TEST(InventoryAuthorityImportTest, LegacyWorldDerivesOneRulePerProductFromItsFirstBox) {
    auto world = SmallWorld();
    // With no product rules, import works them out from the boxes: milk gets 12 units and ambient
    // storage from the milk boxes, and ice gets 6 and frozen from the box added here.
    world.Products.clear();
    auto ice = MilkBox("box.ice", {0.0f, 0.0f, 6.0f}, 2);
    ice.ProductId = "ice";
    ice.StorageType = Shared::InventoryStorageType::Frozen;
    ice.Capacity = 6;
    world.Boxes.push_back(ice);
    const Runtime authority(world, NoPositions());
    EXPECT_EQ(authority.Capture().Products,
              (std::vector<Shared::InventoryProductRuleDto>{{"ice", Shared::InventoryStorageType::Frozen, 6},
                                                            {"milk", Shared::InventoryStorageType::Ambient, 12}}));

    // This milk box now says 10 where the first one says 12. The quantity is lowered as well, so
    // the box does not hold more than its own capacity and the disagreement between boxes is what
    // gets reported.
    world.Boxes[2].Capacity = 10;
    world.Boxes[2].RemainingQuantity = 10;
    try {
        const Runtime refused(world, NoPositions());
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.Message(), std::string("Legacy product boxes disagree about their product rule."));
    }
}

// When holder and slot agree on who carries the box, a wrong kind or missing content is corrected
// from the box instead of being refused. The kind becomes ProductBox, the content becomes milk and
// revision 3 stays, so the repair does not count as a change.
TEST(InventoryAuthorityImportTest, CarrySlotWithWrongKindIsRepairedFromItsBox) {
    auto world = SmallWorld();
    world.Boxes[0].HeldByPlayerId = "p1";
    world.CarrySlots = {{"p1", "box.loose", Shared::NetworkCarryableKind::Tool, "", 3}};
    const Runtime authority(world, NoPositions());
    EXPECT_EQ(authority.GetCarry("p1"),
              (PlayerCarryStateDto{"p1", "box.loose", Shared::NetworkCarryableKind::ProductBox, "milk", 3}));
    // Asking for a player without a slot gives an empty carry state under that player's ID, not an
    // error.
    EXPECT_EQ(authority.GetCarry("p9"), Carry("p9"));
}

TEST(InventoryAuthorityImportTest, MissingArgumentsAreNamed) {
    // Checks the parameter name held by the error, so renaming a parameter in the authority
    // without updating its error text is caught here.
    const auto expectNull = [](const std::function<void()>& construct, const std::string& name) {
        try {
            construct();
            ADD_FAILURE() << "constructed";
        } catch (const Foundation::ArgumentNullError& error) {
            EXPECT_EQ(error.ParamName(), name);
        }
    };
    expectNull([] { Runtime authority(SmallWorld(), nullptr); }, "positions");
    expectNull([] { Runtime authority(std::nullopt, NoPositions()); }, "initialWorld");
    Runtime authority(SmallWorld(), NoPositions());
    expectNull([&] { authority.Register(nullptr); }, "server");
    expectNull([&] { authority.ConfigureShelfProductAcceptance({}); }, "acceptance");
}

TEST(InventoryAuthorityChecksTest, SharedChecksHoldTheirBounds) {
    EXPECT_TRUE(Runtime::Finite(InventoryPositionDto{10000.0f, 0.0f, 0.0f}));
    // The squares add up to 100000000.01. Floats near that size are 8 apart, so a sum kept in
    // float would round back to 100000000 and pass; the check needs double precision to refuse
    // this position.
    EXPECT_FALSE(Runtime::Finite(InventoryPositionDto{10000.0f, 0.1f, 0.0f}));
    EXPECT_FALSE(Runtime::Finite(InventoryPositionDto{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}));
    EXPECT_FALSE(Runtime::Finite(std::optional<InventoryPositionDto>{}));

    EXPECT_FALSE(Runtime::TryNormalize(InventoryRotationDto{0.0f, 0.0f, 0.0f, 0.0009f}));
    EXPECT_EQ(Runtime::TryNormalize(InventoryRotationDto{0.0f, 0.0f, 0.0f, 2.0f}),
              (InventoryRotationDto{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(Runtime::TryNormalize(InventoryRotationDto{std::numeric_limits<float>::infinity(), 0, 0, 1}));

    // The limits include their last value: 64 bytes pass and 65 fail for player requests, 128 pass
    // and 129 fail for system requests. Blank text is refused by both.
    EXPECT_TRUE(Runtime::ValidRequest(std::string(64, 'a')));
    EXPECT_FALSE(Runtime::ValidRequest(std::string(65, 'a')));
    EXPECT_TRUE(Runtime::ValidRequest("货箱架"));  // 9 bytes
    EXPECT_FALSE(Runtime::ValidRequest(" \t"));
    EXPECT_TRUE(Runtime::ValidSystemRequest(std::string(128, 'a')));
    EXPECT_FALSE(Runtime::ValidSystemRequest(std::string(129, 'a')));
    EXPECT_FALSE(Runtime::ValidSystemRequest(" \t"));

    // 4294967294 can still grow by one to the largest 32-bit value. At 4294967295 the next step
    // would wrap to 0, and one such counter is enough to refuse the whole list.
    EXPECT_TRUE(Runtime::CanIncrement({0, 4294967294u}));
    EXPECT_FALSE(Runtime::CanIncrement({1, 4294967295u}));

    auto positions = NoPositions();
    positions->Positions["p1"] = {0.0f, 0.0f, 0.0f};
    // A player whose stored position is not a number must count as near nothing, the same answer
    // as for a player with no position.
    positions->Positions["lost"] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    const Runtime authority(SmallWorld(), positions);
    // 6 and 8 give a distance of exactly 10, and the limit itself is still near. With 8.01 the
    // squared distance is 100.1601, just over 100.
    EXPECT_TRUE(authority.IsNear("p1", InventoryPositionDto{6.0f, 8.0f, 0.0f}, 10.0f));  // exactly 10 m
    EXPECT_FALSE(authority.IsNear("p1", InventoryPositionDto{6.0f, 8.01f, 0.0f}, 10.0f));
    EXPECT_FALSE(authority.IsNear("nobody", InventoryPositionDto{0.0f, 0.0f, 0.0f}, 10.0f));
    EXPECT_FALSE(authority.IsNear("lost", InventoryPositionDto{0.0f, 0.0f, 0.0f}, 10.0f));
    EXPECT_FALSE(authority.IsNear("p1", std::optional<Shared::PhysicsPositionDto>{}, 10.0f));
}

TEST(InventoryAuthorityQueriesTest, LaneAndProductStockAndEmployeeInventory) {
    auto world = SmallWorld();
    Shared::ShelfFixtureStateDto freezer;
    freezer.ShelfEntityId = "shelf.0";
    freezer.StorageType = Shared::InventoryStorageType::Frozen;
    // The first lane is labelled ice but holds 0 units, and the second holds 4. Lane stock must
    // look at the quantity and not at the label, while product stock for ice is met by the second
    // lane.
    freezer.Lanes = {{"lane.a", "ice", 0, 6, 1}, {"lane.b", "ice", 4, 6, 1}};
    world.Shelves.push_back(freezer);
    world.Boxes[0].HeldByPlayerId = "p1";
    world.CarrySlots = {{"p1", "box.loose", Shared::NetworkCarryableKind::ProductBox, "milk", 1}};
    const Runtime authority(world, NoPositions());

    EXPECT_TRUE(authority.HasLaneStock("shelf.1", "lane.a", "milk"));
    EXPECT_FALSE(authority.HasLaneStock("shelf.1", "lane.a", "ice"));
    // The lane has no label, and an empty product ID must not match it as if it were stocked.
    EXPECT_FALSE(authority.HasLaneStock("shelf.1", "lane.b", ""));
    EXPECT_FALSE(authority.HasLaneStock("shelf.0", "lane.a", "ice"));
    EXPECT_FALSE(authority.HasLaneStock("", "lane.a", "milk"));
    EXPECT_FALSE(authority.HasLaneStock("shelf.1", "lane.z", "milk"));
    EXPECT_TRUE(authority.HasProductStock("ice"));
    EXPECT_FALSE(authority.HasProductStock("bread"));
    // The 4 units of ice above plus 3 units of milk on shelf.1. Units inside boxes are not
    // counted.
    EXPECT_EQ(authority.CaptureShelfUnitCount(), 7);

    const auto employee = authority.CaptureEmployeeInventory();
    // The world does have a carry slot for p1 as well as tools and product rules, yet the employee
    // view leaves these lists empty and keeps boxes, shelves and the capacity percentage.
    EXPECT_TRUE(employee.CarrySlots.empty());
    EXPECT_TRUE(employee.WorldCarryables.empty());
    EXPECT_TRUE(employee.Products.empty());
    EXPECT_EQ(employee.ShelfCapacityPercent, 100);
    EXPECT_EQ(employee.Boxes, authority.Capture().Boxes);
    ASSERT_EQ(employee.Shelves.size(), 2u);
    // The freezer was added last but is listed first, since shelves are ordered by ID as well.
    EXPECT_EQ(employee.Shelves[0].ShelfEntityId, "shelf.0");

    // True although ice is frozen and shelf.1 is ambient: with no acceptance configured on this
    // authority, the query does not apply the storage check that import applies to lanes.
    EXPECT_TRUE(authority.CanStockProduct("shelf.1", "ice"));
}

TEST(InventoryAuthorityAnchorsTest, BadOrRepeatedAnchorsAreRefused) {
    Runtime authority(SmallWorld(), NoPositions());
    const auto expectError = [](const std::function<void()>& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), message);
        }
    };
    // A default rotation is accepted, while the explicit all-zero one below is refused because it
    // has no direction to normalise.
    authority.RegisterToolStorage("tool.gun", {}, {});
    expectError([&] { authority.RegisterToolStorage("tool.gun", {}, {}); }, "Invalid tool storage anchor.");
    // This ID belongs to a box in the world, so it cannot name the storage place of a tool.
    expectError([&] { authority.RegisterToolStorage("box.loose", {}, {}); }, "Invalid tool storage anchor.");
    expectError([&] { authority.RegisterToolStorage("tool.broom", {}, {0, 0, 0, 0}); }, "Invalid tool storage anchor.");
    // Clearing must forget the ID completely, so that the same anchor can be registered again, for
    // instance when a scene is set up anew.
    authority.ClearToolStorage();
    authority.RegisterToolStorage("tool.gun", {}, {});

    authority.RegisterDisposalTarget("bin.1", 0, 0, 0);
    expectError([&] { authority.RegisterDisposalTarget("bin.1", 0, 0, 0); }, "Invalid disposal target.");
    // 20000 lies beyond the 10000 limit on positions. The next case has a valid position and fails
    // on the quote character in its ID.
    expectError([&] { authority.RegisterDisposalTarget("bin.2", 20000, 0, 0); }, "Invalid disposal target.");
    expectError([&] { authority.RegisterDisposalTarget("bad\"id", 0, 0, 0); }, "Invalid disposal target.");
    authority.ClearDisposalTargets();
    authority.RegisterDisposalTarget("bin.1", 0, 0, 0);

    authority.RegisterBoxStorage("rack.1.slot.1", {}, {}, {});
    expectError([&] { authority.RegisterBoxStorage("rack.1.slot.1", {}, {}, {}); }, "Invalid box storage anchor.");
    EXPECT_TRUE(authority.TryStorageSlot("rack.1.slot.1", true));
    // Once a resolver is set it replaces the registered anchors. The slot registered above is no
    // longer found when the resolver has no answer, so there is no fallback.
    authority.ConfigureBoxStorageResolver([](std::string_view, bool) { return std::nullopt; },
                                          [] { return std::vector<std::string>{}; });
    EXPECT_FALSE(authority.TryStorageSlot("rack.1.slot.1", false));  // the resolver answers alone
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
