#pragma once

// The application outside the store: the skeleton of the production controller. It is made with its
// collaborators, shows and wires the lobby view, checks the scene configuration, starts the platform, answers the
// settings and exit requests, and shuts down (orderly, awaiting its running lobby work) or is disposed (at once).
// It is the one entry point: each responsibility is a collaborator it owns, with its own state and header
// (zadezi_application_controller_<part>.hpp): the account (sign-in, sign-out, the play-time restriction), the
// personal progress and its gate, the store choice, the rooms (runtime, scene, departure), the lobby ports
// (invitations, room browser), analytics, leaderboards, gift codes and home coupons; its public operations
// delegate to them. The lobby's requests go through `Operations()`: a request without an operation is ignored,
// and a missing hook of the account operations counts as "nothing to do". Main thread only.
//
// What the parts keep true beyond their own members:
// - Departure: the game's PrepareToLeaveAsync (personal and checkpoint stages, its own limit), then the scene and
//   network stages within 20 s of automatic work; past that the room is given up, the departure ends
//   "CleanupPending" and every later leave only shows the recovery screen. A forced departure (a closing notice,
//   the shutdown) asks nothing and leaves even a room the composition would keep. A runtime still installed when
//   the references are cleared is stopped first; the game releases its store after. A leave the player abandons
//   after it stopped the scene load lets the load run again.
// - Personal gate: the account's copy is reconciled with the room's own (RoomPersonalCopy, read after
//   BindRoomPersonal); a room without the player's profile passes, and progress the room already imported and
//   holds is not asked about again.
// - Sign-out drops the platform's friends cache. Home receipts count only as role 0 of this account, player and
//   LobbyCouponRewards::Scope.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controller/zadezi_application_controller_stores.hpp"
#include "app/controller/zadezi_controller_service_ports.hpp"
#include "app/controller/zadezi_lobby_view_port.hpp"
#include "app/controller/zadezi_personal_account.hpp"
#include "app/controller/zadezi_room_composition.hpp"
#include "app/profile/player_profile.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "app/services/game_online_services.hpp"
#include "app/services/zadezi_client_settings.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/settings/project_runtime_settings.hpp"
#include "engine/core/scene.hpp"
#include "features/personal/gifts/gift_key_settings.hpp"
#include "online/rooms/platform/prepared_account.hpp"

namespace Quorvane::Pellowick::Runtime {
class GameRuntimeBehaviour;
}

namespace Quorvane::Pellowick::App::Controller {

// The controller's play mode.
enum class GameSessionMode : std::int32_t { Multiplayer = 0, SinglePlayer = 1, LocalMultiplayer = 2 };

// The lobby operations of the controller's other parts, one per lobby request; each may be empty.
struct ZadEziLobbyOperations {
    std::function<void()> OpenSinglePlayer, Login, OpenLobbyCoupons, BrowseRooms;
    std::function<void(bool)> SelectMultiplayerMode, ChangeDirectory, RefreshRooms;
    std::function<void()> QuickMatch, CancelMatch;
    std::function<void(const std::string&)> JoinListedRoom;
    std::function<void()> BackFromMultiplayerBrowser, ShowLeaderboards, CreateRoom;
    std::function<void(const std::string&)> JoinRoom;
    std::function<void()> CopyCurrentRoomId, InviteFriends, StartGameplay, ToggleReady, RetryLastOperation;
    std::function<void(std::optional<bool>)> HandlePersonalChoice;
    // The multiplayer store page (the room browser's 创建房间): OpenMultiplayerStores leaves the browsing room and
    // asks the game's ShowRoomStores to show the store page; BackFromRoomStores browses the rooms again.
    std::function<void()> OpenMultiplayerStores, BackFromRoomStores, ShowRoomStores;
    // The game's, before a room is created: makes the store chosen on the store page the room's (under the name
    // typed on the create page); false: it could not (the player was told why) and nothing is created. None:
    // the room composition's own choice counts.
    std::function<bool()> PrepareRoomStore;
    // Whether the lobby is browsing rooms without having joined one (exit then only goes back).
    std::function<bool()> IsBrowsingWithoutRoom;
    // Leaves the current session in stages; none: there is no session to leave.
    std::function<Foundation::Threading::Task<void>()> LeaveSession;

