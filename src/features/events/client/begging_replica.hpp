#pragma once

// Every device's copy of the begging stalls: the last snapshot (event 397 carries the whole snapshot, section
// 497 the same), the queue of passers-by's reactions for the presentation, and the presentation age that
// counts performances down between updates. Signs are masked for display. Create it with Create().

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/events/shared/begging_records.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class BeggingReplica final : public Replication::IClientDomainEventApplier,
                             public Replication::IClientSnapshotSectionConsumer,
                             public std::enable_shared_from_this<BeggingReplica> {
public:
    static constexpr std::size_t MaximumFeedback = 32;

    static std::shared_ptr<BeggingReplica> Create();

    // ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::BeggingWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::BeggingWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::BeggingWire::Schema; }

    Shared::BeggingSnapshot Capture() const { return _state.Copy(); }
    // The stall, or a new free stall with that id.
    Shared::BeggingState CaptureStall(std::string_view stallId) const;
    // The stall's performance by the actor (its last one without an actor), counted down by the presentation
    // age; none when nothing remains.
    std::optional<Shared::BeggingPerformance> CapturePerformance(std::string_view stallId,
                                                                 const std::optional<std::string>& actorId) const;
    void TickPresentation(double deltaSeconds);
    std::vector<Shared::BeggingReaction> DrainFeedback();
    void ClearFeedback() { _feedback.clear(); }

    // InvalidOperationError "Invalid begging state." for a null or invalid snapshot, "Stale begging revision."
    // for a revision not above the mirrored one; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;
    struct Memory {
        Shared::BeggingSnapshot State;
        double Age = 0.0;
        std::deque<Shared::BeggingReaction> Feedback;
    };

    BeggingReplica() = default;
    static Shared::BeggingSnapshot Parse(std::string_view payload);
    Memory Remember() const { return {_state.Copy(), _age, _feedback}; }
    void Restore(const Memory& memory);

    Shared::BeggingSnapshot _state;
    std::deque<Shared::BeggingReaction> _feedback;
    double _age = 0.0;
};

// The speech line of a reaction, at an ordinary stall or in performance mode.
struct BeggingDialogue {
    BeggingDialogue() = delete;

    // "" for an outcome or variant outside the tables.
    static std::string_view Text(const Shared::BeggingReaction& reaction, bool performance);
    // The forty lines: the ordinary table first, outcome by outcome, variant by variant.
    static std::vector<std::string_view> AllLines();
};

}  // namespace Quorvane::Pellowick::Features::Begging::Client
