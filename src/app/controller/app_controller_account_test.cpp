// The controller's account against scripted services: the sign-in outcomes with their texts (and the two waits
// on a platform that never answers), the personal save question, the sign-out forgetting the account, and the
// play-time restriction in the lobby and in a running store; each account's own personal file, released at sign-out;
// the account's folder held by the signed-in controller alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/controller/app_controller_account_fakes_for_tests.hpp"
#include "app/controller/app_controller_services_fakes_for_tests.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "core/runtime/compositions/runtime_composition_factory.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/personal/gifts/local_gift_service.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// A sign-in whose platform never answers is abandoned at its bound and stays suspended on that platform, as an
// abandoned wait does: the leak checker is told to pass over what such a sign-in holds.
#if defined(__SANITIZE_ADDRESS__)
using NeverAnsweredSignIn = __lsan::ScopedDisabler;
#else
struct NeverAnsweredSignIn {
    NeverAnsweredSignIn() {}  // user-provided: a scope of its own, not an unused variable
};
#endif

using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using namespace Testing;

class AccountControllerTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<AccountPlatform> _platform = std::make_shared<AccountPlatform>();
    std::shared_ptr<AccountLogout> _logout = std::make_shared<AccountLogout>();
    std::shared_ptr<AccountView> _view = std::make_shared<AccountView>();
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    Pellowick::Runtime::GameRuntimeBehaviour* _bridge = nullptr;
    bool _network = true;
    bool _updateCheckHangs = false;
    TaskCompletionSource<void> _updateCheck;

    void SetUp() override {
        EngineTest::SetUp();
        _bridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
    }
    void TearDown() override {
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(_engine)) {
            bridge->Object().DestroyImmediate();
        }
    }

    // The room composition and the data folder the next Make gives the controller (none: none).
    std::shared_ptr<IZadEziRoomComposition> _composition;
    std::filesystem::path _dataRoot;
    // The platform's gift-code transport, the installation's settings and the real-time clock the next Make gives
    // (none: none, the process environment, a steady clock).
    std::function<Task<std::string>(const std::string&)> _redeemGift;
    Features::Personal::Gifts::GiftKeySettings::Environment _settings;
    std::function<double()> _realTime;

    std::unique_ptr<ZadEziApplicationController> Make(bool withAccount = true) {
        Services::GameOnlineServicesParts parts;
        parts.Platform = _platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        parts.PlayAccess = _platform;
        if (withAccount) parts.Account = _logout;
        if (_redeemGift) {
            parts.GiftClientId = [] { return std::string("client-1"); };
            parts.RedeemGift = _redeemGift;
        }
        if (_updateCheckHangs) {
            parts.CheckStartupUpdate = [this](Foundation::Threading::CancellationToken) {
                return _updateCheck.GetTask();
            };
        }
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = _bridge;
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.HasNetwork = [this] { return _network; };
        options.RoomComposition = _composition;
        options.Stores.PersistentDataDirectory = _dataRoot;
        options.SettingsEnvironment = _settings;
        if (_realTime) options.RealTime = _realTime;
        auto controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        controller->Start();
        _view->Shown.clear();
        return controller;
    }
    // Frames of 0.1 s with the restriction capture each frame, as the ingress runs it.
    void Frames(ZadEziApplicationController& controller, int count) {
        for (int i = 0; i < count; ++i) {
            controller.TransportIngress();
            StepFrames(1);
        }
    }
    bool Logged(const std::string& start) const {
        return std::any_of(_journal.begin(), _journal.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    }
};

