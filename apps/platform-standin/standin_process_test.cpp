// The stand-in daemon across processes: clients on 127.0.0.1, rooms with a lost player, compliance pushes,
// invitations, cloud archives shared by two daemons over one state folder, the analytics sink, time-outs, a
// connection that stops reading, a client closed while its call is stuck sending, the avatars' image host, and
// strangers' connections that never sign in.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto/base64.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "online/standin/standin_client.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_avatars.hpp"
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

// A failed ASSERT leaves only this helper, so the test itself goes on and its next calls show the
// missing sign-in.
void SignIn(StandinClient& client, const std::string& account, const std::string& token) {
    const auto answer = client.Call("login", Object({Field("account", Text(account)), Field("token", Text(token))}));
    ASSERT_TRUE(answer.Ok) << answer.Message;
}

// The next push named `name`, skipping others; none within `tenths` tenths of a second.
std::optional<Json::Value> Await(StandinClient& client, const std::string& name, int tenths = 50) {
    // Each turn waits up to 100 ms, so the default allows about five seconds. A push of another
    // name is dropped, not kept for a later Await, and uses up its turn; tests must therefore
    // await pushes in the order they arrive.
    for (int i = 0; i < tenths; ++i) {
        auto event = client.NextEvent(100ms);
        if (event && *StringMember(*event, "event") == name) return event;
    }
    return std::nullopt;
}

// Follows one room through both clients: the guest finds it by its type, joins and talks, and the
// host learns of each step by a push. The guest then drops its connection without leaving the
// room, which the host must see as a departure with the reason "lost".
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
    // A closed client does not connect again by itself: the call fails.
    EXPECT_FALSE(guest.Call("rooms.list").Ok);
}

// Pushes reach a client that did not ask for them at that moment: bob's admin call changes alice's
// compliance code, and alice's invitation arrives at bob. The admin call is answered because
// StandinProcess starts the daemon with --for-tests.
TEST(StandinProcess, ScriptedComplianceCodesAndInvitationsArePushed) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient a(daemon.Port);
    StandinClient b(daemon.Port);
    SignIn(a, "alice", "t-a");
    SignIn(b, "bob", "t-b");
    ASSERT_TRUE(a.Call("compliance.start").Ok);
    // Starting compliance brings a first push of its own, taken here so that the next Await sees
    // the scripted code.
    ASSERT_EQ(IntegerMember(*Await(a, "compliance"), "code"), 500);
    ASSERT_TRUE(b.Call("admin.compliance", Object({Field("account", Text("alice")), Field("code", Number(1050))})).Ok);
    EXPECT_EQ(IntegerMember(*Await(a, "compliance"), "code"), 1050);

    ASSERT_TRUE(a.Call("invite.send", Object({Field("to", Text(StandinService::OpenIdOf("bob"))),
                                              Field("kind", Text("game")), Field("roomId", Text("room-1"))}))
                    .Ok);
    const auto invite = Await(b, "invite");
    ASSERT_TRUE(invite);
    EXPECT_EQ(*StringMember(*invite, "from"), StandinService::OpenIdOf("alice"));
    // Half a second of silence is taken as proof that the invitation is not sent twice.
    EXPECT_FALSE(Await(b, "invite", 5));  // once
}

