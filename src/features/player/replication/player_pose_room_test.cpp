#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "features/player/replication/player_ephemeral_channel.hpp"
#include "features/player/replication/player_gameplay_runtime_module.hpp"
#include "features/player/replication/player_pose_authority_handler.hpp"
#include "features/player/replication/player_pose_replication_bridge.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "features/player/replication/player_root_for_tests.hpp"
#include "core/runtime/testing/router_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication {
namespace {

using Foundation::Threading::CancellationToken;
using Networking::Protocol::EphemeralMessage;
using Runtime::Testing::RoomMember;
using Runtime::Testing::RouterRoom;
using Shared::PlayerPoseFrame;
using Shared::RemotePlayerPoseFrame;

struct Device {
    std::shared_ptr<RouterPlayerEphemeralChannel> Channel;
    std::shared_ptr<PlayerPoseReplicationBridge> Bridge;
    std::vector<RemotePlayerPoseFrame> Received;
    std::vector<std::string> ChannelRemoved;
    std::vector<Foundation::Subscription> Subscriptions;
    std::uint32_t Sequence = 0;

    void Connect(RoomMember& member, const std::string& name) {
        Channel = std::make_shared<RouterPlayerEphemeralChannel>(&member.Router());
        Bridge = std::make_shared<PlayerPoseReplicationBridge>(Channel);
        Bridge->SetLocalDisplayName(name);
        Subscriptions.push_back(Bridge->RemotePoseReceived().Subscribe(
            [this](const RemotePlayerPoseFrame& frame) { Received.push_back(frame); }));
        Subscriptions.push_back(
            Channel->PlayerRemoved().Subscribe([this](const std::string& id) { ChannelRemoved.push_back(id); }));
    }
    void Submit(float x, double time) {
        if (Bridge->IsReady()) {
            Bridge->SubmitLocalPose(PlayerPoseFrame(++Sequence, x, 0.0f, 1.0f, 90.0f, 0.0f, time));
        }
    }
};

class PlayerPoseRoomTest : public Engine::Testing::EngineTest {
protected:
    static constexpr double Frame = 1.0 / 60.0;
    RouterRoom _room{Frame};
    PlayerGameplayRuntimeModule _module;
    Device _host;
    Device _guest;
    double _time = 0.0;

    void SetUp() override {
        EngineTest::SetUp();
        Client::Testing::BuildFloor(_engine);
        auto& host = _room.AddHost();
        PlayerPoseAuthorityHandler::Register(*host.Composition->Server());
        _room.AddGuest("guest1");
        _room.Start();
        _room.Join("guest1");
        ASSERT_TRUE(_room.StepUntil([&] { return _room.AllReady(); }, 30.0));
        _room.StartGameplay();
        _host.Connect(host, "Hosty");
        _guest.Connect(_room.Member("guest1"), "  Gus ");
        ASSERT_TRUE(_room.StepUntil([&] { return _host.Bridge->IsReady() && _guest.Bridge->IsReady(); }, 10.0));
    }

