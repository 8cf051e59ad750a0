#include "lobby/game_lobby.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "app/analytics/analytics_account_key.hpp"
#include "app/controller/zadezi_application_bootstrap.hpp"
#include "app/lobby_view/leaderboard_panel_view.hpp"
#include "engine/ui/ui_world.hpp"
#include "app/lobby_view/lobby_invite_confirm_view.hpp"
#include "app/lobby_view/lobby_view_templates.hpp"
#include "app/lobby_view/zadezi_lobby_view_parts.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/slots/store_slot_names.hpp"
#include "core/foundation/errors.hpp"
#include "engine/ui/input_field.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_template.hpp"
#include "store/game_panel_escape.hpp"
#include "settings/game_privacy_policy.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_room/store_room_saves.hpp"

#ifndef PWK_GAME_PLATFORM_STANDIN
#define PWK_GAME_PLATFORM_STANDIN "pellowick-platform-standin"
#endif

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr const char* LobbyVersion = "0.1.0";
// How long a sign-in refused for its account's folder shows why before the window closes.
constexpr double AccountRefusedSeconds = 3.0;

void Say(const std::string& line) {
    std::printf("pellowick-game: lobby: %s\n", line.c_str());
    std::fflush(stdout);
}

std::string Environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// One page of the leaderboard panel from the controller's loader (held by the load until it ends).
Foundation::Threading::Task<std::optional<App::LobbyView::LeaderboardPage>> GameLobbyBoardPage(
    App::Controller::ZadEziLeaderboardLoader loader, bool total, bool friends, std::optional<std::string> nextPage,
    std::optional<std::string> period, Foundation::Threading::CancellationToken cancellation) {
    co_return co_await loader(total, friends, std::move(nextPage), std::move(period), cancellation);
}

}  // namespace

GameLobby::GameLobby(std::optional<std::string> profile, bool development,
                     Foundation::Threading::Dispatcher& dispatcher)
    : _accountName(profile.value_or("player")), _development(development), _dispatcher(&dispatcher) {
    // The stand-in's desktop client; a packaged build's platform client comes from its environment.
    _client.ClientId = Environment("PELLOWICK_ZADEZI_CLIENT_ID", "pellowick-desktop");
    _client.ClientToken = Environment("PELLOWICK_ZADEZI_CLIENT_TOKEN", "pellowick-standin");
    // The season's boards: without them the leaderboards stay closed and no score is ever sent.
    _client.Leaderboard = App::Services::ZadEziClientSettings::ReleaseLeaderboard();
    _runtime.SetBuildVersion(LobbyVersion);
    // The profile's folder is this process's before anything of the lobby runs.
    if (const auto folders = App::Profile::ResolveProfile(_accountName, _refusal)) {
        if (auto lock = App::Profile::PersistentFolderLock::Acquire(folders->Root, _refusal)) {
            _profileLock.emplace(std::move(*lock));
        }
    }
    if (!_profileLock) return;
    _standin = std::make_shared<GamePlatformStandin>(PWK_GAME_PLATFORM_STANDIN, GamePlatformStandin::DefaultState(),
                                                     _accountName);
    // The gift-code service on this machine, from the installation's setting; no address is built in.
    if (const char* url = std::getenv(GiftServiceUrlSetting); url != nullptr && *url != '\0') {
        std::string refusal;
        if (auto accepted = LocalGiftServiceUrl(url, refusal)) {
            _giftServiceUrl = std::move(*accepted);
        } else {
            std::fprintf(stderr, "pellowick-game: %s refused (%s): gift codes stay off\n", GiftServiceUrlSetting,
                         refusal.c_str());
        }
    }
}

GameLobby::~GameLobby() {
    if (_roomComposition) _roomComposition->SetLeaveOnClose({});
    _settingsOpen = {};
    _settingsQuitting = {};
    _settingsFrame = {};
    if (_settingsPresenter) _settingsPresenter->Dispose();
    if (_settings) _settings->Dispose();
    // The engine's shutdown may have released the controller already: only a controller still bound is touched.
    const auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
    if (_controller != nullptr && bootstrap != nullptr && bootstrap->Controller() == _controller &&
        !_controller->IsDisposed()) {
        _controller->Operations().OpenSinglePlayer = nullptr;
        _controller->ServiceSources().ShowLeaderboardPanel = nullptr;
        _controller->ServiceSources().CloseLeaderboardPanel = nullptr;
        _controller->ServiceSources().SettingsPanel = nullptr;
        _controller->ServiceSources().StoreDaySessions = nullptr;
    }
}

std::filesystem::path GameLobby::PersistentRoot() const {
    // The application's data folder: the stand-in's folder is in it.
    const auto state = GamePlatformStandin::DefaultState();
    return state.empty() ? std::filesystem::path() : state.parent_path();
}

void GameLobby::BuildScene(Engine::Scene scene) {
    auto& canvas = scene.CreateObject("UI");
    _canvas = &canvas;
    _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
    if (!_refusal.empty()) {
        _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
            "Lobby", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        _root->Notify(_refusal, Ui::UiTipKind::Warning);
        Say(_refusal);
        return;
    }
    if (_audio != nullptr) _root->BindAudio(_audio);
    _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
        "Lobby", std::vector<Ui::UiViewCatalog::Entry>{{App::LobbyView::ZadEziLobbyViewTemplate(_runtime.BuildVersion())},
                                                       {App::LobbyView::LobbyTransitionViewTemplate()},
                                                       {App::LobbyView::LobbyInviteConfirmViewTemplate()},
                                                       {App::LobbyView::LeaderboardPanelTemplate()},
                                                       {Features::RewardedAds::UI::CouponWelfareTemplate()},
                                                       {Features::RewardedAds::UI::AdVideoOverlayTemplate()},
                                                       {Ui::UiSceneBuilders::TipQueueViewTemplate()}}),
                       Settings::SettingsViewTemplates::Catalog()});
    // The mouse presses the lobby's buttons.
    _input = std::make_unique<Ui::UiInputService>(&canvas);
    scene.CreateObject("[Application]").AddComponent<App::Controller::ZadEziApplicationBootstrap>().Configuration =
        Configuration();
}

App::Controller::ZadEziApplicationControllerOptions GameLobby::Configuration() {
    App::Controller::ZadEziApplicationControllerOptions options;
    options.Context = SceneName;
    options.ClientSettings = &_client;
    options.RuntimeSettings = &_runtime;
    options.UiRootReady = [this] { return _root != nullptr && _root->IsInitialized(); };
    options.ShowLobbyView = [this]() -> std::shared_ptr<App::Controller::IZadEziLobbyView> {
        if (_root == nullptr) return nullptr;
        _screens = &_root->Show<App::LobbyView::ZadEziLobbyView>();
        Say("the lobby view is shown");
        return std::make_shared<GameLobbyView>(*_screens, _root);
    };
    // The store page of the controller's store choice, on the same screens; the accounts' folders beside the
    // stand-in's.
    options.Stores.PersistentDataDirectory = PersistentRoot();
    options.Stores.ShowStoreView = [this]() -> std::shared_ptr<App::Controller::IZadEziStoreView> {
        if (_screens == nullptr) return nullptr;
        return std::make_shared<GameStorePage>(*_screens);
    };
    // A store downloaded from the cloud replaces the device's copy only when the room's restore opens it.
    options.Stores.ValidateImportedStore = [this](const Persistence::Documents::SaveDocument& document) {
        if (!_roomComposition) throw Foundation::InvalidOperationError("Store checkpoint validator is missing.");
        _roomComposition->ValidateImportedStore(document);
    };
    // Stores that rooms of earlier versions kept in a folder of their own move into their slots' files before the
    // account's store page lists them.
    options.Stores.PrepareAccountStores = [](const std::filesystem::path& directory, const std::string& owner) {
        const auto moved = Session::StoreRoom::MoveEarlierAccountStores(directory, owner,
                                                                          App::Slots::StoreSlotLibrary::IsSaveId);
        for (const auto& id : moved.Moved) Say("the store " + id + " moved into its slot's file");
        for (const auto& [id, reason] : moved.Failed) {
            std::fprintf(stderr, "pellowick-game: the store %s stays where it was: %s\n", id.c_str(), reason.c_str());
        }
    };
    options.NotifyTip = [this](const std::string& message) {
        if (_root != nullptr) _root->Notify(message);
    };
    options.PresentInviteConfirmation = [this](bool host, std::function<void(bool)> answer) {
        if (_root == nullptr) return false;
        _root->Show<App::LobbyView::LobbyInviteConfirmView>().Present(host, std::move(answer));
        return true;
    };
    options.CloseInviteConfirmation = [this] {
        if (_root != nullptr) _root->Close<App::LobbyView::LobbyInviteConfirmView>();
    };
    options.CreateOnline = [this] {
        App::Services::GameOnlinePlatformEnvironment environment;
        environment.Development = _development;
        environment.Dispatcher = _dispatcher;
        environment.PersistentDataDirectory = PersistentRoot();
        environment.AnalyticsDirectory = _profileLock->Folder();
        auto standin = _standin;
        environment.ConnectKit = [standin] { return standin->Connect(); };
        if (!_giftServiceUrl.empty()) {
            environment.Web = _web.get();
            environment.WebOwner = _web;
            environment.GiftServiceUrl = _giftServiceUrl;
        }
        return App::Services::GameOnlinePlatformFactory::Create(&_client, &_runtime, environment);
    };
    options.LogError = [this](const std::string& line) {
        std::fprintf(stderr, "pellowick-game: %s\n", line.c_str());
        // A failed sign-in says why on screen too, beside the controller's own tip.
        if (line.rfind("[AccountPreparation] stage=", 0) == 0) ShowSignInFailure(line);
    };
    options.RoomComposition = _roomComposition;
    return options;
}

void GameLobby::ShowSignInFailure(const std::string& line) {
    // The line is "[AccountPreparation] stage=<stage> failed=<type>" and the failure's message on the next line.
    const auto lineEnd = line.find('\n');
    std::string reason = lineEnd == std::string::npos ? std::string() : line.substr(lineEnd + 1);
    if (const auto next = reason.find('\n'); next != std::string::npos) reason.resize(next);
    if (reason.size() > 160) {
        std::size_t cut = 160;
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        reason = reason.substr(0, cut) + "…";
    }
    if (reason.empty()) reason = line.substr(0, lineEnd);
    Say("the sign-in failed: " + reason);
    if (_root != nullptr) _root->Notify("登录失败：" + reason, Ui::UiTipKind::Warning);
    // Another process holds the account's folder: this one could not play it, and ends once that was read.
    if (line.rfind("[AccountPreparation] stage=account-folder ", 0) == 0 && _engine != nullptr && !_closeAt) {
        _closeAt = _engine->Time().RealtimeSinceStartup() + AccountRefusedSeconds;
    }
}

void GameLobby::SetRoomComposition(std::shared_ptr<GameRoomComposition> composition) {
    _roomComposition = std::move(composition);
    if (!_roomComposition) return;
    _roomComposition->SetLeaveOnClose([this](std::function<void()> quit) { LeaveOnClose(std::move(quit)); });
    try {
        _roomComposition->ConfigureRuntimeSettings(_runtime);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellowick-game: the rooms' content cannot be read: %s\n", failure.what());
    }
}

std::optional<GameRoomStore> GameLobby::RoomStore() const {
    if (_controller == nullptr || !SignedIn() || !_controller->PreparedAccount().Account()) {
        return std::nullopt;
    }
    const auto& account = *_controller->PreparedAccount().Account();
    // The store selected on the store page for the room created last.
    if (const auto& selected = _controller->Stores().Selection(); selected && selected->Owner == account.OpenId()) {
        return GameRoomStore{selected->Title,
                             _controller->Online().Saves().AccountDirectory(PersistentRoot(), account.OpenId()),
                             selected->SaveId, selected->Owner, selected->NamedAt};
    }
    return GameRoomStore{App::Slots::StoreSlotNames::DefaultName(account.DisplayName()),
                         _controller->Online().Saves().AccountDirectory(PersistentRoot(), account.OpenId()) / "room",
                         {}, {}};
}

std::string GameLobby::RoomPlayerId() const {
    return _controller != nullptr && SignedIn() ? _controller->PreparedAccount().PlayerId() : std::string();
}

std::string GameLobby::RoomDisplayName() const {
    if (_controller == nullptr || !SignedIn() || !_controller->PreparedAccount().Account()) {
        return {};
    }
    return _controller->PreparedAccount().Account()->DisplayName();
}

void GameLobby::Attach(App::Controller::ZadEziApplicationController& controller, Engine::EngineInstance& engine) {
    if (_screens == nullptr) return;
    _controller = &controller;
    _engine = &engine;
    auto& operations = controller.Operations();
    operations.OpenSinglePlayer = [this] { OpenSinglePlayer(); };
    // The room code (and a local-network host's address) goes to the system clipboard.
    if (!operations.CopyText) {
        operations.CopyText = [&engine](const std::string& text) { engine.Device().SetClipboardText(text); };
    }
    // The leaderboard button's panel on the lobby's UI root; its pages and notice come from the controller.
    auto& sources = controller.ServiceSources();
    sources.ShowLeaderboardPanel = [this](App::Controller::ZadEziLeaderboardLoader loader,
                                          std::function<std::string()> notice) {
        if (_root == nullptr) return false;
        _root->Show<App::LobbyView::LeaderboardPanelView>().Bind(
            [loader = std::move(loader)](bool total, bool friends, std::optional<std::string> nextPage,
                                         std::optional<std::string> period,
                                         Foundation::Threading::CancellationToken cancellation) {
                return GameLobbyBoardPage(loader, total, friends, std::move(nextPage), std::move(period),
                                          cancellation);
            },
            false,
            [notice = std::move(notice)]() -> std::optional<std::string> {
                auto text = notice();
                if (text.empty()) return std::nullopt;
                return text;
            });
        return true;
    };
    // The room's running store submits its scores and takes the analytics presence and advert gap telemetry.
    sources.StoreDaySessions = [this] {
        return _storeDay.Running() ? std::vector<App::Controller::IZadEziStoreDaySession*>{&_storeDay}
                                   : std::vector<App::Controller::IZadEziStoreDaySession*>{};
    };
    // The analytics user id is the account's pseudonymous key under the installation's analytics key (a setting,
    // never built in); without that key the events go without a user id.
    try {
        sources.AnalyticsKey = Analytics::AnalyticsAccountKey::Load(
            ::Quorvane::Pellowick::Game::Persistence::SaveKeySettings::ProcessEnvironment());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellowick-game: analytics events carry no user id: %s\n", failure.what());
    }
    sources.CloseLeaderboardPanel = [this] {
        if (_root != nullptr) _root->Close<App::LobbyView::LeaderboardPanelView>();
    };
    // The lobby's 设置 button opens the device settings; the controller binds the gift area while in the lobby.
    _settingsStorage = std::make_unique<Settings::KeyValueSettingsStorage>(engine.KeyValues());
    _settingsOutput = std::make_unique<Settings::EngineSettingsOutput>(engine.Graphics(), nullptr);
    _settings = std::make_shared<Settings::LocalSettingsService>(
        _settingsStorage.get(), [this](const Settings::LocalSettingsData& data) { _settingsOutput->Apply(data); },
        &engine.Log());
    // 退出登录 on the panel is the controller's sign-out, which ends on the landing page, ready to sign in again.
    Settings::SettingsPresenterCallbacks callbacks;
    callbacks.Logout = [this]() -> Foundation::Threading::Task<void> {
        if (_controller != nullptr && !_controller->IsDisposed()) co_await _controller->LogoutAsync();
    };
    callbacks.CanLogout = [this] { return _controller != nullptr && !_controller->IsDisposed() && _controller->CanLogout(); };
    callbacks.AnalyticsIdentity = [this] { return AnalyticsIdentity(); };
    callbacks.OpenPrivacy = GamePrivacyPolicyAction(_root);
    callbacks.AudioOutput = [this] { return !_audioOutput || _audioOutput(); };
    _settingsPresenter =
        std::make_unique<Settings::SettingsPresenter>(_root, _settings.get(), false, std::move(callbacks));
    _settingsOpen = controller.SettingsRequested.Subscribe([this] { OpenSettings(); });
    // One service for the device, over every frame: the stores the lobby leads into change the same record.
    _settingsFrame = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] {
        if (_settings && _engine != nullptr && !_closeShutdown) _settings->Tick(_engine->Time().UnscaledDeltaTime());
    });
    // A closed window takes the scene: the panel goes first, with the settings saved.
    _settingsQuitting = engine.App().Quitting().Subscribe([this] {
        _settingsFrame = {};
        _giftPanel.reset();
        if (_settingsPresenter) _settingsPresenter->Dispose();
        // Saved, not disposed: a store's panel may still close over it (and save) as the window goes.
        if (_settings && !_settings->IsDisposed()) _settings->Save();
    });
    sources.SettingsPanel = [this] { return GiftPanel(); };
}

void GameLobby::BindAudio(Audio::IAudioPlayback* audio, std::function<bool()> output) {
    _audio = audio;
    _audioOutput = std::move(output);
    if (_root != nullptr && _refusal.empty()) _root->BindAudio(audio);
}

void GameLobby::OpenSettings() {
    if (_settingsPresenter == nullptr || _root == nullptr) return;
    Say("the settings panel opens");
    _settingsPresenter->Open();
}

void GameLobby::CloseSettings() {
    _giftPanel.reset();
    if (_settingsPresenter) _settingsPresenter->Close();
}

App::Controller::IZadEziGiftPanel* GameLobby::GiftPanel() {
    auto* panel = _settingsPresenter ? _settingsPresenter->Panel() : nullptr;
    if (panel == nullptr || !panel->IsOpen()) {
        _giftPanel.reset();
        return nullptr;
    }
    if (!_giftPanel || !_giftPanel->Shows(panel)) {
        _giftPanel = std::make_unique<GameLobbyGiftPanel>(*panel, [this](const std::string& text) {
            ++_giftPilotSaid;
            Say("gift: " + text);
        });
    }
    return _giftPanel.get();
}

void GameLobby::Login() {
    if (_controller == nullptr || _controller->LoginBusy()) return;
    Say("signing in");
    _controller->Login();
}

void GameLobby::FinishLogin() {
    // The controller's sign-in shows its own progress, tips and signed-in state.
    if (_controller->LoginBusy() || _controller->IsClosing()) return;
    const bool signedIn = SignedIn();
    if (signedIn && !std::exchange(_signInSeen, true)) {
        Say("signed in as " + _controller->PreparedAccount().Account()->DisplayName());
    }
    if (!signedIn && _signInSeen) Say("signed out");
    _signInSeen = signedIn;
    if (std::exchange(_singlePlayerAfterLogin, false) && signedIn) OpenSinglePlayer();
}

void GameLobby::OpenSinglePlayer() {
    if (_controller == nullptr || !_controller->CanPresent() || _controller->IsTransitionInProgress()) return;
    if (!SignedIn()) {
        _singlePlayerAfterLogin = true;
        Login();
        return;
    }
    _controller->SessionMode = App::Controller::GameSessionMode::SinglePlayer;
    Say("the store page");
    _controller->Stores().OpenStores();
}

void GameLobby::PutAway() {
    CloseSettings();
    if (_pilotSlot) _pilotReturnSlot = std::exchange(_pilotSlot, std::nullopt);
    ReleaseInputIfServed();
    // The menu closes (its backdrop with it) and opens again on the way back.
    if (_root != nullptr && _root->IsInitialized()) _root->Close<App::LobbyView::ZadEziLobbyView>();
}

void GameLobby::ReleaseInputIfServed() {
    // The window's UI hears its input through one event system, the newest: the lobby's goes only when a newer one
    // (the store's) serves the window, else the store's chat and buttons would hear nothing.
    if (_input && _engine != nullptr && _engine->Ui().CurrentEventSystem() != _input->EventSystem()) _input.reset();
}

void GameLobby::ShowAgain() {
    if (_canvas != nullptr) {
        _canvas->SetActive(true);
        if (!_input) _input = std::make_unique<Ui::UiInputService>(_canvas);
    }
    if (_root != nullptr && _root->IsInitialized() && _screens != nullptr) {
        _root->Show<App::LobbyView::ZadEziLobbyView>();
    }
}

void GameLobby::SayBack() {
    Say("back in the lobby");
    const auto* backdrop = _screens != nullptr ? _screens->Parts().Backdrop : nullptr;
    const auto* stage = backdrop != nullptr ? backdrop->Instance() : nullptr;
    Say(stage != nullptr && stage->Object().ActiveInHierarchy() && backdrop->Target() ? "the backdrop shows"
                                                                                       : "the backdrop is missing");
    // Signed in already: the pilot goes on from the single-player button.
    if ((_pilotSlot = std::exchange(_pilotReturnSlot, std::nullopt))) _pilotStage = 1;
}

void GameLobby::WatchRoom() {
    if (!_roomComposition) return;
    auto& stores = _controller->Stores();
    const bool singlePlayer = _controller->SessionMode == App::Controller::GameSessionMode::SinglePlayer;
    // The store page handed its choice to the room of one (the page clears it as it opens again).
    if (!stores.Selection()) _roomChoiceSaid = false;
    if (!_roomChoiceSaid && singlePlayer && stores.Selection() && stores.SelectedSlot() >= 0 && SignedIn()) {
        _roomChoiceSaid = true;
        const auto& selection = *stores.Selection();
        // A slot never named yet goes by the name its card shows, the account's default store name.
        const std::string title =
            !selection.Title.empty()
                ? selection.Title
                : App::Slots::StoreSlotNames::DefaultName(_controller->PreparedAccount().Account()->DisplayName());
        Say("store " + std::to_string(stores.SelectedSlot() + 1) + " chosen: " + title);
    }
    // A store that could not be opened is refused in the lobby with its reason once the controller's start ended.
    if (_roomComposition->RefusedStore() && !_controller->IsTransitionInProgress()) {
        const auto failure = _roomComposition->TakeRefusedStore();
        _pilotSlot.reset();
        Say("the chosen store was refused");
        stores.RefuseChosenStore(failure);
        return;
    }
    // The store on screen takes the window in every room, single player's room of one, a host's and a guest's: the
    // lobby's screens (its backdrop and room panel with them) and its input are put away (the controller's overlay
    // stays up on the lobby's UI root as the room is entered and left). A lobby the controller showed again while
    // a room was lost and entered anew goes the same way once that room's store is on screen.
    const bool inStore = _roomComposition->GameplayLoaded();
    if (inStore) {
        if (!_inRoomStore) {
            _inRoomStore = true;
            PutAway();
        } else if (_screens != nullptr && _screens->IsOpen()) {
            PutAway();
        }
        // The overlay's buttons (a departure's questions) are the lobby's only while the overlay is up.
        const bool overlay = TransitionShown();
        if (overlay && !_input && _canvas != nullptr) {
            _input = std::make_unique<Ui::UiInputService>(_canvas);
        } else if (!overlay && _input) {
            ReleaseInputIfServed();
        }
        return;
    }
    if (!_inRoomStore || _roomComposition->Device() != nullptr || _controller->RuntimeHandle() != nullptr) return;
    // The room is gone (left, ended or lost): the lobby's input first, for the overlay's questions; its screens
    // once the overlay is down.
    if (!_input && _canvas != nullptr) _input = std::make_unique<Ui::UiInputService>(_canvas);
    if (!_controller->IsTransitionInProgress() && !TransitionShown()) {
        _inRoomStore = false;
        ShowAgain();
        SayBack();
    }
}

void GameLobby::LeaveOnClose(std::function<void()> quit) {
    if (_closeShutdown) return;  // the room is being left already
    const auto* bootstrap = App::Controller::ZadEziApplicationBootstrap::Instance();
    if (_controller == nullptr || bootstrap == nullptr || bootstrap->Controller() != _controller ||
        _controller->IsDisposed()) {
        quit();
        return;
    }
    Say("the window closes: leaving the room in stages");
    _closeQuit = std::move(quit);
    _closeShutdown = _controller->ShutdownAsync();
}

void GameLobby::Tick() {
    // The shutdown of a window close ends: the game quits (the controller is disposed as the engine ends).
    if (_closeShutdown && _closeShutdown->IsCompleted() && _closeQuit) {
        if (const auto error = _closeShutdown->Error()) {
            std::fprintf(stderr, "pellowick-game: leaving the room as the window closed: %s\n",
                         Foundation::ErrorMessage(error).c_str());
        }
        Say("the room is left; the game ends");
        std::exchange(_closeQuit, {})();
        return;
    }
    _web->Poll();
    if (_closeAt && _engine != nullptr && _engine->Time().RealtimeSinceStartup() >= *_closeAt) {
        _closeAt.reset();
        Say("the window closes: the account is in use by another process");
        _engine->App().RequestClose();
    }
    if (_controller == nullptr || _controller->IsDisposed()) return;
    if (_closeShutdown) return;  // closing: no pilot presses, no lobby work
    // The platform's main-thread work (the play-time checks the sign-in waits for) runs in the controller's
    // transport ingress, which the engine bridge calls every frame.
    _controller->Tick();
    if (_controller->IsDisposed()) return;
    WatchRoom();
    // Escape closes the leaderboards as their 关闭 does.
    if (_root != nullptr && _engine != nullptr) CloseOnEscape(_engine->Input(), *_root);
    FinishLogin();
    if (_pilotFrame) _pilotFrame();
}

std::string GameLobby::AnalyticsIdentity() const {
    if (_controller == nullptr || _controller->IsDisposed()) return {};
    const auto& analytics = _controller->Analytics();
    return analytics ? analytics->UserId() : std::string();
}

std::shared_ptr<Analytics::IAnalytics> GameLobby::AnalyticsFront() const {
    if (_controller == nullptr || _controller->IsDisposed()) return nullptr;
    return _controller->Analytics();
}

std::string GameLobby::AnalyticsStoreId(const std::string& owner, const std::string& saveId) const {
    if (_controller == nullptr || _controller->IsDisposed() || owner.empty() || saveId.empty()) return {};
    const auto& key = _controller->ServiceSources().AnalyticsKey;
    return key ? key->AccountKey("store", owner + ":" + saveId) : std::string();
}

std::unique_ptr<App::Services::IGamePlayerSocialService> GameLobby::CreateSocialProfiles() const {
    if (_controller == nullptr || _controller->IsDisposed()) return nullptr;
    const auto& online = _controller->Online();
    const auto& platform = online.Platform();
    if (!platform || !platform->Capabilities().SupportsSocialProfiles || !online.CreateSocialProfiles()) return nullptr;
    return online.CreateSocialProfiles()();
}

}  // namespace Quorvane::Pellowick::Apps::Game
