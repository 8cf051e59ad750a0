/*
 * Runs the room wire transport adapter against an in-memory room directory, with time taken from a
 * fake clock that tests advance by hand. Room puts a host and a guest Node into one room; a test
 * then queues packets or control requests, ticks the nodes and reads back packets, events and
 * state. A packet crosses when the sender ticks before the receiver, so the order of Tick and
 * Advance calls matters. Sends and room operations can be held open through the facade, which is
 * how slow or lost completions are produced.
 */
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "online/rooms/wire/room_wire_transport_adapter.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Quorvane::Pellowick::Networking::ZadEzi;
using namespace Quorvane::Pellowick::Networking::Transport;
using Quorvane::Pellowick::Foundation::Lifecycle::RuntimePhase;
using Quorvane::Pellowick::Foundation::Lifecycle::RuntimeTickContext;
using Quorvane::Pellowick::Foundation::Scheduling::FakeMonotonicClock;
using Quorvane::Pellowick::Foundation::Threading::CancellationToken;
using Testing::InMemoryRoomDirectory;
using Testing::InMemoryRoomFacade;

// Adapters receive the address of this object, so it has static storage and stays valid for the
// whole run.
const ZadEziRuntimeOptions Options("client", "token", ZadEziRuntimeRegion::China, false, 0, false, false, false);

// One participant: an adapter that is already initialized and started, but not yet in a room.
// Nodes built on the same directory can meet in a room, and nodes sharing a clock age together.
struct Node {
    Node(std::shared_ptr<InMemoryRoomDirectory> directory, std::shared_ptr<FakeMonotonicClock> sharedClock,
         const std::string& id)
        : Clock(std::move(sharedClock)) {
        auto owned = std::make_unique<InMemoryRoomFacade>(std::move(directory), id);
        // The raw pointer has to be taken before the move below leaves owned empty. Tests use it
        // to hold and release work inside a facade that the adapter now owns.
        Facade = owned.get();
        Adapter = std::make_unique<RoomWireTransportAdapter>(&Options, Clock, std::move(owned));
        // Initialization comes before start, and both must finish synchronously because nothing
        // here waits on them.
        auto init = Adapter->InitializeAsync(CancellationToken());
        EXPECT_TRUE(init.IsCompletedSuccessfully());
        auto start = Adapter->StartAsync(CancellationToken());
        EXPECT_TRUE(start.IsCompletedSuccessfully());
    }
    // AdmissionTable disposes one adapter explicitly before this runs, so Dispose has to tolerate
    // a second call.
    ~Node() { Adapter->Dispose(); }

    // Ingress runs before egress, so a room change is taken in before more packets leave. Both
    // phases share one context and therefore see the same elapsed time.
    void Tick() {
        const RuntimeTickContext context(0, 0, 0.05, Clock->ElapsedSeconds(), false, 0.0);
        Adapter->Tick(RuntimePhase::TransportIngress, context);
        Adapter->Tick(RuntimePhase::TransportEgress, context);
    }

    // Connects, then creates a room when roomId is empty or joins the named one otherwise. Each
    // request gets two ticks to go through. A failed ASSERT returns from this helper alone, not
    // from the calling test.
    void Enter(const std::string& roomId) {
        ZadEziControlEnqueueError error;
        ASSERT_TRUE(Adapter->Session().TryConnect(error));
        Tick();
        Tick();
        if (roomId.empty()) {
            const ZadEziCreateRoomRequest request("store", "Store", 4, "{}", 0, "{}");
            ASSERT_TRUE(Adapter->Rooms().TryCreate(&request, error));
        } else {
            const ZadEziJoinRoomRequest request{roomId, 0, "{}"};
            ASSERT_TRUE(Adapter->Rooms().TryJoin(&request, error));
        }
        Tick();
        Tick();
        ASSERT_EQ(Adapter->State(), WireTransportState::Running);
    }

    // Drains the queue, so a second call returns just what was raised since the first.
    std::vector<WireTransportEvent> Events() {
        std::vector<WireTransportEvent> events;
        WireTransportEvent event;
        while (Adapter->TryDequeueEvent(event)) {
            events.push_back(event);
        }
        return events;
    }

