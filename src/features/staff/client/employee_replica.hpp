#pragma once

// The employee roster's mirror on every device, the host included: snapshot section 460 when the device joins or
// resynchronises, then every roster event 350, each a whole validated roster. An event must raise the employee
// revision by exactly one and never lower NextNumber ("Employee revision gap."). Every change raises Changed; a
// committed snapshot also raises SnapshotInstalled (the pose channel resets its baseline on it). Create it with
// Create(): the registry and the undo actions hold it by shared pointer. Main thread only.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {

class EmployeeReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<EmployeeReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // The default roster: revision 0, next number 1, nobody.
    static std::shared_ptr<EmployeeReplica> Create();

    // The applier of event 350, then the consumer of section 460. Raises ArgumentNullError "registry" and the
    // registry's own errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // A deep copy of the mirrored roster.
    Shared::EmployeeSnapshot Capture() const { return _state.Copy(); }
    Foundation::Event<>& Changed() noexcept { return _changed; }
    Foundation::Event<>& SnapshotInstalled() noexcept { return _snapshotInstalled; }

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    EmployeeReplica() = default;
    static Shared::EmployeeSnapshot Parse(std::string_view payload);

    Shared::EmployeeSnapshot _state;
    Foundation::Event<> _changed;
    Foundation::Event<> _snapshotInstalled;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client
