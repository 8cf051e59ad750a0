/*
 * Exercises LanConnection and LanSocket over loopback TCP and UDP. For the connection tests, a
 * Fixture wraps one end of a connected pair and leaves the other raw, so a test can write
 * arbitrary bytes, read slowly or close at a chosen moment. Frames on the raw side are built and
 * split by helpers of this code, which checks the wire format independently of the class under
 * test. Nothing is read or written on the connection until a test calls Pump, so whatever is
 * queued before that stays put and limits can be counted exactly.
 */
#include "online/lan/lan_connection.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

constexpr std::uint32_t Loopback = 0x7F000001;

struct SocketPair {
    LanSocket Near;  // wrapped by the connection under test
    LanSocket Far;   // the raw peer
};

SocketPair ConnectedPair() {
    // Port 0 lets the system choose a free port, so tests running side by side do not collide.
    auto listener = LanSocket::Listen({Loopback, 0}, 8);
    auto client = LanSocket::StartConnect(listener.LocalEndpoint());
    for (int i = 0; i < 1000; ++i) {
        if (auto accepted = listener.TryAccept()) {
            // The listener can accept before the client has noticed that it is connected, so both
            // sides are awaited before the pair is handed out.
            while (client.PollConnect() == LanSocket::ConnectState::Pending) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return {std::move(*accepted), std::move(client)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    throw std::runtime_error("no loopback connection");
}

std::string Frame(std::string_view body) {
    std::string bytes;
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    return bytes.append(body);
}

// Retries without a pause until the socket has taken everything. Nothing reads the other end
// meanwhile, so `bytes` must fit into the socket buffers; the largest use here is one frame of
// 32,772 bytes.
void SendAll(LanSocket& socket, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (auto sent = socket.TrySend(bytes.data() + done, bytes.size() - done)) {
            done += *sent;
        }
    }
}

// Everything readable on the raw peer within a short settle time.
std::string Drain(LanSocket& socket) {
    std::string bytes;
    char buffer[65536];
    // Ends after fifty empty tries in a row, about 50 ms; each successful read starts the count
    // again.
    for (int idle = 0; idle < 50;) {
        if (auto read = socket.TryReceive(buffer, sizeof buffer); read && *read > 0) {
            bytes.append(buffer, *read);
            idle = 0;
        } else {
            ++idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return bytes;
}

std::vector<std::string> SplitFrames(std::string_view bytes) {
    std::vector<std::string> bodies;
    while (bytes.size() >= 4) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) {
            n = (n << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        // substr stops at the end of the data, so a frame cut off at the end shows up as a body
        // that is too short. One to three stray bytes after the last frame are dropped.
        bodies.emplace_back(bytes.substr(4, n));
        bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 4 + n));
    }
    return bodies;
}

// Gives loopback data, or a close, time to reach the other socket before the next step looks for
// it.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

struct Fixture {
    // Must be declared before Connection, which takes `Near` out of it during construction.
    SocketPair Pair = ConnectedPair();
    LanConnection Connection{std::move(Pair.Near), 0.0};
    std::vector<std::string> Received;

    void Pump(double now = 1.0) {
        Connection.Pump(now, [&](std::string body) { Received.push_back(std::move(body)); });
    }
};

TEST(LanConnection, SplitHeadersAndBodiesAreRebuilt) {
    Fixture f;
    EXPECT_EQ(f.Connection.Address(), "127.0.0.1");
    const auto bytes = Frame("hello world");
    // The frame is 15 bytes, 4 of header and 11 of body. The cuts at 2 and 4 split the header and
    // end a piece exactly on it, and those at 7 and 11 split the body.
    const std::size_t cuts[] = {0, 2, 4, 7, 11, bytes.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        SendAll(f.Pair.Far, bytes.substr(cuts[i], cuts[i + 1] - cuts[i]));
        Settle();
        f.Pump(5.0);
        // The body may appear only with the last piece, when the cut reaches 15.
        EXPECT_EQ(f.Received.empty(), cuts[i + 1] < bytes.size()) << cuts[i];
    }
    ASSERT_EQ(f.Received.size(), 1u);
    EXPECT_EQ(f.Received[0], "hello world");
    EXPECT_EQ(f.Connection.LastReceive, 5.0);
}

TEST(LanConnection, AtMostThirtyTwoBodiesAPump) {
    Fixture f;
    std::string bytes;
    for (int i = 0; i < 33; ++i) {
        bytes += Frame(std::to_string(i));
    }
    // The 33 frames come to 188 bytes, far below the byte limit, so it is the frame limit that
    // stops the first Pump. The last frame waits in the socket for the second.
    SendAll(f.Pair.Far, bytes);
    Settle();
    f.Pump();
    EXPECT_EQ(f.Received.size(), 32u);
    f.Pump();
    ASSERT_EQ(f.Received.size(), 33u);
    EXPECT_EQ(f.Received[32], "32");
}

TEST(LanConnection, FrameLengthBounds) {
    struct Case {
        std::uint32_t Length;
        bool Accepted;
    };
    // Covers zero, one above the limit, the largest 32-bit value and the limit itself.
    for (const auto& c : {Case{0, false}, Case{32769, false}, Case{0xFFFFFFFF, false}, Case{32768, true}}) {
        Fixture f;
        std::string header;
        for (int shift = 24; shift >= 0; shift -= 8) {
            header.push_back(static_cast<char>((c.Length >> shift) & 0xFF));
        }
        // Refused lengths are sent without a body, so the refusal has to come from the header
        // alone.
        SendAll(f.Pair.Far, header + (c.Accepted ? std::string(c.Length, 'x') : ""));
        Settle();
        if (c.Accepted) {
            // A body of 32,768 bytes may arrive in several pieces, so one Pump need not be enough.
            for (int i = 0; i < 10 && f.Received.empty(); ++i) {
                f.Pump();
                Settle();
            }
            ASSERT_EQ(f.Received.size(), 1u);
            EXPECT_EQ(f.Received[0].size(), 32768u);
        } else {
            try {
                f.Pump();
                ADD_FAILURE() << c.Length;
            } catch (const Foundation::InvalidDataError& error) {
                EXPECT_STREQ(error.what(), "Invalid LAN frame size.");
            }
        }
    }
}

TEST(LanConnection, PeerCloseAndWritesToAClosedPeerRaiseWithoutSignals) {
    Fixture f;
    f.Pair.Far.Close();
    Settle();
    try {
        f.Pump();
        ADD_FAILURE();
    } catch (const Foundation::IoError& error) {
        EXPECT_STREQ(error.what(), "LAN peer closed.");
    }
    Fixture g;
    g.Pair.Far.Close();
    Settle();
    bool raised = false;
    for (int i = 0; i < 50 && !raised; ++i) {
        (void)g.Connection.Queue(std::string(1000, 'x'));
        try {
            // Pump reads before it writes, so the loss may show as a closed peer or as a socket
            // error; either one will do. A SIGPIPE would by default end the test process, so
            // getting past this loop shows that none was raised.
            g.Connection.Pump(1.0, [](std::string) {});
        } catch (const LanSocketError& error) {
            raised = error.Code() == EPIPE || error.Code() == ECONNRESET;
        } catch (const Foundation::IoError&) {
            raised = true;
        }
        Settle();
    }
    EXPECT_TRUE(raised);
}

TEST(LanConnection, QueueRefusals) {
    Fixture f;
    auto expectRefused = [](const Foundation::Threading::Task<bool>& task, const char* text) {
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_EQ(Foundation::ErrorMessage(task.Error()), text);
    };
    expectRefused(f.Connection.Queue(""), "Invalid LAN frame size.");
    expectRefused(f.Connection.Queue(std::string(32769, 'x')), "Invalid LAN frame size.");
    // 255 frames stay pending, the 256th is still accepted and the 257th is refused.
    for (int i = 0; i < 255; ++i) {
        ASSERT_FALSE(f.Connection.Queue("x").IsCompleted());
    }
    EXPECT_FALSE(f.Connection.Queue("x").IsFaulted());
    expectRefused(f.Connection.Queue("x"), "LAN send queue full.");

    Fixture g;
    for (int i = 0; i < 31; ++i) {
        (void)g.Connection.Queue(std::string(32768, 'a'));
    }
    (void)g.Connection.Queue(std::string(1048570 - 31 * 32772 - 4, 'b'));
    // 31 frames of 32,772 bytes make 1,015,932, and the last adds 32,638 with its header. That
    // leaves 6 bytes: "abc" needs 7 and is refused, while "ab" needs exactly 6.
    ASSERT_EQ(g.Connection.QueuedBytes(), 1048570u);
    expectRefused(g.Connection.Queue("abc"), "LAN send queue full.");
    EXPECT_FALSE(g.Connection.Queue("ab").IsFaulted());
    EXPECT_EQ(g.Connection.QueuedBytes(), 1048576u);

    g.Connection.Dispose();
    // The same body was accepted before Dispose; the closed state is tested ahead of size and
    // space.
    expectRefused(g.Connection.Queue("x"), "Connection closed.");
}

TEST(LanConnection, ReplaceKeyKeepsOnlyTheNewestUnsentFrame) {
    Fixture f;
    auto first = f.Connection.Queue("old", std::string("realtime"));
    auto reliable = f.Connection.Queue("keep");
    auto second = f.Connection.Queue("new", std::string("realtime"));
    // No Pump has run yet: being replaced is enough to complete the first task.
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_TRUE(first.Result());
    EXPECT_EQ(f.Connection.QueuedFrames(), 2u);
    f.Pump();
    EXPECT_TRUE(reliable.IsCompletedSuccessfully());
    EXPECT_TRUE(second.IsCompletedSuccessfully());
    // "new" follows "keep" because a replacement goes to the back of the queue.
    EXPECT_EQ(SplitFrames(Drain(f.Pair.Far)), (std::vector<std::string>{"keep", "new"}));
}

TEST(LanConnection, ReplacingNeverTearsAFrameBeingWritten) {
    Fixture f;
    // The peer reads slowly, so frames are often half written when the next one comes.
    std::string wire;
    char buffer[4096];
    // Each body repeats a single letter, so bytes of two frames mixed together would show. Every
    // round queues 20,004 bytes on the wire but reads at most 4,096, which lets the socket buffers
    // fill.
    for (int i = 0; i < 400; ++i) {
        (void)f.Connection.Queue(std::string(20000, static_cast<char>('a' + i % 26)), std::string("realtime"));
        f.Pump();
        if (auto read = f.Pair.Far.TryReceive(buffer, sizeof buffer); read && *read > 0) {
            wire.append(buffer, *read);
        }
    }
    // With Closing set, the frames still queued go out and then the connection disposes itself.
    // Draining inside the loop makes the room they need.
    f.Connection.Closing = true;
    for (int i = 0; i < 200 && !f.Connection.Disposed(); ++i) {
        f.Pump();
        wire += Drain(f.Pair.Far);
    }
    ASSERT_TRUE(f.Connection.Disposed());
    wire += Drain(f.Pair.Far);
    const auto bodies = SplitFrames(wire);
    ASSERT_FALSE(bodies.empty());
    for (const auto& body : bodies) {
        // A torn frame would shift every later header, giving a wrong size or a body with more
        // than one letter.
        ASSERT_EQ(body.size(), 20000u);
        EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos);
    }
}

TEST(LanConnection, ClosingDrainsThenDisposesAndDisposalFailsWhatIsLeft) {
    Fixture f;
    std::vector<Foundation::Threading::Task<bool>> tasks;
    for (const char* body : {"a", "b", "c"}) {
        tasks.push_back(f.Connection.Queue(body));
    }
    f.Connection.Closing = true;
    f.Pump();
    EXPECT_TRUE(f.Connection.Disposed());
    // The tasks succeed even though the same Pump disposed the connection, because their frames
    // were fully written first.
    for (const auto& task : tasks) {
        EXPECT_TRUE(task.IsCompletedSuccessfully());
    }
    EXPECT_EQ(SplitFrames(Drain(f.Pair.Far)), (std::vector<std::string>{"a", "b", "c"}));

    Fixture g;
    tasks.clear();
    for (const char* body : {"a", "b", "c"}) {
        tasks.push_back(g.Connection.Queue(body));
    }
    // Disposed without a Pump, so all three frames are still unsent and their tasks must fail.
    g.Connection.Dispose();
    EXPECT_EQ(g.Connection.QueuedFrames(), 0u);
    EXPECT_EQ(g.Connection.QueuedBytes(), 0u);
    for (const auto& task : tasks) {
        ASSERT_TRUE(task.IsFaulted());
        EXPECT_EQ(Foundation::ErrorMessage(task.Error()), "LAN connection closed.");
    }
}

TEST(LanSocket, ConnectFailureAndPortInUseAreReported) {
    auto listener = LanSocket::Listen({Loopback, 0}, 8);
    const auto port = listener.LocalEndpoint().Port;
    try {
        (void)LanSocket::Listen({Loopback, port}, 8);
        ADD_FAILURE();
    } catch (const LanSocketError& error) {
        EXPECT_TRUE(error.IsAddressInUse());
    }
    // Closing the listener leaves the port without one, which makes the connection attempt below
    // fail.
    listener.Close();
    auto client = LanSocket::StartConnect({Loopback, port});
    bool refused = false;
    for (int i = 0; i < 1000 && !refused; ++i) {
        try {
            // A connection here would leave `refused` false and fail the test after the loop.
            if (client.PollConnect() == LanSocket::ConnectState::Connected) {
                break;
            }
        } catch (const LanSocketError& error) {
            refused = error.Code() == ECONNREFUSED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(IsTransientSocketError(EAGAIN));
    EXPECT_TRUE(IsTransientSocketError(EINPROGRESS));
    EXPECT_TRUE(IsTransientSocketError(EINTR));
    EXPECT_FALSE(IsTransientSocketError(ECONNRESET));
}

TEST(LanSocket, LoopbackBroadcastDatagrams) {
    // Bound to every address only to hear the loopback broadcast; nothing is sent beyond 127/8.
    auto receiver = LanSocket::OpenUdp({0, 0}, false);
    auto sender = LanSocket::OpenUdp({Loopback, 0}, true);
    const auto port = receiver.LocalEndpoint().Port;
    ASSERT_TRUE(sender.TrySendTo(std::string(9000, 'x'), {0x7FFFFFFF, port}));
    ASSERT_TRUE(sender.TrySendTo("unicast", {Loopback, port}));
    Settle();
    char buffer[100];
    LanEndpoint from;
    const auto length = receiver.TryReceiveFrom(buffer, sizeof buffer, from);
    ASSERT_TRUE(length);
    // The full length is reported although only 100 bytes fit, so a caller can tell that a
    // datagram was cut.
    EXPECT_EQ(*length, 9000u);
    EXPECT_EQ(from, sender.LocalEndpoint());
    // The rest of the cut datagram is discarded, so the next read yields the 7 bytes of "unicast",
    // and the one after it finds nothing.
    EXPECT_EQ(receiver.TryReceiveFrom(buffer, sizeof buffer, from), 7u);
    EXPECT_FALSE(receiver.TryReceiveFrom(buffer, sizeof buffer, from));
    EXPECT_TRUE(ListInterfaces().has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
