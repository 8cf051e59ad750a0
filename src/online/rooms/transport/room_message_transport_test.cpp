/*
 * Exercises the transport from outside: a test starts an operation, calls Drain and checks the
 * events and state that come back. Peer joins one transport to its in-memory facade and a fake
 * clock, and its helpers walk it to Initialized, Connected or InRoom. Peers that share a directory
 * can meet in one room. Holding and releasing facade work lets a test choose when completions
 * arrive, while Push injects notifications directly. Small facade subclasses supply unusable
 * results, immediate errors and canceled sends.
 */
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "online/rooms/transport/room_message_transport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Quorvane::Pellowick::Networking::ZadEzi;
using Testing::InMemoryRoomDirectory;
using Testing::InMemoryRoomError;
using Testing::InMemoryRoomFacade;
using Quorvane::Pellowick::Foundation::Scheduling::FakeMonotonicClock;
namespace Threading = Quorvane::Pellowick::Foundation::Threading;
using St = ZadEziTransportState;
using EK = ZadEziTransportEventKind;

const ZadEziRuntimeOptions Options("client", "token", ZadEziRuntimeRegion::China, false, 0, false, false, false);

// One participant for the tests. The transport owns the facade, and the peer keeps a plain pointer
// to steer it, so Facade may be used only while Transport lives.
struct Peer {
    Peer(std::shared_ptr<InMemoryRoomDirectory> directory, const std::string& id, std::int32_t window = 8,
         std::int32_t completionCapacity = 256)
        : Clock(std::make_shared<FakeMonotonicClock>()) {
        // The pointer has to be taken before owned is moved into the transport, which leaves owned
        // null.
        auto owned = std::make_unique<InMemoryRoomFacade>(std::move(directory), id);
        Facade = owned.get();
        Transport = std::make_unique<ZadEziMessageTransport>(std::move(owned), completionCapacity, window, Clock);
    }

    // Collects the events of a single Drain call. Signals beyond maximum stay queued for the next
    // call.
    std::vector<ZadEziTransportEvent> Drain(std::int32_t maximum = 256) {
        std::vector<ZadEziTransportEvent> events;
        Transport->Drain([&events](const ZadEziTransportEvent& event) { events.push_back(event); }, maximum);
        return events;
    }

    // A failed ASSERT ends only this helper, not the calling test. Connect and Create therefore go
    // on to their own checks after a failure here.
    void Initialize() {
        ZadEziTransportError error;
        ASSERT_TRUE(Transport->TryInitialize(&Options, error)) << error.ToString();
    }

    // Drain is what completes the connect: until it runs, the transport is still Connecting even
    // if the facade has already answered.
    void Connect() {
        Initialize();
        ZadEziTransportError error;
        ASSERT_TRUE(Transport->TryBeginConnect(error)) << error.ToString();
        Drain();
        ASSERT_EQ(Transport->State(), St::Connected);
    }

    // Takes a fresh peer all the way into a room that it owns, with each step drained before the
    // next one starts.
    void Create() {
        Connect();
        ZadEziTransportError error;
        const ZadEziCreateRoomRequest request("store", "Store", 4, "{}", 0, "{}");
        ASSERT_TRUE(Transport->TryBeginCreateRoom(&request, error)) << error.ToString();
        Drain();
        ASSERT_EQ(Transport->State(), St::InRoom);
    }

    // Needs a room ID from a peer on the same directory. The joining peer's own events are used up
    // here, but the host still has the entry notification waiting.
    void Join(const std::string& roomId) {
        Connect();
        ZadEziTransportError error;
        const ZadEziJoinRoomRequest request{roomId, 0, "{}"};
        ASSERT_TRUE(Transport->TryBeginJoinRoom(&request, error)) << error.ToString();
        Drain();
        ASSERT_EQ(Transport->State(), St::InRoom);
    }

    // Uses EXPECT because ASSERT returns without a value and so does not compile in a function
    // that returns an ID. A refused send gives 0.
    std::int64_t Send(const std::string& text) {
        std::int64_t id = 0;
        ZadEziTransportError error;
        EXPECT_TRUE(Transport->TrySendCustomMessage(&text, ZadEziRecipientMode::BroadcastToOthers, nullptr, id, error))
            << error.ToString();
        return id;
    }

    std::shared_ptr<FakeMonotonicClock> Clock;
    InMemoryRoomFacade* Facade = nullptr;
    std::unique_ptr<ZadEziMessageTransport> Transport;
};

// Separates misuse, which raises, from refused requests, which return false and fill error.
TEST(ZadEziMessageTransport, GuardsRaiseForMisuse) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    EXPECT_THROW(ZadEziMessageTransport(nullptr), Quorvane::Pellowick::Foundation::ArgumentNullError);
    // The window of 0 is the bad argument here; the capacity of 256 is the default value.
    EXPECT_THROW(ZadEziMessageTransport(std::make_unique<InMemoryRoomFacade>(directory, "a"), 256, 0),
                 Quorvane::Pellowick::Foundation::ArgumentOutOfRangeError);

    Peer peer(directory, "a");
    ZadEziTransportError error;
    // Starting an operation before TryInitialize raises instead of returning false.
    EXPECT_THROW(peer.Transport->TryBeginLogin(error), Quorvane::Pellowick::Foundation::InvalidOperationError);
    // Missing or unusable options are refused without raising, and the peer can still be
    // initialized further down.
    EXPECT_FALSE(peer.Transport->TryInitialize(nullptr, error));
    EXPECT_EQ(error.Message, "ZadEzi options are required.");
    const ZadEziRuntimeOptions blank("", "token", ZadEziRuntimeRegion::China, false, 0, false, false, false);
    EXPECT_FALSE(peer.Transport->TryInitialize(&blank, error));
    EXPECT_EQ(error.Kind, ZadEziFailureKind::InvalidConfiguration);
    EXPECT_EQ(error.Message, "ZadEzi client ID is required.");

    peer.Initialize();
    std::thread other([&] {
        // The exception has to be caught inside the thread; one that leaves a thread function ends
        // the whole process.
        try {
            peer.Transport->Drain(nullptr);
            ADD_FAILURE() << "a foreign thread drained";
        } catch (const Quorvane::Pellowick::Foundation::InvalidOperationError& failure) {
            EXPECT_STREQ(failure.what(), "ZadEzi transport lifecycle and Drain must run on its initialization thread.");
        }
    });
    // Joined before the peer is used again, so the two threads do not touch the transport at the
    // same time.
    other.join();

    peer.Transport->Dispose();
    // The second call shows that disposing twice is harmless.
    peer.Transport->Dispose();
    EXPECT_TRUE(peer.Facade->Disposed());
    EXPECT_EQ(peer.Transport->State(), St::Disposed);
    // After disposal Drain raises, while TryInitialize below still answers with false and a
    // message.
    EXPECT_THROW(peer.Transport->Drain(nullptr), Quorvane::Pellowick::Foundation::ObjectDisposedError);
    EXPECT_FALSE(peer.Transport->TryInitialize(&Options, error));
    EXPECT_EQ(error.Message, "Cannot initialize a disposed ZadEzi transport.");
}

// Follows Created to Faulted and, after a second attempt, to Initialized. A failed start does not
// use up the transport.
TEST(ZadEziMessageTransport, FailedInitializeFaultsAndMayBeRetried) {
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Facade->FailInitialize = true;
    ZadEziTransportError error;
    EXPECT_FALSE(peer.Transport->TryInitialize(&Options, error));
    EXPECT_EQ(peer.Transport->State(), St::Faulted);
    EXPECT_EQ(error.Kind, ZadEziFailureKind::InvalidConfiguration);
    // A faulted initialization counts as not initialized, so starting an operation raises as it
    // does before the first attempt.
    EXPECT_THROW(peer.Transport->TryBeginLogin(error), Quorvane::Pellowick::Foundation::InvalidOperationError);
    peer.Facade->FailInitialize = false;
    peer.Initialize();
    EXPECT_EQ(peer.Transport->State(), St::Initialized);
}

// Compares the two refusals: a wrong state is not retryable, while a pending operation is, since
// it will finish.
TEST(ZadEziMessageTransport, StartTestRefusesByStateAndConcurrency) {
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Connect();
    ZadEziTransportError error;
    EXPECT_FALSE(peer.Transport->TryBeginLogin(error));
    EXPECT_EQ(error.Kind, ZadEziFailureKind::InvalidState);
    EXPECT_EQ(error.Message, "Cannot start ZadEzi Login while transport state is Connected.");
    EXPECT_FALSE(error.IsRetryable);

    // A second peer is used because the first is already Connected, where a log-in cannot start.
    Peer fresh(std::make_shared<InMemoryRoomDirectory>(), "b");
    fresh.Initialize();
    // Keeps the log-in unfinished until ReleaseHeld, so the state in between can be observed.
    fresh.Facade->HoldOperations = true;
    ASSERT_TRUE(fresh.Transport->TryBeginLogin(error));
    EXPECT_EQ(fresh.Transport->State(), St::Authenticating);
    // The pending log-in is reported, with its name in the message, rather than the Authenticating
    // state.
    EXPECT_FALSE(fresh.Transport->TryBeginConnect(error));
    EXPECT_EQ(error.Kind, ZadEziFailureKind::ConcurrentOperation);
    EXPECT_TRUE(error.IsRetryable);
    EXPECT_EQ(error.Message, "Cannot start ZadEzi Connect; Login is still pending.");
    fresh.Facade->ReleaseHeld();
    // One event is expected: the refused connect was not started and leaves nothing to drain.
    const auto events = fresh.Drain();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Kind, EK::OperationSucceeded);
    EXPECT_EQ(events[0].State, St::Authenticated);
    ASSERT_TRUE(events[0].Account.has_value());
    EXPECT_EQ(events[0].Account->OpenId(), "b");
}

