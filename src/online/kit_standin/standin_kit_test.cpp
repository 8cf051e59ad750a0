// The stand-in kit against the daemon as a child process: log-in, the room directory, joining, messages, a lost
// guest and a kick reaching the room's callbacks from the kit's threads.

#include "online/kit_standin/standin_kit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "online/kit_standin/standin_kit_detail.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/standin/standin_client.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::Networking::Kit {
namespace {

using namespace std::chrono_literals;
using namespace StandinDetail;
using Online::Standin::StandinService;

// What the room callbacks were told, one line each.
class BattleRecord final : public IKitBattleCallbacks {
public:
    // Waits until the line is in the record or the time runs out. A line recorded before the call
    // counts at once and is not used up, so this proves that an event happened, not when or how
    // often.
    bool Saw(const std::string& line, std::chrono::milliseconds within = 5s) {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, within, [&] { return std::ranges::count(_lines, line) > 0; });
    }
    // Returns a copy, so the caller can search it without the lock while callbacks go on adding
    // lines.
    std::vector<std::string> Lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }

    // The code and message are dropped: tests wait for the bare word.
    void OnDisconnected(std::int32_t, const std::string&) override { Add("disconnected"); }
    void OnBattleServiceError() override { Add("error"); }
    void OnRoomPropertiesChanged(const std::string&, const std::string&, const std::string& p) override {
        Add("room properties " + p);
    }
    void OnPlayerPropertiesChanged(const std::string& id, const std::string& p) override {
        Add("properties " + id + " " + p);
    }
    void OnPlayerStatusChanged(const std::string& id, std::int32_t status) override {
        Add("status " + id + " " + std::to_string(status));
    }
    // Frame events leave no line, since none of the tests here waits for one.
    void OnFrameSyncStarted(const std::optional<KitFrameSync>&) override {}
    void OnFrameReceived(const std::optional<KitFrame>&) override {}
    void OnFrameSyncStopped(const std::string&, std::int32_t, std::int32_t) override {}
    void OnPlayerOffline(const std::string&, const std::string&, const std::string& id) override {
        Add("offline " + id);
    }
    // The line names the owner as well, so a test can check that the room did not change hands:
    // "left B owner A".
    void OnPlayerLeft(const std::string&, const std::string& owner, const std::string& id) override {
        Add("left " + id + " owner " + owner);
    }
    // A missing player is recorded as "?" so that the event still shows in the record instead of
    // dereferencing nothing.
    void OnPlayerEntered(const std::string&, const std::optional<KitPlayer>& player) override {
        Add("entered " + (player ? player->PlayerId : std::string("?")));
    }
    void OnCustomMessage(const std::string& from, const std::string& text) override { Add(from + ": " + text); }
    void OnPlayerKicked(const std::string&, const std::string& id) override { Add("kicked " + id); }

private:
    // Called on whichever thread delivers the callback. The inner block releases the lock before
    // waiters are woken, so a woken Saw does not run straight into a held mutex.
    void Add(std::string line) {
        {
            std::lock_guard lock(_mutex);
            _lines.push_back(std::move(line));
        }
        _changed.notify_all();
    }
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::string> _lines;
};

// Waits for the task, then returns its result or lets its error out as an exception. The result is
// returned by value because callers often pass a temporary task, which is gone at the end of their
// statement. EXPECT is used since ASSERT cannot stand in a function that returns a value.
template <class T>
T Await(Testing::StandinWorld& world, const Foundation::Threading::Task<T>& task) {
    EXPECT_TRUE(world.Finished(task));
    if constexpr (std::is_void_v<T>) {
        task.Result();
    } else {
        return T(task.Result());
    }
}

// A kit signed in and connected to the battle service, its room callbacks recorded.
struct Seat {
    // The callbacks are registered before the log-in and the connection, so no room event can
    // arrive unrecorded.
    Seat(Testing::StandinWorld& world, const std::string& account, const std::string& token)
        : Player(world.Player(account, token)) {
        Player->Kit.RegisterCallbacks(&Record);
        Account = *Await(world, Player->Kit.LoginAsync({"public_profile"}));
        Id = Await(world, Player->Kit.ConnectAsync());
    }
    // Members are destroyed in reverse order, so this has to stay above Player, whose kit was
    // given a plain pointer to it.
    BattleRecord Record;  // outlives the kit
    std::unique_ptr<Testing::StandinPlayer> Player;
    KitAccount Account;
    // The id given by the battle service on connecting. Room callbacks and message recipients use
    // this one, not the account's OpenId.
    std::string Id;
};

