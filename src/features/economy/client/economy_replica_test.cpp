/*
 * Tests the client's mirror of the economy: balances, product prices and the loan. State gets in
 * by two routes. A whole snapshot is staged and then committed, while single changes arrive as
 * JSON events, either through a registry transaction that can undo them or straight into the
 * replica when the refusal message is what matters. Changes are checked against the state already
 * mirrored, so revisions and previous amounts in the tests are chosen relative to a loaded
 * snapshot or to the default state. Subscribers set up by the fixture collect or count
 * notifications, which shows whether a change was reported as a commit or as a snapshot.
 */
#include "features/economy/client/economy_replica.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "features/economy/shared/economy_json.hpp"
#include "features/economy/shared/economy_wire_contract.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {
namespace {

using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::EconomyCommitDto;
using Shared::EconomyCurrencyId;
using Shared::EconomySnapshotDto;
using Shared::EconomyTransactionKind;
using Shared::EconomyTransactionReason;
using Shared::EconomyWireContract;
using Shared::ProductPriceCommitDto;
namespace EconomyJson = Shared::EconomyJson;
using Networking::Protocol::DomainEventRecord;

// Edge amounts are written as offsets from these limits, such as Max64 - 999, so the test itself
// never performs a signed addition that overflows, which would be undefined behaviour.
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();

// Milk starts at price revision 0 and bread at 3, so price cases can try both a first and a later
// revision. Milk also stands before bread, which is not alphabetical; the staging test needs that
// to show that the order is kept. The loan fields stay at their defaults.
EconomySnapshotDto Snapshot(std::int64_t primary, std::int64_t secondary, std::uint32_t stateRevision = 0) {
    EconomySnapshotDto snapshot;
    snapshot.StateRevision = stateRevision;
    snapshot.Balances = {{EconomyCurrencyId::Primary, primary}, {EconomyCurrencyId::Secondary, secondary}};
    snapshot.Prices = {{"product.milk", 250, 0}, {"product.bread", 400, 3}};
    return snapshot;
}

// Copies the values as given and does not check that they agree. Callers depend on this to build
// commits whose delta, sum or revision is wrong.
EconomyCommitDto Commit(EconomyTransactionKind kind, EconomyTransactionReason reason, EconomyCurrencyId currency,
                        std::int64_t previous, std::int64_t delta, std::int64_t current, std::uint32_t revision) {
    EconomyCommitDto commit;
    commit.TransactionId = "tx.1";
    commit.Kind = kind;
    commit.Reason = reason;
    commit.Currency = currency;
    commit.PreviousAmount = previous;
    commit.Delta = delta;
    commit.CurrentAmount = current;
    commit.StateRevision = revision;
    return commit;
}

// The initializer is positional, so it follows the field order of the DTO. Request id and actor
// are the same for every price commit, as no case here depends on them.
ProductPriceCommitDto PriceCommit(std::string productId, std::int32_t previous, std::int32_t price,
                                  std::uint32_t revision) {
    return ProductPriceCommitDto{"req.1", "guest1", std::move(productId), previous, price, revision};
}

// Wraps the commit in the record form that a registry transaction takes. Refusal needs no such
// record, because it hands the bare payload to the replica.
DomainEventRecord BalanceEvent(const EconomyCommitDto& commit) {
    return {EconomyWireContract::CommitEventTypeId, EconomyWireContract::SchemaVersion, EconomyJson::Write(commit)};
}
DomainEventRecord PriceEvent(const ProductPriceCommitDto& commit) {
    return {EconomyWireContract::ProductPriceCommitEventTypeId, EconomyWireContract::SchemaVersion,
            EconomyJson::Write(commit)};
}

// GoogleTest builds a new fixture for each test, so the replica starts at its default state and
// the counters at zero. Inside a test they carry over from step to step, and loops have to reload
// and clear what they compare.
class EconomyReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The replica registers its appliers before the registry is frozen; ApplyCommit then
        // begins its transactions on the frozen registry.
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        // The handlers store copies, so a test can still compare a commit after the notification
        // has returned.
        subscriptions.push_back(
            replica->CommitApplied().Subscribe([this](const EconomyCommitDto& c) { commits.push_back(c); }));
        subscriptions.push_back(replica->ProductPriceCommitApplied().Subscribe(
            [this](const ProductPriceCommitDto& c) { priceCommits.push_back(c); }));
        subscriptions.push_back(replica->SnapshotApplied().Subscribe([this] { ++snapshots; }));
        subscriptions.push_back(replica->LoanChanged().Subscribe([this] { ++loans; }));
    }

    // Puts the mirror into a known state by the same stage and commit steps that a real snapshot
    // takes, whatever revision it held before.
    void Load(const EconomySnapshotDto& snapshot) {
        auto stage = replica->Stage(EconomyJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
        // Committing the stage raises SnapshotApplied once, so the counter goes back to zero and
        // later counts hold just what the test itself causes. The commit lists and the loan
        // counter are left alone.
        snapshots = 0;
    }

    // Applies the events as one commit; the error message when it failed (the transaction then rolls back).
    std::string ApplyCommit(const std::vector<DomainEventRecord>& events) {
        // Events are applied one by one, each seeing the changes of those before it. The first
        // refusal throws, so later records are not tried. An empty result means that the whole
        // commit went through.
        auto transaction = registry->BeginTransaction();
        try {
            for (const auto& record : events) {
                transaction->Apply(record);
            }
            transaction->Commit();
            transaction->Dispose();
            return "";
        } catch (const Foundation::Error& error) {
            // Disposing a transaction that was not committed is what undoes the events already
            // applied, so this call must stay on the failure path.
            transaction->Dispose();
            return error.what();
        }
    }

    // The message of the replica's own refusal of one event, called directly.
    std::string Refusal(const std::string& payload) {
        // No transaction is involved, so an accepted payload stays applied. Just
        // InvalidOperationError is caught; a refusal of another type escapes and fails the test,
        // which makes the error type part of each check.
        try {
            replica->Apply(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }

    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<EconomyReplica> replica = EconomyReplica::Create();
    std::vector<EconomyCommitDto> commits;
    std::vector<ProductPriceCommitDto> priceCommits;
    // Counts SnapshotApplied notifications. Undoing an applied event raises that one too, so this
    // also counts undo steps.
    int snapshots = 0;
    int loans = 0;
    // Declared last and therefore destroyed first, before the lists and counters that the handlers
    // write to through the captured fixture pointer.
    std::vector<Foundation::Subscription> subscriptions;
};

TEST_F(EconomyReplicaTest, StartsAtTheDefaultStateAndChecksCurrencies) {
    EXPECT_EQ(replica->GetBalance(EconomyCurrencyId::Primary), 0);
    EXPECT_EQ(replica->GetBalance(EconomyCurrencyId::Secondary), 0);
    EXPECT_EQ(replica->StateRevision(), 0u);
    EXPECT_EQ(replica->LoanRevision(), 0u);
    EXPECT_FALSE(replica->CaptureLoan());
    EXPECT_TRUE(replica->Capture().Prices.empty());
    try {
        // The two currencies are 1 and 2, so 3 is the first value past them. The query must refuse
        // it and not answer with a balance of zero.
        replica->GetBalance(static_cast<EconomyCurrencyId>(3));
        FAIL();
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "currency");
    }
    EXPECT_THROW(replica->Register(nullptr), Foundation::ArgumentNullError);
}

TEST_F(EconomyReplicaTest, RegistersItsThreeAppliersAndItsSnapshotConsumer) {
    // The registry of the fixture is already frozen by SetUp, so registration is tried on a fresh
    // one.
    auto other = std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "c");
    auto second = EconomyReplica::Create();
    second->Register(other.get());
    // 411 is the type id under which the server's snapshot carries its economy section, so the
    // consumer has to be found under this number.
    EXPECT_NE(other->TryGetSnapshotConsumer(411), nullptr);
    // Registering again would repeat every id.
    EXPECT_THROW(second->Register(other.get()), Foundation::InvalidOperationError);
}

