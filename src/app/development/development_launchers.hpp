#pragma once

// The development launchers, the start-up modes Offline and DevelopmentGuest of the application controller: a
// whole store session without the platform lobby, over the store room's device (StoreRoomDevice).
//
// OfflineDevelopmentBootstrap runs the store on this device as its own host with a local store save (slot
// "offline-store" under <persistent data>/OfflineDevelopment, restored when one is stored) and listens for
// development guests on a localhost port. InteractiveWindowsGuestBootstrap joins such a host on this machine over
// the localhost development transport, as its command line says (InteractiveGuestLaunchArguments). Each runs its
// session module and reports when gameplay has started in "StorePrototype". Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/game_application_controller.hpp"
#include "app/development/development_session_modules.hpp"
#include "app/development/development_store_run.hpp"
#include "app/development/interactive_guest_launch_arguments.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "presentation/runtime_bridge/game_application_contracts.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Development {

// The identity both launchers give their store: build and content version.
inline constexpr const char* DevelopmentIdentity = "development";
inline constexpr const char* OfflineStoreSlot = "offline-store";
inline constexpr const char* OfflineSaveFolder = "OfflineDevelopment";

struct DevelopmentLaunchSettings {
    // The store content (LoadStoreRoomContent); required.
    std::filesystem::path DataDirectory;
    // Where the offline host's save folder goes; empty: the engine's persistent data folder.
    std::filesystem::path PersistentDirectory;
    // Offline host: the localhost port its guests join (0: a free one) and their seats (1 to 3).
    std::int32_t HostPort = 0;
    std::int32_t HostGuestSeats = 3;
    // The business day in seconds (0: the tables'); a guest must use its host's.
    std::int32_t DaySeconds = 0;
    // Guest: the process's arguments; none given: the engine's.
    std::optional<std::vector<std::string>> Arguments;
    // Offline host: what seals the store save; none: the installation's save keys.
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> SaveProtection;
    // The device's own player root in the scene (a headless run); a window gives its players instead.
    bool ScriptedPlayer = true;
    // A window's hook, after the store scene is built and the device composed, before the device binds the scene:
    // it may give the motion its players, customer figures and navigation (kept by the window until the launcher
    // is released).
    std::function<void(Session::StoreRoom::StoreRoomMotion&, Session::StoreScene::StoreScene&,
                       Session::StoreRoom::StoreRoomDevice&)>
        PrepareScene;
    // Log lines and warnings; none: standard output. Errors; none: standard error.
    std::function<void(const std::string&)> Log;
    std::function<void(const std::string&)> LogError;
};

class OfflineDevelopmentBootstrap final : public Controller::IGameDevelopmentSession,
                                          public Pellowick::Runtime::IGamePersonalDepartureParticipant {
public:
    static constexpr const char* Name = "OfflineDevelopmentBootstrap";
    static constexpr const char* RuntimeInstalledMessage =
        "An existing runtime is already installed; direct offline bootstrap cannot replace it.";
    // A packaged build has no offline host.
    static constexpr const char* DevelopmentOnlyMessage = "Offline development bootstrap is Editor-only.";
    static constexpr const char* ReadyLine =
        "[OfflineDevelopment] StorePrototype is ready. WASD/arrow keys and mouse now control the local player.";
    static constexpr const char* StartedLine =
        "[OfflineDevelopment] Local host started; waiting for the protocol handshake.";

    // ArgumentNullError "runtime" without a bridge.
    OfflineDevelopmentBootstrap(Pellowick::Runtime::GameRuntimeBehaviour* runtime, DevelopmentLaunchSettings settings);
    ~OfflineDevelopmentBootstrap() override;

    // Once (a second call completes at once; after Dispose, ObjectDisposedError). A stored store save this build
    // cannot read shows IncompatibleSaveTip on every initialised in-game UI root of the active scene, logs the
    // warning, keeps the file and completes; any other failure disposes the launcher and is raised again.
    Foundation::Threading::Task<void> StartAsync();
    // Once: cancels the start, forgets the module's events and lets the runtime go (the store is released after it
    // stopped).
    void Dispose() override;
    // The store's personal departure (DevelopmentStoreRun::PreparePersonalDeparture); at once without a store.
    Foundation::Threading::Task<void> PreparePersonalDepartureAsync(
        Foundation::Threading::CancellationToken token) override;

    bool IsDisposed() const noexcept { return _disposed; }
    bool IsGameplayReady() const noexcept { return _gameplayReady; }
    // Raised once gameplay has started in the gameplay scene.
    Foundation::Event<>& GameplayReady() noexcept { return _ready; }
    // The port guests join, once started (0 before).
    std::int32_t Port() const;
    const Session::StoreRoom::StoreRoomDevice* Device() const;
    // "[OfflineDevelopment] <tip> Section <id>, schema <version>."
    static std::string IncompatibleSaveWarning(const Session::StoreDay::StoreCheckpointCompatibilityError& error);

private:
    Foundation::Threading::Task<void> StartRuntimeAsync();
    void OnGameplayReady(const std::string& sceneId);
    void OnLaunchFailed(const std::string& reason);
    void ShowIncompatibleSave(const Session::StoreDay::StoreCheckpointCompatibilityError& error);
    void Say(const std::string& line) const;
    void SayError(const std::string& line) const;

    Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour> _runtime;
    DevelopmentLaunchSettings _settings;
    Foundation::Threading::CancellationTokenSource _lifetime;
    std::shared_ptr<DevelopmentStoreRun> _run;
    std::shared_ptr<OfflineDevelopmentSessionModule> _module;
    Foundation::Subscription _readySubscription;
    Foundation::Subscription _failedSubscription;
    Foundation::Event<> _ready;
    bool _started = false;
    bool _disposed = false;
    bool _gameplayReady = false;
};