// A facade whose log-in yields an account without an id.
class BlankAccountFacade final : public Testing::InMemoryRoomFacade {
public:
    using InMemoryRoomFacade::InMemoryRoomFacade;
    RoomTask<ZadEziAccountInfo> LoginAsync() override {
        return Threading::FromResult(ZadEziAccountInfo("", "", "", {}, ""));
    }
    // Raises instead of returning a failed task, which covers the path where no task ever exists.
    RoomTask<std::string> ConnectAsync() override { throw InMemoryRoomError(ZadEziFailureKind::Network, "offline"); }
};

// Both failures begin in Initialized and have to end there: first a log-in that succeeds with an
// unusable account, then a connect that raises inside the facade call.
TEST(ZadEziMessageTransport, InvalidResultsAndSynchronousFailuresRestoreTheState) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    ZadEziMessageTransport transport(std::make_unique<BlankAccountFacade>(directory, "a"));
    ZadEziTransportError error;
    ASSERT_TRUE(transport.TryInitialize(&Options, error));
    std::vector<ZadEziTransportEvent> events;
    const auto collect = [&events](const ZadEziTransportEvent& event) { events.push_back(event); };

    ASSERT_TRUE(transport.TryBeginLogin(error));
    transport.Drain(collect);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Kind, EK::OperationFailed);
    EXPECT_EQ(events[0].Error->Kind, ZadEziFailureKind::Sdk);
    // The text combines the operation name with the result name from ResultName.
    EXPECT_EQ(events[0].Error->Message, "ZadEzi Login completed without a valid login account.");
    EXPECT_EQ(transport.State(), St::Initialized);

    events.clear();
    ASSERT_TRUE(transport.TryBeginConnect(error));  // the facade raises at once
    // The failure is already known at this point, but it waits in the queue; the state returns to
    // Initialized only in Drain.
    EXPECT_EQ(transport.State(), St::Connecting);
    transport.Drain(collect);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Kind, EK::OperationFailed);
    EXPECT_EQ(events[0].Operation, ZadEziTransportOperation::Connect);
    // The kind carried by the raised error survives the mapping into the event.
    EXPECT_EQ(events[0].Error->Kind, ZadEziFailureKind::Network);
    EXPECT_EQ(transport.State(), St::Initialized);
}

// Places each limit next to the first value beyond it: 20 and 21 players, 32 and 33 type bytes, 64
// and 65 name bytes, three and four pairs. A row without an expected message is one that must be
// accepted.
TEST(ZadEziMessageTransport, CreateRoomValidationTable) {
    struct Case {
        const char* Name;
        std::int32_t Players;
        std::string Type;
        std::string RoomName;
        std::vector<std::pair<std::string, std::string>> Match;
        std::string Message;
    };
    // Exactly at the key limit, so key32 plus one letter is 33 bytes and fails. In the accepted
    // row, the second key drops one "k" and adds "x": still 32 bytes, but different from the
    // first.
    const std::string key32(32, 'k');
    const std::string value64(64, 'v');
    const std::vector<Case> cases{
        {"no players", 0, "store", "", {}, "ZadEzi room player count must be between 1 and 20."},
        {"too many players", 21, "store", "", {}, "ZadEzi room player count must be between 1 and 20."},
        {"long type", 4, std::string(33, 't'), "", {}, "ZadEzi room type is required and must not exceed 32 UTF-8 bytes."},
        {"blank type", 4, " ", "", {}, "ZadEzi room type is required and must not exceed 32 UTF-8 bytes."},
        {"long name", 4, "store", std::string(65, 'n'), {}, "Room name exceeds the ZadEzi limit of 64 UTF-8 bytes."},
        {"four pairs", 4, "store", "", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
         "ZadEzi room matching supports at most three key/value pairs."},
        {"long key", 4, "store", "", {{key32 + "k", "1"}},
         "ZadEzi match keys must be 1-32 UTF-8 bytes and values at most 64 bytes."},
        {"long value", 4, "store", "", {{"a", value64 + "v"}},
         "ZadEzi match keys must be 1-32 UTF-8 bytes and values at most 64 bytes."},
        {"three full pairs", 4, "store", "", {{key32, value64}, {key32.substr(1) + "x", value64}, {"k", value64}}, ""},
    };
    for (const auto& entry : cases) {
        // A new peer per row, so that each request starts from Connected whatever the row before
        // it did.
        Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
        peer.Connect();
        const ZadEziCreateRoomRequest request(entry.Type, entry.RoomName, entry.Players, "{}", 0, "{}", entry.Match);
        ZadEziTransportError error;
        // The return value has to agree with the text: true exactly when no message is expected.
        EXPECT_EQ(peer.Transport->TryBeginCreateRoom(&request, error), entry.Message.empty()) << entry.Name;
        EXPECT_EQ(error.Message, entry.Message) << entry.Name;
        EXPECT_FALSE(error.IsRetryable) << entry.Name;
    }
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Connect();
    ZadEziTransportError error;
    // One byte over the limit of 2048. This failure has its own kind, PayloadTooLarge, with the
    // limit in the text.
    const ZadEziCreateRoomRequest props("store", "", 4, std::string(2049, 'p'), 0, "{}");
    EXPECT_FALSE(peer.Transport->TryBeginCreateRoom(&props, error));
    EXPECT_EQ(error.Kind, ZadEziFailureKind::PayloadTooLarge);
    EXPECT_EQ(error.Message, "Room properties exceeds the ZadEzi limit of 2048 UTF-8 bytes.");
    EXPECT_FALSE(peer.Transport->TryBeginCreateRoom(nullptr, error));
    EXPECT_EQ(error.Message, "ZadEzi create-room request is required.");
    // A room ID of only spaces is refused in the same way as a missing one.
    const ZadEziJoinRoomRequest blankJoin{" ", 0, ""};
    EXPECT_FALSE(peer.Transport->TryBeginJoinRoom(&blankJoin, error));
    EXPECT_EQ(error.Message, "A non-empty ZadEzi room ID is required.");
    // None of the refused requests moved the state.
    EXPECT_EQ(peer.Transport->State(), St::Connected);
}

