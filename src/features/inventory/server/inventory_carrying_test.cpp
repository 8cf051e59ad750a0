/*
 * Checks how a player takes boxes and tools into the hand and puts them down again, comparing
 * commits, carry slots, revisions and physics ownership with exact values. A test builds a small
 * world through the shared fixture, sends pickup or drop requests and reads first the answer's
 * commits, then the authority's own state. Requests carry the entity and carry revisions the
 * sender expects, so a drop request has to be built after the pickup that raised them. Refusals
 * mostly run from tables, with the authority captured before and after to show that its state
 * stayed the same.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Shared::NetworkCarryableKind;
constexpr auto PickupType = InventoryWireContract::PickupCommandTypeId;
constexpr auto DropType = InventoryWireContract::DropCommandTypeId;

class InventoryCarryingTest : public InventoryAuthorityFixture {
public:
    // A world with milk boxes in the given hand-cart indices.
    void BuildWithCart(const std::vector<std::int32_t>& indices, std::int32_t emptyIndex = -1) {
        // The default emptyIndex of -1 equals no real cart index, so each listed box then holds 12
        // units. A box is named after its starting index ("cart.2" starts in slot 2) and keeps
        // that name when it moves, which lets a test follow it.
        auto world = SmallWorld();
        for (const auto index : indices) {
            world = WithSlottedBox(world, "cart." + std::to_string(index), InventoryWireContract::CartSlot(index),
                                   index == emptyIndex ? 0 : 12);
        }
        Build(world);
    }
    // An unknown box yields the slot of a default state instead of throwing, so a comparison with
    // a real slot id fails and the test carries on.
    std::string SlotOf(const std::string& id) const {
        return FindBox(id).value_or(ProductBoxStateDto{}).BoxStorageSlotId;
    }
};

TEST_F(InventoryCarryingTest, PickupTakesTheBoxIntoTheHandAndTheBodyToNobody) {
    const auto answer = Pickup("p1", "box.loose");
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commits = answer.Inventory();
    // An ASSERT, because commits[0] below would read past the end of an empty list.
    ASSERT_EQ(commits.size(), 1u);
    const auto& commit = commits[0];
    EXPECT_EQ(commit.Operation, InventoryOperationKind::Pickup);
    EXPECT_EQ(commit.RequestId, "req-1");
    EXPECT_EQ(commit.ActorPlayerId, "p1");
    EXPECT_EQ(commit.CarrySlot, Carry("p1", "box.loose", "milk", 1));
    ASSERT_TRUE(commit.Box);
    EXPECT_EQ(commit.Box->HeldByPlayerId, "p1");
    // The loose box starts at revision 1 and physics epoch 1; the pickup raises both to 2. The
    // epoch has to rise along with the change of simulation owner.
    EXPECT_EQ(commit.Box->Revision, 2u);
    ASSERT_TRUE(commit.Box->Physics);
    // A held box is simulated by no peer: its owner is blank and its body sleeps until a drop
    // hands it out again.
    EXPECT_EQ(commit.Box->Physics->SimulationOwnerPeerId, "");
    EXPECT_EQ(commit.Box->Physics->AuthorityEpoch, 2u);
    EXPECT_TRUE(commit.Box->Physics->Sleeping);

    // The same result has to be found in three places: the commit sent out, the authority's carry
    // and box state, and the live physics registry. A pickup that updated only some of them would
    // pass the checks above and fail here.
    EXPECT_EQ(authority->GetCarry("p1"), *commit.CarrySlot);
    EXPECT_EQ(FindBox("box.loose"), commit.Box);
    std::optional<Shared::PhysicsStateDto> live;
    ASSERT_TRUE(physics->TryCaptureState("box.loose", false, live));
    EXPECT_EQ(live, commit.Box->Physics);
}

TEST_F(InventoryCarryingTest, RefusedPickupsChangeNothing) {
    struct Case {
        const char* Name;
        // May be left empty, written {} in the table; the loop tests it before calling, since
        // calling an empty std::function throws.
        std::function<void(InventoryCarryingTest&)> Arrange;
        std::string Player;
        // A function rather than a ready string, because the revisions inside the payload can only
        // be read once Arrange has set up the world.
        std::function<std::string(InventoryCarryingTest&)> Payload;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    // With both deltas at 0 the request matches the current revisions, so a refusal must come from
    // something else. A delta of 1 claims a revision that does not exist yet, and -1 one that has
    // passed. The sum is done in 64 bits and cast afterwards, which also carries the largest
    // 32-bit revision through unchanged.
    const auto request = [](std::string id, std::int64_t entityDelta = 0, std::int64_t carryDelta = 0) {
        return [=](InventoryCarryingTest& t) {
            return Encode(
                Shared::PickupInventoryRequestDto{"rid", id, static_cast<std::uint32_t>(t.Revision(id) + entityDelta),
                                                  static_cast<std::uint32_t>(t.CarryRevision("p1") + carryDelta)});
        };
    };
    // Sends the payload exactly as written, for input that the encoder could not produce, such as
    // broken JSON or a bare null.
    const auto text = [](std::string payload) { return [=](InventoryCarryingTest&) { return payload; }; };
    // The change is made to the snapshot before Build, so the authority starts in the odd state
    // instead of being led there by commands.
    const auto rebuild = [](std::function<void(InventorySnapshotDto&)> change) {
        return [=](InventoryCarryingTest& t) {
            auto world = SmallWorld();
            change(world);
            t.Build(world);
        };
    };
    // Several rows also fix the order of the checks. The first one sends blank ids, which alone
    // would be an invalid payload, and still gets the conflict about busy hands, so that check
    // comes before the payload is judged.
    const std::vector<Case> cases{
        {"hands busy elsewhere, even with bad ids",
         [](auto& t) { t.authority->SetIsCarryExternallyOccupied([](std::string_view p) { return p == "p1"; }); }, "p1",
         text(R"({"rid":"","eid":""})"), AuthorityCommandRejection::Conflict, "请先放下手持物品"},
        {"not JSON",
         {},
         "p1",
         text("{"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory request JSON is invalid."},
        {"member of the wrong type",
         {},
         "p1",
         text(R"({"rid":7})"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory request JSON is invalid."},
        {"null request",
         {},
         "p1",
         text("null"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory request is invalid."},
        {"blank request id",
         {},
         "p1",
         text(R"({"rid":" ","eid":"box.loose","erev":1})"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory request is invalid."},
        {"unstable entity id",
         {},
         "p1",
         text(R"({"rid":"r","eid":"a\"b"})"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory request is invalid."},
        {"unknown entity",
         {},
         "p1",
         request("box.none"),
         AuthorityCommandRejection::InvalidPayload,
         "Inventory entity does not exist."},
        {"stale box revision",
         {},
         "p1",
         request("box.loose", 1),
         AuthorityCommandRejection::Conflict,
         "Carry slot or entity revision changed."},
        {"stale carry revision",
         {},
         "p1",
         request("box.loose", 0, 1),
         AuthorityCommandRejection::Conflict,
         "Carry slot or entity revision changed."},
        {"stale tool revision",
         {},
         "p1",
         request("tool.broom", -1),
         AuthorityCommandRejection::Conflict,
         "Carry slot or entity revision changed."},
        {"box in another hand", rebuild([](auto& w) {
             // Holding is recorded on both sides, on the box and in the holder's carry slot, and
             // the two have to agree for the world to be consistent.
             w.Boxes[0].HeldByPlayerId = "p2";
             w.CarrySlots = {Carry("p2", "box.loose", "milk", 1)};
         }),
         "p1", request("box.loose"), AuthorityCommandRejection::Conflict, "Carry slot or entity is occupied."},
        {"own hands full", rebuild([](auto& w) {
             // The hand is filled with a tool while the request names a box: one carry slot serves
             // both kinds, so either blocks the other.
             w.WorldCarryables[0].HeldByPlayerId = "p1";
             w.CarrySlots = {Carry("p1", "tool.broom", "tool.broom", 1, NetworkCarryableKind::Tool)};
         }),
         "p1", request("box.loose"), AuthorityCommandRejection::Conflict, "Carry slot or entity is occupied."},
        {"box held by an employee", rebuild([](auto& w) { w.Boxes[0].HeldByEmployeeId = "emp.1"; }), "p1",
         request("box.loose"), AuthorityCommandRejection::Conflict, "Carry slot or entity is occupied."},
        {"too far",
         [](auto& t) {
             // Only the position changes; the request still carries current revisions, so distance
             // is what remains to refuse it.
             t.positions->Positions["p1"] = {50.0f, 0.0f, 0.0f};
         },
         "p1", request("box.loose"), AuthorityCommandRejection::PermissionDenied,
         "Player is too far from the carryable."},
        {"tool too far",
         [](auto& t) {
             t.positions->Positions["p1"] = {50.0f, 0.0f, 0.0f};
         },
         "p1", request("tool.gun"), AuthorityCommandRejection::PermissionDenied,
         "Player is too far from the carryable."},
        {"no position", [](auto& t) { t.positions->Positions.erase("p1"); }, "p1", request("box.loose"),
         AuthorityCommandRejection::PermissionDenied, "Player is too far from the carryable."},
        {"rack not available",
         [](auto& t) {
             t.Build(WithSlottedBox(SmallWorld(), "box.rack", "rack.1.slot.1"));
             // This resolver knows the slot when asked without regard to availability and returns
             // nothing when an available one is required. That separates a rack that exists but
             // cannot be used now from a slot that does not exist.
             t.authority->ConfigureBoxStorageResolver(
                 [](std::string_view, bool available) {
                     return available ? std::nullopt
                                      : std::optional<InventoryAuthorityRuntime::BoxStorageSlot>(
                                            InventoryAuthorityRuntime::BoxStorageSlot{});
                 },
                 [] { return std::vector<std::string>{}; });
         },
         "p1", request("box.rack"), AuthorityCommandRejection::Conflict, "货箱架当前不可用。"},
        {"box revision exhausted", rebuild([](auto& w) { w.Boxes[0].Revision = 4294967295u; }), "p1",
         request("box.loose"), AuthorityCommandRejection::Conflict, "Carryable revision or physics epoch exhausted."},
        {"physics epoch exhausted", rebuild([](auto& w) { w.Boxes[0].Physics->AuthorityEpoch = 4294967295u; }), "p1",
         request("box.loose"), AuthorityCommandRejection::Conflict, "Physics authority changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh world, so boxes held or moved by one row cannot affect the
        // next.
        Build(SmallWorld());
        if (c.Arrange) {
            c.Arrange(*this);
        }
        // Captured after Arrange, so the setup itself is not counted as a change made by the
        // refused command.
        const auto before = authority->Capture();
        ExpectRejected(Send(c.Player, PickupType, c.Payload(*this)), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
    }
}

TEST_F(InventoryCarryingTest, TakingTheLowestDeliveredBoxLowersItsColumnOnly) {
    // Heights and revisions are compared with this snapshot, so it has to be taken before the
    // pickup.
    const auto before = authority->Capture();
    const auto answer = Pickup("p1", "box.stack.0");
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commits = answer.Inventory();
    // The two boxes above also come down, yet only the pickup is reported; their fall is not sent
    // as commits of its own.
    ASSERT_EQ(commits.size(), 1u);
    // A taken box leaves its delivery column, shown by column 0, while the boxes left behind keep
    // column 3.
    EXPECT_EQ(commits[0].Box->DeliveryColumn, 0);
    EXPECT_EQ(FindBox("box.stack.0")->DeliveryColumn, 0);
    for (const char* id : {"box.stack.1", "box.stack.2"}) {
        SCOPED_TRACE(id);
        const auto old =
            *std::find_if(before.Boxes.begin(), before.Boxes.end(), [&](const auto& b) { return b.BoxEntityId == id; });
        const auto now = *FindBox(id);
        // Each remaining box sinks by 0.38, whatever its height in the column.
        EXPECT_FLOAT_EQ(now.Position().Y, old.Position().Y - 0.38f);
        // Sinking does not raise the revision, so a request for one of these boxes prepared before
        // the pickup still names the right box revision.
        EXPECT_EQ(now.Revision, old.Revision);
        EXPECT_EQ(now.DeliveryColumn, 3);
    }
    // A box in another column must keep its exact height; lowering every delivered box would pass
    // the loop above but fail here.
    EXPECT_EQ(FindBox("box.column4")->Position().Y, 0.95f);
}

// Even and odd cart indices form separate columns. Taking a box lets those further along the same
// column move down to the lowest free index, and each such move is a commit of its own after the
// pickup.
TEST_F(InventoryCarryingTest, PickingFromTheCartCompactsItsColumn) {
    struct Case {
        std::vector<std::int32_t> Boxes;
        std::vector<std::pair<std::string, std::int32_t>> Moves;  // box, new index
    };
    // In the first case 0 is freed, so cart.2 goes from 2 to 0 and cart.4 from 4 to 2, while
    // cart.1 stays in the odd column. In the second, cart.4 passes the empty index 2 and goes
    // straight to 0. In the third, the even column is empty afterwards and nothing moves.
    const std::vector<Case> cases{
        {{0, 2, 4, 1}, {{"cart.2", 0}, {"cart.4", 2}}},
        {{0, 4}, {{"cart.4", 0}}},
        {{0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Boxes.size());
        BuildWithCart(c.Boxes);
        const auto answer = Pickup("p1", "cart.0");
        ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
        // The pickup and the moves that follow from it travel in one authority commit, so nobody
        // receives the gap without its closing.
        ASSERT_EQ(answer.Commits.size(), 1u);
        const auto commits = answer.Inventory();
        ASSERT_EQ(commits.size(), 1 + c.Moves.size());
        EXPECT_EQ(commits[0].Operation, InventoryOperationKind::Pickup);
        EXPECT_EQ(commits[0].Box->BoxStorageSlotId, "");
        for (std::size_t i = 0; i < c.Moves.size(); ++i) {
            const auto& [id, index] = c.Moves[i];
            // Offset by one because the pickup comes first; the moves follow from the lowest index
            // upwards.
            const auto& move = commits[i + 1];
            EXPECT_EQ(move.Operation, InventoryOperationKind::StorageBoxMoved);
            // A move gets an id of 32 characters instead of repeating the player's short request
            // id, so it is not mistaken for the answer to that request.
            EXPECT_EQ(move.RequestId.size(), 32u);
            EXPECT_EQ(move.Box->BoxEntityId, id);
            EXPECT_EQ(SlotOf(id), InventoryWireContract::CartSlot(index));
            EXPECT_TRUE(move.Box->Physics->Sleeping);
            EXPECT_EQ(move.Box->Physics->SimulationOwnerPeerId, "");
        }
        // Only cases that placed cart.1 can ask about it.
        if (std::find(c.Boxes.begin(), c.Boxes.end(), 1) != c.Boxes.end()) {
            EXPECT_EQ(SlotOf("cart.1"), InventoryWireContract::CartSlot(1));  // the odd column stays
        }
    }
}

TEST_F(InventoryCarryingTest, DropReachesExactlyTenMetres) {
    ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
    // The distance is taken in three dimensions: 6 and 8.01 give about 10.008, just over the
    // limit, while 6 and 8 below give exactly 10, which is still allowed. The refusal leaves the
    // box in the hand, so the second drop needs no new pickup.
    ExpectRejected(Drop("p1", DropRequest("p1", "box.loose", {6.0f, 8.01f, 0.0f})),
                   AuthorityCommandRejection::PermissionDenied, "Drop position is too far from the player.");
    auto request = DropRequest("p1", "box.loose", {6.0f, 8.0f, 0.0f});
    // Deliberately not of unit length. The authority scales it, so the stored rotation has W = 1
    // and not 2.
    request.Rotation = {0.0f, 0.0f, 0.0f, 2.0f};
    const auto answer = Drop("p1", request);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commit = answer.Inventory().at(0);
    EXPECT_EQ(commit.Operation, InventoryOperationKind::Drop);
    // The emptied carry slot stays as a record with blank ids, and its revision goes on from 1 to
    // 2. Removing it would start the count again and let an old request match.
    EXPECT_EQ(commit.CarrySlot, Carry("p1", "", "", 2));
    EXPECT_EQ(commit.Box->HeldByPlayerId, "");
    EXPECT_EQ(commit.Box->Revision, 3u);
    // With no box simulation host configured, the dropper's peer simulates the box. The epoch
    // rises again, to 3, and the body is awake so that it can fall.
    EXPECT_EQ(commit.Box->Physics->SimulationOwnerPeerId, "p1");
    EXPECT_EQ(commit.Box->Physics->AuthorityEpoch, 3u);
    EXPECT_FALSE(commit.Box->Physics->Sleeping);
    EXPECT_EQ(commit.Box->Rotation(), (Shared::PhysicsRotationDto{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(authority->GetCarry("p1"), *commit.CarrySlot);
}

// A drop that says where its player stood (the player's own latest pose) is judged from there: a known position
// a few steps behind does not refuse a box put down at the player's feet, yet the claim is believed only within a
// drop's reach of the known position, and a claimed drop lands within a hand's reach of it.
TEST_F(InventoryCarryingTest, ADropIsJudgedFromWhereItsPlayerSaysItStoodNearItsKnownPosition) {
    struct Case {
        const char* Name;
        std::optional<InventoryPositionDto> Claim;  // the known position is the origin
        InventoryPositionDto At;
        bool Accepted;
    };
    // Worked through: a box at 11 is beyond 10 from the origin but only 2 from the claim at 9, so
    // it passes; at 12.5 it is 3.5 from the claim and fails. A claim at 10.5 is itself too far out
    // to count, though the box is just 0.5 from it. In the last row the box is about 13.5 from the
    // claim but exactly 10 from the origin, so either reach is enough.
    const std::vector<Case> cases{
        {"at the feet of a player the known pose lags behind", InventoryPositionDto{9.0f, 0.0f, 0.0f},
         {11.0f, 0.0f, 0.0f}, true},
        {"further from the claim than a hand reaches", InventoryPositionDto{9.0f, 0.0f, 0.0f}, {12.5f, 0.0f, 0.0f},
         false},
        {"a claim beyond the known position's reach", InventoryPositionDto{10.5f, 0.0f, 0.0f}, {11.0f, 0.0f, 0.0f},
         false},
        {"a claim far away (a teleport)", InventoryPositionDto{40.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}, false},
        {"no claim: the known position alone", std::nullopt, {11.0f, 0.0f, 0.0f}, false},
        {"a claim elsewhere keeps the known position's reach", InventoryPositionDto{0.0f, 0.0f, -9.0f},
         {6.0f, 8.0f, 0.0f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(SmallWorld());
        ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
        auto request = DropRequest("p1", "box.loose", c.At);
        request.PlayerPosition = c.Claim;
        const auto answer = Drop("p1", request);
        if (c.Accepted) {
            ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
            // Acceptance alone would not show where the box ended up; it has to land at the
            // requested spot and not at the claimed one.
            EXPECT_EQ(answer.Inventory().at(0).Box->Position().X, c.At.X);
        } else {
            ExpectRejected(answer, AuthorityCommandRejection::PermissionDenied,
                           "Drop position is too far from the player.");
        }
    }
}

TEST_F(InventoryCarryingTest, BoxSimulationHostTakesDroppedBoxesAndPersistentTools) {
    // Done before any command, as the authority refuses it afterwards. It also reassigns what is
    // already in the world: free items go to the host at once, as the checks below show.
    authority->ConfigureHostBoxPhysics("p3");
    EXPECT_EQ(FindBox("box.loose")->PhysicsOwnerPlayerId(), "p3");  // resting freely
    EXPECT_EQ(FindBox("box.stack.0")->PhysicsOwnerPlayerId(), "");  // in the delivery stack
    EXPECT_EQ(FindTool("tool.gun")->Physics->SimulationOwnerPeerId, "p3");

    ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
    // p1 makes the drop but p3 receives the simulation, where without a host the dropper would.
    const auto box = Drop("p1", DropRequest("p1", "box.loose"));
    ASSERT_TRUE(box.Accepted()) << box.Result.Reason;
    EXPECT_EQ(box.Inventory().at(0).Box->Physics->SimulationOwnerPeerId, "p3");

    ASSERT_TRUE(Pickup("p1", "tool.gun").Accepted());
    const auto tool = Drop("p1", DropRequest("p1", "tool.gun"));
    ASSERT_TRUE(tool.Accepted()) << tool.Result.Reason;
    EXPECT_EQ(tool.Inventory().at(0).WorldCarryable->Physics->SimulationOwnerPeerId, "p3");
}

TEST_F(InventoryCarryingTest, ToolsArePickedUpDroppedAndReturnedToTheirAnchor) {
    const auto pickup = Pickup("p1", "tool.broom");
    ASSERT_TRUE(pickup.Accepted()) << pickup.Result.Reason;
    const auto taken = pickup.Inventory().at(0);
    EXPECT_EQ(taken.CarrySlot, Carry("p1", "tool.broom", "tool.broom", 1, NetworkCarryableKind::Tool));
    EXPECT_EQ(taken.WorldCarryable->HeldByPlayerId, "p1");
    // A tool travels in WorldCarryable and leaves Box unset; readers of a commit tell the two
    // kinds apart by which one is filled.
    EXPECT_FALSE(taken.Box);

    auto far = DropRequest("p1", "tool.broom");
    // Asks for the tool to go back to its anchor instead of into the world. What is measured then
    // is the player's distance from the anchor.
    far.ReturnToStorage = true;
    positions->Positions["p1"] = {9.0f, 0.0f, 0.0f};  // 11 m from the anchor
    ExpectRejected(Drop("p1", far), AuthorityCommandRejection::PermissionDenied,
                   "Player is too far from the tool storage anchor.");
    // Back at the origin, 2 m from the anchor. The refusal left the broom in the hand, so it can
    // now be stored without another pickup.
    positions->Positions["p1"] = {};

    auto store = DropRequest("p1", "tool.broom");
    store.ReturnToStorage = true;
    const auto stored = Drop("p1", store);
    ASSERT_TRUE(stored.Accepted()) << stored.Result.Reason;
    const auto tool = *stored.Inventory().at(0).WorldCarryable;
    EXPECT_TRUE(tool.IsStored);
    // A stored tool rests like a held one, with no simulation owner and a sleeping body.
    EXPECT_EQ(tool.Physics->SimulationOwnerPeerId, "");
    EXPECT_TRUE(tool.Physics->Sleeping);
    // It lies exactly on its anchor.
    EXPECT_EQ(tool.Physics->Position, (Shared::PhysicsPositionDto{-2.0f, 0.0f, 0.0f}));

    // A stored tool is picked up like any other.
    const auto again = Pickup("p1", "tool.broom");
    ASSERT_TRUE(again.Accepted()) << again.Result.Reason;
    EXPECT_FALSE(again.Inventory().at(0).WorldCarryable->IsStored);
    // Empties the hand; otherwise the pickup of the gun below would be refused as occupied.
    ASSERT_TRUE(Drop("p1", DropRequest("p1", "tool.broom")).Accepted());

    // The pricing gun has no anchor; dropped into the world it goes to the dropper.
    ASSERT_TRUE(Pickup("p1", "tool.gun").Accepted());
    auto noAnchor = DropRequest("p1", "tool.gun");
    noAnchor.ReturnToStorage = true;
    // A tool without an anchor gets the same answer as an unknown entity, and stays in the hand
    // for the ordinary drop that follows.
    ExpectRejected(Drop("p1", noAnchor), AuthorityCommandRejection::InvalidPayload, "Inventory entity does not exist.");
    const auto dropped = Drop("p1", DropRequest("p1", "tool.gun"));
    ASSERT_TRUE(dropped.Accepted()) << dropped.Result.Reason;
    EXPECT_EQ(dropped.Inventory().at(0).WorldCarryable->Physics->SimulationOwnerPeerId, "p1");
    EXPECT_FALSE(dropped.Inventory().at(0).WorldCarryable->IsStored);
}

TEST_F(InventoryCarryingTest, RefusedDropsChangeNothing) {
    struct Case {
        const char* Name;
        std::string Entity;
        // Starts from a request that would succeed and spoils one thing, so the reason for the
        // refusal is clear. Left empty where the entity alone is the fault.
        std::function<void(Shared::DropInventoryRequestDto&)> Change;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const auto denied = AuthorityCommandRejection::PermissionDenied;
    const auto conflict = AuthorityCommandRejection::Conflict;
    const std::vector<Case> cases{
        {"blank request id", "box.loose", [](auto& r) { r.RequestId = ""; }, invalid, "Inventory request is invalid."},
        {"unstable id", "box.loose", [](auto& r) { r.EntityId = "a\\b"; }, invalid, "Inventory request is invalid."},
        {"position out of the world", "box.loose",
         [](auto& r) {
             // One unit beyond a limit of the coordinates. It is refused as a malformed request,
             // before the distance to the player matters.
             r.Position = {10001.0f, 0.0f, 0.0f};
         },
         invalid, "Inventory request is invalid."},
        {"zero rotation", "box.loose",
         [](auto& r) {
             // A rotation of length zero cannot be scaled to unit length, unlike the one of length
             // 2 that a drop accepts.
             r.Rotation = {0.0f, 0.0f, 0.0f, 0.0f};
         },
         invalid, "Inventory request is invalid."},
        {"slot and storage", "box.loose",
         [](auto& r) {
             // A drop has one destination: a slot and the tool anchor exclude each other.
             r.BoxStorageSlotId = "rack.1.slot.1";
             r.ReturnToStorage = true;
         },
         invalid, "Inventory request is invalid."},
        {"slot for a tool", "tool.broom", [](auto& r) { r.BoxStorageSlotId = "rack.1.slot.1"; }, invalid,
         "Inventory request is invalid."},
        {"storing a box", "box.loose", [](auto& r) { r.ReturnToStorage = true; }, denied,
         "Only registered tools can be stored."},
        {"unknown box", "box.none", {}, invalid, "Inventory entity does not exist."},
        {"stale box revision", "box.loose", [](auto& r) { ++r.ExpectedEntityRevision; }, conflict,
         "Carry slot or entity revision changed."},
        {"stale carry revision", "box.loose", [](auto& r) { ++r.ExpectedCarryRevision; }, conflict,
         "Carry slot or entity revision changed."},
        {"box not held", "box.stack.2", {}, denied, "Player does not hold the requested carryable."},
        {"tool not held", "tool.gun", {}, denied, "Player does not hold the requested carryable."},
        {"unknown slot", "box.loose", [](auto& r) { r.BoxStorageSlotId = "rack.9.slot.1"; }, denied,
         "货箱格位不存在。"},
        {"occupied slot", "box.loose", [](auto& r) { r.BoxStorageSlotId = "rack.1.slot.2"; }, conflict, "格位已占用。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rack box fills slot 2 so that the occupied-slot row has something to collide with.
        Build(WithSlottedBox(SmallWorld(), "box.rack", "rack.1.slot.2"));
        // p1 holds box.loose in every row, including those that name another entity; there the
        // hand is full, but with the wrong thing.
        ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
        auto request = DropRequest("p1", c.Entity);
        if (c.Change) {
            c.Change(request);
        }
        // Taken after the setup pickup and just before the drop, so only the refused command is
        // compared.
        const auto before = authority->Capture();
        ExpectRejected(Drop("p1", request), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
    }
    // DropRequest cannot express a bare null, so this one is sent raw, outside the table.
    ExpectRejected(Send("p1", DropType, "null"), AuthorityCommandRejection::InvalidPayload,
                   "Inventory request is invalid.");
}

TEST_F(InventoryCarryingTest, CarriedBoxIsStoredIntoARackOrAFreeCartSlot) {
    // Rack and hand-cart slots go through the same drop request and have to give the same result.
    for (const std::string slot : {"rack.1.slot.1", "player.handcart.slot.2"}) {
        SCOPED_TRACE(slot);
        Build(SmallWorld());
        ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
        auto request = DropRequest("p1", "box.loose");
        request.BoxStorageSlotId = slot;
        // At 12 m the player is out of reach of either slot. The refusal changes no revision,
        // which is why the same request can be sent again once the player is back.
        positions->Positions["p1"] = {0.0f, 0.0f, 12.0f};
        ExpectRejected(Drop("p1", request), AuthorityCommandRejection::PermissionDenied, "请靠近货箱架。");
        positions->Positions["p1"] = {};
        const auto answer = Drop("p1", request);
        ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
        const auto commit = answer.Inventory().at(0);
        EXPECT_EQ(commit.Operation, InventoryOperationKind::Drop);
        EXPECT_EQ(commit.Box->BoxStorageSlotId, slot);
        EXPECT_EQ(commit.Box->Physics->SimulationOwnerPeerId, "");
        EXPECT_TRUE(commit.Box->Physics->Sleeping);
        // The box takes the position registered for the slot, not the one in the request, so
        // stored boxes line up however the player aimed.
        const auto registered = authority->TryStorageSlot(slot, false)->Position;
        EXPECT_EQ(commit.Box->Position(), (Shared::PhysicsPositionDto{registered.X, registered.Y, registered.Z}));
        EXPECT_EQ(authority->GetCarry("p1"), Carry("p1", "", "", 2));
    }
}

TEST_F(InventoryCarryingTest, BoxFromThePushedCartGoesToARackAndTheColumnCloses) {
    BuildWithCart({0, 2});
    // p1 counts as pushing a cart with 6 places; for anyone else the capacity is 0, meaning no
    // cart.
    authority->SetDrivenCartCapacity([](std::string_view player) { return player == "p1" ? 6 : 0; });
    // No pickup comes first: while pushing the cart, the player may move a box straight out of it
    // with a drop request.
    auto request = DropRequest("p1", "cart.0");
    // A box taken this way cannot go to another place in the cart; only a rack slot will do.
    request.BoxStorageSlotId = "player.handcart.slot.5";
    ExpectRejected(Drop("p1", request), AuthorityCommandRejection::PermissionDenied, "请瞄准货箱柜的空格。");

    request.BoxStorageSlotId = "rack.1.slot.1";
    const auto answer = Drop("p1", request);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commits = answer.Inventory();
    // The stored box comes first, under the player's request id, then the move that closes the
    // column: cart.2 goes from 2 to 0.
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].Operation, InventoryOperationKind::CartBoxStored);
    EXPECT_EQ(commits[0].RequestId, request.RequestId);
    // The hand takes no part, so the commit has no carry slot and the player's carry revision
    // stays at 0 below.
    EXPECT_FALSE(commits[0].CarrySlot);
    EXPECT_EQ(commits[1].Operation, InventoryOperationKind::StorageBoxMoved);
    EXPECT_EQ(SlotOf("cart.0"), "rack.1.slot.1");
    EXPECT_EQ(SlotOf("cart.2"), InventoryWireContract::CartSlot(0));
    EXPECT_EQ(CarryRevision("p1"), 0u);

    // Without the pushed cart the box is not the player's to move.
    authority->SetDrivenCartCapacity({});
    auto again = DropRequest("p1", "cart.2");
    again.BoxStorageSlotId = "rack.1.slot.2";
    ExpectRejected(Drop("p1", again), AuthorityCommandRejection::PermissionDenied,
                   "Player does not hold the requested carryable.");
}

TEST_F(InventoryCarryingTest, CountedToolsRespectTheOwnerLimit) {
    auto world = SmallWorld();
    // Two mops already lie in the world with p1 as their simulation owner. Dropping the third
    // would give p1 one more active body, which the limit for this kind forbids.
    for (const char* id : {"tool.mop.1", "tool.mop.2"}) {
        auto mop = Tool(id, "tool.mop", {0.0f, 0.0f, 1.0f});
        mop.Physics = Body(id, {0.0f, 0.0f, 1.0f}, "p1", 1);
        world.WorldCarryables.push_back(mop);
    }
    // The hold is written both on the tool and in the carry slot, as a real pickup would leave it.
    // The two mops on the ground are what blocks the drop.
    auto held = Tool("tool.mop.3", "tool.mop", {0.0f, 0.0f, 1.0f});
    held.HeldByPlayerId = "p1";
    world.WorldCarryables.push_back(held);
    world.CarrySlots = {Carry("p1", "tool.mop.3", "tool.mop", 1, NetworkCarryableKind::Tool)};
    Build(world);
    ExpectRejected(Drop("p1", DropRequest("p1", "tool.mop.3")), AuthorityCommandRejection::Conflict,
                   "Player already owns the maximum number of active physics entities.");
}

TEST_F(InventoryCarryingTest, BoxSimulationHostIsConfiguredOnlyBeforeActivation) {
    // Written as try and catch because EXPECT_THROW checks only the type, and here the message and
    // the parameter name count too.
    try {
        authority->ConfigureHostBoxPhysics("bad\\id");
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.Message(), "Invalid box simulation host.");
        EXPECT_EQ(error.ParamName(), "hostPlayerId");
    }
    ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());  // the command revision is now above 0
    EXPECT_THROW(authority->ConfigureHostBoxPhysics("p3"), Foundation::InvalidOperationError);
    // Neither the bad id nor the late call may leave a host behind.
    EXPECT_EQ(authority->BoxSimulationHostPlayerId(), "");
}

TEST_F(InventoryCarryingTest, DispatchRefusesUnknownTypesAndUntrustedSenders) {
    // Plan is called directly, without the processor, so the context is made by hand. Only the
    // sender is filled in, as the checks here depend on nothing more.
    Commands::AuthorityCommandContext context;
    context.Key.TrustedSenderPlayerId = "p1";
    const auto unknown = authority->Plan(217, context, "{}");
    EXPECT_EQ(unknown.Rejection(), AuthorityCommandRejection::UnknownCommandType);
    EXPECT_EQ(unknown.Detail(), "");
    // "{}" parses but lacks the required fields, so it is an invalid request, while "{" below
    // fails earlier, as broken JSON.
    const auto restock = authority->Plan(InventoryWireContract::RestockCommandTypeId, context, "{}");
    EXPECT_EQ(restock.Rejection(), AuthorityCommandRejection::InvalidPayload);
    EXPECT_EQ(restock.Detail(), "Inventory request is invalid.");
    const auto settleJson = authority->Plan(InventoryWireContract::SettlePhysicsCommandTypeId, context, "{");
    EXPECT_EQ(settleJson.Detail(), "Inventory request JSON is invalid.");
    // The empty payload would itself be refused, yet the answer is about the identity: the sender
    // is checked first.
    context.Key.TrustedSenderPlayerId = " ";
    const auto untrusted = authority->Plan(PickupType, context, "{}");
    EXPECT_EQ(untrusted.Rejection(), AuthorityCommandRejection::PermissionDenied);
    EXPECT_EQ(untrusted.Detail(), "Trusted player identity is invalid.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