class InteractiveWindowsGuestBootstrap final : public Controller::IGameDevelopmentSession,
                                               public Pellowick::Runtime::IGamePersonalDepartureParticipant {
public:
    static constexpr const char* Name = "InteractiveWindowsGuestBootstrap";
    static constexpr const char* InvalidCommandLineMessage = "Missing or invalid local guest command line.";
    static constexpr const char* RuntimeInstalledMessage = "Interactive guest requires an empty GameRuntimeBehaviour.";

    // ArgumentNullError "runtime" without a bridge.
    InteractiveWindowsGuestBootstrap(Pellowick::Runtime::GameRuntimeBehaviour* runtime,
                                     DevelopmentLaunchSettings settings);
    ~InteractiveWindowsGuestBootstrap() override;

    // Once (a second call completes at once; after Dispose, ObjectDisposedError); a failure disposes the launcher
    // and is raised again (InvalidOperationError InvalidCommandLineMessage for a bad command line).
    Foundation::Threading::Task<void> StartAsync();
    void Dispose() override;
    // The store's personal departure (DevelopmentStoreRun::PreparePersonalDeparture); at once without a store.
    Foundation::Threading::Task<void> PreparePersonalDepartureAsync(
        Foundation::Threading::CancellationToken token) override;

    bool IsDisposed() const noexcept { return _disposed; }
    bool IsGameplayReady() const noexcept { return _gameplayReady; }
    Foundation::Event<>& GameplayReady() noexcept { return _ready; }
    const std::optional<InteractiveGuestLaunchArguments>& Arguments() const noexcept { return _arguments; }
    // The room's players this guest's scene expects, once the command line is parsed.
    std::vector<std::string> RoomPlayers() const;
    const Session::StoreRoom::StoreRoomDevice* Device() const;

private:
    Foundation::Threading::Task<void> StartRuntimeAsync();
    void OnGameplayReady(const std::string& sceneId);
    void Say(const std::string& line) const;

    Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour> _runtime;
    DevelopmentLaunchSettings _settings;
    Foundation::Threading::CancellationTokenSource _lifetime;
    std::optional<InteractiveGuestLaunchArguments> _arguments;
    std::shared_ptr<DevelopmentStoreRun> _run;
    std::shared_ptr<InteractiveGuestSessionModule> _module;
    Foundation::Subscription _readySubscription;
    Foundation::Event<> _ready;
    bool _started = false;
    bool _disposed = false;
    bool _gameplayReady = false;
};

// Registers both launchers as `options`' launchers of the Offline and DevelopmentGuest start-up modes; each start
// creates its launcher over the bridge, starts it and hands it to the controller as the session.
void RegisterDevelopmentLaunchers(Controller::GameApplicationOptions& options, DevelopmentLaunchSettings settings);

}  // namespace Quorvane::Pellowick::App::Development