    // What the account operations ask of the other parts.
    // The personal progress to prepare for a signed-in account's snapshot, or none (the running store keeps no
    // personal progress). Asked when the account or the player changed. None: the room composition's personal
    // file (CreatePersonalStore) in the account's "PersonalProgress" folder, with the platform's personal cloud
    // and the account's gift-code service (codes off without the platform's gift transport or the gift-code key).
    std::function<std::shared_ptr<IZadEziPersonalAccount>(const App::Runtime::ZadEziLobbySnapshot&)>
        CreatePersonalAccount;
    // Whether a room runtime handle exists; none: whether the engine bridge runs a runtime.
    std::function<bool()> HasRuntimeHandle;
    // Leaves the room for a play-time restriction: no retry, no stay, `notice` shown at the end with "知道了".
    std::function<Foundation::Threading::Task<void>(const std::string& notice)> LeaveRestrictedSession;
    // Answers a waiting departure question (false: do not stay).
    std::function<void(bool)> AnswerDepartureQuestion;
    // Marks the lobby module as leaving.
    std::function<void()> MarkLobbyLeaving;
    // The running invitation join, or none / a completed task when none runs.
    std::function<Foundation::Threading::Task<void>()> InviteJoin;
    // Closes a pending invitation confirmation and clears the invitation intent.
    std::function<void()> DropInvitationIntent;
    // Closes the leaderboard panel and disposes the leaderboard service.
    std::function<void()> CloseLeaderboards;
    // Work a sign-out waits for (25 seconds each): the departure's cloud synchronisation, the store task.
    std::function<Foundation::Threading::Task<void>()> DepartureCloudWork, StoreWork;
    // Drains the personal cloud work; fails with the cancellation once `cancellation` fires (after 25 seconds).
    std::function<Foundation::Threading::Task<void>(Foundation::Threading::CancellationToken)> DrainPersonalCloud;
    // Forgets what a signed-out account leaves behind in the other parts: the lobby coupons and the account gift
    // view, the store library with its selection, the leaderboard submission.
    std::function<void()> ForgetAccountState;

