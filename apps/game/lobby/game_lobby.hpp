#pragma once

// The window's production start: the first scene "Lobby" holds the UI root with the lobby screens and the
// production configuration, whose controller starts the platform (the stand-in, started when none answers) and
// shows the screens. The sign-in and the store choice are the controller's: its store page lists the signed-in
// account's three store slots. In single player, choosing or creating one starts the controller's room of one over
// the offline local session with that store (the room composition builds it); for a room (the room browser's
// 创建房间) the chosen slot leads to the create page, and creating the room selects it under the typed name as the
// room's store. While any room's store is on screen the lobby's screens, backdrop and input are put away.
// The lobby holds its profile's folder (the analytics journal's home) from its start for the process's life, and
// the controller the signed-in account's folder (its store slots and personal progress): a second process on the
// same profile says why in the window and ends; one signing in to an account another process holds says why and
// its window closes.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/home_coupon_welfare_panel.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/profile/player_profile.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "app/services/zadezi_client_settings.hpp"
#include "app/slots/store_slot_library.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/dispatcher.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/settings/project_runtime_settings.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/web/web_client.hpp"
#include "platform/game_input_events.hpp"
#include "lobby/game_lobby_gifts.hpp"
#include "lobby/game_lobby_store_day.hpp"
#include "lobby/game_lobby_view.hpp"
#include "room/game_room_composition.hpp"
#include "platform/game_platform_standin.hpp"
#include "lobby/game_store_page.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/settings/engine_settings_output.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/local_settings_storage.hpp"
#include "presentation/settings/settings_presenter.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameInputPilot;
struct GameLobbyRoomPilot;

// What the lobby scene's production configuration is made of; lives as long as the game.
class GameLobby final {
public:
    static constexpr const char* SceneName = "Lobby";

    // `profile`: the player (--pwk-profile=), "player" when none; `development`: a development build;
    // `dispatcher`: the engine's main thread. Takes the profile folder's lock; Refusal() says why when it could
    // not.
    GameLobby(std::optional<std::string> profile, bool development, Foundation::Threading::Dispatcher& dispatcher);
    GameLobby(const GameLobby&) = delete;
    GameLobby& operator=(const GameLobby&) = delete;
    ~GameLobby();

    // Builds the lobby scene: the UI root with the lobby screens, the pointer's input and the production
    // configuration (the controller is made when the application shell binds the scene). Refused, only the UI
    // root, whose tip says why: no controller, no platform, nothing written.
    void BuildScene(Engine::Scene scene);
    // The controller's collaborators: the client settings, the project settings, the lobby screens and the
    // platform over the stand-in, the room composition.
    App::Controller::ZadEziApplicationControllerOptions Configuration();
    // What the game composes into every room (given before the lobby scene is built); the rooms' content
    // identity follows its content (a content error is logged and leaves the rooms without one).
    void SetRoomComposition(std::shared_ptr<GameRoomComposition> composition);
    // The store a room is hosted with (single player's room of one included): the store selected on the store
    // page for the signed-in account, else (signed in) the account's room store under the slot names' default
    // title in the account's "room" folder; none before the sign-in.
    std::optional<GameRoomStore> RoomStore() const;
    // The signed-in player's id; empty before the sign-in.
    std::string RoomPlayerId() const;
    // The signed-in account's display name; empty before the sign-in.
    std::string RoomDisplayName() const;
    // Plugs the store page (single player and a room's) into the started controller (its view shown), and the
    // lobby's settings panel (the lobby's 设置 button; device settings kept in `engine`'s key-value store) with its
    // gift area. `engine` outlives this.
    void Attach(App::Controller::ZadEziApplicationController& controller, Engine::EngineInstance& engine);
    // Configures the controller's home coupons (after Attach): the rooms' tables for the coupon rules and the
    // milestone outfits, an advert process of the lobby's own for the home video and its receipts, the coupon
    // welfare panel on the lobby's UI root (game_lobby_coupons.cpp).
    void ConfigureHomeCoupons();
    // Every lobby frame: the controller's tick (invitations, the local-network directory), Escape on the
    // leaderboards, a finished sign-in, the scripted presses.
    void Tick();
    // The lobby's own pilots the environment asks for (development builds), each lobby frame one of their steps:
    // the room pilot, the gift and sign-out pilots, and the single-player road below. Defined with the pilots
    // (pilots/game_lobby_pilot.cpp), which a release build leaves out.
    void InstallPilots();
    // Presses the buttons a player would (sign in, single player, store slot `slot`), one a frame when they can
    // be used: the test run of the single-player road.
    void PilotSinglePlayer(std::int32_t slot) { _pilotSlot = slot; }
    // The window the pilot's clicks are put on, as a player's mouse (the pilot presses the buttons directly while
    // there is none: headless tests).
    void PilotThroughWindow(SDL_Window* window);
    // Signed in, the pilot presses single player only once `ready` says so (the panels pilot's turn first).
    void HoldPilot(std::function<bool()> ready) { _pilotReady = std::move(ready); }
    // The window closes while a room runs: the controller's shutdown leaves the room in stages (the store's
    // departure as the application closes, the scene, the room's network stage), then `quit` runs on a frame.
    // Without a live controller `quit` runs at once.
    void LeaveOnClose(std::function<void()> quit);
    // The device settings (made by Attach, kept until the window closes): the stores the lobby leads into, and
    // its rooms' stores, change this one record rather than a copy of their own.
    const std::shared_ptr<Settings::LocalSettingsService>& DeviceSettings() const noexcept { return _settings; }
    // The application's audio on the lobby's UI root, now and in every lobby scene built later (its buttons are
    // heard, its settings panel's volume sliders move while `output` says a device plays; unset: always).
    void BindAudio(Audio::IAudioPlayback* audio, std::function<bool()> output);
    // The user id of the controller's analytics service, which the settings panels copy; empty before a sign-in
    // and without a controller.
    std::string AnalyticsIdentity() const;
    // The controller's analytics service, the front every store entered from this lobby reports to; null without
    // a controller.
    std::shared_ptr<Analytics::IAnalytics> AnalyticsFront() const;
    // A new profile-card service of the controller's platform for a room (null before the controller is made,
    // after it is disposed, or when the platform has no social profiles).
    std::unique_ptr<App::Services::IGamePlayerSocialService> CreateSocialProfiles() const;
    // The stand-in's profile cards for the room's store to draw.
    std::shared_ptr<GameProfileCards> ProfileCards() const { return _standin ? _standin->ProfileCards() : nullptr; }
    // The store id a store of `owner`'s save `saveId` gives its analytics events: the account's pseudonymous key
    // of "store" and owner:saveId under the installation's analytics key; empty without that key (no raw id goes).
    std::string AnalyticsStoreId(const std::string& owner, const std::string& saveId) const;
    // What the game composes into every room, single player's room of one included (null before it is given).
    GameRoomComposition* Rooms() const noexcept { return _roomComposition.get(); }
    // The lobby's UI root, once its scene is built.
    Ui::InGameUiRoot* UiRoot() const noexcept { return _root; }
    // The lobby screens, once shown.
    App::LobbyView::ZadEziLobbyView* Screens() const noexcept { return _screens; }
    bool SignedIn() const { return _controller != nullptr && _controller->AccountReady(); }
    // The signed-in account's personal progress for a store the lobby chose (null before the sign-in or without
    // one); the profile's own file an earlier version kept for single player is moved into it once first
    // (game_lobby_gifts.cpp). The account's gift records for that store (null without a gift service).
    std::shared_ptr<Features::Personal::Sync::PersonalProgressService> AccountPersonal();
    std::shared_ptr<Session::StoreDay::IAccountGifts> AccountGifts() const;
    // The controller's transition overlay (entering, leaving or losing a room) is open on the lobby's UI root.
    bool TransitionShown() const;
    // Drops the lobby's input once a newer event system serves the window (keeps it while it is the window's only).
    void ReleaseInputIfServed();
    // Why this process may not use the profile (another holds its folder); empty when the lobby holds it.
    const std::string& Refusal() const noexcept { return _refusal; }

private:
    void Login();
    void FinishLogin();
    void OpenSinglePlayer();
    // The rooms, each frame: single player's store choice said and a store it could not open refused here with
    // the reason; in every room (host or guest) the lobby's screens and input put away while its store is on
    // screen, and back once the room is gone (left, ended or lost).
    void WatchRoom();
    // The lobby's canvas, input and screens back (the page is the controller's); then says so, and a pilot that
    // led into the store presses its way in once more.
    void ShowAgain();
    // The lobby's settings panel closed, its screens closed and its input gone; the pilot's slot kept for the way
    // back.
    void PutAway();
    void SayBack();
    // The pilots' steps of one frame (installed by InstallPilots).
    void PilotFrame();
    void PilotStep();
    // A click at the centre of `button` as the screen shows it (false while an earlier click is still down or the
    // button is not shown or usable).
    bool PilotClick(Engine::Button* button);
    // The room pilot from the environment (development builds), and one of its steps a frame.
    void ReadRoomPilot();
    void RoomPilotStep();
    std::filesystem::path PersistentRoot() const;
    // Says on screen (a tip) and in the output why a sign-in failed, from the controller's log line.
    void ShowSignInFailure(const std::string& line);
    // The settings panel on the lobby's UI root, and the gift area of the one open now (null when none is).
    void OpenSettings();
    void CloseSettings();
    App::Controller::IZadEziGiftPanel* GiftPanel();
    // The gift pilot (PELLOWICK_LOBBY_PILOT_GIFT, development builds): sign in, 设置, the code typed and redeemed
    // twice, one step a frame.
    void GiftPilotStep();
    // PELLOWICK_LOBBY_PILOT_SIGN_OUT (development builds): signs in, opens 设置, presses 退出登录 and confirms it,
    // then signs in again on the landing page (game_lobby_sign_out_pilot.cpp).
    void SignOutPilotStep();
    // The room pilot's look at the leaderboards: true once both boards were said.
    bool BoardsPilotStep(GameLobbyRoomPilot& pilot);
    // The room pilot's frames (PELLOWICK_ROOM_PILOT_SHOTS): true once the lobby's (`inStore` false) or the
    // store's (`inStore` true) frame was kept, or when there are none to take.
    bool RoomShotStep(GameLobbyRoomPilot& pilot, bool inStore);
    // The room pilot's chat keys (PELLOWICK_ROOM_PILOT_CHAT_KEYS): true once done.
    bool ChatKeysStep(GameLobbyRoomPilot& pilot, GameRoomComposition& room);

