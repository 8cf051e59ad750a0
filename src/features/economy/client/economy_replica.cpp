/*
 * Keeps a client-side mirror of balances, product prices and the loan, and changes it only after
 * an incoming payload has passed its checks. A commit is parsed, compared with the mirror, written
 * into it and then announced to subscribers; the caller gets back an action that restores the
 * earlier state. A snapshot takes two steps: Stage parses and validates without touching the
 * mirror, and the returned stage swaps the state in on Commit and can swap it back on Rollback.
 * Balances, each product's price and the loan carry separate revisions, so a commit of one kind
 * does not advance the others.
 */
#include "features/economy/client/economy_replica.hpp"

#include <exception>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

using Shared::EconomyCommitDto;
using Shared::EconomyCurrencyId;
using Shared::EconomyLoanCommitDto;
using Shared::EconomyLoanStateDto;
using Shared::EconomySnapshotDto;
using Shared::EconomyTransactionKind;
using Shared::EconomyTransactionReason;
using Shared::EconomyWireContract;
using Shared::ProductPriceCommitDto;
namespace EconomyJson = Shared::EconomyJson;

namespace {

// Shared by the malformed-field checks and the mismatch checks of a balance commit, so the text
// alone does not tell which one failed.
constexpr const char* CommitConflict = "Economy commit is invalid or conflicts with the replica.";
constexpr const char* PriceConflict = "Product price commit is invalid or conflicts with the replica.";
constexpr const char* LoanConflict = "Loan commit conflicts with the replica.";
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

// Parses a payload, raising `message` with the JSON error inside when it does not read.
template <class T>
std::optional<T> ParseOrThrow(std::string_view payload, const char* message) {
    std::optional<T> record;
    std::string error;
    if (!EconomyJson::TryRead(payload, record, &error)) {
        // The parser's text travels as a nested exception, so callers see a stable message and the
        // detail stays reachable.
        throw Foundation::InvalidOperationError(message, std::make_exception_ptr(Foundation::InvalidDataError(error)));
    }
    // Callers still test the result for emptiness and raise their own error if a read succeeded
    // without yielding a record.
    return record;
}

EconomySnapshotDto DefaultState() {
    EconomySnapshotDto state;
    // Both currencies are present from the start, so GetBalance works before the first snapshot
    // arrives.
    state.Balances = {{EconomyCurrencyId::Primary, 0}, {EconomyCurrencyId::Secondary, 0}};
    return state;
}

// An enum read from a payload can hold a number that matches no enumerator, so the two kinds are
// tested explicitly. The sign check in ApplyBalanceCommit treats whatever is not Credit as Debit
// and relies on this.
bool IsValidKind(EconomyTransactionKind kind) noexcept {
    return kind == EconomyTransactionKind::Credit || kind == EconomyTransactionKind::Debit;
}

// Raises `Economy snapshot is invalid.` with `detail` inside.
[[noreturn]] void ThrowInvalidSnapshot(const char* detail) {
    throw Foundation::InvalidOperationError("Economy snapshot is invalid.",
                                            std::make_exception_ptr(Foundation::InvalidOperationError(detail)));
}

}  // namespace

// Event 312.
class EconomyReplica::PriceCommitApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit PriceCommitApplier(std::shared_ptr<EconomyReplica> replica) : _replica(std::move(replica)) {}
    std::uint16_t EventTypeId() const override { return EconomyWireContract::ProductPriceCommitEventTypeId; }
    std::uint16_t SchemaVersion() const override { return EconomyWireContract::SchemaVersion; }
    UndoAction Apply(std::string_view payload) override { return _replica->ApplyPriceCommit(payload); }

private:
    // A strong reference: the replica lives at least as long as the registry keeps this applier.
    // The replica holds no pointer back, so the two form no ownership cycle.
    std::shared_ptr<EconomyReplica> _replica;
};

