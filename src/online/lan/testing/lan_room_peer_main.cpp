// A room player in a process of its own for the across-process tests: a host
// or a guest runtime over a local-network room facade on 127.0.0.1, stepped in
// real time. It reports on stdout, one line each: "hosting", "ready <session>",
// "players <n>", "counter <n>", "row <name>|<players>|<capacity>|<label>",
// "refused <text>", "event <kind>|<error text>".
//
// lan_room_peer host <port> <name>   (a line "start" on stdin starts the day)
// lan_room_peer guest <port> <name> [<counter delta>]

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "online/lan/lan_room_facade.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace {

using namespace Quorvane::Pellowick;
using Networking::Lan::LanRoomFacade;
using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Runtime::Online::OnlineRuntimeFactory;
using Runtime::Online::OnlineRuntimeHandle;
using Runtime::Testing::BenchRoom;

// Flushes after each line because stdout into a pipe is fully buffered: without it the process
// reading the pipe would see nothing until the buffer filled or this process ended.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// State of one player process, shared by the host and guest roles. MakeFacade has to run before
// Frame, since it sets Facade, and Frame also needs Handle. Members are destroyed in reverse
// order, so Handle goes before the counters, which its callbacks capture by reference, and before
// the bench whose clock it was given.
struct Peer {
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Loopback};
    Runtime::Testing::AuthorityCounter Authority;
    Runtime::Testing::ReplicaCounter Replica;
    // Not owned: points into the facade that MakeFacade hands to the runtime factory, so it may be
    // used only while that facade lives.
    LanRoomFacade* Facade = nullptr;
    std::unique_ptr<OnlineRuntimeHandle> Handle;
    // Last values printed. Both start at 0, so a counter or player count of 0 is not reported
    // until it has first been something else.
    std::int64_t LastCounter = 0;
    std::size_t LastPlayers = 0;
    // Latches on the first OperationFailed event and is not reset; RunGuest uses it to stop
    // waiting for a join early.
    bool Failed = false;
    // Absolute deadline of the next frame. Each frame adds its length to this value and not to the
    // current time, so small oversleeps do not add up.
    std::chrono::steady_clock::time_point NextFrame = std::chrono::steady_clock::now();

    // Remembers the raw pointer before giving up ownership. Unlike LanRoomBench, it leaves the
    // network clock at its default, because this process runs in real time.
    std::unique_ptr<LanRoomFacade> MakeFacade(const std::string& name, int port) {
        Networking::ZadEzi::ZadEziAccountInfo account("open-" + name, "", name, {}, "");
        Networking::Lan::LanNetworkOptions network;
        network.BindAddress = 0x7F000001;
        network.DiscoveryTargets = std::vector<std::uint32_t>{0x7F000001};
        network.Interfaces = [] { return std::optional<std::vector<Networking::Lan::LanInterfaceAddress>>(); };
        auto facade = std::make_unique<LanRoomFacade>(account, name, "v1", port, network);
        Facade = facade.get();
        return facade;
    }

    // One turn of the loop: pumps the room, steps the runtime, then reports what changed. The
    // reports come after the step so that they show the state this frame ended with.
    void Frame() {
        Facade->Pump();
        Bench.Step();
        Networking::ZadEzi::ZadEziTransportEvent event;
        while (Handle->Session().TryDequeueEvent(event)) {
            // Noted before the filter below, so the failure counts whatever is printed.
            Failed = Failed || event.Kind == Networking::ZadEzi::ZadEziTransportEventKind::OperationFailed;
            using Networking::ZadEzi::ZadEziTransportEventKind;
            // Left out of the output because ordinary traffic would bury the events a test looks
            // for.
            if (event.Kind == ZadEziTransportEventKind::MessageReceived ||
                event.Kind == ZadEziTransportEventKind::SendSucceeded) {
                continue;
            }
            Say("event " + Networking::ZadEzi::ToString(event.Kind) + "|" + (event.Error ? event.Error->Message : ""));
        }
        // Compares once per frame, so a counter going from 0 to 2 to 5 within one frame prints
        // only "counter 5".
        if (Replica.Value != LastCounter) {
            LastCounter = Replica.Value;
            Say("counter " + std::to_string(LastCounter));
        }
        // No current room counts as 0 players, so leaving a room of two prints "players 0".
        const auto& room = Handle->Rooms().Current();
        const auto players = room ? room->Players().size() : 0;
        if (players != LastPlayers) {
            LastPlayers = players;
            Say("players " + std::to_string(players));
        }
        // One bench frame of wall-clock time each (a late frame is caught up), so that the session's leases on
        // the bench's clock and the room's time-outs on the wall clock run at one pace.
        NextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(Bench.FrameSeconds()));
        std::this_thread::sleep_until(NextFrame);
    }

    // Tests the condition before each frame and once more after the last, so a condition that
    // already holds costs no frame and one met by the final frame still counts.
    bool Until(const std::function<bool()>& condition, int frames = 3000) {
        for (int i = 0; i < frames; ++i) {
            if (condition()) {
                return true;
            }
            Frame();
        }
        return condition();
    }

    // Queues the connect, then runs frames until a player id is known and no operation is active,
    // so that the caller's next room operation does not overlap this one. False if the request was
    // not accepted or the wait ran out.
    bool Connect() {
        ZadEziControlEnqueueError error;
        return Handle->Session().TryConnect(error) && Until([&] {
                   return !Handle->Session().LocalPlayerId().empty() && !Handle->Session().HasActiveOperation();
               });
    }
};

// Sets up both an authority and a replica counter, so the host prints "counter" lines too. Returns
// 2 if connecting, creating the room or entering it fails; after that the loop has no exit of its
// own.
int RunHost(Peer& peer, int port) {
    peer.Handle = OnlineRuntimeFactory::CreateHostLobby(
        Runtime::Online::Testing::RoomPlatformOptions(), BenchRoom::HostOptions(), peer.MakeFacade("host", port),
        [&](Server::Entry::AuthorityServerEntry& server) {
            Runtime::Testing::ConfigureCounterAuthority(server, peer.Authority);
        },
        [&](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, peer.Replica);
        },
        {}, {}, nullptr, peer.Bench.Clock());
    peer.Bench.AddKernel("host", peer.Handle->Composition()->Kernel());
    peer.Bench.StartAll();
    ZadEziControlEnqueueError error;
    if (!peer.Connect() || !peer.Handle->TryCreateGameRoom("store", "Shop", error) ||
        !peer.Until([&] { return peer.Handle->Rooms().IsInRoom(); })) {
        return 2;
    }
    Say("hosting");
    // Needs a current room, hence only after the wait for IsInRoom.
    peer.Handle->ActivateGameSessionFromCurrentRoom();
    auto& composition = *peer.Handle->Composition();
    BenchRoom::StartHostGameplay(
        composition, [&] { return composition.Router()->SessionState() == NetworkSessionState::Ready; },
        [&](const std::function<bool()>& condition) { return peer.Until(condition); });
    Say("ready " + composition.Router()->SessionId());
    while (true) {
        // A zero timeout keeps the poll from holding up the frame. The bytes are not inspected:
        // whatever arrives starts the game, while end of input reads 0 bytes and does nothing.
        pollfd input{STDIN_FILENO, POLLIN, 0};
        char buffer[64];
        if (::poll(&input, 1, 0) > 0 && ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            peer.Facade->SetGameStarted(true);
        }
        peer.Frame();
    }
}

// Lists the "store" rooms, joins the first, and stays until the room is gone. The exit code tells
// the stage that failed: 2 connect or listing, 3 no room or join not accepted, 4 not in the room,
// 5 session not ready.
int RunGuest(Peer& peer, int port, const std::string& name, int delta) {
    peer.Handle = OnlineRuntimeFactory::CreateGuestLobby(
        Runtime::Online::Testing::RoomPlatformOptions(), BenchRoom::GuestOptions(name), peer.MakeFacade(name, port),
        [&](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, peer.Replica);
        },
        {}, {}, nullptr, peer.Bench.Clock());
    peer.Bench.AddKernel(name, peer.Handle->Composition()->Kernel());
    peer.Bench.StartAll();
    ZadEziControlEnqueueError error;
    if (!peer.Connect() || !peer.Handle->Rooms().TryList("store", 0, error) ||
        !peer.Until([&] { return peer.Handle->Rooms().DirectoryPage().has_value(); })) {
        return 2;
    }
    // A copy, so the rows stay put whatever later frames do to the directory.
    const auto page = *peer.Handle->Rooms().DirectoryPage();
    for (const auto& row : page.Rooms) {
        Say("row " + row.Name + "|" + std::to_string(row.Players) + "|" + std::to_string(row.Capacity) + "|" +
            row.StatusLabel);
    }
    if (page.Rooms.empty() || !peer.Handle->TryJoinGameRoom(page.Rooms.front().Id, error)) {
        return 3;
    }
    // Also ends on a failed operation, so a refused join does not use up the whole frame limit.
    peer.Until([&] { return peer.Handle->Rooms().IsInRoom() || peer.Failed; });
    if (!peer.Handle->Rooms().IsInRoom()) {
        // One more frame prints events that came in after the wait ended.
        peer.Frame();
        return 4;
    }
    peer.Handle->ActivateGameSessionFromCurrentRoom();
    auto& router = *peer.Handle->Composition()->Router();
    if (!peer.Until([&] { return router.SessionState() == NetworkSessionState::Ready; })) {
        return 5;
    }
    Say("ready " + router.SessionId());
    // A delta of 0, also the default without the argument, makes a guest that only watches.
    if (delta != 0) {
        (void)peer.Handle->Composition()->Client()->TrySubmitIntent(
            Runtime::Development::MakeDevelopmentCounterIntent(delta));
    }
    while (peer.Handle->Rooms().IsInRoom()) {
        peer.Frame();
    }
    // Keeps running briefly after the room is gone so that trailing events are still printed.
    for (int i = 0; i < 30; ++i) {
        peer.Frame();
    }
    return 0;
}

}  // namespace

// Returns 1 when arguments are missing. A role other than "host" runs as a guest, and atoi turns
// text that is not a number into 0.
int main(int argc, char** argv) {
    if (argc < 4) {
        return 1;
    }
    const std::string role = argv[1];
    const int port = std::atoi(argv[2]);
    Peer peer;
    if (role == "host") {
        return RunHost(peer, port);
    }
    return RunGuest(peer, port, argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
}
