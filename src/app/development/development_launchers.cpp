/*
 * Runs a store session for development, either as the host of a local room with a saved store or
 * as a guest that joins such a host on the same machine. Both launchers take the same path:
 * StartAsync runs once, builds content, device, clock, transport and session module into one run,
 * composes it and installs it in the game runtime. The module's ready event then marks gameplay as
 * ready and is passed on to listeners. Dispose ends either session, whether it is called from
 * outside, by a failed start or by the destructor. The registration at the end makes both
 * available as launch modes.
 */
#include "app/development/development_launchers.hpp"

#include <cstdio>

#include "core/foundation/errors.hpp"
#include "core/runtime/build_modes/build_flags.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::App::Development {
namespace {

using Foundation::Threading::Task;
using Networking::Development::LocalhostDevelopmentWireTransport;
using Session::StoreRoom::StoreRoomHostPlayerId;
using Session::StoreRoom::StoreRoomSettings;

// Used in the constructors' initializer lists, so a null bridge is refused before a launcher
// exists. Later code still checks _runtime.Get() for null each time it needs the bridge.
Pellowick::Runtime::GameRuntimeBehaviour& RequireLauncherBridge(Pellowick::Runtime::GameRuntimeBehaviour* runtime) {
    if (runtime == nullptr) throw Foundation::ArgumentNullError("runtime");
    return *runtime;
}

// A configured sink receives the line without a line break. Without a sink the line goes to the
// fallback stream with one added, and is flushed at once so that it shows even if the process ends
// abruptly afterwards.
void SayLine(const std::function<void(const std::string&)>& sink, const std::string& line, std::FILE* fallback) {
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(fallback, "%s\n", line.c_str());
    std::fflush(fallback);
}

// An explicit directory in the settings wins; an empty one selects the engine's own persistent
// data folder.
std::filesystem::path PersistentFolderOf(const DevelopmentLaunchSettings& settings, Engine::EngineInstance& engine) {
    return settings.PersistentDirectory.empty() ? engine.App().PersistentDataFolder() : settings.PersistentDirectory;
}

// Must run before the device is created, because both launchers build the device from
// *run.Content. An empty data folder is refused here with a clear message rather than handed to
// the loader.
void LoadDevelopmentContent(DevelopmentStoreRun& run, const DevelopmentLaunchSettings& settings) {
    if (settings.DataDirectory.empty())
        throw Foundation::InvalidOperationError("The development store needs its content folder.");
    run.Content = Session::StoreRoom::LoadStoreRoomContent(settings.DataDirectory, settings.DaySeconds);
}

}  // namespace

OfflineDevelopmentBootstrap::OfflineDevelopmentBootstrap(Pellowick::Runtime::GameRuntimeBehaviour* runtime,
                                                         DevelopmentLaunchSettings settings)
    : _runtime(RequireLauncherBridge(runtime)), _settings(std::move(settings)) {}

OfflineDevelopmentBootstrap::~OfflineDevelopmentBootstrap() {
    try {
        Dispose();
    } catch (const std::exception&) {
        // Disposal failures reach whoever disposed first; a destructor only cleans up.
    }
}

// A second call returns at once, even while the first is still starting, so its completion does
// not mean that the store is up. After Dispose, which includes any failed start, a call raises
// ObjectDisposedError instead.
Task<void> OfflineDevelopmentBootstrap::StartAsync() {
    if (_disposed) throw Foundation::ObjectDisposedError(Name);
    if (_started) co_return;
    _started = true;
    std::exception_ptr failure;
    try {
        co_await StartRuntimeAsync();
    } catch (const Session::StoreDay::StoreCheckpointCompatibilityError& error) {
        // A save section this build cannot read is not rethrown: the run is released, the player
        // is told, and the task completes normally. A caller therefore cannot take completion
        // alone as proof of a running session.
        Dispose();
        ShowIncompatibleSave(error);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The partly built run is released before the caller sees the error, so nothing started
        // here is left behind for the caller to dispose.
        Dispose();
        std::rethrow_exception(failure);
    }
}

