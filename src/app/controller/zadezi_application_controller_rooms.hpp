#pragma once

// The controller's rooms: the one room runtime (its handle and lobby module), the lobby start that composes and
// installs it, the snapshot handling that drives the overlay, the lobby view and the gameplay scene load, the
// room requests (create, join by code, ready, start, retry) and the leave that takes the room down again.
// The game's part of every room comes through `IZadEziRoomComposition`. Internal to the controller; the lobby
// start and snapshot side in zadezi_application_controller_rooms.cpp, the room requests in
// zadezi_application_controller_room_requests.cpp, the scene load and the leave in
// zadezi_application_controller_scene.cpp, what follows a departure in zadezi_application_controller_departure.cpp,
// the return from a lost room in zadezi_application_controller_lost_room.cpp.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_room_composition.hpp"
#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/lobby/zadezi_lost_room_return.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/runtime/settings/runtime_launch_options.hpp"
#include "online/lan/lan_room_facade.hpp"

namespace Quorvane::Pellowick::App::Controller {

class ZadEziControllerRooms final {
public:
    using Role = App::Runtime::ZadEziLobbyRole;

    static constexpr const char* MissingRoomIdMessage = "请输入房间号后再加入。";
    static constexpr const char* StartupFailedMessage = "无法启动联机环境。请记录诊断码并检查应用配置。\n诊断码：";
    static constexpr const char* SelectedStoreRequiredMessage = "A selected store is required before creating a room.";
    static constexpr const char* NoBridgeMessage = "GameRuntimeBehaviour was not created.";
    static constexpr const char* RuntimeInstalledMessage = "Another runtime composition is already installed.";
    static constexpr const char* LocalNetworkLabel = "局域网";
    static constexpr const char* EntryFailedMessage = "连接失败，请重试。";
    static constexpr const char* RetryText = "重试";
    static constexpr const char* ReturnText = "返回主菜单";
    static constexpr const char* GameplayFailedMessage = "无法进入游戏场景，请离开房间后重试。\n诊断码：";
    static constexpr const char* MissingSceneMessage = "Gameplay started without a scene ID.";
    static constexpr const char* SavingText = "正在保存本机进度…";
    static constexpr const char* ReturningText = "正在返回主菜单…";
    static constexpr const char* ClosingRoomText = "正在关闭房间…";
    static constexpr const char* ReopenQuestion =
        "原联机房已不可用。继续将按原可见范围重开房间，保留当前营业进度。";
    static constexpr const char* ReopenText = "继续";
    // The lost room's recovery question asked again without a network connection.
    static constexpr const char* NoNetworkRecoveryText = "网络未连接。联网后可继续。";
    // Bounds the wait for a running scene load when the room is left.
    static constexpr double SceneLoadLeaveSeconds = 20.0;

    explicit ZadEziControllerRooms(ZadEziApplicationController& controller);
    ZadEziControllerRooms(const ZadEziControllerRooms&) = delete;
    ZadEziControllerRooms& operator=(const ZadEziControllerRooms&) = delete;

    // The lobby start: composes, installs and starts one room runtime and begins the lobby module's flow.
    Foundation::Threading::Task<void> BeginLobbyAsync(Role role, std::string roomId, bool browse, bool selectStore);
    // Every published snapshot (and once at the end of every lobby start).
    void HandleLobbyChanged(const App::Runtime::ZadEziLobbySnapshot& snapshot);

    // The lobby view's and the room panel's requests.
    void CreateRoom();
    // The room browser's 创建房间: leaves the browsing room, then the game shows the store page for a room.
    void OpenMultiplayerStores();
    // Back from that store page: the room browser, browsing again.
    void BackFromRoomStores();
    void ToggleReady();
    void StartGameplay();
    void RetryLastOperation();
    Foundation::Threading::Task<void> RestartLobbyAsync(Role role, std::string roomId);
    // Every frame: a single-player store starts its gameplay once its room is ready.
    void TickSinglePlayerStart();

    // Leaves the room in stages, or joins the leave that runs; without a room only the landing page (when asked).
    Foundation::Threading::Task<void> LeaveSessionInternalAsync(bool showLanding, std::string message);
    // A room lost after it was joined or shown (or whose account changed): the staged departure with the cause,
    // then, for a recoverable loss of an online room, the question whether to start again at once; a confirmed
    // host reopens a new room from its store's last local save with the same visibility, a confirmed guest
    // rejoins the same room (that lobby start becomes the start-up task). Run as the controller's leave task.
    Foundation::Threading::Task<void> ReturnFromLostSessionAsync();
    // Disposal: the runtime is stopped and every reference released, nothing awaited.
    void Dispose();

    // The departure afterwards (zadezi_application_controller_departure.cpp). After a personal gate that answered
    // false: one main-loop turn, then the room left to the landing page with PersonalKeptText.
    Foundation::Threading::Task<void> ReturnFromPersonalGateAsync();
    // Once `previous` ended: the personal progress (ready, without conflict, still the same account) synchronised
    // with the cloud, then the host's store; nothing without network or once disposed; a failure logged.
    Foundation::Threading::Task<void> SynchronizeAfterDepartureAsync(Foundation::Threading::Task<void> previous);
    // The recovery screen: DepartureRecoveryText with the single answer QuitGameText, which quits the application.
    void PresentDepartureRecovery();
    // The latest background synchronisation after a departure that left the store saved.
    const Foundation::Threading::Task<void>& DepartureCloudTask() const noexcept { return _departureCloudTask; }
    bool DepartureRequiresRestart() const noexcept { return _departureRequiresRestart; }