// Event 313.
class EconomyReplica::LoanCommitApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit LoanCommitApplier(std::shared_ptr<EconomyReplica> replica) : _replica(std::move(replica)) {}
    std::uint16_t EventTypeId() const override { return EconomyWireContract::LoanCommitEventTypeId; }
    std::uint16_t SchemaVersion() const override { return EconomyWireContract::SchemaVersion; }
    UndoAction Apply(std::string_view payload) override { return _replica->ApplyLoanCommit(payload); }

private:
    std::shared_ptr<EconomyReplica> _replica;
};

// A validated snapshot waiting to replace the mirror. Until Commit the replica is untouched, so
// dropping the stage needs no undo. After Commit it also holds the replaced state, which Rollback
// needs.
class EconomyReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(std::shared_ptr<EconomyReplica> replica, EconomySnapshotDto staged)
        : _replica(std::move(replica)), _staged(std::move(staged)) {}

    void Commit() override {
        // The old state must be saved before the next line overwrites it.
        _kept = _replica->_state;
        _replica->_state = _staged;
        // Set before the event is raised, so that if a subscriber throws, Rollback still sees a
        // committed stage and can restore the old state.
        _committed = true;
        _replica->_snapshotApplied.Raise();
    }
    void Rollback() override {
        // Without a Commit nothing was saved in `_kept`, so there is nothing to restore. The flag
        // is cleared below, which makes a second Rollback a no-op too.
        if (!_committed) {
            return;
        }
        _replica->_state = std::move(*_kept);
        _kept.reset();
        _committed = false;
        _replica->_snapshotApplied.Raise();
    }
    // Nothing to release, and deliberately no rollback: a committed snapshot stays in the mirror
    // after the stage is disposed.
    void Dispose() override {}

private:
    std::shared_ptr<EconomyReplica> _replica;
    EconomySnapshotDto _staged;
    // The mirror as it was before Commit; filled only between Commit and Rollback.
    std::optional<EconomySnapshotDto> _kept;
    bool _committed = false;
};

EconomyReplica::EconomyReplica() : _state(DefaultState()) {}

std::shared_ptr<EconomyReplica> EconomyReplica::Create() {
    // The constructor is private, so std::make_shared cannot reach it and `new` is used inside a
    // member instead.
    return std::shared_ptr<EconomyReplica>(new EconomyReplica());
}

void EconomyReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    // Needs the replica to be owned by a shared pointer already, which Create guarantees. Calling
    // this on an unowned object would raise std::bad_weak_ptr.
    auto self = shared_from_this();
    // The replica registers itself twice, here as the balance applier and below as the snapshot
    // consumer, while prices and loans go through small adapters because one applier reports a
    // single event type.
    registry->RegisterEventApplier(self);
    registry->RegisterEventApplier(std::make_shared<PriceCommitApplier>(self));
    registry->RegisterEventApplier(std::make_shared<LoanCommitApplier>(self));
    registry->RegisterSnapshotConsumer(self);
}

std::int64_t EconomyReplica::GetBalance(EconomyCurrencyId currency) const {
    if (!EconomyWireContract::IsValidCurrency(currency)) {
        throw Foundation::ArgumentOutOfRangeError("currency", static_cast<std::int64_t>(currency),
                                                  "The currency must be Primary or Secondary.");
    }
    for (const auto& balance : _state.Balances) {
        if (balance.Currency == currency) {
            return balance.Amount;
        }
    }
    // The default state and ValidateSnapshot both provide the two currencies, so reaching this
    // means that the mirror broke its own rule.
    throw Foundation::InvalidOperationError("Economy replica is missing a required currency.");
}

// A linear search returning a copy, so the result stays valid when a later commit or snapshot
// replaces the mirror. ValidateSnapshot refuses repeated ids, so the first match is the only one.
std::optional<Shared::ProductPriceDto> EconomyReplica::TryGetProductPrice(std::string_view productId) const {
    for (const auto& price : _state.Prices) {
        if (price.ProductId == productId) {
            return price;
        }
    }
    return std::nullopt;
}