    std::shared_ptr<FakeMonotonicClock> Clock;
    InMemoryRoomFacade* Facade = nullptr;
    std::unique_ptr<RoomWireTransportAdapter> Adapter;
};

// The id must be nonzero and must not be reused for different content, or the adapter refuses the
// packet.
OutboundWirePacket Packet(std::uint64_t id, TransportPriority priority = TransportPriority::Reliable,
                          std::string text = "text", TransportTarget target = TransportTarget::Broadcast()) {
    return OutboundWirePacket(std::move(text), std::move(target), priority, id, 0);
}

// A host and a guest already sharing one running room. Directory and Clock are declared before the
// nodes because the node initializers read them.
struct Room {
    std::shared_ptr<InMemoryRoomDirectory> Directory = std::make_shared<InMemoryRoomDirectory>();
    std::shared_ptr<FakeMonotonicClock> Clock = std::make_shared<FakeMonotonicClock>();
    Node Host{Directory, Clock, "host"};
    Node Guest{Directory, Clock, "guest"};

    Room() {
        // The host goes first because the guest joins by the room id that the host's transport
        // reports.
        Host.Enter("");
        Guest.Enter(Host.Adapter->MessageTransport().Room()->RoomId());
        // The host gets one more pass after the guest has joined. Draining both queues then keeps
        // setup events out of the exact counts and positions that tests check.
        Host.Tick();
        Host.Events();
        Guest.Events();
    }
};

TEST(RoomWireTransportAdapter, ConstructorRefusesBadArguments) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    auto clock = std::make_shared<FakeMonotonicClock>();
    using Quorvane::Pellowick::Foundation::ArgumentError;
    EXPECT_THROW(RoomWireTransportAdapter(nullptr, clock, std::make_unique<InMemoryRoomFacade>(directory, "a")),
                 ArgumentError);
    EXPECT_THROW(RoomWireTransportAdapter(&Options, nullptr, std::make_unique<InMemoryRoomFacade>(directory, "a")),
                 ArgumentError);
    EXPECT_THROW(RoomWireTransportAdapter(&Options, clock, nullptr), ArgumentError);
    // All arguments are valid except the last, the send completion time-out, which may not be
    // zero.
    EXPECT_THROW(RoomWireTransportAdapter(&Options, clock, std::make_unique<InMemoryRoomFacade>(directory, "a"),
                                          std::nullopt, "network.transport.zadezi", {}, 8, 256, 0.0),
                 ArgumentError);
    RoomWireTransportAdapter steam(&Options, clock, std::make_unique<InMemoryRoomFacade>(directory, "a"));
    EXPECT_EQ(steam.MaximumSharedRequestsPerSecond(), 30);
}

