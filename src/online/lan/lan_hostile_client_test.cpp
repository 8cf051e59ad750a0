#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "online/lan/testing/lan_room_bench_for_tests.hpp"

namespace Quorvane::Pellowick::Networking::Lan {
namespace {

using namespace ZadEzi;
using Testing::LanRoomBench;
using Testing::Loopback;
using Testing::TakeNotifications;

std::string Framed(std::uint32_t length, std::string_view body) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    return bytes.append(body);
}

LanSocket ConnectRaw(std::uint16_t port) {
    auto socket = LanSocket::StartConnect({Loopback, port});
    while (socket.PollConnect() == LanSocket::ConnectState::Pending) {
    }
    return socket;
}

TEST(LanHostileClient, FloodsAndMalformedPacketsLeaveTheRoomRunning) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync({"store", "Shop", 4, "", 0, ""}).IsCompletedSuccessfully());
    const LanEndpoint hostPort{Loopback, bench.Port};

    // Discovery: oversized, malformed and a flood of valid requests from one source.
    auto attacker = LanSocket::OpenUdp({Loopback, 0}, false);
    EXPECT_TRUE(attacker.TrySendTo(std::string(60000, '{'), hostPort));
    EXPECT_TRUE(attacker.TrySendTo("\xFF\xFF not json", hostPort));
    EXPECT_TRUE(attacker.TrySendTo(std::string(600, ' ') + EncodePacket(MakeDiscover(std::string(32, 'a'))), hostPort));
    for (int i = 0; i < 200; ++i) {
        (void)attacker.TrySendTo(EncodePacket(MakeDiscover(std::string(32, 'a'))), hostPort);
    }
    bench.PumpUntil([] { return false; }, 40, 0.001);
    int answers = 0;
    std::string buffer(9000, '\0');
    LanEndpoint from;
    while (auto length = attacker.TryReceiveFrom(buffer.data(), buffer.size(), from)) {
        ++answers;
        EXPECT_LE(*length, 8192u);
        EXPECT_EQ(buffer.find("host"), std::string::npos);
    }
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, LanAnswerBudget::DefaultPerSource);

    // Connections: a bad frame length, a non-JSON body, an unexpected packet, a silent holder.
    std::vector<std::string> attacks{Framed(0xFFFFFFFF, ""), Framed(5, "\xC3\x28xyz"), Framed(6, "[1,2] "),
                                     Framed(3, "{}}")};
    for (const auto& attack : attacks) {
        auto socket = ConnectRaw(bench.Port);
        (void)socket.TrySend(attack.data(), attack.size());
        bench.PumpUntil([] { return false; }, 20, 0.001);
    }
    // A held unjoined connection takes one slot; a second from the same source is closed at once.
    auto holder = ConnectRaw(bench.Port);
    bench.PumpUntil([] { return false; }, 10, 0.001);
    auto second = ConnectRaw(bench.Port);
    char byte;
    ASSERT_TRUE(bench.PumpUntil([&] { return second.TryReceive(&byte, 1) == std::optional<std::size_t>(0); }, 200));
    // The holder is dropped 5 s after it was accepted.
    ASSERT_TRUE(
        bench.PumpUntil([&] { return holder.TryReceive(&byte, 1) == std::optional<std::size_t>(0); }, 200, 0.05));

    EXPECT_TRUE(host.IsHost());
    ASSERT_TRUE(host.CurrentRoom());
    EXPECT_TRUE(TakeNotifications(host).empty());
    auto join = guest.JoinRoomAsync({"127.0.0.1:" + std::to_string(bench.Port), 0, ""});
    ASSERT_TRUE(bench.PumpUntil([&] { return join.IsCompleted(); }));
    ASSERT_TRUE(join.IsCompletedSuccessfully());
    EXPECT_EQ(host.CurrentRoom()->Players().size(), 2u);
}

// A blocking TCP connection from 127.0.0.<last> to the host port.
int ConnectFrom(std::uint8_t last, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000000u | last);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(Loopback);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote), 0);
    return fd;
}

