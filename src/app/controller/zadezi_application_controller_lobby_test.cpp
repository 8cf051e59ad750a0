// The controller's lobby wiring: a typed room code joined or refused, the room code copied, an invitation taken
// from the platform's ingress and the invitation component closed with the controller.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controller/lobby_room_code.hpp"
#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_lobby_browsing.hpp"
#include "app/services/game_online_platform_factory.hpp"
#include "app/services/game_save_policies.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// A platform that hands out the invitations queued in it.
class WiringPlatform final : public Networking::Platform::IOnlinePlatformService {
public:
    // Taken from the front, so the order in the vector is the order of arrival. What is left in it
    // after a call shows whether the controller asked for invitations at all.
    std::vector<std::string> Invitations;
    int Pumps = 0;

    Networking::Platform::OnlinePlatform Platform() const override { return {}; }
    // Only the invitation flag is set by hand; the other capabilities keep the defaults of the
    // struct.
    Networking::Platform::OnlinePlatformCapabilities Capabilities() const override {
        Networking::Platform::OnlinePlatformCapabilities capabilities;
        capabilities.SupportsInvitations = true;
        return capabilities;
    }
    const Networking::Platform::OnlineRuntimeProfile& Profile() const override { return _profile; }
    void Start() override {}
    void Pump() override { ++Pumps; }
    Networking::Platform::OnlineRuntimeOptions CreateRuntimeOptions(bool, bool) override {
        return Networking::Platform::OnlineRuntimeOptions("client", "token",
                                                          Networking::Platform::OnlineServiceRegion::China, false, 1,
                                                          false, false, true);
    }
    // No room is ever opened through this platform: the fixture replaces the operation that would
    // start a guest lobby.
    std::unique_ptr<Networking::ZadEzi::IOnlineRoomFacade> CreateRoomFacade() override { return nullptr; }
    // Each call hands out and removes one entry. On an empty queue it returns false and leaves
    // roomId untouched.
    bool TryTakeInvitation(std::string& roomId) override {
        if (Invitations.empty()) return false;
        roomId = Invitations.front();
        Invitations.erase(Invitations.begin());
        return true;
    }
    std::string Invite(const std::string&) override { return {}; }
    void Dispose() override {}

private:
    // A member rather than a temporary, because Profile() returns a reference to it.
    Networking::Platform::OnlineRuntimeProfile _profile = Services::GameOnlinePlatformFactory::ZadEziProfile(nullptr);
};

// Writes down the tips it is asked to show.
class TipLobbyView final : public IZadEziLobbyView {
public:
    std::vector<std::string> Tips;
    void ShowLanding(const std::string&) override {}
    void SetBusy(bool, const std::string&) override {}
    void SetPlatformCapabilities(bool, const std::string&, bool) override {}
    void SetSignInState(bool, bool) override {}
    void EnableSignInCampaign() override {}
    void SetLobbyCameraMotion(bool) override {}
    // The one view call that is recorded. The other overrides do nothing, so a tip is the only
    // trace a refused code leaves in this view.
    void ShowTransientError(const std::string& text) override { Tips.push_back(text); }
    // Returned by reference: the tests raise the same event objects that the controller listens
    // to, which stands in for a button press.
    ZadEziLobbyViewEvents& Events() override { return _events; }

private:
    ZadEziLobbyViewEvents _events;
};

class ControllerLobbyWiringTest : public Engine::Testing::EngineTest {
protected:
    std::shared_ptr<WiringPlatform> _platform = std::make_shared<WiringPlatform>();
    std::shared_ptr<TipLobbyView> _view = std::make_shared<TipLobbyView>();
    Pellowick::Runtime::ProjectRuntimeSettings _runtimeSettings;
    // The recorders: notices shown to the player, room ids a guest lobby was started for, and
    // texts put on the clipboard.
    std::vector<std::string> _notices, _started, _copied;
    std::unique_ptr<ZadEziApplicationController> _controller;

    // The base set-up runs first because the runtime bridge is created on its engine. The
    // controller receives raw pointers to the bridge and to _runtimeSettings, so both have to
    // outlive it.
    void SetUp() override {
        EngineTest::SetUp();
        auto& bridge = Pellowick::Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        Services::GameOnlineServicesParts parts;
        parts.Platform = _platform;
        parts.Saves = std::make_shared<Services::ZadEziSavePolicy>();
        parts.DisplayName = "ZadEzi";
        ZadEziApplicationControllerOptions options;
        options.RuntimeBridge = &bridge;
        options.Online = std::make_shared<Services::GameOnlineServices>(std::move(parts));
        options.RuntimeSettings = &_runtimeSettings;
        options.UiRootReady = [] { return true; };
        options.ShowLobbyView = [this] { return _view; };
        options.LogError = [this](const std::string& line) { _journal.push_back(line); };
        options.NotifyTip = [this](const std::string& text) { _notices.push_back(text); };
        _controller = std::make_unique<ZadEziApplicationController>(std::move(options));
        auto& operations = _controller->Operations();
        // Replaced before Start(). The id is noted and a finished task returned, so a join ends
        // within the call that raised it and a test can check _started at once, without stepping
        // the engine.
        operations.StartGuestLobby = [this](const std::string& roomId) {
            _started.push_back(roomId);
            return Foundation::Threading::CompletedTask();
        };
        operations.CopyText = [this](const std::string& text) { _copied.push_back(text); };
        _controller->Start();
    }

