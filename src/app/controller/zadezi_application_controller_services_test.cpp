// The controller's analytics, leaderboards and gift codes against scripted services: the play time's flushes and
// the pause, the lobby snapshots' join-flow and transition events, the leaderboard service made once with the
// panel's loader and notice, the score submission's gate, a busy leaderboard never holding a room entry back, and
// gift codes redeemed in the lobby only.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/analytics/analytics_service.hpp"
#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/app_controller_services_fakes_for_tests.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/personal/storage/personal_store_fixtures_for_tests.hpp"
#include "features/rewarded_ads/integration/ad_reward_receipts.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using namespace Testing;

using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using App::Runtime::ZadEziLobbySnapshot;
using Foundation::Threading::FromResult;
using Foundation::Threading::Task;
using Leaderboards::BetaLeaderboardConfiguration;
using Leaderboards::LeaderboardPage;
using Networking::Kit::KitEventValue;
using Networking::ZadEzi::AnalyticsEvent;

// The fixed reference point for the times in these tests; the other timestamps are offsets from it
// or from the store cut-off, so no test depends on the real date.
constexpr std::int64_t SeasonOpens = BetaLeaderboardConfiguration::ReleaseOpensAtUnixMilliseconds;

// Runs a real controller against scripted services. The callbacks given to it capture the fixture
// and read its members when called, so a test changes the world by assigning to a member, with no
// further setup.
class ControllerServicesTest : public Engine::Testing::EngineTest {
protected:
    // Shared by the analytics service and the tests, so what was sent can still be read after the
    // controller is gone.
    std::shared_ptr<KeptEvents> _events = std::make_shared<KeptEvents>();
    std::shared_ptr<Analytics::AnalyticsService> _analytics =
        std::make_shared<Analytics::AnalyticsService>(_events, Analytics::AnalyticsProperties{},
                                                      [] { return SeasonOpens; }, nullptr);
    std::shared_ptr<Testing::AccountView> _view = std::make_shared<Testing::AccountView>();
    Services::ZadEziClientSettings _settings;
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    // The controller's RealTime clock, in seconds. It moves only when a test adds to it, which
    // makes durations exact.
    double _now = 100.0;
    // The wall clock in milliseconds, separate from _now. 86,400,000 ms is 24 hours, so tests
    // start one day into the season.
    std::int64_t _utc = SeasonOpens + 86'400'000;
    bool _network = true;
    std::vector<std::string> _tips, _guestStarts;
    int _boardsMade = 0;
    // Borrowed from the service handed to the controller. It dangles once the controller lets that
    // service go, so a test that closes the leaderboards must stop using it.
    ScriptedBoards* _boards = nullptr;
    std::vector<std::string> _panels;  // the notice each shown panel read
    ZadEziLeaderboardLoader _loader;
    // Empty means the controller is given a null snapshot.
    std::optional<ZadEziLobbySnapshot> _snapshot;
    std::optional<ZadEziRuntimeFacts> _runtime;
    bool _presented = false;
    // Stays empty unless a test sets it, and an empty id sends no join_flow event.
    std::string _joinAttempt;
    Slots::StoreSlotSelection _store;
    ScriptedStoreDay _storeDay;
    ScriptedGiftPanel* _settingsPanel = nullptr;
    std::unique_ptr<ZadEziApplicationController> _controller;