    App::Runtime::ZadEziRuntimeHandle* Handle() const noexcept { return _handle.get(); }
    Lobby::ZadEziLobbyRuntimeModule* Module() const noexcept { return _module.get(); }
    const App::Runtime::ZadEziLobbySnapshot* Snapshot() const;
    bool GameplayLoadStarted() const noexcept { return _gameplayLoadStarted; }
    bool Departing() const noexcept { return _departing; }
    // The player is choosing the store of a room to create.
    bool ChoosingStore() const noexcept { return _choosingStore; }
    void ClearChoosingStore() noexcept { _choosingStore = false; }
    void BeginChoosingStore() noexcept { _choosingStore = true; }
    // A single-player room: named after its store, neither public nor for friends.
    void PrepareSinglePlayerRoom(std::string roomName) {
        _roomName = std::move(roomName);
        _requestedPublicRoom = false;
        _requestedFriendsRoom = false;
    }
    // Forgets the friends-only visibility chosen for the room being created.
    void ClearRequestedFriendsRoom() noexcept { _requestedFriendsRoom = false; }
    // The local-network room facade of the current runtime (owned by its transport), or null.
    Networking::Lan::LanRoomFacade* LanFacade() const noexcept { return _lanFacade; }

private:
    // The steps after the first presented frame; `stage` names the step running, for the diagnostic code.
    Foundation::Threading::Task<void> BeginLobbyCoreAsync(Role role, std::string roomId, bool browse,
                                                          bool selectStore, std::string& stage);
    Foundation::Threading::Task<void> CreateRoomAsync();
    Foundation::Threading::Task<void> OpenMultiplayerStoresAsync();
    bool CanPresent() const { return _controller.CanPresent(); }
    IZadEziLobbyView& View() const { return *_controller._lobbyView; }
    void Tip(const std::string& text);
    // The next presented frame, when the controller presents.
    Foundation::Threading::Task<void> NextFrameAsync();
    bool IsCurrent(const App::Runtime::ZadEziRuntimeHandle* handle, std::int32_t generation) const;
    void HandleSnapshotSteps(const App::Runtime::ZadEziLobbySnapshot& snapshot);

    // The lost room's recovery question, asked until it is settled: true when the player goes on (a host's store
    // then resumed from its last save and selected); false when declined, when the account, the play access or
    // the room changed meanwhile, or when the store could not be resumed (the landing page says why).
    Foundation::Threading::Task<bool> ConfirmLostRoomRecoveryAsync(
        bool host, Lobby::ZadEziLostRoomReturn lost, std::optional<Networking::ZadEzi::ZadEziAccountInfo> account,
        std::string playerId, std::int32_t slot);
    // One asking of it with `text` and the offer's two buttons; false once the controller shuts down or is
    // disposed.
    Foundation::Threading::Task<bool> AskLostRoomAsync(const std::string& text,
                                                       const Lobby::ZadEziLostRoomReturn& lost);

    // The runtime start and scene load (zadezi_application_controller_scene.cpp).
    std::shared_ptr<Pellowick::Runtime::RuntimeLaunchOptions> CreateLaunchOptions(Role role) const;
    Networking::Platform::OnlineRuntimeProfile SessionProfile() const;
    void ShowTransition(const std::string& text, bool cancellable);
    void CloseTransition(bool immediately);
    void ShowEntryFailure(const App::Runtime::ZadEziLobbySnapshot& snapshot);
    Foundation::Threading::Task<void> LoadGameplaySceneAsync(std::string sceneId,
                                                             std::shared_ptr<App::Runtime::ZadEziRuntimeHandle> handle,
                                                             std::int32_t generation);
    // Takes the gameplay scene down through `composition`; a failure is logged while the controller lives (`alive`),
    // never raised.
    Foundation::Threading::Task<void> UnloadSceneLoggedAsync(std::shared_ptr<IZadEziRoomComposition> composition,
                                                             std::shared_ptr<bool> alive);
    Foundation::Threading::Task<void> UnloadGameplayPresentationAsync();
    Foundation::Threading::Task<void> CleanupFailedRuntimeAsync();
    void ClearRuntimeReferences();
    Foundation::Threading::Task<void> DepartCoreAsync(bool showLanding, std::string message);
    void EndDeparture(bool teardown, double startedSeconds);

    ZadEziApplicationController& _controller;
    std::shared_ptr<App::Runtime::ZadEziRuntimeHandle> _handle;
    std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> _module;
    Networking::Lan::LanRoomFacade* _lanFacade = nullptr;
    Foundation::Subscription _changed;
    Foundation::Subscription _directoryChanged;
    bool _starting = false;
    bool _entryCancelRequested = false;
    bool _directoryHome = false;
    bool _requestedPublicRoom = false;
    bool _requestedFriendsRoom = false;
    bool _recoveryOverlayActive = false;
    bool _gameplayLoadStarted = false;
    bool _gameplayPresentationActive = false;
    bool _sceneLoaded = false;
    bool _departing = false;
    bool _reopenAsked = false;
    bool _entryFailureShown = false;
    bool _choosingStore = false;
    std::string _roomName;
    Foundation::Threading::Task<void> _sceneTransitionTask = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _departureTask = Foundation::Threading::CompletedTask();
    Foundation::Threading::Task<void> _departureCloudTask = Foundation::Threading::CompletedTask();
    // A departure could not finish within its limit: every later leave only shows the recovery screen.
    bool _departureRequiresRestart = false;
    // The gameplay scene the store is shown in, while it is (invalid otherwise).
    Engine::Scene _gameplayScene;
};

}  // namespace Quorvane::Pellowick::App::Controller