    // The controller goes before the engine, since it still points at the bridge that lives on
    // that engine.
    void TearDown() override {
        _controller.reset();
        EngineTest::TearDown();
    }
};

// Each row sends one text through the view's JoinRequested event and checks both outcomes
// together: the room that was started and the tip that was shown.
TEST_F(ControllerLobbyWiringTest, ATypedCodeStartsTheLobbyAsGuestOrShowsWhyNot) {
    struct Case {
        std::string Text;
        bool LocalNetwork;
        std::optional<std::string> Room;  // none: refused
        std::string Tip;
    };
    // The first row shows that blanks around a code are ignored and that the decoded id is what
    // gets joined. The second takes an id that is not a number through Encode and back. "12345" is
    // joined as it stands. The last row is read as a host address because of the session mode, so
    // it is refused with a different message.
    const std::vector<Case> cases = {
        {"  " + LobbyRoomCode::Encode("4000123") + " ", false, "4000123", ""},
        {LobbyRoomCode::Encode("room-α"), false, "room-α", ""},
        {"12345", false, "12345", ""},
        {"R0000000Z", false, std::nullopt, ZadEziLobbyBrowsing::BadRoomCodeMessage},
        {"", false, std::nullopt, ZadEziLobbyBrowsing::BadRoomCodeMessage},
        {"not an address", true, std::nullopt, ZadEziLobbyBrowsing::BadHostAddressMessage},
    };
    for (const Case& row : cases) {
        // Both recorders collect across calls, so they are emptied for every row; otherwise the
        // exact comparisons below would see the results of earlier rows.
        _started.clear();
        _view->Tips.clear();
        // The mode is set before the event because it decides whether the text is read as a room
        // code or as a host address.
        _controller->SessionMode = row.LocalNetwork ? GameSessionMode::LocalMultiplayer : GameSessionMode::Multiplayer;
        _view->Events().JoinRequested.Raise(row.Text);
        // An accepted row expects exactly one start and no tip, for example {"4000123"} and {}. A
        // refused row expects no start and exactly one tip.
        EXPECT_EQ(_started, row.Room ? std::vector<std::string>{*row.Room} : std::vector<std::string>{}) << row.Text;
        EXPECT_EQ(_view->Tips, row.Tip.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.Tip})
            << row.Text;
    }
    // Nothing is joined during a transition.
    _controller->SessionMode = GameSessionMode::Multiplayer;
    _started.clear();
    _controller->SetTransitionInProgress(true);
    // The table above has this same text accepted, so an empty list here can come only from the
    // transition flag.
    _view->Events().JoinRequested.Raise("12345");
    EXPECT_TRUE(_started.empty());
}

TEST_F(ControllerLobbyWiringTest, TheRoomCodeIsCopiedOnlineAndSinglePlayerHasNone) {
    std::string room;
    // The lambda reads the local variable by reference, so assigning to room below is enough to
    // put the controller in a room.
    _controller->Operations().CurrentRoomId = [&room] { return room; };
    auto& copy = _view->Events().CopyRoomRequested;
    copy.Raise();  // no room yet
    EXPECT_TRUE(_copied.empty());
    room = "4000123";
    copy.Raise();
    // The clipboard gets the encoded form, the one a friend can type back, and not the bare id.
    EXPECT_EQ(_copied, std::vector<std::string>{LobbyRoomCode::Encode("4000123")});
    _controller->SessionMode = GameSessionMode::SinglePlayer;
    copy.Raise();
    // Still the one copy from before: in single player the press leads to a notice and leaves the
    // clipboard alone.
    EXPECT_EQ(_copied.size(), 1u);
    // Three presses give two notices, so the first press, made without a room, was silent.
    EXPECT_EQ(_notices, (std::vector<std::string>{"房间码已复制。", "单人游戏没有联机房间码。"}));
}

TEST_F(ControllerLobbyWiringTest, IngressTakesInvitationsAndTheControllerClosesTheComponent) {
    _platform->Invitations = {"4000123"};
    // One ingress call both pumps the platform and takes the queued invitation away from it, as
    // the two checks below show.
    _controller->TransportIngress();
    EXPECT_EQ(_platform->Pumps, 1);
    EXPECT_TRUE(_platform->Invitations.empty());
    // Not signed in: the invitation waits, nobody may be invited.
    _controller->Tick();
    EXPECT_TRUE(_started.empty());
    EXPECT_FALSE(_controller->CanInviteFriends());
    int changes = 0;
    auto subscription = _controller->InvitationStateChanged().Subscribe([&changes] { ++changes; });
    _controller->RaiseInvitationStateChanged();
    EXPECT_EQ(changes, 1);
    // No room is running, so the shutdown has nothing to wait for and its task is complete on
    // return.
    EXPECT_TRUE(_controller->ShutdownAsync().IsCompletedSuccessfully());
    _controller->Dispose();
    // Disposal dropped every subscriber; ingress and ticks after it do nothing.
    _controller->RaiseInvitationStateChanged();
    EXPECT_EQ(changes, 1);
    // A fresh invitation makes the silence after disposal visible: it stays in the queue and the
    // pump count stays at 1, so the platform was not touched.
    _platform->Invitations = {"4000124"};
    _controller->TransportIngress();
    _controller->Tick();
    EXPECT_EQ(_platform->Pumps, 1);
    EXPECT_EQ(_platform->Invitations.size(), 1u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