    void SetUp() override {
        EngineTest::SetUp();
        _settings.Leaderboard =
            BetaLeaderboardConfiguration(std::string(BetaLeaderboardConfiguration::CurrentPeriod), "daily-board",
                                         "total-board", SeasonOpens);
        _store.Owner = "open-1";
        _store.SaveId = "save-1";
        // 3,600,000 ms is one hour, so the default store is made one hour before the season opens.
        // Tests about the cut-off replace this value.
        _store.CreatedAtUnixMilliseconds = SeasonOpens - 3'600'000;
        Services::GameOnlineServicesParts parts;
        parts.Platform = std::make_shared<BoardPlatform>();
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        parts.Analytics = _analytics;
        // Counts each creation, which lets tests check that one service is shared, and keeps a
        // plain pointer before ownership passes to the controller.
        parts.CreateLeaderboards = [this]() -> std::unique_ptr<Leaderboards::IGameLeaderboardService> {
            ++_boardsMade;
            auto boards = std::make_unique<ScriptedBoards>();
            _boards = boards.get();
            return boards;
        };
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.ClientSettings = &_settings;
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.HasNetwork = [this] { return _network; };
        options.RealTime = [this] { return _now; };
        options.NotifyTip = [this](const std::string& text) { _tips.push_back(text); };
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        auto& operations = _controller->Operations();
        // Tied to _runtime, so the runtime handle and the runtime facts cannot disagree in a test.
        operations.HasRuntimeHandle = [this] { return _runtime.has_value(); };
        // Completes at once, so a join request can be checked straight after it is raised, without
        // stepping frames.
        operations.StartGuestLobby = [this](const std::string& room) {
            _guestStarts.push_back(room);
            return Foundation::Threading::CompletedTask();
        };
        auto& sources = _controller->ServiceSources();
        // Points into the optional, so assigning a new snapshot shows in the controller's next
        // call without replacing the callback.
        sources.LobbySnapshot = [this] { return _snapshot ? &*_snapshot : nullptr; };
        sources.AnalyticsJoinAttemptId = [this] { return _joinAttempt; };
        sources.RuntimeFacts = [this] { return _runtime; };
        sources.GameplayPresentationActive = [this] { return _presented; };
        sources.SelectedStore = [this] { return &_store; };
        sources.StoreDaySessions = [this] { return std::vector<IZadEziStoreDaySession*>{&_storeDay}; };
        sources.UtcNow = [this] { return _utc; };
        sources.SettingsPanel = [this] { return _settingsPanel; };
        // Reads the notice at once, as it stands when the panel is shown, and keeps the loader so
        // a test can run loads later under changed conditions.
        sources.ShowLeaderboardPanel = [this](ZadEziLeaderboardLoader loader, std::function<std::string()> notice) {
            _loader = std::move(loader);
            _panels.push_back(notice());
            return true;
        };
        // Comes after every operation and source is in place, so nothing the start does can meet
        // an unset callback.
        _controller->Start();
    }

    // The controller goes first, while the engine behind its runtime bridge and the fixture
    // members its callbacks capture still exist.
    void TearDown() override {
        _controller.reset();
        EngineTest::TearDown();
    }

    // The account factory must be in place before Login. The login needs several frames to finish,
    // hence the steps before the check. A failed ASSERT leaves just this helper, not the calling
    // test.
    void SignIn(std::shared_ptr<IZadEziPersonalAccount> personal = std::make_shared<Testing::ScriptedPersonal>()) {
        _controller->Operations().CreatePersonalAccount = [personal](const ZadEziLobbySnapshot&) { return personal; };
        _controller->Login();
        StepFrames(5);
        ASSERT_TRUE(_controller->AccountReady());
    }

    // The router is always Ready, so whether play time counts depends on the presentation and
    // pause flags. With a failure code, the snapshot also carries a RoomNotFound error holding
    // that code as its raw code.
    static ZadEziLobbySnapshot Snapshot(ZadEziLobbyFlowState flow, ZadEziLobbyRole role, int players = 1,
                                        std::optional<std::int32_t> failureCode = std::nullopt) {
        Runtime::ZadEziLobbySnapshotFields fields;
        fields.FlowState = flow;
        fields.Role = role;
        // The open id equals the default store's owner, so the signed-in account and the selected
        // store belong together.
        fields.Account.emplace("open-1", "union-1", "Alice", "");
        fields.RouterState = Networking::Multiplayer::NetworkSessionState::Ready;
        for (int i = 0; i < players; ++i) {
            fields.Players.emplace_back("player-" + std::to_string(i), "P", true, i == 0, i == 0, true);
        }
        if (failureCode) {
            fields.Error.emplace(Networking::ZadEzi::ZadEziFailureKind::RoomNotFound, "房间不存在", false,
                                 *failureCode, Networking::ZadEzi::ZadEziTransportOperation::JoinRoom);
        }
        return ZadEziLobbySnapshot(std::move(fields));
    }

    // Pumps first, so events tracked but not yet delivered are included. The result holds every
    // event of that name since the test began, so expected counts grow from call to call instead
    // of restarting.
    std::vector<AnalyticsEvent> Sent(const std::string& name) {
        _analytics->Pump(32);
        std::vector<AnalyticsEvent> found;
        std::copy_if(_events->Sent.begin(), _events->Sent.end(), std::back_inserter(found),
                     [&name](const AnalyticsEvent& event) { return event.Name == name; });
        return found;
    }

    static KitEventValue Property(const AnalyticsEvent& event, const std::string& name) {
        for (const auto& [key, value] : event.Properties) {
            if (key == name) return value;
        }
        // A non-fatal failure, since a fatal assertion cannot be used in a function that returns a
        // value. The placeholder lets the rest of the test go on.
        ADD_FAILURE() << event.Name << " has no " << name;
        return std::string("<missing>");
    }
    static std::string Text(const AnalyticsEvent& event, const std::string& name) {
        const auto value = Property(event, name);
        return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "<not text>";
    }
    // Whole numbers are read as 64-bit values here, although the controller gives counts and codes
    // as 32-bit ones. Other types give NaN, which equals nothing, so a comparison with it fails
    // instead of passing by accident.
    static double Number(const AnalyticsEvent& event, const std::string& name) {
        const auto value = Property(event, name);
        if (const auto* real = std::get_if<double>(&value)) return *real;
        if (const auto* whole = std::get_if<std::int64_t>(&value)) return static_cast<double>(*whole);
        return std::nan("");
    }
};

TEST_F(ControllerServicesTest, PlayTimeIsSentEveryMinuteOnPauseAndAtShutdown) {
    // Two players and a host runtime give the role and player_count expected below. The first tick
    // of 5.0 comes before the presentation is active and must add nothing.
    _snapshot = Snapshot(ZadEziLobbyFlowState::Gameplay, ZadEziLobbyRole::Host, 2);
    _runtime = ZadEziRuntimeFacts{true, true};
    // Only presented gameplay in a Ready room counts.
    _controller->TickAnalytics(5.0);
    _presented = true;
    // 119 frames of 0.5 make 59.5 seconds, still below the flush threshold. Had the earlier 5.0
    // counted, the event would already have gone out here.
    for (int i = 0; i < 119; ++i) _controller->TickAnalytics(0.5);
    EXPECT_TRUE(Sent("play_time").empty());
    _controller->TickAnalytics(2.0);  // counts one second
    auto played = Sent("play_time");
    ASSERT_EQ(played.size(), 1u);
    // 59.5 plus the capped second. All these values are exact in binary, so no rounding hides a
    // wrong sum.
    EXPECT_DOUBLE_EQ(Number(played[0], "duration_seconds"), 60.5);
    EXPECT_EQ(Text(played[0], "reason"), "interval");
    EXPECT_EQ(Text(played[0], "role"), "host");
    EXPECT_EQ(Number(played[0], "player_count"), 2);

    // Pausing twice sends one background event and flushes the play time once; paused time does not count.
    _controller->TickAnalytics(0.25);
    // The first call flushes the 0.25 left since the interval event; the second finds the state
    // unchanged and returns early.
    _controller->PauseAnalytics(true);
    _controller->PauseAnalytics(true);
    // If this paused second counted, the shutdown event below would report 1.123 instead of 0.123.
    _controller->TickAnalytics(1.0);
    // No lobby attempt was begun and _joinAttempt is empty, so just the paused part has text.
    EXPECT_EQ(_storeDay.Presence, "|paused|");
    played = Sent("play_time");
    ASSERT_EQ(played.size(), 2u);
    EXPECT_DOUBLE_EQ(Number(played[1], "duration_seconds"), 0.25);
    EXPECT_EQ(Text(played[1], "reason"), "background");
    EXPECT_EQ(Sent("app_background").size(), 1u);
    // Every resume tells the advert receipts; only a real change sends the foreground event.
    const auto foreground = Features::RewardedAds::Integration::AdRewardReceipts::ForegroundGeneration();
    _controller->PauseAnalytics(false);
    _controller->PauseAnalytics(false);
    // Two resumes notify twice, although the second changes nothing and sends no event.
    EXPECT_EQ(Features::RewardedAds::Integration::AdRewardReceipts::ForegroundGeneration(), foreground + 2);
    EXPECT_EQ(Sent("app_foreground").size(), 1u);

    // A guest's time, rounded to three decimals, goes out at disposal before "app_stopped".
    _runtime = ZadEziRuntimeFacts{false, true};
    // 0.1234567 seconds is 123.4567 milliseconds, which rounds to 123 and is sent as 0.123.
    _controller->TickAnalytics(0.1234567);
    _controller->Dispose();
    played = Sent("play_time");
    ASSERT_EQ(played.size(), 3u);
    EXPECT_DOUBLE_EQ(Number(played[2], "duration_seconds"), 0.123);
    EXPECT_EQ(Text(played[2], "reason"), "shutdown");
    EXPECT_EQ(Text(played[2], "role"), "guest");
    ASSERT_FALSE(_events->Sent.empty());
    EXPECT_EQ(_events->Sent.back().Name, "app_stopped");
    // The last play time must be flushed while the analytics service still accepts events, so it
    // sits directly before the final one.
    EXPECT_EQ(_events->Sent[_events->Sent.size() - 2].Name, "play_time");
}

TEST_F(ControllerServicesTest, LobbySnapshotsSendTheJoinFlowAndEachTransitionOnce) {
    const std::array<std::uint8_t, 32> key{7};
    _controller->ServiceSources().AnalyticsKey = std::make_shared<Analytics::AnalyticsAccountKey>(key);
    // A null snapshot must be accepted and leave no trace: the first transition below still starts
    // from "none".
    _controller->ObserveLobbyAnalytics(nullptr);
    // Sets FlowAt to 100.0 and creates the room session id that every later event in this test is
    // checked against.
    _controller->BeginAnalyticsAttempt(ZadEziLobbyRole::Guest, "direct");
    const std::string room = _controller->AnalyticsRoomSession();
    EXPECT_EQ(room.size(), 32u);
    const auto attempts = Sent("lobby_attempt");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(Text(attempts[0], "role"), "guest");
    EXPECT_EQ(Text(attempts[0], "entry"), "direct");
    EXPECT_EQ(Text(attempts[0], "room_session_id"), room);

    const auto connecting = Snapshot(ZadEziLobbyFlowState::Connecting, ZadEziLobbyRole::Guest);
    _joinAttempt = "join-1";
    _controller->ObserveLobbyAnalytics(&connecting);
    // The expected id is computed from the same key, display name and open id, so a change in any
    // of these inputs to the controller's call shows here.
    EXPECT_EQ(_analytics->UserId(), Analytics::AnalyticsAccountKey(key).AccountKey("ZadEzi", "open-1"));
    // Time passes without a change of state, so the start of the Connecting stage must stay at
    // 100.0.
    _now += 1.5;
    _controller->ObserveLobbyAnalytics(&connecting);  // nothing changed
    _joinAttempt = "join-2";
    // Adds a join_flow event but no transition, because the flow state is still Connecting.
    _controller->ObserveLobbyAnalytics(&connecting);  // a new join attempt in the same state
    _now += 0.25;
    const auto failed = Snapshot(ZadEziLobbyFlowState::Failed, ZadEziLobbyRole::Guest, 1, 24);
    _controller->ObserveLobbyAnalytics(&failed);
    // Runtime references cleared: the next snapshot starts from "none" again.
    _controller->ClearAnalyticsFlow();
    _controller->ObserveLobbyAnalytics(&failed);

    const auto joins = Sent("join_flow");
    // The three are join-1 in Connecting, join-2 in Connecting and join-2 in Failed. The
    // observation after the clear adds none, since attempt and stage are the same as before.
    ASSERT_EQ(joins.size(), 3u);
    EXPECT_EQ(Number(joins[0], "event_version"), 2);
    EXPECT_EQ(Text(joins[1], "join_attempt_id"), "join-2");
    EXPECT_EQ(Text(joins[1], "stage"), "Connecting");
    EXPECT_EQ(Text(joins[2], "stage"), "Failed");
    EXPECT_EQ(Text(joins[2], "failure_kind"), "RoomNotFound");
    EXPECT_EQ(Number(joins[2], "raw_code"), 24);
    const auto transitions = Sent("lobby_transition");
    // Five snapshots were observed, but two of them repeated the Connecting state. The third
    // transition exists because the flow was cleared in between.
    ASSERT_EQ(transitions.size(), 3u);
    struct Expected {
        const char* Previous;
        const char* Stage;
        const char* Failure;
    };
    const std::vector<Expected> expected = {
        {"none", "Connecting", "none"}, {"Connecting", "Failed", "RoomNotFound"}, {"none", "Failed", "RoomNotFound"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(transitions[i], "previous_stage"), expected[i].Previous);
        EXPECT_EQ(Text(transitions[i], "stage"), expected[i].Stage);
        EXPECT_EQ(Text(transitions[i], "failure_kind"), expected[i].Failure);
        EXPECT_EQ(Text(transitions[i], "role"), "guest");
        EXPECT_EQ(Text(transitions[i], "room_session_id"), room);
        EXPECT_EQ(Number(transitions[i], "player_count"), 1);
    }
    // 1.5 plus 0.25 seconds in Connecting. The repeated snapshots in between must not have
    // restarted the measurement.
    EXPECT_DOUBLE_EQ(Number(transitions[1], "duration_seconds"), 1.75);
}

TEST_F(ControllerServicesTest, TheLeaderboardServiceIsMadeOnceAndThePanelReadsItsNotice) {
    // Signed out or offline: only the tip, and the loader refuses.
    _controller->ShowLeaderboards();
    EXPECT_EQ(_tips, std::vector<std::string>{ZadEziApplicationController::LeaderboardNeedsNetworkText});
    auto refused = _controller->LoadLeaderboardAsync(false, false, std::nullopt, std::nullopt, {});
    // The refusal is a finished result with an error text, not an exception, so the panel can show
    // it at once.
    ASSERT_TRUE(refused.IsCompletedSuccessfully());
    EXPECT_EQ(refused.Result().Error, ZadEziApplicationController::LeaderboardNeedsNetworkText);
    SignIn();
    // Signed in but without network: the second condition is tested alone, and the tip count rises
    // from one to two.
    _network = false;
    _controller->ShowLeaderboards();
    EXPECT_EQ(_tips.size(), 2u);
    EXPECT_TRUE(_panels.empty());
    // The refusals must come before the service is created, not after.
    EXPECT_EQ(_boardsMade, 0);
    _network = true;

    // Before the season opens, a host's store made before the cut-off reads the old-store line.
    _utc = SeasonOpens - 1000;
    _runtime = ZadEziRuntimeFacts{true, true};
    _snapshot = Snapshot(ZadEziLobbyFlowState::InRoom, ZadEziLobbyRole::Host);
    // One millisecond before the cut-off, the nearest value that counts as old.
    _store.CreatedAtUnixMilliseconds = BetaLeaderboardConfiguration::EligibleStoresCreatedAtUnixMilliseconds - 1;
    _controller->ShowLeaderboards();
    ASSERT_EQ(_panels.size(), 1u);
    EXPECT_EQ(_panels[0], _settings.Leaderboard.Notice(&_store, _utc));
    EXPECT_NE(_panels[0].find(BetaLeaderboardConfiguration::OldStoreMessage), std::string::npos);
    _snapshot = Snapshot(ZadEziLobbyFlowState::InRoom, ZadEziLobbyRole::Guest);
    // For a guest the notice is built without a store, although _store is still selected: the
    // room's store is not the guest's.
    EXPECT_EQ(_controller->LeaderboardNotice(), _settings.Leaderboard.Notice(nullptr, _utc));

    // The panel's loads share one service; without a runtime the board may sign in.
    ASSERT_TRUE(_loader);
    // Asks for the total board while a runtime exists; the second load, after the runtime is
    // dropped, asks for the daily one. The recorded loads below show both choices reached the
    // service in order.
    auto page = _loader(true, false, std::nullopt, std::nullopt, {});
    _runtime.reset();
    auto second = _loader(false, true, std::string("next"), std::nullopt, {});
    EXPECT_TRUE(page.IsCompletedSuccessfully() && second.IsCompletedSuccessfully());
    // Asking for the service again after two loads must return the existing one, so the creation
    // count stays at one.
    EXPECT_TRUE(_controller->EnsureLeaderboards());
    EXPECT_EQ(_boardsMade, 1);
    ASSERT_NE(_boards, nullptr);
    EXPECT_EQ(_boards->Loads, (std::vector<std::string>{"total-board", "daily-board+login"}));

    struct Refusal {
        const char* Name;
        bool Transition;
        bool Unavailable;
        const char* Error;
    };
    const std::vector<Refusal> refusals = {
        {"during a transition", true, false, ZadEziApplicationController::SessionSwitchingText},
        {"no boards this season", false, true, ZadEziApplicationController::LeaderboardUnavailableText},
    };
    for (const Refusal& row : refusals) {
        SCOPED_TRACE(row.Name);
        // A copy, not a reference, because the second row overwrites the settings. They are put
        // back at the end of each pass so the rows stay independent.
        const auto season = _settings.Leaderboard;
        if (row.Unavailable) _settings.Leaderboard = BetaLeaderboardConfiguration();
        _controller->SetTransitionInProgress(row.Transition);
        auto load = _controller->LoadLeaderboardAsync(false, false, std::nullopt, std::nullopt, {});
        ASSERT_TRUE(load.IsCompletedSuccessfully());
        EXPECT_EQ(load.Result().Error, row.Error);
        _controller->SetTransitionInProgress(false);
        _settings.Leaderboard = season;
    }
    // Still the two loads from before: a refused request must not reach the service.
    EXPECT_EQ(_boards->Loads.size(), 2u);
    // Closing the panel (as a sign-out does) disposes the service and lets it go.
    const auto disposed = _boards->Disposed;
    _controller->CloseLeaderboards();
    // The service is gone after the close, so the plain pointer is dropped. The disposed flag was
    // copied out beforehand for the same reason.
    _boards = nullptr;
    EXPECT_TRUE(*disposed);
    EXPECT_EQ(_controller->LeaderboardService(), nullptr);
}

// Moves from guest to host with an old store to host with an eligible one, changing one condition
// at a time so each refusal has a single cause.
TEST_F(ControllerServicesTest, OnlyAReadyHostWithAnEligibleStoreSchedulesItsScores) {
    SignIn();
    _storeDay.Record = ZadEziStoreRevenue{3, 120'000, 300'000};
    _runtime = ZadEziRuntimeFacts{true, true};
    // A guest resets the submission every frame and never schedules one.
    _snapshot = Snapshot(ZadEziLobbyFlowState::Gameplay, ZadEziLobbyRole::Guest);
    for (int i = 0; i < 3; ++i) _controller->TickLeaderboards(0.1);
    // NaN stands for no attempt scheduled. It is unequal even to itself, so it has to be tested
    // with isnan.
    EXPECT_TRUE(std::isnan(_controller->ScoreSubmission().NextAttempt()));
    // A host whose store was made before the cut-off never submits either.
    _snapshot = Snapshot(ZadEziLobbyFlowState::Gameplay, ZadEziLobbyRole::Host);
    _store.CreatedAtUnixMilliseconds = BetaLeaderboardConfiguration::EligibleStoresCreatedAtUnixMilliseconds - 1;
    _controller->TickLeaderboards(0.1);
    EXPECT_TRUE(std::isnan(_controller->ScoreSubmission().NextAttempt()));
    // An ineligible player must not even cause the leaderboard service to be created.
    EXPECT_EQ(_boardsMade, 0);
    // An eligible store in a Ready room: the first attempt is scheduled.
    _store.CreatedAtUnixMilliseconds = BetaLeaderboardConfiguration::EligibleStoresCreatedAtUnixMilliseconds + 1;
    _controller->TickLeaderboards(0.1);
    // The store is now one millisecond past the cut-off, two milliseconds from the refused value,
    // so the boundary itself decides the outcome.
    EXPECT_FALSE(std::isnan(_controller->ScoreSubmission().NextAttempt()));
    EXPECT_EQ(_boardsMade, 1);
}

TEST_F(ControllerServicesTest, ABusyLeaderboardNeverHoldsARoomEntryBack) {
    SignIn();
    // Creates the service first, so that _boards is set and can be made busy before the tick.
    ASSERT_TRUE(_controller->EnsureLeaderboards());
    _boards->Busy = true;
    _controller->TickLeaderboards(0.1);
    _view->Events().JoinRequested.Raise("12345");
    // Checked directly after the event, with no frame stepped: the entry must start within the
    // raise itself instead of waiting for the leaderboard.
    EXPECT_EQ(_guestStarts, std::vector<std::string>{"12345"});
    // Neither the controller nor the lobby view may tell the player to wait.
    EXPECT_TRUE(_tips.empty());
    EXPECT_TRUE(_view->Tips.empty());
}

TEST_F(ControllerServicesTest, GiftCodesAreRedeemedInTheLobbyOnly) {
    Persistence::Testing::ScratchDirectory directory;
    auto service = std::make_shared<Features::Personal::Sync::PersonalProgressService>(
        Features::Personal::Testing::OpenStore(directory.Path(), Persistence::Testing::RandomProtection()), nullptr,
        [] { return 0.0; });
    int submitted = 0;
    // Takes the progress service by reference, so that service must live at least as long as this
    // one.
    auto gifts = std::make_shared<Features::Personal::Sync::AccountGiftService>(
        *service, [] { return std::string("client-1"); },
        [&submitted](const std::string&) {
            ++submitted;
            // Each redemption fails on purpose. The counter has already gone up by then, so the
            // test measures whether a code was submitted, not whether it succeeded.
            return Task<std::string>::FromException(std::runtime_error("offline"));
        },
        [] { return true; }, "gift-key", [] { return std::int64_t{1'800'000'000}; });
    SignIn(std::make_shared<ZadEziPersonalProgressAccount>(service, gifts));
    ScriptedGiftPanel panel;
    // Points to a local panel, which is another reason the controller must be destroyed before
    // this test returns.
    _settingsPanel = &panel;

    // In the lobby the settings panel is bound and shown, at most every half second.
    _controller->TickLeaderboards(0.1);
    // _now has not moved since the first tick, so the panel must not be presented a second time.
    _controller->TickLeaderboards(0.1);
    EXPECT_EQ(panel.Presented, 1);
    EXPECT_TRUE(_controller->GiftLobbyActive());
    panel.Requested.Raise("SPRING");
    EXPECT_EQ(submitted, 1);
    _network = false;
    // An offline code gives the tip and is not submitted; the later checks that submitted is still
    // 1 would catch it otherwise.
    panel.Requested.Raise("SUMMER");
    EXPECT_EQ(_tips, std::vector<std::string>{ZadEziApplicationController::GiftNeedsNetworkText});
    _network = true;

    // In a room or in the store nothing is redeemed, and the panel is let go.
    struct Case {
        const char* Name;
        bool InRoom;
        bool Presented;
    };
    // Each case sets one of the two conditions, so each must be enough alone to end the lobby
    // state.
    for (const Case& row : {Case{"in a room", true, false}, Case{"in the store", false, true}}) {
        SCOPED_TRACE(row.Name);
        service->SetInRoom(row.InRoom);
        _presented = row.Presented;
        // One second passes the half-second limit, so the next tick really looks at the panel
        // again.
        _now += 1.0;
        _controller->TickLeaderboards(0.1);
        EXPECT_FALSE(_controller->GiftLobbyActive());
        EXPECT_FALSE(panel.Requested.HasSubscribers());
        // Called directly, not through the panel, so the method's own check is tested and not just
        // the missing subscription.
        _controller->RedeemAccountGift("AUTUMN");
        EXPECT_EQ(submitted, 1);
    }
    // Back in the lobby the panel is bound again.
    service->SetInRoom(false);
    _presented = false;
    _now += 1.0;
    _controller->TickLeaderboards(0.1);
    // Exactly one: binding again after two releases must not leave an older handler behind, which
    // would redeem a code twice.
    EXPECT_EQ(panel.Requested.SubscriberCount(), 1u);
    EXPECT_EQ(panel.Presented, 2);
    // Locals are destroyed before TearDown runs, so without this the controller would outlive the
    // panel, the services and the directory it still uses.
    _controller.reset();  // before the personal file's directory goes
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