    std::string _accountName;
    std::optional<App::Profile::PersistentFolderLock> _profileLock;
    std::string _refusal;
    // A sign-in refused for the account's folder: the window closes at this real time.
    std::optional<double> _closeAt;
    bool _development;
    Foundation::Threading::Dispatcher* _dispatcher;
    App::Services::ZadEziClientSettings _client;
    Runtime::ProjectRuntimeSettings _runtime;
    std::shared_ptr<GamePlatformStandin> _standin;
    Engine::SceneObject* _canvas = nullptr;
    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    App::LobbyView::ZadEziLobbyView* _screens = nullptr;

    App::Controller::ZadEziApplicationController* _controller = nullptr;
    bool _signInSeen = false;  // the controller's sign-in announced
    bool _singlePlayerAfterLogin = false;
    bool _roomChoiceSaid = false;  // the room of one's store choice was said
    bool _inRoomStore = false;     // a room's store took the window: the lobby's screens are put away
    std::shared_ptr<GameRoomComposition> _roomComposition;
    // The running room's store (single player's room of one included) as the controller's score submission and
    // analytics read it.
    GameLobbyStoreDay _storeDay{[this]() -> Session::StoreDay::StoreDayRuntimeSession* {
        auto* device = _roomComposition ? _roomComposition->Device() : nullptr;
        return device != nullptr ? device->Store() : nullptr;
    }};
    std::optional<std::int32_t> _pilotSlot;
    std::function<bool()> _pilotReady;
    std::optional<std::int32_t> _pilotReturnSlot;  // the pilot's slot while the store runs
    std::int32_t _pilotStage = 0;
    std::unique_ptr<GameInputEvents> _pilotHands;
    std::shared_ptr<GameLobbyRoomPilot> _roomPilot;
    std::function<void()> _pilotFrame;  // the pilots' steps each frame; none unless installed
    // The shutdown a window close began, and the quit that follows it.
    std::optional<Foundation::Threading::Task<void>> _closeShutdown;
    std::function<void()> _closeQuit;
    // The gift-code service's transport (polled every frame) and the lobby's settings panel.
    std::shared_ptr<Engine::Web::WebClient> _web = std::make_shared<Engine::Web::WebClient>();
    std::string _giftServiceUrl;
    Engine::EngineInstance* _engine = nullptr;
    std::unique_ptr<Settings::KeyValueSettingsStorage> _settingsStorage;
    std::unique_ptr<Settings::EngineSettingsOutput> _settingsOutput;
    std::shared_ptr<Settings::LocalSettingsService> _settings;
    std::unique_ptr<Settings::SettingsPresenter> _settingsPresenter;
    Audio::IAudioPlayback* _audio = nullptr;  // the application's, once bound
    std::function<bool()> _audioOutput;
    std::unique_ptr<GameLobbyGiftPanel> _giftPanel;
    Foundation::Subscription _settingsOpen;
    Foundation::Subscription _settingsQuitting;
    Foundation::Subscription _settingsFrame;
    std::string _giftPilotCode;
    std::int32_t _giftPilotStage = 0;
    bool _signOutPilot = false;
    std::int32_t _signOutPilotStage = 0;
    static constexpr std::int32_t SignOutPilotDone = 6;  // the stage after "signed in again"
    std::int32_t _giftPilotSaid = 0;  // gift texts heard so far
    // The home coupons' welfare panel adapter, one per panel shown.
    std::shared_ptr<App::Controller::HomeCouponWelfarePanel> _homeWelfare;
    Engine::ObjectRef<Features::RewardedAds::UI::CouponWelfareView> _homeWelfareView;
};

}  // namespace Quorvane::Pellowick::Apps::Game
