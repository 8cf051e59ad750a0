// The controller's account over the platform stand-in (a child process on 127.0.0.1): a sign-in whose log-in the
// stand-in never answers ends with its text, and a play-time restriction the stand-in pushes after a sign-in
// shows its message on the landing page.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "online/kit_standin/standin_kit_detail.hpp"
#include "online/kit_standin/standin_kit_world_for_tests.hpp"
#include "online/standin/standin_client.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "standin_service.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// Records the landing texts, tips and the sign-in button.
class StandinAccountView final : public IZadEziLobbyView {
public:
    std::vector<std::string> Landings, Tips;
    bool SignedIn = false;
    void ShowLanding(const std::string& error) override { Landings.push_back(error); }
    void SetBusy(bool, const std::string&) override {}
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    // Keeps the latest readiness only and drops the busy flag, so a test has to wait until the
    // flow has settled before reading it.
    void SetSignInState(bool ready, bool) override { SignedIn = ready; }
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    void ShowTransientError(const std::string& text) override { Tips.push_back(text); }
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

class StandinAccountTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the bridge and the dispatcher scope below both use
        // the engine.
        EngineTest::SetUp();
        _bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        // The lobby's presses and the ingress run on the main thread's dispatcher, as inside a frame.
        _mainThread.emplace(_engine.Dispatcher());
    }
    void TearDown() override {
        // The controller goes first, while the dispatcher scope and the bridge it was given still
        // exist. Left to the destructors the order would differ, since `_mainThread` is declared
        // after `_controller` and would be destroyed before it.
        _controller.reset();
        _mainThread.reset();
        // Looks the bridge up again and does not use `_bridge`, so a bridge that is already gone
        // is simply skipped.
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
        // The stand-in's state folder goes with the test (its daemon ended with the test's body).
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so leftover files do
        // not fail the test.
        std::filesystem::remove_all(_state, ignored);
    }

    void Start(int port) {
        _settings.ClientId = "client";
        _settings.ClientToken = "token";
        Services::GameOnlinePlatformEnvironment environment;
        environment.PersistentDataDirectory = _state / "persistent";
        environment.Dispatcher = &_engine.Dispatcher();
        // The port is captured by value because it is a parameter of Start. The kit signs in as
        // "alice", the account the tests below refer to.
        environment.ConnectKit = [port] {
            return Services::ConnectStandinKit(Networking::Kit::StandinKitOptions{port, "alice", "t-a"});
        };
        environment.Warn = [](const std::string&) {};
        ZadEziApplicationControllerOptions options;
        // The bridge and both settings go in as raw pointers to objects that outlive the
        // controller: the settings are members of the fixture, and the bridge is destroyed only
        // after the controller in TearDown.
        options.RuntimeBridge = _bridge;
        options.ClientSettings = &_settings;
        options.RuntimeSettings = &_runtimeSettings;
        options.Online = std::make_shared<Services::GameOnlineServices>(
            Services::GameOnlinePlatformFactory::Create(&_settings, &_runtimeSettings, environment));
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        // Kept well under the 15 seconds Until waits by default, so a hung log-in is ended by the
        // controller's own timeout before the test gives up.
        options.AccountPreparationTimeoutSeconds = 3.0;
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        _controller->Start();
    }
    // Frames of 0.1 s of engine time, each with the ingress, a few wall-clock milliseconds apart.
    bool Until(const std::function<bool()>& done, double wallSeconds = 15.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            // The ingress runs before the frame, so whatever it brings in is there for that same
            // frame. The condition is checked after the frame, so one frame passes even if it
            // already held.
            _controller->TransportIngress();
            StepFrames(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last check after the deadline, for a condition that became true during the final
        // sleep.
        return done();
    }

    std::filesystem::path _state = Networking::Kit::Testing::StandinState("app-controller-account");
    // The fixture shares ownership of the view, so its records can be read whatever the controller
    // does with its own reference.
    std::shared_ptr<StandinAccountView> _view = std::make_shared<StandinAccountView>();
    Services::ZadEziClientSettings _settings;
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    Pellowick::Runtime::GameRuntimeBehaviour* _bridge = nullptr;
    std::unique_ptr<ZadEziApplicationController> _controller;
    std::optional<Foundation::Threading::Dispatcher::Scope> _mainThread;
};

