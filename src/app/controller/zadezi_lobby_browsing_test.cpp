// The play-mode choice and the directory requests over a scripted controller and clock.

#include "app/controller/zadezi_lobby_browsing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::App::Controller {
namespace {

using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Runtime::ZadEziLobbyFlowState;

// Fills every field but the id and the name with fixed values, so a test tells a cached record
// from a fetched one by the name that ends up in the log.
Networking::ZadEzi::ZadEziAccountInfo Account(const std::string& openId, const std::string& name) {
    return Networking::ZadEzi::ZadEziAccountInfo(openId, "", name, {"bob"}, "");
}

// The platform's friends: a cached record maybe, and a fetch answered by the test (at once by default).
class ScriptedFriends final : public Networking::Platform::IOnlineFriendsDirectory {
public:
    // Borrowed from the owning host, which sets it in its constructor. GetFriendsAsync writes
    // through it without a null check.
    std::vector<std::string>* Log = nullptr;
    std::optional<Networking::ZadEzi::ZadEziAccountInfo> Cached;
    // While true, a fetch stays pending until the test completes Fetch with a result or an
    // exception.
    bool Hold = false;
    std::optional<TaskCompletionSource<Networking::ZadEzi::ZadEziAccountInfo>> Fetch;

    Task<Networking::ZadEzi::ZadEziAccountInfo> GetFriendsAsync(const std::string& accountId) override {
        Log->push_back("fetch:" + accountId);
        // Each call replaces the previous source, so a test can complete just the newest fetch.
        Fetch.emplace();
        auto task = Fetch->GetTask();
        if (!Hold) Fetch->SetResult(Account(accountId, "fetched"));
        return task;
    }
    // Leaves no log entry, so a cache read shows up through the account entry that follows it.
    std::optional<Networking::ZadEzi::ZadEziAccountInfo> ReadFriendsCache(const std::string&) const override {
        return Cached;
    }
    // Silent too: the "invalidate-friends" entry comes from the host's
    // InvalidateFriendsDirectoryCache.
    void InvalidateFriends() override {}
};

// The controller as the browsing operations see it; writes down what it is asked.
class ScriptedBrowsingHost final : public IZadEziBrowsingHost {
public:
    // The defaults describe a host that blocks nothing and has no lobby running yet; each test
    // flips just the flags it is about.
    bool Disposed = false, Closing = false, Transition = false, AccountReady = true, Network = true;
    bool Presenting = true, RuntimeRunning = false, ChoosingStore = false, FriendsSupported = true;
    bool CacheFresh = false, BrowserVisible = true, EditingAddress = false;
    // Stays set over several requests, for listings and joins alike, until a test resets it.
    std::optional<std::string> Refusal;  // the module's answer to the next directory request
    GameSessionMode Mode = GameSessionMode::Multiplayer;
    std::optional<ZadEziLobbyFlowState> Flow;
    std::vector<std::string> Log;
    // Replaced by each internal leave and completed by the test, which can so check the log
    // between the leave and the steps that wait for it.
    std::optional<TaskCompletionSource<void>> Leave;
    ScriptedFriends Friends;
    bool HasFriendsDirectory = true;
    int Handle = 0;
    // The handle's address plus a generation number: a test raises the generation alone to stand
    // for a new lobby at the same address.
    ZadEziLobbyIdentity Lobby{&Handle, 1};

    // One shared log keeps the order between friends fetches and host calls visible. The pointer
    // aims into this very object, so a host has to stay where it was built.
    ScriptedBrowsingHost() { Friends.Log = &Log; }

