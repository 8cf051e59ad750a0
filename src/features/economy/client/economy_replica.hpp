#pragma once

// The economy's mirror on every device, the host included: balances, shelf
// prices and the (retired) loan. It takes snapshot section 411 when the device
// joins or resynchronises and then every economy event of every commit,
// re-checking each against the mirror before anything changes. Each applied
// event hands back an undo action that reinstalls the whole mirror as it was
// just before the event and raises SnapshotApplied.
//
// The checks: revision exactly +1, previous amount or price equal to the
// mirror, no wrap of the 64-bit balance, the delta's sign by kind, and only
// mandatory costs and SaleRevenue below zero. A subscriber that throws from
// a commit or loan event makes the apply fail with the mirror put back first;
// a failed Apply gives the registry no undo action.
//
// The replica is the applier of event 311 and the consumer of section 411; two
// small appliers that refer to it take events 312 and 313. Create it with
// Create(): the registry and the undo actions hold it by shared pointer.
// Main thread only.

#include <memory>
#include <optional>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

class EconomyReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                             public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                             public std::enable_shared_from_this<EconomyReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    // The default mirror: Primary 0 and Secondary 0, no prices, revisions 0, no loan.
    static std::shared_ptr<EconomyReplica> Create();

    // Registers, in order, the appliers of 311, 312 and 313 and the consumer of 411.
    // Raises ArgumentNullError "registry" and the registry's own errors.
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    // ArgumentOutOfRangeError "currency" for a currency other than 1 or 2;
    // InvalidOperationError "Economy replica is missing a required currency." when not mirrored.
    std::int64_t GetBalance(Shared::EconomyCurrencyId currency) const;
    // A copy of the first mirrored price of the product (ordinal), or none.
    std::optional<Shared::ProductPriceDto> TryGetProductPrice(std::string_view productId) const;
    std::uint32_t StateRevision() const noexcept { return _state.StateRevision; }
    std::uint32_t LoanRevision() const noexcept { return _state.LoanRevision; }
    std::optional<Shared::EconomyLoanStateDto> CaptureLoan() const { return _state.Loan; }
    // A deep copy of the whole mirror.
    Shared::EconomySnapshotDto Capture() const { return _state; }

    // A copy of each applied balance commit.
    Foundation::Event<const Shared::EconomyCommitDto&>& CommitApplied() noexcept { return _commitApplied; }
    // A copy of each applied price commit.
    Foundation::Event<const Shared::ProductPriceCommitDto&>& ProductPriceCommitApplied() noexcept {
        return _productPriceCommitApplied;
    }
    // A snapshot committed or rolled back, or an applied event undone.
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }
    // A loan commit applied.
    Foundation::Event<>& LoanChanged() noexcept { return _loanChanged; }

    // Called by the replica registry only.
    std::uint16_t EventTypeId() const override;
    std::uint16_t SchemaVersion() const override;
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // The checks of section 411 on a parsed snapshot; raises InvalidOperationError
    // "Economy snapshot is invalid." with the first failure inside.
    static void ValidateSnapshot(const Shared::EconomySnapshotDto& snapshot);

private:
    class PriceCommitApplier;
    class LoanCommitApplier;
    class SnapshotStage;

    EconomyReplica();

    UndoAction ApplyBalanceCommit(std::string_view payload);
    UndoAction ApplyPriceCommit(std::string_view payload);
    UndoAction ApplyLoanCommit(std::string_view payload);
    // Reinstalls `state` and raises SnapshotApplied when the replica still exists.
    UndoAction MakeUndo(Shared::EconomySnapshotDto state);
    void Install(Shared::EconomySnapshotDto state);
    Shared::EconomyBalanceDto* FindBalance(Shared::EconomyCurrencyId currency);

    Shared::EconomySnapshotDto _state;
    Foundation::Event<const Shared::EconomyCommitDto&> _commitApplied;
    Foundation::Event<const Shared::ProductPriceCommitDto&> _productPriceCommitApplied;
    Foundation::Event<> _snapshotApplied;
    Foundation::Event<> _loanChanged;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Client
