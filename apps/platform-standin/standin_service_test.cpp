/*
 * Drives the service without sockets: each test sends JSON requests as numbered connections and
 * checks the answers, the pushes to others, and the files left in the state directory. The
 * fixture's Call splits the returned frames into the caller's answer and a list of pushes that
 * grows until a test clears it. Tests that need their own options, clock or random source build
 * another service over the same folder. That service shares the files, but not sessions or rooms,
 * so its connections must log in again. The later tests use Ask, which drops pushes and reports
 * only a code and an answer.
 */
#include "standin_service.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/json/reader.hpp"
#include "online/standin/standin_wire.hpp"
#include "standin_test_accounts.hpp"

namespace Quorvane::Pellowick::Online::Standin {
namespace {

// The defaults stand when the service sent the caller nothing, so a missing answer reads as Ok
// false with Code 0, while a refusal carries its own code.
struct Answer {
    bool Ok = false;
    std::int64_t Code = 0;
    Json::Value Body;
};

class StandinServiceTest : public ::testing::Test {
protected:
    // The folder must hold accounts.json before the service is constructed, because the service
    // reads it then.
    StandinServiceTest() : _folder(Testing::StateWithAccounts("standin-service")), _service(_folder) {}

    // The caller's answer; every push, the caller's included, into Pushes.
    Answer Call(std::uint64_t connection, const std::string& request) {
        // A request may return several frames for several connections. The checks in here are
        // EXPECTs because the ASSERT macros need a function returning void.
        Answer answer;
        for (const auto& output : _service.Handle(connection, request)) {
            auto parsed = Json::Read(output.Json);
            EXPECT_TRUE(parsed.Root.has_value()) << output.Json;
            // An "event" member marks a push. The connection number alone would not do, since a
            // log-in can return its answer and a waiting invitation to the same connection.
            if (parsed.Root->Find("event") != nullptr) {
                Pushes.push_back({output.Connection, std::move(*parsed.Root)});
            } else if (output.Connection == connection) {
                answer.Ok = parsed.Root->Find("ok")->AsBool().value_or(false);
                answer.Code = IntegerMember(*parsed.Root, "code").value_or(0);
                // Moved last: ok and code are read from this same root just above.
                answer.Body = std::move(*parsed.Root);
            }
        }
        return answer;
    }
    // A failed ASSERT leaves only this helper, and the test goes on. Pushes caused by the log-in,
    // such as invitations kept for the account, land in Pushes like any others.
    void Login(std::uint64_t connection, const std::string& account, const std::string& token) {
        ASSERT_TRUE(
            Call(connection, R"({"id":1,"op":"login","account":")" + account + R"(","token":")" + token + R"("})").Ok);
    }
    // The names come in order of arrival, counted from the last time the test cleared Pushes.
    std::vector<std::string> EventsFor(std::uint64_t connection) {
        std::vector<std::string> names;
        for (const auto& [target, event] : Pushes) {
            if (target == connection) names.push_back(*StringMember(event, "event"));
        }
        return names;
    }

    // Declared before _service on purpose: members are initialised in declaration order, and the
    // service is built from this path.
    std::filesystem::path _folder;
    StandinService _service;
    std::vector<std::pair<std::uint64_t, Json::Value>> Pushes;
};

TEST_F(StandinServiceTest, RefusalsCarryThePlatformsCodes) {
    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    // With one place the owner alone fills the room, which is what later earns bob RoomFull rather
    // than an entry.
    ASSERT_TRUE(Call(1, R"({"id":2,"op":"room.create","type":"store","maxPlayers":1})").Ok);
    const auto room = *StringMember(Call(1, R"({"id":3,"op":"rooms.list"})").Body.Find("rooms")->Items()[0], "roomId");
    struct Case {
        std::uint64_t Connection;
        std::string Request;
        std::int64_t Code;
    };
    // The connection number picks the state under test: 1 is alice, already in a room; 2 is bob,
    // logged in but in none; 3 never gets in. Carol is no friend of bob's, hence the refused
    // invitation. Connection 3 spends only two log-in attempts, within the burst of five, so the
    // limit does not mask the Authentication code.
    const std::vector<Case> cases{
        {3, R"({"id":1,"op":"login","account":"alice","token":"wrong"})", StandinCode::Authentication},
        {3, R"({"id":1,"op":"login","account":"nobody","token":"t-a"})", StandinCode::Authentication},
        {3, R"({"id":1,"op":"room.create","type":"store"})", StandinCode::NotLoggedIn},
        {3, R"(not json)", StandinCode::InvalidRequest},
        {3, R"({"id":1})", StandinCode::InvalidRequest},
        {2, R"({"id":1,"op":"no.such.op"})", StandinCode::InvalidRequest},
        {2, R"({"id":1,"op":"room.join","roomId":"room-99"})", StandinCode::RoomNotFound},
        {2, R"({"id":1,"op":"room.join","roomId":")" + room + R"("})", StandinCode::RoomFull},
        {1, R"({"id":1,"op":"room.create","type":"store"})", StandinCode::InvalidState},
        {2, R"({"id":1,"op":"room.send","text":"hi"})", StandinCode::InvalidState},
        {2, R"({"id":1,"op":"room.create","type":"store","maxPlayers":21})", StandinCode::InvalidRequest},
        {2, R"({"id":1,"op":"room.create","type":"store","properties":")" + std::string(2049, 'p') + R"("})",
         StandinCode::TooLarge},
        {2, R"({"id":1,"op":"invite.send","to":")" + StandinService::OpenIdOf("carol") + R"(","kind":"game"})",
         StandinCode::PermissionDenied},
    };
    // EXPECT rather than ASSERT, so one wrong code does not hide the cases after it; the printed
    // request tells which one failed.
    for (const auto& c : cases) {
        const auto answer = Call(c.Connection, c.Request);
        EXPECT_FALSE(answer.Ok) << c.Request;
        EXPECT_EQ(answer.Code, c.Code) << c.Request;
    }
}

TEST_F(StandinServiceTest, AConnectionThatNeverLoggedInIsRefusedEverythingButTheLogIn) {
    Login(1, "alice", "t-a");
    // Opens a compliance session for alice, so that an admin.compliance let through by mistake
    // would have someone to push to. Without it the empty Pushes below would prove little.
    ASSERT_TRUE(Call(1, R"({"id":1,"op":"compliance.start"})").Ok);
    ASSERT_TRUE(Call(1, R"({"id":1,"op":"room.create","type":"store"})").Ok);
    Pushes.clear();
    _service.Inject({"login", 3, "spent", 1, false});  // a stranger's refused calls spend no fault
    // The unknown operation belongs here too: a stranger gets NotLoggedIn for it, where a
    // logged-in connection gets InvalidRequest, so the log-in is checked before the operation's
    // name.
    const std::vector<std::string> ops{
        "admin.fault",    "admin.compliance", "analytics.track", "update.check",  "leaderboard.query", "rooms.list",
        "leaderboard.submit", "room.join",    "invite.send",     "invite.inbox",  "cloud.list",        "friends",
        "profile",        "logout",           "no.such.op"};
    for (const auto& op : ops) {
        // One body carries the members that the different operations read, so a refusal cannot be
        // put down to a missing field.
        const auto answer = Call(9, R"({"id":1,"op":")" + op +
                                        R"(","target":"login","count":1000,"account":"alice","code":1050,)"
                                        R"("record":{"name":"x"},"version":"1","board":"b","score":1,"roomId":"room-1"})");
        EXPECT_FALSE(answer.Ok) << op;
        EXPECT_EQ(answer.Code, StandinCode::NotLoggedIn) << op;
    }
    EXPECT_TRUE(Pushes.empty());  // alice was pushed nothing
    // Neither file may even be created: the refusal has to come before anything is written.
    EXPECT_FALSE(std::filesystem::exists(_folder / "analytics.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(_folder / "update-check.log"));
    EXPECT_EQ(Call(2, R"({"id":1,"op":"login","account":"bob","token":"t-b"})").Code, 3);  // the fault still there
    // The single fault is now used up. This also shows that the stranger's admin.fault, aimed at
    // "login" with a count of 1000, was not taken, as it would make this log-in fail.
    Login(2, "bob", "t-b");
}

TEST_F(StandinServiceTest, AdministrationAnswersOnlyAServiceMadeForTests) {
    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    ASSERT_TRUE(Call(1, R"({"id":1,"op":"compliance.start"})").Ok);
    // Starting the session pushed alice her first code; it is dropped so that the emptiness check
    // below sees only what the refused calls did.
    Pushes.clear();
    const std::string compliance = R"({"id":1,"op":"admin.compliance","account":"alice","code":1050})";
    EXPECT_EQ(Call(2, compliance).Code, StandinCode::PermissionDenied);
    EXPECT_EQ(Call(2, R"({"id":1,"op":"admin.fault","target":"friends"})").Code, StandinCode::PermissionDenied);
    EXPECT_TRUE(Pushes.empty());
    // Shows that the refused admin.fault left no failure waiting for "friends".
    EXPECT_TRUE(Call(1, R"({"id":1,"op":"friends"})").Ok);

    // Same folder but its own sessions, so both accounts log in again and alice starts a new
    // compliance session for the code to reach.
    StandinService forTests(_folder, StandinServiceOptions{.ForTests = true});
    ASSERT_TRUE(Json::Read(forTests.Handle(1, R"({"id":1,"op":"login","account":"alice","token":"t-a"})")[0].Json)
                    .Root->Find("ok")
                    ->AsBool()
                    .value());
    forTests.Handle(1, R"({"id":1,"op":"compliance.start"})");
    forTests.Handle(2, R"({"id":1,"op":"login","account":"bob","token":"t-b"})");
    const auto pushed = forTests.Handle(2, compliance);
    // Two frames: the answer to bob, who asked, comes first, then the push to alice's connection.
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[1].Connection, 1u);
    EXPECT_NE(pushed[1].Json.find("1050"), std::string::npos);
}

TEST_F(StandinServiceTest, TheSinkTheUpdateLogAndTheBoardsAreCapped) {
    StandinService capped(_folder, StandinServiceOptions{.MaximumSinkBytes = 200, .MaximumUpdateLogBytes = 150,
                                                         .MaximumBoards = 2});
    // Despite its name this returns the refusal code, 0 when the request was answered ok. It takes
    // the first frame as the answer.
    const auto ok = [&](const std::string& request) {
        const auto answer = Json::Read(capped.Handle(1, request).at(0).Json);
        return IntegerMember(*answer.Root, "code").value_or(0);
    };
    ASSERT_EQ(ok(R"({"id":1,"op":"login","account":"alice","token":"t-a"})"), 0);
    // The record's own text is 71 characters. Two lines of it fit under the cap of 200 bytes, but
    // three need at least 213, so the third and fourth are refused whole and the file stays within
    // the cap.
    const std::string track = R"({"id":1,"op":"analytics.track","record":{"name":")" + std::string(60, 'e') + R"("}})";
    std::vector<std::int64_t> tracked;
    for (int i = 0; i < 4; ++i) tracked.push_back(ok(track));
    EXPECT_EQ(tracked, (std::vector<std::int64_t>{0, 0, StandinCode::TooLarge, StandinCode::TooLarge}));
    EXPECT_LE(std::filesystem::file_size(_folder / "analytics.jsonl"), 200u);
    // Unlike the analytics sink, a full update log does not refuse the request: all ten checks are
    // answered, and those past the cap are just not logged.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ok(R"({"id":1,"op":"update.check","version":"1.0"})"), 0);  // answered
    EXPECT_LE(std::filesystem::file_size(_folder / "update-check.log"), 150u);
    // The lower bound matters as well: a service that logged nothing would pass the size limit
    // above.
    EXPECT_GT(std::filesystem::file_size(_folder / "update-check.log"), 0u);
    EXPECT_EQ(ok(R"({"id":1,"op":"leaderboard.submit","board":"a","score":1})"), 0);
    EXPECT_EQ(ok(R"({"id":1,"op":"leaderboard.submit","board":"b","score":1})"), 0);
    // The cap of two counts distinct boards, not scores, so the third name is the one refused.
    EXPECT_EQ(ok(R"({"id":1,"op":"leaderboard.submit","board":"c","score":1})"), StandinCode::TooLarge);
    EXPECT_EQ(ok(R"({"id":1,"op":"leaderboard.submit","board":"a","score":5})"), 0);  // a known board still takes
}

TEST_F(StandinServiceTest, AnAccountAddedToTheFileLaterLogsInAndTheSignedInStayAsTheyWere) {
    Login(1, "alice", "t-a");
    const std::string dave = R"({"id":1,"op":"login","account":"dave","token":"t-d"})";
    EXPECT_EQ(Call(4, dave).Code, StandinCode::Authentication);
    // Written beside the real file and then renamed over it, so accounts.json is replaced as a
    // whole. The temporary stream closes at the end of this statement, which flushes the text
    // before the rename.
    std::ofstream(_folder / "accounts.json.new") << R"({"accounts": [
        {"id": "alice", "token": "t-a", "name": "Alice", "friends": ["dave"]},
        {"id": "dave", "token": "t-d", "name": "Dave", "friends": ["alice"]}]})";
    std::filesystem::rename(_folder / "accounts.json.new", _folder / "accounts.json");
    Login(4, "dave", "t-d");
    // Alice did not log in again, yet her list comes from the new file, where dave has taken bob's
    // place as her friend.
    const auto friends = Call(1, R"({"id":2,"op":"friends"})");
    ASSERT_TRUE(friends.Ok);
    EXPECT_EQ(*StringMember(friends.Body.Find("friends")->Items()[0], "name"), "Dave");
    std::ofstream(_folder / "accounts.json.new") << "{broken";
    std::filesystem::rename(_folder / "accounts.json.new", _folder / "accounts.json");
    // An unknown account makes the service look at the changed file. It does not parse, and the
    // caller still gets a plain Authentication refusal rather than a reading error.
    EXPECT_EQ(Call(5, R"({"id":1,"op":"login","account":"erin","token":"t-e"})").Code, StandinCode::Authentication);
    Login(5, "dave", "t-d");  // a broken file keeps the accounts read before
}

TEST_F(StandinServiceTest, RoomsListByTypeTwentyAPageAndPlayersComeAndGo) {
    std::map<std::uint64_t, std::string> rooms;
    for (std::uint64_t c = 10; c <= 40; ++c) {  // 7 lobbies (every fifth), 24 stores
        // All 31 connections use one account: a room belongs to a connection, so the same account
        // can own many. 31 is also below the default of 64 signed in at once.
        Login(c, "carol", "t-c");
        const auto created = Call(c, std::string(R"({"id":1,"op":"room.create","type":")") +
                                         (c % 5 == 0 ? "lobby" : "store") + R"(","maxPlayers":4})");
        ASSERT_TRUE(created.Ok);
        rooms[c] = *StringMember(created.Body, "roomId");
    }
    // Asks for 50 and gets the page limit of 20, while total still counts all 24 stores.
    const auto page = Call(10, R"({"id":1,"op":"rooms.list","type":"store","limit":50})").Body;
    EXPECT_EQ(page.Find("rooms")->Items().size(), 20u);
    EXPECT_EQ(IntegerMember(page, "total"), 24);
    const auto lobby = Call(10, R"({"id":1,"op":"rooms.list","type":"lobby","offset":3})").Body;
    EXPECT_EQ(lobby.Find("rooms")->Items().size(), 4u);  // from the fourth lobby
    // Lobbies belong to connections 10, 15, 20, 25, 30, 35 and 40 and are listed in creation
    // order. Offset 3 skips the first three, so the page starts with the room of connection 25 and
    // has four entries.
    EXPECT_EQ(*StringMember(lobby.Find("rooms")->Items()[0], "roomId"), rooms[25]);

    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    const auto created = Call(1, R"({"id":2,"op":"room.create","type":"duo","properties":"p0"})").Body;
    const auto room = *StringMember(created, "roomId");
    ASSERT_TRUE(Call(2, R"({"id":3,"op":"room.join","roomId":")" + room + R"("})").Ok);
    EXPECT_EQ(EventsFor(1), std::vector<std::string>{"PlayerEntered"});
    // Delivered counts the other members, not the sender: alice is the only one.
    EXPECT_EQ(IntegerMember(Call(2, R"({"id":4,"op":"room.send","text":"你好"})").Body, "delivered"), 1);
    EXPECT_FALSE(Call(2, R"({"id":5,"op":"room.properties","properties":"x"})").Ok);  // only the owner
    Pushes.clear();
    _service.Disconnected(1);  // the owner is lost: bob owns the room now
    const auto listed = Call(2, R"({"id":6,"op":"rooms.list","type":"duo"})").Body.Find("rooms")->Items();
    ASSERT_EQ(listed.size(), 1u);
    // The room outlives its owner, and listings name the owner by open id, not by account id.
    EXPECT_EQ(*StringMember(listed[0], "owner"), StandinService::OpenIdOf("bob"));
    // The same kind of request that was refused while alice owned the room, so ownership moved in
    // effect and not only in the listing.
    EXPECT_TRUE(Call(2, R"({"id":7,"op":"room.properties","properties":"mine"})").Ok);
}

TEST_F(StandinServiceTest, AKickedOrLostPlayerLeavesWithItsReason) {
    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    Login(3, "carol", "t-c");
    const auto room = *StringMember(Call(1, R"({"id":1,"op":"room.create","type":"store"})").Body, "roomId");
    for (std::uint64_t c : {2, 3}) ASSERT_TRUE(Call(c, R"({"id":2,"op":"room.join","roomId":")" + room + R"("})").Ok);
    Pushes.clear();
    ASSERT_TRUE(Call(1, R"({"id":3,"op":"room.kick","openId":")" + StandinService::OpenIdOf("carol") + R"("})").Ok);
    // Disconnected is called on the service itself, not through Call, so its frames have to be
    // added to Pushes by hand.
    for (const auto& output : _service.Disconnected(2)) {
        Pushes.push_back({output.Connection, *Json::Read(output.Json).Root});
    }
    // The kicked player is told "Kicked" and gets no PlayerLeft about herself.
    EXPECT_EQ(EventsFor(3), std::vector<std::string>{"Kicked"});
    ASSERT_EQ(EventsFor(1), (std::vector<std::string>{"PlayerLeft", "PlayerLeft"}));
    // The kick's frames come before those of the lost connection. By then alice is the only member
    // left, so the last push is hers and carries "lost".
    EXPECT_EQ(*StringMember(Pushes[1].second, "reason"), "kicked");
    EXPECT_EQ(*StringMember(Pushes.back().second, "reason"), "lost");
}

TEST_F(StandinServiceTest, AnInvitationReachesItsFriendOnceOnlineOrAtTheNextLogIn) {
    Login(1, "alice", "t-a");
    const auto room = Call(1, R"({"id":9,"op":"room.create","type":"store"})");  // the room she invites to
    ASSERT_TRUE(room.Ok);
    const auto invite = R"({"id":1,"op":"invite.send","kind":"team","roomId":")" + *StringMember(room.Body, "roomId") +
                        R"(","to":")" + StandinService::OpenIdOf("bob") + R"("})";
    // Bob is offline, so the call succeeds in keeping the invitation but reports that it was not
    // delivered.
    EXPECT_FALSE(Call(1, invite).Body.Find("delivered")->AsBool().value());
    Login(2, "bob", "t-b");
    EXPECT_EQ(EventsFor(2), std::vector<std::string>{"invite"});
    Pushes.clear();
    Login(3, "bob", "t-b");  // a second device later: nothing again
    EXPECT_TRUE(EventsFor(3).empty());
    // Delivery by push at the log-in took the invitation out of the inbox, so it is not handed
    // over a second time on request.
    EXPECT_TRUE(Call(2, R"({"id":2,"op":"invite.inbox"})").Body.Find("invites")->Items().empty());
}

TEST_F(StandinServiceTest, ATeamInvitationWithoutARecipientGoesToEveryFriend) {
    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    Login(3, "carol", "t-c");
    const auto created = Call(1, R"({"id":9,"op":"room.create","type":"store"})");
    ASSERT_TRUE(created.Ok);
    const auto room = *StringMember(created.Body, "roomId");
    const auto teamInvite = R"({"id":1,"op":"invite.send","kind":"team","roomId":")" + room + R"("})";
    // Only into the sender's own room: none named, another room or one it is not in is refused, nothing sent.
    for (const auto* other : {R"({"id":1,"op":"invite.send","kind":"team"})",
                              R"({"id":1,"op":"invite.send","kind":"team","roomId":"room-7"})"}) {
        EXPECT_EQ(Call(1, other).Code, StandinCode::PermissionDenied) << other;
    }
    EXPECT_EQ(Call(2, teamInvite).Code, StandinCode::PermissionDenied);  // bob is alice's friend but not in her room
    EXPECT_TRUE(Pushes.empty());
    const auto sent = Call(1, teamInvite);
    ASSERT_TRUE(sent.Ok);
    // Delivered is true this time because bob is online when the invitation is sent.
    EXPECT_TRUE(sent.Body.Find("delivered")->AsBool().value());
    ASSERT_EQ(EventsFor(2), std::vector<std::string>{"invite"});
    EXPECT_EQ(*StringMember(Pushes[0].second, "roomId"), room);
    EXPECT_EQ(*StringMember(Pushes[0].second, "from"), StandinService::OpenIdOf("alice"));
    EXPECT_TRUE(EventsFor(3).empty());  // not a friend
    // A game invitation still names its recipient; carol has no friend to invite.
    EXPECT_EQ(Call(1, R"({"id":2,"op":"invite.send","kind":"game"})").Code, StandinCode::InvalidRequest);
    // Carol is not in the room either, yet her code is InvalidRequest and not bob's
    // PermissionDenied: having nobody to invite is settled before the room is checked.
    EXPECT_EQ(Call(3, teamInvite).Code, StandinCode::InvalidRequest);
}

TEST_F(StandinServiceTest, InjectedFaultsTakeTheirCountThenTheServiceAnswers) {
    Login(1, "alice", "t-a");
    // The fields are operation, code, message, count and hang. Code 3 is the value of RateLimited,
    // and a count of 2 means that the third request is answered normally.
    _service.Inject({"friends", 3, "slow down", 2, false});
    _service.Inject({"profile", 0, "", 1, true});
    EXPECT_EQ(Call(1, R"({"id":1,"op":"friends"})").Code, StandinCode::RateLimited);
    EXPECT_EQ(Call(1, R"({"id":2,"op":"friends"})").Code, StandinCode::RateLimited);
    const auto friends = Call(1, R"({"id":3,"op":"friends"})");
    ASSERT_TRUE(friends.Ok);
    EXPECT_EQ(*StringMember(friends.Body.Find("friends")->Items()[0], "name"), "Bob");
    // Uses Handle directly, because Call would turn a missing answer into something that looks
    // like a refusal with code 0.
    EXPECT_TRUE(_service.Handle(1, R"({"id":4,"op":"profile","openId":"x"})").empty());  // hangs: no answer
}

TEST_F(StandinServiceTest, ComplianceSendsTheAccountsScriptAndOneExitCode) {
    Login(3, "carol", "t-c");
    ASSERT_TRUE(Call(3, R"({"id":1,"op":"compliance.start"})").Ok);
    ASSERT_TRUE(Call(3, R"({"id":2,"op":"compliance.exit"})").Ok);
    ASSERT_TRUE(Call(3, R"({"id":3,"op":"compliance.exit"})").Ok);
    std::vector<std::int64_t> codes;
    for (const auto& [target, event] : Pushes) codes.push_back(*IntegerMember(event, "code"));
    // Carol's script gives 500 and 1030 at the start, and the first exit adds 1000. The second
    // exit is answered ok but pushes nothing more.
    EXPECT_EQ(codes, (std::vector<std::int64_t>{500, 1030, 1000}));
}

