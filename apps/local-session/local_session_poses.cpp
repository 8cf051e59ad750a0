/*
 * Sends a made-up, steadily turning pose for the local player and prints the poses that arrive
 * from others. The work hangs on the tick: it waits for the router, builds the channel and the
 * bridge over it once, waits until the bridge is ready, and then submits at a fixed interval.
 * Stopping and destruction share one release path.
 */
#include "local_session_poses.hpp"

#include <cstdio>

#include "features/player/shared/player_pose_frame.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Features::Player::Shared::PlayerPoseFrame;
using Features::Player::Shared::RemotePlayerPoseFrame;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;

constexpr std::uint32_t EveryPoseUpTo = 20;

void Say(const std::string& line) {
    std::printf("[Session] %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

LocalSessionPoses::LocalSessionPoses(std::string playerId)
    : RuntimeModuleBase("development.local-session-poses", RuntimePhaseMask::Diagnostics,
                        {"runtime.multiplayer-router"}),
      _playerId(std::move(playerId)) {}

LocalSessionPoses::~LocalSessionPoses() { Release(); }

void LocalSessionPoses::OnTick(RuntimePhase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (_composition == nullptr || !_composition->Router()) {
        return;
    }
    if (!_bridge) {
        _channel =
            std::make_shared<Features::Player::Replication::RouterPlayerEphemeralChannel>(_composition->Router().get());
        _bridge = std::make_unique<Features::Player::Replication::PlayerPoseReplicationBridge>(_channel);
        _received = _bridge->RemotePoseReceived().Subscribe([this](const RemotePlayerPoseFrame& frame) {
            const auto sequence = frame.Pose().Sequence;
            if (sequence <= EveryPoseUpTo || sequence % EveryPoseUpTo == 0) {
                Say(_playerId + " sees " + frame.PlayerId() + " pose " + std::to_string(sequence));
            }
        });
    }
    if (!_bridge->IsReady()) {
        _sending = false;
        return;
    }
    const double now = context.ElapsedSeconds();
    // The sequence is not reset when the bridge drops out: after 37 poses the next announcement
    // says 38.
    if (!_sending) {
        _sending = true;
        Say(_playerId + " sending poses from " + std::to_string(_sequence + 1));
    }
    if (now < _nextSendAt) {
        return;
    }
    // Counted from this tick, not from the planned time, so a late tick causes no burst of
    // catch-up poses.
    _nextSendAt = now + SendIntervalSeconds;
    ++_sequence;
    // Standing still and turning: every sample is a change worth sending, and always a plausible one.
    const auto yaw = static_cast<float>((_sequence * 5) % 360);
    _bridge->SubmitLocalPose(PlayerPoseFrame(_sequence, 1.0f, 0.0f, 1.0f, yaw, 0.0f, now));
}

void LocalSessionPoses::OnStop(Foundation::Lifecycle::RuntimeStopReason) { Release(); }

// The subscription goes first because its callback uses this object, then the bridge, then the
// channel beneath it. The checks make a second call, from the destructor after OnStop, harmless.
void LocalSessionPoses::Release() {
    _received.Reset();
    if (_bridge) {
        _bridge->Dispose();
        _bridge.reset();
    }
    if (_channel) {
        _channel->Dispose();
        _channel.reset();
    }
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