    // What the invitations and the room browser ask of the lobby module; each may be empty (no module yet).
    // Starts the lobby as guest of the room (an accepted invitation, a typed code), or as a browsing guest.
    std::function<Foundation::Threading::Task<void>(const std::string& roomId)> StartGuestLobby;
    std::function<Foundation::Threading::Task<void>()> StartBrowsingLobby;
    // The module's directory refresh and join; false with the module's reason when refused.
    std::function<bool(bool nextPage, bool quickMatch, std::string& reason)> RefreshDirectory;
    std::function<bool(const std::string& roomId, std::string& reason)> JoinFromDirectory;
    // The current room's platform id, "" outside a room; and where a copied room code goes.
    std::function<std::string()> CurrentRoomId;
    std::function<void(const std::string&)> CopyText;
};

class ZadEziHomeCoupons;
class ZadEziControllerAnalytics;
class ZadEziControllerLeaderboards;
class ZadEziControllerGifts;
class ZadEziControllerPersonal;
class ZadEziControllerAccount;
class ZadEziControllerRooms;
class ZadEziControllerLobby;

// What the bootstrap gives the controller.
struct ZadEziApplicationControllerOptions {
    Pellowick::Runtime::GameRuntimeBehaviour* RuntimeBridge = nullptr;  // required: ArgumentNullError "runtime"
    std::string Context = "ZadEziApplicationBootstrap";      // names the controller in logged messages
    const Services::ZadEziClientSettings* ClientSettings = nullptr;
    const Pellowick::Runtime::ProjectRuntimeSettings* RuntimeSettings = nullptr;
    // Whether the UI root exists and its scene binding has initialised it.
    std::function<bool()> UiRootReady;
    // Shows the lobby view on the UI root and answers it (none when it cannot be shown).
    std::function<std::shared_ptr<IZadEziLobbyView>()> ShowLobbyView;
    std::string RoomType = "pellowick-v1";
    std::string RoomName = "Pellowick";
    std::string GameplaySceneId = "StorePrototype";
    float GracefulShutdownTimeoutSeconds = 8.0f;
    // Ready-made online services, else made by CreateOnline; one of the two is required.
    std::shared_ptr<Services::GameOnlineServices> Online;
    std::function<Services::GameOnlineServices()> CreateOnline;
    // Error lines ("[ZadEziLobby] ..." and the like); standard error when none.
    std::function<void(const std::string&)> LogError;
    // Whether the device has a network connection now; none: always.
    std::function<bool()> HasNetwork;
    // Bounds each of the sign-in's waits on the platform (the start-up update check, the account preparation).
    double AccountPreparationTimeoutSeconds = 30.0;
    // Bounds the end of a restricted session (the running room operations, then the departure).
    double RestrictedSessionTimeoutSeconds = 45.0;
    // Real seconds since start-up, not scaled by the game's time; none: a steady clock from construction.
    std::function<double()> RealTime;
    // A short notice on the UI root's tip queue; none: the lobby view's transient error line.
    std::function<void(const std::string&)> NotifyTip;
    // Shows the invitation's question (the host's form for a host) on the UI root and answers once (false when
    // closed unanswered); false when it cannot be shown. Closes it again (its answer then runs as false).
    std::function<bool(bool host, std::function<void(bool)> answer)> PresentInviteConfirmation;
    std::function<void()> CloseInviteConfirmation;
    // The game's part of every room (modules, authorities, replicas, the gameplay scene, the save before
    // leaving); none: rooms run bare and a started gameplay cannot be shown.
    std::shared_ptr<IZadEziRoomComposition> RoomComposition;
    // The room runtimes' clock; none: the runtime factory's own.
    std::function<std::shared_ptr<Foundation::Scheduling::IMonotonicClock>()> RuntimeClock;
    // The score submission's delays are measured on this clock; none: a stopwatch from construction.
    std::shared_ptr<const Foundation::Scheduling::IMonotonicClock> ScoreSubmissionClock;
    // The lobby module's room directory and room recovery; none: the directory's own
    // (Directory::MakeZadEziLobbyRoomExtension).
    Lobby::ZadEziLobbyRoomExtensionFactory LobbyRoomExtension;
    // The store choice's data root, store page and import check (zadezi_application_controller_stores.hpp).
    ZadEziStoreOptions Stores;
    // Where the installation's settings are read (the gift-code key, GiftKeySettings); none: the process
    // environment.
    Features::Personal::Gifts::GiftKeySettings::Environment SettingsEnvironment;
};

class ZadEziApplicationController final {
public:
    static constexpr const char* MissingUiRootMessage = "应用 UI Root 缺失，或尚未由场景绑定初始化。";
    static constexpr const char* ConfigurationStatus = "需要完成启动配置";
    static constexpr const char* MissingRuntimeSettingsMessage = "请在启动场景中指定 ProjectRuntimeSettings。";
    static constexpr const char* BlankRoomTypeMessage = "请配置非空的房间类型。";
    static constexpr const char* BlankSceneIdMessage = "请配置稳定的游戏场景 ID。";
    static constexpr const char* PlatformOptionsMissingSuffix = " 配置缺失。";
    static constexpr const char* PlatformStartFailedSuffix = " 初始化失败，请检查客户端登录后重新打开游戏。";
    static constexpr const char* ShutdownFailedMessage = "Application shutdown completed with errors.";
    // The account's texts.
    static constexpr const char* PreparingAccountText = "正在准备账号…";
    static constexpr const char* CheckingPersonalText = "正在核对个人进度…";
    static constexpr const char* LoginNeedsNetworkText = "登录需要联网，请连接网络后重试。";
    static constexpr const char* PersonalPreparationFailedText = "个人进度准备失败，请重试。";
    static constexpr const char* LoginUnfinishedText = "登录未完成，请重试。";
    // A sign-in refused because another process holds the account's folder (the folder follows it).
    static constexpr const char* AccountFolderInUseMessage =
        "Another Pellowick process is signed in to this account: close it, or sign in with another account. Folder: ";
    static constexpr const char* LogoutUnsupportedText = "请退出游戏后在平台客户端切换账号。";
    static constexpr const char* SessionSwitchingText = "当前正在切换会话，请稍后重试。";
    static constexpr const char* LoggingOutText = "正在退出登录……";
    static constexpr const char* LoggedOutText = "已退出登录。";
    static constexpr const char* LogoutUnfinishedText = "退出登录未完成，请重试。";
    static constexpr const char* SavingAndLeavingText = "正在保存并退出……";
    static constexpr const char* RestrictedLeaveUnfinishedSuffix = "\n退出未完成，请重新打开游戏。";
    // The personal gate before a store's gameplay and the departure's recovery screen.
    static constexpr const char* SyncingPersonalText = "正在同步个人进度…";
    static constexpr const char* PersonalGateFailedText = "个人进度尚未处理完成，原档已保留，请重试。";
    static constexpr const char* PersonalKeptText = "个人进度已保留。";
    static constexpr const char* PersonalAccountRequiredText = "Authenticated personal account is required.";
    static constexpr const char* DepartureRecoveryText = "返回失败，请重新启动游戏。";
    static constexpr const char* QuitGameText = "退出游戏";
    // The leaderboard's and the gift codes' texts.
    static constexpr const char* LeaderboardNeedsNetworkText = "排行榜需要联网。";
    static constexpr const char* LeaderboardUnavailableText = "排行榜暂未开放。";
    static constexpr const char* GiftNeedsNetworkText = "兑换礼包需要联网。";
    static constexpr double PlayTimeFlushSeconds = 60.0;
    static constexpr double LogoutWorkSeconds = 25.0;
    static constexpr double LogoutSeconds = 30.0;

