#pragma once

// The poses of a local-network counter process (--pwk-poses): the module sends the local player's pose through
// the player feature's pose bridge ten times a second, counting its sequence from 1 in every process, and prints
// the poses the bridge hands on of the other players, so that a test can see whom each device draws. Lines:
// "[Session] <id> sending poses from <n>" whenever the bridge becomes ready, and
// "[Session] <id> sees <player> pose <sequence>" for sequences up to 20 and every 20th after. Ticked in the
// Diagnostics phase after the router; main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/event.hpp"
#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "features/player/replication/player_ephemeral_channel.hpp"
#include "features/player/replication/player_pose_replication_bridge.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

class LocalSessionPoses final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    static constexpr double SendIntervalSeconds = 0.1;

    explicit LocalSessionPoses(std::string playerId);
    ~LocalSessionPoses() override;

    // Set before the kernel starts.
    void Bind(const Runtime::RuntimeComposition& composition) { _composition = &composition; }

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;
    void OnStop(Foundation::Lifecycle::RuntimeStopReason reason) override;

private:
    void Release();

    std::string _playerId;
    const Runtime::RuntimeComposition* _composition = nullptr;
    std::shared_ptr<Features::Player::Replication::RouterPlayerEphemeralChannel> _channel;
    std::unique_ptr<Features::Player::Replication::PlayerPoseReplicationBridge> _bridge;
    Foundation::Subscription _received;
    std::uint32_t _sequence = 0;
    bool _sending = false;
    double _nextSendAt = 0.0;
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
