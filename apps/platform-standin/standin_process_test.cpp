// The stand-in daemon across processes: clients on 127.0.0.1, rooms with a lost player, compliance pushes,
// invitations, cloud archives shared by two daemons over one state folder, the analytics sink, time-outs, a
// connection that stops reading, a client closed while its call is stuck sending, and the avatars' image host.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "online/standin/standin_client.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_json.hpp"
#include "standin_process_for_tests.hpp"
#include "standin_service.hpp"
#include "standin_test_accounts.hpp"

namespace Quorvane::Pellowick::Online::Standin {
namespace {

using namespace std::chrono_literals;
using Detail::Field;
using Detail::Number;
using Detail::Object;
using Detail::Text;

void SignIn(StandinClient& client, const std::string& account, const std::string& token) {
    const auto answer = client.Call("login", Object({Field("account", Text(account)), Field("token", Text(token))}));
    ASSERT_TRUE(answer.Ok) << answer.Message;
}

// The next push named `name`, skipping others; none within `tenths` tenths of a second.
std::optional<Json::Value> Await(StandinClient& client, const std::string& name, int tenths = 50) {
    for (int i = 0; i < tenths; ++i) {
        auto event = client.NextEvent(100ms);
        if (event && *StringMember(*event, "event") == name) return event;
    }
    return std::nullopt;
}

TEST(StandinProcess, TwoPlayersMeetInARoomAndALostGuestLeavesIt) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    ASSERT_GT(daemon.Port, 0);
    StandinClient host(daemon.Port);
    StandinClient guest(daemon.Port);
    SignIn(host, "alice", "t-a");
    SignIn(guest, "bob", "t-b");
    const auto created =
        host.Call("room.create", Object({Field("type", Text("store")), Field("maxPlayers", Number(4))}));
    ASSERT_TRUE(created.Ok);
    const auto listed = guest.Call("rooms.list", Object({Field("type", Text("store"))}));
    ASSERT_EQ(listed.Body.Find("rooms")->Items().size(), 1u);
    const auto room = *StringMember(listed.Body.Find("rooms")->Items()[0], "roomId");
    ASSERT_TRUE(guest.Call("room.join", Object({Field("roomId", Text(room))})).Ok);
    ASSERT_TRUE(Await(host, "PlayerEntered"));
    ASSERT_TRUE(guest.Call("room.send", Object({Field("text", Text("你好"))})).Ok);
    const auto message = Await(host, "message");
    ASSERT_TRUE(message);
    EXPECT_EQ(*StringMember(*message, "text"), "你好");

    guest.Close();
    const auto left = Await(host, "PlayerLeft");
    ASSERT_TRUE(left);
    EXPECT_EQ(*StringMember(*left, "reason"), "lost");
    EXPECT_EQ(*StringMember(*left, "openId"), StandinService::OpenIdOf("bob"));
    EXPECT_FALSE(guest.Call("rooms.list").Ok);
}

TEST(StandinProcess, ScriptedComplianceCodesAndInvitationsArePushed) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient a(daemon.Port);
    StandinClient b(daemon.Port);
    SignIn(a, "alice", "t-a");
    SignIn(b, "bob", "t-b");
    ASSERT_TRUE(a.Call("compliance.start").Ok);
    ASSERT_EQ(IntegerMember(*Await(a, "compliance"), "code"), 500);
    ASSERT_TRUE(b.Call("admin.compliance", Object({Field("account", Text("alice")), Field("code", Number(1050))})).Ok);
    EXPECT_EQ(IntegerMember(*Await(a, "compliance"), "code"), 1050);

    ASSERT_TRUE(a.Call("invite.send", Object({Field("to", Text(StandinService::OpenIdOf("bob"))),
                                              Field("kind", Text("game")), Field("roomId", Text("room-1"))}))
                    .Ok);
    const auto invite = Await(b, "invite");
    ASSERT_TRUE(invite);
    EXPECT_EQ(*StringMember(*invite, "from"), StandinService::OpenIdOf("alice"));
    EXPECT_FALSE(Await(b, "invite", 5));  // once
}