    // ArgumentNullError "runtime" without a bridge; "online" without online services or a way to make them.
    explicit ZadEziApplicationController(ZadEziApplicationControllerOptions options);
    ZadEziApplicationController(const ZadEziApplicationController&) = delete;
    ZadEziApplicationController& operator=(const ZadEziApplicationController&) = delete;
    ~ZadEziApplicationController();

    // Shows and wires the lobby view and starts the platform. ObjectDisposedError after shutdown or disposal;
    // without a ready UI root the error is logged and nothing is shown.
    void Start();
    // The first failing scene check's reason, or true.
    bool TryValidateSceneConfiguration(std::string& reason) const;
    // The platform's runtime options (friends not required, no friend list), or false with the reason.
    bool TryPlatformOptions(std::optional<Networking::Platform::OnlineRuntimeOptions>& options,
                            std::string& reason) const;

    // Raises SettingsRequested when the controller can present and no transition is in progress.
    void HandleSettingsRequested();
    // Goes back to the landing page when browsing without a room, else starts leaving the session.
    void HandleExitRequested();
    void SetLobbyCameraMotion(bool enabled);

    // Remembers the running lobby operation (sign-in, store opening, lobby start...); shutdown awaits it.
    void TrackLobbyOperation(Foundation::Threading::Task<void> operation);
    // Marks a room session begun (true) or ended (false).
    void SetTransitionInProgress(bool inProgress) noexcept { _transition = inProgress; }