// Covers acceptance and refusal in every lifecycle state reached here: running, started without a
// room, and disposed.
TEST(RoomWireTransportAdapter, AdmissionTable) {
    Room room;
    auto& host = *room.Host.Adapter;
    struct Case {
        const char* Name;
        OutboundWirePacket Packet;
        bool Accepted;
        TransportEnqueueError Error;
    };
    std::vector<std::string> many;
    // The 21 names are all different, so the number of receivers is the sole reason for refusal.
    for (int index = 0; index < 21; ++index) {
        many.push_back("p" + std::to_string(index));
    }
    // The cases share one adapter and depend on their order. The first stores id 1, which lets the
    // second count as a harmless repeat and makes the third a conflict over the same id.
    const std::vector<Case> cases{
        {"accepted", Packet(1), true, TransportEnqueueError::None},
        {"same packet again", Packet(1), true, TransportEnqueueError::None},
        {"same id, other text", Packet(1, TransportPriority::Reliable, "other"), false,
         TransportEnqueueError::InvalidMessageId},
        {"id 0", Packet(0), false, TransportEnqueueError::InvalidMessageId},
        {"empty text", Packet(2, TransportPriority::Reliable, ""), false, TransportEnqueueError::EmptyWireText},
        {"priority 4", Packet(3, static_cast<TransportPriority>(4)), false, TransportEnqueueError::InvalidPriority},
        {"21 receivers", Packet(4, TransportPriority::Reliable, "t", TransportTarget::Targeted(many)), false,
         TransportEnqueueError::InvalidTarget},
        {"equal receivers", Packet(5, TransportPriority::Reliable, "t", TransportTarget::Targeted({"a", "a"})), false,
         TransportEnqueueError::InvalidTarget},
        {"4097 bytes", Packet(6, TransportPriority::Reliable, std::string(4097, 'x')), false,
         TransportEnqueueError::Utf8BudgetExceeded},
    };
    for (const auto& entry : cases) {
        // Preset to a value that no case expects, so a call that leaves the error unwritten is
        // caught, even when the packet is accepted.
        TransportEnqueueError error = TransportEnqueueError::QueueFull;
        EXPECT_EQ(host.TryEnqueue(entry.Packet, error), entry.Accepted) << entry.Name;
        EXPECT_EQ(error, entry.Error) << entry.Name;
    }
    // Enqueueing just stores the packet; sending waits for an egress tick.
    EXPECT_EQ(host.CaptureDiagnostics().InFlight, 0);
    room.Host.Tick();
    room.Guest.Tick();
    InboundWirePacket inbound;
    // Two enqueues of packet 1 were accepted, yet one packet arrives and the next dequeue finds
    // nothing. The sender id was never part of the packet: it is the host's own id in the room.
    ASSERT_TRUE(room.Guest.Adapter->TryDequeue(inbound));
    EXPECT_EQ(inbound.TrustedSenderPlayerId(), "host");
    EXPECT_EQ(inbound.WireText(), "text");
    EXPECT_EQ(inbound.ReceiveOrder(), 1);
    EXPECT_FALSE(room.Guest.Adapter->TryDequeue(inbound));

    // This node is started but never enters a room, which gives NotRunning. After Dispose the same
    // call reports Disposed, and so does the control queue.
    Node idle(room.Directory, room.Clock, "idle");
    TransportEnqueueError error = TransportEnqueueError::None;
    EXPECT_FALSE(idle.Adapter->TryEnqueue(Packet(9), error));
    EXPECT_EQ(error, TransportEnqueueError::NotRunning);
    idle.Adapter->Dispose();
    EXPECT_FALSE(idle.Adapter->TryEnqueue(Packet(9), error));
    EXPECT_EQ(error, TransportEnqueueError::Disposed);
    ZadEziControlEnqueueError controlError = ZadEziControlEnqueueError::None;
    EXPECT_FALSE(idle.Adapter->Session().TryLogin(controlError));
    EXPECT_EQ(controlError, ZadEziControlEnqueueError::Disposed);
}

// Checks how the four priorities share the wire and how many packets one tick may deliver.
TEST(RoomWireTransportAdapter, WeightedScheduleAndBurstBound) {
    Room room;
    auto& host = *room.Host.Adapter;
    std::uint64_t id = 1;
    // Each round queues the lowest priority first, so arrival order cannot produce the expected
    // result by accident. The text is the priority's name, which makes the received order
    // readable.
    for (int round = 0; round < 3; ++round) {
        for (const auto priority : {TransportPriority::Ephemeral, TransportPriority::Snapshot,
                                    TransportPriority::Reliable, TransportPriority::Critical}) {
            TransportEnqueueError error;
            ASSERT_TRUE(host.TryEnqueue(Packet(id, priority, ToString(priority)), error));
            ++id;
        }
    }
    std::vector<std::string> order;
    for (int tick = 0; tick < 4; ++tick) {
        room.Clock->Advance(1.0);
        room.Host.Tick();
        room.Guest.Tick();
        InboundWirePacket inbound;
        int thisTick = 0;
        while (room.Guest.Adapter->TryDequeue(inbound)) {
            order.push_back(inbound.WireText());
            ++thisTick;
        }
        // Twelve packets over four ticks at no more than three each means that every tick has to
        // carry exactly three for the final comparison to hold.
        EXPECT_LE(thisTick, 3);
    }
    // The order fits repeated passes that take up to two Reliable, one Snapshot and one Ephemeral
    // after the Critical packets. Pass one gives three Critical, two Reliable, one Snapshot, one
    // Ephemeral; pass two gives Reliable, Snapshot, Ephemeral; pass three has just Snapshot and
    // Ephemeral left. Low priorities are slowed but not starved.
    const std::vector<std::string> expected{"Critical", "Critical", "Critical", "Reliable", "Reliable", "Snapshot",
                                            "Ephemeral", "Reliable", "Snapshot", "Ephemeral", "Snapshot", "Ephemeral"};
    EXPECT_EQ(order, expected);
}