std::uint16_t EconomyReplica::EventTypeId() const { return EconomyWireContract::CommitEventTypeId; }
std::uint16_t EconomyReplica::SchemaVersion() const { return EconomyWireContract::SchemaVersion; }
std::uint16_t EconomyReplica::SectionTypeId() const { return EconomyWireContract::SnapshotSectionTypeId; }

EconomyReplica::UndoAction EconomyReplica::Apply(std::string_view payload) { return ApplyBalanceCommit(payload); }

// Returns a pointer into `_state`, good only until the state is replaced. ApplyBalanceCommit
// writes through it before raising any event, because a subscriber could replace the state.
Shared::EconomyBalanceDto* EconomyReplica::FindBalance(EconomyCurrencyId currency) {
    for (auto& balance : _state.Balances) {
        if (balance.Currency == currency) {
            return &balance;
        }
    }
    return nullptr;
}

// Each action carries a full copy of the earlier state, not a difference. Several actions must
// therefore run newest first: undoing revision 6 and then 5 ends at 4, while the other order ends
// at 5.
EconomyReplica::UndoAction EconomyReplica::MakeUndo(EconomySnapshotDto state) {
    // A weak pointer, so an undo action kept somewhere does not keep the replica alive; once the
    // replica is gone the action does nothing.
    std::weak_ptr<EconomyReplica> weak = weak_from_this();
    return [weak, state = std::move(state)] {
        if (auto self = weak.lock()) {
            // The captured state is copied, not moved, so running the action again gives the same
            // result.
            self->_state = state;
            self->_snapshotApplied.Raise();
        }
    };
}

EconomyReplica::UndoAction EconomyReplica::ApplyBalanceCommit(std::string_view payload) {
    const auto parsed = ParseOrThrow<EconomyCommitDto>(payload, "Economy commit JSON is invalid.");
    // Tests the fields on their own first; the later checks compare them with the mirror and can
    // assume a known currency, reason and kind.
    if (!parsed || !EconomyWireContract::IsValidTransactionId(parsed->TransactionId) ||
        !EconomyWireContract::IsValidCurrency(parsed->Currency) ||
        !EconomyWireContract::IsValidReason(parsed->Reason) || !IsValidKind(parsed->Kind)) {
        throw Foundation::InvalidOperationError(CommitConflict);
    }
    const EconomyCommitDto& commit = *parsed;
    // With the mirror at 7 only 8 is accepted, so a repeated or skipped commit is refused. At
    // 4294967295 the sum wraps to 0, and the test for 0 refuses that as well.
    if (commit.StateRevision == 0 || commit.StateRevision != static_cast<std::uint32_t>(_state.StateRevision + 1u)) {
        throw Foundation::InvalidOperationError(CommitConflict);
    }
    if (!EconomyWireContract::IsValidBalance(commit.Currency, commit.PreviousAmount) ||
        !EconomyWireContract::IsValidBalance(commit.Currency, commit.CurrentAmount)) {
        throw Foundation::InvalidOperationError(CommitConflict);
    }
    // Looks only at debits. A credit that leaves the balance below zero, such as -500 plus 200
    // giving -300, passes this check, since it reduces a debt and does not create one.
    if (commit.Kind == EconomyTransactionKind::Debit && commit.CurrentAmount < 0 &&
        !EconomyWireContract::IsOperatingExpense(commit.Reason) &&
        commit.Reason != EconomyTransactionReason::SaleRevenue) {
        throw Foundation::InvalidOperationError(CommitConflict);
    }
    Shared::EconomyBalanceDto* balance = FindBalance(commit.Currency);
    // Catches a mirror that has drifted from the host even though the revisions agree.
    if (!balance || balance->Amount != commit.PreviousAmount) {
        throw Foundation::InvalidOperationError(CommitConflict);
    }
    const std::int64_t mirrored = balance->Amount;
    const std::int64_t delta = commit.Delta;
    // Tests for overflow before adding, because signed overflow is undefined in C++. The limit is
    // moved to the other side: with 5000 mirrored, a positive delta may be at most the maximum
    // minus 5000. Operands of opposite sign cannot overflow.
    if ((delta >= 0 && mirrored > std::numeric_limits<std::int64_t>::max() - delta) ||
        (mirrored < 0 && delta < std::numeric_limits<std::int64_t>::min() - mirrored)) {
        throw Foundation::InvalidOperationError("Economy commit amount overflowed.");
    }
    // A zero delta fits neither kind. The smallest 64-bit value is refused for a debit because it
    // has no positive counterpart.
    const bool signFits = commit.Kind == EconomyTransactionKind::Credit
                              ? delta >= 1
                              : delta <= -1 && delta != std::numeric_limits<std::int64_t>::min();
    // The addition relies on the overflow check above. For example, 5000 with a debit of -450 must
    // state 4550 as the current amount.
    if (mirrored + delta != commit.CurrentAmount || !signFits) {
        throw Foundation::InvalidOperationError("Economy commit delta is inconsistent.");
    }

    // Copied before the first write, so it serves both the failure path and the undo action.
    EconomySnapshotDto before = _state;
    balance->Amount = commit.CurrentAmount;
    _state.StateRevision = commit.StateRevision;
    try {
        // Raised after the writes, so subscribers that read the replica see the new balance and
        // revision.
        _commitApplied.Raise(commit);
    } catch (...) {
        // The registry gets no undo action from a failed Apply: put the mirror back here.
        Install(std::move(before));
        throw;
    }
    return MakeUndo(std::move(before));
}