    // The account. Sign-in: nothing while disposed or closing, during a transition or while a sign-in runs;
    // else prepares the platform account, then the personal progress (asking the player when the copies
    // disagree); a failure shows one of three tips and leaves the player signed out.
    void Login();
    // Sign-out: leaves the room, waits (bounded) for the cloud work, logs the platform account out and forgets
    // every account-bound state. The running sign-out's task to a second call.
    Foundation::Threading::Task<void> LogoutAsync();
    // The platform allows account log-out and the online services have an account service.
    bool CanLogout() const;
    // A signed-in player without a room: the prepared account, role None, session Authenticated.
    App::Runtime::ZadEziLobbySnapshot AccountSnapshot(App::Runtime::ZadEziLobbyFlowState flow) const;
    // Every frame after the platform's pump: takes a play-time restriction, freezes the running store at once
    // (the kernel skips ClientIntent and Presentation, the client drops its intents) and ends the session with
    // the restriction's message on the landing page. A restriction taken while one is being ended is dropped.
    void CapturePlayAccessRestriction();
    // Every frame: the platform's pump, the restriction capture, then one received invitation taken.
    void TransportIngress();
    // Every frame: the pending invitation (expiry, the question, the join) and the local-network directory.
    void Tick();
    // Whether an invite button may send an invitation now.
    bool CanInviteFriends() const;
    // Raised for every lobby snapshot handled and at the end of every invitation join.
    Foundation::Event<>& InvitationStateChanged();
    // Raises InvitationStateChanged (the lobby module's snapshot handler calls this).
    void RaiseInvitationStateChanged();
    // The lobby module's DirectoryChanged: the directory shown again.
    void PresentDirectory();
    // The typed room code (a host address on the local network) joined, or a tip why not.
    void JoinRoom(const std::string& text);
    // The current room's code to the clipboard.
    void CopyCurrentRoomId();
    // The home screen's advert coupons (zadezi_application_controller_home_coupons.cpp): the lobby view's coupon
    // button opens their panel, the leaderboard tick runs their tick, a disposed personal account ends them.
    ZadEziHomeCoupons& HomeCoupons() noexcept { return *_homeCoupons; }
    // The store page, the chosen store and the store cloud (zadezi_application_controller_stores.cpp).
    ZadEziControllerStores& Stores() noexcept { return *_stores; }
    // The home rewarded video is busy, or a verified home advert ticket is pending.
    bool LobbyAdBusy() const;

    // Analytics (zadezi_application_controller_analytics.hpp), leaderboards (_leaderboards.hpp) and gift codes
    // (_gifts.hpp). What that work reads of the room side and the UI root; set before the first frame.
    ZadEziServiceSources& ServiceSources() noexcept { return _serviceSources; }
    // Every frame with the unscaled frame time: the advert gap telemetry (made on the first call), the store-day
    // sessions' analytics presence, the play time (while gameplay is presented in a Ready room and the
    // application is not paused, at most 1 s a frame, sent every 60 s), then Pump(8). Nothing once disposed.
    void TickAnalytics(double unscaledSeconds);
    // "play_time" with the accumulated time and `reason` ("interval", "background", "leave", "shutdown"), then
    // the time cleared whether or not the event was accepted; nothing without accumulated time.
    void FlushAnalyticsPlaytime(std::string_view reason);
    // Application pause and resume: every resume tells the advert receipts; a change of state flushes the play
    // time and the personal cloud save (pause), tells the store-day sessions and sends "app_background" or
    // "app_foreground", then Pump(32).
    void PauseAnalytics(bool paused);
    // Every new lobby snapshot (nothing for null): the analytics user of its account, "join_flow" when the join
    // attempt or its stage changed, "lobby_transition" when the flow state changed.
    void ObserveLobbyAnalytics(const App::Runtime::ZadEziLobbySnapshot* snapshot);
    // A new lobby attempt: a new room session id, the transition baseline cleared, "lobby_attempt" with the role
    // and `entry` ("store_selection", "direct" or "directory").
    void BeginAnalyticsAttempt(App::Runtime::ZadEziLobbyRole role, std::string_view entry);
    // The runtime references were cleared: the transition baseline forgotten, the score submission reset.
    void ClearAnalyticsFlow();
    // The lobby flow's, the gameplay load's and the departure's events ("startup_failed",
    // "gameplay_load_started", "gameplay_ready", "gameplay_load_failed", "room_leave").
    void TrackStartupFailed(std::string_view stage, std::string_view failureKind);
    void TrackGameplayLoadStarted();
    void TrackGameplayReady(bool host);
    void TrackGameplayLoadFailed(std::string_view stage, std::string_view failureKind);
    void TrackRoomLeave(bool connectionLost);
    // The current lobby attempt's id ("" before the first).
    const std::string& AnalyticsRoomSession() const noexcept;
    bool AnalyticsPaused() const noexcept;