// Both clients sign in before the upload, so the second daemon has to find an archive that another
// process added to the folder after that sign-in.
TEST(StandinProcess, AnArchiveUploadedThroughOneDaemonIsReadByteEqualThroughAnother) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess first(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    Testing::StandinProcess second(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient phone(first.Port);
    StandinClient tablet(second.Port);
    SignIn(phone, "alice", "t-a");
    SignIn(tablet, "alice", "t-a");
    std::vector<std::uint8_t> bytes(300000);
    // 131 is odd, so every run of 256 bytes holds each byte value once (7, 138, 13 and so on).
    // Zeros and bytes that are not text thus pass through Base64 and the file too.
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
    // The archive goes back just as the list gave it; the client builds no handle of its own.
    const auto downloaded = tablet.Call("cloud.download", Object({Field("archive", archive)}));
    ASSERT_TRUE(downloaded.Ok);
    // The decoder's result is an optional, and an empty one equals no vector, so data that does
    // not decode fails here too.
    EXPECT_EQ(Crypto::TryBase64Decode(*StringMember(downloaded.Body, "data")), bytes);
}

TEST(StandinProcess, TheSinkKeepsTrackedRecordsAndAHungCallTimesOut) {
    const auto state = Testing::StateWithAccounts("standin-process");
    // The options script two failures: one "friends" call that gets no answer and one "profile"
    // call that is refused.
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
    // The file is read as soon as the call is answered, so the daemon must have written the record
    // out before it answers.
    std::ifstream sink(state / "analytics.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(sink, line));
    const auto record = Json::Read(line);
    ASSERT_TRUE(record.Root);
    EXPECT_EQ(*StringMember(*record.Root, "name"), "#store_open");
    EXPECT_EQ(*StringMember(*record.Root, "event_uuid"), "u-1");

    // The short limit belongs to this call alone. The connection must outlive the time-out, as the
    // calls below use it again.
    EXPECT_EQ(client.Call("friends", {}, 300ms).Code, StandinAnswer::TimedOut);
    EXPECT_EQ(client.Call("profile", Object({Field("openId", Text("x"))})).Code, StandinCode::RateLimited);
    EXPECT_TRUE(client.Call("friends").Ok);  // the hang was taken once; the late answer never comes
}

// A socket connected to 127.0.0.1:port that sends what it is given and never reads.
int RawConnection(int port) {
    // Close-on-exec keeps the socket out of daemons started later; a copy held by one of them
    // would keep the connection open after the test closes its own.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Callers check for -1. A failed socket() ends here as well, since connect refuses its
    // descriptor.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the peer into an error return, where SIGPIPE would end the whole test program.
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        sent += static_cast<std::size_t>(n);
    }
}

// The room makes the daemon's decision visible: the host cannot see the stalled connection, but it
// is told when that connection's player leaves. The raw socket plays the stalled side, with
// requests written by hand as frames.
TEST(StandinProcess, AConnectionThatStopsReadingIsClosedAndLeavesItsRoomAsLost) {
    const auto state = Testing::StateWithAccounts("standin-process");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    StandinClient host(daemon.Port);
    StandinClient uploader(daemon.Port);
    SignIn(host, "alice", "t-a");
    SignIn(uploader, "bob", "t-b");
    const auto room = *StringMember(host.Call("room.create", Object({Field("type", Text("store"))})).Body, "roomId");
    // 6 MiB become exactly 8 MiB of Base64, so the 14 downloads below ask for 112 MiB. A single
    // answer stays under the largest frame.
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
    // The join must have taken effect before the requests start; otherwise there would be no
    // player to leave the room and nothing to wait for.
    ASSERT_TRUE(Await(host, "PlayerEntered"));
    const auto download = Object({Field("id", Number(3)), Field("op", Text("cloud.download")), Field("archive", archive)});
    for (int i = 0; i < 14; ++i) SendAll(reader, EncodeFrame(Json::ToCompactText(download)));
    // Up to about 30 seconds, as the daemon has to read the archive and queue many large answers
    // before the limit is passed.
    const auto left = Await(host, "PlayerLeft", 300);
    ASSERT_TRUE(left) << "the stalled connection was kept";
    EXPECT_EQ(*StringMember(*left, "reason"), "lost");
    EXPECT_EQ(*StringMember(*left, "openId"), StandinService::OpenIdOf("bob"));
    EXPECT_TRUE(host.Call("rooms.list").Ok);  // the others are served on
    ::close(reader);
}

// The call runs on one thread and Close on another, so that Close meets a send that is really
// blocked. Either may hang when the client is broken, so the waits on them have limits and the
// test can report the hang.
TEST(StandinProcess, CloseReturnsWhileACallIsStuckSendingToAPeerThatDoesNotRead) {
    // A listener that never accepts nor reads: the call's 15 MB fill the socket's buffers and its send blocks.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // No port is set, so the system picks a free one, which getsockname reads back below.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections into the backlog without an accept, so the client connects
    // and can start to send.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    auto client = std::make_unique<StandinClient>(ntohs(address.sin_port));
    // Declared after `client`, so on an early return the future goes first, and its destructor
    // waits for the call before the client is destroyed.
    auto call = std::async(std::launch::async, [&] {
        return client->Call("cloud.upload", Object({Field("data", Text(std::string(15'000'000, 'a')))}),
                            std::chrono::seconds(60));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Checks the premise: a call that had already ended by now would leave Close nothing to
    // interrupt.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the send did not block";
    std::promise<void> closed;
    // On its own thread, so that a Close that never returns fails the test after five seconds.
    std::thread closing([&] {
        client->Close();
        closed.set_value();
    });
    const bool returned = closed.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!returned) ::close(listener);  // unblocks the send, so that the test ends
    closing.join();
    EXPECT_TRUE(returned) << "Close waited for the blocked send";
    // Five seconds is far below the call's own limit of 60, so an end within it comes from Close
    // and not from the time-out; the code below confirms it.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(call.get().Code, StandinAnswer::Disconnected);
    client.reset();
    // The listener is closed once, here or above. A second close could hit a descriptor that has
    // since been given to something else.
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
        // The pause makes it likely that the pieces arrive as separate reads; sent back to back,
        // TCP could join them.
        std::this_thread::sleep_for(50ms);
    }
    // The limit holds for each recv, not for the whole answer. If it runs out, the loop ends and
    // what has come so far is returned.
    timeval wait{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string answer;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);
    ::close(socket);
    return answer;
}

// Starts from the address that the log-in answer carries, as a game would, and asks for it over a
// plain socket on the same port. The wrong requests are then built from the same parts, so that
// each differs from the good one in a single respect or asks for another path.
TEST(StandinProcess, TheImageHostServesEachAccountsAvatarOnTheWiresPort) {
    const auto state = Testing::StateWithAccounts("standin-avatars");
    Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state);
    ASSERT_GT(daemon.Port, 0);
    StandinClient client(daemon.Port);
    const auto login =
        client.Call("login", Object({Field("account", Text("alice")), Field("token", Text("t-a"))}));
    ASSERT_TRUE(login.Ok) << login.Message;
    const auto alice = StandinService::OpenIdOf("alice");
    // The address a signed-in caller gets carries a tag of the open id after it.
    const auto avatar = *StringMember(login.Body, "avatar");
    const auto origin = "http://127.0.0.1:" + std::to_string(daemon.Port);
    const auto named = origin + "/avatar/" + alice + "-";
    ASSERT_TRUE(avatar.starts_with(named) && avatar.ends_with(".png")) << avatar;
    const auto path = avatar.substr(origin.size());
    // The 4 is the length of ".png".
    const auto tag = avatar.substr(named.size(), avatar.size() - named.size() - 4);
    ASSERT_EQ(tag.size(), StandinAvatars::TagDigits);
    // The tag takes 32 characters and the dash one, which leaves 31 of the 64 for the open id.
    EXPECT_LE(alice.size() + 1 + tag.size(), 64u) << "one name the game takes from the local image host";

    // The request may come in pieces, its first bytes split too.
    const auto served = HttpAsk(daemon.Port, {"GE", "T " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", "\r\n"});
    ASSERT_TRUE(served.starts_with("HTTP/1.1 200 OK\r\n")) << served.substr(0, 80);
    EXPECT_NE(served.find("Content-Type: image/png\r\n"), std::string::npos);
    const auto body = served.substr(served.find("\r\n\r\n") + 4);
    // Covers what is read below: 8 bytes of signature, 4 of chunk length, the type at 12, the
    // width at 16 and the height at 20.
    ASSERT_GT(body.size(), 24u);
    EXPECT_EQ(body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(body.substr(12, 4), "IHDR");
    // The length is given because the text holds zero bytes; without it the string would end at
    // the first one.
    EXPECT_EQ(body.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8)) << "64 x 64";
    EXPECT_NE(served.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);

    // Without its tag every open id is answered alike, known or not; a tag is its open id's only.
    std::string wrongTag = tag;
    // Changes one digit and keeps the length: a final '0' becomes '1', anything else becomes '0',
    // so the result always differs from the true tag.
    wrongTag.back() = wrongTag.back() == '0' ? '1' : '0';
    const auto bob = StandinService::OpenIdOf("bob");
    // bob has an account, so his row shows that a genuine tag does not open another known id,
    // while "nobody" must look just the same from outside.
    const struct {
        std::string Request;
        const char* Status;
    } refused[] = {
        {"GET /avatar/nobody-" + tag + ".png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /avatar/" + bob + "-" + tag + ".png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /avatar/" + alice + ".png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /avatar/" + alice + "-" + wrongTag + ".png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"GET /avatar/" + alice + "-.png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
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

namespace Quorvane::Pellowick::Online::Standin {
namespace {

// The peak resident memory of process `pid` in KiB (VmHWM), 0 when it does not read.
std::size_t PeakMemoryKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The number follows the six characters of the name; stoul skips the blanks before it and
        // stops at the unit after it.
        if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
    }
    return 0;
}

// Sends `bytes`, or what of them goes before the stand-in closes the connection.
void SendWhileOpen(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Whether the stand-in closes `fd` within `seconds` (what it sends before is read and dropped).
bool ClosedWithin(int fd, int seconds) {
    // The limit starts anew with each recv, so a peer that keeps sending can stretch the whole
    // wait beyond `seconds`.
    timeval wait{seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    for (;;) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        // A peer that closes while bytes from this side are still unread may reset the connection,
        // so a reset counts as closed just like an orderly end. Other errors, the time-out among
        // them, do not.
        if (got == 0 || (got < 0 && errno == ECONNRESET)) return true;
        if (got < 0) return false;
    }
}

// The answers' codes on `fd`, `count` of them (0 for an answer that is ok).
std::vector<std::int64_t> ReadCodes(int fd, std::size_t count) {
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Outlives the single reads: one recv may bring several frames or only part of one, and the
    // rest has to wait for the next.
    FrameReader reader;
    std::vector<std::int64_t> codes;
    char buffer[4096];
    while (codes.size() < count) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        // A close or a time-out ends the reading early, so callers check how many codes they got.
        if (got <= 0) break;
        reader.Append(buffer, static_cast<std::size_t>(got));
        while (auto frame = reader.Next()) codes.push_back(IntegerMember(*Json::Read(*frame).Root, "code").value_or(0));
    }
    return codes;
}

// Each row lets strangers take up the daemon in a different way, then has the owner sign in twice:
// on a connection opened before them and on one opened after them. Both must work fully while the
// strangers are still there; only then is it checked what became of the strangers themselves.
TEST(StandinService, StrangersCannotLockTheOwnerOut) {
    std::string flood;
    for (int i = 0; i < 200; ++i) {
        // The guesses name the owner's own account, so a refusal that locked the account rather
        // than the connection would also stop the owner's sign-in below.
        flood += EncodeFrame(R"({"id":)" + std::to_string(i) + R"(,"op":"login","account":"alice","token":"guess"})");
    }
    std::string bigFrame = EncodeFrame(std::string(MaximumFrameBytes, ' '));
    // The payload starts after the 4 bytes of length. "{}" followed by blanks is valid JSON, so
    // the length is the only thing to refuse the frame for.
    bigFrame.replace(4, 2, "{}");
    enum class Then { TimeRunsOut, ClosedAtTheLength, FloodRefused };
    // The rows hold references, so the texts are named here and must outlive the table; the large
    // frame is not copied into it.
    const std::string idle;
    const struct {
        const char* Name;
        int Strangers;
        const std::string& Bytes;  // what each sends before sign-in; nothing: idle
        Then Check;
    } rows[] = {
        {"idle connections, more than the strangers' places", 80, idle, Then::TimeRunsOut},
        {"frames as large as the wire takes, before a log-in", 8, bigFrame, Then::ClosedAtTheLength},
        {"log-in floods", 16, flood, Then::FloodRefused},
    };
    // Each row gets a daemon of its own, as peak memory never falls again and one row's strangers
    // must not count in the next.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto state = Testing::StateWithAccounts("standin-strangers");
        Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, state,
                                       {"--runtime-file", (state / "daemon.json").string()});
        ASSERT_GT(daemon.Port, 0);
        // The daemon writes its process id into this file; the memory check below needs it.
        std::ifstream runtime(state / "daemon.json");
        const auto pid = IntegerMember(*Json::Read(std::string(std::istreambuf_iterator<char>(runtime), {})).Root, "pid");
        ASSERT_TRUE(pid);
        // The owner's game connects before the strangers and signs in only later, as the lobby does.
        StandinClient early(daemon.Port);
        std::vector<int> strangers;
        for (int i = 0; i < row.Strangers; ++i) {
            strangers.push_back(RawConnection(daemon.Port));
            ASSERT_GE(strangers.back(), 0);
        }
        // Sending starts only when all strangers are connected, so they hold their connections
        // together.
        for (const int fd : strangers) SendWhileOpen(fd, row.Bytes);

        SignIn(early, "alice", "t-a");
        // Connects while the strangers are still there, so a place must be left for a newcomer.
        StandinClient owner(daemon.Port);
        SignIn(owner, "alice", "t-a");
        const auto created = owner.Call("room.create", Object({Field("type", Text("store"))}));
        ASSERT_TRUE(created.Ok) << created.Message;
        // As Base64 the archive takes 87384 characters, so a tighter limit for frames before
        // sign-in must no longer hold after it.
        const std::vector<std::uint8_t> archive(64 * 1024, 3);  // a frame far past a log-in request's
        EXPECT_TRUE(owner
                        .Call("cloud.upload", Object({Field("name", Text("slot-1")), Field("title", Text("1")),
                                                      Field("data", Text(Crypto::Base64Encode(archive)))}))
                        .Ok);
        // The early connection sees the room made on the other one, so two sign-ins to one account
        // work side by side.
        EXPECT_EQ(early.Call("rooms.list").Body.Find("rooms")->Items().size(), 1u);

        if (row.Check == Then::ClosedAtTheLength) {
            // Refused on the length: none of the 8 frames of 16 MiB was kept.
            for (const int fd : strangers) EXPECT_TRUE(ClosedWithin(fd, 2));
            // Eight frames kept in full would take 128 MiB, so a peak under 48 MiB shows that they
            // were not stored.
            EXPECT_LT(PeakMemoryKiB(static_cast<int>(*pid)), 48u * 1024u);
        } else if (row.Check == Then::FloodRefused) {
            // None of the answers has been read until now. Every log-in of the flood gets one: the
            // first is refused for its token, the last for the number of tries.
            const auto codes = ReadCodes(strangers.back(), 200);
            ASSERT_EQ(codes.size(), 200u);
            EXPECT_EQ(codes.front(), StandinCode::Authentication);
            EXPECT_EQ(codes.back(), StandinCode::RateLimited);
        } else {
            // The newest stranger kept its place, then its time to sign in ran out; the signed-in stay.
            EXPECT_TRUE(ClosedWithin(strangers.back(), 15));
            EXPECT_TRUE(owner.Call("rooms.list").Ok);
            EXPECT_TRUE(early.Call("rooms.list").Ok);
        }
        for (const int fd : strangers) ::close(fd);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin
