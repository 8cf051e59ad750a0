/*
 * Checks when a simulated body's frames are sampled, when received frames are stored, applied or
 * dropped, and how a resting body is handed back. Small builders make states, frames, batches and
 * rejection notices, so a test can feed a replication object an exact echo or refusal at a chosen
 * moment. The fixture starts a room with a host and a guest and puts the replication between a
 * real session router and client on one side and fake bodies on the other. A received batch is
 * handed in first and takes effect when the canonical frames are applied, so tests make those two
 * calls in that order. The last two tests send batches between the devices instead.
 */
#include "features/inventory/session/inventory_physics_replication.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/inventory/session/inventory_physics_bodies_for_tests.hpp"
#include "features/inventory/session/inventory_session_room_for_tests.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using Multiplayer::Physics::NetworkPhysicsBatchDto;
using Multiplayer::Physics::NetworkPhysicsSimulationMode;
using Networking::Protocol::EphemeralMessage;
using Testing::FakePhysicsBodies;
using Testing::GuestId;
using Testing::HostId;
using Phase = InventoryPhysicsReplication::SettlePhase;

// Starts one below the maximum so that three calls cross the wrap: UINT64_MAX, then 1, then 2.
// Skipping 0 matters because a batch with sequence 0 is ignored on receipt and a group's
// FirstSequence of 0 means that no batch was taken yet.
TEST(PhysicsSequenceCounterTest, NeverHandsOutZero) {
    PhysicsSequenceCounter counter(UINT64_MAX - 1);
    EXPECT_EQ(counter.Next(), UINT64_MAX);
    EXPECT_EQ(counter.Next(), 1u);
    EXPECT_EQ(counter.Next(), 2u);
}

// A reliable state for a body that is not a carryable, given to the constructor. The mode stays
// HostSimulated whoever the owner is; the round-robin test shows that bodies owned by the guest
// are still eligible with it, so the owner id is what decides there.
NetworkPhysicsStateDto Standalone(const std::string& id, const std::string& owner, std::uint32_t epoch) {
    NetworkPhysicsStateDto state;
    state.EntityId = id;
    state.SimulationMode = NetworkPhysicsSimulationMode::HostSimulated;
    state.SimulationOwnerPeerId = owner;
    state.AuthorityEpoch = epoch;
    state.Sleeping = false;
    return state;
}

// The pose keeps its defaults, since the tests that use this look at identity, epoch, sequence and
// sleep only. A frame's sequence must equal that of its batch, or the whole batch is ignored.
NetworkPhysicsFrameDto Frame(const std::string& id, std::uint32_t epoch, std::uint64_t sequence,
                             bool sleeping = false) {
    NetworkPhysicsFrameDto frame;
    frame.EntityId = id;
    frame.AuthorityEpoch = epoch;
    frame.Sequence = sequence;
    frame.Sleeping = sleeping;
    return frame;
}

// The given sequence goes on the message while the frames bring their own, so a test can make the
// two disagree. Frames are optional values so that a null entry can be written into the JSON as
// well.
EphemeralMessage Batch(const std::string& owner, std::uint64_t sequence,
                       std::vector<std::optional<NetworkPhysicsFrameDto>> frames) {
    NetworkPhysicsBatchDto batch;
    batch.Frames = std::move(frames);
    return EphemeralMessage{owner, sequence, 1100, 2, Networking::Protocol::Mapping::ToJsonText(batch)};
}

// The client's notice of a rejected settle command of `requestId` for the pending settle's body.
Client::Entry::ClientCommandResultNotification Rejected(const std::string& requestId,
                                                        const InventoryPhysicsReplication::PendingSettle& settle) {
    // The request id is carried only inside this payload; the notice has no other field set that
    // could tie the rejection to a pending settle.
    Features::Inventory::Shared::SettleProductBoxPhysicsRequestDto request{
        requestId, settle.BoxEntityId, 0, settle.OwnershipEpoch, settle.PhysicsSequence};
    Client::Entry::ClientCommandResultNotification notice;
    notice.Command.CommandTypeId = 213;
    notice.Command.CommandSchemaVersion = 31;
    notice.Command.Payload = Networking::Protocol::Mapping::ToJsonText(request);
    notice.Result.Status = Networking::Protocol::CommandResultStatus::Rejected;
    return notice;
}