    // Application pause and resume for the score submission (resuming marks a recovery attempt).
    void PauseLeaderboards(bool paused);
    // The leaderboard panel's notice: the season's, with the selected store's line only for a host with a
    // runtime; "" without client settings.
    std::string LeaderboardNotice() const;
    // Whether leaderboards can be used; makes the leaderboard service when there is none.
    bool EnsureLeaderboards();
    // The lobby view's LeaderboardRequested: opens the leaderboard panel (without network only the tip).
    void ShowLeaderboards();
    // The panel's page loader; a refusal is a failed page with one of the texts above or SessionSwitchingText.
    // The load is cancelled with the controller's lifetime.
    Foundation::Threading::Task<Leaderboards::LeaderboardPage> LoadLeaderboardAsync(
        bool total, bool friends, std::optional<std::string> nextPage, std::optional<std::string> period,
        Foundation::Threading::CancellationToken cancellation);
    // Every frame: the lobby-side steps (single-player start, store cloud, personal cloud, home coupons), then the
    // score submission, allowed only for a ready host in a Ready room with an eligible store. A room entry
    // never waits for the leaderboard service, busy or not.
    void TickLeaderboards(double frameSeconds);
    // Resets the score submission (disposes it once the controller is disposed).
    void ResetLeaderboardSubmission();
    // Closes the leaderboard panel and disposes the leaderboard service.
    void CloseLeaderboards();
    Leaderboards::IGameLeaderboardService* LeaderboardService() const noexcept;
    const Leaderboards::LeaderboardSubmission& ScoreSubmission() const noexcept;

    // Whether gift codes may be handled now: in the lobby, not in a room, with personal progress.
    bool GiftLobbyActive() const;
    // At most every 0.5 s: the gift service's lobby rewards, then the settings panel's gift area bound and
    // shown in the lobby (released outside it).
    void TickAccountGifts();
    void UnbindAccountGiftView();
    // Redeems one code in the lobby (without network only the tip); the gift service shows the outcome.
    void RedeemAccountGift(const std::string& code);
    // Forgets the prepared account; a running preparation becomes stale, a waiting personal choice gets none.
    void InvalidatePreparedAccount();
    // The signed-in account's folder (its store slots, its personal progress) held by this process alone, from the
    // sign-in until the sign-out or disposal; InvalidOperationError AccountFolderInUseMessage when another holds it.
    void TakeAccountFolder();
    // Disposes and forgets the personal progress of the account.
    void DisposePersonalAccount();
    // Every frame: the gift tick, the personal service's own cloud tick (with a network), a cloud run of the
    // generation clean-up at most once a minute while it is not complete, and the lobby's personal save status.
    void TickPersonalCloud();
    // Creates the clean-up of `owner`'s older save generations (the personal cloud's deletion when it has one) and
    // removes the retired local files now (a failure is logged and left to the cloud runs).
    void BeginGenerationCleanup(const std::string& owner, const std::filesystem::path& directory);
    // One cloud run of the clean-up; a failure is logged and left to the next run a minute later.
    Foundation::Threading::Task<void> RunGenerationCleanupAsync();
    // The account's personal progress folder: "PersonalProgress" beside its wardrobe.
    std::filesystem::path PersonalDirectory(const std::string& owner) const;
    // Prepares the personal progress of the snapshot's account and player (made once per account and player) and
    // binds it to the room composition, unless already bound for them in this runtime generation.
    void BeginPersonalPreparation(const App::Runtime::ZadEziLobbySnapshot& snapshot);
    // The answer to the personal save question (true keeps the device's copy; none backs out).
    void HandlePersonalChoice(std::optional<bool> answer);
    // An identity mismatch found by the lobby flow; a successful sign-in clears it.
    void SetIdentityMismatch(bool mismatch) noexcept;

    const Networking::Platform::PreparedApplicationAccount& PreparedAccount() const noexcept;
    bool AccountReady() const noexcept;
    bool LoginBusy() const noexcept;
    bool LoggingOut() const noexcept;
    bool PlayAccessEnding() const noexcept;
    bool IdentityMismatch() const noexcept;
    IZadEziPersonalAccount* PersonalAccount() const noexcept;
    // The running or last sign-in (the start-up task), sign-out and end of a restricted session.
    const Foundation::Threading::Task<void>& StartupTask() const noexcept { return _startupTask; }
    const Foundation::Threading::Task<void>& LogoutTask() const noexcept;
    const Foundation::Threading::Task<void>& PlayAccessTask() const noexcept;