EconomyReplica::UndoAction EconomyReplica::ApplyPriceCommit(std::string_view payload) {
    const auto parsed = ParseOrThrow<ProductPriceCommitDto>(payload, "Product price commit JSON is invalid.");
    if (!parsed) {
        throw Foundation::InvalidOperationError(PriceConflict);
    }
    const ProductPriceCommitDto& commit = *parsed;
    // Looked up before the id is validated, which does no harm: an id that is not mirrored gives
    // an empty result, and the condition below refuses it.
    const auto mirrored = TryGetProductPrice(commit.ProductId);
    // The order matters: `!mirrored` has to come before the two comparisons that read through it.
    // Prices count their own revisions, so bread at revision 3 accepts only 4, whatever the state
    // revision is. A revision that wraps to 0 is refused.
    if (!EconomyWireContract::IsValidTransactionId(commit.RequestId) ||
        !EconomyWireContract::IsValidProductId(commit.ProductId) ||
        !EconomyWireContract::IsValidUnitPrice(commit.PreviousUnitPriceCents) ||
        !EconomyWireContract::IsValidUnitPrice(commit.UnitPriceCents) || commit.Revision == 0 || !mirrored ||
        static_cast<std::uint32_t>(mirrored->Revision + 1u) != commit.Revision ||
        mirrored->UnitPriceCents != commit.PreviousUnitPriceCents) {
        throw Foundation::InvalidOperationError(PriceConflict);
    }

    EconomySnapshotDto before = _state;
    Shared::ProductPriceDto* record = nullptr;
    // The earlier lookup returned a copy, so the record is searched again to get one that can be
    // changed in place.
    for (auto& price : _state.Prices) {
        if (price.ProductId == commit.ProductId) {
            record = &price;
            break;
        }
    }
    // The lookup above used the same comparison and succeeded, so this only protects the writes
    // that follow.
    if (!record) {
        throw Foundation::InvalidOperationError("Economy replica is missing a product price.");
    }
    record->UnitPriceCents = commit.UnitPriceCents;
    record->Revision = commit.Revision;
    try {
        _productPriceCommitApplied.Raise(commit);
    } catch (...) {
        Install(std::move(before));
        throw;
    }
    return MakeUndo(std::move(before));
}