    bool IsDisposed() const override { return Disposed; }
    bool IsClosing() const override { return Closing; }
    bool IsTransitionInProgress() const override { return Transition; }
    bool IsAccountReady() const override { return AccountReady; }
    bool HasNetwork() const override { return Network; }
    bool CanPresent() const override { return Presenting; }
    bool HasRuntime() const override { return RuntimeRunning; }
    GameSessionMode SessionMode() const override { return Mode; }
    void SetSessionMode(GameSessionMode mode) override { Mode = mode; }
    bool IsChoosingStore() const override { return ChoosingStore; }
    void ClearChoosingStore() override { ChoosingStore = false; }
    void ClearRequestedFriendsRoom() override {}
    std::optional<ZadEziLobbyFlowState> LobbyFlowState() const override { return Flow; }
    // A quick match is logged as "match" whatever nextPage says. The entry is written before
    // Refusal is looked at, so refused requests appear in the log as well, and reason is touched
    // on a refusal alone.
    bool RefreshDirectory(bool nextPage, bool quickMatch, std::string& reason) override {
        Log.push_back(std::string(quickMatch ? "match" : nextPage ? "next-page" : "first-page"));
        if (!Refusal) return true;
        reason = *Refusal;
        return false;
    }
    bool JoinFromDirectory(const std::string& roomId, std::string& reason) override {
        Log.push_back("join:" + roomId);
        if (!Refusal) return true;
        reason = *Refusal;
        return false;
    }
    void CancelQuickMatch() override { Log.push_back("cancel-match"); }
    // Logs the attempt either way; the return value tells the caller whether the cached list is
    // fresh enough to skip a page request.
    bool RestoreDirectoryCache() override {
        Log.push_back("restore");
        return CacheFresh;
    }
    void SetFriendsDirectoryFlags(bool friends) override { Log.push_back(friends ? "flags:friends" : "flags:public"); }
    bool SupportsFriendsDirectory() const override { return FriendsSupported; }
    std::string FriendsUnavailableMessage() const override { return "没有好友功能"; }
    Networking::Platform::IOnlineFriendsDirectory* FriendsDirectoryService() const override {
        // The method is const but hands out a mutable service, hence the cast; the hosts in these
        // tests are themselves non-const objects.
        return HasFriendsDirectory ? const_cast<ScriptedFriends*>(&Friends) : nullptr;
    }
    std::string AccountOpenId() const override { return "alice"; }
    ZadEziLobbyIdentity CurrentLobby() const override { return Lobby; }
    void SetDirectoryAccount(const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& account) override {
        Log.push_back("account:" + (account ? account->DisplayName() : std::string("none")));
    }
    void MarkDirectoryReady() override { Log.push_back("directory-ready"); }
    void InvalidateFriendsDirectoryCache() override { Log.push_back("invalidate-friends"); }
    void LogWarning(const std::string& line) override { Log.push_back(line); }
    void SetDirectoryRefreshing(bool refreshing) override { Log.push_back(refreshing ? "refreshing" : "refreshed"); }
    void SetDirectoryRefreshError(const std::string& message) override { Log.push_back("refresh-error:" + message); }
    void ClearViewDirectoryAccount() override { Log.push_back("view-account:none"); }
    void RenderLobbySnapshot() override { Log.push_back("render"); }
    void RenderDirectory() override { Log.push_back("render-directory"); }
    void SetDirectoryMode(bool friends) override { Log.push_back(friends ? "view:friends" : "view:public"); }
    void ShowRoomBrowser(bool local) override { Log.push_back(local ? "browser:local" : "browser:online"); }
    void ShowLanding(const std::string& message) override { Log.push_back("landing:" + message); }
    bool IsRoomBrowserVisible() const override { return BrowserVisible; }
    bool IsEditingHostAddress() const override { return EditingAddress; }
    void ShowTransientError(const std::string& message) override { Log.push_back("error:" + message); }
    void NotifyInvite(const std::string& message) override { Log.push_back("notice:" + message); }
    // Completes at once and leaves the host in the state of a running, browsing lobby, so the next
    // browse request finds a runtime to reuse.
    Task<void> StartBrowsingLobbyAsync() override {
        Log.push_back("start-browsing");
        Flow = ZadEziLobbyFlowState::Browsing;
        RuntimeRunning = true;
        return Foundation::Threading::CompletedTask();
    }
    // Leaves RuntimeRunning as it is. A test that needs the runtime gone clears the flag itself
    // before completing Leave.
    Task<void> LeaveSessionInternalAsync(bool showLanding) override {
        Log.push_back(showLanding ? "leave+landing" : "leave");
        Leave.emplace();
        return Leave->GetTask();
    }
    // Has its own entry, so a leave asked of the host this way is not mistaken for the awaited
    // internal one.
    void LeaveSession() override { Log.push_back("leave-request"); }
    void TrackStartup(Task<void>) override {}
};

// Declaration order matters: _browsing keeps using _host and reads _now through its clock, so both
// are built before it and destroyed after it.
class BrowsingTest : public ::testing::Test {
protected:
    double _now = 10.0;
    ScriptedBrowsingHost _host;
    // The clock captures this and reads _now on each call, so a test moves time simply by changing
    // the field.
    ZadEziLobbyBrowsing _browsing{_host, [this] { return _now; }};

    // Empties the log while returning it, so each check sees just the entries since the previous
    // one.
    std::vector<std::string> TakeLog() { return std::exchange(_host.Log, {}); }
    // For checks where the number of calls matters and their exact order does not.
    static int Count(const std::vector<std::string>& log, const std::string& entry) {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }
};

TEST_F(BrowsingTest, OnlyTheOnlineModeCanBeChosen) {
    // True asks for the local network. The request is dropped: nothing is logged and the mode
    // stays as it was.
    _browsing.SelectMultiplayerMode(true);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(_host.Mode, GameSessionMode::Multiplayer);

    // From a running store: leave it without the landing page, then browse.
    _host.RuntimeRunning = true;
    _host.ChoosingStore = true;
    // Starts from another mode, so the later check proves that the switch to Multiplayer really
    // happened.
    _host.Mode = GameSessionMode::SinglePlayer;
    _browsing.SelectMultiplayerMode(false);
    // Neither the browser nor the new lobby appears before the old session has finished leaving.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"leave"});
    // Cleared before Leave completes, because the steps waiting for the leave have to find no
    // runtime. They have run by the time SetResult returns, which the next check relies on.
    _host.RuntimeRunning = false;
    _host.Leave->SetResult();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"browser:online", "view:public", "start-browsing"}));
    EXPECT_EQ(_host.Mode, GameSessionMode::Multiplayer);
    EXPECT_FALSE(_host.ChoosingStore);
    // The clock stands at 10.0 and the refresh interval is five seconds, so the next local refresh
    // is due at 10 + 5 = 15.
    EXPECT_EQ(_browsing.NextLanRefresh(), 15.0);

    // Without network nothing starts.
    ScriptedBrowsingHost offline;
    offline.Network = false;
    // Declared after its host, so it is destroyed before the host it refers to.
    ZadEziLobbyBrowsing browsing(offline, [] { return 0.0; });
    browsing.SelectMultiplayerMode(false);
    // The browser page still opens, followed by the notice; the missing "start-browsing" is the
    // point of the check.
    EXPECT_EQ(offline.Log, (std::vector<std::string>{"browser:online", "notice:多人游戏需要联网。"}));
    offline.Log.clear();
    browsing.BrowseRooms();
    EXPECT_EQ(offline.Log, std::vector<std::string>{"notice:多人游戏需要联网。"});
}