TEST(StandinProcess, AnArchiveUploadedThroughOneDaemonIsReadByteEqualThroughAnother) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess first(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    Testing::StandinProcess second(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient phone(first.Port);
    StandinClient tablet(second.Port);
    SignIn(phone, "alice", "t-a");
    SignIn(tablet, "alice", "t-a");
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    ASSERT_TRUE(phone
                    .Call("cloud.upload", Object({Field("name", Text("slot-1")), Field("title", Text("店铺 1")),
                                                  Field("data", Text(Crypto::Base64Encode(bytes)))}))
                    .Ok);
    const auto listed = tablet.Call("cloud.list");
    ASSERT_TRUE(listed.Ok) << listed.Message;
    ASSERT_EQ(listed.Body.Find("archives")->Items().size(), 1u);
    const auto& archive = listed.Body.Find("archives")->Items()[0];
    EXPECT_EQ(IntegerMember(archive, "size"), 300000);
    const auto downloaded = tablet.Call("cloud.download", Object({Field("archive", archive)}));
    ASSERT_TRUE(downloaded.Ok);
    EXPECT_EQ(Crypto::TryBase64Decode(*StringMember(downloaded.Body, "data")), bytes);
}

TEST(StandinProcess, TheSinkKeepsTrackedRecordsAndAHungCallTimesOut) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state,
                                   {"--hang", "friends", "--fault", "profile=3:1"});
    StandinClient client(daemon.Port);
    SignIn(client, "alice", "t-a");
    ASSERT_TRUE(
        client
            .Call("analytics.track",
                  Object({Field("record", Object({Field("name", Text("#store_open")), Field("event_uuid", Text("u-1")),
                                                  Field("timestamp", Number(1767000000000))}))}))
            .Ok);
    std::ifstream sink(state / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(sink, line));
    const auto record = Json::Read(line);
    ASSERT_TRUE(record.Root);
    EXPECT_EQ(*StringMember(*record.Root, "name"), "#store_open");
    EXPECT_EQ(*StringMember(*record.Root, "event_uuid"), "u-1");

    EXPECT_EQ(client.Call("friends", {}, 300ms).Code, StandinAnswer::TimedOut);
    EXPECT_EQ(client.Call("profile", Object({Field("openId", Text("x"))})).Code, StandinCode::RateLimited);
    EXPECT_TRUE(client.Call("friends").Ok);  // the hang was taken once; the late answer never comes
}

// A socket connected to 127.0.0.1:port that sends what it is given and never reads.
int RawConnection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<std::size_t>(n);
    }
}

TEST(StandinProcess, AConnectionThatStopsReadingIsClosedAndLeavesItsRoomAsLost) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient host(daemon.Port);
    StandinClient uploader(daemon.Port);
    SignIn(host, "alice", "t-a");
    SignIn(uploader, "bob", "t-b");
    const auto room = *StringMember(host.Call("room.create", Object({Field("type", Text("store"))})).Body, "roomId");
    const std::vector<std::uint8_t> bytes(6 * 1024 * 1024, 7);
    ASSERT_TRUE(uploader
                    .Call("cloud.upload", Object({Field("name", Text("big")), Field("title", Text("big")),
                                                  Field("data", Text(Crypto::Base64Encode(bytes)))}),
                          std::chrono::seconds(30))
                    .Ok);
    const auto archive = uploader.Call("cloud.list").Body.Find("archives")->Items().at(0);

    // bob again, joining the room, then asking for the archive over and over without reading an answer: some
    // 110 MiB of answers, past the 64 MiB a connection may have unsent.
    const int reader = RawConnection(daemon.Port);
    ASSERT_GE(reader, 0);
    SendAll(reader, EncodeFrame(R"({"id":1,"op":"login","account":"bob","token":"t-b"})"));
    SendAll(reader, EncodeFrame(R"({"id":2,"op":"room.join","roomId":")" + room + R"("})"));
    ASSERT_TRUE(Await(host, "PlayerEntered"));
    const auto download = Object({Field("id", Number(3)), Field("op", Text("cloud.download")), Field("archive", archive)});
    for (int i = 0; i < 14; ++i) SendAll(reader, EncodeFrame(Json::ToCompactText(download)));
    const auto left = Await(host, "PlayerLeft", 300);
    ASSERT_TRUE(left) << "the stalled connection was kept";
    EXPECT_EQ(*StringMember(*left, "reason"), "lost");
    EXPECT_EQ(*StringMember(*left, "openId"), StandinService::OpenIdOf("bob"));
    EXPECT_TRUE(host.Call("rooms.list").Ok);  // the others are served on
    ::close(reader);
}