// Room fixture for the replication tests, with one sequence counter that replications of the same
// test can share so that their batches do not reuse a number.
class InventoryPhysicsReplicationTest : public Testing::InventorySessionRoom {
protected:
    // The guest's replication over `bodies` with standalone states of its own.
    std::unique_ptr<InventoryPhysicsReplication> GuestReplication(FakePhysicsBodies& bodies,
                                                                  std::vector<NetworkPhysicsStateDto> states = {}) {
        // Only a pointer to `bodies` is kept, and the destructor still runs Dispose, so a test
        // must declare its bodies before the replication for them to be destroyed after it.
        return std::make_unique<InventoryPhysicsReplication>(guest.Composition->Router(), guest.Session->Client(),
                                                             &bodies, sequences, std::move(states));
    }

    // Starts the room; the guest picks the ladder up and drops it, and then simulates it.
    Features::Inventory::Shared::NetworkCarryableStateDto DropLadder() {
        // The pickup must show in the guest's replica before the drop is sent, and the drop before
        // the state is read. Callers copy the returned epoch and position into their fake body, so
        // that it agrees with the reliable state.
        StartRoom();
        PlaceGuest(0.5f, 0.0f, 0.5f);
        GuestCommand([&](auto& client) { return client.TryPickup(NewRequestId(), ladder); },
                     [&] { return guest.Session->Replica()->GetCarry(GuestId).HeldEntityId == ladder; });
        GuestCommand(
            [&](auto& client) {
                return client.TryDrop(NewRequestId(), ladder,
                                      Features::Inventory::Shared::InventoryPositionDto{0.6f, 0.0f, 0.6f},
                                      Features::Inventory::Shared::InventoryRotationDto{}, false);
            },
            [&] { return guest.Session->Replica()->GetCarry(GuestId).HeldEntityId.empty(); });
        Features::Inventory::Shared::NetworkCarryableStateDto dropped;
        EXPECT_TRUE(guest.Session->Replica()->TryGetWorldCarryable(ladder, dropped));
        EXPECT_EQ(dropped.Physics->SimulationOwnerPeerId, GuestId) << "the dropper simulates it";
        return dropped;
    }

    const std::string ladder = "tool.ladder.1";
    std::shared_ptr<PhysicsSequenceCounter> sequences = std::make_shared<PhysicsSequenceCounter>();
};

// A settle is tied to one sequence number: the sleeping frame captured as n has to come back as n.
// Here n + 1 comes back, with the right owner, epoch and sleep flag, and the settle stays in its
// first phase without freezing the body.
TEST_F(InventoryPhysicsReplicationTest, ASettleStartsOnlyFromTheEchoOfItsOwnSleepingFrame) {
    const auto dropped = DropLadder();
    FakePhysicsBodies bodies;
    auto& body = bodies.Bodies[ladder];
    body.Epoch = dropped.Physics->AuthorityEpoch;
    body.Position = *dropped.Physics->Position;
    body.Sleeping = true;
    auto replication = GuestReplication(bodies);
    // One step of 0.05 s equals the sample interval, so this single tick captures the sleeping
    // frame and opens the settle.
    replication->Tick(0.05f);
    ASSERT_TRUE(replication->CurrentSettle());
    // Taken as a copy, because the settle is read again after calls that may change or clear it.
    const auto pending = *replication->CurrentSettle();
    EXPECT_EQ(pending.Phase, Phase::AwaitingCanonicalEcho);
    EXPECT_EQ(pending.BoxEntityId, ladder);
    EXPECT_EQ(pending.PhysicsSequence, body.Captured.back());
    // No request id exists in the echo phase; it is drawn when the settle moves on to its command.
    EXPECT_TRUE(pending.RequestId.empty());

    // The echo of another sleeping frame of the same body is not the one awaited.
    const auto other = pending.PhysicsSequence + 1;
    replication->HandleAuthorityEphemeral(Batch(GuestId, other, {Frame(ladder, pending.OwnershipEpoch, other, true)}));
    // Runs this one step of a tick, so that no new sample or elapsed time can alter the settle
    // being checked.
    replication->ApplyCanonicalPhysicsFrames();
    EXPECT_EQ(replication->CurrentSettle()->Phase, Phase::AwaitingCanonicalEcho);
    EXPECT_EQ(body.SettleFreezes, 0);

    // The body wakes before its echo: no settle, and the next tick samples at once.
    body.Sleeping = false;
    const auto captured = body.Captured.size();
    // A step of zero seconds still captures a frame: dropping the settle makes sampling due at
    // once instead of after another 0.05 s.
    replication->Tick(0.0f);
    EXPECT_FALSE(replication->CurrentSettle());
    EXPECT_EQ(body.Captured.size(), captured + 1);
    EXPECT_EQ(body.SettleFreezes, 0);
}

// With MaximumSettleRejections at 3, the first two rejections lead to a resend and the third gives
// the body back to the local simulation.
TEST_F(InventoryPhysicsReplicationTest, ASettleRejectedTooOftenIsDroppedAndTheBodyIsSampledAgain) {
    const auto dropped = DropLadder();
    FakePhysicsBodies bodies;
    auto& body = bodies.Bodies[ladder];
    body.Epoch = dropped.Physics->AuthorityEpoch;
    body.Position = *dropped.Physics->Position;
    body.Sleeping = true;
    auto replication = GuestReplication(bodies);
    replication->Tick(0.05f);
    ASSERT_TRUE(replication->CurrentSettle());
    const auto sequence = replication->CurrentSettle()->PhysicsSequence;
    // This echo matches the awaited one in owner, epoch, sequence and sleep flag, which moves the
    // settle to its commit phase and sends the first command.
    replication->HandleAuthorityEphemeral(Batch(GuestId, sequence, {Frame(ladder, body.Epoch, sequence, true)}));
    replication->ApplyCanonicalPhysicsFrames();
    ASSERT_EQ(replication->CurrentSettle()->Phase, Phase::AwaitingReliableCommit);

    // Runs for rejections 1 and 2 only; the third, which ends the settle, follows the loop.
    for (std::int32_t rejection = 1; rejection < InventoryPhysicsReplication::MaximumSettleRejections; ++rejection) {
        SCOPED_TRACE(rejection);
        // A copy, since the rejection below replaces the request id in the live settle and the
        // notice has to name the one that was sent.
        const auto settle = *replication->CurrentSettle();
        ASSERT_TRUE(settle.CommandSubmitted);
        replication->HandleReliableCommandCompleted(Rejected(settle.RequestId, settle));
        ASSERT_TRUE(replication->CurrentSettle()) << "resent after a rejection";
        EXPECT_FALSE(replication->CurrentSettle()->CommandSubmitted);
        // A rejected command is not resent at once. Passing the full 0.25 s retry time here makes
        // the next one go out, which the check at the top of the next round, or the one after the
        // loop, relies on.
        replication->AdvancePendingSettle(InventoryPhysicsReplication::SettleCommandRetrySeconds);
    }
    const auto last = *replication->CurrentSettle();
    ASSERT_TRUE(last.CommandSubmitted);
    EXPECT_EQ(body.Resumes, 0);
    // The third rejection: the settle is forgotten and the body resumes exactly once, under local
    // authority.
    replication->HandleReliableCommandCompleted(Rejected(last.RequestId, last));

    EXPECT_FALSE(replication->CurrentSettle());
    EXPECT_EQ(body.Role, NetworkPhysicsBodyRole::LocalAuthorityDynamic);
    EXPECT_EQ(body.Resumes, 1);
    body.Sleeping = false;
    const auto captured = body.Captured.size();
    replication->Tick(0.0f);
    EXPECT_EQ(body.Captured.size(), captured + 1) << "sampled at once";
}

// With 5 eligible bodies the start offset moves on by 2 and wraps: 0, 2, 4, 1. The third group
// therefore joins the end of the list to its start, door.4 with door.0.
TEST_F(InventoryPhysicsReplicationTest, GroupsOfTwoGoRoundRobinOnTimeOutOrEcho) {
    StartRoom();
    FakePhysicsBodies bodies;
    std::vector<NetworkPhysicsStateDto> states;
    for (int i = 0; i < 5; ++i) {
        const auto id = "door." + std::to_string(i);
        bodies.Bodies[id] = {};
        states.push_back(Standalone(id, GuestId, 1));
    }
    // This body is bound like the others, but its reliable owner is the host, so the guest must
    // never capture it.
    states.push_back(Standalone("door.host", HostId, 1));  // simulated elsewhere
    bodies.Bodies["door.host"] = {};
    auto replication = GuestReplication(bodies, states);
    EXPECT_THROW(InventoryPhysicsReplication(nullptr, guest.Session->Client(), &bodies, sequences),
                 Foundation::ArgumentNullError);

    std::vector<std::vector<std::string>> groups;
    const auto tick = [&](float dt) {
        replication->Tick(dt);
        const auto& group = replication->SamplingGroup();
        // A group stays in place over several ticks, so it is noted only when its members differ
        // from the last one noted.
        if (group && (groups.empty() || groups.back() != group->BoxEntityIds)) {
            groups.push_back(group->BoxEntityIds);
        }
    };
    tick(0.04f);
    EXPECT_TRUE(groups.empty()) << "nothing before 0.05 s";
    // These 40 steps cover 2 s. Without an echo a group lasts about 0.35 s, so the four groups
    // checked below need a little over 1 s before the last of them starts.
    for (int i = 0; i < 40; ++i) {
        tick(0.05f);
    }
    ASSERT_GE(groups.size(), 4u);
    EXPECT_EQ(groups[0], (std::vector<std::string>{"door.0", "door.1"}));
    EXPECT_EQ(groups[1], (std::vector<std::string>{"door.2", "door.3"}));
    EXPECT_EQ(groups[2], (std::vector<std::string>{"door.4", "door.0"}));
    EXPECT_EQ(groups[3], (std::vector<std::string>{"door.1", "door.2"}));
    EXPECT_EQ(replication->EligibleIds().size(), 5u);
    EXPECT_TRUE(bodies.Bodies["door.host"].Captured.empty());

    // The echo of the group's first batch ends the group at once.
    const auto group = *replication->SamplingGroup();
    ASSERT_NE(group.FirstSequence, 0u) << "the router took the batch";
    // The echo names only one of the group's two bodies; that is enough to end the group before
    // its timeout.
    replication->HandleAuthorityEphemeral(
        Batch(GuestId, group.FirstSequence, {Frame(group.BoxEntityIds[0], 1, group.FirstSequence)}));
    replication->ApplyCanonicalPhysicsFrames();
    EXPECT_FALSE(replication->SamplingGroup());
    EXPECT_EQ(replication->RoundRobinOffset(), group.NextOffset);

    // A member that stops being eligible replaces the group from the current offset.
    tick(0.05f);
    // The eligible list left at the end of this test shows that next[1] is door.3, so this group
    // is door.2 and door.3 at offset 2. Without door.3 the list is door.0, door.1, door.2, door.4,
    // and offset 2 still starts at door.2, now paired with door.4.
    const auto next = replication->SamplingGroup()->BoxEntityIds;
    bodies.Bodies[next[1]].Role = NetworkPhysicsBodyRole::ObserverKinematic;
    tick(0.05f);
    EXPECT_NE(replication->SamplingGroup()->BoxEntityIds, next);
    EXPECT_EQ(replication->SamplingGroup()->BoxEntityIds[0], next[0]);

    // With two eligible bodies every batch holds both and the offset is 0.
    for (const auto& id : {"door.0", "door.1", "door.2"}) {
        // Together with the member removed above, this leaves only door.4. Grouping needs at least
        // 3 eligible bodies, so the group disappears and the offset returns to 0.
        bodies.Bodies[id].Role = NetworkPhysicsBodyRole::ObserverKinematic;
    }
    tick(0.05f);
    EXPECT_FALSE(replication->SamplingGroup());
    EXPECT_EQ(replication->RoundRobinOffset(), 0);
    EXPECT_EQ(replication->EligibleIds(), (std::vector<std::string>{"door.4"}));
}