TEST_F(AccountControllerTest, EachSignInOutcomeShowsItsTextAndLeavesTheButtonReady) {
    struct Case {
        const char* Name;
        LoginScript Login;
        bool Network;
        bool UpdateCheckHangs;
        bool PersonalFails;
        const char* Tip;       // none: signed in
        const char* Stage;
    };
    const std::vector<Case> cases = {
        {"signed in", LoginScript::Answer, true, false, false, nullptr, nullptr},
        {"no network", LoginScript::Answer, false, false, false, ZadEziApplicationController::LoginNeedsNetworkText,
         "network"},
        {"log-in refused", LoginScript::Fail, true, false, false, ZadEziApplicationController::LoginUnfinishedText,
         "authentication"},
        {"log-in never answers", LoginScript::Never, true, false, false,
         ZadEziApplicationController::LoginUnfinishedText, "authentication"},
        {"update check never answers", LoginScript::Answer, true, true, false,
         ZadEziApplicationController::LoginUnfinishedText, "network"},
        {"personal progress fails", LoginScript::Answer, true, false, true,
         ZadEziApplicationController::PersonalPreparationFailedText, "personal-progress"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        _journal.clear();
        _platform->Login = row.Login;
        _network = row.Network;
        _updateCheckHangs = row.UpdateCheckHangs;
        auto controller = Make();
        auto personal = std::make_shared<ScriptedPersonal>();
        personal->FailPreparation = row.PersonalFails;
        controller->Operations().CreatePersonalAccount = [&](const Runtime::ZadEziLobbySnapshot& snapshot) {
            EXPECT_EQ(snapshot.Account()->OpenId(), "open-1");
            EXPECT_EQ(snapshot.LocalPlayerId(), "player-1");
            EXPECT_EQ(snapshot.SessionState(), Networking::ZadEzi::ZadEziTransportState::Authenticated);
            return personal;
        };
        {
            NeverAnsweredSignIn unanswered;
            controller->Login();
        }
        const bool waits = row.Login == LoginScript::Never || row.UpdateCheckHangs;
        EXPECT_EQ(controller->LoginBusy(), waits);
        EXPECT_EQ(controller->IsTransitionInProgress(), waits);
        if (waits) controller->Login();  // refused while one runs
        StepFrames(310);                 // past the 30 s bound
        EXPECT_FALSE(controller->LoginBusy());
        EXPECT_TRUE(controller->StartupTask().IsCompletedSuccessfully());
        EXPECT_EQ(controller->AccountReady(), row.Tip == nullptr);
        if (row.Tip == nullptr) {
            EXPECT_TRUE(_view->Tips.empty());
            EXPECT_TRUE(_view->Saw("directory:open-1"));
            EXPECT_EQ(_view->Shown.back(), "sign-in:ready");
        } else {
            ASSERT_FALSE(_view->Tips.empty());
            EXPECT_EQ(_view->Tips.back(), row.Tip);
            EXPECT_EQ(_view->Shown.back(), "sign-in:out");
            EXPECT_TRUE(Logged(std::string("[AccountPreparation] stage=") + row.Stage))
                << (_journal.empty() ? "" : _journal.back());
        }
        EXPECT_EQ(std::count(_view->Shown.begin(), _view->Shown.end(), "sign-in:out+busy"), 1);
        _view->Tips.clear();
    }

    // A controller destroyed while its sign-in waits: the bound's end later finds it gone and touches nothing.
    _platform->Login = LoginScript::Never;
    _network = true;
    _updateCheckHangs = false;
    auto gone = Make();
    {
        NeverAnsweredSignIn unanswered;
        gone->Login();
    }
    gone.reset();
    _view->Shown.clear();
    StepFrames(310);
    EXPECT_TRUE(_view->Shown.empty());
}

TEST_F(AccountControllerTest, APersonalConflictAsksAgainUntilSettledAndDismissingLeavesTheAccountUnready) {
    auto controller = Make();
    auto personal = std::make_shared<ScriptedPersonal>();
    personal->Conflicts = {true, true, false};
    controller->Operations().CreatePersonalAccount = [&](const Runtime::ZadEziLobbySnapshot&) { return personal; };
    controller->Login();
    StepFrames(2);
    ASSERT_TRUE(_view->Saw("personal:conflict"));
    _view->Events().PersonalSaveChoiceRequested.Raise(std::nullopt);  // dismissed
    StepFrames(2);
    EXPECT_FALSE(controller->LoginBusy());
    EXPECT_FALSE(controller->AccountReady());
    EXPECT_TRUE(personal->Settled.empty());

    // Again: the same personal progress (same account, player and generation) is asked about again.
    _view->Shown.clear();
    controller->Login();
    StepFrames(2);
    ASSERT_TRUE(_view->Saw("personal:conflict"));
    _view->Events().PersonalSaveChoiceRequested.Raise(true);
    StepFrames(2);
    // The settlement left a second conflict: the dialog again.
    EXPECT_EQ(std::count(_view->Shown.begin(), _view->Shown.end(), "personal:conflict"), 2);
    _view->Events().PersonalSaveChoiceRequested.Raise(false);
    StepFrames(2);
    EXPECT_EQ(personal->Settled, (std::vector<bool>{true, false}));
    EXPECT_TRUE(controller->AccountReady());
    EXPECT_EQ(_view->Shown.back(), "sign-in:ready");
}

TEST_F(AccountControllerTest, SignOutForgetsTheAccountAndItsWaitsAreBounded) {
    // Without account log-out on the platform: the tip, nothing else.
    _platform->SupportsLogout = false;
    {
        auto controller = Make();
        EXPECT_FALSE(controller->CanLogout());
        EXPECT_TRUE(controller->LogoutAsync().IsCompletedSuccessfully());
        EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziApplicationController::LogoutUnsupportedText}));
    }
    _platform->SupportsLogout = true;
    _view->Tips.clear();

    auto controller = Make();
    auto personal = std::make_shared<ScriptedPersonal>();
    controller->Operations().CreatePersonalAccount = [&](const Runtime::ZadEziLobbySnapshot&) { return personal; };
    int forgotten = 0;
    controller->Operations().ForgetAccountState = [&] { ++forgotten; };
    controller->Login();
    StepFrames(2);
    ASSERT_TRUE(controller->AccountReady());

    // The store task never ends: after 25 s the sign-out gives up before the platform log-out.
    TaskCompletionSource<void> storeWork;
    controller->Operations().StoreWork = [&] { return storeWork.GetTask(); };
    auto stuck = controller->LogoutAsync();
    EXPECT_TRUE(controller->LoggingOut());
    EXPECT_TRUE(controller->IsTransitionInProgress());
    EXPECT_EQ(_view->Shown.back(), std::string("busy:") + ZadEziApplicationController::LoggingOutText);
    StepFrames(260);
    ASSERT_TRUE(stuck.IsCompletedSuccessfully());
    EXPECT_EQ(_view->Tips.back(), ZadEziApplicationController::LogoutUnfinishedText);
    EXPECT_TRUE(Logged("[ZadEziAccount] Logout failed: "));
    EXPECT_EQ(_logout->Calls, 0);
    EXPECT_TRUE(controller->AccountReady());
    EXPECT_EQ(_view->Shown.back(), "free:");
    controller->Operations().StoreWork = nullptr;

    // A room that could not be left stops it before any account state is touched.
    bool roomLeft = false;
    controller->Operations().HasRuntimeHandle = [&] { return !roomLeft; };
    auto blocked = controller->LogoutAsync();
    ASSERT_TRUE(blocked.IsCompletedSuccessfully());
    EXPECT_TRUE(controller->AccountReady());
    EXPECT_EQ(_view->Tips.back(), ZadEziApplicationController::LogoutUnfinishedText);
    roomLeft = true;

    // The sign-out proper; a second request gets the running one.
    _view->Tips.clear();
    auto running = controller->LogoutAsync();
    EXPECT_TRUE(running.IsCompletedSuccessfully());
    EXPECT_EQ(_logout->Calls, 1);
    EXPECT_EQ(controller->PersonalAccount(), nullptr);
    EXPECT_TRUE(personal->Disposed);
    EXPECT_FALSE(controller->PreparedAccount().IsReady());
    EXPECT_FALSE(controller->AccountReady());
    EXPECT_EQ(forgotten, 1);
    EXPECT_TRUE(_view->Saw("directory:none"));
    EXPECT_EQ(_view->Tips, (std::vector<std::string>{ZadEziApplicationController::LoggedOutText}));

    // A platform log-out that never answers ends after 30 s; the account is already forgotten.
    controller->Login();
    StepFrames(2);
    ASSERT_TRUE(controller->AccountReady());
    _logout->Never = true;
    auto hanging = controller->LogoutAsync();
    StepFrames(2);
    EXPECT_EQ(controller->LogoutAsync().IsCompleted(), false);  // the same running sign-out
    StepFrames(300);
    ASSERT_TRUE(hanging.IsCompletedSuccessfully());
    EXPECT_FALSE(controller->LoggingOut());
    EXPECT_FALSE(controller->PreparedAccount().IsReady());
    EXPECT_EQ(_view->Tips.back(), ZadEziApplicationController::LogoutUnfinishedText);
}

