// One process of a store-mode local session: a store room device (host or
// guest) on the localhost transport or over a LAN room, the store scene (the
// host's customers walking on its navigation mesh) and the driver's bots, run
// on the headless engine's real-time loop.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <stop_token>

#include "app/profile/player_profile.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "lan_session_lobby.hpp"
#include "local_session_loop.hpp"
#include "local_session_monitor.hpp"
#include "local_session_process.hpp"
#include "boss_phone_watch.hpp"
#include "staff_at_work_watch.hpp"
#include "store_frame_watch.hpp"
#include "online/runtime/online_runtime_factory.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/curbside/curbside_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/traffic/traffic_wiring.hpp"
#include "session/store_room/store_room_content.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_scene.hpp"

#ifndef PWK_LOCAL_SESSION_DATA_DIR
#define PWK_LOCAL_SESSION_DATA_DIR "data"
#endif

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Networking::Development::LocalhostDevelopmentWireTransport;
using Session::StoreBots::StoreBotDriver;
using Session::StoreBots::StoreBotDriverOptions;
using namespace Session::StoreRoom;

std::filesystem::path SaveDirectory(const LocalSessionArguments& arguments) {
    if (!arguments.SaveDirectory.empty()) {
        return arguments.SaveDirectory;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "pellowick-local-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot create a save directory under " + pattern);
    }
    return pattern;
}

// The store over a LAN room: the room transport over the process's facade, the handle once composed, and the
// lobby that connects, creates or joins the room and activates the session.
struct LanStoreRoom {
    Networking::Lan::LanRoomFacade* Facade = nullptr;
    Runtime::Online::OnlineRuntimeHandle::TransportPointer Transport;
    std::unique_ptr<Runtime::Online::OnlineRuntimeHandle> Handle;
    std::unique_ptr<LanSessionLobby> Lobby;
    Foundation::Subscription Frames;

    LanStoreRoom(const LocalSessionArguments& arguments, const StoreRoomContent& content,
                 const std::shared_ptr<Foundation::Scheduling::StopwatchMonotonicClock>& clock) {
        auto facade = MakeLanFacade(arguments, content.AssetCatalogHash);
        Facade = facade.get();
        Transport = Runtime::Online::OnlineRuntimeFactory::CreateTransport(
            LanPlatformOptions(), std::move(facade), clock, Networking::Lan::LanRoomFacade::Profile().TransportLimits());
    }

    void Attach(const LocalSessionArguments& arguments, Engine::EngineInstance& engine,
                const std::shared_ptr<Runtime::RuntimeComposition>& composition,
                const std::shared_ptr<Foundation::Scheduling::StopwatchMonotonicClock>& clock, std::stop_source& stop) {
        // The room supplies the player ids when the session is activated.
        composition->Options()->LocalPlayerId.clear();
        composition->Options()->AuthorityPlayerId.clear();
        Handle = std::make_unique<Runtime::Online::OnlineRuntimeHandle>(
            composition, Transport, clock,
            std::make_shared<Networking::Protocol::JsonWireCodec>(
                Networking::Protocol::WireProtocol::TransportHardMaxUtf8Bytes,
                Networking::Protocol::JsonWireCodec::DefaultMaxJsonDepth));
        Lobby = std::make_unique<LanSessionLobby>(arguments, *Handle, *Facade, [&stop] { stop.request_stop(); });
        Frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationIngress,
                                          [this, clock] { Lobby->Frame(clock->ElapsedSeconds()); });
    }
};

// The car order as this device last saw it, for the test to compare between host and guest.
void ReportCurbside(const std::string& playerId, const StoreRoomDevice& device) {
    auto* store = device.Store();
    if (store == nullptr) {
        return;
    }
    const auto& order = store->Curbside().Replica()->State();
    std::printf("[Session] %s curbside: serial=%lld orders=%d outcome=%s revision=%u\n", playerId.c_str(),
                static_cast<long long>(order.Serial), static_cast<int>(order.DailyOrders),
                order.Outcome.empty() ? "-" : order.Outcome.c_str(), static_cast<unsigned>(order.Revision));
    std::fflush(stdout);
}

// What this device showed of the road and how its session went, for the test: frames with the lane cars drawn,
// the most delivery trucks drawn at once, the resynchronisations after its first Ready, and the traffic clock
// samples it took: from how many hosts (authority epochs), the last sequence taken from the host before the last
// one, and the first sequence and the number taken from the last one.
struct RoadAndSession {
    std::int64_t CarFrames = 0;
    std::size_t Trucks = 0;
    std::int32_t Resyncs = 0;
    bool WasReady = false;
    bool Synchronizing = false;
    std::uint32_t SampleEpoch = 0;
    std::int32_t SampleEpochs = 0;
    std::uint64_t LastSequence = 0;
    std::uint64_t PreviousLastSequence = 0;
    std::uint64_t FirstSequence = 0;
    std::int64_t SamplesBefore = 0;
    std::int64_t SamplesTaken = 0;
    Foundation::Subscription Frames;

    void WatchSamples(const Session::StoreDay::TrafficWiring& traffic) {
        const auto& floor = traffic.ReceiveFloor();
        if (floor.AuthorityEpoch() != 0 && floor.AuthorityEpoch() != SampleEpoch) {
            SampleEpoch = floor.AuthorityEpoch();
            ++SampleEpochs;
            PreviousLastSequence = LastSequence;
            FirstSequence = floor.Floor();
            SamplesBefore = traffic.SamplesApplied() - 1;
        }
        LastSequence = floor.Floor();
        SamplesTaken = traffic.SamplesApplied() - SamplesBefore;
    }

    void Watch(Engine::EngineInstance& engine, const Session::StoreScene::StoreScene& scene,
               const Runtime::RuntimeComposition& composition, const StoreRoomDevice& device) {
        Frames = engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this, &scene, &composition,
                                                                                       &device] {
            if (const auto* store = device.Store()) {
                WatchSamples(store->Traffic());
            }
            const auto& traffic = *scene.Traffic;
            const auto* display = traffic.Cars->View() != nullptr ? traffic.Cars->View()->Display() : nullptr;
            CarFrames += display != nullptr && display->Presenting() ? 1 : 0;
            Trucks = std::max(Trucks, traffic.Trucks->ViewCount());
            const auto state = composition.Router()->SessionState();
            const bool synchronizing = state == Networking::Multiplayer::NetworkSessionState::Synchronizing;
            Resyncs += WasReady && synchronizing && !Synchronizing ? 1 : 0;
            Synchronizing = synchronizing;
            WasReady = WasReady || state == Networking::Multiplayer::NetworkSessionState::Ready;
        });
    }
    void Report(const std::string& playerId) const {
        std::printf("[Session] %s road: car-frames=%lld trucks=%zu resyncs=%d sample-hosts=%d previous-last=%llu "
                    "first=%llu samples=%lld\n",
                    playerId.c_str(), static_cast<long long>(CarFrames), Trucks, static_cast<int>(Resyncs),
                    static_cast<int>(SampleEpochs), static_cast<unsigned long long>(PreviousLastSequence),
                    static_cast<unsigned long long>(FirstSequence), static_cast<long long>(SamplesTaken));
        std::fflush(stdout);
    }
};

// A new store's business tree with these nodes completed (the first handcart's, or the storage tiers up to the
// restock cart), before activation.
void UnlockTreeNodes(StoreRoomDevice& device, std::initializer_list<const char*> nodes) {
    auto* tree = device.Store()->BusinessGrowth();
    if (tree == nullptr || tree->Authority() == nullptr) {
        return;
    }
    Features::BusinessGrowth::Shared::BusinessGrowthState state;
    for (const char* node : nodes) {
        Features::BusinessGrowth::Shared::BusinessProjectProgress project;
        project.Id = node;
        project.Completed = true;
        state.Projects.push_back(project);
    }
    tree->Authority()->RestoreBeforeActivation(Features::BusinessGrowth::Shared::BusinessGrowthSave{state}, 0, 0);
}

// A new store's picker, before activation: pickers come only from coupon recruitment, which a headless run has
// no adverts for, so the staff-at-work store starts with one on its roster (employee.1, at its rule's wage).
void SeedPicker(StoreRoomDevice& device) {
    auto* authority = device.Store()->Employees().Authority();
    const auto& rules = device.Content().Rules.EmployeeRules;
    if (authority == nullptr || !rules) {
        return;
    }
    for (const auto& rule : *rules) {
        if (rule.Role != static_cast<std::int32_t>(Features::Employees::Shared::EmployeeRole::Picker)) {
            continue;
        }
        Features::Employees::Shared::EmployeeState picker;
        picker.Id = "employee.1";
        picker.CustomName = "Picker";
        picker.DefinitionId = rule.DefinitionId;
        picker.Role = Features::Employees::Shared::EmployeeRole::Picker;
        picker.DailyWageCents = rule.DailyWageCents;
        picker.RefundPercent = rule.RefundPercent;
        picker.SpeedMillimetersPerSecond = rule.WalkSpeedMillimetersPerSecond;
        Features::Employees::Shared::EmployeeStoreSave save;
        save.NextNumber = 2;
        save.Employees.push_back(std::move(picker));
        authority->RestoreBeforeActivation(save, 0, 1);
        return;
    }
}

// A new store that cannot pay a restart, as one whose players sold its fridge and spent the rest: only its ambient
// shelf stands (nothing else a restart could sell back), every lane is empty, the stockroom holds no boxes and the
// cash is below a box of the cheapest product. The packaged world changes only for this store's start; what it
// saves is an ordinary checkpoint of the store.
void PrepareStrandedStore(StoreRoomContent& content) {
    auto& shelves = content.World.Shelves;
    std::erase_if(shelves, [](const auto& shelf) { return shelf.ShelfEntityId != "shelf.ambient.1"; });
    for (auto& shelf : shelves) {
        for (auto& lane : shelf.Lanes) {
            lane.Quantity = 0;
        }
    }
    content.World.Boxes.clear();
    std::int64_t cheapestBox = std::numeric_limits<std::int64_t>::max();
    for (const auto& product : content.Products->Products()) {
        if (product->UnitsPerBox() > 0) {
            cheapestBox = std::min<std::int64_t>(cheapestBox, std::int64_t{product->UnitCostCents()} *
                                                                  product->UnitsPerBox());
        }
    }
    content.Balance.InitialPrimaryAmountCents = std::min(content.Balance.InitialPrimaryAmountCents, cheapestBox / 2);
}

}  // namespace

