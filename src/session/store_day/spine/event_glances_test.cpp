/*
 * Checks that glances agree with the records their JSON was written from, and that the digest and
 * the augmenter chain read no payload more often than needed. The builders fill typed records and
 * serialise them through RecordJson::Write, so the texts under test have the writer's own shape.
 * The tests widen step by step: the bare glance functions, then one PlanEventDigest asked about a
 * plan, its copy and an added event, then the server's whole augmenter run through Host. Cost is
 * measured as the difference between two readings of the digest's static counters, so nothing else
 * may glance or decode between them.
 */
#include "session/store_day/spine/event_glances.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "core/protocol/mapping/record_json.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/progression/guidance/shared/store_onboarding.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "session/store_day/spine/plan_event_digest.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_fixtures_for_tests.hpp"
#include "session/store_day/testing/store_host_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using namespace Testing;
namespace Customers = Features::Customers::Shared;
namespace Inventory = Features::Inventory::Shared;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
using Event = Networking::Protocol::DomainEventRecord;
using Kind = Customers::CustomerEntityChangeKind;
using Outcome = Customers::CustomerShoppingOutcome;
using Phase = Customers::CustomerActivityPhase;
using Stage = Customers::CustomerCheckoutStage;

// Builds a commit with a customer in it; `sales` decides whether the day's summary stands beside
// the customer, which a completed purchase needs to count as a sale.
Customers::CustomerEntityCommitDto Commit(Kind kind, Phase phase, Outcome outcome, Stage stage, bool sales,
                                          Customers::CustomerVisitKind visit = Customers::CustomerVisitKind::Customer) {
    Customers::CustomerEntityCommitDto commit;
    commit.StateRevision = 4;
    commit.Kind = kind;
    if (sales) {
        commit.Sales = Customers::CustomerSalesSummaryDto{};
        commit.Sales->Transactions = 1;
    }
    Customers::CustomerEntityStateDto customer;
    // The digest test spells this id out again in its expectation, so the two have to change
    // together.
    customer.EntityId = "customer-00000000000000a1-3";
    customer.VisitKind = visit;
    customer.Phase = phase;
    customer.Outcome = outcome;
    customer.CheckoutStage = stage;
    customer.WalkSpeedMillimetersPerSecond = 1200;
    // A purchase carries what was bought, and the total matches its single item: 300 cents in
    // both. The other outcomes leave the basket empty and the total at its default.
    if (outcome == Outcome::Purchased) {
        customer.Items.push_back({});
        // front() needs the fixture's product list to hold at least one entry.
        customer.Items.back().ProductId = Products()->Products().front()->ProductId();
        customer.Items.back().PriceCents = 300;
        customer.TotalPriceCents = 300;
    }
    commit.Customer = customer;
    return commit;
}

// The returned event holds the written text, and a customer glance of it keeps a view into that
// text. A caller that reads EntityId later must therefore keep the event in a variable.
Event CustomerEvent(const Customers::CustomerEntityCommitDto& commit) {
    return {Customers::CustomerEntityWireContract::CommitEventTypeId, Customers::CustomerEntityWireContract::SchemaVersion,
            RecordJson::Write(commit)};
}

// Names a shelf but no removed box or shelf, so a glance of it has to answer false for both
// removals.
Event InventoryEvent(Inventory::InventoryOperationKind operation) {
    Inventory::InventoryCommitDto commit;
    commit.Operation = operation;
    commit.RequestId = "customer-take-1";
    commit.ShelfEntityId = "shelf.1";
    return {Inventory::InventoryWireContract::CommitEventTypeId, 1, RecordJson::Write(commit)};
}