TEST_F(BrowsingTest, DirectoryModesQuickMatchAndCancel) {
    _browsing.BrowseRooms();
    // With no runtime yet, browsing starts a lobby and sends no page request of its own.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"view:public", "start-browsing"}));

    _browsing.ChangeDirectory(false);
    EXPECT_TRUE(TakeLog().empty()) << "already public";
    // Holding the fetch lets the second request arrive while the first is still pending. The third
    // comes after the answer, when the friends mode is already in force, and must not fetch again
    // either.
    _host.Friends.Hold = true;
    _browsing.ChangeDirectory(true);
    _browsing.ChangeDirectory(true);
    _host.Friends.Fetch->SetResult(Account("alice", "fetched"));
    _browsing.ChangeDirectory(true);
    EXPECT_EQ(Count(TakeLog(), "fetch:alice"), 1) << "one refresh for three requests";
    _host.Friends.Hold = false;
    _browsing.QuickMatch();
    EXPECT_TRUE(TakeLog().empty()) << "no quick match among friends";
    // A fresh cache would normally spare the page request, as the BrowseRooms checks further down
    // show; here it must not.
    _host.CacheFresh = true;
    _browsing.RefreshRooms(false);
    const auto forced = TakeLog();
    EXPECT_EQ(Count(forced, "fetch:alice"), 1);
    EXPECT_EQ(Count(forced, "first-page"), 1) << "a forced refresh lists even with a fresh cache";
    _host.CacheFresh = false;
    // Asking for the next page continues the current listing, so the friends are not fetched again
    // even in friends mode.
    _browsing.RefreshRooms(true);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"next-page"});

    // Holds for the three requests that follow: the listing, the quick match and the join each
    // have to show the same reason.
    _host.Refusal = "目录忙";
    _browsing.ChangeDirectory(false);
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"flags:public", "view:public", "restore", "first-page", "error:目录忙"}));
    // Allowed again, since the directory went back to public just above.
    _browsing.QuickMatch();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"match", "error:目录忙"}));
    _browsing.JoinListedRoom("room-3");
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"join:room-3", "error:目录忙"}));
    // The request itself still goes out; it is just the message that is held back.
    _host.Presenting = false;
    _browsing.QuickMatch();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"match"}) << "refusals are shown only when presenting";
    _host.Presenting = true;
    _host.Refusal.reset();

    // The flow state decides what cancelling means: while rooms are loading it stops the match,
    // while merely browsing it asks to leave the session.
    _host.Flow = ZadEziLobbyFlowState::LoadingRooms;
    _browsing.CancelMatch();
    _host.Flow = ZadEziLobbyFlowState::Browsing;
    _browsing.CancelMatch();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"cancel-match", "leave-request"}));

    // A later browse request reuses the browsing runtime; a fresh cache needs no page.
    _browsing.SetDirectoryHome(true);
    _host.CacheFresh = true;
    _browsing.BrowseRooms();
    // The runtime left by the first BrowseRooms is still there, so the page is rendered again
    // instead of a lobby being started.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"render", "restore"}));
    // Browsing the rooms also takes the player off the directory's home page.
    EXPECT_FALSE(_browsing.DirectoryHome());
    _host.CacheFresh = false;
    _browsing.BrowseRooms();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"render", "restore", "first-page"}));

    _host.FriendsSupported = false;
    _browsing.ChangeDirectory(true);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"error:没有好友功能"});
    _host.Mode = GameSessionMode::LocalMultiplayer;
    // Support is switched back on, so the silence below can come from the local network mode
    // alone.
    _host.FriendsSupported = true;
    _browsing.ChangeDirectory(true);
    EXPECT_TRUE(TakeLog().empty()) << "no directory modes on the local network";
}

