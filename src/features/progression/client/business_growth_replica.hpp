#pragma once

// Every device's mirror of the host's business growth state: snapshot section 732 when the device joins, every
// event 731 (the whole state, its ledger left empty) and every clock event 733 (the boost's remaining time). It
// never sees the clock signal 734. A 731 must be exactly one revision ahead and keep challenges, allowance day,
// clock revision and boost generation from going back ("Invalid business progression commit."); a 733 must be the
// next clock revision of the current boost and may only lower the remaining time ("Invalid business operating
// clock."). Both are refused before the replica is ready. Changed is raised for snapshots and 731 events (and their
// undo), not for clock events: readers of the boost time poll RemainingExperienceMilliseconds.
//
// The client sends business tree requests (intent 730) over the composition's client entry.
// Create the replica with Create(): the registry and the undo actions hold it by shared pointer. Main thread only.

#include <memory>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/progression/shared/business_growth_records.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

class BusinessGrowthReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                                    public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                                    public std::enable_shared_from_this<BusinessGrowthReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static std::shared_ptr<BusinessGrowthReplica> Create();

    // The appliers of 731 and 733, then the consumer of 732; the registry's errors propagate.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    bool IsReady() const noexcept { return _ready; }
    const Shared::BusinessGrowthState& State() const noexcept { return _state; }
    Shared::BusinessGrowthState Capture() const { return _state.Copy(); }
    Shared::PlayerCartState Cart() const { return _state.PlayerCart; }
    std::uint32_t Revision() const noexcept { return _state.Revision; }
    std::int32_t RemainingExperienceMilliseconds() const noexcept { return _state.ExperienceMilliseconds; }
    bool BulkFlyersUnlocked() const;
    Foundation::Event<>& Changed() noexcept { return _changed; }

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class ClockApplier;

    BusinessGrowthReplica() = default;
    UndoAction ApplyClock(std::string_view payload);

    Shared::BusinessGrowthState _state;
    bool _ready = false;
    Foundation::Event<> _changed;
};

// Decodes and checks a state payload: InvalidDataError for unreadable text, ArgumentError "Missing business
// state." for null, and the state's own validation errors.
Shared::BusinessGrowthState ReadBusinessState(std::string_view payload);

// What the business tree page sends its requests through.
class IBusinessGrowthRequests {
public:
    virtual ~IBusinessGrowthRequests() = default;
    virtual bool IsReady() const = 0;
    // Whether the request intent was queued.
    virtual bool Submit(const Shared::BusinessGrowthRequest& request) = 0;
    // Every command result of this client (of every feature).
    virtual Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() = 0;
    // Queued intents and unanswered commands were discarded.
    virtual Pellowick::Client::Entry::ClientEntry::PendingCommandsClearedEvent& PendingCommandsCleared() = 0;
};

class BusinessGrowthClient final : public IBusinessGrowthRequests {
public:
    // ArgumentNullError "client".
    explicit BusinessGrowthClient(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client);

    // The client entry's replica is Ready.
    bool IsReady() const override;
    // Intent 730 (schema 4); false when the entry did not queue it.
    bool Submit(const Shared::BusinessGrowthRequest& request) override;
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() override {
        return _client->CommandCompleted();
    }
    Pellowick::Client::Entry::ClientEntry::PendingCommandsClearedEvent& PendingCommandsCleared() override {
        return _client->PendingCommandsCleared();
    }

private:
    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
};

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