// A store that takes part in personal progress with the test's personal files; writes down each owner a file is
// made for, the service bound last and the releases.
class PersonalRoomComposition final : public IZadEziRoomComposition {
public:
    std::vector<std::string> Owners;
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> Bound;
    int Releases = 0;

    bool TakesPersonalProgress() const override { return true; }
    std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> CreatePersonalStore(
        const std::filesystem::path& directory, const std::string& owner, const std::string& playerId) override {
        Owners.push_back(owner);
        std::filesystem::create_directories(directory);
        return PersonalFileOf(directory, owner, playerId);
    }
    void BindPersonalStore(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service) override {
        IZadEziRoomComposition::BindPersonalStore(service);
        Bound = std::move(service);
    }
    void ReleasePersonalStore() override {
        ++Releases;
        Bound.reset();
    }
    Task<void> LoadGameplaySceneAsync(const std::string&, Runtime::ZadEziRuntimeHandle&) override {
        return CompletedTask();
    }
    Task<void> UnloadGameplaySceneAsync() override { return CompletedTask(); }
};

TEST_F(AccountControllerTest, EachSignedInAccountGetsItsOwnPersonalFileAndSignOutReleasesIt) {
    const Persistence::Testing::ScratchDirectory data;
    const auto composition = std::make_shared<PersonalRoomComposition>();
    _composition = composition;
    _dataRoot = data.Path();
    auto controller = Make();
    const auto fileOf = [&] {
        const auto* account = controller->PersonalAccount();
        return account != nullptr && account->ProgressService() ? account->ProgressService()->Store().PrimaryPath()
                                                                : std::filesystem::path();
    };
    const auto journal = [&] {
        const auto* personal = controller->PersonalAccount();
        const auto service = personal != nullptr ? personal->ProgressService() : nullptr;
        return ::testing::PrintToString(_journal) + ::testing::PrintToString(_view->Shown) +
               ::testing::PrintToString(_view->Tips) + (service ? service->FailureDiagnostic() : "");
    };
    controller->Login();
    for (int frame = 0; frame < 100 && controller->LoginBusy(); ++frame) StepFrames(1);
    ASSERT_TRUE(controller->AccountReady()) << journal();
    ASSERT_NE(composition->Bound, nullptr);
    EXPECT_EQ(composition->Bound, controller->PersonalAccount()->ProgressService());
    const auto first = fileOf();
    const auto folder = controller->Online().Saves().AccountDirectory(data.Path(), "open-1") / "PersonalProgress";
    EXPECT_EQ(first.parent_path(), folder) << first;

    const auto signedOut = controller->LogoutAsync();
    StepFrames(3);
    ASSERT_TRUE(signedOut.IsCompletedSuccessfully());
    EXPECT_EQ(_view->Tips.back(), ZadEziApplicationController::LoggedOutText);
    EXPECT_EQ(controller->PersonalAccount(), nullptr);
    EXPECT_EQ(composition->Releases, 1);
    EXPECT_EQ(composition->Bound, nullptr) << "a room composed after the sign-out gets no personal file";

    // Another player signs in on the same device: a file of its own, bound in place of the first.
    _platform->OpenId = "open-2";
    _platform->PlayerId = "player-2";
    controller->Login();
    for (int frame = 0; frame < 100 && controller->LoginBusy(); ++frame) StepFrames(1);
    ASSERT_TRUE(controller->AccountReady()) << journal();
    EXPECT_EQ(composition->Owners, (std::vector<std::string>{"open-1", "open-2"}));
    ASSERT_NE(composition->Bound, nullptr);
    EXPECT_EQ(composition->Bound->Store().PlayerId(), "player-2");
    EXPECT_NE(fileOf(), first);
    EXPECT_FALSE(fileOf().empty());
    controller.reset();
    EXPECT_EQ(composition->Releases, 2) << "disposal releases it too";
}

TEST_F(AccountControllerTest, TheGiftCodeKeyTurnsTheSignedInAccountsGiftCodesOn) {
    const Persistence::Testing::ScratchDirectory data;
    _composition = std::make_shared<PersonalRoomComposition>();
    _dataRoot = data.Path() / "data";
    const auto codes = data.Path() / "codes.json";
    std::ofstream(codes) << R"({"codes":[{"code":"SPRING","activity_id":"spring-1",)"
                            R"("items":[{"name":"ad_coupon","number":5}]}]})";
    const auto key = Persistence::Testing::ToBase64(Persistence::Testing::RandomKey());
    // The platform's transport carries each request to our gift-code service, which MACs its replies under the key.
    Features::Personal::Gifts::LocalGiftService service("client-1", key, codes, data.Path() / "ledger.json");
    int requests = 0;
    _redeemGift = [&](const std::string& body) {
        ++requests;
        return Foundation::Threading::FromResult(service.Handle(body).Reply.value_or(""));
    };
    const auto perInstall = data.Path() / "config" / "pellowick" / "gift-mac-key";
    _settings = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") return (data.Path() / "config").string();
        return std::nullopt;
    };
    double now = 0.0;
    _realTime = [&now] { return now; };
    auto controller = Make();
    ScriptedGiftPanel panel;
    controller->ServiceSources().SettingsPanel = [&panel]() -> IZadEziGiftPanel* { return &panel; };
    const auto signIn = [&] {
        controller->Login();
        for (int frame = 0; frame < 100 && controller->LoginBusy(); ++frame) {
            now += 0.1;
            StepFrames(1);
        }
        ASSERT_TRUE(controller->AccountReady())
            << ::testing::PrintToString(_journal) << ::testing::PrintToString(_view->Shown)
            << ::testing::PrintToString(_view->Tips);
        ASSERT_NE(controller->PersonalAccount()->Gifts(), nullptr);
    };
    const auto tick = [&] {
        now += 1.0;
        controller->TickLeaderboards(0.1);
        StepFrames(1);
    };
    const auto coupons = [&] {
        const auto profile = controller->PersonalAccount()->ProgressService()->Store().Load();
        return profile.Coupons ? profile.Coupons->Balance : 0;
    };

    // Without the key the account works without gift codes: the log names the setting, the panel's gift tab is
    // presented from an unavailable service (hidden) and a code goes nowhere.
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_FALSE(controller->PersonalAccount()->Gifts()->Available());
    EXPECT_TRUE(
        Logged("[ZadEziAccount] Gift codes are off: The gift-code key is not configured: set "
               "PELLOWICK_GIFT_MAC_KEY, or create the settings file '" +
               perInstall.string() + "'"))
        << ::testing::PrintToString(_journal);
    tick();
    EXPECT_EQ(panel.Presented, 1);
    panel.Requested.Raise("SPRING");
    tick();
    EXPECT_EQ(requests, 0);

    // With the key (read again at the next sign-in) the code is redeemed and its coupons credited in the lobby.
    std::filesystem::create_directories(perInstall.parent_path());
    std::ofstream(perInstall) << "PELLOWICK_GIFT_MAC_KEY=" << key << "\n";
    const auto signedOut = controller->LogoutAsync();
    StepFrames(3);
    ASSERT_TRUE(signedOut.IsCompletedSuccessfully());
    _journal.clear();
    // Another player, as each test file is sealed under keys of its own.
    _platform->OpenId = "open-2";
    _platform->PlayerId = "player-2";
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto* gifts = controller->PersonalAccount()->Gifts();
    ASSERT_TRUE(gifts->Available());
    EXPECT_FALSE(Logged("[ZadEziAccount] Gift codes are off"));
    tick();
    ASSERT_TRUE(panel.Requested.HasSubscribers());
    panel.Requested.Raise("SPRING");
    for (int frame = 0; frame < 5 && gifts->Busy(); ++frame) tick();
    tick();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(coupons(), 5);
    EXPECT_EQ(gifts->Message(), "广告券 ×5 已到账");
    // The same code again is refused by its record, and nothing logged ever shows the key.
    panel.Requested.Raise("SPRING");
    tick();
    EXPECT_EQ(coupons(), 5);
    for (const auto& line : _journal) EXPECT_EQ(line.find(key), std::string::npos) << line;
    controller.reset();  // before the personal file's folder goes
}

TEST_F(AccountControllerTest, ARestrictionInTheLobbyAnswersTheDepartureQuestionAndShowsItsMessage) {
    auto controller = Make();
    controller->Login();
    StepFrames(2);
    ASSERT_TRUE(controller->AccountReady());
    std::vector<bool> answers;
    int leaving = 0;
    controller->Operations().AnswerDepartureQuestion = [&](bool stay) { answers.push_back(stay); };
    controller->Operations().MarkLobbyLeaving = [&] { ++leaving; };
    const auto generation = controller->RuntimeGeneration();

    _platform->Restrictions = {1050, 1030};
    controller->CapturePlayAccessRestriction();
    EXPECT_TRUE(controller->PlayAccessEnding());
    EXPECT_FALSE(controller->AccountReady());
    EXPECT_FALSE(controller->PreparedAccount().IsReady());
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(leaving, 1);
    EXPECT_EQ(controller->RuntimeGeneration(), generation + 1);
    EXPECT_TRUE(_view->Saw("landing:今日可玩时长已用完。"));
    EXPECT_EQ(_view->Shown.back(), std::string("busy:") + ZadEziApplicationController::SavingAndLeavingText);
    controller->Login();  // closed while the session ends
    EXPECT_FALSE(controller->LoginBusy());

    // The second restriction arrives while the first is being ended: dropped.
    controller->CapturePlayAccessRestriction();
    EXPECT_TRUE(_platform->Restrictions.empty());
    EXPECT_EQ(leaving, 1);
    StepFrames(3);
    EXPECT_FALSE(controller->PlayAccessEnding());
    EXPECT_TRUE(controller->PlayAccessTask().IsCompletedSuccessfully());
    EXPECT_EQ(std::count(_view->Shown.begin(), _view->Shown.end(), "landing:今日可玩时长已用完。"), 2);
    EXPECT_FALSE(_view->Saw("landing:当前时段不可游玩，请在允许的时间再来。"));
    EXPECT_EQ(_view->Shown.back(), "free:");
}

TEST_F(AccountControllerTest, ARestrictionInAStoreFreezesItAtOnceAndLeavesWithItsNotice) {
    auto options = std::make_shared<Pellowick::Runtime::RuntimeLaunchOptions>(
        Pellowick::Runtime::RuntimeLaunchOptions::CreateHost("host", "host-client", "0.1.0", "1", "content-hash"));
    auto composition = std::make_shared<Pellowick::Runtime::RuntimeComposition>(
        Pellowick::Runtime::RuntimeCompositionFactory::CreateHost(options, nullptr, {}, {}, nullptr, nullptr,
                                                                  std::nullopt, {}));
    ASSERT_TRUE(_bridge->InstallAndStartAsync(composition).IsCompletedSuccessfully());
    auto controller = Make();
    std::vector<std::string> notices;
    TaskCompletionSource<void> departure;
    controller->Operations().LeaveRestrictedSession = [&](const std::string& notice) {
        notices.push_back(notice);
        return departure.GetTask();
    };

    _platform->Restrictions = {1050};
    controller->CapturePlayAccessRestriction();
    // Frozen in the same frame, before the departure starts.
    EXPECT_TRUE(composition->Kernel()->IsGameplayRestricted());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(_view->Saw("landing:今日可玩时长已用完。"));
    StepFrames(2);
    EXPECT_EQ(notices, std::vector<std::string>{"今日可玩时长已用完。"});

    // A departure that never ends: the end is bounded and shows the restart text.
    StepFrames(460);
    EXPECT_FALSE(controller->PlayAccessEnding());
    EXPECT_TRUE(Logged("[PlayAccess] Teardown failed: "));
    EXPECT_TRUE(_view->Saw(std::string("landing:今日可玩时长已用完。") +
                           ZadEziApplicationController::RestrictedLeaveUnfinishedSuffix));
    EXPECT_EQ(_view->Shown.back(), "busy:");  // the runtime is still there

    // Later restrictions during a departure that ends.
    _journal.clear();
    _platform->Restrictions = {1030};
    controller->CapturePlayAccessRestriction();
    TaskCompletionSource<void> second;
    controller->Operations().LeaveRestrictedSession = [&](const std::string& notice) {
        notices.push_back(notice);
        return second.GetTask();
    };
    StepFrames(2);
    second.SetResult();
    StepFrames(2);
    EXPECT_FALSE(controller->PlayAccessEnding());
    EXPECT_FALSE(Logged("[PlayAccess]"));
    _bridge->Composition()->Kernel()->Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
}

TEST_F(AccountControllerTest, TheSignInHoldsTheAccountFolderAloneUntilItsHolderGoes) {
    const Persistence::Testing::ScratchDirectory data;
    _dataRoot = data.Path();
    const auto folder = Services::ZadEziSavePolicy().AccountDirectory(data.Path(), "open-1");
    const auto signIn = [this](ZadEziApplicationController& controller) {
        controller.Login();
        for (int frame = 0; frame < 100 && controller.LoginBusy(); ++frame) StepFrames(1);
        EXPECT_FALSE(controller.LoginBusy());
    };
    std::string error;
    {
        // Another process holds the account's folder: the sign-in is refused with the reason, nothing of the
        // account is made.
        auto other = Profile::PersistentFolderLock::Acquire(folder, error);
        ASSERT_TRUE(other) << error;
        auto refused = Make();
        signIn(*refused);
        EXPECT_FALSE(refused->AccountReady());
        ASSERT_TRUE(Logged("[AccountPreparation] stage=account-folder failed=")) << ::testing::PrintToString(_journal);
        EXPECT_NE(_journal.back().find(ZadEziApplicationController::AccountFolderInUseMessage + folder.string()),
                  std::string::npos)
            << _journal.back();
        ASSERT_FALSE(_view->Tips.empty());
        EXPECT_EQ(_view->Tips.back(), ZadEziApplicationController::LoginUnfinishedText);
        EXPECT_EQ(_view->Shown.back(), "sign-in:out");
    }

    // Signed in, the folder is this controller's: a second holder is refused with the folder's reason.
    auto controller = Make();
    signIn(*controller);
    ASSERT_TRUE(controller->AccountReady()) << ::testing::PrintToString(_journal);
    EXPECT_FALSE(Profile::PersistentFolderLock::Acquire(folder, error));
    EXPECT_EQ(error, Profile::FolderInUseMessage(folder));

    // The sign-out lets it go; signed in again, the folder is held again until the controller goes.
    const auto signedOut = controller->LogoutAsync();
    StepFrames(3);
    ASSERT_TRUE(signedOut.IsCompletedSuccessfully());
    EXPECT_TRUE(Profile::PersistentFolderLock::Acquire(folder, error)) << error;
    signIn(*controller);
    ASSERT_TRUE(controller->AccountReady());
    EXPECT_FALSE(Profile::PersistentFolderLock::Acquire(folder, error));
    controller.reset();
    EXPECT_TRUE(Profile::PersistentFolderLock::Acquire(folder, error)) << error;
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
