/*
 * Runs the localhost transport over real loopback sockets and a real clock, and checks who gets
 * connected, which frames arrive and when a connection is closed. The tests pair a started host or
 * guest transport either with its counterpart or with a raw socket that writes handshake and frame
 * bytes itself. Sockets act in their own time, so most results are polled for with a limit and not
 * read straight after the action. Packets move in explicit steps: after enqueuing, the sender
 * needs egress ticks, and the receiver's inbound queue has to be drained.
 */
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/lifecycle/runtime_module_host.hpp"
#include "core/runtime/kernel/game_runtime_kernel.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/runtime/localhost/localhost_connection.hpp"
#include "core/runtime/transport/transport_test_support_for_tests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Quorvane::Pellowick::Networking::Development {
namespace {

using Networking::Transport::TransportLimits;
using Networking::Transport::Testing::DrainInbound;
using Networking::Transport::Testing::Egress;
using Networking::Transport::Testing::Packet;
using Networking::Transport::Testing::StartNow;
using Transport = LocalhostDevelopmentWireTransport;

// The test data depends on these figures: the 4000-character packets of the stalled-reader test
// stay below 4096, and the bad-length test sends 4097, one past it.
TransportLimits Fast() { return TransportLimits(4096, 4096, 1e6, 1e6, 1000, 4096, 1 << 24); }

// Polls the condition every 2 ms until it holds or the limit has passed. The condition may run
// many times, and several callers rely on that by sending and draining inside it, so it must
// tolerate repetition.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline: a condition that came true during the final sleep still
    // counts, and even a zero limit tests it once.
    return condition();
}

