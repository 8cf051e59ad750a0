#pragma once
// The stream a sent packet or an ephemeral state belongs to, as the store benches name it in their reports of the
// guests' bytes. Shared by the store-room and live-day benches so their figures add up the same way.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/command_messages.hpp"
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

// The commits' bytes per guest per second of one domain event type, and how many such events were sent.
struct CommitShare {
    double Bytes = 0.0;
    double Events = 0.0;
};

// Shares a commit or commit batch packet's bytes per guest out among its events' types by their payloads' sizes.
inline void AddCommitEvents(const Networking::Protocol::IWireCodec& codec,
                            const Networking::Protocol::WireEnvelope& envelope, double perGuest,
                            std::map<std::uint16_t, CommitShare>& events) {
    using Networking::Protocol::WireMessageKind;
    std::vector<Networking::Protocol::CommitMessage> commits;
    if (envelope.Kind == WireMessageKind::Commit) {
        std::optional<Networking::Protocol::CommitMessage> commit;
        if (codec.TryDecodePayload(envelope.Payload, commit).Success() && commit) {
            commits.push_back(std::move(*commit));
        }
    } else if (envelope.Kind == WireMessageKind::CommitBatch) {
        std::optional<Networking::Protocol::CommitBatchMessage> batch;
        if (codec.TryDecodePayload(envelope.Payload, batch).Success() && batch) {
            for (auto& commit : batch->Commits) {
                if (commit) {
                    commits.push_back(std::move(*commit));
                }
            }
        }
    }
    std::map<std::uint16_t, CommitShare> shares;  // payload bytes and events of each type in this packet
    double whole = 0.0;
    for (const auto& commit : commits) {
        for (const auto& event : commit.Events) {
            if (event && event->Payload) {
                shares[event->TypeId].Bytes += static_cast<double>(event->Payload->size());
                shares[event->TypeId].Events += 1.0;
                whole += static_cast<double>(event->Payload->size());
            }
        }
    }
    for (const auto& [type, share] : shares) {
        events[type].Bytes += perGuest * share.Bytes / std::max(1.0, whole);
        events[type].Events += share.Events;
    }
}

// Prints the commits' bytes per guest per second by event type id, with the events sent per second of each.
inline void PrintCommitEvents(std::FILE* out, const char* bench, const std::map<std::uint16_t, CommitShare>& events,
                              double seconds) {
    std::fprintf(out, "%s: the commits' bytes per guest per second by event type id (events sent a second):\n", bench);
    for (const auto& [type, share] : events) {
        std::fprintf(out, "  %-24u %10.1f %8.1f\n", static_cast<unsigned>(type), share.Bytes,
                     share.Events / std::max(seconds, 1e-9));
    }
}

}  // namespace Quorvane::Pellowick::Bench