// Runs all rows on one peer in one room, since a refused send changes neither the state nor the
// window.
TEST(ZadEziMessageTransport, SendValidationTable) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    Peer peer(directory, "host");
    peer.Create();
    std::vector<std::string> many;
    // All 21 IDs differ, so only the count can be at fault. The same list is accepted further down
    // with a broadcast, where receivers are not checked.
    for (int index = 0; index < 21; ++index) {
        many.push_back("p" + std::to_string(index));
    }
    std::string chinese;
    // Each character takes three bytes: 1366 of them make 4098, over the limit of 4096, while 1365
    // would make 4095 and fit. A check that counted characters would let this message through.
    for (int index = 0; index < 1366; ++index) {
        chinese += "\xE4\xB8\xAD";
    }
    struct Case {
        const char* Name;
        std::string Message;
        ZadEziRecipientMode Mode;
        std::optional<std::vector<std::string>> Receivers;
        ZadEziFailureKind Kind;
        std::string Text;
    };
    // Placeholder for accepted rows; the kind is compared only when a send was refused.
    const auto ok = ZadEziFailureKind::Unknown;
    const std::vector<Case> cases{
        {"4096 bytes", std::string(4096, 'x'), ZadEziRecipientMode::BroadcastToOthers, std::nullopt, ok, ""},
        {"4097 bytes", std::string(4097, 'x'), ZadEziRecipientMode::BroadcastToOthers, std::nullopt,
         ZadEziFailureKind::PayloadTooLarge, "Encoded custom message exceeds the ZadEzi limit of 4096 UTF-8 bytes."},
        {"1366 wide characters", chinese, ZadEziRecipientMode::BroadcastToOthers, std::nullopt,
         ZadEziFailureKind::PayloadTooLarge, "Encoded custom message exceeds the ZadEzi limit of 4096 UTF-8 bytes."},
        {"21 receivers", "m", ZadEziRecipientMode::SelectedPlayers, many, ZadEziFailureKind::TooManyReceivers,
         "ZadEzi supports at most 20 selected receivers."},
        {"repeated receiver", "m", ZadEziRecipientMode::SelectedPlayers, std::vector<std::string>{"a", "a"},
         ZadEziFailureKind::InvalidConfiguration, "ZadEzi receiver IDs must be non-empty and unique."},
        {"blank receiver", "m", ZadEziRecipientMode::SelectedPlayers, std::vector<std::string>{"a", " "},
         ZadEziFailureKind::InvalidConfiguration, "ZadEzi receiver IDs must be non-empty and unique."},
        {"no receivers", "m", ZadEziRecipientMode::SelectedPlayers, std::vector<std::string>{},
         ZadEziFailureKind::InvalidConfiguration, "Selected-player ZadEzi sends require at least one receiver."},
        {"broadcast with a list", "m", ZadEziRecipientMode::BroadcastToOthers, many, ok, ""},
        {"unknown mode", "m", static_cast<ZadEziRecipientMode>(5), std::nullopt,
         ZadEziFailureKind::InvalidConfiguration, "Unknown ZadEzi recipient mode 5."},
    };
    for (const auto& entry : cases) {
        // Starts at -1 so that the later check for 0 proves that the refused send wrote the value.
        std::int64_t id = -1;
        ZadEziTransportError error;
        const bool sent = peer.Transport->TrySendCustomMessage(
            &entry.Message, entry.Mode, entry.Receivers ? &*entry.Receivers : nullptr, id, error);
        EXPECT_EQ(sent, entry.Text.empty()) << entry.Name;
        EXPECT_EQ(error.Message, entry.Text) << entry.Name;
        if (!sent) {
            EXPECT_EQ(error.Kind, entry.Kind) << entry.Name;
            EXPECT_EQ(id, 0) << entry.Name;
        }
        // Applies the completion of an accepted send, so that the next row starts with an empty
        // window.
        peer.Drain();
    }
    std::int64_t id = 0;
    ZadEziTransportError error;
    // A null message is refused and does not count as an empty one.
    EXPECT_FALSE(peer.Transport->TrySendCustomMessage(nullptr, ZadEziRecipientMode::BroadcastToOthers, nullptr, id, error));
    EXPECT_EQ(error.Message, "ZadEzi custom message cannot be null.");
    // No call above names a priority, so this checks that the default argument travels through the
    // prioritized facade call.
    EXPECT_EQ(peer.Facade->SentPriorities.back(), Quorvane::Pellowick::Networking::Transport::TransportPriority::Reliable);
}