// The day property is checked again in the room listing, so a change here must be matched there.
KitRoomConfig Room(const std::string& type) { return KitRoomConfig{4, type, "Store", "{\"day\":1}", std::nullopt}; }

TEST(StandinKit, LogInGrantsTheAskedScopesAndNeedsCredentials) {
    Testing::StandinWorld world("standin-kit");
    auto alice = world.Player("alice", "t-a");
    // No account may be reported before the log-in; the same check after the logout shows that the
    // session is really gone.
    EXPECT_FALSE(Await(world, alice->Kit.CurrentAccountAsync()).has_value());
    const auto account = Await(world, alice->Kit.LoginAsync({"public_profile", "user_friends"}));
    // Each optional part is checked before it is used, so a missing token fails the test instead
    // of crashing it.
    ASSERT_TRUE(account && account->AccessToken && account->AccessToken->Scopes);
    EXPECT_EQ(account->OpenId, StandinService::OpenIdOf("alice"));
    EXPECT_EQ(account->Name, "Alice");
    EXPECT_TRUE(account->AccessToken->Scopes->contains("user_friends"));
    EXPECT_FALSE(account->AccessToken->MacKey.empty());
    // The key handed to the game must not contain the log-in token, not even as part of a longer
    // text.
    EXPECT_EQ(account->AccessToken->MacKey.find("t-a"), std::string::npos);
    EXPECT_EQ(Await(world, alice->Kit.CurrentAccountAsync())->OpenId, account->OpenId);
    Await(world, alice->Kit.LogoutAsync());
    EXPECT_FALSE(Await(world, alice->Kit.CurrentAccountAsync()).has_value());

    struct Case {
        std::string Account;
        std::string Token;
    };
    // The first two cases are a known account with a wrong token and an unknown account with a
    // token that is valid for alice. The account variable is removed from the environment, so a
    // value set outside the test cannot take part.
    for (const auto& c : {Case{"alice", "wrong"}, Case{"nobody", "t-a"}, Case{"", ""}}) {
        ::unsetenv("PELLOWICK_STANDIN_ACCOUNT");
        auto player = world.Player(c.Account, c.Token);
        auto login = player->Kit.LoginAsync({});
        ASSERT_TRUE(world.Finished(login));
        // The exception is caught by hand to compare its code: each case must be refused with the
        // same authentication code.
        try {
            (void)login.Result();
            FAIL() << "signed in as '" << c.Account << "'";
        } catch (const KitError& error) {
            EXPECT_EQ(error.Code(), Online::Standin::StandinCode::Authentication) << c.Account;
        }
        // Without a session nothing in the battle service opens.
        EXPECT_THROW((void)Await(world, player->Kit.ConnectAsync()), KitError);
    }
}

// Alice has bob as a friend but not carol, so the public and the friends board must differ both in
// their entries and in their ranks.
TEST(StandinKit, FriendsAndTheFriendsBoardAreTheAccountsOwn) {
    Testing::StandinWorld world("standin-kit");
    struct Case {
        std::string Account;
        std::string Token;
        std::int64_t Score;
    };
    // Keeps all three players alive for the whole test. The reference taken in the loop is used
    // only within its own round, because a later insertion may move the vector's elements.
    std::vector<std::unique_ptr<Testing::StandinPlayer>> players;
    for (const auto& c : {Case{"alice", "t-a", 10}, Case{"bob", "t-b", 20}, Case{"carol", "t-c", 30}}) {
        auto& player = players.emplace_back(world.Player(c.Account, c.Token));
        (void)Await(world, player->Kit.LoginAsync({}));
        const auto submitted = Await(world, player->Kit.SubmitScoresAsync({{"days", c.Score}}));
        // One score was submitted, so one entry must come back; the next line relies on it.
        ASSERT_TRUE(submitted && submitted->size() == 1u);
        EXPECT_EQ(*(*submitted)[0].Score->Score, c.Score);
    }
    // Refers into the player object, which the vector holds by pointer.
    auto& alice = players[0]->Kit;
    // A lower score keeps the best one.
    EXPECT_EQ(*(*Await(world, alice.SubmitScoresAsync({{"days", 5}})))[0].Score->Score, 10);

    const auto friends = Await(world, alice.GetFriendPageAsync(""));
    ASSERT_TRUE(friends && friends->Entries && friends->Entries->size() == 1u);
    EXPECT_EQ((*friends->Entries)[0]->User->OpenId, StandinService::OpenIdOf("bob"));
    // No token for a further page means that the single friend is the whole list.
    EXPECT_FALSE(friends->NextPageToken.has_value());

    // Turns each score into "rank name score", such as "1 Carol 30", so that one comparison checks
    // order, rank and value together.
    auto ranked = [](const std::optional<KitScorePage>& page) {
        std::vector<std::string> lines;
        for (const auto& score : *page->Scores) {
            lines.push_back(std::to_string(*score->Rank) + " " + *score->Player->Name + " " +
                            std::to_string(*score->Score));
        }
        return lines;
    };
    EXPECT_EQ(ranked(Await(world, alice.LoadScoresAsync("days", "public", std::nullopt, std::nullopt))),
              (std::vector<std::string>{"1 Carol 30", "2 Bob 20", "3 Alice 10"}));
    // Ranks are counted anew among the friends: bob is second on the public board but first here,
    // and alice moves from 3 to 2.
    EXPECT_EQ(ranked(Await(world, alice.LoadScoresAsync("days", "friends", std::nullopt, std::nullopt))),
              (std::vector<std::string>{"1 Bob 20", "2 Alice 10"}));
    const auto mine = Await(world, alice.LoadMyScoreAsync("days", "public", std::nullopt));
    ASSERT_TRUE(mine);
    EXPECT_EQ(*mine->Rank, 3);
    // A page token that cannot be used must be refused with an error, not quietly answered with
    // the first page.
    auto badToken = alice.LoadScoresAsync("days", "public", std::string("x1"), std::nullopt);
    ASSERT_TRUE(world.Finished(badToken));
    EXPECT_THROW((void)badToken.Result(), KitError);
}

