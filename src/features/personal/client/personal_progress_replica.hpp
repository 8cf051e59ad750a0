#pragma once

// Every device's mirror of the store's personal progress: the snapshot section 713 and the delta events 712,
// applied by the same lineage rules as the host, and a queue of the facts the deltas carry.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/shared/wire_records.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class PersonalProgressReplica final : public Replication::IClientDomainEventApplier,
                                      public Replication::IClientSnapshotSectionConsumer,
                                      public std::enable_shared_from_this<PersonalProgressReplica> {
public:
    static constexpr std::size_t MaximumFacts = 256;

    // Registers this replica (held by a shared pointer) for event 712 and section 713.
    void Register(Replication::ClientReplicaRegistry& registry);

    std::uint32_t Revision() const noexcept { return _state.Revision; }
    bool IsReady() const noexcept { return _ready; }
    Shared::PersonalProgressState Capture() const { return _state; }
    std::optional<Shared::PersonalProgressProfile> Profile(const std::string& playerId) const;
    // The same profile read in place: valid until the replica next changes; null when it holds none.
    const Shared::PersonalProgressProfile* FindProfile(const std::string& playerId) const {
        return _state.Find(playerId);
    }
    std::optional<std::string> Outfit(const std::string& playerId) const;
    std::int32_t Experience(const std::string& playerId, const std::string& outfitId) const;
    std::optional<std::uint64_t> ProfileRevision(const std::string& playerId) const;
    bool TryDequeueFact(Shared::PersonalProgressFact& fact);
    Foundation::Event<>& Changed() noexcept { return _changed; }

    std::uint16_t EventTypeId() const override { return Shared::PersonalProgressWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::PersonalProgressWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::PersonalProgressWire::Schema; }
    // InvalidOperationError "Invalid personal progress commit." and the patch messages; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // ArgumentError "Invalid personal progress snapshot.".
    static void ValidateState(const Shared::PersonalProgressState& state);
    // The profile after one patch; the errors name the broken rule.
    static Shared::PersonalProgressProfile ApplyPatch(const Shared::PersonalProgressProfile* previous,
                                                      const Shared::PersonalProgressPatch& patch,
                                                      const std::string& storeKey);

private:
    class StageState;
    void Install(Shared::PersonalProgressState state, std::deque<Shared::PersonalProgressFact> facts, bool ready);

    Shared::PersonalProgressState _state;
    std::deque<Shared::PersonalProgressFact> _facts;
    bool _ready = false;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Client