// Uses held sends to look at the window, the measured response time and, after leaving the room, a
// result that comes too late.
TEST(ZadEziMessageTransport, SendWindowTimingAndSupersededSends) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    Peer peer(directory, "host");
    peer.Create();
    peer.Facade->HoldSends = true;
    // Fills the window of eight that Peer asks for by default, so the ninth send below has no
    // slot.
    for (int index = 0; index < 8; ++index) {
        peer.Send("m");
    }
    std::int64_t id = 0;
    ZadEziTransportError error;
    const std::string text = "ninth";
    EXPECT_FALSE(peer.Transport->TrySendCustomMessage(&text, ZadEziRecipientMode::BroadcastToOthers, nullptr, id, error));
    EXPECT_EQ(error.Kind, ZadEziFailureKind::ConcurrentOperation);
    EXPECT_TRUE(error.IsRetryable);
    EXPECT_EQ(error.Message, "ZadEzi send window is full (8 in flight).");

    // The clock moves while all eight sends are held and before they are released, so each
    // response takes 0.25 seconds, or 250 milliseconds.
    peer.Clock->Advance(0.25);
    peer.Facade->ReleaseHeld();
    const auto events = peer.Drain();
    ASSERT_EQ(events.size(), 8U);
    EXPECT_EQ(events[0].Kind, EK::SendSucceeded);
    EXPECT_EQ(events[0].State, St::InRoom);
    ASSERT_TRUE(events[0].ResponseMilliseconds.has_value());
    EXPECT_DOUBLE_EQ(*events[0].ResponseMilliseconds, 250.0);
    EXPECT_DOUBLE_EQ(events[0].ResponseCompletedAt, 0.25);
    // Every applied completion took its ID out of the window, which makes room for the next send.
    EXPECT_EQ(peer.Transport->PendingSendCount(), 0);
    // HoldSends is still on, so this send stays unanswered while the room is left.
    peer.Send("again");

    // A send whose completion arrives after leaving the room yields nothing.
    ASSERT_TRUE(peer.Transport->TryBeginLeaveRoom(error));
    auto left = peer.Drain();
    // Only the leave itself is reported. The pending send is forgotten without an event of its
    // own.
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].Kind, EK::OperationSucceeded);
    EXPECT_EQ(peer.Transport->PendingSendCount(), 0);
    peer.Facade->ReleaseHeld();
    EXPECT_TRUE(peer.Drain().empty());
}

// A facade whose sends are canceled.
class CancelingFacade final : public Testing::InMemoryRoomFacade {
public:
    using InMemoryRoomFacade::InMemoryRoomFacade;
    // Returns a canceled task, so the outcome reaches the transport as a cancellation rather than
    // as an error to map.
    RoomTask<> SendCustomMessageAsync(const std::string&, ZadEziRecipientMode, const std::vector<std::string>&) override {
        return RoomTask<>::FromCanceled();
    }
    // Overridden as well because the transport prefers this call on a facade that supports
    // priorities; with only the plain version replaced, sends would not be canceled.
    RoomTask<> SendMessageAsync(const std::string& message, ZadEziRecipientMode mode,
                                const std::vector<std::string>& receivers,
                                Quorvane::Pellowick::Networking::Transport::TransportPriority) override {
        return SendCustomMessageAsync(message, mode, receivers);
    }
};

// Shows that a canceled send still gets an event, under the ID that TrySendCustomMessage returned.
TEST(ZadEziMessageTransport, CanceledSendFails) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    ZadEziMessageTransport transport(std::make_unique<CancelingFacade>(directory, "host"));
    ZadEziTransportError error;
    ASSERT_TRUE(transport.TryInitialize(&Options, error));
    std::vector<ZadEziTransportEvent> events;
    const auto collect = [&events](const ZadEziTransportEvent& event) { events.push_back(event); };
    ASSERT_TRUE(transport.TryBeginConnect(error));
    transport.Drain(collect);
    const ZadEziCreateRoomRequest request("store", "", 1, "", 0, "");
    ASSERT_TRUE(transport.TryBeginCreateRoom(&request, error));
    transport.Drain(collect);
    // Removes the events of the connect and the room creation, so that the count below covers the
    // send alone.
    events.clear();
    std::int64_t id = 0;
    const std::string text = "m";
    ASSERT_TRUE(transport.TrySendCustomMessage(&text, ZadEziRecipientMode::BroadcastToOthers, nullptr, id, error));
    transport.Drain(collect);
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Kind, EK::SendFailed);
    EXPECT_EQ(events[0].OperationId, id);
    EXPECT_EQ(events[0].Error->Kind, ZadEziFailureKind::Canceled);
    EXPECT_EQ(events[0].Error->Message, "ZadEzi SendMessage was canceled.");
}

// Plays a host and a guest on one directory, each with its own transport, and drains them
// separately because neither sees a change before its own Drain.
TEST(ZadEziMessageTransport, MessagesRelayAndRosterFollowsNotifications) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    Peer host(directory, "host");
    Peer guest(directory, "guest");
    host.Create();
    const std::string roomId = host.Transport->Room()->RoomId();
    guest.Join(roomId);

    // The guest's join reached the host as a notification, which waited until now.
    auto entered = host.Drain();
    ASSERT_EQ(entered.size(), 1U);
    EXPECT_EQ(entered[0].Kind, EK::PlayerEntered);
    EXPECT_EQ(host.Transport->Room()->Players().size(), 2U);

    guest.Send("hello");
    guest.Drain();
    auto received = host.Drain();
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].Kind, EK::MessageReceived);
    EXPECT_EQ(received[0].PlayerId, "guest");
    EXPECT_EQ(received[0].Message, "hello");

    // An entry for a listed id replaces the member in place.
    ZadEziSdkNotification again;
    again.Kind = ZadEziSdkNotificationKind::PlayerEntered;
    again.RoomId = roomId;
    again.PlayerId = "guest";
    again.Player = ZadEziPlayerInfo{"guest", true, 1, "{\"x\":1}"};
    // Carries status 1 for an ID that is already listed, which distinguishes the replaced entry
    // from the old one.
    host.Facade->Push(again);
    // Notifications about another room change nothing.
    auto other = again;
    other.RoomId = "elsewhere";
    other.Player = ZadEziPlayerInfo{"stranger", true, 0, ""};
    host.Facade->Push(other);
    // Two notifications were pushed, but the one for the other room is dropped without an event.
    EXPECT_EQ(host.Drain().size(), 1U);
    ASSERT_EQ(host.Transport->Room()->Players().size(), 2U);
    // The guest is still at index 1 behind the host, so the entry was replaced where it stood and
    // not appended.
    EXPECT_EQ(host.Transport->Room()->Players()[1].CustomStatus, 1);

    // A kick of another member keeps the host in the room; the guest is moved to Connected.
    ZadEziTransportError error;
    ASSERT_TRUE(host.Transport->TryBeginKickPlayer("guest", error)) << error.ToString();
    auto kicked = host.Drain();
    // Leaves the number of events open, because both the finished operation and a kick
    // notification may be reported.
    ASSERT_FALSE(kicked.empty());
    EXPECT_EQ(host.Transport->State(), St::InRoom);
    EXPECT_EQ(host.Transport->Room()->Players().size(), 1U);
    auto guestEvents = guest.Drain();
    ASSERT_FALSE(guestEvents.empty());
    EXPECT_EQ(guestEvents.back().Kind, EK::PlayerKicked);
    EXPECT_EQ(guest.Transport->State(), St::Connected);
    EXPECT_FALSE(guest.Transport->Room().has_value());
    // The room is cleared before the event is filled, so the kicked player's last event shows no
    // room either.
    EXPECT_FALSE(guestEvents.back().Room.has_value());
}

// Covers who may kick and what happens when the kicked player has an operation running.
TEST(ZadEziMessageTransport, KickRequiresOwnershipAndLocalKickClearsTheActiveOperation) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    Peer host(directory, "host");
    Peer guest(directory, "guest");
    host.Create();
    guest.Join(host.Transport->Room()->RoomId());
    host.Drain();
    ZadEziTransportError error;
    // The answer is the same for the owner, the guest itself and a blank ID, so ownership is what
    // decides for a guest.
    for (const std::string& target : {std::string("host"), std::string("guest"), std::string(" ")}) {
        EXPECT_FALSE(guest.Transport->TryBeginKickPlayer(target, error));
        EXPECT_EQ(error.Message, "Only the room owner can remove another player.");
    }
    // Owning the room is not enough: the owner cannot remove itself.
    EXPECT_FALSE(host.Transport->TryBeginKickPlayer("host", error));

    // The guest's status update is still running when the kick arrives: the kick wins.
    guest.Facade->HoldOperations = true;
    ASSERT_TRUE(guest.Transport->TryBeginUpdatePlayerStatus(1, error));
    ASSERT_TRUE(host.Transport->TryBeginKickPlayer("guest", error));
    host.Drain();
    // Applies the kick while the status update is still held, which clears the active operation
    // along with the room.
    guest.Drain();
    EXPECT_EQ(guest.Transport->State(), St::Connected);
    EXPECT_FALSE(guest.Transport->HasActiveLifecycleOperation());
    guest.Facade->HoldOperations = false;
    // The update now completes, but no operation is active any more. If it were applied, it would
    // set the state to InRoom without a room.
    guest.Facade->ReleaseHeld();
    guest.Drain();
    EXPECT_EQ(guest.Transport->State(), St::Connected);
    std::int64_t id = 0;
    const std::string text = "m";
    // Sends require InRoom, so the kicked guest is refused before anything reaches the facade.
    EXPECT_FALSE(guest.Transport->TrySendCustomMessage(&text, ZadEziRecipientMode::BroadcastToOthers, nullptr, id, error));
}

// The same unlisted sender is heard before a lost connection and ignored after it, even though the
// host has reconnected and is in a new room.
TEST(ZadEziMessageTransport, DisconnectSwitchesOnMembershipChecks) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    Peer host(directory, "host");
    host.Create();
    const std::string roomId = host.Transport->Room()->RoomId();
    ZadEziSdkNotification stranger;
    stranger.Kind = ZadEziSdkNotificationKind::MessageReceived;
    stranger.RoomId = roomId;
    stranger.PlayerId = "stranger";
    stranger.Message = "hi";
    host.Facade->Push(stranger);
    // No membership check is active yet, so the message is delivered although the sender is not in
    // the roster.
    EXPECT_EQ(host.Drain().size(), 1U);

    ZadEziSdkNotification lost;
    lost.Kind = ZadEziSdkNotificationKind::Disconnected;
    lost.RawErrorCode = 7;
    lost.RawErrorMessage = "gone";
    host.Facade->Push(lost);
    auto events = host.Drain();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Kind, EK::Disconnected);
    // The notification has no ready-made error, so its raw code and text are mapped by the facade.
    EXPECT_EQ(events[0].Error->ToString(), "Network [7]: gone");
    EXPECT_EQ(host.Transport->State(), St::Disconnected);
    EXPECT_TRUE(host.Transport->LocalPlayerId().empty());

    ZadEziTransportError error;
    // A lost connection does not end the transport: Connect may start from Disconnected, and the
    // check that was switched on stays on.
    ASSERT_TRUE(host.Transport->TryBeginConnect(error));
    host.Drain();
    const ZadEziCreateRoomRequest request("store", "", 4, "", 0, "");
    ASSERT_TRUE(host.Transport->TryBeginCreateRoom(&request, error));
    host.Drain();
    // Moved to the new room's ID, so that an old room ID cannot be the reason for the missing
    // event.
    stranger.RoomId = host.Transport->Room()->RoomId();
    host.Facade->Push(stranger);
    EXPECT_TRUE(host.Drain().empty());
}

// The same failure is applied with and without a known player ID, which decides the state to fall
// back to.
TEST(ZadEziMessageTransport, BattleServiceErrorFallsBackByKnownPlayer) {
    ZadEziSdkNotification failure;
    failure.Kind = ZadEziSdkNotificationKind::BattleServiceError;
    Peer early(std::make_shared<InMemoryRoomDirectory>(), "a");
    // Not connected yet, so there is no player ID and the state stays Initialized.
    early.Initialize();
    early.Facade->Push(failure);
    auto events = early.Drain();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].Error->Message, "ZadEzi battle service failed; room state was cleared.");
    EXPECT_TRUE(events[0].Error->IsRetryable);
    EXPECT_EQ(early.Transport->State(), St::Initialized);

    Peer late(std::make_shared<InMemoryRoomDirectory>(), "b");
    late.Create();
    late.Facade->Push(failure);
    late.Drain();
    EXPECT_EQ(late.Transport->State(), St::Connected);
    // The connection survives the failure, but the room does not.
    EXPECT_FALSE(late.Transport->Room().has_value());
}

// An abandoned listing is over for the transport although the facade still finishes it later.
TEST(ZadEziMessageTransport, AbandonedOperationIgnoresItsLateCompletion) {
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Connect();
    peer.Facade->HoldOperations = true;
    ZadEziTransportError error;
    ASSERT_TRUE(peer.Transport->TryBeginListRooms("store", 0, error));
    ZadEziTransportEvent event;
    // The event is returned by the call itself, so no Drain is needed to see it.
    ASSERT_TRUE(peer.Transport->TryAbandonActiveOperation("", event));
    EXPECT_EQ(event.Kind, EK::OperationFailed);
    EXPECT_EQ(event.Error->Kind, ZadEziFailureKind::Canceled);
    EXPECT_EQ(event.Error->Message, "ZadEzi ListRooms wait was abandoned.");
    // The first call already ended the operation, and there is nothing left to abandon.
    EXPECT_FALSE(peer.Transport->TryAbandonActiveOperation("", event));
    peer.Facade->ReleaseHeld();
    EXPECT_TRUE(peer.Drain().empty());
    // The page that arrived late was not stored either.
    EXPECT_FALSE(peer.Transport->DirectoryPage().has_value());
    EXPECT_EQ(peer.Transport->State(), St::Connected);
    // A blank room type is refused before an operation starts, even though the state would allow
    // one.
    EXPECT_FALSE(peer.Transport->TryBeginListRooms(" ", 0, error));
    EXPECT_EQ(error.Message, "Room directory unavailable.");
}