TEST(StandinKit, AGuestFindsTheRoomJoinsChatsAndItsLossReachesTheHost) {
    Testing::StandinWorld world("standin-kit");
    Seat host(world, "alice", "t-a");
    // The 2 comes back as the player's custom status just below, and "ready" reaches the guest
    // later as the player's properties.
    const auto created = Await(world, host.Player->Kit.CreateRoomAsync(Room("store"), KitPlayerConfig{2, "ready"}));
    ASSERT_TRUE(created && created->Players && created->Players->size() == 1);
    EXPECT_EQ(created->OwnerPlayerId, host.Id);
    EXPECT_EQ((*created->Players)[0]->CustomStatus, 2);

    // Twenty more rooms of the type and one of another fill more than a page.
    std::vector<std::unique_ptr<Online::Standin::StandinClient>> others;
    // The loop runs 21 times: rounds 0 to 19 create store rooms and round 20 the market room. With
    // the host's own that makes 21 store rooms. The clients are kept open because a closed
    // connection takes its player out of the room.
    for (int i = 0; i <= 20; ++i) {
        auto& other = others.emplace_back(std::make_unique<Online::Standin::StandinClient>(world.Daemon.Port));
        ASSERT_TRUE(other->Call("login", Object({Field("account", Text("carol")), Field("token", Text("t-c"))})).Ok);
        const auto type = i == 20 ? "market" : "store";
        ASSERT_TRUE(other->Call("room.create", Object({Field("type", Text(type)), Field("maxPlayers", Number(2))})).Ok);
    }

    Seat guest(world, "bob", "t-b");
    // Asks for 50 but gets 20, the most a page holds; the next offset is therefore 20 and not 50.
    const auto first = Await(world, guest.Player->Kit.GetRoomListAsync("store", 0, 50));
    ASSERT_TRUE(first && first->Rooms);
    EXPECT_EQ(first->Rooms->size(), 20u);
    EXPECT_TRUE(first->HasMore);
    EXPECT_EQ(first->NextOffset, 20);
    EXPECT_TRUE(std::ranges::all_of(*first->Rooms, [](const auto& r) { return r && r->RoomType == "store"; }));
    const auto& listed = *first->Rooms->front();
    EXPECT_EQ(*listed.RoomId, created->RoomId);  // oldest first
    EXPECT_EQ(listed.PlayerCount, 1);
    EXPECT_EQ(*listed.CustomProperties, "{\"day\":1}");
    // Going on from offset 20 leaves 21 - 20 = 1 store room, and the market room is counted on
    // neither page.
    const auto second = Await(world, guest.Player->Kit.GetRoomListAsync("store", first->NextOffset, 20));
    EXPECT_EQ(second->Rooms->size(), 1u);
    EXPECT_FALSE(second->HasMore);

    const auto joined = Await(world, guest.Player->Kit.JoinRoomAsync(created->RoomId, KitPlayerConfig{}));
    ASSERT_TRUE(joined && joined->Players);
    EXPECT_EQ(joined->Players->size(), 2u);
    EXPECT_TRUE(host.Record.Saw("entered " + guest.Id));

    // Sent without a recipient list, so it goes to the others in the room, here the host.
    Await(world, guest.Player->Kit.SendCustomMessageAsync("你好", 0, std::nullopt));
    EXPECT_TRUE(host.Record.Saw(guest.Id + ": 你好"));
    Await(world, host.Player->Kit.SendCustomMessageAsync("to bob", 1, std::vector<std::string>{guest.Id}));
    EXPECT_TRUE(guest.Record.Saw(host.Id + ": to bob"));
    // An empty recipient list reaches nobody, not everybody.
    Await(world, host.Player->Kit.SendCustomMessageAsync("to nobody", 1, std::vector<std::string>{}));
    // Sent after the message to nobody, so waiting for this change gives that message time to
    // arrive before the guest's lines are searched.
    Await(world, host.Player->Kit.UpdatePlayerStatusAsync(3));
    EXPECT_TRUE(guest.Record.Saw("status " + host.Id + " 3"));
    EXPECT_TRUE(guest.Record.Saw("properties " + host.Id + " ready"));  // kept from the room's creation
    // The search compares line endings because each recorded message starts with its sender's id.
    const auto lines = guest.Record.Lines();
    EXPECT_EQ(std::ranges::count_if(lines, [](const auto& l) { return l.ends_with("to nobody"); }), 0);

    // The guest's connection goes as a killed process's would.
    guest.Player->Kit.Close();
    // The host learns of the loss as a departure and remains the owner.
    EXPECT_TRUE(host.Record.Saw("left " + guest.Id + " owner " + host.Id));
    EXPECT_TRUE(guest.Record.Saw("disconnected"));
}

// Three players are needed: the owner, a member who tries to kick without being the owner, and a
// witness who must still be in the room afterwards.
TEST(StandinKit, TheOwnerKicksAGuestAndAnotherMemberCannot) {
    Testing::StandinWorld world("standin-kit");
    Seat host(world, "alice", "t-a");
    Seat guest(world, "bob", "t-b");
    Seat third(world, "carol", "t-c");
    // The id is copied out, because the room returned by Await lasts only until the end of this
    // statement.
    const auto room = Await(world, host.Player->Kit.CreateRoomAsync(Room("store"), KitPlayerConfig{}))->RoomId;
    (void)Await(world, guest.Player->Kit.JoinRoomAsync(room, KitPlayerConfig{}));
    (void)Await(world, third.Player->Kit.JoinRoomAsync(room, KitPlayerConfig{}));
    auto refused = guest.Player->Kit.KickPlayerAsync(third.Id);
    ASSERT_TRUE(world.Finished(refused));
    // The refusal comes from the kick itself, and the third player is still there to see the guest
    // go below.
    EXPECT_THROW(refused.Result(), KitError);
    Await(world, host.Player->Kit.KickPlayerAsync(guest.Id));
    // The kicked player is told of the kick directly, while the remaining member sees a departure
    // with the owner unchanged.
    EXPECT_TRUE(guest.Record.Saw("kicked " + guest.Id));
    EXPECT_TRUE(third.Record.Saw("left " + guest.Id + " owner " + host.Id));
    // Outside a room, the guest's next send is refused by the daemon.
    auto send = guest.Player->Kit.SendCustomMessageAsync("still here?", 0, std::nullopt);
    ASSERT_TRUE(world.Finished(send));
    EXPECT_THROW(send.Result(), KitError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Networking::Kit
