// The controller's rooms: a host and a guest controller, each on its own engine with its own runtime bridge, meet
// over the in-memory room service from the create button to the gameplay scene load; a create whose runtime
// cannot be composed shows the diagnostic; a leave the player abandons after it stopped the scene load lets the
// store load again; the entry overlay's synchronisation percentage.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/lobby_room_code.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_lobby_overlay.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "engine/core/engine_options_for_tests.hpp"
#include "online/rooms/testing/in_memory_room_service_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

using App::Runtime::ZadEziLobbyFlowState;
using Foundation::Threading::CompletedTask;
using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using Networking::ZadEzi::Testing::InMemoryRoomDirectory;
using Networking::ZadEzi::Testing::InMemoryRoomFacade;

// A platform whose room facades are in-memory facades of one player on the shared room directory.
class RoomsPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    RoomsPlatform(std::shared_ptr<InMemoryRoomDirectory> directory, std::string playerId)
        : _directory(std::move(directory)), _playerId(std::move(playerId)) {}
    bool RefuseRoomFacade = false;

    Networking::ZadEzi::OnlinePlatform Platform() const override { return Networking::ZadEzi::OnlinePlatform::ZadEzi; }
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override { return {}; }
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

// Writes down the landing pages, tips and overlays it shows; counts the snapshots it renders.
class RoomsView final : public IZadEziLobbyView {
public:
    std::vector<std::string> Landings, Tips;
    std::optional<std::string> Transition;  // the overlay's text while open
    int Rendered = 0;

    void ShowLanding(const std::string& error) override { Landings.push_back(error); }
    void SetBusy(bool, const std::string&) override {}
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

// The game's side of a room: counts the scene loads and unloads; a load or the save before leaving can be held.
class RoomsComposition final : public IZadEziRoomComposition {
public:
    std::optional<std::string> Title = std::string("Corner Store");
    int Loads = 0, Unloads = 0, Binds = 0, Releases = 0;
    std::string LoadedScene;
    bool HoldLoad = false;
    bool HoldLeave = false;
    std::optional<TaskCompletionSource<void>> HeldLoad;
    std::optional<TaskCompletionSource<bool>> HeldLeave;

