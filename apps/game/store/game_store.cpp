#include "store/game_store.hpp"
#include "platform/game_icons.hpp"
#include "store/game_lighting.hpp"
#include "store/game_prepared_store.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>

#include "core/foundation/errors.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "engine/core/transform.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_day/wiring/gifts/gifts_wiring.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Networking::Development::LocalhostDevelopmentWireTransport;
using Session::StoreBots::StoreBotDriver;
using Session::StoreBots::StoreBotDriverOptions;
using namespace Session::StoreRoom;

constexpr const char* BuildVersion = "0.1.0";
constexpr const char* AssetCatalogVersion = "1";
constexpr int MaxPumpFrames = 600;
constexpr std::int32_t RoomGuestSeats = 3;

#ifndef PWK_GAME_LOCAL_SESSION
#define PWK_GAME_LOCAL_SESSION "pellowick-local-session"
#endif

std::filesystem::path SaveDirectory(const std::filesystem::path& given) {
    if (!given.empty()) {
        return given;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-game-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a save directory under " + pattern);
    }
    return pattern;
}

// The host stands at the first spawn; a joining window at one of the others by its profile slot (1, 2, 3, ...),
// or by its id when one was given, so windows joining the same host stand apart, not inside each other's figures.
std::size_t SpawnIndex(bool host, const std::optional<GamePlayerIdentity>& identity, std::size_t spawns) {
    if (host || !identity || spawns < 2) {
        return 0;
    }
    const std::string slot = identity->Slot().filename().string();
    std::size_t seat = 0;
    const auto [end, failure] = std::from_chars(slot.data(), slot.data() + slot.size(), seat);
    if (slot.empty() || failure != std::errc() || end != slot.data() + slot.size() || seat == 0) {
        seat = 0;
        for (const unsigned char character : identity->Id()) {
            seat = seat * 31 + character;
        }
    } else {
        --seat;
    }
    return 1 + seat % (spawns - 1);
}

template <typename TaskType>
void Pump(Engine::EngineInstance& engine, TaskType& task) {
    // A closed window (or SIGTERM) ends the wait: no frame runs any more.
    for (int frame = 0; frame < MaxPumpFrames && !task.IsCompleted() && !engine.App().IsQuitRequested(); ++frame) {
        engine.Step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

}  // namespace

void GameStore::TakeProfile() {
    std::string error;
    const bool saveGiven = !_options.SaveDirectory.empty();
    if (_options.Profile) {
        const auto folders = App::Profile::ResolveProfile(*_options.Profile, error);
        if (!folders) {
            throw std::runtime_error(error);
        }
        if (!_options.FoldersHeld) {
            auto lock = App::Profile::PersistentFolderLock::Acquire(folders->Root, error);
            if (!lock) {
                throw std::runtime_error(error);
            }
            _folderLocks.push_back(std::move(*lock));
        }
        if (_options.ProfileDirectory.empty()) {
            _options.ProfileDirectory = folders->Root;
        }
        if (!saveGiven && IsHost()) {
            _options.SaveDirectory = folders->Saves;
        }
    }
    if (saveGiven && IsHost() && !_options.FoldersHeld) {
        auto lock = App::Profile::PersistentFolderLock::Acquire(_options.SaveDirectory, error);
        if (!lock) {
            throw std::runtime_error(error);
        }
        _folderLocks.push_back(std::move(*lock));
    }
}

GameStore::GameStore(Engine::EngineInstance& engine, GameStoreOptions options)
    : _engine(engine), _options(std::move(options)) {
    TakeProfile();
    if (!IsHost()) {
        std::string error;
        _identity = GamePlayerIdentity::Resolve(
            _options.PlayerId,
            _options.ProfileDirectory.empty() ? GamePlayerIdentity::DefaultProfiles() : _options.ProfileDirectory,
            error);
        if (!_identity) {
            throw std::runtime_error(error);
        }
    }
    _content.emplace(LoadStoreRoomContent(_options.DataDirectory, _options.DaySeconds));
    if (_options.PreparedBusiness && IsHost()) PrepareBusinessContent(*_content);
    if (_options.Activities) _content->Balance.Claw.UnlockDay = 1;
    Session::StoreScene::DressProducts(*_content->Products);
    GameIcons::DressProducts(*_content->Products, GameIcons::Set(_options.DataDirectory));
    StoreRoomSettings settings;
    settings.Host = IsHost();
    settings.PlayerId = PlayerId();
    settings.GuestCount = Seats();
    settings.BuildVersion = BuildVersion;
    settings.AssetCatalogVersion = AssetCatalogVersion;
    settings.BossCalls = _options.BossCalls;
    if (IsHost()) {
        if (!_options.SaveId.empty() && !_options.SaveDirectory.empty()) {
            UseAccountStore(settings, _options.SaveDirectory, _options.SaveId, _options.SaveOwner);
            settings.SlotTitle = _options.SlotTitle;
            settings.SlotTitledAt = _options.SlotTitledAt;
        } else {
            settings.SaveDirectory = SaveDirectory(_options.SaveDirectory);
        }
        // A profile's store is the player's own: it goes on from its last checkpoint.
        settings.RestoreCheckpoint = _options.Profile.has_value();
        std::printf("pellowick-game: the store saves to %s\n", settings.SaveDirectory.string().c_str());
    }
    // The player's personal progress: the signed-in account's (a store the lobby chose), else the profile's
    // folder, else a host's beside its saves (a guest without a profile plays without it); adverts over the
    // advert process when there is one.
    if (!AccountPlayer() && _options.Profile && !_options.ProfileDirectory.empty()) {
        settings.Services.PersonalDirectory = _options.ProfileDirectory / "personal";
    }
    settings.Services.AdSandbox = !_options.AdSandbox.empty() ? _options.AdSandbox : AdSandboxBesideExecutable();
    settings.Services.AdVideoMilliseconds = GameStoreUi::AdvertMilliseconds;
    if (IsHost()) {
        settings.Services.Analytics = _options.Analytics;
        settings.Services.AnalyticsStoreId = _options.AnalyticsStoreId;
    }
    _device.emplace(*_content, settings);
    if (AccountPlayer()) BindAccount();
    if (_device->Restored()) {
        std::printf("pellowick-game: the store resumes from revision %lld%s\n",
                    static_cast<long long>(_device->SavedCheckpointRevision()), _device->Restored()->SourceNote().c_str());
    }
    // The shell follows the device's construction replica (expansions opened in this store).
    _scene = BuildWindowStoreScene(engine.Scenes().ActiveScene(), *_content, _device->Construction().Replica());
    _lighting = &MakeStoreDayLighting(engine);
}

GameStore::~GameStore() { Shutdown(); }

// Every room has the three guest seats of a store room, so a second, third and fourth window can join.
std::int32_t GameStore::Seats() const { return RoomGuestSeats; }

std::string GameStore::PlayerId() const {
    if (AccountPlayer()) return _options.AccountPersonal->Store().PlayerId();
    return _identity ? _identity->Id() : std::string(StoreRoomHostPlayerId);
}

bool GameStore::AccountPlayer() const noexcept { return IsHost() && _options.AccountPersonal != nullptr; }

void GameStore::BindAccount() {
    // The store's sessions play as the account's player from the start (the runtime's host id is the same, see
    // Start), so its personal session takes the account's file and the gifts the account's records.
    const std::string player = PlayerId();
    _device->RefreshLocalPlayerId(player);
    auto* store = _device->Store();
    if (store == nullptr) return;
    store->PersonalProgress().ConfigureAccountPersonalStore(_options.AccountPersonal);
    if (_options.AccountGifts) store->Gifts().ConfigureAccountGifts(_options.AccountGifts);
    // The personal session works while the account's progress is held by a store; the lobby's gift codes and
    // home coupons wait meanwhile.
    _options.AccountPersonal->SetInRoom(true);
    _accountHeld = true;
    std::printf("pellowick-game: the store plays as %s with the account's personal file %s%s\n", player.c_str(),
                _options.AccountPersonal->Store().PrimaryPath().string().c_str(),
                _options.AccountGifts ? " and its gifts" : "");
    std::fflush(stdout);
}

std::int32_t GameStore::Port() const { return _transport ? _transport->BoundPort() : 0; }

bool GameStore::Start(std::string& error, const std::function<void()>& bindScene) {
    if (_started) {
        return true;
    }
    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    try {
        const auto& settings = _device->Settings();
        const std::int32_t seats = Seats();
        const std::string hostId = IsHost() ? PlayerId() : std::string(StoreRoomHostPlayerId);
        _transport = IsHost() ? LocalhostDevelopmentWireTransport::CreateHost(hostId, _options.Port, clock,
                                                                              std::nullopt, seats)
                              : LocalhostDevelopmentWireTransport::CreateGuest(settings.PlayerId, StoreRoomHostPlayerId,
                                                                               *_options.JoinPort, clock);
        // The host starts the gameplay once the bot guests it starts are in (or after a grace); windows joining
        // later come into the running store.
        StoreBotDriverOptions driving;
        driving.PlayerId = settings.PlayerId;
        driving.GuestCount = std::max<std::int32_t>(1, _options.BotGuests);
        driving.Bots = _options.Bots;
        driving.GrantGuests = _options.GuestsManage;
        _driver = std::make_shared<StoreBotDriver>(driving, _transport, *_device, [] {});
        std::shared_ptr<Runtime::RuntimeComposition> composition;
        if (AccountPlayer()) {
            // The host's runtime under the account's player id rather than the development host's.
            composition = _device->ComposeThrough(
                [&](StoreRoomDevice::CompositionParts parts) {
                    parts.Options->LocalPlayerId = hostId;
                    parts.Options->AuthorityPlayerId = hostId;
                    return std::make_shared<Runtime::RuntimeComposition>(Runtime::RuntimeCompositionFactory::CreateHost(
                        std::move(parts.Options), _transport, parts.ConfigureAuthority, parts.ConfigureReplica, clock,
                        nullptr, std::nullopt, parts.Modules));
                },
                {_driver});
        } else {
            composition = _device->Compose(_transport, clock, {_driver});
        }
        if (_options.PreparedBusiness && IsHost() && !_device->Restored()) PrepareBusinessStore(*_device);
        // The scene's player root: the local player stands at its spawn once the router knows it. A cashier bot of
        // this seat sends the seat's pose itself (at the counter), so the root then sends none.
        const auto& spawn = _scene->PlayerSpawns[SpawnIndex(IsHost(), _identity, _scene->PlayerSpawns.size())];
        _players = std::make_unique<StoreRoomPlayers>(_engine, _engine.Scenes().ActiveScene(), *_device,
                                                      spawn->GetTransform().Position(), &_scene->Navigation(),
                                                      !_options.Bots.contains("cashier"));
        // Building follows the local player's management right; a building committed where the local player
        // stands sets the player down beside it.
        GameStoreUi::PrepareConstruction(*_device, *_scene, *_players);
        // The scene's own customer presentation answers where customers are; the store day binds its figures,
        // walking on the store's mesh.
        _customers = std::make_unique<GameStoreCustomers>(*_scene, *_players);
        _device->BindScene(_engine, _engine.Scenes().ActiveScene(), _customers->Motion());
        _driver->Bind(*composition);
        if (bindScene) bindScene();
        // The window's HUD, tablet, pricing panel, construction mode and the rest over the bound device.
        GameStoreUi::Sources ui;
        ui.Device = &*_device;
        ui.Scene = _scene.get();
        ui.Players = _players.get();
        ui.Content = &*_content;
        ui.EngineScene = _engine.Scenes().ActiveScene();
        ui.DataDirectory = _options.DataDirectory;
        ui.LocalPlayerId = settings.PlayerId;
        ui.Lighting = _lighting;
        ui.CaptureMouse = _options.CaptureMouse;
        _ui = std::make_unique<GameStoreUi>(_engine, std::move(ui));
        _quitting = _engine.App().Quitting().Subscribe([this] { ReleaseScene(); });
        auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        auto start = bridge.InstallAndStartAsync(composition);
        Pump(_engine, start);
        if (IsHost() && start.IsCompletedSuccessfully()) {
            StartBotGuests();
        }
        if (!start.IsCompletedSuccessfully()) {
            error = start.IsFaulted()                    ? Foundation::ErrorMessage(start.Error())
                    : _engine.App().IsQuitRequested() ? "the window was closed"
                                                      : "the runtime did not start in time";
            return false;
        }
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    _started = true;
    _engine.App().SetCloseHandler([this] { Close(); });
    // What the store holds and the account's progress in it, whenever either changes.
    if (AccountPlayer()) {
        _accountWatch = WatchStoreProgress(_engine, [this]() -> const StoreRoomDevice* { return Device(); },
                                           _options.AccountGifts);
    }
    return true;
}

namespace {

// "bound=N paid=M": the account's gift records bound to the device's store and those it paid.
std::string StoreGiftCounts(const StoreRoomDevice& device, Session::StoreDay::IAccountGifts* gifts) {
    std::int32_t bound = 0;
    std::int32_t paid = 0;
    if (gifts != nullptr) {
        try {
            for (const auto& record : gifts->Records()) {
                if (record.BoundStoreKey != device.Settings().StoreKey) continue;
                ++bound;
                if (record.StoreClaimed) ++paid;
            }
        } catch (const std::exception&) {
            return "unreadable";
        }
    }
    return "bound=" + std::to_string(bound) + " paid=" + std::to_string(paid);
}

}  // namespace

Foundation::Subscription WatchStoreProgress(Engine::EngineInstance& engine,
                                            std::function<const StoreRoomDevice*()> device,
                                            std::shared_ptr<Session::StoreDay::IAccountGifts> gifts) {
    return engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                    [&engine, device = std::move(device), gifts = std::move(gifts),
                                     last = std::string(), at = 0.0]() mutable {
        const double now = engine.Time().RealtimeSinceStartup();
        const auto* found = device ? device() : nullptr;
        auto* store = found != nullptr ? found->Store() : nullptr;
        if (now < at || store == nullptr || store->Client() == nullptr || !store->Client()->IsReady()) return;
        at = now + 1.0;
        const auto progress = store->PersonalProgress().LocalProgress();
        if (!progress || !found->Economy()) return;
        using Features::Economy::Shared::EconomyCurrencyId;
        const auto cash = found->Economy()->Replica()->GetBalance(EconomyCurrencyId::Primary);
        const std::string line =
            "cash=" + std::to_string(cash) + "; personal revision=" + std::to_string(progress->Revision) +
            " coupons=" + std::to_string(progress->Coupons ? progress->Coupons->Balance : 0) +
            " labor=" + std::to_string(progress->Statistics.LaborExperience) +
            " manual-checkout=" + (progress->HasManualCheckout ? "yes" : "no") + "; gifts " +
            StoreGiftCounts(*found, gifts.get());
        if (line == last) return;
        last = line;
        std::printf("pellowick-game: the store holds %s\n", line.c_str());
        std::fflush(stdout);
    });
}

// Each guest is a store-mode local-session process on 127.0.0.1 with its default bots.
void GameStore::StartBotGuests() {
    for (std::int32_t index = 1; index <= _options.BotGuests; ++index) {
        std::vector<std::string> arguments = {PWK_GAME_LOCAL_SESSION,
                                              "--pwk-local-guest",
                                              "--pwk-store",
                                              "--pwk-port=" + std::to_string(Port()),
                                              "--pwk-player-id=bot-" + std::to_string(index),
                                              "--pwk-guest-count=" + std::to_string(_options.BotGuests),
                                              "--pwk-day-seconds=" + std::to_string(_options.DaySeconds),
                                              "--pwk-data-dir=" + _options.DataDirectory.string()};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
            _botGuests.push_back(pid);
            std::printf("pellowick-game: bot guest bot-%d started (process %d)\n", static_cast<int>(index),
                        static_cast<int>(pid));
        } else {
            std::fprintf(stderr, "pellowick-game: the bot guest could not start: %s\n", argv[0]);
        }
    }
}

void GameStore::StopBotGuests() {
    for (const int pid : _botGuests) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    _botGuests.clear();
}

void GameStore::ReleaseScene() {
    // The window's presentation first (construction mode leading: it holds the players' camera and input).
    _ui.reset();
    if (_device && _device->Store() != nullptr) {
        _device->Store()->UnbindScene();
    }
    if (_device) {
        _device->Construction().UnbindClearance();
    }
    // The figures let go of their agents and of the local player's root before the players go.
    _customers.reset();
    if (_device) {
        _device->ReleasePlayers();
    }
    _players.reset();
}

void GameStore::Shutdown() {
    if (_shutDown) {
        return;
    }
    _shutDown = true;
    _engine.App().SetCloseHandler({});
    _quitting = {};
    _accountWatch = {};
    ReleaseScene();
    if (_started && !_runtimeStopped && !_engine.App().IsQuitRequested()) {
        auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        auto shutdown = bridge.ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested);
        Pump(_engine, shutdown);
    }
    StopBotGuests();
    if (_device) {
        _device->Shutdown();
    }
    // The account's progress is the lobby's again.
    if (_accountHeld) _options.AccountPersonal->SetInRoom(false);
    _accountHeld = false;
}

}  // namespace Quorvane::Pellowick::Apps::Game