// Error must never be null: the test reads its first character to choose the branch and compares
// it with a std::string.
struct BalanceCase {
    const char* Name;
    EconomyCommitDto Commit;
    const char* Error;  // empty: applied
};

// Every case is judged against primary 1000, secondary 10 and revision 5. Just revision 6 can
// follow, and the previous amount must equal the mirrored balance of the same currency.
TEST_F(EconomyReplicaTest, ChecksEachBalanceCommitAgainstTheMirror) {
    using K = EconomyTransactionKind;
    using R = EconomyTransactionReason;
    const auto P = EconomyCurrencyId::Primary;
    const auto S = EconomyCurrencyId::Secondary;
    // The three messages separate the kinds of refusal. A conflict is an unknown or blank field, a
    // revision or previous amount that does not fit, or a forbidden negative balance. An
    // inconsistent delta has the wrong sign, is zero or does not lead to the current amount.
    // Overflow is reported on its own.
    const char* conflict = "Economy commit is invalid or conflicts with the replica.";
    const char* inconsistent = "Economy commit delta is inconsistent.";
    const char* overflowed = "Economy commit amount overflowed.";
    // Most cases differ from the valid credit 1000 + 50 = 1050 at revision 6 in one respect, so
    // the message can be tied to that respect. The debit down to exactly 0 is accepted. Below
    // zero, the reason decides: from 1000 a delta of -1001 passes as rent, electricity, operating
    // costs or a sale loss, but not as a purchase or wages. Secondary may not go to -1.
    const std::vector<BalanceCase> cases{
        {"credit", Commit(K::Credit, R::SaleRevenue, P, 1000, 50, 1050, 6), ""},
        {"debit", Commit(K::Debit, R::PurchaseCost, P, 1000, -1000, 0, 6), ""},
        {"repeated revision", Commit(K::Credit, R::SaleRevenue, P, 1000, 50, 1050, 5), conflict},
        {"skipped revision", Commit(K::Credit, R::SaleRevenue, P, 1000, 50, 1050, 7), conflict},
        {"zero revision", Commit(K::Credit, R::SaleRevenue, P, 1000, 50, 1050, 0), conflict},
        {"stale previous amount", Commit(K::Credit, R::SaleRevenue, P, 999, 51, 1050, 6), conflict},
        {"secondary below zero", Commit(K::Debit, R::PurchaseCost, S, 10, -11, -1, 6), conflict},
        {"primary below zero by purchase", Commit(K::Debit, R::PurchaseCost, P, 1000, -1001, -1, 6), conflict},
        {"primary below zero by rent", Commit(K::Debit, R::Rent, P, 1000, -1001, -1, 6), ""},
        {"primary below zero by electricity", Commit(K::Debit, R::Electricity, P, 1000, -1001, -1, 6), ""},
        {"primary below zero by operating costs", Commit(K::Debit, R::OperatingCosts, P, 1000, -1001, -1, 6), ""},
        {"primary below zero by a sale loss", Commit(K::Debit, R::SaleRevenue, P, 1000, -1001, -1, 6), ""},
        {"primary below zero by wages", Commit(K::Debit, R::Wage, P, 1000, -1001, -1, 6), conflict},
        {"credit of zero", Commit(K::Credit, R::SaleRevenue, P, 1000, 0, 1000, 6), inconsistent},
        {"debit with a positive delta", Commit(K::Debit, R::PurchaseCost, P, 1000, 5, 1005, 6), inconsistent},
        {"credit with a negative delta", Commit(K::Credit, R::SaleRevenue, P, 1000, -5, 995, 6), inconsistent},
        {"current is not previous plus delta", Commit(K::Credit, R::SaleRevenue, P, 1000, 50, 1051, 6), inconsistent},
        {"unknown kind", Commit(static_cast<K>(3), R::SaleRevenue, P, 1000, 50, 1050, 6), conflict},
        {"unknown reason", Commit(K::Credit, static_cast<R>(24), P, 1000, 50, 1050, 6), conflict},
        {"unknown currency", Commit(K::Credit, R::SaleRevenue, static_cast<EconomyCurrencyId>(3), 1000, 50, 1050, 6),
         conflict},
        {"blank transaction id",
         [] {
             // Starts from the valid credit and changes the id alone. The id is two spaces and not
             // an empty string, so a plain test for emptiness would let it through.
             auto commit = Commit(K::Credit, R::SaleRevenue, EconomyCurrencyId::Primary, 1000, 50, 1050, 6);
             commit.TransactionId = "  ";
             return commit;
         }(),
         conflict},
        {"credit past the largest amount", Commit(K::Credit, R::SaleRevenue, P, 1000, Max64 - 999, Min64, 6),
         overflowed},
    };
    // The overflow case adds Max64 - 999 to 1000, which is Max64 + 1. Min64 is the value a
    // wrapping addition would give, so the commit looks consistent unless the overflow itself is
    // detected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // An applied case moves the mirror to revision 6, so without a reload the next case would
        // be refused for its revision and not for what it is meant to show.
        Load(Snapshot(1000, 10, 5));
        // Load does not empty this list, and the size check below expects at most the commit of
        // the current case.
        commits.clear();
        const auto before = replica->Capture();
        EXPECT_EQ(Refusal(EconomyJson::Write(c.Commit)), c.Error);
        // A non-empty message means that the commit was refused. Then the entire captured state
        // must be unchanged and no subscriber may have been told.
        if (*c.Error) {
            EXPECT_EQ(replica->Capture(), before);
            EXPECT_TRUE(commits.empty());
        } else {
            EXPECT_EQ(replica->GetBalance(c.Commit.Currency), c.Commit.CurrentAmount);
            EXPECT_EQ(replica->StateRevision(), 6u);
            ASSERT_EQ(commits.size(), 1u);
            EXPECT_EQ(commits[0], c.Commit);
        }
    }
}

TEST_F(EconomyReplicaTest, RefusesBalanceArithmeticThatWouldWrap) {
    using K = EconomyTransactionKind;
    using R = EconomyTransactionReason;
    const auto P = EconomyCurrencyId::Primary;
    // A credit that lands exactly on the largest amount is fine; one cent more overflows.
    Load(Snapshot(Max64 - 10, 0, 1));
    // Max64 - 10 + 11 is Max64 + 1, which would wrap to Min64. The refusal leaves revision 1 in
    // place, so the next commit can use revision 2 as well.
    EXPECT_EQ(Refusal(EconomyJson::Write(Commit(K::Credit, R::SaleRevenue, P, Max64 - 10, 11, Min64, 2))),
              "Economy commit amount overflowed.");
    EXPECT_EQ(Refusal(EconomyJson::Write(Commit(K::Credit, R::SaleRevenue, P, Max64 - 10, 10, Max64, 2))), "");
    // A loss below the smallest amount overflows; the smallest delta is never a debit.
    Load(Snapshot(-10, 0, 1));
    // -10 + (Min64 + 9) is Min64 - 1, which would wrap round to Max64.
    EXPECT_EQ(Refusal(EconomyJson::Write(Commit(K::Debit, R::Rent, P, -10, Min64 + 9, Max64, 2))),
              "Economy commit amount overflowed.");
    Load(Snapshot(0, 0, 1));
    // Here 0 + Min64 would fit, yet the delta is refused. Min64 has no positive counterpart in 64
    // bits, so the size of such a debit could not be expressed.
    EXPECT_EQ(Refusal(EconomyJson::Write(Commit(K::Debit, R::Rent, P, 0, Min64, Min64, 2))),
              "Economy commit delta is inconsistent.");
    // At the largest revision the balances cannot change any more.
    Load(Snapshot(0, 0, std::numeric_limits<std::uint32_t>::max()));
    // The revision after the largest one wraps to 0, and 0 is not accepted as a commit revision.
    // The balance therefore stays as it is even though 0 + 1 = 1 adds up.
    EXPECT_EQ(Refusal(EconomyJson::Write(Commit(K::Credit, R::SaleRevenue, P, 0, 1, 1, 0))),
              "Economy commit is invalid or conflicts with the replica.");
}

// Text that cannot be read, or lacks members, gets the JSON message. A literal null can be read
// but holds no commit, so it gets the conflict message.
TEST_F(EconomyReplicaTest, NamesUnreadableOrMissingEventPayloads) {
    EXPECT_EQ(Refusal(""), "Economy commit JSON is invalid.");
    EXPECT_EQ(Refusal("{\"transactionId\":\"t\"}"), "Economy commit JSON is invalid.");
    EXPECT_EQ(Refusal("null"), "Economy commit is invalid or conflicts with the replica.");
    try {
        replica->Apply("{");
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        // The parse failure travels along as the inner error, so the cause is not lost behind the
        // general message.
        EXPECT_NE(error.InnerError(), nullptr);
    }
    // Refusal reaches just the balance applier, so price events (312) and loan events (313) go
    // through the registry, with 11 as their schema version. Each failure rolls back, and the next
    // line starts from the default state again.
    EXPECT_EQ(ApplyCommit({{312, 11, "[1"}}), "Product price commit JSON is invalid.");
    EXPECT_EQ(ApplyCommit({{312, 11, "null"}}), "Product price commit is invalid or conflicts with the replica.");
    EXPECT_EQ(ApplyCommit({{313, 11, "{}"}}), "Invalid loan commit JSON.");
    EXPECT_EQ(ApplyCommit({{313, 11, "null"}}), "Loan commit conflicts with the replica.");
}

TEST_F(EconomyReplicaTest, ChecksEachPriceCommitAgainstTheMirror) {
    const char* conflict = "Product price commit is invalid or conflicts with the replica.";
    struct PriceCase {
        const char* Name;
        ProductPriceCommitDto Commit;
        const char* Error;
    };
    // Milk is at 250 with revision 0 and bread at 400 with revision 3, so the fitting next
    // revisions are 1 and 4. The price limits are tried from both sides at the bottom, where 10
    // passes and 9 does not; at the top, 1000000 is already too high.
    const std::vector<PriceCase> cases{
        {"first price", PriceCommit("product.milk", 250, 300, 1), ""},
        {"next price", PriceCommit("product.bread", 400, 10, 4), ""},
        {"unknown product", PriceCommit("product.eggs", 250, 300, 1), conflict},
        {"previous price differs", PriceCommit("product.milk", 260, 300, 1), conflict},
        {"repeated revision", PriceCommit("product.bread", 400, 300, 3), conflict},
        {"skipped revision", PriceCommit("product.bread", 400, 300, 5), conflict},
        {"zero revision", PriceCommit("product.milk", 250, 300, 0), conflict},
        {"price too low", PriceCommit("product.milk", 250, 9, 1), conflict},
        {"price too high", PriceCommit("product.milk", 250, 1000000, 1), conflict},
        {"product id with a space", PriceCommit("product milk", 250, 300, 1), conflict},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Brings both prices and their revisions back, since an accepted case changes one of them.
        Load(Snapshot(0, 0));
        priceCommits.clear();
        const auto before = replica->Capture();
        EXPECT_EQ(ApplyCommit({PriceEvent(c.Commit)}), c.Error);
        if (*c.Error) {
            EXPECT_EQ(replica->Capture(), before);
            EXPECT_TRUE(priceCommits.empty());
            continue;
        }
        const auto price = replica->TryGetProductPrice(c.Commit.ProductId);
        // Stops the test here if the product is gone, because the lines below read through the
        // optional.
        ASSERT_TRUE(price);
        EXPECT_EQ(price->UnitPriceCents, c.Commit.UnitPriceCents);
        EXPECT_EQ(price->Revision, c.Commit.Revision);
        ASSERT_EQ(priceCommits.size(), 1u);
        EXPECT_EQ(priceCommits[0], c.Commit);
        // An accepted price is announced through its own event and not also as a snapshot, which
        // would tell subscribers twice.
        EXPECT_EQ(snapshots, 0);
    }
    // Lookup is case sensitive: product.milk is in the mirror at this point, but the capitalised
    // spelling finds nothing.
    EXPECT_FALSE(replica->TryGetProductPrice("Product.milk"));
}

// Four events form one commit. The balance goes 1000, 1250, 1255 at revisions 6 and 7, then milk
// moves to 300 at revision 1. The fourth event still expects 250 and revision 1, so it fails and
// all three earlier changes must go.
TEST_F(EconomyReplicaTest, UndoesEveryAppliedEventWhenALaterEventOfTheCommitFails) {
    Load(Snapshot(1000, 10, 5));
    const auto before = replica->Capture();
    const auto credit = Commit(EconomyTransactionKind::Credit, EconomyTransactionReason::SaleRevenue,
                               EconomyCurrencyId::Primary, 1000, 250, 1250, 6);
    const auto secondCredit = Commit(EconomyTransactionKind::Credit, EconomyTransactionReason::SaleRevenue,
                                     EconomyCurrencyId::Primary, 1250, 5, 1255, 7);
    const auto price = PriceCommit("product.milk", 250, 300, 1);
    const auto stalePrice = PriceCommit("product.milk", 250, 320, 1);  // the first one already moved it
    EXPECT_EQ(
        ApplyCommit({BalanceEvent(credit), BalanceEvent(secondCredit), PriceEvent(price), PriceEvent(stalePrice)}),
        "Product price commit is invalid or conflicts with the replica.");
    EXPECT_EQ(replica->Capture(), before);
    // Each applied event was noticed once and each undo once, as a snapshot, never as a commit.
    EXPECT_EQ(commits.size(), 2u);
    EXPECT_EQ(priceCommits.size(), 1u);
    // Two credits and one price are undone, which makes three. The refused fourth event changed
    // nothing and adds no notification.
    EXPECT_EQ(snapshots, 3);

    snapshots = 0;
    commits.clear();
    // The same credit with revision 6 is accepted now, which shows that the rollback restored the
    // revision counter along with the balance.
    EXPECT_EQ(ApplyCommit({BalanceEvent(credit), PriceEvent(price)}), "");
    EXPECT_EQ(replica->GetBalance(EconomyCurrencyId::Primary), 1250);
    EXPECT_EQ(replica->StateRevision(), 6u);
    EXPECT_EQ(replica->TryGetProductPrice("product.milk")->UnitPriceCents, 300);
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_EQ(snapshots, 0);
}

TEST_F(EconomyReplicaTest, AFailingSubscriberLeavesTheMirrorUnchanged) {
    Load(Snapshot(1000, 10, 5));
    const auto before = replica->Capture();
    // Kept in a local variable so that the subscription is still held while the commit below runs.
    // It comes after the recording handler of the fixture.
    auto failing = replica->CommitApplied().Subscribe(
        [](const EconomyCommitDto&) { throw Foundation::InvalidOperationError("presentation failed"); });
    // The exception of the subscriber comes out of the transaction with its own message and counts
    // as a failed commit, so the credit of 1 is taken back.
    EXPECT_EQ(ApplyCommit({BalanceEvent(Commit(EconomyTransactionKind::Credit, EconomyTransactionReason::SaleRevenue,
                                               EconomyCurrencyId::Primary, 1000, 1, 1001, 6))}),
              "presentation failed");
    EXPECT_EQ(replica->Capture(), before);
}

// Loan commits count their own revision, separate from the one for balances. The first commit
// names no previous loan, which fits a mirror that holds none.
TEST_F(EconomyReplicaTest, AppliesLoanCommitsOnlyOverTheMirroredLoan) {
    Shared::EconomyLoanCommitDto commit;
    commit.Revision = 1;
    commit.Loan = Shared::EconomyLoanStateDto{"offer.small", 5000, 500, 2};
    const auto write = [](const Shared::EconomyLoanCommitDto& c) {
        return DomainEventRecord{313, 11, EconomyJson::Write(c)};
    };
    EXPECT_EQ(ApplyCommit({write(commit)}), "");
    EXPECT_EQ(replica->LoanRevision(), 1u);
    EXPECT_EQ(replica->CaptureLoan(), commit.Loan);
    EXPECT_EQ(loans, 1);
    // The previous loan must be the mirrored one.
    Shared::EconomyLoanCommitDto next;
    next.Revision = 2;
    // Revision 2 is right, but the commit claims that there was no loan before while the mirror
    // holds one.
    EXPECT_EQ(ApplyCommit({write(next)}), "Loan commit conflicts with the replica.");
    next.PreviousLoan = commit.Loan;
    next.Loan = Shared::EconomyLoanStateDto{"offer.small", 0, 500, 3};  // nothing left to repay is not a loan
    EXPECT_EQ(ApplyCommit({write(next)}), "Loan commit conflicts with the replica.");
    next.Loan.reset();
    // An absent loan is how a commit says that the debt is gone. Revision 2 still fits, because
    // the two refusals above left the mirror at 1.
    EXPECT_EQ(ApplyCommit({write(next)}), "");
    EXPECT_FALSE(replica->CaptureLoan());
    // One notification for each of the two accepted commits; the refused ones raise none.
    EXPECT_EQ(loans, 2);
}

