#pragma once

// The rooms' test fixture: a host and a guest controller, each on its own engine with its own runtime bridge, over
// the in-memory room service; the lobby view and the game's side of a room write down what they are asked.

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "features/personal/storage/personal_progress_store.hpp"
#include "features/personal/sync/personal_progress_service.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller::RoomsTesting {

using App::Runtime::ZadEziLobbyFlowState;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;
using Networking::ZadEzi::Testing::InMemoryRoomFacade;

// A platform whose room facades are in-memory facades of one player on the shared room directory; with
// `FriendsSupported` it offers a friends directory: `Friends` are the player's friends (open ids), a set
// `FriendsFailure` fails every fetch; with `CloudSupported` it offers cloud saves.
class RoomsPlatform final : public Networking::Platform::IOnlinePlatformService,
                            public Networking::Platform::IOnlineFriendsDirectory {
public:
    RoomsPlatform(std::shared_ptr<InMemoryRoomDirectory> directory, std::string playerId)
        : _directory(std::move(directory)), _playerId(std::move(playerId)) {}
    bool RefuseRoomFacade = false;
    bool FriendsSupported = false;
    bool CloudSupported = false;
    std::vector<std::string> Friends;
    std::exception_ptr FriendsFailure;
    int FriendsFetches = 0, FriendsInvalidations = 0;

    Task<Networking::ZadEzi::ZadEziAccountInfo> GetFriendsAsync(const std::string& accountId) override {
        ++FriendsFetches;
        if (FriendsFailure) return Task<Networking::ZadEzi::ZadEziAccountInfo>::FromError(FriendsFailure);
        return Foundation::Threading::FromResult(
            Networking::ZadEzi::ZadEziAccountInfo(accountId, "union-" + accountId, accountId, Friends, ""));
    }
    std::optional<Networking::ZadEzi::ZadEziAccountInfo> ReadFriendsCache(const std::string&) const override {
        return std::nullopt;
    }
    void InvalidateFriends() override { ++FriendsInvalidations; }

    Networking::ZadEzi::OnlinePlatform Platform() const override { return Networking::ZadEzi::OnlinePlatform::ZadEzi; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override {
        Networking::Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsFriendsDirectory = FriendsSupported;
        capabilities.SupportsCloudSave = CloudSupported;
        return capabilities;
    }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override {}
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool requireFriends, bool loadFriends) override {
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 0,
                                                          requireFriends, loadFriends, false);
    }
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override {
        if (RefuseRoomFacade) return nullptr;
        return std::make_unique<InMemoryRoomFacade>(_directory, _playerId);
    }
    bool TryTakeInvitation(std::string&) override { return false; }
    std::string Invite(const std::string&) override { return {}; }
    void Dispose() override {}

private:
    std::shared_ptr<InMemoryRoomDirectory> _directory;
    std::string _playerId;
    Networking::Platform::OnlineRuntimeProfile _profile{Networking::Transport::TransportLimits(), 10.0, 0.0, 0.2};
};

// Writes down the landing pages, tips, overlays, room listings, busy texts and personal save questions it shows;
// counts the snapshots it renders.
class RoomsView final : public IZadEziLobbyView {
public:
    std::vector<std::string> Landings, Tips, BusyTexts, PersonalDialogs;
    std::optional<std::string> Transition;  // the overlay's text while open
    int Rendered = 0;
    int BrowsersShown = 0;
    bool PublicRoom = false, FriendsRoom = false;  // the create page's visibility choice
    std::vector<Networking::ZadEzi::ZadEziRoomListing> Rooms;
    bool FriendsMode = false, Refreshing = false;  // the directory's mode and refreshing indicator
    std::string RefreshError;

    void ShowRoomBrowser(bool) override { ++BrowsersShown; }
    void SetDirectoryMode(bool friends) override { FriendsMode = friends; }
    void SetDirectoryRefreshing(bool refreshing) override { Refreshing = refreshing; }
    void SetDirectoryRefreshError(const std::string& message) override { RefreshError = message; }
    bool FriendsRoomRequested() const override { return FriendsRoom; }
    void RenderDirectory(const std::vector<Networking::ZadEzi::ZadEziRoomListing>& rooms, bool) override {
        Rooms = rooms;
    }
    bool PublicRoomRequested() const override { return PublicRoom; }

