// The stand-in daemon across processes: clients on 127.0.0.1, rooms with a lost player, compliance pushes,
// invitations, cloud archives shared by two daemons over one state folder, the analytics sink, time-outs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/crypto/base64.hpp"
#include "core/json/reader.hpp"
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

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin
