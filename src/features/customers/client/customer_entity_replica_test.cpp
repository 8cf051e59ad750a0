/*
 * Exercises the replica through its public calls, feeding it payloads written by the same JSON and
 * motion encoders it reads with. Small builders make valid customers, items and motion pages, and
 * each test then changes the fields it is about. The fixture applies commits while collecting
 * their undos, and its refusal helper also checks that a refused commit left the captured content
 * equal. Revisions matter throughout: a refused commit does not use one up, so the next accepted
 * commit takes the same number.
 */
#include "core/foundation/error_message_for_tests.hpp"
#include "features/customers/client/customer_entity_replica.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "features/customers/shared/customer_json.hpp"
#include "features/customers/shared/customer_quality_rules.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using namespace Shared;
using Kind = CustomerEntityChangeKind;

// Sets what these tests need for a state to pass validation; the rest keeps its defaults,
// including the checkout station that the first test looks up as checkout.initial.
CustomerEntityStateDto Customer(const std::string& id, std::int32_t planIndex) {
    CustomerEntityStateDto state;
    state.EntityId = id;
    state.PlanIndex = planIndex;
    state.VisualSeed = 7;
    state.WalkSpeedMillimetersPerSecond = 1200;
    return state;
}

// The cost is half the price in whole cents, so a 1000 cent item costs 500. The sale test's
// expected totals build on that.
CheckoutItemDto Item(std::int32_t id, std::int32_t price, bool scanned = true) {
    CheckoutItemDto item;
    item.ItemId = id;
    item.ProductId = "product.milk";
    item.PriceCents = price;
    item.CostCents = price / 2;
    item.Scanned = scanned;
    return item;
}

// A customer at the counter waiting to pay for its scanned basket.
CustomerEntityStateDto AwaitingPayment(CheckoutPaymentMethod method, std::int32_t total = 1000) {
    // The total is set to the price of the single item, so basket and total agree.
    auto state = Customer("customer-a", 0);
    state.Phase = CustomerActivityPhase::WaitingForCheckout;
    state.CheckoutStage = CustomerCheckoutStage::AwaitingPayment;
    state.QueueIndex = 0;
    state.PaymentMethod = method;
    state.Items = {Item(0, total)};
    state.TotalPriceCents = total;
    return state;
}

// Sales come first in the aggregate although they are the last argument here, so the order of the
// initialisers follows the record, not this signature.
std::string CommitJson(std::uint32_t revision, Kind kind, std::optional<CustomerEntityStateDto> customer,
                       std::optional<CustomerSalesSummaryDto> sales = std::nullopt) {
    return CustomerJson::Write(CustomerEntityCommitDto{std::move(sales), revision, kind, std::move(customer)});
}

// The poses carry the hit count and interruption of an untouched Customer(), which is what lets
// the replica keep them in its baseline until that customer is hit.
std::vector<std::string> Motion(std::uint32_t revision, const std::vector<std::string>& ids) {
    std::vector<CustomerMotionPose> poses;
    for (const auto& id : ids) {
        poses.push_back(CustomerMotionPose{id, 100, 0, 200, 9000, 0, false, false});
    }
    return CustomerMotionWire::EncodeSnapshot(revision, poses);
}

// The revision must be the one the pages were encoded for; for pages from Capture that is the
// replica's current revision. No pages gives an empty list.
std::vector<std::string> PoseIds(std::uint32_t revision, const std::optional<std::vector<std::string>>& pages) {
    std::vector<std::string> ids;
    if (pages) {
        for (const auto& pose : CustomerMotionWire::DecodeSnapshot(revision, *pages)) {
            ids.push_back(pose.Id);
        }
    }
    return ids;
}

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

class CustomerEntityReplicaTest : public ::testing::Test {
protected:
    void Apply(std::uint32_t revision, Kind kind, std::optional<CustomerEntityStateDto> customer,
               std::optional<CustomerSalesSummaryDto> sales = std::nullopt) {
        undos.push_back(replica->Apply(CommitJson(revision, kind, std::move(customer), std::move(sales))));
    }
    // Comparing full captures covers customers, revision, sales, quality and motion at once. The
    // refused commit adds nothing to undos, so undos.back() still belongs to the last accepted
    // one.
    std::string Refusal(std::uint32_t revision, Kind kind, std::optional<CustomerEntityStateDto> customer,
                        std::optional<CustomerSalesSummaryDto> sales = std::nullopt) {
        const auto before = replica->Capture();
        const auto text = MessageOf([&] { replica->Apply(CommitJson(revision, kind, customer, sales)); });
        EXPECT_EQ(replica->Capture(), before) << "a refused commit changed the replica";
        return text;
    }

    std::shared_ptr<CustomerEntityReplica> replica = std::make_shared<CustomerEntityReplica>();
    // Declared after the replica so that it is destroyed first: the undo actions hold a plain
    // pointer to the replica.
    std::vector<Replication::UndoAction> undos;
};

// Walks one customer through its whole life at revisions 1 to 6, then undoes the last two commits.
// The capture at revision 4 is the state both undos together must reach.
TEST_F(CustomerEntityReplicaTest, AppliesEnterUpdateDepartAndUndoesExactly) {
    std::vector<CustomerEntityCommitDto> changes;
    int snapshots = 0;
    auto changed = replica->EntityChanged().Subscribe([&](const CustomerEntityCommitDto& c) { changes.push_back(c); });
    auto applied = replica->SnapshotApplied().Subscribe([&] { ++snapshots; });

    Apply(1, Kind::Reset, std::nullopt);
    auto customer = Customer("customer-b", 1);
    Apply(2, Kind::Entered, customer);
    Apply(3, Kind::Entered, Customer("customer-a", 0));
    customer.Phase = CustomerActivityPhase::GoingToShelf;
    Apply(4, Kind::Updated, customer);
    const auto beforeDeparture = replica->Capture();

    auto leaving = customer;
    leaving.Phase = CustomerActivityPhase::Leaving;
    leaving.Outcome = CustomerShoppingOutcome::ProductUnavailable;
    // Fills in the final quality result that the departure adds to the totals.
    CustomerQualityRules::Finalize(leaving, 80, 50, false);
    Apply(5, Kind::Updated, leaving);
    // The same state is sent again, because a departure is accepted only when it matches what the
    // replica already stores.
    Apply(6, Kind::Departed, leaving);
    EXPECT_EQ(replica->ActiveCount(), 1);
    EXPECT_EQ(replica->StateRevision(), 6u);
    // The customer is counted by the departure, not by the update that made it leave.
    EXPECT_EQ(replica->CaptureQuality().EvaluatedCustomers, 1);
    EXPECT_EQ(replica->CaptureQuality().DissatisfiedCustomers, 1);
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_EQ(changes.back().Kind, Kind::Departed);

    std::vector<CustomerEntityStateDto> station;
    replica->CopyStationCustomers("checkout.initial", &station);
    ASSERT_EQ(station.size(), 1u);
    EXPECT_EQ(station[0].EntityId, "customer-a");

    // The registry undoes a failed transaction last to first.
    undos[5]();
    undos[4]();
    // The first undo brings the customer back as it was while leaving; the second takes it back to
    // walking to the shelf and the revision to 4.
    EXPECT_EQ(replica->Capture(), beforeDeparture);
    // Each undo raises SnapshotApplied once, and the six commits raised none.
    EXPECT_EQ(snapshots, 2);
}

// A customer entering after others departed is stored exactly as committed: nothing of a departed customer's
// state shows through, and its undo takes it out again.
TEST_F(CustomerEntityReplicaTest, AnEnteringCustomerIsStoredExactlyAfterDepartures) {
    std::uint32_t revision = 0;
    // Each round enters, updates twice and departs, using 12 revisions in all. From the second
    // round on, the entering customer is written into the entry the previous one left. The long
    // ids and texts make leftovers of an earlier customer visible if an assignment missed a field.
    for (std::int32_t plan = 1; plan <= 3; ++plan) {
        auto busy = Customer("customer-departing-with-a-long-id-" + std::to_string(plan), plan);
        Apply(++revision, Kind::Entered, busy);
        busy.Phase = CustomerActivityPhase::GoingToShelf;
        busy.ProductId = "product.a-product-id-longer-than-a-short-text";
        busy.ShelfEntityId = "shelf.a-shelf-id-longer-than-a-short-text";
        Apply(++revision, Kind::Updated, busy);
        busy.Phase = CustomerActivityPhase::Leaving;
        busy.Outcome = CustomerShoppingOutcome::ProductUnavailable;
        CustomerQualityRules::Finalize(busy, 80, 50, false);
        Apply(++revision, Kind::Updated, busy);
        Apply(++revision, Kind::Departed, busy);
    }
    const auto before = replica->Capture();
    // Sets no product or shelf, so those fields must come out at their defaults and not with a
    // departed customer's texts.
    const auto entering = Customer("customer-c", 9);
    Apply(++revision, Kind::Entered, entering);
    const auto after = replica->Capture();
    ASSERT_EQ(after.ActiveCustomers.size(), 1u);
    EXPECT_EQ(after.ActiveCustomers[0], entering);
    // The refusal leaves the replica at revision 13, so the undo that follows is the one for the
    // entering commit.
    EXPECT_EQ(Refusal(revision + 1, Kind::Entered, entering), "Customer enter commit targets an existing entity.");
    undos.back()();
    EXPECT_EQ(replica->Capture(), before);
}

TEST_F(CustomerEntityReplicaTest, RefusesCommitsThatConflictWithTheReplica) {
    Apply(1, Kind::Entered, Customer("customer-a", 0));
    auto unknown = Customer("customer-z", 3);
    auto blank = Customer("", 3);
    // Valid in itself but different from the stored state, so it passes the state and quality
    // checks and is stopped only by the departure comparison.
    auto differentFinal = Customer("customer-a", 0);
    differentFinal.Phase = CustomerActivityPhase::Leaving;
    differentFinal.SatisfactionPenalties = {"1:product.milk"};
    differentFinal.Satisfaction = 90;
    CustomerQualityRules::Finalize(differentFinal, 80, 50, false);

    struct Case {
        const char* Name;
        std::uint32_t Revision;
        Kind CommitKind;
        std::optional<CustomerEntityStateDto> Customer;
        std::optional<CustomerSalesSummaryDto> Sales;
        std::string Message;
    };
    // The cases stop at different depths. Revision, kind, state and sales are refused before
    // anything is prepared, while the unknown update and the differing departure fail inside
    // ApplyContent and so run the internal undo as well. The two sales cases share a message but
    // come from different places: the first is refused for its kind, the second because no payment
    // was completed.
    const std::vector<Case> cases = {
        {"same revision", 1, Kind::Updated, Customer("customer-a", 0), {}, "Customer entity commit conflicts with the replica."},
        {"skipped revision", 3, Kind::Updated, Customer("customer-a", 0), {}, "Customer entity commit conflicts with the replica."},
        {"undefined kind", 2, static_cast<Kind>(9), Customer("customer-a", 0), {}, "Customer entity commit conflicts with the replica."},
        {"reset with customer", 2, Kind::Reset, Customer("customer-a", 0), {}, "Customer reset commit cannot contain a customer."},
        {"invalid state", 2, Kind::Entered, blank, {}, "Customer entity state is invalid."},
        {"unknown update", 2, Kind::Updated, unknown, {}, "Customer update targets an unknown entity."},
        {"departure differs", 2, Kind::Departed, differentFinal, {}, "Departure must match its committed final customer exactly once."},
        {"enter with sales", 2, Kind::Entered, Customer("customer-y", 2), CustomerSalesSummaryDto{}, "Only completed payments may update sales."},
        {"update without sale", 2, Kind::Updated, Customer("customer-a", 0), CustomerSalesSummaryDto{}, "Only completed payments may update sales."},
    };
    // The cases can share one replica because each refusal leaves it at revision 1.
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(c.Revision, c.CommitKind, c.Customer, c.Sales), c.Message) << c.Name;
    }
    // Only the outer message is compared; the parser's own text travels in the nested exception.
    EXPECT_EQ(MessageOf([&] { replica->Apply("{not json"); }), "Customer entity commit JSON is invalid.");
}

