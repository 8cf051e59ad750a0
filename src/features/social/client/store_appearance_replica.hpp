#pragma once

// Every device's copy of the store's name and palette: the default state until section 672 arrives, then
// each event 671 at exactly the next revision. Version rises (wrapping) on every replacement of the state,
// whatever its cause, so the presentation redraws. Create it with Create(). Runtime thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/social/shared/store_appearance_rules.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class StoreAppearanceReplica final : public Replication::IClientDomainEventApplier,
                                     public Replication::IClientSnapshotSectionConsumer,
                                     public std::enable_shared_from_this<StoreAppearanceReplica> {
public:
    static std::shared_ptr<StoreAppearanceReplica> Create();

    // Raises ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::StoreAppearanceRules::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::StoreAppearanceRules::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::StoreAppearanceRules::Schema; }

    Shared::StoreAppearanceState Capture() const { return _state.Copy(); }
    std::uint32_t Version() const noexcept { return _version; }

    // Raises StoreAppearanceRules::Decode's errors and InvalidOperationError "Invalid store appearance
    // revision." unless the revision is the mirrored one + 1; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    StoreAppearanceReplica() = default;
    void Replace(Shared::StoreAppearanceState next);

    Shared::StoreAppearanceState _state;
    std::uint32_t _version = 0;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