TEST(StandinProcess, CloseReturnsWhileACallIsStuckSendingToAPeerThatDoesNotRead) {
    // A listener that never accepts nor reads: the call's 15 MB fill the socket's buffers and its send blocks.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    auto client = std::make_unique<StandinClient>(ntohs(address.sin_port));
    auto call = std::async(std::launch::async, [&] {
        return client->Call("cloud.upload", Object({Field("data", Text(std::string(15'000'000, 'a')))}),
                            std::chrono::seconds(60));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the send did not block";
    std::promise<void> closed;
    std::thread closing([&] {
        client->Close();
        closed.set_value();
    });
    const bool returned = closed.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) ::close(listener);  // unblocks the send, so that the test ends
    closing.join();
    EXPECT_TRUE(returned) << "Close waited for the blocked send";
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get().Code, StandinAnswer::Disconnected);
    client.reset();
    if (returned) ::close(listener);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin

namespace Quorvane::Pellowick::Online::Standin {
namespace {

// The whole answer to `request`, sent in the given pieces (a pause between them), read until the stand-in closes.
std::string HttpAsk(int port, const std::vector<std::string>& pieces) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return {};
    }
    for (const auto& piece : pieces) {
        ::send(socket, piece.data(), piece.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(50ms);
    }
    timeval wait{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    ::close(socket);
    return answer;
}

TEST(StandinProcess, TheImageHostServesEachAccountsAvatarOnTheWiresPort) {
    const auto state = Testing::StateWithAccounts("standin-avatars");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    ASSERT_GT(daemon.Port, 0);
    StandinClient client(daemon.Port);
    const auto login =
        client.Call("login", Object({Field("account", Text("alice")), Field("token", Text("t-a"))}));
    ASSERT_TRUE(login.Ok) << login.Message;
    const auto alice = StandinService::OpenIdOf("alice");
    const auto path = "/avatar/" + alice + ".png";
    EXPECT_EQ(*StringMember(login.Body, "avatar"), "http://127.0.0.1:" + std::to_string(daemon.Port) + path);

    // The request may come in pieces, its first bytes split too.
    const auto served = HttpAsk(daemon.Port, {"GE", "T " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", "\r\n"});
    ASSERT_TRUE(served.starts_with("HTTP/1.1 200 OK\r\n")) << served.substr(0, 80);
    EXPECT_NE(served.find("Content-Type: image/png\r\n"), std::string::npos);
    const auto body = served.substr(served.find("\r\n\r\n") + 4);
    ASSERT_GT(body.size(), 24u);
    EXPECT_EQ(body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(body.substr(12, 4), "IHDR");
    EXPECT_EQ(body.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8)) << "64 x 64";
    EXPECT_NE(served.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);

    const struct {
        const char* Request;
        const char* Status;
    } refused[] = {
        {"GET /avatar/nobody.png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /avatar/../accounts.json HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /cloud/alice HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
    };
    for (const auto& ask : refused) {
        EXPECT_TRUE(HttpAsk(daemon.Port, {ask.Request}).starts_with(ask.Status)) << ask.Request;
    }
    // A head that never ends is cut off; the wire's client goes on as before.
    EXPECT_EQ(HttpAsk(daemon.Port, {"GET /" + std::string(9000, 'a')}), "");
    EXPECT_TRUE(client.Call("friends").Ok);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin
