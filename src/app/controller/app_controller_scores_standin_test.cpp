// A host's day scores over the platform stand-in (a child process on 127.0.0.1), with the packaged client's
// season: the controller sends the store's best day and total revenue to the release boards once the first delay
// has passed, the leaderboard panel's pages show them with the player's name, and a grown total is sent again at
// the next attempt; with no boards named the season stays closed and nothing is sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/app_controller_services_fakes_for_tests.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using Leaderboards::BetaLeaderboardConfiguration;
using Online::Standin::StandinService;

constexpr std::int64_t SeasonOpens = BetaLeaderboardConfiguration::ReleaseOpensAtUnixMilliseconds;

class ScoresView final : public IZadEziLobbyView {
public:
    void ShowLanding(const std::string&) override {}
    void SetBusy(bool, const std::string&) override {}
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    void SetSignInState(bool, bool) override {}
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    void ShowTransientError(const std::string&) override {}
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

class ScoresOverTheStandinTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        _mainThread.emplace(_engine.Dispatcher());
    }
    void TearDown() override {
        _controller.reset();
        _mainThread.reset();
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
        std::error_code ignored;
        std::filesystem::remove_all(_state, ignored);
    }

    // A signed-in controller whose lobby hosts a ready room on a store of this season that has ended a day.
    void HostTheStore(int port) {
        _settings.ClientId = "client";
        _settings.ClientToken = "token";
        Services::GameOnlinePlatformEnvironment environment;
        environment.PersistentDataDirectory = _state / "persistent";
        environment.Dispatcher = &_engine.Dispatcher();
        environment.ConnectKit = [port] {
            return Services::ConnectStandinKit(Networking::Kit::StandinKitOptions{port, "alice", "t-a"});
        };
        environment.Warn = [](const std::string&) {};
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = _bridge;
        options.ClientSettings = &_settings;
        options.RuntimeSettings = &_runtimeSettings;
        options.Online = std::make_shared<Services::GameOnlineServices>(
            Services::GameOnlinePlatformFactory::Create(&_settings, &_runtimeSettings, environment));
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.ScoreSubmissionClock = _clock;
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        _controller->Start();
        _controller->Login();
        ASSERT_TRUE(Until([&] { return !_controller->LoginBusy(); }));
        ASSERT_TRUE(_controller->AccountReady()) << (_journal.empty() ? "" : _journal.back());

        Runtime::ZadEziLobbySnapshotFields fields;
        fields.FlowState = Runtime::ZadEziLobbyFlowState::Gameplay;
        fields.Role = Runtime::ZadEziLobbyRole::Host;
        fields.Account.emplace(StandinService::OpenIdOf("alice"), "union-a", "Alice", "");
        fields.RouterState = Networking::Multiplayer::NetworkSessionState::Ready;
        _snapshot.emplace(std::move(fields));
        _store.Owner = StandinService::OpenIdOf("alice");
        _store.SaveId = "save-1";
        _store.CreatedAtUnixMilliseconds = SeasonOpens + 3'600'000;
        auto& sources = _controller->ServiceSources();
        sources.LobbySnapshot = [this] { return &*_snapshot; };
        sources.RuntimeFacts = [] { return std::optional<ZadEziRuntimeFacts>(ZadEziRuntimeFacts{true, true}); };
        sources.SelectedStore = [this] { return &_store; };
        sources.StoreDaySessions = [this] { return std::vector<IZadEziStoreDaySession*>{&_storeDay}; };
        sources.UtcNow = [] { return SeasonOpens + 86'400'000; };
        sources.ShowLeaderboardPanel = [this](ZadEziLeaderboardLoader loader, std::function<std::string()>) {
            _loader = std::move(loader);
            return true;
        };
    }

    // Frames of the controller's lobby work, each a few wall-clock milliseconds apart.
    bool Until(const std::function<bool()>& done, double wallSeconds = 15.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            _controller->TransportIngress();
            StepFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // `seconds` of play, a second a frame, the submission's clock with it.
    void Play(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            _clock->Advance(1.0);
            _controller->TickLeaderboards(1.0);
            _controller->TransportIngress();
            StepFrames(1);
        }
    }
    bool SubmissionEnded() {
        return Until([&] {
            _controller->TickLeaderboards(0.0);
            return _controller->ScoreSubmission().Pending().IsCompleted();
        });
    }
    // The score the panel's page of one board shows for Alice; none when she is not on it.
    std::optional<std::int64_t> BoardScore(bool total) {
        _loader = nullptr;
        _controller->ShowLeaderboards();
        if (!_loader) {
            ADD_FAILURE() << "the leaderboard panel did not open";
            return std::nullopt;
        }
        auto page = _loader(total, false, std::nullopt, std::nullopt, {});
        if (!Until([&] { return page.IsCompleted(); }) || !page.IsCompletedSuccessfully()) {
            ADD_FAILURE() << "the board's page did not load";
            return std::nullopt;
        }
        if (page.Result().Error) {
            ADD_FAILURE() << *page.Result().Error;
            return std::nullopt;
        }
        for (const auto& entry : page.Result().Entries) {
            if (entry.Name == "Alice") return entry.Score;
        }
        return std::nullopt;
    }

    std::filesystem::path _state = Networking::Kit::Testing::StandinState("app-controller-scores");
    std::shared_ptr<ScoresView> _view = std::make_shared<ScoresView>();
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> _clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    Services::ZadEziClientSettings _settings;
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    Pellowick::Runtime::GameRuntimeBehaviour* _bridge = nullptr;
    std::optional<Runtime::ZadEziLobbySnapshot> _snapshot;
    Slots::StoreSlotSelection _store;
    Testing::ScriptedStoreDay _storeDay;
    ZadEziLeaderboardLoader _loader;
    std::unique_ptr<ZadEziApplicationController> _controller;
    std::optional<Foundation::Threading::Dispatcher::Scope> _mainThread;
};

TEST_F(ScoresOverTheStandinTest, ADaysScoresReachTheReleaseBoardsAndTheirPanelAndAGrownTotalFollows) {
    Online::Standin::Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, _state);
    _settings.Leaderboard = Services::ZadEziClientSettings::ReleaseLeaderboard();
    HostTheStore(daemon.Port);
    // Before the first day ends there is nothing to send.
    Play(200);
    EXPECT_TRUE(std::isnan(_controller->ScoreSubmission().NextAttempt()));

    _storeDay.Record = ZadEziStoreRevenue{1, 15'050, 15'050};
    Play(59);  // the first attempt waits at least 60 s
    ASSERT_TRUE(SubmissionEnded());
    EXPECT_TRUE(_controller->ScoreSubmission().Receipts().empty());
    Play(122);
    ASSERT_TRUE(SubmissionEnded());
    ASSERT_EQ(_controller->ScoreSubmission().Receipts().size(), 1u)
        << "failures " << _controller->ScoreSubmission().Failures();
    EXPECT_EQ(BoardScore(false), std::optional<std::int64_t>(150));
    EXPECT_EQ(BoardScore(true), std::optional<std::int64_t>(150));

    // The second day adds to the total; the best day stays; sent at the next attempt, 600 to 900 s later.
    _storeDay.Record = ZadEziStoreRevenue{2, 15'050, 27'599};
    // The stand-in answers in real time while the test's clock runs a second a frame, so a slow answer to the
    // first attempt moves the next one later on this clock: played until it is in, at most 1,200 s.
    const auto secondDaySent = [&] {
        const auto& receipts = _controller->ScoreSubmission().Receipts();
        return std::any_of(receipts.begin(), receipts.end(), [](const auto& r) { return r.Total == 275; });
    };
    for (int second = 0; second < 1200 && !secondDaySent(); ++second) {
        Play(1);
        if (!_controller->ScoreSubmission().Pending().IsCompleted()) {
            ASSERT_TRUE(SubmissionEnded());
        }
    }
    ASSERT_TRUE(secondDaySent()) << "failures " << _controller->ScoreSubmission().Failures();
    EXPECT_EQ(BoardScore(false), std::optional<std::int64_t>(150));
    EXPECT_EQ(BoardScore(true), std::optional<std::int64_t>(275));
}

TEST_F(ScoresOverTheStandinTest, WithoutTheSeasonsBoardsTheLeaderboardsStayClosedAndNothingIsSent) {
    Online::Standin::Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, _state);
    HostTheStore(daemon.Port);
    _storeDay.Record = ZadEziStoreRevenue{1, 15'050, 15'050};
    Play(400);
    EXPECT_TRUE(std::isnan(_controller->ScoreSubmission().NextAttempt()));
    EXPECT_TRUE(_controller->ScoreSubmission().Receipts().empty());
    _controller->ShowLeaderboards();
    ASSERT_TRUE(_loader);
    auto page = _loader(true, false, std::nullopt, std::nullopt, {});
    ASSERT_TRUE(Until([&] { return page.IsCompleted(); }));
    EXPECT_EQ(page.Result().Error, std::optional<std::string>(BetaLeaderboardConfiguration::UnavailableMessage));
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
