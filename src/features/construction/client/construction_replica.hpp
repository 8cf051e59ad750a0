#pragma once

// Every device's mirror of the store's construction state: the placed buildings, the move leases, the expansion
// progress and the construction revision. Fed by commits (event 330) and snapshot section 440 through
// ConstructionNetworkReplica; presentation reads it and listens to Changed. HasSnapshot tells whether a snapshot
// of the host's state has been applied: before that the mirror is empty because nothing is known yet, not
// because the store has no buildings. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Client {

class ConstructionReplica {
public:
    using InstanceMap = std::map<std::string, Shared::BuildableInstanceDto, Foundation::Text::Utf16OrdinalLess>;

    ConstructionReplica() = default;
    ConstructionReplica(const ConstructionReplica&) = delete;
    ConstructionReplica& operator=(const ConstructionReplica&) = delete;

    // A live view; callers do not keep references across changes.
    const InstanceMap& Instances() const noexcept { return _instances; }
    std::optional<Shared::BuildableInstanceDto> TryGet(std::string_view instanceId) const;
    // A move lease names the instance.
    bool IsMoving(std::string_view instanceId) const;
    const std::vector<Shared::ConstructionMovePreviewDto>& MovePreviews() const noexcept { return _previews; }
    std::uint32_t Revision() const noexcept { return _revision; }
    const std::optional<Shared::StoreExpansionProgress>& Expansion() const noexcept { return _expansion; }
    bool HasSnapshot() const noexcept { return _hasSnapshot; }

    Shared::ConstructionSnapshotDto Capture() const;

    // Applies a commit of exactly the next revision that carries what its kind needs; false (and nothing
    // changes) otherwise. A Sold commit for an absent instance still advances the revision.
    bool ApplyCommit(const Shared::ConstructionCommitDto* commit);
    // Replaces the whole mirror; ArgumentNullError "snapshot" for none.
    void ApplySnapshot(const Shared::ConstructionSnapshotDto* snapshot);

    // After every change: commit, snapshot, undo.
    Foundation::Event<>& Changed() noexcept { return _changed; }

    // A whole state as captured, with whether a snapshot had been applied; restores both.
    struct State {
        Shared::ConstructionSnapshotDto Snapshot;
        bool HasSnapshot = false;
    };
    State CaptureState() const { return State{Capture(), _hasSnapshot}; }
    void Restore(const State& state);

private:
    void Install(const Shared::ConstructionSnapshotDto& snapshot);

    InstanceMap _instances;
    std::vector<Shared::ConstructionMovePreviewDto> _previews;
    std::uint32_t _revision = 0;
    std::optional<Shared::StoreExpansionProgress> _expansion;
    bool _hasSnapshot = false;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Construction::Client