TEST_F(CustomerEntityReplicaTest, CompletedSaleMustCarryTheSummaryTheReplicaComputes) {
    // One earlier sale, so that a change loss of 51 cents still leaves a valid day summary.
    CustomerEntitySnapshotDto snapshot;
    snapshot.StateRevision = 1;
    snapshot.Sales = CustomerSalesSummaryDto{1, 1, 500, 200, 0, 0, 0, 0};
    snapshot.ActiveCustomers = {AwaitingPayment(CheckoutPaymentMethod::Cash)};
    // The stage is destroyed right after committing, and the replica keeps the content.
    replica->Stage(CustomerJson::Write(snapshot))->Commit();
    auto paid = AwaitingPayment(CheckoutPaymentMethod::Cash);
    paid.CheckoutStage = CustomerCheckoutStage::Completed;
    paid.Outcome = CustomerShoppingOutcome::Purchased;
    // Passes the basket total less the loss, the same value CheckSales derives: a loss of 50 gives
    // 950.
    const auto sale = [&](std::int32_t loss) { return CustomerSummaryRules::WithSale(snapshot.Sales, paid, 1000 - loss); };

    // The loss is unchanged, so the range check passes and the single cent of cost is caught by
    // the comparison with the computed summary.
    auto wrongCost = sale(0);
    wrongCost.SoldCostCents += 1;
    EXPECT_EQ(Refusal(2, Kind::Updated, paid, wrongCost), "Sales summary does not match the completed basket.");
    // Starts from the largest accepted loss and adds one cent. The rise of 51 is refused by the
    // range check before any comparison.
    auto tooMuch = sale(50);
    tooMuch.ChangeLossCents += 1;
    EXPECT_EQ(Refusal(2, Kind::Updated, paid, tooMuch), "Sale change loss is invalid.");
    auto card = paid;
    card.PaymentMethod = CheckoutPaymentMethod::Card;
    // The totals themselves add up: 1500 is the earlier 500 plus the 1000 basket, and 700 is the
    // earlier 200 plus the item's cost of 500. The refusal comes from the summary rules, not from
    // the replica's own messages.
    const CustomerSalesSummaryDto cardWithLoss{2, 2, 1500, 700, 1, 0, 0, 0};
    EXPECT_EQ(Refusal(2, Kind::Updated, card, cardWithLoss), "Sale totals are invalid.");

    Apply(2, Kind::Updated, paid, sale(50));
    EXPECT_EQ(replica->CaptureSales().ChangeLossCents, 50);
    EXPECT_EQ(replica->CaptureSales().Transactions, 2);
}

TEST_F(CustomerEntityReplicaTest, VisitorIdentityAndCaughtThievesAreChecked) {
    auto thief = Customer("customer-t", 1);
    thief.VisitKind = CustomerVisitKind::Thief;
    thief.RandomEventId = "event.thief";
    thief.TheftTargetUnits = 1;
    thief.CheckoutStationId.clear();
    Apply(1, Kind::Entered, Customer("customer-a", 0));
    Apply(2, Kind::Entered, thief);

    // An ordinary visitor whose theft target changes from its arrival value, which makes it a
    // different visitor to the identity check.
    auto renamed = Customer("customer-a", 0);
    renamed.TheftTargetUnits = 1;
    auto caught = thief;
    caught.Phase = CustomerActivityPhase::Leaving;
    caught.Outcome = CustomerShoppingOutcome::TheftStopped;
    // Meets the conditions on interruption and a rising hit count, 1 after 0, leaving the changed
    // target as the only reason for refusal.
    auto caughtHit = caught;
    caughtHit.IsInterrupted = true;
    caughtHit.HitSequence = 1;
    caughtHit.TheftTargetUnits = 2;
    struct Case {
        const char* Name;
        CustomerEntityStateDto Customer;
        std::string Message;
    };
    // A blank sales summary is enough here, since these transitions are refused before the summary
    // is compared.
    const std::vector<Case> cases = {
        {"identity changed", renamed, "Visitor event identity cannot change after arrival."},
        {"hit sequence did not rise", caught, "Invalid caught thief transition."},
        {"target changed", caughtHit, "Invalid caught thief transition."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Refusal(3, Kind::Updated, c.Customer, CustomerSalesSummaryDto{}), c.Message) << c.Name;
    }
    caughtHit.TheftTargetUnits = 1;
    // Starts from empty totals because nothing was sold before. The accepted catch is then
    // expected among the forced exits.
    Apply(3, Kind::Updated, caughtHit, CustomerSummaryRules::WithStoppedTheft({}, thief, caughtHit));
    EXPECT_EQ(replica->CaptureSales().ForcedExitCustomers, 1);
}