TEST(EventGlancesTest, AGlanceTellsWhatTheWrittenRecordHolds) {
    // The rows differ in kind, phase, outcome, stage, visit and sales, so a glance that mixed up
    // two members or fell back to defaults would fail on at least one of them.
    const Customers::CustomerEntityCommitDto commits[] = {
        Commit(Kind::Updated, Phase::GoingToShelf, Outcome::None, Stage::None, false),
        Commit(Kind::Updated, Phase::Leaving, Outcome::Purchased, Stage::Completed, true),
        Commit(Kind::Entered, Phase::Entering, Outcome::None, Stage::None, false, Customers::CustomerVisitKind::Thief),
        Commit(Kind::Departed, Phase::Leaving, Outcome::ForcedUnpaidExit, Stage::Queued, false),
    };
    for (const auto& commit : commits) {
        const auto event = CustomerEvent(commit);  // the glance's texts point into it
        const auto glance = GlanceAtCustomerCommit(event);
        ASSERT_TRUE(glance) << RecordJson::Write(commit);
        EXPECT_EQ(glance->Kind, commit.Kind);
        EXPECT_EQ(glance->HasSales, commit.Sales.has_value());
        EXPECT_TRUE(glance->HasCustomer);
        EXPECT_EQ(glance->VisitKind, commit.Customer->VisitKind);
        EXPECT_EQ(glance->Phase, commit.Customer->Phase);
        EXPECT_EQ(glance->Outcome, commit.Customer->Outcome);
        EXPECT_EQ(glance->CheckoutStage, commit.Customer->CheckoutStage);
        EXPECT_EQ(glance->EntityId, commit.Customer->EntityId);
    }
    // A commit with neither customer nor sales is still readable: the glance exists and its two
    // flags say what is missing, which is different from having no glance.
    Customers::CustomerEntityCommitDto reset;
    reset.StateRevision = 1;
    // The event is a temporary that is gone after this statement, so only the glance's flags may
    // be read from here on, not its EntityId.
    const auto none = GlanceAtCustomerCommit(CustomerEvent(reset));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->HasCustomer || none->HasSales);
    // Here the temporary event lives until the end of the full expression, so the glance is used
    // while its text still exists.
    EXPECT_TRUE(GlanceAtCustomerCommit(CustomerEvent(commits[1]))->CompletesPurchase());
    EXPECT_FALSE(GlanceAtCustomerCommit(CustomerEvent(commits[0]))->CompletesPurchase());

    // Both removals are set in one record so that each flag is seen true; the CustomerTake event
    // below shows both false.
    auto removing = Inventory::InventoryCommitDto{};
    removing.Operation = Inventory::InventoryOperationKind::BoxDisposed;
    removing.RemovedBoxEntityId = "box.1";
    removing.RemovedShelfEntityId = "shelf.2";
    const auto glance = GlanceAtInventoryCommit({Inventory::InventoryWireContract::CommitEventTypeId, 1,
                                                 RecordJson::Write(removing)});
    ASSERT_TRUE(glance);
    EXPECT_EQ(glance->Operation, Inventory::InventoryOperationKind::BoxDisposed);
    EXPECT_TRUE(glance->RemovesBox && glance->RemovesShelf);
    const auto take = GlanceAtInventoryCommit(InventoryEvent(Inventory::InventoryOperationKind::CustomerTake));
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->RemovesBox || take->RemovesShelf);

    // A customer whose phase is a string, an object that is never closed, and a commit without its
    // kind. Each has to give no glance at all, because one filled with defaults would be acted on,
    // whereas none sends the caller to the full read.
    for (const char* unread : {R"({"kind":3,"stateRevision":1,"customer":{"phase":"5"}})", "{", R"({"stateRevision":1})"}) {
        EXPECT_FALSE(GlanceAtCustomerCommit({Customers::CustomerEntityWireContract::CommitEventTypeId, 1, unread}))
            << unread;
    }
    // The event type is checked as well as the text: a well-formed inventory commit gives no
    // customer glance.
    EXPECT_FALSE(GlanceAtCustomerCommit(InventoryEvent(Inventory::InventoryOperationKind::CustomerTake)));
}

TEST(EventGlancesTest, TheDigestGlancesAtAnEnteringEventOnceForEveryCopyOfIt) {
    const Plan entering = Plan::Accept(
        [] {}, {CustomerEvent(Commit(Kind::Updated, Phase::Leaving, Outcome::Purchased, Stage::Completed, true)),
                InventoryEvent(Inventory::InventoryOperationKind::ShelfCreated)});
    PlanEventDigest events(entering);
    const Plan copy = entering;  // as a later augmenter receives it
    // The counter is shared by every digest and keeps running across tests, so only its growth
    // from this point means anything.
    const auto before = PlanEventDigest::GlancesSoFar();
    const auto customer = events.CustomerGlance(copy.Events()[0]);
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->CompletesPurchase());
    EXPECT_EQ(customer->EntityId, "customer-00000000000000a1-3");
    // The kept glance's text is the entering event's, which outlives the copy (a later augmenter's plan, freed
    // when the next augmenter replaces it), though it was asked about the copy's event.
    const std::string_view text = *entering.Events()[0].Payload;
    // std::less_equal orders pointers even when they belong to different buffers, where the
    // built-in comparison gives no dependable answer. Both ends of the id have to fall inside the
    // entering payload.
    EXPECT_TRUE(std::less_equal<const char*>{}(text.data(), customer->EntityId.data()) &&
                std::less_equal<const char*>{}(customer->EntityId.data() + customer->EntityId.size(),
                                               text.data() + text.size()))
        << "the glance points into the entering plan's event";
    EXPECT_EQ(events.CustomerGlance(entering.Events()[0])->EntityId, customer->EntityId);
    EXPECT_EQ(events.InventoryGlance(entering.Events()[1])->Operation, Inventory::InventoryOperationKind::ShelfCreated);
    EXPECT_EQ(events.InventoryGlance(copy.Events()[1])->Operation, Inventory::InventoryOperationKind::ShelfCreated);
    EXPECT_FALSE(events.CustomerGlance(copy.Events()[1])) << "an inventory commit is no customer commit";
    EXPECT_FALSE(events.InventoryGlance(copy.Events()[0]));
    // Six questions, two glances: one for the customer event and one for the inventory event. The
    // repeats are answered from what was kept, and the two questions of the wrong type return
    // before anything is counted.
    EXPECT_EQ(PlanEventDigest::GlancesSoFar() - before, 2u);

    // This event is not in the entering plan, so the digest has no slot to keep its glance in, and
    // two calls add two: 2 becomes 4.
    const Event added = CustomerEvent(Commit(Kind::Departed, Phase::Leaving, Outcome::Browsed, Stage::None, false));
    EXPECT_EQ(events.CustomerGlance(added)->Kind, Kind::Departed);
    EXPECT_EQ(events.CustomerGlance(added)->Kind, Kind::Departed);
    EXPECT_EQ(PlanEventDigest::GlancesSoFar() - before, 4u) << "an added event is glanced at on each call";
}