EconomyReplica::UndoAction EconomyReplica::ApplyLoanCommit(std::string_view payload) {
    const auto parsed = ParseOrThrow<EconomyLoanCommitDto>(payload, "Invalid loan commit JSON.");
    if (!parsed) {
        throw Foundation::InvalidOperationError(LoanConflict);
    }
    const EconomyLoanCommitDto& commit = *parsed;
    // The maximum is ruled out before 1 is added, so the sum cannot wrap. The commit must also
    // name the mirrored loan as its previous one, so a commit based on a different loan is refused
    // even when its revision fits.
    if (commit.Revision == 0 || _state.LoanRevision == MaximumRevision || commit.Revision != _state.LoanRevision + 1u ||
        !EconomyLoanStateDto::IsValid(commit.Loan) || !EconomyLoanStateDto::Same(commit.PreviousLoan, _state.Loan)) {
        throw Foundation::InvalidOperationError(LoanConflict);
    }

    EconomySnapshotDto before = _state;
    _state.Loan = EconomyLoanStateDto::Copy(commit.Loan);
    _state.LoanRevision = commit.Revision;
    try {
        // This event carries no data; subscribers read the new loan from the replica, so the
        // writes must come first.
        _loanChanged.Raise();
    } catch (...) {
        Install(std::move(before));
        throw;
    }
    return MakeUndo(std::move(before));
}

// Puts the mirror back when a subscriber threw during an apply. The state is assigned before the
// event is raised, so it is restored even if a SnapshotApplied subscriber throws too.
void EconomyReplica::Install(EconomySnapshotDto state) {
    _state = std::move(state);
    try {
        _snapshotApplied.Raise();
    } catch (...) {
        // The error that made the apply fail is the one that matters.
    }
}

// Checks the snapshot only against itself, not against the mirror, since it is meant to replace
// it. Revisions are not checked: a product price at revision 0 is accepted, as are revisions lower
// than the mirrored ones.
void EconomyReplica::ValidateSnapshot(const EconomySnapshotDto& snapshot) {
    if (snapshot.Balances.size() != 2) {
        ThrowInvalidSnapshot("Economy snapshot must contain exactly two balances.");
    }
    bool primary = false;
    bool secondary = false;
    for (const auto& balance : snapshot.Balances) {
        if (!EconomyWireContract::IsValidBalance(balance.Currency, balance.Amount)) {
            ThrowInvalidSnapshot("Economy snapshot contains an invalid balance.");
        }
        // A reference to the flag of this currency, so the assignment at the end of the loop marks
        // the right one.
        bool& seen = balance.Currency == EconomyCurrencyId::Primary ? primary : secondary;
        if (seen) {
            ThrowInvalidSnapshot(balance.Currency == EconomyCurrencyId::Primary
                                     ? "Economy snapshot repeats Primary currency."
                                     : "Economy snapshot repeats Secondary currency.");
        }
        seen = true;
    }
    if (!primary || !secondary) {
        ThrowInvalidSnapshot("Economy snapshot is missing a required currency.");
    }
    // The set holds views into the snapshot's own strings, which outlive it and are not changed
    // here.
    std::set<std::string_view> productIds;
    for (const auto& price : snapshot.Prices) {
        // The insertion comes last, so only ids that passed the other checks are recorded; it
        // reports false when the id is already there, which refuses duplicates.
        if (!EconomyWireContract::IsValidProductId(price.ProductId) ||
            !EconomyWireContract::IsValidUnitPrice(price.UnitPriceCents) ||
            !productIds.insert(price.ProductId).second) {
            ThrowInvalidSnapshot("Economy snapshot contains an invalid product price.");
        }
    }
    if (!EconomyLoanStateDto::IsValid(snapshot.Loan)) {
        ThrowInvalidSnapshot("Invalid loan snapshot.");
    }
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> EconomyReplica::Stage(std::string_view payload) {
    auto snapshot = ParseOrThrow<EconomySnapshotDto>(payload, "Economy snapshot JSON is invalid.");
    if (!snapshot) {
        throw Foundation::InvalidOperationError("Economy snapshot is missing.");
    }
    // Validation happens while staging, so a bad snapshot raises before there is anything to
    // commit or roll back.
    ValidateSnapshot(*snapshot);
    // The stage shares ownership of the replica, so the replica outlives a stage that is still
    // pending.
    return std::make_unique<SnapshotStage>(shared_from_this(), std::move(*snapshot));
}

}  // namespace Quorvane::Pellowick::Features::Economy::Client