// Covers a basket altered during the exit, the accepted exit, a repeat of it, and the later
// commits of the same customer.
TEST_F(CustomerEntityReplicaTest, ForcedExitMustKeepTheLockedBasket) {
    auto active = AwaitingPayment(CheckoutPaymentMethod::Card);
    active.CheckoutStage = CustomerCheckoutStage::Queued;
    Apply(1, Kind::Entered, active);
    auto forced = active;
    forced.Phase = CustomerActivityPhase::Leaving;
    forced.Outcome = CustomerShoppingOutcome::ForcedUnpaidExit;
    forced.ForcedExitReason = CustomerForcedExitReason::ForcedStoreClosure;
    // The exit takes the customer out of the queue and away from its station, while items and
    // total stay as they were.
    forced.CheckoutStage = CustomerCheckoutStage::None;
    forced.QueueIndex = -1;
    forced.CheckoutStationId.clear();
    CustomerQualityRules::Finalize(forced, 80, 50, false);

    auto changedBasket = forced;
    // The cost goes from 500 to 501. The summary is computed from the altered basket, so it agrees
    // with the commit and only the item comparison can refuse it.
    changedBasket.Items[0].CostCents += 1;
    EXPECT_EQ(Refusal(2, Kind::Updated, changedBasket, CustomerSummaryRules::WithForcedExit({}, changedBasket)),
              "Forced exit changed the locked basket.");
    Apply(2, Kind::Updated, forced, CustomerSummaryRules::WithForcedExit({}, forced));
    EXPECT_EQ(replica->CaptureSales().ForcedExitCustomers, 1);
    // The stored customer is already leaving after revision 2, so booking the same loss again is
    // refused.
    EXPECT_EQ(Refusal(3, Kind::Updated, forced, CustomerSummaryRules::WithForcedExit({}, forced)),
              "Forced exit must target an active unpaid basket exactly once.");

    // Only the transition into the forced exit is judged: the customer's later commits on its way out (knocked
    // down, up again, departed) apply.
    auto down = forced;
    down.IsInterrupted = true;
    down.HitSequence = 1;
    down.Feedback = CustomerFeedbackReason::Attacked;
    // Built from the forced state, not from the knocked down one: interruption and feedback go
    // back, but the hit count stays at 1.
    auto up = forced;
    up.HitSequence = 1;
    Apply(3, Kind::Updated, down);
    Apply(4, Kind::Updated, up);
    // Has to repeat the state of revision 4 exactly, or the departure would be refused.
    Apply(5, Kind::Departed, up);
    EXPECT_EQ(replica->ActiveCount(), 0);
    EXPECT_EQ(replica->CaptureSales().ForcedExitCustomers, 1);
}

// The subscriber throws after the content has changed, so equality with the earlier capture proves
// that the undo ran.
TEST_F(CustomerEntityReplicaTest, SubscriberFailureUndoesTheCommitBeforeItPropagates) {
    Apply(1, Kind::Entered, Customer("customer-a", 0));
    const auto before = replica->Capture();
    int snapshots = 0;
    auto applied = replica->SnapshotApplied().Subscribe([&] { ++snapshots; });
    auto failing = replica->EntityChanged().Subscribe(
        [](const CustomerEntityCommitDto&) { throw Foundation::InvalidOperationError("view failed"); });
    auto moved = Customer("customer-a", 0);
    moved.Phase = CustomerActivityPhase::GoingToShelf;
    EXPECT_EQ(MessageOf([&] { replica->Apply(CommitJson(2, Kind::Updated, moved)); }), "view failed");
    EXPECT_EQ(replica->Capture(), before);
    // The one notification comes from the undo; it tells listeners of SnapshotApplied that the
    // content was put back.
    EXPECT_EQ(snapshots, 1);
}

TEST_F(CustomerEntityReplicaTest, ResetEmptiesAndItsUndoRestoresTheWholeReplica) {
    CustomerEntitySnapshotDto snapshot;
    snapshot.StateRevision = 4;
    snapshot.ActiveCustomers = {Customer("customer-a", 0)};
    // Encoded for revision 4 to match the snapshot, since Stage decodes the pages with the
    // snapshot's own revision.
    snapshot.MotionPages = Motion(4, {"customer-a"});
    replica->Stage(CustomerJson::Write(snapshot))->Commit();
    ASSERT_TRUE(replica->HasMotionBaseline());
    const auto before = replica->Capture();

    Apply(5, Kind::Reset, std::nullopt);
    EXPECT_EQ(replica->ActiveCount(), 0);
    EXPECT_FALSE(replica->HasMotionBaseline());
    undos.back()();
    // Capture decodes the restored pages again, so this also needs their revision to have been
    // restored.
    EXPECT_EQ(replica->Capture(), before);
    EXPECT_TRUE(replica->HasMotionBaseline());
}