TEST_F(BrowsingTest, AFriendsRefreshReadsTheCacheThenTheFetchAndDropsALateAnswer) {
    _host.Flow = ZadEziLobbyFlowState::Browsing;
    // The names "cached" and "fetched" mark the two sources, so the log shows which record was
    // applied when.
    _host.Friends.Cached = Account("alice", "cached");
    _host.Friends.Hold = true;
    _browsing.ChangeDirectory(true);
    // The cached account and the restored list are on screen before the fetch goes out, so the
    // player has something to look at while it is pending.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"refreshing", "flags:friends", "view:friends", "account:cached",
                                                   "restore", "fetch:alice"}));
    EXPECT_TRUE(_browsing.IsPreparingFriends());
    _host.Friends.Fetch->SetResult(Account("alice", "fetched"));
    // The fetched account is set before the first page is requested, and the refresh indicator is
    // cleared last.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"account:fetched", "directory-ready", "flags:friends",
                                                   "view:friends", "first-page", "refreshed"}));
    EXPECT_FALSE(_browsing.IsPreparingFriends());

    // Another lobby started meanwhile (same handle, a new generation): only the indicator is cleared.
    _browsing.RefreshRooms(false);
    TakeLog();
    // Going from generation 1 to 2 changes the identity although the handle is equal. The answer
    // must then bring neither an account nor a page request into the new lobby, yet the indicator
    // must not stay on.
    _host.Lobby.Generation = 2;
    _host.Friends.Fetch->SetResult(Account("alice", "fetched"));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"refreshed"});

    // A failure shows under the list; a missing authorisation drops the account and browses again.
    _browsing.RefreshRooms(false);
    TakeLog();
    _host.Friends.Fetch->SetException(std::make_exception_ptr(std::runtime_error("friends")));
    // The log gets the exception's type, not its text "friends", while the player sees a fixed
    // message.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"[LobbyDirectory] Friends refresh failed: std::runtime_error",
                                                   "refresh-error:刷新失败，请重试。", "refreshed"}));
    _browsing.RefreshRooms(false);
    TakeLog();
    _host.Friends.Fetch->SetException(
        std::make_exception_ptr(Networking::Platform::FriendsAuthorizationRequiredException()));
    // Here the indicator goes off first, and the account is dropped from both the directory and
    // the view before the leave starts. No warning or error text appears, as this is not treated
    // as a failure.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"refreshed", "account:none", "invalidate-friends",
                                                   "view-account:none", "leave"}));
    _host.Leave->SetResult();
    // The restarted lobby keeps the friends view the player was in.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"view:friends", "start-browsing"}));
    // Refused again by the refresh the new lobby starts itself: a failure, not another restart; the player's
    // next refresh may restart it again.
    auto automatic = _browsing.RefreshFriendsDirectoryAsync(true, true);
    // The same exception as above now meets a refresh flagged as automatic by its second argument.
    // Without that difference, a lasting refusal would restart the lobby over and over.
    _host.Friends.Fetch->SetException(
        std::make_exception_ptr(Networking::Platform::FriendsAuthorizationRequiredException()));
    // The refusal is handled inside the refresh, so the task itself does not fail.
    EXPECT_TRUE(automatic.IsCompletedSuccessfully());
    const auto refused = TakeLog();
    EXPECT_EQ(Count(refused, "leave"), 0);
    EXPECT_EQ(Count(refused, "refresh-error:刷新失败，请重试。"), 1);
    _browsing.RefreshRooms(false);
    _host.Friends.Fetch->SetException(
        std::make_exception_ptr(Networking::Platform::FriendsAuthorizationRequiredException()));
    EXPECT_EQ(Count(TakeLog(), "leave"), 1);
    _host.Leave->SetResult();
    TakeLog();

    // A platform without a friends directory restarts the browsing lobby in the mode asked for.
    _host.HasFriendsDirectory = false;
    _host.Friends.Hold = false;
    auto restart = _browsing.RefreshFriendsDirectoryAsync(true, false);
    _host.Leave->SetResult();
    EXPECT_TRUE(restart.IsCompletedSuccessfully());
    // No "fetch" entry: without the service there is nobody to ask, and the first argument picks
    // the friends view for the new lobby.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"leave", "view:friends", "start-browsing"}));
}

