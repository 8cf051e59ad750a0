/*
 * Drives the inventory authority through the life of a simulated body: a player drops an item,
 * streams frames for it, asks to settle it, or departs and leaves it to be recovered. The fixture
 * supplies the authority, the physics world and the sending of commands, and the helpers here
 * stream a frame or send a settle request under the body's current epoch. A settle is accepted
 * only after its sleeping frame has gone through canonicalisation and broadcast admission, so
 * cases stream first and settle second. Refusals are checked by comparing captures of the
 * authority before and after.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Server::Testing {
namespace {

using Multiplayer::Physics::NetworkPhysicsBatchDto;
using Multiplayer::Physics::NetworkPhysicsFrameDto;
using Shared::NetworkCarryableKind;
using Shared::SettleProductBoxPhysicsRequestDto;
constexpr auto SettleType = InventoryWireContract::SettlePhysicsCommandTypeId;

class InventoryPhysicsOwnershipTest : public InventoryAuthorityFixture {
public:
    // p1 drops the loose box at (1, 0, 1): p1 simulates it under epoch 3.
    void DropLooseBox() {
        ASSERT_TRUE(Pickup("p1", "box.loose").Accepted());
        ASSERT_TRUE(Drop("p1", DropRequest("p1", "box.loose")).Accepted());
    }

    // `owner` streams one frame of `id` under `sequence`; true when the authority canonicalised and admitted it.
    bool Stream(const std::string& owner, const std::string& id, std::uint64_t sequence, InventoryPositionDto at,
                bool sleeping, double now = 1.0) {
        // The frame is stamped with the body's current epoch, so a refusal further down comes from
        // the sender, time, sequence or pose that the case chose and not from a stale epoch. A
        // body unknown to the physics world ends the helper here with false.
        std::optional<Shared::PhysicsStateDto> state;
        if (!physics->TryCaptureState(id, false, state)) {
            return false;
        }
        NetworkPhysicsFrameDto frame;
        frame.EntityId = id;
        frame.AuthorityEpoch = state->AuthorityEpoch;
        frame.Sequence = sequence;
        frame.Position = Shared::PhysicsPositionDto{at.X, at.Y, at.Z};
        frame.Sleeping = sleeping;
        NetworkPhysicsBatchDto batch;
        batch.Frames.emplace_back(frame);
        Protocol::EphemeralMessage message;
        // Message and frame carry the same sequence number, which is also the number a later
        // settle request has to name.
        message.Sequence = sequence;
        message.StateTypeId = InventoryAuthorityRuntime::StateTypeId;
        message.StateSchemaVersion = InventoryAuthorityRuntime::PhysicsStateSchemaVersion;
        message.Payload = Protocol::Mapping::ToJsonText(batch);
        // Canonicalising alone does not make the frame count: the authority hands back its own
        // copy of the message, and that copy must be reported as admitted before a settle can
        // refer to it.
        std::optional<Protocol::EphemeralMessage> canonical;
        if (!authority->TryCanonicalize(owner, now, message, canonical) || !canonical) {
            return false;
        }
        // The canonical message comes back without an entity ID, so the helper fills in the owner
        // before reporting the broadcast as admitted.
        EXPECT_EQ(canonical->EntityId, "");
        EXPECT_EQ(canonical->Sequence, sequence);
        canonical->EntityId = owner;
        authority->OnCanonicalBroadcastAdmitted(canonical);
        return true;
    }

    // Builds a settle request that is valid for the current revision and epoch, then lets `edit`
    // change it just before sending. A refusal case can thus spoil one field and leave the others
    // right.
    Answer Settle(const std::string& player, const std::string& id, std::uint64_t sequence,
                  std::function<void(SettleProductBoxPhysicsRequestDto&)> edit = nullptr) {
        std::optional<Shared::PhysicsStateDto> state;
        physics->TryCaptureState(id, false, state);
        // Without a body the epoch falls back to 1, because epoch 0 would be refused as an invalid
        // payload before anything else about the request was looked at.
        SettleProductBoxPhysicsRequestDto request{NextRequestId(), id, Revision(id), state ? state->AuthorityEpoch : 1u,
                                                  sequence};
        if (edit) {
            edit(request);
        }
        return Send(player, SettleType, Encode(request));
    }
};

// Settling names a sleeping frame by its sequence. The commit takes the pose of that frame, clears
// the simulation owner and starts a new epoch, so frames stamped with the old epoch no longer
// match the body.
TEST_F(InventoryPhysicsOwnershipTest, SettleEndsTheOwnershipAtTheBroadcastSleepingFrame) {
    DropLooseBox();
    ASSERT_TRUE(Stream("p1", "box.loose", 7, {1.0f, 0.1f, 1.0f}, true));
    const auto answer = Settle("p1", "box.loose", 7);
    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    const auto commit = answer.Inventory().at(0);
    EXPECT_EQ(commit.Operation, InventoryOperationKind::PhysicsSettled);
    EXPECT_EQ(commit.ActorPlayerId, "p1");
    // The box left p1's hands at the drop, so settling has no carry slot to report.
    EXPECT_FALSE(commit.CarrySlot);
    ASSERT_TRUE(commit.Box && commit.Box->Physics);
    EXPECT_EQ(commit.Box->Revision, 4u);
    EXPECT_EQ(commit.Box->Physics->SimulationOwnerPeerId, "");
    // The drop left epoch 3, and ending the ownership raises it by one to 4.
    EXPECT_EQ(commit.Box->Physics->AuthorityEpoch, 4u);
    EXPECT_TRUE(commit.Box->Physics->Sleeping);
    EXPECT_EQ(commit.Box->Position(), (Shared::PhysicsPositionDto{1.0f, 0.1f, 1.0f}));
    // The commit must carry the very state the authority now holds, since it is what tells others
    // about the change.
    EXPECT_EQ(FindBox("box.loose"), commit.Box);

    // A tool the same way, carried in the commit's world carryable.
    ASSERT_TRUE(Pickup("p1", "tool.broom").Accepted());
    ASSERT_TRUE(Drop("p1", DropRequest("p1", "tool.broom")).Accepted());
    ASSERT_TRUE(Stream("p1", "tool.broom", 9, {1.0f, 0.0f, 1.0f}, true));
    const auto tool = Settle("p1", "tool.broom", 9);
    ASSERT_TRUE(tool.Accepted()) << tool.Result.Reason;
    const auto toolCommit = tool.Inventory().at(0);
    ASSERT_TRUE(toolCommit.WorldCarryable);
    EXPECT_EQ(toolCommit.WorldCarryable->Physics->SimulationOwnerPeerId, "");
    EXPECT_TRUE(toolCommit.WorldCarryable->Physics->Sleeping);
    EXPECT_EQ(FindTool("tool.broom"), toolCommit.WorldCarryable);
}

// Each case starts from a settle that would succeed, with frame 7 asleep and broadcast, and breaks
// one thing. The reasons fall into three groups: malformed requests are invalid, a wrong player or
// epoch is denied, and a frame or revision that does not match is a conflict.
TEST_F(InventoryPhysicsOwnershipTest, RefusedSettlesChangeNothing) {
    using Edit = std::function<void(SettleProductBoxPhysicsRequestDto&)>;
    struct Case {
        const char* Name;
        std::string Player;
        std::uint64_t Sequence;
        Edit Change;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    const auto invalid = AuthorityCommandRejection::InvalidPayload;
    const auto conflict = AuthorityCommandRejection::Conflict;
    const auto denied = AuthorityCommandRejection::PermissionDenied;
    // The edits run on a request already filled in for box.loose. "old epoch" therefore sends 2
    // where the body is at 3, and "frame not broadcast" asks for 6 where 7 was admitted. "unknown
    // entity" swaps the ID alone and is answered as a missing frame.
    const std::vector<Case> cases{
        {"epoch 0", "p1", 7, [](auto& r) { r.OwnershipEpoch = 0; }, invalid, "Inventory request is invalid."},
        {"sequence 0", "p1", 0, nullptr, invalid, "Inventory request is invalid."},
        {"no entity", "p1", 7, [](auto& r) { r.BoxEntityId.reset(); }, invalid, "Inventory request is invalid."},
        {"not the owner", "p2", 7, nullptr, denied, "Player does not own this physics epoch."},
        {"old epoch", "p1", 7, [](auto& r) { --r.OwnershipEpoch; }, denied, "Player does not own this physics epoch."},
        {"frame not broadcast", "p1", 6, nullptr, conflict,
         "Authority has not accepted the requested sleeping physics frame."},
        {"unknown entity", "p1", 7, [](auto& r) { r.BoxEntityId = "box.none"; }, conflict,
         "Authority has not accepted the requested sleeping physics frame."},
        {"box revision changed", "p1", 7, [](auto& r) { ++r.ExpectedBoxRevision; }, conflict, "Box revision changed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The world is rebuilt for every case, so ownership, epoch and the admitted frame do not
        // carry over from the case before.
        Build(SmallWorld());
        DropLooseBox();
        ASSERT_TRUE(Stream("p1", "box.loose", 7, {1.0f, 0.0f, 1.0f}, true));
        // Captured after the stream, because an admitted frame may itself change the world; the
        // comparison then covers the settle alone.
        const auto before = authority->Capture();
        ExpectRejected(Settle(c.Player, "box.loose", c.Sequence, c.Change), c.Reason, c.Text);
        EXPECT_EQ(authority->Capture(), before);
    }
    // A frame that is still moving is not eligible.
    Build(SmallWorld());
    DropLooseBox();
    ASSERT_TRUE(Stream("p1", "box.loose", 7, {1.0f, 0.0f, 1.0f}, false));
    ExpectRejected(Settle("p1", "box.loose", 7), conflict,
                   "Authority has not accepted the requested sleeping physics frame.");
}

// Once a host is configured for box physics, loose boxes move to it and stay with it. Boxes in a
// rack or in the stack get no simulation owner.
TEST_F(InventoryPhysicsOwnershipTest, WithABoxSimulationHostBoxesAndUtilityToolsStayWithTheHost) {
    auto world = SmallWorld();
    world.Boxes[0].Physics = Body("box.loose", {1.0f, 0.0f, 0.0f}, "p2", 2);  // a guest simulates it
    world = WithSlottedBox(world, "box.racked", "rack.1.slot.1");
    Build(world);
    authority->ConfigureHostBoxPhysics("p1");
    EXPECT_EQ(FindBox("box.loose")->PhysicsOwnerPlayerId(), "p1");
    // Taking the box over from p2 starts a new ownership, so the epoch rises from 2 to 3. A second
    // call that repeated the raise would make the host's own frames stale.
    EXPECT_EQ(FindBox("box.loose")->PhysicsOwnershipEpoch(), 3u);
    EXPECT_EQ(FindBox("box.racked")->PhysicsOwnerPlayerId(), "");
    EXPECT_EQ(FindBox("box.stack.0")->PhysicsOwnerPlayerId(), "");
    authority->ConfigureHostBoxPhysics("p1");  // the same id changes nothing
    EXPECT_EQ(FindBox("box.loose")->PhysicsOwnershipEpoch(), 3u);
    // No frame 7 was streamed here, yet the answer is a denial and not the missing frame conflict,
    // so the host rule is applied before the frame is looked up. It holds even though p1 is the
    // box's owner and sends its current epoch.
    for (const char* id : {"box.loose", "tool.gun"}) {
        SCOPED_TRACE(id);
        ExpectRejected(Settle("p1", id, 7), AuthorityCommandRejection::PermissionDenied,
                       "Persistent world bodies retain host simulation authority while sleeping.");
    }
}

TEST_F(InventoryPhysicsOwnershipTest, RecoveryOwnerIsAStableIdOrNone) {
    authority->SetRecoveryOwnerPlayerId("host");
    EXPECT_EQ(authority->RecoveryOwnerPlayerId(), "host");
    // An ID of nothing but whitespace clears the recovery owner instead of being refused.
    authority->SetRecoveryOwnerPlayerId(" \t");
    EXPECT_EQ(authority->RecoveryOwnerPlayerId(), "");
    try {
        // A malformed ID raises an error, unlike a blank one, and the error names the parameter.
        authority->SetRecoveryOwnerPlayerId("bad\\id");
        ADD_FAILURE() << "accepted";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.Message(), "Inventory recovery owner IDs must be bounded.");
        EXPECT_EQ(error.ParamName(), "playerId");
    }
}

// p1 carries box.loose and still simulates box.dropped; p2 holds nothing.
InventorySnapshotDto DepartureWorld() {
    // The two boxes cover both ways a player can be tied to an item: box.loose is in the hands,
    // with no simulation owner at epoch 2, and box.dropped is on the floor, simulated by p1 at
    // epoch 3. The carry slot starts at revision 4 so that its rise can be seen.
    auto world = SmallWorld();
    world.Boxes[0].HeldByPlayerId = "p1";
    world.Boxes[0].Physics = Body("box.loose", {1.0f, 0.0f, 0.0f}, "", 2);
    auto dropped = MilkBox("box.dropped", {2.0f, 0.0f, 2.0f});
    dropped.Physics = Body("box.dropped", {2.0f, 0.0f, 2.0f}, "p1", 3);
    world.Boxes.push_back(dropped);
    world.CarrySlots = {Carry("p1", "box.loose", "milk", 4)};
    return world;
}

// A departure yields one commit for each box tied to the player, made in the name of the authority
// and not of a player. The box goes to the recovery owner, or to nobody when that owner is the one
// leaving.
TEST_F(InventoryPhysicsOwnershipTest, ADepartedPlayersBoxesAreRecoveredAsSystemCommits) {
    struct Case {
        const char* Name;
        std::string RecoveryOwner;
        bool PositionKnown;
        std::string NewOwner;
        Shared::PhysicsPositionDto CarriedAt;
    };
    // A carried box is put down at (0, 0.75, 0) while p1's position can be read. Once it cannot,
    // the box falls back to (1, 0, 0), the place its record still holds.
    const std::vector<Case> cases{
        {"handed to the recovery owner", "p3", true, "p3", {0.0f, 0.75f, 0.0f}},
        {"the recovery owner departs", "p1", true, "", {0.0f, 0.75f, 0.0f}},
        {"position no longer known", "p3", false, "p3", {1.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(DepartureWorld());
        authority->SetRecoveryOwnerPlayerId(c.RecoveryOwner);
        if (!c.PositionKnown) {
            positions->Positions.erase("p1");
        }
        // Moves the dropped box from x = 2.0 to 2.1, so that the check below can tell the last
        // streamed pose from the one the world was built with.
        ASSERT_TRUE(Stream("p1", "box.dropped", 5, {2.1f, 0.0f, 2.0f}, false));
        // This only queues the recovery; the commits appear when the server is next processed.
        server->QueuePeerTerminationRecovery("p1");
        const auto commits = Process().Inventory();
        ASSERT_EQ(commits.size(), 2u);
        for (const auto& commit : commits) {
            EXPECT_EQ(commit.RequestId, "authority.physics-owner-recovery");
            EXPECT_EQ(commit.Operation, InventoryOperationKind::PhysicsOwnerRecovered);
            EXPECT_EQ(commit.ActorPlayerId, "@authority");
            ASSERT_TRUE(commit.Box && commit.Box->Physics);
            EXPECT_EQ(commit.Box->HeldByPlayerId, "");
            EXPECT_EQ(commit.Box->Physics->SimulationOwnerPeerId, c.NewOwner);
            // With nobody to simulate it a box is put to sleep, while a box handed to a new owner
            // stays awake.
            EXPECT_EQ(commit.Box->Physics->Sleeping, c.NewOwner.empty());
            EXPECT_EQ(FindBox(commit.Box->BoxEntityId), commit.Box);
        }
        // The box that was being simulated comes first. It has no carry slot to clear, and its
        // epoch goes from 3 to 4.
        const auto& dropped = commits[0];
        EXPECT_EQ(dropped.Box->BoxEntityId, "box.dropped");
        EXPECT_FALSE(dropped.CarrySlot);
        EXPECT_EQ(dropped.Box->Position(), (Shared::PhysicsPositionDto{2.1f, 0.0f, 2.0f}));
        EXPECT_EQ(dropped.Box->Physics->AuthorityEpoch, 4u);
        EXPECT_EQ(dropped.Box->Revision, 2u);
        // The carried box also empties p1's carry slot in the same commit, from revision 4 to 5,
        // and its epoch goes from 2 to 3.
        const auto& carried = commits[1];
        EXPECT_EQ(carried.Box->BoxEntityId, "box.loose");
        EXPECT_EQ(carried.CarrySlot, Carry("p1", "", "", 5));
        EXPECT_EQ(carried.Box->Position(), c.CarriedAt);
        EXPECT_EQ(carried.Box->Physics->AuthorityEpoch, 3u);
        EXPECT_EQ(authority->GetCarry("p1"), *carried.CarrySlot);
    }
}

TEST_F(InventoryPhysicsOwnershipTest, PeerExpiryTouchesOnlyThePlayersItems) {
    Build(DepartureWorld());
    // A player tied to no item gives an empty plan, and so does a malformed ID, which here raises
    // no error.
    EXPECT_TRUE(authority->PlanPeerExpired("p2").empty());
    EXPECT_TRUE(authority->PlanPeerExpired("bad\\id").empty());

    auto world = SmallWorld();
    world.WorldCarryables[1].HeldByPlayerId = "p2";
    world.CarrySlots = {Carry("p2", "tool.gun", "tool.pricing_gun", 1, NetworkCarryableKind::Tool)};
    auto employee = MilkBox("box.employee", {3.0f, 0.0f, 0.0f});
    employee.HeldByEmployeeId = "emp.1";
    world.Boxes.push_back(employee);
    Build(world);
    authority->SetRecoveryOwnerPlayerId("p1");
    // Planning is separate from applying: the plan lists the changes, and the world moves when the
    // callable returned by Commit() is itself called.
    const auto plans = authority->PlanPeerExpired("p2");
    ASSERT_EQ(plans.size(), 1u);
    plans[0].Commit()();
    const auto gun = FindTool("tool.gun");
    EXPECT_EQ(gun->HeldByPlayerId, "");
    EXPECT_EQ(gun->Physics->SimulationOwnerPeerId, "p1");
    // The tool is put down 0.75 m up at p2's place, not where it was picked up.
    EXPECT_EQ(gun->Physics->Position, (Shared::PhysicsPositionDto{50.0f, 0.75f, 0.0f}));
    EXPECT_EQ(gun->Revision, 2u);
    EXPECT_EQ(authority->GetCarry("p2"), Carry("p2", "", "", 2));
    EXPECT_EQ(FindBox("box.employee")->HeldByEmployeeId, "emp.1");
    // After the commit p2 is tied to nothing, so expiring the same player again finds no work.
    EXPECT_TRUE(authority->PlanPeerExpired("p2").empty());
}

// A recovery has to raise the revision of what it changes. An item already at MaximumRevision
// makes the planning itself throw, before any part of the departure is applied.
TEST_F(InventoryPhysicsOwnershipTest, RecoveryWithoutRevisionHeadroomFails) {
    struct Case {
        const char* Name;
        std::function<void(InventorySnapshotDto&)> Exhaust;
        std::string Text;
    };
    const std::vector<Case> cases{
        {"held box", [](auto& world) { world.Boxes[0].Revision = InventoryAuthorityRuntime::MaximumRevision; },
         "Inventory box revision is exhausted."},
        {"simulated tool",
         [](auto& world) {
             // The broom is not held but simulated by p1, so this case reaches the revision limit
             // through the other kind of tie to the player.
             world.WorldCarryables[0].Physics = Body("tool.broom", {0.0f, 0.0f, 3.0f}, "p1", 2);
             world.WorldCarryables[0].Revision = InventoryAuthorityRuntime::MaximumRevision;
         },
         "Carryable revision is exhausted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto world = DepartureWorld();
        c.Exhaust(world);
        Build(world);
        const auto before = authority->Capture();
        try {
            authority->PlanPeerExpired("p1");
            ADD_FAILURE() << "planned";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.Message(), c.Text);
        }
        // The world also holds boxes whose revisions could still rise, and they must stay as they
        // were too.
        EXPECT_EQ(authority->Capture(), before);
    }
}

// Covers a missing message, text that is not JSON, another schema version, a negative time and a
// sender who does not own the body. Each gets a plain false, with no exception.
TEST_F(InventoryPhysicsOwnershipTest, PhysicsBatchesAreRefusedUnlessWellFormed) {
    DropLooseBox();
    std::optional<Protocol::EphemeralMessage> canonical;
    EXPECT_FALSE(authority->TryCanonicalize("p1", 1.0, std::nullopt, canonical));
    Protocol::EphemeralMessage message{"", 3, 1100, 2, "{"};
    EXPECT_FALSE(authority->TryCanonicalize("p1", 1.0, message, canonical));
    message.Payload = R"({"frames":[]})";
    message.StateSchemaVersion = 1;
    EXPECT_FALSE(authority->TryCanonicalize("p1", 1.0, message, canonical));
    // No refused call may leave a message behind, as a caller could otherwise broadcast it.
    EXPECT_FALSE(canonical);
    EXPECT_FALSE(Stream("p1", "box.loose", 4, {1.0f, 0.0f, 1.0f}, true, -1.0));
    // The frame carries the box's true epoch, so the sender is what is wrong: p1 owns the body and
    // p2 sends for it.
    EXPECT_FALSE(Stream("p2", "box.loose", 4, {1.0f, 0.0f, 1.0f}, true));
    authority->OnCanonicalBroadcastAdmitted(std::nullopt);  // ignored
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Inventory::Server::Testing
