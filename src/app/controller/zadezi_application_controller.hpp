#pragma once

// The application outside the store: the skeleton of the production controller. It is made with its
// collaborators, shows and wires the lobby view, checks the scene configuration, starts the platform, answers the
// settings and exit requests, and shuts down (orderly, awaiting its running lobby work) or is disposed (at once).
// The lobby's own operations (sign-in, store choice, rooms, the runtime, departure, coupons, leaderboards) plug
// into `Operations()`; a request without an operation is ignored. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/zadezi_lobby_view_port.hpp"
#include "app/services/game_online_services.hpp"
#include "app/services/zadezi_client_settings.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "core/runtime/settings/project_runtime_settings.hpp"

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
    // Whether the lobby is browsing rooms without having joined one (exit then only goes back).
    std::function<bool()> IsBrowsingWithoutRoom;
    // Leaves the current session in stages; none: there is no session to leave.
    std::function<Foundation::Threading::Task<void>()> LeaveSession;
};

// What the bootstrap gives the controller.
struct ZadEziApplicationControllerOptions {
    Runtime::GameRuntimeBehaviour* RuntimeBridge = nullptr;  // required: ArgumentNullError "runtime"
    std::string Context = "ZadEziApplicationBootstrap";      // names the controller in logged messages
    const Services::ZadEziClientSettings* ClientSettings = nullptr;
    const Runtime::ProjectRuntimeSettings* RuntimeSettings = nullptr;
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

    // The orderly shutdown, started once; the same task on later calls, a completed one after disposal.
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
    bool IsTransitionInProgress() const noexcept { return _transition; }
    bool SupportsInvitations() const;
    bool IsLan() const noexcept { return SessionMode == GameSessionMode::LocalMultiplayer; }
    bool SupportsLeaderboards() const;
    bool IsDisposed() const noexcept { return _disposed; }
    bool IsClosing() const noexcept { return _closing; }
    std::int32_t RuntimeGeneration() const noexcept { return _runtimeGeneration; }
    const ZadEziApplicationControllerOptions& Settings() const noexcept { return _options; }

    GameSessionMode SessionMode = GameSessionMode::Multiplayer;
    Foundation::Event<> SettingsRequested;

private:
    void WireView();
    void UnwireView();
    void Log(const std::string& message) const;
    void DisposeResource(const std::function<void()>& dispose) const;
    Foundation::Threading::Task<void> ShutdownCoreAsync();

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
    bool _transition = false;
    bool _closing = false;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::App::Controller