    std::optional<std::string> SelectedStoreTitle() const override { return Title; }
    void BindRuntime(App::Runtime::ZadEziRuntimeHandle&, Lobby::ZadEziLobbyRuntimeModule&) override { ++Binds; }
    Task<void> LoadGameplaySceneAsync(const std::string& sceneId, App::Runtime::ZadEziRuntimeHandle&) override {
        ++Loads;
        LoadedScene = sceneId;
        if (!HoldLoad) return CompletedTask();
        HeldLoad.emplace();
        return HeldLoad->GetTask();
    }
    Task<void> UnloadGameplaySceneAsync() override {
        ++Unloads;
        return CompletedTask();
    }
    Task<bool> PrepareToLeaveAsync() override {
        if (!HoldLeave) return Foundation::Threading::FromResult(true);
        HeldLeave.emplace();
        return HeldLeave->GetTask();
    }
    void ReleaseRuntime() override { ++Releases; }
    ~RoomsComposition() override {
        if (HeldLoad) HeldLoad->TrySetCanceled();
        if (HeldLeave) HeldLeave->TrySetCanceled();
    }
};

// One player's device: its engine, runtime bridge, platform, lobby view, room composition and controller.
struct RoomsDevice {
    std::shared_ptr<Engine::CapturingLogSink> Sink = std::make_shared<Engine::CapturingLogSink>();
    std::unique_ptr<Engine::EngineInstance> Machine;
    std::shared_ptr<RoomsPlatform> Platform;
    std::shared_ptr<RoomsView> View = std::make_shared<RoomsView>();
    std::shared_ptr<RoomsComposition> Composition = std::make_shared<RoomsComposition>();
    Pellowick::Runtime::ProjectRuntimeSettings Settings;
    std::vector<std::string> Journal;
    std::unique_ptr<ZadEziApplicationController> Controller;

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
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = &Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(*Machine);
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &Settings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return View; };
        options.LogError = [this](const std::string& line) { Journal.push_back(line); };
        options.RoomComposition = Composition;
        options.RuntimeClock = [clock]() -> std::shared_ptr<Foundation::Scheduling::IMonotonicClock> { return clock; };
        Controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        Controller->Start();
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
        return snapshot->Error() ? snapshot->Error()->DisplayMessage()
                                 : "flow " + std::to_string(static_cast<int>(snapshot->FlowState()));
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

TEST_F(ControllerRoomsTest, AHostAndAGuestGoFromCreateToTheGameplaySceneOnBothDevices) {
    auto& host = Add("host-player");
    auto& guest = Add("guest-player");

    host.View->Events().CreateRequested.Raise();
    host.View->Events().CreateRequested.Raise();  // while the first start runs: ignored
    ASSERT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
    EXPECT_EQ(host.Snapshot()->RoomName(), "Corner Store");
    EXPECT_EQ(host.Composition->Binds, 1);
    const std::string roomId = host.Snapshot()->RoomId();
    ASSERT_FALSE(roomId.empty());
    EXPECT_FALSE(host.View->Transition.has_value()) << *host.View->Transition;

    guest.View->Events().JoinRequested.Raise(" " + LobbyRoomCode::Encode(roomId) + " ");
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::InRoom); })) << guest.Why();
    ASSERT_TRUE(StepUntil([&] { return host.Snapshot()->Players().size() == 2U; }));
    EXPECT_EQ(guest.Snapshot()->RoomId(), roomId);

    host.View->Events().ReadyRequested.Raise();  // the host has no "ready": the module's reason is shown
    EXPECT_EQ(host.View->Tips.size(), 1U);
    guest.View->Events().ReadyRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return host.Snapshot()->CanStartGameplay(); })) << host.Why();
    // The router may still be settling the host's own client: the start is pressed again until it is taken.
    ASSERT_TRUE(StepUntil([&] {
        if (!host.In(ZadEziLobbyFlowState::InRoom)) return true;
        host.View->Events().StartRequested.Raise();
        return false;
    }));
    ASSERT_TRUE(StepUntil([&] { return host.Composition->Loads == 1 && guest.Composition->Loads == 1; }))
        << host.Why() << " / " << guest.Why();
    for (auto* device : {&host, &guest}) {
        EXPECT_EQ(device->Composition->LoadedScene, "StorePrototype");
        EXPECT_TRUE(device->Controller->GameplayLoadStarted());
        EXPECT_GT(device->View->Rendered, 0);
    }
    ASSERT_TRUE(StepUntil([&] { return !host.View->Transition && !guest.View->Transition; }));
    Step();
    EXPECT_EQ(host.Composition->Loads, 1) << "one load per runtime";

    // Leaving takes the scene and the room down and releases the runtime.
    guest.View->Events().ExitRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return guest.Controller->RuntimeHandle() == nullptr; }));
    EXPECT_EQ(guest.Composition->Unloads, 1);
    EXPECT_EQ(guest.Composition->Releases, 1);
    EXPECT_EQ(guest.View->Landings.back(), "");

    // A shutdown with the room still running leaves it as well, without the landing page.
    const auto landings = host.View->Landings.size();
    const auto shutdown = host.Controller->ShutdownAsync();
    ASSERT_TRUE(StepUntil([&] { return shutdown.IsCompleted(); }));
    EXPECT_TRUE(shutdown.IsCompletedSuccessfully());
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    EXPECT_FALSE(host.Controller->Settings().RuntimeBridge->HasRuntime());
    EXPECT_EQ(host.Composition->Unloads, 1);
    EXPECT_EQ(host.View->Landings.size(), landings);
}

TEST_F(ControllerRoomsTest, ACreateWhoseRuntimeCannotBeComposedShowsTheDiagnosticAndLeavesTheControllerIdle) {
    auto& host = Add("host-player");
    host.Platform->RefuseRoomFacade = true;
    host.View->Events().CreateRequested.Raise();
    ASSERT_TRUE(StepUntil([&] { return !host.View->Landings.empty() && !host.Controller->IsTransitionInProgress(); }));
    EXPECT_EQ(host.View->Landings.back(),
              "无法启动联机环境。请记录诊断码并检查应用配置。\n诊断码：Startup/ComposeRuntime/InvalidOperationError");
    EXPECT_EQ(host.Controller->RuntimeHandle(), nullptr);
    EXPECT_FALSE(host.View->Transition.has_value());
    EXPECT_FALSE(host.Controller->Settings().RuntimeBridge->HasRuntime());

    // Idle again: the next create builds the room.
    host.Platform->RefuseRoomFacade = false;
    host.View->Events().CreateRequested.Raise();
    EXPECT_TRUE(StepUntil([&] { return host.In(ZadEziLobbyFlowState::InRoom); })) << host.Why();
}

