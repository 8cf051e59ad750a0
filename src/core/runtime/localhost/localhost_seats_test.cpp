// A host with one guest seat on the localhost transport, and whatever may sit in that seat without playing: each
// must leave it to a real guest, which is then served for as long as it plays. Each device runs its own runtime
// on a stepped clock (the session's leases and deadlines pass in moments); the sockets and the transport's own
// connection time-outs are real.

#include "core/protocol/wire_codec.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "core/runtime/localhost/localhost_connection.hpp"
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"
#include "core/runtime/testing/room_counter_feature_for_tests.hpp"
#include "core/runtime/testing/runtime_test_bench_for_tests.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Quorvane::Pellowick::Runtime::Testing {
namespace {

using Networking::Development::LocalhostDevelopmentWireTransport;
using Networking::Multiplayer::NetworkSessionState;
using Networking::Protocol::WireMessageKind;
using Server::Replication::AuthorityPeerSyncState;

// Host and guests share these values. A Hello with another build is the case below that the host
// answers with a Reject.
constexpr const char* HostId = "host";
constexpr const char* Build = "1.0.0";
constexpr const char* CatalogVersion = "1";
constexpr const char* CatalogHash = "catalog-a";

Networking::Transport::TransportLimits Fast() {
    return Networking::Transport::TransportLimits(4096, 4096, 1e6, 1e6, 1000, 4096, 1 << 24);
}

// One process of the room: its runtime on a bench of its own, over a localhost transport on the real clock.
struct Device {
    // The composition callbacks keep a raw pointer to the device, so it must stay at one address;
    // the factories therefore build it on the heap and hand out a unique_ptr.
    std::string Name;
    std::unique_ptr<RuntimeTestBench> Bench = std::make_unique<RuntimeTestBench>(BenchNetwork::Loopback);
    std::shared_ptr<RuntimeLaunchOptions> Options;
    std::shared_ptr<LocalhostDevelopmentWireTransport> Transport;
    std::optional<RuntimeComposition> Composition;
    // Only a host device wires this counter up; on a guest it stays as it was created, and the
    // replica is what shows the room's value.
    AuthorityCounter Authority;
    ReplicaCounter Replica;
    bool Stepped = true;  // false: the process hangs (its sockets stay open, nothing runs)

    // Valid once the composition has been created, which both factories do before they start the
    // device.
    Networking::Multiplayer::MultiplayerSessionRouter& Router() const { return *Composition->Router(); }
    bool IsReady() const { return Router().SessionState() == NetworkSessionState::Ready; }

    static std::unique_ptr<Device> Host() {
        auto device = std::make_unique<Device>();
        device->Name = HostId;
        device->Options = std::make_shared<RuntimeLaunchOptions>(
            RuntimeLaunchOptions::CreateHost(HostId, "host-instance", Build, CatalogVersion, CatalogHash));
        // Two clocks meet here: the transport gets a real stopwatch, while the composition below
        // runs on the bench's stepped clock. Stepping quickly therefore ages leases but not the
        // transport's connection time-outs. The last argument is the room's single guest seat.
        device->Transport = LocalhostDevelopmentWireTransport::CreateHost(
            HostId, 0, std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>(), Fast(), 1);
        Device* self = device.get();
        device->Composition.emplace(RuntimeCompositionFactory::CreateHost(
            device->Options, device->Transport,
            [self](Server::Entry::AuthorityServerEntry& server) { ConfigureCounterAuthority(server, self->Authority); },
            [self](Client::Replication::ClientReplicaRegistry& registry) {
                ConfigureCounterReplica(registry, self->Replica);
            },
            device->Bench->Clock()));
        device->Start();
        return device;
    }

    static std::unique_ptr<Device> Guest(const std::string& name, int port) {
        auto device = std::make_unique<Device>();
        device->Name = name;
        device->Options = std::make_shared<RuntimeLaunchOptions>();
        // Build and catalog match the host's. The instance id comes from the name, so a guest
        // added again under the same name would present the same one.
        device->Options->Topology = RuntimeTopology::Guest;
        device->Options->ClientInstanceId = name + "-instance";
        device->Options->BuildVersion = Build;
        device->Options->AssetCatalogVersion = CatalogVersion;
        device->Options->AssetCatalogHash = CatalogHash;
        device->Transport = LocalhostDevelopmentWireTransport::CreateGuest(
            name, HostId, port, std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>(), Fast());
        Device* self = device.get();
        device->Composition.emplace(RuntimeCompositionFactory::CreateGuest(
            device->Options, device->Transport,
            [self](Client::Replication::ClientReplicaRegistry& registry) {
                ConfigureCounterReplica(registry, self->Replica);
            },
            device->Bench->Clock()));
        device->Start();
        return device;
    }

    void Start() {
        Bench->AddKernel(Name, Composition->Kernel());
        Bench->StartAll();
    }

    // As the development guest does: a handshake whenever connected without a session, at most once a second.
    void KeepJoining() {
        if (Composition->Options()->Topology != RuntimeTopology::Guest || !Transport->IsConnected()) {
            return;
        }
        // The first handshake goes out as soon as there is a connection. Later ones need a lost
        // session and more than 1.0 s on this device's own clock: after joining at 12.0, a session
        // lost at 12.3 is asked for again just after 13.0. While a handshake is under way in any
        // other state, none is added.
        const auto state = Router().SessionState();
        const bool needsHandshake = !_joined || state == NetworkSessionState::Reconnecting ||
                                    state == NetworkSessionState::Disconnected;
        if (needsHandshake && (!_joined || Bench->Now() - _joinedAt > 1.0)) {
            Router().BeginGuestHandshake(HostId, "", 0);
            _joined = true;
            _joinedAt = Bench->Now();
        }
    }

private:
    bool _joined = false;
    double _joinedAt = 0.0;
};

// A raw connection to the host that says what the test tells it and reads what comes back.
struct RawPeer {
    int Fd = -1;
    std::string Inbound;
    std::string SessionId;
    std::uint32_t Epoch = 0;

    // Connects and sends the id frame at once, so the host knows the peer by `id` before the test
    // says anything more.
    explicit RawPeer(int port, const std::string& id) {
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        Send(Networking::Development::detail::EncodeHandshake(id));
    }
    // The destructor closes the descriptor, so a copy would close it twice. With no move either,
    // the tests hold a peer through a unique_ptr.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer() { ::close(Fd); }

    // The host may close this connection while a squatter is still sending; MSG_NOSIGNAL makes
    // that a failed call and not a signal that ends the process.
    void Send(const std::string& bytes) const { ::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    template <class T>
    void SendEnvelope(WireMessageKind kind, const T& payload, std::string sessionId, std::uint32_t epoch) {
        const Networking::Protocol::JsonWireCodec codec;
        SendText(kind, codec.EncodePayload(payload), std::move(sessionId), epoch);
    }
    // Takes the payload as ready text, so a test can send one that is no valid message, such as
    // {}. Message ids count up from 1 on each connection.
    void SendText(WireMessageKind kind, std::string payload, std::string sessionId, std::uint32_t epoch) {
        const Networking::Protocol::JsonWireCodec codec;
        const Networking::Protocol::WireEnvelope envelope(std::move(sessionId), epoch, ++_messageId, kind,
                                                          static_cast<std::uint16_t>(kind), 1,
                                                          Networking::Protocol::WireFlags::None, std::move(payload));
        Send(Networking::Development::detail::EncodeFrame(codec.Encode(envelope)));
    }
    // Reads what arrived without waiting; learns the session from a Welcome. False once the host closed it.
    bool Poll() {
        char buffer[65536];
        for (;;) {
            pollfd fd{Fd, POLLIN, 0};
            // A zero time-out makes this a mere look, since it runs inside the frame loop and must
            // not hold up the other devices.
            if (::poll(&fd, 1, 0) != 1) {
                break;
            }
            const auto got = ::recv(Fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                // On a close the result comes back at once, and bytes gathered in this same call
                // are not searched for a Welcome.
                return false;
            }
            Inbound.append(buffer, static_cast<std::size_t>(got));
        }
        const Networking::Protocol::JsonWireCodec codec;
        while (Inbound.size() >= 4) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i) {
                // Lowest byte first, so 2C 01 00 00 gives 300. Going through unsigned char
                // matters: a byte of 0x80 or more could otherwise widen to a negative number and
                // set all the higher bits.
                length |= static_cast<std::uint32_t>(static_cast<unsigned char>(Inbound[static_cast<std::size_t>(i)]))
                          << (8 * i);
            }
            // An incomplete frame stays in the buffer for a later call: with length 300 and 200
            // bytes present, nothing is consumed yet.
            if (Inbound.size() < 4 + length) {
                break;
            }
            std::optional<Networking::Protocol::WireEnvelope> envelope;
            std::optional<Networking::Protocol::WelcomeMessage> welcome;
            // The order of the tests matters: the envelope is looked into only once decoding has
            // succeeded. Frames of other kinds are dropped unread.
            if (codec.TryDecode(Inbound.substr(4, length), envelope).Success() &&
                envelope->Kind == WireMessageKind::Welcome &&
                codec.TryDecodePayload(envelope->Payload, welcome).Success()) {
                SessionId = welcome->SessionId;
                Epoch = welcome->AuthorityEpoch;
            }
            Inbound.erase(0, 4 + length);
        }
        return true;
    }

private:
    std::uint64_t _messageId = 0;
};