    void ShowLanding(const std::string& error) override { Landings.push_back(error); }
    void SetBusy(bool busy, const std::string& text) override {
        if (busy && !text.empty()) BusyTexts.push_back(text);
    }
    void ShowPersonalSaveDialog(const std::optional<Features::Personal::Sync::PersonalSaveConflict>& conflict,
                                const std::string&) override {
        PersonalDialogs.push_back(conflict ? "conflict" : "unready");
    }
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    void SetSignInState(bool, bool) override {}
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    void ShowTransientError(const std::string& text) override { Tips.push_back(text); }
    void ShowTransition(const std::string& text, bool) override { Transition = text; }
    void CloseTransition(bool) override { Transition.reset(); }
    void RenderLobby(const App::Runtime::ZadEziLobbySnapshot&) override { ++Rendered; }
    struct Choice {
        std::string Text, Accept, Decline;
        std::function<void(bool)> Answer;
    };
    std::vector<Choice> Choices;
    void ShowTransitionChoice(const std::string& text, const std::string& accept, const std::string& decline,
                              std::function<void(bool)> answer) override {
        Choices.push_back({text, accept, decline, std::move(answer)});
    }
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

// The store page: the cards it shows last (and how often), the settings page and conflict dialog it opens, the
// dialogs it closes; `RoomName` is the typed room name.
class RoomsStoreView final : public IZadEziStoreView {
public:
    std::vector<Slots::StoreSlotCard> Cards;
    int Shows = 0, Refreshes = 0, Closes = 0;
    std::vector<std::int32_t> Settings, Conflicts;  // the slots whose settings page or conflict dialog opened
    std::string RoomName;
    std::function<std::string(const Slots::StoreSlotCard&)> GiftWarning;

    void ShowStores(const std::vector<Slots::StoreSlotCard>& cards, bool) override {
        ++Shows;
        Cards = cards;
    }
    void RefreshStoreCards(const std::vector<Slots::StoreSlotCard>& cards, bool) override {
        ++Refreshes;
        Cards = cards;
    }
    void ShowStoreSettings(const Slots::StoreSlotCard& card, const std::string&) override {
        Settings.push_back(card.Slot);
    }
    void ShowStoreConflict(const Slots::StoreSlotCard& card) override { Conflicts.push_back(card.Slot); }
    void CloseStoreDialog() override { ++Closes; }
    std::string RequestedRoomName() const override { return RoomName; }
    void SetStoreGiftDeleteWarning(std::function<std::string(const Slots::StoreSlotCard&)> warning) override {
        GiftWarning = std::move(warning);
    }
    ZadEziStoreViewEvents& StoreEvents() override { return _events; }

private:
    ZadEziStoreViewEvents _events;
};

// The game's side of a room: counts the scene loads and unloads; a load or the save before leaving can be held.
// With `SceneEngine` the load loads the scene of that id into it (beside the lobby's) and the unload unloads it.
class RoomsComposition final : public IZadEziRoomComposition {
public:
    Engine::EngineInstance* SceneEngine = nullptr;
    Engine::Scene Scene;
    std::optional<std::string> Title = std::string("Corner Store");
    int Loads = 0, Unloads = 0, Binds = 0, Releases = 0;
    std::string LoadedScene;
    bool HoldLoad = false;
    bool HoldLeave = false;
    bool HoldUnload = false;  // the unload never ends
    std::optional<TaskCompletionSource<void>> HeldUnload;
    std::optional<TaskCompletionSource<void>> HeldLoad;
    std::optional<TaskCompletionSource<bool>> HeldLeave;
    std::vector<ZadEziLeaveReason> LeaveReasons;  // every save before leaving, in order
    // Whether the room's runtime still runs (none: not asked); a release while it does is counted.
    std::function<bool()> RuntimeRunning;
    int ReleasesWhileRunning = 0;
    std::optional<ZadEziRoomPersonalCopy> PersonalCopy;  // the room's copy of every player's personal progress
    // The store shows PersonalCopy only once the room's player took the personal progress (BindRoomPersonal,
    // counted; until the runtime's release), as a rejoining guest's store does; false: at once.
    bool CopyOnceBound = false;
    bool RoomPersonalBound = false;
    int RoomPersonalBinds = 0;
    bool TakesPersonal = false;                           // the store takes part in personal progress
    // Makes the store's personal file (none: no file); each folder asked for is written down, every bound
    // service kept and each release counted.
    std::function<std::shared_ptr<Features::Personal::Storage::PersonalProgressStore>(
        const std::filesystem::path&, const std::string& owner, const std::string& playerId)>
        MakePersonalStore;
    std::vector<std::filesystem::path> PersonalDirectories;
    std::vector<std::shared_ptr<Features::Personal::Sync::PersonalProgressService>> BoundPersonal;
    int PersonalReleases = 0;