// The daemon hangs on "login", so waiting for LoginBusy to fall shows that the timeout releases
// the sign-in. The user gets exactly one tip, while the journal's last line names the stage and
// the reason.
TEST_F(StandinAccountTest, ALogInTheStandinNeverAnswersEndsTheSignInWithItsText) {
    Online::Standin::Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, _state, {"--hang", "login"});
    Start(daemon.Port);
    _controller->Login();
    ASSERT_TRUE(Until([&] { return !_controller->LoginBusy(); }));
    EXPECT_FALSE(_controller->AccountReady());
    EXPECT_EQ(_view->Tips, std::vector<std::string>{ZadEziApplicationController::LoginUnfinishedText});
    EXPECT_FALSE(_view->SignedIn);
    ASSERT_FALSE(_journal.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the line is searched separately below.
    EXPECT_EQ(_journal.back().rfind("[AccountPreparation] stage=authentication failed=", 0), 0u) << _journal.back();
    EXPECT_NE(_journal.back().find("The account preparation did not finish."), std::string::npos) << _journal.back();
}

// Signs in fully first, because the restriction has to end a session that already exists.
// AccountReady is asserted before the push, so a failed sign-in is not mistaken for an ended one.
TEST_F(StandinAccountTest, ARestrictionTheStandinPushesEndsTheSignedInSessionWithItsMessage) {
    Online::Standin::Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, _state);
    Start(daemon.Port);
    _controller->Login();
    ASSERT_TRUE(Until([&] { return !_controller->LoginBusy(); }));
    ASSERT_TRUE(_controller->AccountReady()) << (_journal.empty() ? "" : _journal.back());

    Online::Standin::StandinClient admin(daemon.Port);
    using namespace Networking::Kit::StandinDetail;
    // The admin connection signs in as a second account, carol, and pushes the code for alice, the
    // account the controller uses. The controller's own connection therefore plays no part in
    // sending it.
    ASSERT_TRUE(admin.Call("login", Object({Field("account", Text("carol")), Field("token", Text("t-c"))})).Ok);
    const auto pushed =
        admin.Call("admin.compliance", Object({Field("account", Text("alice")), Field("code", Number(1050))}));
    ASSERT_TRUE(pushed.Ok);
    // The push arrives from another process, so frames are stepped until the message is the latest
    // landing text. The emptiness check must come first, as back() on an empty vector is
    // undefined.
    ASSERT_TRUE(Until([&] { return !_view->Landings.empty() && _view->Landings.back() == "今日可玩时长已用完。"; }));
    EXPECT_FALSE(_controller->AccountReady());
    // The landing text can appear before the ending has finished, so the sign-in button is checked
    // only once PlayAccessEnding is false.
    ASSERT_TRUE(Until([&] { return !_controller->PlayAccessEnding(); }));
    EXPECT_FALSE(_view->SignedIn);
}

TEST_F(StandinAccountTest, TheStandinsFriendsAreTheAccountsFriendsDirectoryAndASignOutDropsThem) {
    Online::Standin::Testing::StandinProcess daemon(PWK_PLATFORM_STANDIN_EXECUTABLE, _state);
    Start(daemon.Port);
    _controller->Login();
    ASSERT_TRUE(Until([&] { return !_controller->LoginBusy(); }));
    ASSERT_TRUE(_controller->AccountReady()) << (_journal.empty() ? "" : _journal.back());
    ASSERT_TRUE(_controller->Platform()->Capabilities().SupportsFriendsDirectory);
    // The directory is a separate interface of the platform object, reached by a cast that gives
    // null if the platform does not implement it. The assertion below stops the test before such a
    // pointer is used.
    auto* friends = dynamic_cast<Networking::Platform::IOnlineFriendsDirectory*>(_controller->Platform().get());
    ASSERT_NE(friends, nullptr);
    // Copied into a string of its own because the id is needed again after the log-out, when the
    // prepared account may no longer be there to ask.
    const std::string openId = _controller->PreparedAccount().Account()->OpenId();

    auto fetch = friends->GetFriendsAsync(openId);
    ASSERT_TRUE(Until([&] { return fetch.IsCompleted(); }));
    // A failed or cancelled fetch also counts as completed, so success is asserted before Result
    // is read.
    ASSERT_TRUE(fetch.IsCompletedSuccessfully());
    EXPECT_TRUE(fetch.Result().HasFriend(Online::Standin::StandinService::OpenIdOf("bob")));
    EXPECT_FALSE(fetch.Result().HasFriend(Online::Standin::StandinService::OpenIdOf("carol")));
    // The cache is read after the fetch and again after the log-out with the same id, so the
    // log-out is what accounts for the difference.
    EXPECT_TRUE(friends->ReadFriendsCache(openId).has_value());

    auto logout = _controller->LogoutAsync();
    ASSERT_TRUE(Until([&] { return logout.IsCompleted(); }));
    EXPECT_FALSE(friends->ReadFriendsCache(openId).has_value()) << "signing out drops the friends record";
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