// A batch is taken as a whole or not at all: where a case pairs a good door.a frame with a bad
// one, the good frame must not be stored either.
TEST_F(InventoryPhysicsReplicationTest, AReceivedBatchIsKeptOnlyWhenWhollyValid) {
    StartRoom();
    FakePhysicsBodies bodies;
    bodies.Bodies["door.a"] = {};
    bodies.Bodies["door.b"] = {};
    bodies.Bodies["door.c"] = {};
    auto replication = GuestReplication(bodies);
    struct Case {
        const char* Name;
        EphemeralMessage Message;
    };
    const std::vector<Case> ignored = {
        {"three frames", Batch(HostId, 5, {Frame("door.a", 1, 5), Frame("door.b", 1, 5), Frame("door.c", 1, 5)})},
        {"no frames", Batch(HostId, 5, {})},
        {"a null frame", Batch(HostId, 5, {Frame("door.a", 1, 5), std::nullopt})},
        {"another sequence", Batch(HostId, 5, {Frame("door.a", 1, 5), Frame("door.b", 1, 6)})},
        {"a repeated entity", Batch(HostId, 5, {Frame("door.a", 1, 5), Frame("door.a", 1, 5)})},
        {"an unbound entity", Batch(HostId, 5, {Frame("door.a", 1, 5), Frame("door.z", 1, 5)})},
        {"a blank owner", Batch(" ", 5, {Frame("door.a", 1, 5)})},
        {"sequence 0", Batch(HostId, 0, {Frame("door.a", 1, 0)})},
        {"another type",
         [] {
             // Batch always writes type 1100 and schema 2, so these cases build a valid message
             // and then change the one field under test.
             auto m = Batch(HostId, 5, {Frame("door.a", 1, 5)});
             m.StateTypeId = 1000;
             return m;
         }()},
        {"schema 1",
         [] {
             auto m = Batch(HostId, 5, {Frame("door.a", 1, 5)});
             m.StateSchemaVersion = 1;
             return m;
         }()},
        {"not JSON", EphemeralMessage{HostId, 5, 1100, 2, "{"}},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.Name);
        replication->HandleAuthorityEphemeral(c.Message);
        // Since an ignored batch leaves nothing behind, one replication can serve the whole table
        // without a reset.
        EXPECT_EQ(replication->CanonicalFrameCount(), 0u);
    }
    replication->HandleAuthorityEphemeral(Batch(HostId, 9, {Frame("door.a", 1, 9), Frame("door.b", 1, 9)}));
    EXPECT_EQ(replication->CanonicalFrameCount(), 2u);
    // An older frame of the same owner does not replace the stored one; another owner's does.
    replication->HandleAuthorityEphemeral(Batch(HostId, 8, {Frame("door.a", 1, 8)}));
    InventoryPhysicsReplication::CanonicalPhysicsFrame stored;
    ASSERT_TRUE(replication->TryGetCanonicalFrame("door.a", stored));
    EXPECT_EQ(stored.Frame.Sequence, 9u);
    // Sequences are compared within one owner only: guest2's 3 replaces the host's 9, although the
    // host's own 8 did not.
    replication->HandleAuthorityEphemeral(Batch("guest2", 3, {Frame("door.a", 1, 3)}));
    ASSERT_TRUE(replication->TryGetCanonicalFrame("door.a", stored));
    EXPECT_EQ(stored.OwnerPlayerId, "guest2");

    // Frames of bodies without a reliable state stay; Reset and Dispose forget them.
    replication->ApplyCanonicalPhysicsFrames();
    EXPECT_EQ(replication->CanonicalFrameCount(), 2u);
    replication->Reset();
    EXPECT_EQ(replication->CanonicalFrameCount(), 0u);
    // The batch that follows would be valid before disposal, so a count of 0 shows that Dispose
    // ended the handling and did not just clear the frames.
    replication->Dispose();
    replication->HandleAuthorityEphemeral(Batch(HostId, 10, {Frame("door.a", 1, 10)}));
    EXPECT_EQ(replication->CanonicalFrameCount(), 0u);
}

// The reliable state names the host at epoch 3. A frame that agrees is used and removed, one from
// epoch 4 is held because the reliable state may still catch up with it, and one that can no
// longer come to agree is dropped unused.
TEST_F(InventoryPhysicsReplicationTest, CanonicalFramesWaitForTheirEpochAndDriveObservers) {
    StartRoom();
    FakePhysicsBodies bodies;
    bodies.Bodies["door.a"].Role = NetworkPhysicsBodyRole::ObserverKinematic;
    bodies.Bodies["door.b"].Role = NetworkPhysicsBodyRole::ObserverKinematic;
    auto replication = GuestReplication(bodies, {Standalone("door.a", HostId, 3), Standalone("door.b", HostId, 3)});
    struct Case {
        const char* Name;
        std::string Owner;
        std::uint32_t Epoch;
        bool Kept;
        bool Observed;
    };
    const std::vector<Case> cases = {
        {"same owner and epoch", HostId, 3, false, true},
        {"same owner, newer epoch", HostId, 4, true, false},
        {"same owner, older epoch", HostId, 2, false, false},
        {"another owner, newer epoch", "guest2", 4, true, false},
        {"another owner, same epoch", "guest2", 3, false, false},
    };
    std::uint64_t sequence = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what the case before left stored, such as a held frame of epoch 4, so that the
        // counts belong to this case alone.
        replication->Reset();
        bodies.Bodies["door.a"].Observed.clear();
        // Rises from case to case, so no frame can be refused for being older than an earlier one.
        ++sequence;
        replication->HandleAuthorityEphemeral(Batch(c.Owner, sequence, {Frame("door.a", c.Epoch, sequence)}));
        replication->ApplyCanonicalPhysicsFrames();
        EXPECT_EQ(replication->CanonicalFrameCount(), c.Kept ? 1u : 0u);
        EXPECT_EQ(bodies.Bodies["door.a"].Observed.size(), c.Observed ? 1u : 0u);
    }
}

