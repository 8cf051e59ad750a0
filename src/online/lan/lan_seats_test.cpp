/*
 * Checks that devices which keep occupying places in a LAN room cannot shut out a real player.
 * Each case builds a host and two guest runtimes on loopback, seats the first guest, lets
 * raw-socket holders compete for places for 20 seconds of bench time, and then times the second
 * guest's join. SeatsRoom::StepUntil drives it all: every wait goes through it, so facades and
 * holders keep moving while the test waits for something else.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/protocol/wire_codec.hpp"
#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "online/lan/testing/lan_room_bench_for_tests.hpp"
#include "online/runtime/testing/online_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Runtime::Online {
namespace {

using Networking::Lan::LanPacket;
using Networking::Lan::LanRoomFacade;
using Networking::Multiplayer::NetworkSessionState;
using Networking::ZadEzi::ZadEziControlEnqueueError;
using Runtime::Testing::BenchRoom;
namespace Kinds = Networking::Lan::Kinds;

// How a holder keeps a place: an unjoined connection, or a member under a fresh id each time it is removed whose
// only session traffic is one Hello of the given kind (none for a rejoiner).
enum class Holding { Unjoined, Rejoining, JunkHello, StaleHello, OtherBuildHello, SilentHello };

// Prefixes the body with its length as four bytes, highest first: a body of 300 bytes starts with
// 00 00 01 2C.
std::string Framed(const std::string& body) {
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    return bytes.append(body);
}

// Wraps a session message in a Data packet, the form in which it travels over the same framed
// stream as the join and the pings.
std::string Data(const std::string& message) {
    auto packet = LanPacket::OfKind(Kinds::Data);
    packet.Message = message;
    return Framed(Networking::Lan::EncodePacket(packet));
}

// Builds the one session message a holder sends. Each kind departs from a matching Hello in a
// single respect: another build version, a made-up session in the envelope, or an empty JSON
// object as payload. SilentHello changes nothing, so its Hello matches and only the silence
// afterwards sets it apart.
std::string SessionHello(Holding holding, const std::string& id) {
    using namespace Networking::Protocol;
    const JsonWireCodec codec;
    HelloMessage hello;
    hello.HandshakeId = id + "-handshake";
    hello.ClientInstanceId = id + "-instance";
    hello.BuildVersion = holding == Holding::OtherBuildHello ? "0.9.0" : BenchRoom::BuildVersion;
    hello.AssetCatalogVersion = BenchRoom::CatalogVersion;
    hello.AssetCatalogHash = BenchRoom::CatalogHash;
    const bool stale = holding == Holding::StaleHello;
    return codec.Encode(WireEnvelope(stale ? std::string(32, 'f') : "", stale ? 7 : 0, 1, WireMessageKind::Hello,
                                     static_cast<std::uint16_t>(WireMessageKind::Hello), 1, WireFlags::None,
                                     holding == Holding::JunkHello ? "{}" : codec.EncodePayload(hello)));
}

// A device at 127.0.0.<Last> that takes a place again soon after it loses one (five times a second at most);
// members answer no session message but keep their connection alive with pings.
struct Holder {
    // Last octet of the source address, also used in the player ids, so holders differ from one
    // another in both.
    std::uint8_t Last;
    Holding Kind;
    int Fd = -1;
    // Counts joins so that each one gets an id not used before; an id the host has removed would
    // be refused by CheckHello.
    int Joins = 0;
    double NextPing = 0.0;
    double NextConnect = 0.0;

    ~Holder() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }

    // Notices a lost connection first, so the place can be retaken in the same step if the wait is
    // over. A holder that connects at 10.0 and is dropped at 10.05 tries again at the first step
    // at or past 10.2.
    void Step(std::uint16_t port, double now) {
        if (Fd >= 0 && Closed()) {
            ::close(Fd);
            Fd = -1;
        }
        if (Fd < 0) {
            if (now >= NextConnect) {
                // Set before the attempt, so a failed attempt is spaced out like a successful one.
                NextConnect = now + 0.2;
                Connect(port);
                if (Kind != Holding::Unjoined) {
                    Join();
                }
            }
        } else if (Kind != Holding::Unjoined && now >= NextPing) {
            Send(Framed(Networking::Lan::EncodePacket(LanPacket::OfKind(Kinds::Ping))));
            NextPing = now + 1.0;
        }
    }

    // Reads and discards whatever has arrived until the socket is empty or finished. Draining
    // matters because end of stream is reported only after the bytes ahead of it have been read.
    // "Nothing to read now" means the connection is still open.
    bool Closed() const {
        char buffer[4096];
        for (;;) {
            const auto got = ::recv(Fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                continue;
            }
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

    void Connect(std::uint16_t port) {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // Binding to a loopback address of its own makes each holder look like a separate device:
        // a Last of 2 gives 127.0.0.2. The port stays 0, so the system picks a free one.
        local.sin_addr.s_addr = htonl(0x7F000000u | Last);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        remote.sin_addr.s_addr = htonl(Networking::Lan::Testing::Loopback);
        // A failed ASSERT returns from Connect only; the calling Step carries on.
        ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        // The socket still blocks here, so connect has its result on return. Non-blocking mode is
        // switched on only afterwards.
        ASSERT_EQ(::connect(Fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
        ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) | O_NONBLOCK);
    }

    void Join() {
        const auto id = "holder" + std::to_string(Last) + "-" + std::to_string(++Joins);
        auto hello = LanPacket::OfKind(Kinds::Hello);
        // Must equal the compatibility text given to the facades in SeatsRoom::Facade, or the host
        // would refuse the holder before it takes a seat.
        hello.Compatibility = "v1";
        hello.ExpectedRoom = "";
        hello.Player = Networking::ZadEzi::ZadEziPlayerInfo{id, true, 0, ""};
        auto bytes = Framed(Networking::Lan::EncodePacket(hello));
        if (Kind != Holding::Rejoining) {
            // The session Hello goes out right behind the join packet in the same send, without
            // waiting for the host's welcome.
            bytes += Data(SessionHello(Kind, id));
        }
        Send(bytes);
    }

    // The result is ignored because a broken connection is picked up by Closed in a later Step.
    // MSG_NOSIGNAL keeps a write to a closed connection from ending the test process with SIGPIPE.
    void Send(const std::string& bytes) const { (void)::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
};

// A host over the real router whose facades and holders are pumped once a frame on the bench's clock.
struct SeatsRoom {
    Runtime::Testing::RuntimeTestBench Bench{Runtime::Testing::BenchNetwork::Loopback, 0.05};
    Networking::Lan::Testing::LanRoomBench Network;
    Runtime::Testing::AuthorityCounter Counter;
    // Held by pointer so each counter keeps its address while the vector grows; the callbacks from
    // Replica capture that address.
    std::vector<std::unique_ptr<Runtime::Testing::ReplicaCounter>> Replicas;
    // Not owned: Facade hands ownership to its caller, so each facade must stay alive for as long
    // as StepUntil is called.
    std::vector<LanRoomFacade*> Facades;
    std::vector<std::unique_ptr<Holder>> Holders;

    std::unique_ptr<LanRoomFacade> Facade(const std::string& playerId) {
        Networking::ZadEzi::ZadEziAccountInfo account("open-" + playerId, "", playerId, {}, "");
        auto options = Network.Network();
        // The facade reads bench time through this object, so its timing follows the simulated
        // frames and the SeatsRoom must outlive it.
        options.Clock = [this] { return Bench.Now(); };
        options.AwaitSessionHello = true;
        auto facade = std::make_unique<LanRoomFacade>(account, playerId, "v1", Network.Port, options);
        Facades.push_back(facade.get());
        return facade;
    }

    RuntimeCompositionFactory::ConfigureReplica Replica() {
        Replicas.push_back(std::make_unique<Runtime::Testing::ReplicaCounter>());
        auto* replica = Replicas.back().get();
        return [replica](Client::Replication::ClientReplicaRegistry& registry) {
            Runtime::Testing::ConfigureCounterReplica(registry, *replica);
        };
    }

    // Turns seconds into a number of frames, dropping any fraction: with frames of 0.05 s, 5.0
    // seconds is 100 frames. The condition is evaluated after the facades and holders have moved,
    // so it sees that frame's effects.
    bool StepUntil(const std::function<bool()>& condition, double seconds) {
        return Bench.StepUntil(
            [&] {
                for (auto* facade : Facades) {
                    facade->Pump();
                }
                for (auto& holder : Holders) {
                    holder->Step(Network.Port, Bench.Now());
                }
                return condition();
            },
            static_cast<std::int32_t>(seconds / Bench.FrameSeconds()));
    }

    bool Connect(OnlineRuntimeHandle& handle) {
        ZadEziControlEnqueueError error;
        return handle.Session().TryConnect(error) &&
               StepUntil(
                   [&] { return !handle.Session().LocalPlayerId().empty() && !handle.Session().HasActiveOperation(); },
                   5.0);
    }
};

// Takes a guest through connecting, joining by address and activating the session, in that order,
// since activation works from the room the guest is in. Each of the three waits has its own limit
// of 5 seconds.
bool JoinByAddress(SeatsRoom& room, OnlineRuntimeHandle& guest) {
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    if (!room.Connect(guest) || !guest.TryJoinGameRoom("127.0.0.1:" + std::to_string(room.Network.Port), error) ||
        !room.StepUntil([&] { return guest.Rooms().IsInRoom(); }, 5.0)) {
        return false;
    }
    guest.ActivateGameSessionFromCurrentRoom();
    auto& router = *guest.Composition()->Router();
    return room.StepUntil([&] { return router.SessionState() == NetworkSessionState::Ready; }, 5.0);
}

struct HolderCase {
    const char* Name;
    std::uint8_t Addresses;
    Holding Kind;
};

void RunHolderCase(const HolderCase& item) {
    // Declared before the host and guests so that it is destroyed after them; their callbacks and
    // clocks refer to it.
    SeatsRoom room;
    const auto& options = Testing::RoomPlatformOptions();
    auto host = OnlineRuntimeFactory::CreateHostLobby(
        options, BenchRoom::HostOptions(), room.Facade("host"),
        [&](Server::Entry::AuthorityServerEntry& server) {
            Runtime::Testing::ConfigureCounterAuthority(server, room.Counter);
        },
        room.Replica(), {}, {}, nullptr, room.Bench.Clock());
    room.Bench.AddKernel("host", host->Composition()->Kernel());
    std::vector<std::unique_ptr<OnlineRuntimeHandle>> guests;
    // "first" is seated before the holders start, and "player" is the one whose join is timed.
    for (const char* name : {"first", "player"}) {
        guests.push_back(OnlineRuntimeFactory::CreateGuestLobby(options, BenchRoom::GuestOptions(name),
                                                                room.Facade(name), room.Replica(), {}, {}, nullptr,
                                                                room.Bench.Clock()));
        room.Bench.AddKernel(name, guests.back()->Composition()->Kernel());
    }
    room.Bench.StartAll();

    ASSERT_TRUE(room.Connect(*host));
    ZadEziControlEnqueueError error = ZadEziControlEnqueueError::None;
    ASSERT_TRUE(host->TryCreateGameRoom("store", "Store", error));
    ASSERT_TRUE(room.StepUntil([&] { return host->Rooms().IsInRoom(); }, 5.0));
    host->ActivateGameSessionFromCurrentRoom();
    auto& hostComposition = *host->Composition();
    BenchRoom::StartHostGameplay(
        hostComposition, [&] { return hostComposition.Router()->SessionState() == NetworkSessionState::Ready; },
        [&](const std::function<bool()>& condition) { return room.StepUntil(condition, 15.0); });
    ASSERT_TRUE(JoinByAddress(room, *guests[0])) << "a player already in the room";

    for (std::uint8_t last = 2; last < 2 + item.Addresses; ++last) {
        // The temporary is copied while its Fd is still -1, so its destructor closes nothing.
        room.Holders.push_back(std::make_unique<Holder>(Holder{last, item.Kind}));
    }
    // The holders take and retake their places, past the session's 15 s lease of a Hello and then nothing.
    room.StepUntil([] { return false; }, 20.0);

    const double start = room.Bench.Now();
    ASSERT_TRUE(JoinByAddress(room, *guests[1]));
    // Tighter than the waits inside JoinByAddress, which could add up to 15 seconds and still
    // succeed.
    EXPECT_LE(room.Bench.Now() - start, 5.0);
    // The three are the host, "first" and "player".
    EXPECT_EQ(host->Rooms().Current()->Players().size(), 3u) << "no holder keeps a seat";
}

// Devices that take a place and never join the session (unjoined connections, members removed and rejoining under
// fresh ids, members whose one session message is a Hello the session refuses, ignores or never sees completed)
// keep no player out: after they have had their go, a player who joins by the host's address is in the session
// within a few seconds while they keep trying.
TEST(LanSeats, HolderTable) {
    const HolderCase cases[] = {
        {"three unjoined", 3, Holding::Unjoined},
        {"seven unjoined", 7, Holding::Unjoined},
        {"eight unjoined", 8, Holding::Unjoined},
        {"rejoiners", 3, Holding::Rejoining},
        {"junk hellos", 3, Holding::JunkHello},
        {"stale-session hellos", 3, Holding::StaleHello},
        {"other-build hellos", 3, Holding::OtherBuildHello},
        {"hellos and then nothing", 3, Holding::SilentHello},
    };
    for (const auto& item : cases) {
        // Names the case in any failure message. A failed ASSERT ends only that RunHolderCase
        // call, so the remaining cases still run.
        SCOPED_TRACE(item.Name);
        RunHolderCase(item);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Online