TEST_F(StandinServiceTest, BoardsKeepTheBestScoreAndOutliveTheService) {
    Login(1, "alice", "t-a");
    Login(2, "bob", "t-b");
    ASSERT_TRUE(Call(1, R"({"id":1,"op":"leaderboard.submit","board":"income","score":500})").Ok);
    ASSERT_TRUE(Call(2, R"({"id":1,"op":"leaderboard.submit","board":"income","score":700})").Ok);
    // A lower score is accepted rather than refused; it only reports no improvement and leaves the
    // 500 in place.
    EXPECT_FALSE(Call(1, R"({"id":2,"op":"leaderboard.submit","board":"income","score":100})")
                     .Body.Find("improved")
                     ->AsBool()
                     .value());
    // The first service is still alive here, so the scores must have been saved when they were
    // submitted, not when it is destroyed.
    StandinService reopened(_folder);
    reopened.Handle(9, R"({"id":1,"op":"login","account":"carol","token":"t-c"})");
    const auto answer = reopened.Handle(9, R"({"id":1,"op":"leaderboard.query","board":"income"})");
    const auto entries = Json::Read(answer.at(0).Json).Root->Find("entries")->Items();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(*StringMember(entries[0], "name"), "Bob");
    EXPECT_EQ(IntegerMember(entries[1], "score"), 500);
    // The best score comes first and ranks start at 1: Bob's 700, then Alice's 500.
    EXPECT_EQ(IntegerMember(entries[1], "rank"), 2);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin

namespace Quorvane::Pellowick::Online::Standin {
namespace {

// The outcome of one request to `service` from `connection`: its code (0 when answered ok) and its answer.
std::pair<std::int64_t, Json::Value> Ask(StandinService& service, std::uint64_t connection, const std::string& request) {
    // Returns the first frame for this connection that is not an event; pushes are dropped.
    for (auto& output : service.Handle(connection, request)) {
        auto parsed = Json::Read(output.Json);
        if (output.Connection == connection && parsed.Root && parsed.Root->Find("event") == nullptr) {
            // Reading the code and moving the root in one statement works because the elements of
            // a braced list are evaluated from left to right. Do not turn this into a make_pair
            // call, whose argument order is not fixed.
            return {IntegerMember(*parsed.Root, "code").value_or(0), std::move(*parsed.Root)};
        }
    }
    // No answer gives -1, which cannot be confused with 0 for ok.
    return {-1, {}};
}

// Nothing is escaped, so the account and token must not contain quotes or backslashes.
std::string LoginRequest(const std::string& account, const std::string& token) {
    return R"({"id":1,"op":"login","account":")" + account + R"(","token":")" + token + R"("})";
}

TEST_F(StandinServiceTest, LogInsAreRateLimitedPerConnectionAndStrangersHoldNoSignedInPlace) {
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock captures now by reference and stands still until the test moves it, so no
    // allowance comes back during the flood.
    StandinService service(_folder, StandinServiceOptions{.MaximumSignedIn = 2, .Now = [&] { return now; }});
    // A flood of guesses on one connection: the burst is checked, the rest refused unchecked, the right token too.
    std::vector<std::int64_t> flood;
    for (int i = 0; i < 40; ++i) flood.push_back(Ask(service, 9, LoginRequest("alice", "guess-" + std::to_string(i))).first);
    // The first five entries are the burst, answered as wrong tokens; resize keeps them and fills
    // the other 35 with RateLimited.
    std::vector<std::int64_t> expected(StandinService::LoginBurst, StandinCode::Authentication);
    expected.resize(40, StandinCode::RateLimited);
    EXPECT_EQ(flood, expected);
    EXPECT_EQ(Ask(service, 9, LoginRequest("alice", "t-a")).first, StandinCode::RateLimited);
    // Another connection is not held back by it.
    EXPECT_EQ(Ask(service, 1, LoginRequest("alice", "t-a")).first, 0);
    now += StandinService::LoginRefill;
    EXPECT_EQ(Ask(service, 9, LoginRequest("alice", "t-a")).first, 0) << "one attempt back after the refill";
    // Two signed in: a third is refused; a stranger's connections took no place, a log-out keeps its place.
    for (std::uint64_t stranger = 20; stranger < 30; ++stranger) Ask(service, stranger, LoginRequest("bob", "no"));
    EXPECT_EQ(Ask(service, 3, LoginRequest("bob", "t-b")).first, StandinCode::TooManyConnections);
    EXPECT_EQ(Ask(service, 9, R"({"id":2,"op":"logout"})").first, 0);
    // This is the second of three attempts by connection 3. All fit in its burst of five, so the
    // place limit is what answers and not the rate limit.
    EXPECT_EQ(Ask(service, 3, LoginRequest("bob", "t-b")).first, StandinCode::TooManyConnections);
    // Only the end of the connection gives the place back.
    service.Disconnected(9);
    EXPECT_EQ(Ask(service, 3, LoginRequest("bob", "t-b")).first, 0);
    EXPECT_EQ(Ask(service, 3, R"({"id":2,"op":"rooms.list"})").first, 0);
}

// A room of `connection` (signed in as carol) in `service`: its code, or "" with the refusal's code in `refused`.
std::string NewRoom(StandinService& service, std::uint64_t connection, std::int64_t* refused = nullptr) {
    // The connection must not be in a room already, or the creation is refused with InvalidState.
    EXPECT_EQ(Ask(service, connection, LoginRequest("carol", "t-c")).first, 0);
    const auto [code, answer] = Ask(service, connection, R"({"id":2,"op":"room.create","type":"store"})");
    if (refused != nullptr) *refused = code;
    return code == 0 ? *StringMember(answer, "roomId") : std::string();
}

TEST(RoomCodes, AreRandomAndFarApart) {
    const auto folder = Testing::StateWithAccounts("standin-room-codes");
    StandinService service(folder);
    std::vector<std::string> codes;
    // The rooms stay live together, so each new code is held against all earlier ones. With
    // connections 70 and 71 below, 62 are signed in, under the default limit of 64.
    for (std::uint64_t c = 1; c <= 60; ++c) codes.push_back(NewRoom(service, c));
    for (const auto& code : codes) {
        ASSERT_EQ(code.size(), StandinService::RoomCodePrefix.size() + StandinService::RoomCodeSymbols) << code;
        EXPECT_TRUE(code.starts_with(StandinService::RoomCodePrefix)) << code;
        // The search starts behind the prefix, whose "o" and "-" are not in the alphabet.
        EXPECT_EQ(code.find_first_not_of(StandinService::RoomCodeAlphabet, StandinService::RoomCodePrefix.size()),
                  std::string::npos)
            << code;
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        for (std::size_t j = i + 1; j < codes.size(); ++j) {
            EXPECT_GE(StandinService::RoomCodeDifference(codes[i], codes[j]), StandinService::RoomCodeDistance)
                << codes[i] << " " << codes[j];
        }
    }
    StandinService fresh(folder);
    const auto first = NewRoom(fresh, 1);
    EXPECT_EQ(std::find(codes.begin(), codes.end(), first), codes.end()) << "a fresh stand-in starts elsewhere";

    // A guess at a private room's code, near or not, is an unknown code, refused as one never made.
    ASSERT_EQ(Ask(service, 70, LoginRequest("bob", "t-b")).first, 0);
    // The name secret holds the answer's code, so 0 means that the room was made; the room code
    // itself is read below.
    const auto [secret, made] = Ask(service, 70, R"({"id":2,"op":"room.create","type":"store",)"
                                                 R"("properties":"{\"PublicRoom\":false,\"FriendsRoom\":false}"})");
    ASSERT_EQ(secret, 0);
    const auto room = *StringMember(made, "roomId");
    std::string near = room;
    // Always changes exactly one symbol and stays in the alphabet. Since live codes differ in at
    // least five symbols, the result cannot be another live room.
    near.back() = near.back() == 'z' ? 'y' : 'z';
    std::string upper = room;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto join = [&](const std::string& code) {
        return Ask(service, 71, R"({"id":3,"op":"room.join","roomId":")" + code + R"("})");
    };
    ASSERT_EQ(Ask(service, 71, LoginRequest("alice", "t-a")).first, 0);
    const auto never = join("room-zzzzzzzzzzzz");
    ASSERT_EQ(never.first, StandinCode::RoomNotFound);
    // One symbol off, upper case, a code live only in the other service, and the right code one
    // symbol short. The lookup must be exact in each case.
    for (const auto& guess : {near, upper, first, room.substr(0, room.size() - 1)}) {
        const auto [code, answer] = join(guess);
        EXPECT_EQ(code, StandinCode::RoomNotFound) << guess;
        EXPECT_EQ(*StringMember(answer, "message"), *StringMember(never.second, "message")) << guess;
    }
    // The exact code lets alice in, so the refusals above were due to the codes and not to the
    // room's properties.
    EXPECT_EQ(join(room).first, 0);

    // Far apart by design: a draw too near a live code is drawn again; a source that gives nothing else refuses.
    using Draw = std::array<std::uint8_t, StandinService::RoomCodeSymbols>;
    // One byte per symbol, used as an index into the alphabet: 0 gives "0" and 31 gives "z". Bytes
    // not listed are zero.
    const std::vector<Draw> draws{
        Draw{},                                            // the first room's
        Draw{},                                            // the same again
        Draw{1, 2, 3, 4},                                  // 4 symbols from the first: too near
        Draw{1, 2, 3, 4, 5},                               // 5 apart: the second room's
        Draw{1, 2, 3, 4, 31},                              // 1 from the second: too near
        Draw{31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31},  // the third room's, then every draw
    };
    std::size_t drawn = 0;
    StandinService scripted(folder, StandinServiceOptions{.Random = [&](std::span<std::uint8_t> bytes) {
        // Past the end of the list the last draw repeats, while drawn goes on counting. Both are
        // captured by reference and so are declared before the service.
        const auto& draw = draws[std::min(drawn++, draws.size() - 1)];
        std::copy(draw.begin(), draw.end(), bytes.begin());
    }});
    EXPECT_EQ(NewRoom(scripted, 1), "room-000000000000");
    EXPECT_EQ(NewRoom(scripted, 2), "room-123450000000");
    EXPECT_EQ(NewRoom(scripted, 3), "room-zzzzzzzzzzzz");
    // One draw for the first room, three for the second and two for the third. This must be
    // checked before the next creation, which draws more.
    EXPECT_EQ(drawn, 6u);
    std::int64_t refused = 0;
    // Every draw now repeats the third room's code, so this also shows that the service gives up
    // after a limited number of tries instead of looping.
    EXPECT_EQ(NewRoom(scripted, 4, &refused), "");
    EXPECT_EQ(refused, StandinCode::InvalidState);
    EXPECT_EQ(Ask(scripted, 4, R"({"id":3,"op":"room.send","text":"hi"})").first, StandinCode::InvalidState)
        << "the refused creation left it in no room";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Online::Standin