// Differs from an acceptable Hello at most in the build, so a changed build is the one reason to
// refuse it.
Networking::Protocol::HelloMessage ValidHello(std::string build = Build) {
    Networking::Protocol::HelloMessage hello;
    hello.HandshakeId = "squatter-handshake";
    hello.ClientInstanceId = "squatter-instance";
    hello.BuildVersion = std::move(build);
    hello.AssetCatalogVersion = CatalogVersion;
    hello.AssetCatalogHash = CatalogHash;
    return hello;
}

// The devices of one case, stepped frame by frame together (a hung device is skipped).
class SeatRoom {
public:
    // The host is running from here on, but guests should join only after Open has made it ready.
    SeatRoom() : _host(Device::Host()) {}

    Device& Host() { return *_host; }
    // The host ready and its gameplay started, as a room the guests join plays.
    bool Open() {
        const auto ready = [&] {
            // Both must hold: the router's session is ready, and the server counts the host's own
            // player among its ready peers.
            return _host->IsReady() &&
                   _host->Composition->Server()->Peers().IsReady(HostId, _host->Options->ClientInstanceId);
        };
        if (!StepUntil(ready, 10.0)) {
            return false;
        }
        std::string reason;
        return _host->Router().TryStartGameplay("StorePrototype", reason);
    }
    int Port() const { return _host->Transport->BoundPort(); }
    // The vector holds pointers, so the returned reference stays valid while further guests are
    // added.
    Device& AddGuest(const std::string& name) { return *_guests.emplace_back(Device::Guest(name, Port())); }
    // Destroys the device together with its transport, so the caller's reference is dead
    // afterwards.
    void Depart(const Device& guest) {
        std::erase_if(_guests, [&](const auto& device) { return device.get() == &guest; });
    }

    // Each frame also runs `beside` (a raw peer's part); a short sleep lets the sockets keep up with the clock.
    bool StepUntil(const std::function<bool()>& condition, double seconds, const std::function<void()>& beside = {}) {
        // The limit is measured on the host's stepped clock and not in real time. The host must
        // therefore keep being stepped, or its clock would stand still and the loop would have no
        // end. A condition that already holds returns before any frame has run.
        const double until = _host->Bench->Now() + seconds;
        while (_host->Bench->Now() < until) {
            if (condition()) {
                return true;
            }
            Frame(beside);
        }
        return condition();
    }
    void StepFor(double seconds, const std::function<void()>& beside = {}) {
        StepUntil([] { return false; }, seconds, beside);
    }