    // The orderly shutdown, started once; the same task on later calls, a completed one after disposal. A
    // controller destroyed meanwhile (the engine quit at once) ends it at its next step, touching nothing more.
    Foundation::Threading::Task<void> ShutdownAsync();
    // Immediate clean-up, once: "app_stopped", the platform released, the view forgotten.
    void Dispose();

    const std::shared_ptr<Analytics::AnalyticsService>& Analytics() const noexcept { return _online->Analytics(); }
    const std::shared_ptr<Networking::Platform::IOnlinePlatformService>& Platform() const noexcept {
        return _online->Platform();
    }
    const Services::GameOnlineServices& Online() const noexcept { return *_online; }
    ZadEziLobbyOperations& Operations() noexcept { return _operations; }
    IZadEziLobbyView* LobbyView() const noexcept { return _lobbyView.get(); }
    Foundation::Threading::CancellationToken Lifetime() const { return _lifetime.Token(); }
    // Not disposed or closing, with a lobby view on a ready UI root.
    bool CanPresent() const;
    // A room session is begun or left, or a sign-in, sign-out or restricted-session end runs.
    bool IsTransitionInProgress() const noexcept;
    bool SupportsInvitations() const;
    bool IsLan() const noexcept { return SessionMode == GameSessionMode::LocalMultiplayer; }
    bool SupportsLeaderboards() const;
    bool IsDisposed() const noexcept { return _disposed; }
    bool IsClosing() const noexcept { return _closing; }
    std::int32_t RuntimeGeneration() const noexcept { return _runtimeGeneration; }
    const ZadEziApplicationControllerOptions& Settings() const noexcept { return _options; }

    GameSessionMode SessionMode = GameSessionMode::Multiplayer;
    Foundation::Event<> SettingsRequested;

    // The rooms (zadezi_application_controller_rooms.cpp): the current runtime handle and its lobby module (null
    // without a room), whether the gameplay scene load was started for it, and RuntimeInstalled, raised once a
    // lobby start has installed and started the room's runtime.
    App::Runtime::ZadEziRuntimeHandle* RuntimeHandle() const;
    Lobby::ZadEziLobbyRuntimeModule* LobbyModule() const;
    bool GameplayLoadStarted() const;
    Foundation::Event<App::Runtime::ZadEziRuntimeHandle*> RuntimeInstalled;
    // Raised by the gameplay scene load once the store is on screen, and before the gameplay scene is taken down
    // (also after a failed load), with the scene of the gameplay scene id (an invalid scene when the room's
    // composition shows the store without an engine scene of that name).
    Foundation::Event<Engine::Scene> GameplaySceneLoaded;
    Foundation::Event<Engine::Scene> GameplaySceneUnloading;