    std::optional<ZadEziRoomPersonalCopy> RoomPersonalCopy(const std::string&) const override {
        return CopyOnceBound && !RoomPersonalBound ? std::nullopt : PersonalCopy;
    }
    void BindRoomPersonal() override {
        ++RoomPersonalBinds;
        RoomPersonalBound = true;
    }
    bool TakesPersonalProgress() const override { return TakesPersonal; }
    std::shared_ptr<Features::Personal::Storage::PersonalProgressStore> CreatePersonalStore(
        const std::filesystem::path& directory, const std::string& owner, const std::string& playerId) override {
        PersonalDirectories.push_back(directory);
        return MakePersonalStore ? MakePersonalStore(directory, owner, playerId) : nullptr;
    }
    void BindPersonalStore(std::shared_ptr<Features::Personal::Sync::PersonalProgressService> service) override {
        IZadEziRoomComposition::BindPersonalStore(service);
        BoundPersonal.push_back(std::move(service));
    }
    void ReleasePersonalStore() override { ++PersonalReleases; }

    std::optional<std::string> SelectedStoreTitle() const override { return Title; }
    void BindRuntime(App::Runtime::ZadEziRuntimeHandle&, Lobby::ZadEziLobbyRuntimeModule&) override { ++Binds; }
    Task<void> LoadGameplaySceneAsync(const std::string& sceneId, App::Runtime::ZadEziRuntimeHandle&) override {
        ++Loads;
        LoadedScene = sceneId;
        if (SceneEngine != nullptr) {
            if (auto loading = SceneEngine->Scenes().LoadAdditiveAsync(sceneId)) {
                return [](RoomsComposition* self, Task<Engine::Scene> load) -> Task<void> {
                    self->Scene = co_await load;
                }(this, std::move(*loading));
            }
        }
        if (!HoldLoad) return CompletedTask();
        HeldLoad.emplace();
        return HeldLoad->GetTask();
    }
    Task<void> UnloadGameplaySceneAsync() override {
        ++Unloads;
        if (HoldUnload) {
            HeldUnload.emplace();
            return HeldUnload->GetTask();
        }
        if (SceneEngine != nullptr && Scene.IsValid() && Scene.IsLoaded()) {
            if (auto unloading = SceneEngine->Scenes().UnloadAsync(std::exchange(Scene, Engine::Scene()))) {
                return std::move(*unloading);
            }
        }
        return CompletedTask();
    }
    Task<bool> PrepareToLeaveAsync(const ZadEziLeaveReason& reason) override {
        LeaveReasons.push_back(reason);
        if (!HoldLeave) return Foundation::Threading::FromResult(true);
        HeldLeave.emplace();
        return HeldLeave->GetTask();
    }
    void ReleaseRuntime() override {
        ++Releases;
        RoomPersonalBound = false;
        if (RuntimeRunning && RuntimeRunning()) ++ReleasesWhileRunning;
    }
    ~RoomsComposition() override {
        if (HeldLoad) HeldLoad->TrySetCanceled();
        if (HeldLeave) HeldLeave->TrySetCanceled();
        if (HeldUnload) HeldUnload->TrySetCanceled();
    }
};

// One player's device: its engine, runtime bridge, platform, lobby view, store page (its accounts' folders in a
// scratch directory), room composition and controller; the game's store page for a room is a count of its
// openings and an answer for the store it prepares.
struct RoomsDevice {
    Persistence::Testing::ScratchDirectory Data;
    std::shared_ptr<RoomsStoreView> StoreView = std::make_shared<RoomsStoreView>();
    std::shared_ptr<Engine::CapturingLogSink> Sink = std::make_shared<Engine::CapturingLogSink>();
    std::unique_ptr<Engine::EngineInstance> Machine;
    std::shared_ptr<RoomsPlatform> Platform;
    std::shared_ptr<RoomsView> View = std::make_shared<RoomsView>();
    std::shared_ptr<RoomsComposition> Composition = std::make_shared<RoomsComposition>();
    Pellowick::Runtime::ProjectRuntimeSettings Settings;
    std::vector<std::string> Journal;
    std::unique_ptr<ZadEziApplicationController> Controller;
    int StorePages = 0, StoresPrepared = 0;
    bool StorePrepares = true;
    // The store cloud of an account's library (with the platform's CloudSupported) and the check of a downloaded
    // store; none: no cloud, and no check given to the controller.
    Services::GameOnlineServicesParts::CloudFactory Cloud;
    std::function<void(const Persistence::Documents::SaveDocument&)> ValidateImported;
    // The game's preparation of an account's folder before its library is made; none: nothing prepared.
    std::function<void(const std::filesystem::path& directory, const std::string& owner)> PrepareStores;