    // Returns null if the server knows no such peer. The pointer leads into the server's own
    // records, so tests look it up again after stepping and do not keep it.
    const Server::Replication::AuthorityPeer* Peer(const std::string& id) const {
        const Server::Replication::AuthorityPeer* found = nullptr;
        _host->Composition->Server()->Peers().ForEachPeer([&](const auto& peer) {
            if (peer.PlayerId == id) {
                found = &peer;
            }
        });
        return found;
    }

private:
    void Frame(const std::function<void()>& beside) {
        // Each device joins before it steps, so a new handshake belongs to the frame it was
        // decided in. A hung device does neither, and its own clock stops with it.
        for (auto* device : Devices()) {
            if (device->Stepped) {
                device->KeepJoining();
                device->Bench->Step();
            }
        }
        if (beside) {
            beside();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    std::vector<Device*> Devices() {
        std::vector<Device*> devices{_host.get()};
        for (auto& guest : _guests) {
            devices.push_back(guest.get());
        }
        return devices;
    }

    std::unique_ptr<Device> _host;
    std::vector<std::unique_ptr<Device>> _guests;
};

struct Squatter {
    const char* Name;
    // Takes the seat's place in its own way; returns the part it plays each frame afterwards (may be empty).
    std::function<std::function<void()>(SeatRoom&, std::unique_ptr<RawPeer>&)> Sit;
};

// Sends one Hello and afterwards just listens. Without a session id the epoch is 0; with one it is
// 7. The returned part refers to the caller's `raw`, which must therefore outlive it.
std::function<void()> HelloOnly(SeatRoom& room, std::unique_ptr<RawPeer>& raw, const std::string& payload,
                                const std::string& sessionId = "") {
    raw = std::make_unique<RawPeer>(room.Port(), "squatter");
    raw->SendText(WireMessageKind::Hello, payload, sessionId, sessionId.empty() ? 0 : 7);
    return [&raw] { raw->Poll(); };
}

std::string EncodedHello(std::string build = Build) {
    return Networking::Protocol::JsonWireCodec().EncodePayload(ValidHello(std::move(build)));
}

TEST(LocalhostSeats, EveryKindOfSquatterLeavesTheSeatFree) {
    const Squatter squatters[] = {
        {"a Hello whose payload is {}", [](SeatRoom& room, auto& raw) { return HelloOnly(room, raw, "{}"); }},
        {"a Hello to another session",
         [](SeatRoom& room, auto& raw) { return HelloOnly(room, raw, EncodedHello(), "other-session"); }},
        {"a Hello of another build (Reject 2)",
         [](SeatRoom& room, auto& raw) { return HelloOnly(room, raw, EncodedHello("9.9.9")); }},
        {"a valid Hello, then silence", [](SeatRoom& room, auto& raw) { return HelloOnly(room, raw, EncodedHello()); }},
        {"a valid Hello, then heartbeats and no snapshot acknowledgement",
         [](SeatRoom& room, auto& raw) {
             // The part returned here is dropped on purpose of the case: the one below polls as
             // well, and adds the heartbeats.
             HelloOnly(room, raw, EncodedHello());
             // Shared, so that every copy of the returned function sees the same next time. At 0.0
             // the first heartbeat leaves as soon as a Welcome has supplied the session id, and
             // the next ones follow at one-second steps of the room's clock.
             auto next = std::make_shared<double>(0.0);
             return [&room, &raw, next] {
                 raw->Poll();
                 if (!raw->SessionId.empty() && room.Host().Bench->Now() >= *next) {
                     *next = room.Host().Bench->Now() + 1.0;
                     Networking::Protocol::HeartbeatMessage heartbeat;
                     heartbeat.Nonce = 1;
                     raw->SendEnvelope(WireMessageKind::Heartbeat, heartbeat, raw->SessionId, raw->Epoch);
                 }
             };
         }},
        {"a departed guest's id, reused at once",
         [](SeatRoom& room, auto& raw) -> std::function<void()> {
             auto& departed = room.AddGuest("squatter");
             EXPECT_TRUE(room.StepUntil([&] { return departed.IsReady(); }, 20.0));
             room.Depart(departed);
             // The host must have noticed the departure first; a connection under an id that is
             // still connected would be turned away as a duplicate.
             EXPECT_TRUE(room.StepUntil([&] { return room.Host().Transport->ConnectedPlayerIds().empty(); }, 5.0));
             // Just the id frame and no Hello: the returning id is all this peer has to show.
             raw = std::make_unique<RawPeer>(room.Port(), "squatter");
             return [&raw] { raw->Poll(); };
         }},
        {"a guest whose process hangs",
         [](SeatRoom& room, auto&) -> std::function<void()> {
             auto& hung = room.AddGuest("squatter");
             EXPECT_TRUE(room.StepUntil([&] { return hung.IsReady(); }, 20.0));
             hung.Stepped = false;
             // An empty function: a hung process plays no part, and each user of it tests for that
             // before calling.
             return {};
         }},
    };
    for (const auto& squatter : squatters) {
        SCOPED_TRACE(squatter.Name);
        // A fresh room for each case, so no lease or seat carries over to the next.
        SeatRoom room;
        ASSERT_TRUE(room.Open());
        std::unique_ptr<RawPeer> raw;
        const auto beside = squatter.Sit(room, raw);
        room.StepFor(0.5, beside);

        auto& guest = room.AddGuest("guest2");
        // The 40 s are room time, so they pass quickly; they have to cover the squatter's removal
        // as well as the guest's own joining.
        ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 40.0, beside))
            << room.Host().Router().LastProtocolError() << " / " << guest.Router().LastProtocolError();
        EXPECT_EQ(room.Peer("squatter"), nullptr);

        // Served for as long as it plays, over the one connection it joined with: its command comes back
        // applied after 5 s on the room's clock and after more than the transport's own time-outs of real time.
        bool cut = false;
        const auto watching = [&] {
            if (beside) {
                beside();
            }
            // Once set it stays set, so a connection seen lost in a single frame fails the check
            // even if the guest reconnects.
            cut = cut || !guest.Transport->IsConnected();
        };
        const auto ready = std::chrono::steady_clock::now();
        // Ends on real time, because the transport's own time-outs run on it. The 600 s of room
        // time are a cap on the stepping.
        room.StepUntil([&] { return std::chrono::steady_clock::now() - ready > std::chrono::milliseconds(2500); },
                       600.0, watching);
        room.StepFor(5.0, watching);
        EXPECT_FALSE(cut) << "the guest's connection was closed under it";
        ASSERT_TRUE(guest.Composition->Client()->TrySubmitIntent(Development::MakeDevelopmentCounterIntent(3)));
        EXPECT_TRUE(room.StepUntil([&] { return guest.Replica.Value == 3; }, 5.0, watching));
        EXPECT_TRUE(guest.IsReady()) << guest.Router().LastProtocolError();
        ASSERT_NE(room.Peer("guest2"), nullptr);
        EXPECT_EQ(room.Peer("guest2")->State, AuthorityPeerSyncState::Ready);
        // The hung guest is a whole device and leaves `raw` null, so this applies to the raw peers
        // alone.
        if (raw) {
            EXPECT_FALSE(raw->Poll()) << "the host closed the squatter's connection";
        }
        EXPECT_EQ(room.Host().Authority.Value, 3);
    }
}

