#pragma once

// Every device's copy of the room's permission state (event 651, section 652) and of the operation notices
// still to show (event 653, at most 16, the oldest pushed out). Notices are queued only while ReceiveNotices
// answers true, so commits replayed while catching up after joining raise no tips; a snapshot commit empties
// the queue. Create it with Create(); Register adds the permission applier, the section consumer and the
// notice applier. Every composition registers it with its base replicas, before any feature can publish a
// noticed commit: a device without it cannot apply commits that carry event 653. Runtime thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/social/shared/room_player_rules.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class RoomPlayerReplica final : public Replication::IClientDomainEventApplier,
                                public Replication::IClientSnapshotSectionConsumer,
                                public std::enable_shared_from_this<RoomPlayerReplica> {
public:
    static constexpr std::size_t NoticeCapacity = 16;

    static std::shared_ptr<RoomPlayerReplica> Create();

    // Raises ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::RoomPlayerRules::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::RoomPlayerRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::RoomPlayerRules::Schema; }

    bool IsKicked(std::string_view playerId) const;
    // False for an empty or kicked id; true for the host id and for sellers.
    bool CanManage(std::string_view playerId, std::string_view hostId) const;
    bool CanSell(std::string_view playerId, std::string_view hostId) const { return CanManage(playerId, hostId); }
    const Shared::RoomPermissionState& State() const noexcept { return _state; }

    std::vector<Shared::RoomOperationNotice> DrainNotices();
    void ClearNotices() noexcept { _notices.clear(); }
    // Whether notice events are queued; none set means no.
    std::function<bool()> ReceiveNotices;

    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Raises InvalidOperationError "Invalid room permission state." (unreadable, null or broken lists) or
    // "Kicked player cannot sell.".
    static Shared::RoomPermissionState Parse(std::string_view payload);

private:
    class NoticeApplier;
    class SnapshotStage;

    RoomPlayerReplica() = default;
    Replication::UndoAction ApplyNotice(std::string_view payload);

    Shared::RoomPermissionState _state;
    std::vector<Shared::RoomOperationNotice> _notices;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client