TEST_F(BrowsingTest, TheLocalNetworkDirectoryRefreshesEveryFiveSecondsWhileShown) {
    _host.Mode = GameSessionMode::LocalMultiplayer;
    _host.Flow = ZadEziLobbyFlowState::Browsing;
    // The first tick refreshes at once and sets the next one for 10 + 5 = 15.
    _browsing.TickLanDirectory();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"first-page"});
    // 10 + 4.9 = 14.9 is still too early; the further 0.1 below reaches 15, and reaching the due
    // time is enough.
    _now += 4.9;
    _browsing.TickLanDirectory();
    EXPECT_TRUE(TakeLog().empty());
    _now += 0.1;
    // Presenting is true, so an error would be shown if this path reported refusals. A periodic
    // refresh keeps quiet instead.
    _host.Refusal = "忙";
    _browsing.TickLanDirectory();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"first-page"}) << "a refusal is ignored";

    struct Case {
        const char* Name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*Arrange)(ScriptedBrowsingHost&);
    };
    const Case cases[] = {
        {"typing a host address", [](ScriptedBrowsingHost& host) { host.EditingAddress = true; }},
        {"browser hidden", [](ScriptedBrowsingHost& host) { host.BrowserVisible = false; }},
        {"choosing a store", [](ScriptedBrowsingHost& host) { host.ChoosingStore = true; }},
        {"online", [](ScriptedBrowsingHost& host) { host.Mode = GameSessionMode::Multiplayer; }},
        {"not browsing", [](ScriptedBrowsingHost& host) { host.Flow = ZadEziLobbyFlowState::InRoom; }},
        {"in transition", [](ScriptedBrowsingHost& host) { host.Transition = true; }},
    };
    for (const Case& row : cases) {
        ScriptedBrowsingHost host;
        // Every row starts from the setup that refreshed above and changes one thing, so each
        // condition is shown to stop the refresh by itself.
        host.Mode = GameSessionMode::LocalMultiplayer;
        host.Flow = ZadEziLobbyFlowState::Browsing;
        row.Arrange(host);
        // A new object is due on its first tick, so a silent log is down to the row's condition
        // and not to the clock.
        ZadEziLobbyBrowsing browsing(host, [] { return 100.0; });
        browsing.TickLanDirectory();
        EXPECT_TRUE(host.Log.empty()) << row.Name;
    }
}

TEST_F(BrowsingTest, JoinTextsAndTheLocalNetworkCompatibility) {
    std::string roomId;
    // With true, for the local network, the host address and port serve as the room id unchanged.
    EXPECT_TRUE(ZadEziLobbyBrowsing::TryResolveJoinText("192.168.1.20:47741", true, roomId));
    EXPECT_EQ(roomId, "192.168.1.20:47741");
    EXPECT_FALSE(ZadEziLobbyBrowsing::TryResolveJoinText("not an address", true, roomId));
    // roomId still held the address from the call before, so this proves that a failed parse
    // clears the output.
    EXPECT_TRUE(roomId.empty());
    // Online, the surrounding spaces are trimmed and the rest is taken as the room id.
    EXPECT_TRUE(ZadEziLobbyBrowsing::TryResolveJoinText(" 4000 ", false, roomId));
    EXPECT_EQ(roomId, "4000");
    // An address is no room id online, even though the local network accepts one.
    EXPECT_FALSE(ZadEziLobbyBrowsing::TryResolveJoinText("192.168.1.20", false, roomId));

    auto options =
        ::Quorvane::Pellowick::Runtime::RuntimeLaunchOptions::CreateHost("host", "instance", "1.4.2", "7", "abc\"def");
    // A JSON array of strings: a fixed first entry, then the last three values given to
    // CreateHost. The quote in abc"def comes out escaped, so such a value cannot break the array.
    EXPECT_EQ(ZadEziLobbyBrowsing::LanCompatibility(options), R"(["64","1.4.2","7","abc\"def"])");

    // Back from the browser: leave without the landing page, then the landing page without a message.
    _host.RuntimeRunning = true;
    _browsing.BackFromMultiplayerBrowser();
    // As in the mode test, the runtime has to be gone before the steps after the leave run.
    _host.RuntimeRunning = false;
    _host.Leave->SetResult();
    // "landing:" with nothing behind it is the landing page with an empty message.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"leave", "landing:"}));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