bool ClosedByPeer(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Unjoined connections are held to one per source address within the eight connections: three addresses each
// holding one keep no guest out, and a second from one of them is closed at once.
TEST(LanHostileClient, UnjoinedConnectionsFromOtherAddressesKeepNoGuestOut) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    auto& guest = bench.Add("guest");
    ASSERT_TRUE(host.CreateRoomAsync({"store", "Shop", 4, "", 0, ""}).IsCompletedSuccessfully());
    std::vector<int> held;
    for (std::uint8_t last = 2; last <= 4; ++last) {
        held.push_back(ConnectFrom(last, bench.Port));
        bench.PumpUntil([] { return false; }, 5, 0.001);
    }
    held.push_back(ConnectFrom(2, bench.Port));
    bench.PumpUntil([] { return false; }, 20, 0.001);
    EXPECT_FALSE(ClosedByPeer(held[0]));
    EXPECT_FALSE(ClosedByPeer(held[1]));
    EXPECT_FALSE(ClosedByPeer(held[2]));
    EXPECT_TRUE(ClosedByPeer(held[3])) << "a second unjoined connection from one address";

    auto join = guest.JoinRoomAsync({"127.0.0.1:" + std::to_string(bench.Port), 0, ""});
    ASSERT_TRUE(bench.PumpUntil([&] { return join.IsCompleted(); }, 200, 0.001));
    EXPECT_TRUE(join.IsCompletedSuccessfully()) << "while the three are still held";
    EXPECT_FALSE(ClosedByPeer(held[0]));
    for (int fd : held) {
        ::close(fd);
    }
}

std::size_t FirstLength(const std::string& bytes) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(bytes[2])) << 8) |
           static_cast<unsigned char>(bytes[3]);
}

// Joins from 127.0.0.<last> under `playerId` on a raw socket; the host's first answer's kind, then closes.
std::string JoinFrom(LanRoomBench& bench, std::uint8_t last, const std::string& playerId) {
    const int fd = ConnectFrom(last, bench.Port);
    auto hello = LanPacket::OfKind(Kinds::Hello);
    hello.Compatibility = "v1";
    hello.ExpectedRoom = "";
    hello.Player = ZadEziPlayerInfo{playerId, true, 0, ""};
    const auto body = EncodePacket(hello);
    const auto bytes = Framed(static_cast<std::uint32_t>(body.size()), body);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    std::string received;
    bench.PumpUntil(
        [&] {
            char buffer[4096];
            const auto got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
            }
            return received.size() > 4 && received.size() >= 4 + FirstLength(received);
        },
        400, 0.001);
    ::close(fd);
    bench.PumpUntil([] { return false; }, 5, 0.001);
    return received.size() > 4 ? DecodePacket(received.substr(4, FirstLength(received))).Kind : std::string("none");
}

// A departed player's id stays held however many joins and departures follow under fresh ids: no hold is cut
// short; what bounds the holds is that one address joins at most eight times within the hold.
TEST(LanHostileClient, QuickJoinsUnderFreshIdsFreeNoDepartedPlayersId) {
    LanRoomBench bench;
    auto& host = bench.Add("host");
    ASSERT_TRUE(host.CreateRoomAsync({"store", "Shop", 4, "", 0, ""}).IsCompletedSuccessfully());
    ASSERT_EQ(JoinFrom(bench, 2, "departed"), Kinds::Welcome);
    for (int join = 0; join < 70; ++join) {
        ASSERT_EQ(JoinFrom(bench, static_cast<std::uint8_t>(10 + join), "fresh-" + std::to_string(join)),
                  Kinds::Welcome)
            << join;
    }
    EXPECT_EQ(JoinFrom(bench, 3, "departed"), Kinds::Reject) << "the departed player's id is still held";

    for (int join = 1; join < 8; ++join) {
        ASSERT_EQ(JoinFrom(bench, 200, "again-" + std::to_string(join)), Kinds::Welcome) << join;
    }
    EXPECT_EQ(JoinFrom(bench, 200, "again-8"), Kinds::Welcome);
    EXPECT_EQ(JoinFrom(bench, 200, "again-9"), Kinds::Reject) << "a ninth join of one address within the hold";
    EXPECT_EQ(host.CurrentRoom()->Players().size(), 1u);

    bench.PumpUntil([] { return false; }, 44, 0.5);  // past the hold, in steps no pause is made of
    EXPECT_EQ(JoinFrom(bench, 200, "again-10"), Kinds::Welcome);
    EXPECT_EQ(JoinFrom(bench, 3, "departed"), Kinds::Welcome);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Lan