// Follows a baseline through a commit that hits one of its two customers, then through being
// consumed, and ends with two snapshots whose pages do not fit.
TEST_F(CustomerEntityReplicaTest, MotionBaselineKeepsOnlyCustomersUnchangedSinceTheSnapshot) {
    CustomerEntitySnapshotDto snapshot;
    snapshot.StateRevision = 3;
    snapshot.ActiveCustomers = {Customer("customer-a", 0), Customer("customer-b", 1)};
    snapshot.MotionPages = Motion(3, {"customer-a", "customer-b"});
    replica->Stage(CustomerJson::Write(snapshot))->Commit();
    EXPECT_EQ(PoseIds(3, replica->Capture().MotionPages), (std::vector<std::string>{"customer-a", "customer-b"}));

    auto hit = Customer("customer-b", 1);
    hit.IsInterrupted = true;
    hit.HitSequence = 1;
    Apply(4, Kind::Updated, hit);
    // The hit raises customer-b's count from 0 to 1, so its pose no longer matches and is dropped.
    // The remaining page decodes with 4, not 3, because Capture encodes for the current revision.
    EXPECT_EQ(PoseIds(4, replica->Capture().MotionPages), std::vector<std::string>{"customer-a"});
    replica->ConsumeMotionBaseline();
    EXPECT_FALSE(replica->Capture().MotionPages.has_value());

    snapshot.MotionPages = Motion(3, {"customer-z"});
    EXPECT_EQ(MessageOf([&] { replica->Stage(CustomerJson::Write(snapshot)); }),
              "Snapshot motion refers to an unknown customer.");
    // The id is known this time, but the pages were encoded for revision 2 inside a snapshot at
    // revision 3.
    snapshot.MotionPages = Motion(2, {"customer-a"});
    EXPECT_EQ(MessageOf([&] { replica->Stage(CustomerJson::Write(snapshot)); }), "Invalid snapshot motion page.");
}

TEST_F(CustomerEntityReplicaTest, SnapshotsStageDetachedAndRollBackOnlyWhenCommitted) {
    Apply(1, Kind::Entered, Customer("customer-a", 0));
    const auto before = replica->Capture();
    CustomerEntitySnapshotDto snapshot;
    // Jumps from 1 to 9: unlike a commit, a snapshot need not follow the current revision.
    snapshot.StateRevision = 9;
    // Listed against plan order, so the capture after the commit shows that the replica sorts.
    snapshot.ActiveCustomers = {Customer("customer-c", 2), Customer("customer-b", 1)};

    auto untouched = replica->Stage(CustomerJson::Write(snapshot));
    // Rolling back a stage that was never committed must leave the replica alone, as there is no
    // earlier content to restore.
    untouched->Rollback();
    EXPECT_EQ(replica->Capture(), before);

    auto stage = replica->Stage(CustomerJson::Write(snapshot));
    EXPECT_EQ(replica->Capture(), before) << "staging must not touch the replica";
    stage->Commit();
    EXPECT_EQ(replica->StateRevision(), 9u);
    const auto captured = replica->Capture();
    ASSERT_EQ(captured.ActiveCustomers.size(), 2u);
    EXPECT_EQ(captured.ActiveCustomers[0].EntityId, "customer-b");  // by plan index
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), before);
}

TEST_F(CustomerEntityReplicaTest, RefusesDamagedSnapshots) {
    // Each case begins with a valid snapshot of one customer and breaks one thing, so the message
    // expected belongs to that edit.
    const auto write = [](auto edit) {
        CustomerEntitySnapshotDto snapshot;
        snapshot.ActiveCustomers = {Customer("customer-a", 0)};
        edit(snapshot);
        return CustomerJson::Write(snapshot);
    };
    // The text null is valid JSON that yields no snapshot, hence a different message from the
    // cut-off brace. The duplicate differs in plan index, which shows that ids alone decide. The
    // last two set one total without the others that go with it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{", "Customer entity snapshot JSON is invalid."},
        {"null", "Customer entity snapshot is invalid."},
        {write([](auto& s) { s.ActiveCustomers.push_back(Customer("customer-a", 1)); }),
         "Customer entity snapshot contains duplicate IDs."},
        {write([](auto& s) { s.ActiveCustomers[0].WalkSpeedMillimetersPerSecond = 0; }),
         "Customer entity state is invalid."},
        {write([](auto& s) { s.Sales.Units = 1; }), "Customer sales summary is invalid."},
        {write([](auto& s) { s.Quality.EvaluatedCustomers = 1; }), "Customer quality aggregate is invalid."},
    };
    for (const auto& [payload, message] : cases) {
        EXPECT_EQ(MessageOf([&] { replica->Stage(payload); }), message) << payload;
    }
    // Staging changes nothing, so the replica is still at its initial revision.
    EXPECT_EQ(replica->StateRevision(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