// A box the host keeps resting where it lies, beside one of its boxes that moves: the resting frame reaches the
// guest once, not again while the echo is on its way (the moving box's frames going out meanwhile), again once
// the echo is overdue, and then once per refresh (2 s) while it does not move; a move is sent at once.
TEST_F(InventoryPhysicsReplicationTest, AHostKeptBoxAtRestIsSentOncePerRefresh) {
    auto world = Testing::SmallWorld();
    auto& physics = *world.Boxes.front().Physics;
    physics.SimulationOwnerPeerId = HostId;
    physics.AuthorityEpoch = 1;
    // Copied after the owner and epoch are set, so the host simulates this box too. The id is held
    // in both the box and its physics state, and both copies are changed.
    auto moving = world.Boxes.front();
    moving.BoxEntityId = "box.moving";
    moving.Physics->EntityId = moving.BoxEntityId;
    const auto rest = *physics.Position;
    world.Boxes.push_back(moving);  // `physics` is gone with the list's old storage
    StartRoom(world);
    const std::string box = world.Boxes.front().BoxEntityId;
    FakePhysicsBodies bodies;
    auto& body = bodies.Bodies[box];
    body.Position = rest;
    body.Sleeping = true;
    bodies.Bodies[moving.BoxEntityId].Position = rest;
    InventoryPhysicsReplication hostPhysics(host.Composition->Router(), host.Session->Client(), &bodies, sequences);
    std::map<std::string, int> received;  // frames of each box the guest got
    const auto subscription = guest.Router().AuthorityEphemeralReceived().Subscribe([&](const EphemeralMessage& m) {
        for (const auto& id : {box, moving.BoxEntityId}) {
            // Looks for the id with its quotes, so that an id which merely begins with it does not
            // match. A batch that holds both boxes counts once for each.
            received[id] += m.StateTypeId == 1100 && m.Payload.find("\"" + id + "\"") != std::string::npos ? 1 : 0;
        }
    });
    // `echoes` false: the host's own echo is late (it is not applied).
    const auto play = [&](double seconds, bool echoes = true) {
        for (int frame = 0; frame < static_cast<int>(seconds / FrameSeconds); ++frame) {
            const auto dt = static_cast<float>(FrameSeconds);
            // Moved on each frame, so its pose never matches an earlier sample and it keeps being
            // sent.
            bodies.Bodies[moving.BoxEntityId].Position.X += 0.01f;
            if (echoes) {
                hostPhysics.Tick(dt);
            } else {
                // Sampling goes on, but canonical frames are not applied, so an echo that has
                // arrived has no effect yet.
                hostPhysics.AdvanceSamplingGroup(dt);
                hostPhysics.SampleLocalPhysics(dt);
            }
            bench.Step();
        }
    };

    // 0.3 s is below the 0.35 s echo timeout, so the resting box goes out once, while the moving
    // one is due every 0.05 s.
    play(0.3, false);
    EXPECT_EQ(received[box], 1) << "one resting frame: not sampled again while its echo is awaited";
    EXPECT_GE(received[moving.BoxEntityId], 2) << "the moving box streams";
    // Now 0.5 s in total: past the first timeout at about 0.35 s, but short of a second one at
    // about 0.7 s, hence exactly one more frame.
    play(0.2, false);
    EXPECT_EQ(received[box], 2) << "the echo overdue: sampled again";
    play(1.0);
    EXPECT_EQ(received[box], 2) << "echoed: left out until the refresh";
    // The second frame went out at about 0.4 s, so its 2 s refresh falls inside this stretch,
    // which ends at 3.5 s. The refresh after that would come at about 4.5 s, later than the end of
    // the test, so the fourth frame can only come from the move below.
    play(InventoryPhysicsReplication::SleepingBoxRefreshSeconds);
    EXPECT_EQ(received[box], 3) << "again after the refresh";
    // The body still counts as sleeping; the changed position alone makes it differ from its last
    // sample and be sent.
    body.Position.X += 0.5f;
    play(0.5);
    EXPECT_EQ(received[box], 4) << "moved: sent at once, then resting again";
}