// Splits 300 queued notifications over two calls to show that the limit applies per call and that
// nothing is lost.
TEST(ZadEziMessageTransport, DrainIsBoundedPerCall) {
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Initialize();
    ZadEziSdkNotification frameSync;
    frameSync.Kind = ZadEziSdkNotificationKind::FrameSyncUnexpected;
    frameSync.Message = "odd";
    for (int index = 0; index < 300; ++index) {
        ASSERT_TRUE(peer.Facade->Push(frameSync));
    }
    // An empty consumer still uses up 256 signals, which leaves the 44 that the next call returns.
    EXPECT_EQ(peer.Transport->Drain(nullptr, 256), 256);
    const auto rest = peer.Drain();
    ASSERT_EQ(rest.size(), 44U);
    EXPECT_EQ(rest[0].Error->Kind, ZadEziFailureKind::InvalidState);
    EXPECT_EQ(rest[0].Error->Message, "odd");
    // A limit of 0 handles nothing and returns 0.
    EXPECT_EQ(peer.Transport->Drain(nullptr, 0), 0);
}

// A lost completion is treated as a fault, because a send whose answer is gone would otherwise
// hold its slot in the window.
TEST(ZadEziMessageTransport, CompletionOverflowFaultsUntilDisconnect) {
    // Window of 8, but room for one completion. Create still works because each of its steps is
    // drained before the next one begins.
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a", 8, 1);
    peer.Create();
    peer.Facade->HoldSends = true;
    peer.Send("one");
    peer.Send("two");
    // Both sends answer before the next Drain: the first completion takes the only slot and the
    // second is dropped, hence "dropped 1 signal(s)".
    peer.Facade->ReleaseHeld();
    const auto events = peer.Drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Kind, EK::QueueOverflow);
    EXPECT_EQ(events[0].Error->Message, "ZadEzi completion queue dropped 1 signal(s).");
    EXPECT_EQ(peer.Transport->State(), St::Faulted);
    // All pending sends are given up together, including the one whose completion did fit.
    EXPECT_EQ(peer.Transport->PendingSendCount(), 0);
    ZadEziTransportError error;
    EXPECT_FALSE(peer.Transport->TryBeginLogin(error));
    EXPECT_TRUE(peer.Transport->TryBeginDisconnect(error));
}

// Covers a fault raised by the caller rather than by the facade or a full queue.
TEST(ZadEziMessageTransport, FaultedSendSessionAllowsOnlyDisconnect) {
    Peer peer(std::make_shared<InMemoryRoomDirectory>(), "a");
    peer.Create();
    const auto event = peer.Transport->FaultSendSession("stuck");
    EXPECT_EQ(event.Kind, EK::BattleServiceError);
    EXPECT_EQ(event.Operation, ZadEziTransportOperation::SendMessage);
    EXPECT_EQ(event.Error->Kind, ZadEziFailureKind::Network);
    EXPECT_EQ(peer.Transport->State(), St::Faulted);
    ZadEziTransportError error;
    ASSERT_TRUE(peer.Transport->TryBeginDisconnect(error));
    peer.Drain();
    EXPECT_EQ(peer.Transport->State(), St::Disconnected);
    // The disconnect succeeded, yet the session fault outlasts it, so going on needs a new
    // transport.
    EXPECT_FALSE(peer.Transport->TryBeginLogin(error));
    EXPECT_EQ(error.Message, "ZadEzi send session faulted; disconnect and recreate the transport.");
}

// Lost notifications are only reported, unlike lost completions: the state stays usable, and the
// message leaves it to the upper protocol to catch up.
TEST(ZadEziMessageTransport, NotificationOverflowIsReportedWithoutFault) {
    auto directory = std::make_shared<InMemoryRoomDirectory>();
    // The last argument limits the notification queue to two entries.
    auto owned = std::make_unique<InMemoryRoomFacade>(directory, "a", 2);
    auto* facade = owned.get();
    ZadEziMessageTransport transport(std::move(owned));
    ZadEziTransportError error;
    ASSERT_TRUE(transport.TryInitialize(&Options, error));
    ZadEziSdkNotification frameSync;
    frameSync.Kind = ZadEziSdkNotificationKind::FrameSyncUnexpected;
    // Two of the five fit and three are dropped. Push is not asserted here because it is expected
    // to refuse some.
    for (int index = 0; index < 5; ++index) {
        facade->Push(frameSync);
    }
    std::vector<ZadEziTransportEvent> events;
    transport.Drain([&events](const ZadEziTransportEvent& event) { events.push_back(event); });
    // One overflow event comes first, followed by the two notifications that were kept.
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[0].Kind, EK::QueueOverflow);
    EXPECT_EQ(events[0].Error->Message,
              "ZadEzi callback queue dropped 3 notification(s); upper protocol must resynchronize.");
    EXPECT_EQ(transport.State(), St::Initialized);
}

}  // namespace