    // Both devices move along x and submit a pose every frame while the room runs.
    void Play(double seconds, bool guestMoves = true) {
        for (double elapsed = 0.0; elapsed < seconds; elapsed += Frame) {
            _time += Frame;
            _host.Submit(static_cast<float>(_time), _time);
            _guest.Submit(guestMoves ? static_cast<float>(-_time) : -1.0f, _time);
            _room.StepFor(Frame);
            if (_module.IsAttached()) {
                _module.Tick(Foundation::Lifecycle::RuntimePhase::Presentation,
                             Foundation::Lifecycle::RuntimeTickContext(1, 0, Frame, _time, false, 0.0));
            }
        }
    }
};

TEST_F(PlayerPoseRoomTest, PosesReachTheOtherDeviceAndARemovedPlayerLeaves) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    auto& spawn = _engine.CreateObject("Spawn");
    ASSERT_TRUE(_module.InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
    ASSERT_TRUE(_module.StartAsync(CancellationToken::None()).IsCompletedSuccessfully());
    _module.Bind("host", _host.Bridge);
    _module.Attach(&root, {&spawn}, {"guest1", "host"});

    Play(1.0);
    // A device counts its name as sent once its transport took the pose; when its next pose reaches the host
    // within the same relay interval, the host relays only that one, and the name comes with the next refresh.
    const auto shows = [](const Device& device, const char* name) {
        return !device.Received.empty() && device.Received.back().DisplayName() == name;
    };
    const double longest = PlayerPoseReplicationBridge::NameRefreshSeconds + 0.5;
    for (double waited = 0.0; waited < longest && !(shows(_host, "Gus") && shows(_guest, "Hosty")); waited += Frame) {
        Play(Frame);
    }
    Play(0.5);  // a refreshed name is followed by a pose without it
    ASSERT_FALSE(_guest.Received.empty());
    EXPECT_EQ(_guest.Received.back().PlayerId(), "host");
    EXPECT_EQ(_guest.Received.back().DisplayName(), "Hosty");
    EXPECT_NEAR(_guest.Received.back().Pose().PositionX, _time, 0.2);
    ASSERT_FALSE(_host.Received.empty());
    EXPECT_EQ(_host.Received.back().PlayerId(), "guest1");
    EXPECT_EQ(_host.Received.back().DisplayName(), "Gus");
    for (std::size_t i = 1; i < _host.Received.size(); ++i) {
        EXPECT_TRUE(
            PlayerPoseFrame::IsSequenceNewer(_host.Received[i].Pose().Sequence, _host.Received[i - 1].Pose().Sequence));
    }
    Client::RemotePlayerPresenter* presenter = nullptr;
    ASSERT_TRUE(root.TryGetRemotePlayer("guest1", presenter));

    // The echo confirmed the guest's name: it no longer travels, yet the host keeps showing it.
    std::optional<EphemeralMessage> stored;
    ASSERT_TRUE(_room.Host().Router().TryGetAuthorityEphemeralState("guest1", 1000, stored));
    EXPECT_EQ(stored->Payload.find("\"n\""), std::string::npos) << stored->Payload;
    EXPECT_EQ(_host.Received.back().DisplayName(), "Gus");

    // A guest standing still sends about once per second after the stop tail.
    const auto before = _host.Received.size();
    Play(3.0, false);
    EXPECT_LE(_host.Received.size() - before, 6u);
    EXPECT_GE(_host.Received.size() - before, 3u);

    // The host removes the guest: its states go, the channel reports it once and the presenter goes.
    ASSERT_TRUE(_room.Host().Router().RemovePeerFromSession("guest1"));
    EXPECT_EQ(_host.ChannelRemoved, std::vector<std::string>{"guest1"});
    EXPECT_FALSE(root.TryGetRemotePlayer("guest1", presenter));
    _host.Channel->NotifyPlayerRemoved("guest1");
    _host.Channel->NotifyPlayerRemoved("host");
    _host.Channel->NotifyPlayerRemoved("");
    EXPECT_EQ(_host.ChannelRemoved, std::vector<std::string>{"guest1"});

    _module.Stop(Foundation::Lifecycle::RuntimeStopReason::Requested);
    EXPECT_FALSE(root.IsInitialized());
}

TEST_F(PlayerPoseRoomTest, AReattachedPlayerSceneIsNotFrozenForTheOthers) {
    auto& root = Testing::CreatePlayerRoot(_engine);
    auto& spawn = _engine.CreateObject("Spawn");
    ASSERT_TRUE(_module.InitializeAsync(CancellationToken::None()).IsCompletedSuccessfully());
    ASSERT_TRUE(_module.StartAsync(CancellationToken::None()).IsCompletedSuccessfully());
    _module.Bind("host", _host.Bridge);
    // Only the avatar submits the host's poses here; the guest's manual ones keep the room moving.
    const auto run = [&](double seconds) {
        for (double elapsed = 0.0; elapsed < seconds; elapsed += Frame) {
            _time += Frame;
            _guest.Submit(static_cast<float>(-_time), _time);
            _room.StepFor(Frame);
            _module.Tick(Foundation::Lifecycle::RuntimePhase::Presentation,
                         Foundation::Lifecycle::RuntimeTickContext(1, 0, Frame, _time, false, 0.0));
        }
    };
    _module.Attach(&root, {&spawn}, {"guest1", "host"});
    run(3.0);
    ASSERT_FALSE(_guest.Received.empty());
    const auto lastBefore = _guest.Received.back().Pose().Sequence;
    ASSERT_GT(lastBefore, 20u);  // more than a new avatar counts up to in the second below

    // The new avatar stands a metre on, so its poses are told apart from the old avatar's last ones in flight.
    _module.Detach();
    spawn.GetTransform().SetPosition({1.0f, 0.0f, 0.0f});
    _module.Attach(&root, {&spawn}, {"guest1", "host"});
    run(1.0);
    ASSERT_FALSE(_guest.Received.empty());
    EXPECT_FLOAT_EQ(_guest.Received.back().Pose().PositionX, 1.0f);
    EXPECT_TRUE(PlayerPoseFrame::IsSequenceNewer(_guest.Received.back().Pose().Sequence, lastBefore));
}

TEST_F(PlayerPoseRoomTest, TheHostKeepsTheLastPlausiblePoseOfAPlayerWhoJumps) {
    Play(1.0);
    PlayerPoseFrame pose;
    ASSERT_TRUE(PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(_room.Host().Router(), "guest1", pose));
    EXPECT_NEAR(pose.PositionX, -_time, 0.5);
    const float plausibleX = pose.PositionX;

    // The guest claims to be 500 m away from one frame to the next and stays there.
    for (int frame = 0; frame < 60; ++frame) {
        _time += Frame;
        _guest.Submit(500.0f, _time);
        _room.StepFor(Frame);
    }
    ASSERT_TRUE(PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(_room.Host().Router(), "guest1", pose));
    EXPECT_NEAR(pose.PositionX, plausibleX, 0.5);  // at most a pose that was already on its way
    for (const auto& received : _host.Received) {
        EXPECT_LT(received.Pose().PositionX, 1.0f);  // never shown to anyone
    }
    EXPECT_FALSE(PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(_room.Host().Router(), "nobody", pose));
    EXPECT_FALSE(PlayerPoseAuthorityHandler::TryGetLastPlausiblePose(_room.Member("guest1").Router(), "guest1", pose));
}

TEST_F(PlayerPoseRoomTest, AStateFromARemovedIdMakesItReportableAgain) {
    Play(0.5);
    _host.Channel->NotifyPlayerRemoved("guest1");
    _host.Channel->NotifyPlayerRemoved("guest1");
    EXPECT_EQ(_host.ChannelRemoved, std::vector<std::string>{"guest1"});
    Play(0.5);  // the guest is still in the room and sends again
    _host.Channel->NotifyPlayerRemoved("guest1");
    EXPECT_EQ(_host.ChannelRemoved, (std::vector<std::string>{"guest1", "guest1"}));

    _host.Channel->Dispose();
    EXPECT_FALSE(_host.Channel->IsReady());
    EXPECT_EQ(_host.Channel->LocalPlayerId(), "");
    EXPECT_FALSE(_host.Channel->TrySetLatestLocalState(EphemeralMessage{"", 1, 1000, 2, "{}"}));
    EXPECT_THROW(RouterPlayerEphemeralChannel(nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Player::Replication