// The checks come first, so a missing bridge, a runtime already installed or a build without
// development features fails before any content is loaded or port requested.
Task<void> OfflineDevelopmentBootstrap::StartRuntimeAsync() {
    auto* runtime = _runtime.Get();
    if (runtime == nullptr) {
        throw Foundation::InvalidOperationError(
            "GameRuntimeBehaviour was not created before the development bootstrap.");
    }
    if (runtime->HasRuntime()) throw Foundation::InvalidOperationError(RuntimeInstalledMessage);
    if (!Pellowick::Runtime::BuildModes::DevelopmentBuild::Enabled())
        throw Foundation::InvalidOperationError(DevelopmentOnlyMessage);
    auto& engine = runtime->GetEngine();
    engine.App().SetRunInBackground(true);

    auto run = std::make_shared<DevelopmentStoreRun>();
    LoadDevelopmentContent(*run, _settings);
    StoreRoomSettings store;
    store.Host = true;
    store.PlayerId = StoreRoomHostPlayerId;
    // The transport below gets the same seat count; the two must agree, or the room and its
    // connections would expect different numbers of guests.
    store.GuestCount = _settings.HostGuestSeats;
    store.BuildVersion = DevelopmentIdentity;
    store.AssetCatalogVersion = DevelopmentIdentity;
    store.SaveDirectory = PersistentFolderOf(_settings, engine) / OfflineSaveFolder;
    store.SlotId = OfflineStoreSlot;
    store.RestoreCheckpoint = true;
    store.SaveProtection = _settings.SaveProtection;
    store.BossCalls = false;
    // An unreadable save raises here; a section this build cannot read raises the compatibility error.
    run->Device.emplace(*run->Content, std::move(store));
    run->Clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    auto transport = LocalhostDevelopmentWireTransport::CreateHost(StoreRoomHostPlayerId, _settings.HostPort,
                                                                   run->Clock, std::nullopt, _settings.HostGuestSeats);
    _module = std::make_shared<OfflineDevelopmentSessionModule>(GameplaySceneId);
    // Subscribed before the runtime starts, so a ready or failure event raised during the start is
    // not missed. The handlers capture this, which is why Dispose resets both subscriptions.
    _readySubscription = _module->GameplayReady().Subscribe([this](const std::string& id) { OnGameplayReady(id); });
    _failedSubscription = _module->LaunchFailed().Subscribe([this](const std::string& why) { OnLaunchFailed(why); });
    // Stored before composing and installing, so that a failure in either step leaves Dispose a
    // run to release.
    _run = run;
    run->Compose(engine, std::move(transport), _module, _settings.ScriptedPlayer, _settings.PrepareScene);
    // Needs the composition's router, so it follows Compose and comes before the installation that
    // starts the module.
    _module->Bind(run->Composition->Router().get());
    co_await runtime->InstallAndStartAsync(run->Composition, _lifetime.Token());
    // The session may have been disposed, or another composition installed, while the start was
    // awaited. The started line is then left out, since it would report a session that is no
    // longer current.
    if (_disposed || _runtime.Get() == nullptr || _runtime->Composition() != run->Composition.get()) co_return;
    Say(StartedLine);
}

// Events for other scenes are ignored. A missing device or scene, or a standard exception from a
// listener of the ready event, is logged and ends the session here instead of travelling back to
// the module.
void OfflineDevelopmentBootstrap::OnGameplayReady(const std::string& sceneId) {
    if (_disposed || sceneId != GameplaySceneId) return;
    try {
        if (!_run || !_run->Device || _run->Scene == nullptr) {
            throw Foundation::InvalidOperationError("StorePrototype is not loaded for offline development.");
        }
        _gameplayReady = true;
        Say(ReadyLine);
        _ready.Raise();
    } catch (const std::exception& error) {
        SayError(std::string("[OfflineDevelopment] ") + error.what());
        Dispose();
    }
}

void OfflineDevelopmentBootstrap::OnLaunchFailed(const std::string& reason) {
    if (_disposed) return;
    SayError("[OfflineDevelopment] Launch failed: " + reason);
    Dispose();
}

// With section 7 stored at schema 3, the line ends in "Section 7, schema 3.".
std::string OfflineDevelopmentBootstrap::IncompatibleSaveWarning(
    const Session::StoreDay::StoreCheckpointCompatibilityError& error) {
    return "[OfflineDevelopment] " + std::string(Session::StoreDay::StoreCheckpointCompatibilityError::UserMessage) +
           " Section " + std::to_string(error.SectionTypeId()) + ", schema " +
           std::to_string(error.StoredSchemaVersion()) + ".";
}