// The guest's side of a drop: a guest the host let go (its lease ran out while it hung) has its connection
// closed, hears at once that the host holds no session for it, and joins again with a new handshake.
TEST(LocalhostSeats, AGuestTheHostDroppedJoinsAgainWithANewHandshake) {
    SeatRoom room;
    ASSERT_TRUE(room.Open());
    auto& guest = room.AddGuest("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return guest.IsReady(); }, 20.0));

    guest.Stepped = false;
    // The guest's clock stands still while it hangs, so it is the host's clock that runs the lease
    // out.
    ASSERT_TRUE(room.StepUntil([&] { return room.Peer("guest1") == nullptr; }, 20.0));
    room.StepFor(1.0);
    // The guest resumes from where its clock stopped and still believes its session ready. It has
    // to learn otherwise from the host, which is what the exact error text below confirms.
    guest.Stepped = true;
    ASSERT_TRUE(room.StepUntil([&] { return guest.Router().SessionState() != NetworkSessionState::Ready; }, 3.0));
    EXPECT_EQ(guest.Router().LastProtocolError(),
              "The authority holds no session for this device; a new handshake is needed.");
    // Asks both sides, since either may be ready before the other. The peer is looked up on each
    // call, because the old record is gone and a new one takes its place.
    const auto served = [&] {
        const auto* peer = room.Peer("guest1");
        return guest.IsReady() && peer != nullptr && peer->State == AuthorityPeerSyncState::Ready;
    };
    ASSERT_TRUE(room.StepUntil(served, 10.0)) << guest.Router().LastProtocolError();
    // A command that comes back applied shows the new session working in both directions, beyond
    // what the two states report.
    ASSERT_TRUE(guest.Composition->Client()->TrySubmitIntent(Development::MakeDevelopmentCounterIntent(2)));
    EXPECT_TRUE(room.StepUntil([&] { return guest.Replica.Value == 2; }, 5.0));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Runtime::Testing