// A host's server and store with the tree, the ledger and the onboarding in the augmenter chain.
struct Host : StoreHost {
    Host() : StoreHost(StoreBalance()) {}

    // The accepted plan after the chain, and how many payloads the chain decoded for it.
    std::pair<Plan, std::uint64_t> Augment(std::vector<Event> events) {
        // Both counters are read right before the augmenter runs and again after it, so the
        // differences belong to this one pass.
        const auto before = PlanEventDigest::DecodesSoFar();
        const auto glancedBefore = PlanEventDigest::GlancesSoFar();
        auto plan = server->Commands().PlanAugmenter()(Plan::Accept([] {}, std::move(events)));
        glanced = PlanEventDigest::GlancesSoFar() - glancedBefore;
        return {std::move(plan), PlanEventDigest::DecodesSoFar() - before};
    }
    // How many payloads the last Augment glanced at.
    std::uint64_t glanced = 0;
};

// Looks at the event type alone, which is enough to tell that an augmenter added its event.
bool Carries(const Plan& plan, std::uint16_t type) {
    return std::any_of(plan.Events().begin(), plan.Events().end(), [&](const auto& e) { return e.TypeId == type; });
}

TEST(EventGlancesTest, TheChainReadsOnlyTheCommitsItActsOnAndEachOnce) {
    Host host;
    // With these features off, the zero decodes expected below would hold without showing
    // anything, so the test stops here if they are not running.
    ASSERT_TRUE(host.session.IsRunning(StoreDayFeature::StockCosts));
    ASSERT_TRUE(host.session.IsRunning(StoreDayFeature::Onboarding));

    // Customers walking and coming in, a product taken: nothing any augmenter takes.
    const std::vector<Event> passing{
        CustomerEvent(Commit(Kind::Updated, Phase::GoingToShelf, Outcome::None, Stage::None, false)),
        CustomerEvent(Commit(Kind::Entered, Phase::Entering, Outcome::None, Stage::None, false)),
        CustomerEvent(Commit(Kind::Updated, Phase::Leaving, Outcome::Browsed, Stage::None, false)),
        InventoryEvent(Inventory::InventoryOperationKind::CustomerTake)};
    const auto [passed, unread] = host.Augment(passing);
    EXPECT_EQ(unread, 0u);
    // Four events give four glances however many augmenters ask, because they share the digest of
    // the pass.
    EXPECT_EQ(host.glanced, passing.size()) << "every commit glanced at once for the whole chain";
    EXPECT_EQ(passed.Events(), passing);

    // A completed purchase: the tree, the ledger and the onboarding each take it, from one decoding.
    const auto [sold, decoded] =
        host.Augment({CustomerEvent(Commit(Kind::Updated, Phase::Leaving, Outcome::Purchased, Stage::Completed, true))});
    // Several augmenters need the full record here, so a count above one would mean that they no
    // longer share the decoded commit.
    EXPECT_EQ(decoded, 1u);
    EXPECT_EQ(host.glanced, 1u);
    EXPECT_TRUE(Carries(sold, Features::Tutorial::Shared::StoreOnboardingWire::Event)) << "the first checkout";
    EXPECT_TRUE(Carries(sold, Features::BusinessGrowth::Shared::BusinessGrowthWire::Event)) << "the sale";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
