#pragma once
// The stream a sent packet or an ephemeral state belongs to, as the store benches name it in their reports of the
// guests' bytes. Shared by the store-room and live-day benches so their figures add up the same way.

#include <cstdint>
#include <string>

#include "core/protocol/game_type_ids.hpp"
#include "core/protocol/wire_codec.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"
#include "features/staff/guard_dog/shared/dog_wire.hpp"

namespace Quorvane::Pellowick::Bench {

// A packet's stream by its kind (an ephemeral batch is shared out among its states by the caller).
inline std::string StreamOf(Networking::Protocol::WireMessageKind kind) {
    using Networking::Protocol::WireMessageKind;
    switch (kind) {
        case WireMessageKind::Commit:
        case WireMessageKind::CommitBatch:
        case WireMessageKind::CommitFragment:
            return "commits";
        case WireMessageKind::Heartbeat:
            return "heartbeats";
        case WireMessageKind::AudioPlayback:
        case WireMessageKind::VisualEffectPlayback:
            return "playback";
        default:
            return "control";
    }
}

// An ephemeral state's stream by its state type id; one the report does not name is "ephemeral_<id>".
inline std::string StreamOf(std::uint16_t stateTypeId) {
    using StateIds = Networking::Protocol::GameEphemeralStateIds;
    switch (stateTypeId) {
        case StateIds::PlayerPose:
            return "player_poses";
        case StateIds::EmployeePose:
            return "employee_poses";
        case StateIds::CustomerMotion:
            return "customer_motion";
        case StateIds::StreetPopulationPose:
            return "street";
        case StateIds::RouterJoinNotice:
            return "join_notices";
        case StateIds::InventoryPhysics:
            return "inventory_physics";
        case StateIds::TrafficPose:
            return "traffic";
        case StateIds::RewardedAds:
            return "rewarded_ads";
        default:
            if (stateTypeId == Features::StoreDog::Shared::DogWire::Pose) {
                return "dog_poses";
            }
            if (stateTypeId == Features::Drones::Shared::DroneWire::Pose) {
                return "drone_poses";
            }
            return "ephemeral_" + std::to_string(stateTypeId);
    }
}

}  // namespace Quorvane::Pellowick::Bench