TEST(RoomWireTransportAdapter, SendThatNeverCompletesFaultsAfterTheTimeout) {
    Room room;
    auto& host = *room.Host.Adapter;
    // Sends now start but do not complete until ReleaseHeld.
    room.Host.Facade->HoldSends = true;
    TransportEnqueueError error;
    ASSERT_TRUE(host.TryEnqueue(Packet(1), error));
    room.Host.Tick();
    // Queued after the tick, so packets 2 and 3 are still waiting while packet 1 is the single
    // send in flight.
    ASSERT_TRUE(host.TryEnqueue(Packet(2), error));
    ASSERT_TRUE(host.TryEnqueue(Packet(3, TransportPriority::Snapshot), error));
    EXPECT_EQ(host.CaptureDiagnostics().InFlight, 1);
    // At 14.9 seconds the send is still within its limit; the further 0.1 reaches 15 and faults
    // the transport.
    room.Clock->Advance(14.9);
    room.Host.Tick();
    EXPECT_EQ(host.State(), WireTransportState::Running);
    room.Clock->Advance(0.1);
    room.Host.Tick();
    EXPECT_EQ(host.State(), WireTransportState::Faulted);

    const auto events = room.Host.Events();
    const std::string detail =
        "ZadEzi SDK send completion timed out after 15 seconds; disconnect and recreate the transport before retrying.";
    // The fault is reported first and the last three events are the failed packets in id order,
    // whether they were sent or still waiting. Other events may lie in between.
    ASSERT_GE(events.size(), 4U);
    EXPECT_EQ(events.front().Kind(), WireTransportEventKind::Faulted);
    EXPECT_EQ(events.front().Detail(), detail);
    std::vector<std::uint64_t> failed;
    for (std::size_t index = events.size() - 3; index < events.size(); ++index) {
        EXPECT_EQ(events[index].Kind(), WireTransportEventKind::SendFailed);
        EXPECT_EQ(events[index].Detail(), detail);
        failed.push_back(events[index].MessageId());
    }
    EXPECT_EQ(failed, (std::vector<std::uint64_t>{1, 2, 3}));

    // A completion that arrives after the time-out must not revive the transport.
    room.Host.Facade->ReleaseHeld();
    room.Clock->Advance(1.0);
    room.Host.Tick();
    EXPECT_EQ(host.State(), WireTransportState::Faulted);
    EXPECT_FALSE(host.TryEnqueue(Packet(4), error));
}

TEST(RoomWireTransportAdapter, LeavingTheRoomFailsWaitingPacketsAndStops) {
    Room room;
    auto& guest = *room.Guest.Adapter;
    TransportEnqueueError error;
    ASSERT_TRUE(guest.TryEnqueue(Packet(7), error));
    // Keeps the leave request from finishing, so the adapter is observed while still leaving.
    room.Guest.Facade->HoldOperations = true;
    ZadEziControlEnqueueError controlError;
    ASSERT_TRUE(guest.Rooms().TryLeave(controlError));
    const RuntimeTickContext context(0, 0, 0.05, room.Clock->ElapsedSeconds(), false, 0.0);
    // Egress is skipped, so packet 7 has had no chance to be sent and must fail while waiting.
    guest.Tick(RuntimePhase::TransportIngress, context);
    EXPECT_EQ(guest.State(), WireTransportState::Initialized);
    const auto events = room.Guest.Events();
    // The failure precedes Stopped, so a listener learns the fate of its packets before the wire
    // ends.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].Kind(), WireTransportEventKind::SendFailed);
    EXPECT_EQ(events[0].MessageId(), 7U);
    EXPECT_EQ(events[0].Detail(), "ZadEzi room transport changed to LeavingRoom.");
    EXPECT_EQ(events[1].Kind(), WireTransportEventKind::Stopped);
}