    RoomsDevice(const std::shared_ptr<InMemoryRoomDirectory>& directory, const std::string& playerId,
                const std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock>& clock) {
        Machine = std::make_unique<Engine::EngineInstance>(Engine::Testing::TestOptions(Sink));
        Machine->Scenes().Register("Main", [](Engine::Scene) {});
        Machine->Start("Main");
        Platform = std::make_shared<RoomsPlatform>(directory, playerId);
        Settings.SetBalanceTableHash("balance");
        Settings.SetTextModerationCompatibilityTag(":textfilter2-" + std::string(64, 'a'));
        Services::GameOnlineServicesParts parts;
        parts.Platform = Platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        parts.CreateCloud = [this](const std::string& owner, const std::filesystem::path& folder) {
            return Cloud ? Cloud(owner, folder) : nullptr;
        };
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(*Machine);
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &Settings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return View; };
        options.LogError = [this](const std::string& line) { Journal.push_back(line); };
        options.RoomComposition = Composition;
        options.Stores.PersistentDataDirectory = Data.Path();
        options.Stores.ShowStoreView = [this] { return StoreView; };
        options.Stores.Protection = Persistence::Serialization::PlainSavePayloadProtection::Instance();
        options.Stores.ValidateImportedStore = [this](const Persistence::Documents::SaveDocument& document) {
            if (!ValidateImported) throw Foundation::InvalidOperationError("Store checkpoint validator is missing.");
            ValidateImported(document);
        };
        options.Stores.PrepareAccountStores = [this](const std::filesystem::path& folder, const std::string& owner) {
            if (PrepareStores) PrepareStores(folder, owner);
        };
        options.RuntimeClock = [clock]() -> std::shared_ptr<Foundation::Scheduling::IMonotonicClock> { return clock; };
        Controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        Controller->Start();
        Controller->Operations().ShowRoomStores = [this] { ++StorePages; };
        Controller->Operations().PrepareRoomStore = [this] {
            ++StoresPrepared;
            return StorePrepares;
        };
    }
    ~RoomsDevice() {
        Controller.reset();
        if (auto* bridge = Pellowick::Runtime::GameRuntimeBehaviour::Instance(*Machine)) bridge->Object().DestroyImmediate();
        Machine.reset();
    }
    const App::Runtime::ZadEziLobbySnapshot* Snapshot() const {
        auto* lobby = Controller->LobbyModule();
        return lobby != nullptr ? lobby->Snapshot().get() : nullptr;
    }
    bool In(ZadEziLobbyFlowState flow) const { return Snapshot() != nullptr && Snapshot()->FlowState() == flow; }
    std::string Why() const {
        const auto* snapshot = Snapshot();
        if (snapshot == nullptr) return "no lobby";
        std::string why = snapshot->Error() ? snapshot->Error()->DisplayMessage()
                                            : "flow " + std::to_string(static_cast<int>(snapshot->FlowState()));
        for (const auto& line : Journal) why += "\n" + line;
        return why;
    }
};

class ControllerRoomsTest : public ::testing::Test {
protected:
    static constexpr double Frame = 1.0 / 60.0;
    std::shared_ptr<InMemoryRoomDirectory> _directory = std::make_shared<InMemoryRoomDirectory>();
    std::shared_ptr<Foundation::Scheduling::FakeMonotonicClock> _clock =
        std::make_shared<Foundation::Scheduling::FakeMonotonicClock>();
    std::vector<std::unique_ptr<RoomsDevice>> _devices;

    RoomsDevice& Add(const std::string& playerId) {
        auto& device = *_devices.emplace_back(std::make_unique<RoomsDevice>(_directory, playerId, _clock));
        device.Controller->Login();
        EXPECT_TRUE(StepUntil([&] { return device.Controller->AccountReady(); })) << playerId << " signed in";
        return device;
    }
    void TearDown() override {
        while (!_devices.empty()) _devices.pop_back();
    }
    // One frame on every device: the ingress, the engine's frame (the runtime's kernel), the per-frame ticks.
    void Step() {
        _clock->Advance(Frame);
        for (auto& device : _devices) {
            device->Controller->TransportIngress();
            device->Machine->Step(Frame);
            device->Controller->Tick();
            device->Controller->TickLeaderboards(Frame);
        }
    }
    bool StepUntil(const std::function<bool()>& condition, int frames = 900) {
        for (int i = 0; i < frames; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }
};

}  // namespace Quorvane::Pellowick::App::Controller::RoomsTesting