TEST_F(ControllerRoomsTest, AFailedEntryOffersItsAnswersAndTheReturnLeavesTheRoom) {
    auto& guest = Add("guest-player");
    guest.View->Events().JoinRequested.Raise(LobbyRoomCode::Encode("4000123"));
    ASSERT_TRUE(StepUntil([&] { return guest.In(ZadEziLobbyFlowState::Failed); })) << guest.Why();
    Step();
    ASSERT_EQ(guest.View->Choices.size(), 1U) << "asked once, not once a snapshot";
    const auto& error = *guest.Snapshot()->Error();
    const auto& choice = guest.View->Choices.front();
    EXPECT_EQ(choice.Text, error.Message());
    EXPECT_EQ(guest.View->Transition, error.Message());
    EXPECT_EQ(choice.Accept, error.IsRetryable() ? "重试" : "返回主菜单");
    EXPECT_EQ(choice.Decline, error.IsRetryable() ? "返回主菜单" : "");

    choice.Answer(!error.IsRetryable());  // "返回主菜单"
    ASSERT_TRUE(StepUntil([&] { return guest.Controller->RuntimeHandle() == nullptr; }));
    EXPECT_FALSE(guest.Controller->Settings().RuntimeBridge->HasRuntime());
    EXPECT_FALSE(guest.View->Transition.has_value());
    EXPECT_EQ(guest.View->Landings.back(), "");
}

TEST_F(ControllerRoomsTest, ALeaveAbandonedAfterItStoppedTheSceneLoadLetsTheStoreLoadAgain) {
    auto& player = Add("solo-player");
    player.Controller->SessionMode = GameSessionMode::SinglePlayer;
    player.Composition->HoldLoad = true;
    player.Composition->HoldLeave = true;
    player.View->Events().CreateRequested.Raise();
    // The single-player store starts its gameplay by itself once its room is ready.
    ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 1; })) << player.Why();

    player.View->Events().ExitRequested.Raise();
    Step();
    player.Composition->HeldLoad->SetResult();  // the load ends after the leave made it stale
    ASSERT_TRUE(StepUntil([&] { return player.Composition->HeldLeave.has_value(); }));
    EXPECT_EQ(player.Composition->Unloads, 1) << "the stale load took its scene down";
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(player.Composition->Loads, 1) << "no load while the room is being left";

    player.Composition->HoldLoad = false;
    player.Composition->HeldLeave->SetResult(false);  // the player stays in the room
    ASSERT_TRUE(StepUntil([&] { return player.Composition->Loads == 2; })) << player.Why();
    EXPECT_NE(player.Controller->RuntimeHandle(), nullptr);
    EXPECT_TRUE(player.Controller->GameplayLoadStarted());
    EXPECT_FALSE(player.Controller->IsTransitionInProgress());
    EXPECT_EQ(player.Composition->Releases, 0);
}

TEST(ZadEziLobbyOverlay, TheSynchronisationPercentageIsComputedWideAndStaysBelowAHundred) {
    struct Case {
        std::int64_t Received, Total;
        std::int32_t Percent;
    };
    for (const Case& c : std::vector<Case>{{30'000'000, 40'000'000, 75},
                                           {50'000'000, 40'000'000, 99},
                                           {39'999'999, 40'000'000, 99},
                                           {2'147'483'647, 2'147'483'647, 99},
                                           {-5, 10, 0},
                                           {5, 0, 0}}) {
        EXPECT_EQ(ZadEziLobbyOverlay::SynchronizationPercent(c.Received, c.Total), c.Percent)
            << c.Received << " of " << c.Total;
    }

    const auto snapshot = [](ZadEziLobbyFlowState flow, std::int32_t received, std::int32_t total, bool catchingUp) {
        App::Runtime::ZadEziLobbySnapshotFields fields;
        fields.FlowState = flow;
        fields.SnapshotReceivedBytes = received;
        fields.SnapshotTotalBytes = total;
        fields.IsCatchingUp = catchingUp;
        return App::Runtime::ZadEziLobbySnapshot(fields);
    };
    const auto sync = [&](std::int32_t received, std::int32_t total, bool catchingUp) {
        return ZadEziLobbyOverlay::ForEntry(snapshot(ZadEziLobbyFlowState::Synchronizing, received, total, catchingUp),
                                            false);
    };
    EXPECT_EQ(sync(30'000'000, 40'000'000, false).Text, "正在同步店铺… 75%");
    EXPECT_TRUE(sync(30'000'000, 40'000'000, false).Cancellable);
    EXPECT_EQ(sync(40'000'000, 40'000'000, false).Text, "正在同步店铺…");
    EXPECT_EQ(sync(30'000'000, 40'000'000, true).Text, "正在同步店铺…");
    EXPECT_EQ(ZadEziLobbyOverlay::RecoveryText(snapshot(ZadEziLobbyFlowState::RecoveringRoom, 0, 0, false)),
              "正在恢复连接…");
    EXPECT_EQ(
        ZadEziLobbyOverlay::RecoveryText(snapshot(ZadEziLobbyFlowState::RecoveringRoom, 30'000'000, 40'000'000, false)),
        "正在恢复店铺数据… 75%");
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