// The whole scheme between two devices: the guest drops the ladder and simulates it, the host checks and
// rebroadcasts its frames, and once the ladder rests the guest hands it back with command 213.
TEST_F(InventoryPhysicsReplicationTest, AnOwnedBodyStreamsIsRebroadcastAndIsHandedBackAtRest) {
    const auto dropped = DropLadder();
    const auto epoch = dropped.Physics->AuthorityEpoch;

    FakePhysicsBodies guestBodies;
    auto& body = guestBodies.Bodies[ladder];
    body.Epoch = epoch;
    body.Position = *dropped.Physics->Position;
    FakePhysicsBodies hostBodies;
    hostBodies.Bodies[ladder].Role = NetworkPhysicsBodyRole::ObserverKinematic;
    hostBodies.Bodies[ladder].Epoch = epoch;
    auto guestPhysics = GuestReplication(guestBodies);
    // The host has its own counter and its own bodies, as a separate device would, so nothing
    // passes between the two objects except through the session.
    InventoryPhysicsReplication hostPhysics(host.Composition->Router(), host.Session->Client(), &hostBodies,
                                            std::make_shared<PhysicsSequenceCounter>());
    const auto tick = [&] {
        guestPhysics->Tick(static_cast<float>(FrameSeconds));
        hostPhysics.Tick(static_cast<float>(FrameSeconds));
    };

    // While it moves, the host device follows the guest's frames.
    ASSERT_TRUE(StepUntil([&] {
        tick();
        return hostBodies.Bodies[ladder].Observed.size() >= 3;
    }));
    EXPECT_FALSE(hostBodies.Bodies[ladder].Observed.back().Sleeping);
    EXPECT_FALSE(guestPhysics->CurrentSettle());

    // At rest: the sleeping frame comes back, the body freezes and the settle command hands it to nobody.
    body.Sleeping = true;
    // Limits the made-up rejections to one pass. Without it, each later step in this phase could
    // reject the current request again and use up the 3 rejections allowed.
    bool sawCommitPhase = false;
    ASSERT_TRUE(StepUntil([&] {
        tick();
        const auto& settle = guestPhysics->CurrentSettle();
        if (!sawCommitPhase && settle && settle->Phase == Phase::AwaitingReliableCommit) {
            sawCommitPhase = true;
            EXPECT_TRUE(settle->CommandSubmitted);
            // `settle` refers to the live value and shows the new id after a rejection, so the old
            // id has to be copied to compare with it.
            const auto first = settle->RequestId;
            EXPECT_EQ(first.size(), 32u);
            // A rejection of another request changes nothing; one of this request draws a new id to resend.
            guestPhysics->HandleReliableCommandCompleted(Rejected(NewRequestId(), *settle));
            EXPECT_EQ(settle->RequestId, first);
            EXPECT_TRUE(settle->CommandSubmitted);
            // This is the first counted rejection of 3, so the settle survives and its command is
            // due again after 0.25 s.
            guestPhysics->HandleReliableCommandCompleted(Rejected(first, *settle));
            EXPECT_NE(settle->RequestId, first);
            EXPECT_EQ(settle->RequestId.size(), 32u);
            EXPECT_FALSE(settle->CommandSubmitted);
        }
        Features::Inventory::Shared::NetworkCarryableStateDto now;
        return guest.Session->Replica()->TryGetWorldCarryable(ladder, now) &&
               now.Physics->SimulationOwnerPeerId.empty();
    }));
    EXPECT_TRUE(sawCommitPhase);
    // The body is frozen once, on entering the commit phase; the rejection and the new request id
    // do not freeze it again.
    EXPECT_EQ(body.SettleFreezes, 1);
    EXPECT_TRUE(hostBodies.Bodies[ladder].Observed.back().Sleeping);
    // The wait above ends as soon as the replica shows no owner; one more tick runs before the
    // settle is expected to be gone.
    tick();
    EXPECT_FALSE(guestPhysics->CurrentSettle()) << "the reliable change ends the handshake";
    const auto settled = host.Session->CaptureAuthoritySnapshot();
    EXPECT_EQ(guest.Session->Replica()->Capture(), settled);
    EXPECT_EQ(settled.WorldCarryables.back().Physics->SimulationOwnerPeerId, "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