// Runs after Dispose, so it works from the bridge and the error and does not touch the run. Each
// initialized UI root in the active scene shows the tip; the log line is written even when there
// is no bridge, scene or root to show it on.
void OfflineDevelopmentBootstrap::ShowIncompatibleSave(
    const Session::StoreDay::StoreCheckpointCompatibilityError& error) {
    if (auto* runtime = _runtime.Get()) {
        const auto scene = runtime->GetEngine().Scenes().ActiveScene();
        if (scene.IsValid()) {
            for (auto* root : scene.FindComponents<Ui::InGameUiRoot>()) {
                if (root->IsInitialized()) {
                    root->Notify(Session::StoreDay::StoreCheckpointCompatibilityError::UserMessage,
                                 Ui::UiTipKind::Error);
                }
            }
        }
    }
    Say(IncompatibleSaveWarning(error));
}

// The flag is set before anything is torn down, so a nested or repeated call does nothing.
// Cancelling comes next to stop a start still in progress, then the events are cut off, and the
// run goes last because the handlers read it.
void OfflineDevelopmentBootstrap::Dispose() {
    if (_disposed) return;
    _disposed = true;
    _lifetime.Cancel();
    _readySubscription.Reset();
    _failedSubscription.Reset();
    ReleaseDevelopmentRun(_runtime, std::move(_run));
}

// Gives the port the transport really bound, or 0 while there is no run or transport.
std::int32_t OfflineDevelopmentBootstrap::Port() const {
    return _run && _run->Transport ? _run->Transport->BoundPort() : 0;
}

// The work finishes without suspending, and the cancellation token is not consulted. Without a
// bridge or a run there is nothing to prepare and the task simply completes.
Task<void> OfflineDevelopmentBootstrap::PreparePersonalDepartureAsync(Foundation::Threading::CancellationToken) {
    if (auto* runtime = _runtime.Get(); runtime != nullptr && _run) {
        _run->PreparePersonalDeparture(runtime->GetEngine().Time().RealtimeSinceStartup());
    }
    co_return;
}

// The pointer refers into the run, which owns the device; callers must not keep it beyond the
// session. Null means that no device exists.
const Session::StoreRoom::StoreRoomDevice* OfflineDevelopmentBootstrap::Device() const {
    return _run && _run->Device ? &*_run->Device : nullptr;
}

void OfflineDevelopmentBootstrap::Say(const std::string& line) const { SayLine(_settings.Log, line, stdout); }

void OfflineDevelopmentBootstrap::SayError(const std::string& line) const { SayLine(_settings.LogError, line, stderr); }

InteractiveWindowsGuestBootstrap::InteractiveWindowsGuestBootstrap(Pellowick::Runtime::GameRuntimeBehaviour* runtime,
                                                                   DevelopmentLaunchSettings settings)
    : _runtime(RequireLauncherBridge(runtime)), _settings(std::move(settings)) {}

InteractiveWindowsGuestBootstrap::~InteractiveWindowsGuestBootstrap() {
    try {
        Dispose();
    } catch (const std::exception&) {
        // Disposal failures reach whoever disposed first; a destructor only cleans up.
    }
}

// Follows the offline launcher's once-only rule, but passes every failure on to the caller after
// disposing.
Task<void> InteractiveWindowsGuestBootstrap::StartAsync() {
    if (_disposed) throw Foundation::ObjectDisposedError(Name);
    if (_started) co_return;
    _started = true;
    std::exception_ptr failure;
    try {
        co_await StartRuntimeAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Dispose();
        std::rethrow_exception(failure);
    }
}

Task<void> InteractiveWindowsGuestBootstrap::StartRuntimeAsync() {
    auto* runtime = _runtime.Get();
    if (runtime == nullptr || runtime->HasRuntime()) throw Foundation::InvalidOperationError(RuntimeInstalledMessage);
    auto& engine = runtime->GetEngine();
    engine.App().SetRunInBackground(true);
    // Arguments given in the settings replace the application's command line entirely; the two are
    // not merged. The player id, guest count and port used below all come from this result, so a
    // line that does not parse stops the start here.
    _arguments = InteractiveGuestLaunchArguments::TryParse(_settings.Arguments ? *_settings.Arguments
                                                                               : engine.App().Arguments());
    if (!_arguments) throw Foundation::InvalidOperationError(InvalidCommandLineMessage);

    auto run = std::make_shared<DevelopmentStoreRun>();
    LoadDevelopmentContent(*run, _settings);
    StoreRoomSettings store;
    // A guest sets no save folder, slot or checkpoint; those belong to the host's settings. The
    // version strings are the same constant the host uses.
    store.Host = false;
    store.PlayerId = _arguments->PlayerId;
    store.GuestCount = _arguments->GuestCount;
    store.BuildVersion = DevelopmentIdentity;
    store.AssetCatalogVersion = DevelopmentIdentity;
    run->Device.emplace(*run->Content, std::move(store));
    run->Clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    auto transport = LocalhostDevelopmentWireTransport::CreateGuest(_arguments->PlayerId, StoreRoomHostPlayerId,
                                                                    _arguments->Port, run->Clock);
    _module = std::make_shared<InteractiveGuestSessionModule>(GameplaySceneId);
    _run = run;
    run->Compose(engine, std::move(transport), _module, _settings.ScriptedPlayer, _settings.PrepareScene);
    _module->Bind(run->Composition->Router().get());
    _readySubscription = _module->GameplayReady().Subscribe([this](const std::string& id) { OnGameplayReady(id); });
    co_await runtime->InstallAndStartAsync(run->Composition, _lifetime.Token());
    if (_disposed || _runtime.Get() == nullptr || _runtime->Composition() != run->Composition.get()) co_return;
    Say("[InteractiveGuest] " + _arguments->PlayerId + " connecting to 127.0.0.1:" + std::to_string(_arguments->Port) +
        ".");
}