TEST_F(EconomyReplicaTest, StagesOnlyValidSnapshotsAndKeepsTheirPriceOrder) {
    struct SnapshotCase {
        const char* Name;
        std::string Payload;
        const char* Error;
        // Expected message of the nested error that gives the detail. When empty, the nested error
        // is not examined.
        const char* Inner;
    };
    // Starts from a valid snapshot, lets the case spoil one part and writes the result as JSON, so
    // each case fails for that part alone.
    const auto with = [](auto change) {
        auto snapshot = Snapshot(100, 0);
        change(snapshot);
        return EconomyJson::Write(snapshot);
    };
    const char* invalid = "Economy snapshot is invalid.";
    const std::vector<SnapshotCase> cases{
        {"not JSON", "{", "Economy snapshot JSON is invalid.", ""},
        {"no prices member", R"({"loanRevision":0,"stateRevision":0,"balances":[]})",
         "Economy snapshot JSON is invalid.", ""},
        {"null", "null", "Economy snapshot is missing.", ""},
        // A null entry or list never reads as a default balance or as no prices.
        {"null balance entry",
         R"({"loanRevision":0,"stateRevision":0,"balances":[null,{"currency":2,"amount":0}],"prices":[]})",
         "Economy snapshot JSON is invalid.", ""},
        {"null prices", R"({"loanRevision":0,"stateRevision":0,"balances":[],"prices":null})",
         "Economy snapshot JSON is invalid.", ""},
        {"one balance", with([](auto& s) { s.Balances.pop_back(); }), invalid,
         "Economy snapshot must contain exactly two balances."},
        {"negative secondary", with([](auto& s) { s.Balances[1].Amount = -1; }), invalid,
         "Economy snapshot contains an invalid balance."},
        {"unknown currency", with([](auto& s) { s.Balances[1].Currency = static_cast<EconomyCurrencyId>(3); }), invalid,
         "Economy snapshot contains an invalid balance."},
        {"primary twice", with([](auto& s) { s.Balances[1].Currency = EconomyCurrencyId::Primary; }), invalid,
         "Economy snapshot repeats Primary currency."},
        {"secondary twice", with([](auto& s) { s.Balances[0].Currency = EconomyCurrencyId::Secondary; }), invalid,
         "Economy snapshot repeats Secondary currency."},
        {"repeated product", with([](auto& s) { s.Prices.push_back(s.Prices[0]); }), invalid,
         "Economy snapshot contains an invalid product price."},
        {"price too low", with([](auto& s) { s.Prices[0].UnitPriceCents = 9; }), invalid,
         "Economy snapshot contains an invalid product price."},
        {"bad product id", with([](auto& s) { s.Prices[0].ProductId = "a\"b"; }), invalid,
         "Economy snapshot contains an invalid product price."},
        {"bad loan", with([](auto& s) {
             s.Loan = Shared::EconomyLoanStateDto{"offer", 0, 0, 0};
         }),
         invalid, "Invalid loan snapshot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            replica->Stage(c.Payload);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "staged";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_STREQ(error.what(), c.Error);
            if (*c.Inner) {
                // Must come before the rethrow, since rethrowing a null exception pointer is
                // undefined behaviour.
                ASSERT_NE(error.InnerError(), nullptr);
                try {
                    // An exception pointer cannot be read directly; throwing it again and catching
                    // it by type gives access to its message.
                    std::rethrow_exception(error.InnerError());
                } catch (const Foundation::Error& inner) {
                    EXPECT_STREQ(inner.what(), c.Inner);
                }
            }
        }
    }
    // All the refusals happen while staging, before any commit, so subscribers hear nothing of
    // them.
    EXPECT_EQ(snapshots, 0);

    // Unsorted prices are kept in their order; revisions are not checked.
    const auto snapshot = Snapshot(700, 3, 42);
    auto stage = replica->Stage(EconomyJson::Write(snapshot));
    EXPECT_EQ(replica->GetBalance(EconomyCurrencyId::Primary), 0);  // staging changes nothing
    stage->Commit();
    EXPECT_EQ(replica->Capture(), snapshot);
    EXPECT_EQ(snapshots, 1);
    // A committed stage can still be taken back. The mirror returns to what the snapshot replaced,
    // here the default state, and therefore equals a newly created replica.
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), EconomyReplica::Create()->Capture());
    EXPECT_EQ(snapshots, 2);
    stage->Rollback();  // not committed any more: nothing
    EXPECT_EQ(snapshots, 2);
    stage->Dispose();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Client