// Port and address are stored in network byte order, as the socket calls expect. Port 0 is useful
// for binding, where the system then picks a free port.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A raw test client or listener socket, closed on destruction.
struct RawSocket {
    // -1 means that no socket is owned; the destructor closes any other descriptor it holds.
    int Fd = -1;
    RawSocket() = default;
    explicit RawSocket(int fd) : Fd(fd) {}
    // The source gives up its descriptor, so that one destructor closes it and not two. Declaring
    // this move also removes the implicit copy, which would close the same descriptor twice.
    RawSocket(RawSocket&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
    ~RawSocket() {
        if (Fd >= 0) {
            ::close(Fd);
        }
    }
    // A successful connect shows just that the system completed the connection; the host may not
    // have accepted it yet, so tests still wait for the host's own view. A failure is recorded
    // without ending the test.
    static RawSocket Connect(int port) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        auto address = Loopback(port);
        EXPECT_EQ(::connect(s.Fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return s;
    }
    // Binds to port 0 and hands the port the system chose back through `port`, so parallel runs do
    // not compete for a fixed number.
    static RawSocket Listen(int& port) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        auto address = Loopback(0);
        EXPECT_EQ(::bind(s.Fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(s.Fd, 4), 0);
        // The chosen port can be read back only after the bind; until then `address` still holds
        // 0.
        socklen_t length = sizeof address;
        ::getsockname(s.Fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        return s;
    }
    RawSocket Accept() const {
        // Waits up to 3 s for a connection to arrive, and records a failure if none does.
        pollfd fd{Fd, POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, 3000), 1);
        return RawSocket(::accept(Fd, nullptr, nullptr));
    }
    // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return. Without
    // it, SIGPIPE would by default end the whole test process.
    void Send(const std::string& bytes) const { ::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads exactly n bytes within the time limit; shorter on close.
    std::string Read(std::size_t n) const {
        std::string out;
        char buffer[4096];
        while (out.size() < n) {
            pollfd fd{Fd, POLLIN, 0};
            // The 3 s apply to each wait for more bytes and start again after every chunk. Running
            // out returns what has arrived so far, so a caller comparing the text sees the
            // shortfall.
            if (::poll(&fd, 1, 3000) != 1) {
                break;
            }
            // Asks for no more than is still missing, so bytes after the n-th stay in the socket
            // for the next call. Reading a 15-byte frame therefore leaves a following 13-byte
            // frame whole.
            const auto got = ::recv(Fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
            // 0 is an orderly close and a negative value an error such as a reset; both end the
            // read.
            if (got <= 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }
    // True when the peer has not closed the connection after `limit` (whatever it sent meanwhile).
    bool StaysOpenFor(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        for (;;) {
            // The time left is worked out afresh on each pass, so a peer that keeps sending cannot
            // stretch the wait. Less than a millisecond left truncates to 0 and counts as the
            // limit reached.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return true;
            }
            pollfd fd{Fd, POLLIN, 0};
            // poll also reports a hang-up as an event, so readiness alone does not tell data from
            // a close; the result of recv does. A timed-out poll skips recv and lets the next pass
            // find the limit reached.
            if (::poll(&fd, 1, static_cast<int>(left.count())) == 1 && ::recv(Fd, buffer, sizeof buffer, 0) <= 0) {
                return false;
            }
        }
    }
    // True when the peer closes the connection within the time limit.
    bool ClosedByPeer() const {
        // Whatever the peer sent before closing is read and thrown away, since the close becomes
        // visible only after the buffered bytes. Silence for 3 s counts as still open, and each
        // arrival starts that wait again.
        char buffer[256];
        for (;;) {
            pollfd fd{Fd, POLLIN, 0};
            if (::poll(&fd, 1, 3000) != 1) {
                return false;
            }
            const auto got = ::recv(Fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return true;
            }
        }
    }
};

// Writes the length as four bytes, lowest first: 257 becomes 01 01 00 00 and 4097 becomes 01 10 00
// 00. Built apart from any body, it lets a test announce a length that no valid frame could have.
std::string LengthPrefix(std::uint32_t length) {
    return std::string{static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                       static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

class LocalhostTransportTest : public ::testing::Test {
protected:
    // A running clock shared by all transports of one test, so their time-outs and retries pass in
    // real time.
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _clock =
        std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();

    // Raw frames: each guest takes its seat at its id frame (the seat-at-Hello tests ask for the default).
    std::shared_ptr<Transport> StartHost(int maxGuests = 3, bool seatAtHello = false) {
        // Port 0 has the system choose a free port; tests learn it from BoundPort once the host
        // has started.
        auto host = Transport::CreateHost("host", 0, _clock, Fast(), maxGuests, seatAtHello);
        StartNow(*host);
        return host;
    }
    // Returns as soon as the guest is started, perhaps before it is connected, so callers wait for
    // the host to list it. "host" is the id under which the guest reports packets from the other
    // side.
    std::shared_ptr<Transport> StartGuest(const std::string& id, int port) {
        auto guest = Transport::CreateGuest(id, "host", port, _clock, Fast());
        StartNow(*guest);
        return guest;
    }
    // Compares the whole list including its order, so an extra peer fails it as much as a missing
    // one. Callers name the ids in ascending order, and an empty list means that nobody is
    // connected.
    static bool HasPeers(const Transport& transport, std::vector<std::string> ids) {
        return transport.ConnectedPlayerIds() == ids;
    }
    // Egress-ticks `sender` until `receiver` has `count` packets; returns them.
    static std::vector<Networking::Transport::InboundWirePacket> Receive(Transport& sender, Transport& receiver,
                                                                         std::size_t count) {
        // Packets pile up over the passes because each drain removes what it returns. The result
        // can be longer than `count`, or shorter if 3 s pass, so callers check its size.
        std::vector<Networking::Transport::InboundWirePacket> got;
        WaitUntil([&] {
            Egress(sender);
            for (auto& p : DrainInbound(receiver)) {
                got.push_back(p);
            }
            return got.size() >= count;
        });
        return got;
    }
};

TEST_F(LocalhostTransportTest, CreationChecksArgumentsAndNamesModules) {
    // The two roles differ on port 0: a host may ask for it and gets a free port, while a guest
    // must name a real one to connect to. A room for zero guests and a blank host id are refused
    // as well.
    EXPECT_THROW(Transport::CreateHost("host", 65536, _clock), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(Transport::CreateHost("host", -1, _clock), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(Transport::CreateHost("host", 0, _clock, std::nullopt, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(Transport::CreateGuest("g1", " ", 4000, _clock), Foundation::ArgumentError);
    EXPECT_THROW(Transport::CreateGuest("g1", "host", 0, _clock), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(Transport::CreateHost("host", 0, _clock)->ModuleId(), "network.development.localhost.host");
    EXPECT_EQ(Transport::CreateGuest("g1", "host", 4000, _clock)->ModuleId(), "network.development.localhost.g1");
    EXPECT_EQ(detail::EncodeHandshake("g").substr(0, 4), std::string("\x31\x4C\x57\x50", 4));
}

// The host's start fails with its port and the reason, also as the runtime reports its failed start.
TEST_F(LocalhostTransportTest, AHostWhosePortIsTakenSaysSo) {
    int port = 0;
    // The listener has to live until the start has failed; closing it sooner would free the port
    // and let the host start.
    RawSocket holder = RawSocket::Listen(port);
    auto host = Transport::CreateHost("host", port, _clock, Fast());
    Runtime::GameRuntimeKernel kernel(
        std::make_unique<Foundation::Lifecycle::RuntimeModuleHost>(
            std::vector<std::shared_ptr<Foundation::Lifecycle::IRuntimeModule>>{host}),
        _clock, 20.0, 4);
    auto start = kernel.StartAsync();
    ASSERT_TRUE(start.IsFaulted());
    const std::string message = Foundation::ErrorMessage(start.Error());
    // The kernel's wording and the transport's are looked for separately, so the text that joins
    // them may change. Both must be there: the failed operation, and the address with its reason.
    EXPECT_NE(message.find("Operation 'StartAsync' failed"), std::string::npos) << message;
    EXPECT_NE(message.find("127.0.0.1:" + std::to_string(port) + ": address in use"), std::string::npos) << message;
    EXPECT_FALSE(host->IsListening());
}

TEST_F(LocalhostTransportTest, HostAndGuestsExchangeFramesWithTrustedSenders) {
    auto host = StartHost();
    ASSERT_TRUE(host->IsListening());
    ASSERT_NE(host->BoundPort(), 0);
    auto g1 = StartGuest("g1", host->BoundPort());
    auto g2 = StartGuest("g2", host->BoundPort());
    // Both guests must be listed before anything is sent, as they connect in their own time.
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1", "g2"}); }));

    Networking::Transport::TransportEnqueueError error{};
    ASSERT_TRUE(g1->TryEnqueue(Packet(1, "from g1"), error));
    auto atHost = Receive(*g1, *host, 1);
    ASSERT_EQ(atHost.size(), 1u);
    // The packet was built without any sender id, so "g1" can come only from the handshake of the
    // connection it arrived on.
    EXPECT_EQ(atHost[0].TrustedSenderPlayerId(), "g1");
    EXPECT_EQ(atHost[0].WireText(), "from g1");

    ASSERT_TRUE(host->TryEnqueue(Packet(2, "to g2", Networking::Transport::TransportPriority::Reliable,
                                        Networking::Transport::TransportTarget::Targeted({"g2"})),
                                 error));
    auto atG2 = Receive(*host, *g2, 1);
    ASSERT_EQ(atG2.size(), 1u);
    EXPECT_EQ(atG2[0].TrustedSenderPlayerId(), "host");
    // g2 has its packet by now, so an untargeted copy to g1 would have been sent in the same
    // ticks.
    EXPECT_TRUE(DrainInbound(*g1).empty());
    // Counts the packet received from g1 and leaves out the one sent to g2; counting both would
    // give 2.
    EXPECT_EQ(host->Statistics().DeliveredPackets, 1);

    host->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    // A second stop must do no harm. The guests notice the closed connections on their own, which
    // is why the last check waits.
    host->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_FALSE(host->IsListening());
    EXPECT_TRUE(WaitUntil([&] { return !g1->IsConnected() && !g2->IsConnected(); }));
}

TEST_F(LocalhostTransportTest, GuestStartedFirstConnectsSoonAfterTheHostListens) {
    // The guest retries every 50 ms while nothing listens. The host starts at three phases against that timer;
    // each connect must come within 250 ms of listening (a margin of about 200 ms for a loaded or sanitized
    // run), and the fastest within 100 ms, which a retry period of 250 ms would miss at these phases.
    auto slowest = std::chrono::steady_clock::duration::zero();
    auto fastest = std::chrono::steady_clock::duration::max();
    // At a 50 ms retry, 300 and 350 fall close to an attempt and 325 between two. At 250 ms the
    // attempts would come at about 250 and 500, leaving waits of 200, 175 and 150 ms, all over the
    // 100 ms bound for the fastest.
    for (const int hostDelayMilliseconds : {300, 325, 350}) {
        SCOPED_TRACE(hostDelayMilliseconds);
        int port = 0;
        { RawSocket probe = RawSocket::Listen(port); }  // a free port, reserved for this attempt
        // The probe has closed by now, so nothing listens on the port and the guest's first
        // attempts are refused.
        auto guest = StartGuest("g1", port);
        Networking::Transport::TransportEnqueueError error{};
        // Enqueuing succeeds even without a connection; the failure appears at the egress tick, as
        // an event that carries the reason.
        ASSERT_TRUE(guest->TryEnqueue(Packet(1), error));
        Egress(*guest);
        bool failedAsExpected = false;
        for (const auto& e : Networking::Transport::Testing::DrainEvents(*guest)) {
            failedAsExpected |= e.Detail() == "No matching localhost peer is connected.";
        }
        EXPECT_TRUE(failedAsExpected);

        std::this_thread::sleep_for(std::chrono::milliseconds(hostDelayMilliseconds));
        auto host = Transport::CreateHost("host", port, _clock, Fast());
        StartNow(*host);
        const auto listening = std::chrono::steady_clock::now();
        // Both ends have to agree: the host lists g1 and the guest sees itself connected.
        ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1"}) && guest->IsConnected(); },
                              std::chrono::milliseconds(1000)));
        const auto took = std::chrono::steady_clock::now() - listening;
        slowest = std::max(slowest, took);
        fastest = std::min(fastest, took);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(250));
    EXPECT_LT(fastest, std::chrono::milliseconds(100));
}

TEST_F(LocalhostTransportTest, BadHandshakesAreDroppedWithoutDisturbingLivePeers) {
    auto host = StartHost();
    const int port = host->BoundPort();
    auto live = StartGuest("g1", port);
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1"}); }));
    const std::string magic("\x31\x4C\x57\x50", 4);
    // Each case has one defect and is otherwise well formed, so nothing else explains the close.
    // The oversized id announces 257 bytes, one above the limit, and really sends them. The
    // duplicate uses the id that the live guest holds at that moment.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong magic", std::string("PWL1") + LengthPrefix(2) + "g9"},
        {"blank id", magic + LengthPrefix(2) + "  "},
        {"host id", magic + LengthPrefix(4) + "host"},
        {"id frame over 256 bytes", magic + LengthPrefix(257) + std::string(257, 'x')},
        {"zero-length id", magic + LengthPrefix(0)},
        {"duplicate id", magic + LengthPrefix(2) + "g1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket client = RawSocket::Connect(port);
        client.Send(c.bytes);
        EXPECT_TRUE(client.ClosedByPeer());
    }
    // Exactly the first guest is left: no bad client was listed, and the duplicate did not push
    // out the real g1.
    EXPECT_TRUE(HasPeers(*host, {"g1"}));
    Networking::Transport::TransportEnqueueError error{};
    ASSERT_TRUE(live->TryEnqueue(Packet(1, "still here"), error));
    EXPECT_EQ(Receive(*live, *host, 1).size(), 1u);
}

TEST_F(LocalhostTransportTest, SilentConnectionDoesNotBlockAcceptsAndIsClosedAfterTheTimeOut) {
    auto host = StartHost();
    // Sends nothing at all, not even the first handshake byte, so the host has to end this
    // connection by time alone.
    RawSocket silent = RawSocket::Connect(host->BoundPort());
    auto guest = StartGuest("g1", host->BoundPort());
    EXPECT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1"}); }, std::chrono::milliseconds(1000)));
    EXPECT_TRUE(silent.ClosedByPeer());
}

TEST_F(LocalhostTransportTest, GuestsBeyondTheRoomSizeAreRefused) {
    auto host = StartHost(1);
    auto g1 = StartGuest("g1", host->BoundPort());
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1"}); }));
    RawSocket extra = RawSocket::Connect(host->BoundPort());
    // The handshake itself is valid, so the full room is what gets it refused. This host gives the
    // seat at the id frame, which is why no Hello is needed.
    extra.Send(detail::EncodeHandshake("g2"));
    EXPECT_TRUE(extra.ClosedByPeer());
    EXPECT_TRUE(HasPeers(*host, {"g1"}));
}

// One wire envelope of `kind` as a frame.
std::string EnvelopeFrame(Networking::Protocol::WireMessageKind kind) {
    // The payload is an empty object and the session id a fixed word: the tests using this run a
    // bare transport, with no session behind it to read either.
    const Networking::Protocol::JsonWireCodec codec;
    const Networking::Protocol::WireEnvelope envelope("session", 1, 1, kind, static_cast<std::uint16_t>(kind), 1,
                                                      Networking::Protocol::WireFlags::None, "{}");
    return detail::EncodeFrame(codec.Encode(envelope));
}

// Every arrival the host reported so far, in id order.
std::vector<std::string> Arrivals(Transport& host) {
    // Taking an arrival removes it, so a second call returns just those that came since. Sorting
    // hides the order in which two connections happened to be handled.
    std::vector<std::string> ids;
    std::string id;
    while (host.TryTakeArrival(id)) {
        ids.push_back(id);
    }
    std::ranges::sort(ids);
    return ids;
}

// A seat is the session's: a connection whose player the session does not hold (one that stops after its id
// frame, or sends a Hello the session never took) gets no broadcast and is closed after the handshake time-out;
// a held player keeps its connection until the session lets it go, which closes it and frees the seat.
TEST_F(LocalhostTransportTest, ASeatIsHeldOnlyWhileTheSessionHoldsThePlayer) {
    using Networking::Protocol::WireMessageKind;
    // One seat, yet two connections get listed below: when seats are given at the Hello, being
    // connected does not yet mean being seated.
    auto host = StartHost(1, true);
    RawSocket squatter = RawSocket::Connect(host->BoundPort());
    squatter.Send(detail::EncodeHandshake("squatter") + EnvelopeFrame(WireMessageKind::Hello));
    RawSocket guest = RawSocket::Connect(host->BoundPort());
    guest.Send(detail::EncodeHandshake("g1") + EnvelopeFrame(WireMessageKind::Hello));
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1", "squatter"}); }));
    EXPECT_EQ(Arrivals(*host), (std::vector<std::string>{"g1", "squatter"}));
    ASSERT_TRUE(WaitUntil([&] { return DrainInbound(*host).size() >= 1; })) << "frames of unseated players pass";

    ASSERT_TRUE(host->TryAdmit("g1"));
    EXPECT_TRUE(host->TryAdmit("g1")) << "a held player is admitted again";
    // Admission is bounded by the room size and not by who is connected: the squatter is still
    // listed here and is refused.
    EXPECT_FALSE(host->TryAdmit("squatter")) << "the one seat is g1's";
    Networking::Transport::TransportEnqueueError error{};
    ASSERT_TRUE(host->TryEnqueue(Packet(1, "to the room", Networking::Transport::TransportPriority::Reliable,
                                        Networking::Transport::TransportTarget::Broadcast()),
                                 error));
    Egress(*host);
    // 4 bytes of length and the 11 characters of the text.
    EXPECT_EQ(guest.Read(4 + 11), detail::EncodeFrame("to the room"));
    const auto started = std::chrono::steady_clock::now();
    // Read returns an empty string both on a close and after 3 s of silence. The 2600 ms bound
    // below tells the two apart: finishing sooner means that the host closed the connection.
    EXPECT_EQ(squatter.Read(4), "") << "no broadcast for a connection the session does not hold";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2600));
    EXPECT_TRUE(guest.StaysOpenFor(std::chrono::milliseconds(300)));
    EXPECT_TRUE(HasPeers(*host, {"g1"}));

    // The seat is free at once, before g1's connection has gone, so g2 can be admitted without
    // even being connected.
    host->Release("g1");
    EXPECT_TRUE(host->TryAdmit("g2")) << "the seat is free again";
    ASSERT_TRUE(host->TryEnqueue(Packet(2, "last word", Networking::Transport::TransportPriority::Reliable,
                                        Networking::Transport::TransportTarget::Targeted({"g1"})),
                                 error));
    // The egress ticks carry the last packet out, and g1 leaves the list afterwards. Closing at
    // the release would lose that packet.
    ASSERT_TRUE(WaitUntil([&] {
        Egress(*host);
        return !HasPeers(*host, {"g1"});
    }));
    // Takes exactly this frame of 4 + 9 bytes, so the next check finds the close right behind it.
    EXPECT_EQ(guest.Read(4 + 9), detail::EncodeFrame("last word")) << "what it was still told reaches it";
    EXPECT_TRUE(guest.ClosedByPeer());
}

// A held player whose connection ends comes back over a new one without a new Hello, seated at its id frame and
// not reported as an arrival; a player the session does not hold is not.
TEST_F(LocalhostTransportTest, AHeldPlayerComesBackOverANewConnection) {
    auto host = StartHost(3, true);
    {
        RawSocket first = RawSocket::Connect(host->BoundPort());
        first.Send(detail::EncodeHandshake("g1"));
        ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1"}); }));
        ASSERT_TRUE(host->TryAdmit("g1"));
    }
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {}); }));
    // Takes g1's arrival out of the queue here, so that the last check would show a second report
    // of it.
    EXPECT_EQ(Arrivals(*host), std::vector<std::string>{"g1"});
    RawSocket back = RawSocket::Connect(host->BoundPort());
    back.Send(detail::EncodeHandshake("g1"));
    RawSocket stranger = RawSocket::Connect(host->BoundPort());
    stranger.Send(detail::EncodeHandshake("g2"));
    // Waiting for the stranger's close lets the handshake time-out pass for the other connection
    // too, which was opened earlier. Its 500 ms check therefore starts when an unheld player would
    // already have been cut off.
    EXPECT_TRUE(stranger.ClosedByPeer());
    EXPECT_TRUE(back.StaysOpenFor(std::chrono::milliseconds(500)));
    EXPECT_TRUE(HasPeers(*host, {"g1"}));
    EXPECT_EQ(Arrivals(*host), std::vector<std::string>{"g2"});
}

// A guest counts its connection as reaching the host only once it proved up: a frame came over it, or it stayed
// up a while. A link that accepts and drops each connection at once never does.
TEST_F(LocalhostTransportTest, AGuestReachesItsHostOnlyOverAConnectionThatProvedUp) {
    int port = 0;
    RawSocket listener = RawSocket::Listen(port);
    auto guest = StartGuest("g1", port);
    for (int i = 0; i < 3; ++i) {
        // Leaving the loop body closes the socket before anything was sent over it.
        RawSocket dropped = listener.Accept();  // closed at once
    }
    EXPECT_FALSE(guest->CanReach("host"));
    {
        RawSocket silent = listener.Accept();
        ASSERT_TRUE(WaitUntil([&] { return guest->IsConnected(); }));
        EXPECT_FALSE(guest->CanReach("host"));
        // No frame is sent, so only the time the connection has stayed up can change the answer.
        EXPECT_TRUE(WaitUntil([&] { return guest->CanReach("host"); }, std::chrono::milliseconds(1500)));
    }
    RawSocket speaking = listener.Accept();
    EXPECT_EQ(speaking.Read(detail::EncodeHandshake("g1").size()), detail::EncodeHandshake("g1"));
    // The other way to prove up: a single frame, with a window of 300 ms in place of the 1500 ms
    // given to the silent connection.
    speaking.Send(detail::EncodeFrame("hello"));
    EXPECT_TRUE(WaitUntil([&] { return guest->CanReach("host"); }, std::chrono::milliseconds(300)));
    EXPECT_FALSE(guest->CanReach("other"));
}

TEST_F(LocalhostTransportTest, BadFrameLengthEndsTheConnectionAndTheGuestReconnects) {
    // Zero, one above the 4096 limit, and a value that turns negative if read as a signed 32-bit
    // number. Just the prefix is sent, so the guest must decide on the length alone and not wait
    // for a body.
    for (const std::uint32_t length : {0u, 4097u, 0x80000000u}) {
        SCOPED_TRACE(length);
        int port = 0;
        RawSocket listener = RawSocket::Listen(port);
        auto guest = StartGuest("g1", port);
        RawSocket first = listener.Accept();
        EXPECT_EQ(first.Read(detail::EncodeHandshake("g1").size()), detail::EncodeHandshake("g1"));
        first.Send(LengthPrefix(length));
        EXPECT_TRUE(first.ClosedByPeer());
        // A new connection starts from the beginning: the guest sends its handshake again, and a
        // good frame then gets through.
        RawSocket second = listener.Accept();
        EXPECT_EQ(second.Read(detail::EncodeHandshake("g1").size()), detail::EncodeHandshake("g1"));
        second.Send(detail::EncodeFrame("hello"));
        ASSERT_TRUE(WaitUntil([&] { return guest->Statistics().DeliveredPackets == 1; }));
        EXPECT_EQ(DrainInbound(*guest).at(0).TrustedSenderPlayerId(), "host");
    }
}

TEST_F(LocalhostTransportTest, GuestBacksOffWhileTheHostClosesItsConnectionsUnanswered) {
    // A host that refuses the handshake closes at once; retrying every 50 ms would cost both sides a connection
    // and a thread twenty times a second. Backing off (50, 100, 200, 400, 800 ms) gives about five in 1.6 s.
    int port = 0;
    RawSocket listener = RawSocket::Listen(port);
    auto guest = StartGuest("g1", port);
    int accepted = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
    while (std::chrono::steady_clock::now() < until) {
        pollfd fd{listener.Fd, POLLIN, 0};
        // The short poll brings the loop back to its end time even when no connection comes.
        if (::poll(&fd, 1, 20) == 1) {
            RawSocket refused(::accept(listener.Fd, nullptr, nullptr));
            ++accepted;
        }
    }
    EXPECT_GE(accepted, 3);
    // Retrying steadily every 50 ms would give about 1600 / 50 = 32 connections, well over this
    // bound. The lower bound shows that the guest keeps trying.
    EXPECT_LE(accepted, 8);
}

TEST_F(LocalhostTransportTest, GuestThatStopsReadingDoesNotStallTheHost) {
    auto host = StartHost();
    auto reader = StartGuest("g1", host->BoundPort());
    RawSocket stalled = RawSocket::Connect(host->BoundPort());
    // Completes the handshake to become a listed peer, then reads nothing until the last check of
    // the test.
    stalled.Send(detail::EncodeHandshake("g2"));
    ASSERT_TRUE(WaitUntil([&] { return HasPeers(*host, {"g1", "g2"}); }));

    // Far more than the socket buffers and the stalled peer's queue hold. The reader is kept well inside its own
    // queue's bound (a reader whose thread a loaded machine holds back would otherwise be dropped as stalled as
    // well), so only the peer that never reads falls behind.
    const std::string text(4000, 'x');
    constexpr int Count = 3000;
    constexpr int AheadOfTheReader = 128;
    static_assert(AheadOfTheReader * 2 < static_cast<int>(Transport::MaxQueuedFramesPerPeer));
    int received = 0;
    std::uint64_t nextId = 1;
    WaitUntil(
        [&] {
            Networking::Transport::TransportEnqueueError error{};
            // nextId - 1 packets have been queued, so the difference is what the reader still
            // lacks: with nextId at 129 and none received it is 128, and queuing pauses. A refused
            // packet keeps its id and is tried again on the next pass.
            while (nextId <= Count && static_cast<int>(nextId) - 1 - received < AheadOfTheReader &&
                   host->TryEnqueue(Packet(nextId, text), error)) {
                ++nextId;
            }
            Egress(*host);
            received += static_cast<int>(DrainInbound(*reader).size());
            return received == Count;
        },
        std::chrono::seconds(30));
    EXPECT_EQ(received, Count);
    EXPECT_TRUE(HasPeers(*host, {"g1"}));
    // First reads away what was still buffered for this peer, then finds the close behind it.
    EXPECT_TRUE(stalled.ClosedByPeer());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Development