// Accepts the event without comparing the scene id. Unlike the offline handler it lets exceptions
// out, and the session is not disposed here.
void InteractiveWindowsGuestBootstrap::OnGameplayReady(const std::string&) {
    // A failure here surfaces in the runtime's tick.
    if (_disposed) return;
    if (!_run || _run->Scene == nullptr) throw Foundation::InvalidOperationError("StorePrototype is not loaded.");
    _gameplayReady = true;
    Say("[InteractiveGuest] " + _arguments->PlayerId + " is ready for keyboard and mouse input.");
    _ready.Raise();
}

void InteractiveWindowsGuestBootstrap::Dispose() {
    if (_disposed) return;
    _disposed = true;
    _lifetime.Cancel();
    _readySubscription.Reset();
    ReleaseDevelopmentRun(_runtime, std::move(_run));
}

// Empty until the command line has been parsed; the list stays available after Dispose, which
// leaves the arguments in place.
std::vector<std::string> InteractiveWindowsGuestBootstrap::RoomPlayers() const {
    return _arguments ? _arguments->RoomPlayers(StoreRoomHostPlayerId) : std::vector<std::string>{};
}

Task<void> InteractiveWindowsGuestBootstrap::PreparePersonalDepartureAsync(Foundation::Threading::CancellationToken) {
    if (auto* runtime = _runtime.Get(); runtime != nullptr && _run) {
        _run->PreparePersonalDeparture(runtime->GetEngine().Time().RealtimeSinceStartup());
    }
    co_return;
}

const Session::StoreRoom::StoreRoomDevice* InteractiveWindowsGuestBootstrap::Device() const {
    return _run && _run->Device ? &*_run->Device : nullptr;
}

void InteractiveWindowsGuestBootstrap::Say(const std::string& line) const { SayLine(_settings.Log, line, stdout); }

namespace {

// The local shared pointer keeps the launcher alive while its start is suspended. If the start
// throws, the launcher has already disposed itself and is dropped here, so the caller receives the
// error and no session.
template <class Launcher>
Task<std::shared_ptr<Controller::IGameDevelopmentSession>> StartDevelopmentLauncher(
    Pellowick::Runtime::GameRuntimeBehaviour& runtime, DevelopmentLaunchSettings settings) {
    auto launcher = std::make_shared<Launcher>(&runtime, std::move(settings));
    co_await launcher->StartAsync();
    co_return launcher;
}

}  // namespace

// Each entry holds its own copy of the settings and copies them again for every launch, so a mode
// can be started more than once with the same values. Nothing is created until an entry is called.
void RegisterDevelopmentLaunchers(Controller::GameApplicationOptions& options, DevelopmentLaunchSettings settings) {
    options.Launchers[Controller::GameApplicationMode::Offline] =
        [settings](Pellowick::Runtime::GameRuntimeBehaviour& runtime) {
            return StartDevelopmentLauncher<OfflineDevelopmentBootstrap>(runtime, settings);
        };
    options.Launchers[Controller::GameApplicationMode::DevelopmentGuest] =
        [settings](Pellowick::Runtime::GameRuntimeBehaviour& runtime) {
            return StartDevelopmentLauncher<InteractiveWindowsGuestBootstrap>(runtime, settings);
        };
}

}  // namespace Quorvane::Pellowick::App::Development