int RunStoreSessionProcess(const LocalSessionArguments& given) {
    LocalSessionArguments arguments = given;
    const bool lan = arguments.Role == LocalSessionRole::LanHost || arguments.Role == LocalSessionRole::LanGuest;
    const bool host = arguments.Role == LocalSessionRole::Host || arguments.Role == LocalSessionRole::LanHost;
    if (!arguments.BotsGiven) {
        arguments.Bots = host ? std::set<std::string>{"voter"}
                              : std::set<std::string>{"pricer", "opener", "cashier", "orderer", "restocker", "voter"};
    }
    if (arguments.Staff && !host && arguments.Bots.contains("opener")) {
        // Who opens the staffed store manages it.
        arguments.Bots.insert("manager");
    }
    if (arguments.Construction && !host && arguments.Bots.contains("opener")) {
        // Who opens the growing store grows it.
        arguments.Bots.insert("grower");
    }
    if (arguments.Activities && host) {
        // The host's player plays the store's activities.
        arguments.Bots.insert("activities");
    }
    if (arguments.Rewards && arguments.Bots.contains("opener")) {
        // Who opens the store watches the adverts and redeems their coupons.
        arguments.Bots.insert("rewards");
    }
    std::optional<StoreRoomContent> loaded;
    try {
        loaded = LoadStoreRoomContent(
            std::filesystem::path(arguments.DataDirectory.empty() ? PWK_LOCAL_SESSION_DATA_DIR : arguments.DataDirectory),
            arguments.DaySeconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[Session] %s cannot load the store content: %s\n", arguments.PlayerId.c_str(),
                     error.what());
        return 1;
    }
    if (arguments.Curbside) {
        // The first curbside car as soon as the store may have one (day 2), a few seconds after the opening.
        auto& curbside = loaded->Balance.Curbside;
        curbside.UnlockDay = 2;
        curbside.FirstArrivalMilliseconds = 5000;
        curbside.ApproachMilliseconds = 3000;
        curbside.DepartureMilliseconds = 3000;
    }
    if (arguments.StaffAtWork) {
        // Cash for four hires, litter from the first day, and the first car on day 2 soon after the opening.
        loaded->Balance.InitialPrimaryAmountCents = std::max<std::int64_t>(loaded->Balance.InitialPrimaryAmountCents,
                                                                           1'000'000);
        auto& curbside = loaded->Balance.Curbside;
        curbside.UnlockDay = 2;
        curbside.FirstArrivalMilliseconds = 5000;
        curbside.ApproachMilliseconds = 3000;
        curbside.DepartureMilliseconds = 3000;
        if (auto& cleaning = loaded->Rules.CleaningRules) {
            cleaning->StartDay = 1;
            cleaning->CustomerChancePercent = 100;
            cleaning->MinimumDelayMilliseconds = 3000;
            cleaning->MaximumDelayMilliseconds = 8000;
        }
    }
    if (arguments.StrandedStore && host) {
        PrepareStrandedStore(*loaded);
    }
    if (arguments.Construction) {
        // Cash for the expansion, the counter, the rack and the first boxes, and for the cashier hired to staff the
        // built counter (its hire and a day's wage).
        if (const auto& rules = loaded->Rules.EmployeeRules) {
            for (const auto& rule : *rules) {
                if (rule.Role == static_cast<std::int32_t>(Features::Employees::Shared::EmployeeRole::Cashier)) {
                    loaded->Balance.InitialPrimaryAmountCents += rule.HirePriceCents + rule.DailyWageCents;
                }
            }
        }
    }
    if (arguments.Activities) {
        // The claw machine open and customers dropping litter from the first day, soon after they come in.
        loaded->Balance.Claw.UnlockDay = 1;
        if (auto& cleaning = loaded->Rules.CleaningRules) {
            cleaning->StartDay = 1;
            cleaning->CustomerChancePercent = 100;
            cleaning->MinimumDelayMilliseconds = 3000;
            cleaning->MaximumDelayMilliseconds = 8000;
        }
    }
    const StoreRoomContent& content = *loaded;
    // A given save folder (the profile's, or --pwk-save-dir=) is this host's alone while it runs.
    std::optional<App::Profile::PersistentFolderLock> saveLock;
    if (host && !arguments.SaveDirectory.empty()) {
        std::string refusal;
        saveLock = App::Profile::PersistentFolderLock::Acquire(arguments.SaveDirectory, refusal);
        if (!saveLock) {
            std::fprintf(stderr, "[Session] %s\n", refusal.c_str());
            return 2;
        }
    }

    Engine::EngineInstance engine(HeadlessEngineOptions());
    // The store scene with its navigation mesh; kept as long as the scene.
    std::unique_ptr<Session::StoreScene::StoreScene> scene;
    engine.Scenes().Register("Store", [](Engine::Scene) {});
    engine.Start("Store");

    auto clock = std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    std::stop_source stop;
    // Declared before the composition's users; the device keeps its sessions until the composition is gone.
    std::optional<StoreRoomDevice> device;
    std::shared_ptr<StoreBotDriver> driver;
    std::optional<LanStoreRoom> room;
    RoadAndSession road;
    StaffAtWorkWatch staff;
    BossPhoneWatch phone;
    StoreFrameWatch frames;
    auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(engine);
    try {
        StoreRoomSettings settings;
        settings.Host = host;
        settings.PlayerId = arguments.PlayerId;
        settings.GuestCount = arguments.GuestCount;
        settings.BuildVersion = BuildVersion;
        settings.AssetCatalogVersion = AssetCatalogVersion;
        settings.RestoreCheckpoint = arguments.Restore;
        settings.StagedWritePauseSeconds = arguments.StagedWritePauseSeconds;
        if (arguments.StaffAtWork) {
            // Every role may be hired from level 8 (the picker's).
            settings.NewStore = {8, true};
        } else if (arguments.Staff) {
            // A new staffed store opens at the level where a cashier, a restocker and automatic purchasing are
            // allowed; purchasing unlocked as a coupon would.
            settings.NewStore = {6, true};
        } else if (arguments.Construction) {
            // A new growing store opens at the first level that allows an expansion and a cashier.
            settings.NewStore = {3};
        } else if (arguments.Activities) {
            // A new store of the store's activities opens where a security guard (and with it a dog) may be hired.
            // Its drone unlocked as a coupon would.
            settings.NewStore = {6, false, 1};
        }
        if (host) {
            settings.SaveDirectory = SaveDirectory(arguments);
        }
        settings.Services.PersonalDirectory = arguments.PersonalDirectory;
        if (settings.Services.PersonalDirectory.empty() && !host && arguments.Bots.contains("rewards")) {
            // A guest watching adverts keeps its coupons in a personal folder of its own.
            settings.Services.PersonalDirectory = SaveDirectory(LocalSessionArguments{});
        }
        settings.Services.AdSandbox = !arguments.AdSandbox.empty() ? std::filesystem::path(arguments.AdSandbox)
                                                                   : AdSandboxBesideExecutable();
        if (!arguments.GiftService.empty()) {
            // The key shared with the gift service is a setting of this machine, never an argument or a log line.
            const char* key = std::getenv("PELLOWICK_GIFT_MAC_KEY");
            settings.Services.GiftService = arguments.GiftService;
            settings.Services.GiftServiceKey = key != nullptr ? key : "";
        }
        device.emplace(content, settings);
        // The room shell follows the device's construction replica.
        try {
            scene = BuildStoreRoomScene(engine.Scenes().ActiveScene(), content, device->Construction().Replica());
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[Session] %s cannot build the store scene: %s\n", arguments.PlayerId.c_str(),
                         error.what());
            return 1;
        }
        std::printf("[Session] %s personal progress in %s, adverts %s\n", arguments.PlayerId.c_str(),
                    device->PersonalDirectory().empty() ? "none" : device->PersonalDirectory().string().c_str(),
                    device->Services().AdProcess() != nullptr ? "over the advert process" : "unavailable");
        if (!arguments.GiftService.empty()) {
            std::printf("[Session] %s gifts %s\n", arguments.PlayerId.c_str(),
                        device->Services().Gifts() != nullptr ? "over the local gift service" : "unavailable");
        }
        if (host) {
            std::printf("[Session] host saves to %s\n", settings.SaveDirectory.string().c_str());
            if (const auto& restored = device->Restored()) {
                // A store read from the backup says so: its primary could not be read.
                std::printf("[Session] host restored slot %s revision %lld%s: day %d\n", settings.SlotId.c_str(),
                            static_cast<long long>(restored->Revision), restored->SourceNote().c_str(),
                            static_cast<int>(restored->Day.DayNumber));
            } else if (arguments.Restore) {
                std::printf("[Session] host found no checkpoint, a new store\n");
            }
        }
        std::shared_ptr<LocalhostDevelopmentWireTransport> localhost;
        std::shared_ptr<Networking::Transport::IWireTransport> transport;
        if (lan) {
            room.emplace(arguments, content, clock);
            transport = room->Transport;
        } else {
            localhost = host ? LocalhostDevelopmentWireTransport::CreateHost(HostPlayerId, arguments.Port, clock,
                                                                             std::nullopt, arguments.GuestCount)
                             : LocalhostDevelopmentWireTransport::CreateGuest(arguments.PlayerId, HostPlayerId,
                                                                              arguments.Port, clock);
            transport = localhost;
        }
        StoreBotDriverOptions options{arguments.PlayerId, arguments.GuestCount, arguments.Bots,
                                       CashierStandPoint(*scene), arguments.Days, arguments.SpecialEvent,
                                       arguments.EarlyOrder};
        options.Activities = arguments.Activities;
        options.AllRoles = arguments.StaffAtWork;
        options.Gifts = !arguments.GiftService.empty();
        options.GiftCode = host ? arguments.GiftCode : std::string();
        driver = std::make_shared<StoreBotDriver>(std::move(options), localhost, *device,
                                                   [&stop] { stop.request_stop(); });
        auto composition = device->Compose(transport, clock, {driver});
        if (arguments.Activities && host && !device->Restored()) {
            UnlockTreeNodes(*device, {"tree.root", "tree.storage.1", "tree.cart.1"});
        }
        if (arguments.StaffAtWork && host && !device->Restored()) {
            // Restockers carry more than one box and push the restock cart from the third storage tier.
            UnlockTreeNodes(*device, {"tree.root", "tree.storage.1", "tree.storage.2", "tree.storage.3"});
            SeedPicker(*device);
        }
        if (room) {
            room->Attach(arguments, engine, composition, clock, stop);
        }
        // The scripted players act on the scene through the interaction runtime of a player of their own.
        auto motion = MotionOf(*scene);
        motion.ScriptedPlayer = true;
        device->BindScene(engine, engine.Scenes().ActiveScene(), std::move(motion));
        driver->Bind(*composition);
        road.Watch(engine, *scene, *composition, *device);
        if (arguments.StaffAtWork && host) {
            staff.Watch(engine, *device);
        }
        if (host) {
            phone.Watch(engine, *device, arguments.PlayerId);
        }
        frames.Watch(engine, *device, arguments.PlayerId,
                     host ? dynamic_cast<const Networking::Transport::IWireTransportDiagnostics*>(transport.get())
                          : nullptr);
        std::printf("[Session] %s starting the store (%s%s, port %d, business day %d s)\n", arguments.PlayerId.c_str(),
                    lan ? "LAN " : "", host ? "host" : "guest", static_cast<int>(arguments.Port),
                    static_cast<int>(content.DaySeconds));
        std::fflush(stdout);
        auto start = bridge.InstallAndStartAsync(composition);
        if (!PumpUntilStarted(engine, start, arguments.PlayerId)) {
            return 1;
        }
    } catch (const std::exception& error) {
        return StartFailed(arguments.PlayerId, error.what());
    }

    RunUntilEnd(engine, stop, arguments.Seconds, &frames.Meter());
    frames.Stop();
    if (arguments.Curbside) {
        ReportCurbside(arguments.PlayerId, *device);
    }
    road.Frames = {};
    road.Report(arguments.PlayerId);
    phone.Stop();
    if (arguments.StaffAtWork && host) {
        staff.Stop();
        staff.Report(arguments.PlayerId);
    }
    if (const auto rewards = driver->RewardsLine(); !rewards.empty()) {
        std::printf("%s\n", rewards.c_str());
        std::fflush(stdout);
    }
    if (const auto gifts = driver->GiftsLine(); !gifts.empty()) {
        std::printf("%s\n", gifts.c_str());
        std::fflush(stdout);
    }
    if (const auto activities = driver->ActivitiesLine(); !activities.empty()) {
        std::printf("%s\n", activities.c_str());
        std::fflush(stdout);
    }
    const std::string finalLine = driver->FinalLine();
    const bool succeeded = driver->Succeeded();
    if (room) {
        LeaveLanRoom(engine, *room->Handle);
        room->Frames = {};
    }
    ShutDownAndReport(engine, bridge, arguments.PlayerId, finalLine, [&device] { device->Shutdown(); });
    return succeeded ? 0 : 1;
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