TEST(RoomWireTransportAdapter, SlowStatusUpdateIsAbandonedWithoutFaultingTheRoom) {
    Room room;
    auto& guest = *room.Guest.Adapter;
    room.Guest.Facade->HoldOperations = true;
    ZadEziControlEnqueueError controlError;
    ASSERT_TRUE(guest.Rooms().TryUpdatePlayerStatus(1, controlError));
    room.Guest.Tick();
    EXPECT_TRUE(guest.Session().HasActiveOperation());
    // Six seconds is past the limit for a status update, yet well below the 15 seconds that would
    // fault a send.
    room.Clock->Advance(6.0);
    room.Guest.Tick();
    EXPECT_FALSE(guest.Session().HasActiveOperation());
    EXPECT_EQ(guest.State(), WireTransportState::Running);
    ZadEziTransportEvent event;
    bool sawTimeout = false;
    while (guest.Session().TryDequeueEvent(event)) {
        if (event.Kind == ZadEziTransportEventKind::OperationFailed &&
            event.Operation == ZadEziTransportOperation::UpdatePlayerStatus) {
            sawTimeout = true;
            EXPECT_EQ(event.Error->Kind, ZadEziFailureKind::Network);
            EXPECT_TRUE(event.Error->IsRetryable);
            EXPECT_EQ(event.Error->Message, "Player status update timed out.");
        }
    }
    EXPECT_TRUE(sawTimeout);
    // The room must still carry traffic after the abandoned update, so a packet is sent from guest
    // to host.
    room.Guest.Facade->HoldOperations = false;
    TransportEnqueueError error;
    ASSERT_TRUE(guest.TryEnqueue(Packet(1), error));
    room.Guest.Tick();
    room.Host.Tick();
    InboundWirePacket inbound;
    EXPECT_TRUE(room.Host.Adapter->TryDequeue(inbound));
}

TEST(RoomWireTransportAdapter, HostKickStopsTheGuestWire) {
    Room room;
    ZadEziControlEnqueueError controlError;
    ASSERT_TRUE(room.Host.Adapter->Rooms().TryKickPlayer("guest", controlError));
    // The host ticks first to carry out the kick; the guest learns of it on its own tick.
    room.Host.Tick();
    room.Host.Tick();
    room.Guest.Tick();
    EXPECT_EQ(room.Guest.Adapter->State(), WireTransportState::Initialized);
    bool kicked = false;
    ZadEziTransportEvent event;
    while (room.Guest.Adapter->Session().TryDequeueEvent(event)) {
        // Once set, the flag survives any later events in the queue.
        kicked = kicked || event.Kind == ZadEziTransportEventKind::PlayerKicked;
    }
    EXPECT_TRUE(kicked);
    const auto events = room.Guest.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind(), WireTransportEventKind::Stopped);
    EXPECT_EQ(room.Host.Adapter->State(), WireTransportState::Running);
}

TEST(RoomWireTransportAdapter, ResponseTimeIsSmoothedAndExpires) {
    Room room;
    auto& host = *room.Host.Adapter;
    std::int32_t milliseconds = 0;
    double age = 0.0;
    EXPECT_FALSE(host.TryGetResponseMilliseconds(milliseconds, age));

    // Produces a send of known duration: it starts on the first tick, the clock moves while
    // completion is held, and the second tick picks up the result.
    const auto sendTaking = [&](std::uint64_t id, double seconds) {
        room.Host.Facade->HoldSends = true;
        TransportEnqueueError error;
        ASSERT_TRUE(host.TryEnqueue(Packet(id), error));
        room.Host.Tick();
        room.Clock->Advance(seconds);
        room.Host.Facade->ReleaseHeld();
        room.Host.Tick();
    };
    sendTaking(1, 0.12);
    ASSERT_TRUE(host.TryGetResponseMilliseconds(milliseconds, age));
    EXPECT_EQ(milliseconds, 120);
    sendTaking(2, 0.22);
    ASSERT_TRUE(host.TryGetResponseMilliseconds(milliseconds, age));
    // The new sample counts for three tenths: 120 + 0.3 * (220 - 120) = 150.
    EXPECT_EQ(milliseconds, 150);
    // With no newer send, a measurement this old is no longer reported.
    room.Clock->Advance(10.0);
    EXPECT_FALSE(host.TryGetResponseMilliseconds(milliseconds, age));
}

}  // namespace