    // The personal gate (zadezi_application_controller_personal_gate.cpp). Whether a step begun for `handle` in
    // `generation` still applies: not disposed or closing, the same generation and the same room.
    bool PersonalContextCurrent(const App::Runtime::ZadEziRuntimeHandle* handle, std::int32_t generation) const;
    // Before a store's gameplay: prepares the account's personal progress for the lobby's snapshot and waits for
    // it; a progress that is not ready or in conflict asks the personal save question and settles the answer,
    // again until it is ready. True at once without personal progress; false when the player backs out, the
    // progress is disposed or the room changed. A failed settlement is logged and tipped, and asked again.
    Foundation::Threading::Task<bool> PreparePersonalGameplayAsync(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                                   std::int32_t generation);
    // After a gate that answered false: one main-loop turn, then the room is left to the landing page with
    // PersonalKeptText (nothing once disposed or closing).
    Foundation::Threading::Task<void> ReturnFromPersonalGateAsync();
    // After a departure that left the store saved: once the previous one has ended, the personal progress (ready,
    // without conflict, still the same account) is synchronised with the cloud in the background; nothing
    // without network or once disposed. A failure is logged ("stage=background_cloud"). The sign-out waits for
    // the last one (`DepartureCloudWork`).
    Foundation::Threading::Task<void> SynchronizeAfterDepartureAsync(Foundation::Threading::Task<void> previous);
    const Foundation::Threading::Task<void>& DepartureCloudTask() const noexcept;
    // A departure could not finish within its limit: every later leave only shows the recovery screen.
    bool DepartureRequiresRestart() const noexcept;
    // The recovery screen: DepartureRecoveryText with the single answer QuitGameText, which quits the application.
    void PresentDepartureRecovery();

private:
    friend class ZadEziControllerStores;
    friend class ZadEziControllerPersonal;
    friend class ZadEziControllerAccount;
    friend class ZadEziControllerAnalytics;
    friend class ZadEziControllerLeaderboards;
    friend class ZadEziControllerGifts;
    friend class ZadEziControllerLobby;
    friend class ZadEziControllerRooms;
    // Makes the analytics, leaderboards and gift codes and plugs them into the operations; disposes them.
    void InitializeServices();
    void DisposeServices();
    // The UI root's tip queue, else the lobby view's transient line.
    void ServiceTip(const std::string& text);
    void WireView();
    void UnwireView();
    void Log(const std::string& message) const;
    void DisposeResource(const std::function<void()>& dispose) const;
    Foundation::Threading::Task<void> ShutdownCoreAsync();
    // Fails with TimeoutError(message) unless `task` completes within `seconds` (the task keeps running, its
    // later failure dropped); else completes as the task.
    Foundation::Threading::Task<void> WithinAccountBound(Foundation::Threading::Task<void> task, double seconds,
                                                         std::string message);
    bool RuntimeHandleExists() const;
    bool NetworkAvailable() const;
    // The account's freeze of the running store (a play-time restriction, an identity mismatch).
    void RestrictRunningStore();
    void ShowLobbyViewAgain();
    void ShowTip(const std::string& text);
    // GameplaySceneUnloading, its subscribers' failure logged.
    void RaiseGameplaySceneUnloading(Engine::Scene scene);

    ZadEziApplicationControllerOptions _options;
    std::shared_ptr<Services::GameOnlineServices> _online;
    ZadEziLobbyOperations _operations;
    std::shared_ptr<IZadEziLobbyView> _lobbyView;
    std::vector<Foundation::Subscription> _viewSubscriptions;
    Foundation::Subscription _personalChoice;
    Foundation::Threading::CancellationTokenSource _lifetime;
    Foundation::Threading::Task<void> _startupUpdateCheck = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _startupTask = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _leaveTask = Foundation::Threading::CompletedTask();
    std::optional<Foundation::Threading::Task<void>> _shutdownTask;
    std::int32_t _runtimeGeneration = 0;
    // The account: sign-in, sign-out, the play-time restriction (zadezi_application_controller_account.hpp).
    std::unique_ptr<ZadEziControllerAccount> _account;
    // The personal progress of the signed-in account (zadezi_application_controller_personal.hpp).
    std::unique_ptr<ZadEziControllerPersonal> _personal;
    // False once destroyed: a wait that ends afterwards (a timer, the platform) stops without touching it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _transition = false;
    bool _closing = false;
    bool _disposed = false;
    // The room runtime and the lobby flow (zadezi_application_controller_rooms.cpp); before the invitations and
    // the room browser, which reach the room through it.
    std::unique_ptr<ZadEziControllerRooms> _rooms;
    // The invitations and the room browser over the controller (zadezi_application_controller_lobby.cpp);
    // last, so that they go first.
    std::unique_ptr<ZadEziControllerLobby> _lobby;
    // What the analytics, leaderboards and gift codes read of the room side and the UI root, and those three
    // (zadezi_application_controller_analytics.hpp, _leaderboards.hpp, _gifts.hpp).
    ZadEziServiceSources _serviceSources;
    std::unique_ptr<ZadEziControllerAnalytics> _analytics;
    std::unique_ptr<ZadEziControllerLeaderboards> _leaderboards;
    std::unique_ptr<ZadEziControllerGifts> _gifts;
    // The home coupons (zadezi_application_controller_home_coupons.cpp).
    std::unique_ptr<ZadEziHomeCoupons> _homeCoupons;
    // The store choice; after the rooms, whose store page it shares.
    std::unique_ptr<ZadEziControllerStores> _stores;
};

}  // namespace Quorvane::Pellowick::App::Controller
