/*
 * Drives a customer authority to a known state, captures it, and checks what happens to that
 * capture on the way through the save section and into a second authority. Captures are refused
 * while commits are pending, so the tests tick before they save. A restore goes into an authority
 * that has not run yet: directly before registration, or through the activation path after it.
 * Tests that need a damaged save edit a copy of the shared one and build a fresh authority over a
 * copied day, so the running authority stays the reference for comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/customers/server/customer_entities_save_section.hpp"
#include "features/customers/server/customer_entity_persistent_state.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Phase = CustomerActivityPhase;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// The two records differ on purpose for the cases below: index 0 has a basket and a queue place,
// while index 1 still has shopping ahead of it. A failed ASSERT in SetUp makes GoogleTest skip the
// test body, so no test runs on a half-prepared save.
class CustomerEntityPersistenceTest : public CustomerEntityFixture {
protected:
    // Customer 0 waits at the counter, customer 1 walks to its shelf.
    void SetUp() override {
        CustomerEntityFixture::SetUp();
        day->Open(0xabc);
        driver->Tick();
        day->Admit(Arrival(0));
        ASSERT_TRUE(RunUntil(IdOf(Arrival(0)), Phase::WaitingForCheckout));
        day->Admit(Arrival(1, {{Tea, 1}}));
        ASSERT_TRUE(RunUntil(IdOf(Arrival(1)), Phase::GoingToShelf));
        // This is taken after the last RunUntil, because a capture with an uncommitted transaction
        // is refused.
        save = authority->CaptureSave();
    }

    // A fresh authority over a copy of the customer day as saved.
    std::unique_ptr<CustomerEntityAuthorityRuntime> Fresh() {
        // Each call replaces freshDay, so the member refers to the day of the most recently built
        // authority. Balance and world are shared with the original authority.
        freshDay = std::make_shared<FakeCustomerEntityDay>();
        // Only the day's save is copied. A restore checks the customer records against the
        // arrivals that are active in the day, so an empty day would refuse even the unchanged
        // save.
        freshDay->Save = day->Save;
        return std::make_unique<CustomerEntityAuthorityRuntime>(freshDay, balance, world);
    }

    // Tests treat this as read-only and edit copies of it.
    CustomerEntitiesSaveDto save;
    // Kept outside Fresh() so that a test can step the day underneath the restored authority.
    std::shared_ptr<FakeCustomerEntityDay> freshDay;
};

// Admit leaves a commit queued until the next tick. The refusal must not lose it: after one tick
// the same call returns the two customers from SetUp plus the new one, 3 in all.
TEST_F(CustomerEntityPersistenceTest, CaptureWaitsForQueuedCommits) {
    day->Admit(Arrival(2));
    EXPECT_EQ(MessageOf([&] { authority->CaptureSave(); }),
              "Capture customer persistence only after pending authority transactions commit.");
    driver->Tick();
    EXPECT_EQ(authority->CaptureSave().Customers.size(), 3u);
}

// The data is compared after each hop, from record to payload to record to authority and back to
// record, so the first failing comparison shows where a field was lost.
TEST_F(CustomerEntityPersistenceTest, SaveRoundTripsThroughItsSectionAndContinuesTheNumbering) {
    ASSERT_EQ(save.Customers.size(), 2u);
    EXPECT_EQ(save.Revision, authority->StateRevision());
    EXPECT_EQ(save.Customers[0].State.EntityId, IdOf(Arrival(0)));  // ordinal order
    EXPECT_EQ(save.Customers[0].State.QueueIndex, 0);

    // 104 and 4 are the section id and schema the reader accepts; the next test shows 105 and 3
    // being refused. Nothing has ticked since SetUp, so this payload holds the same state as the
    // saved record.
    const Persistence::Documents::SaveSection section{104, 4, authority->CaptureSavePayload()};
    std::optional<CustomerEntitiesSaveDto> read;
    std::string error;
    ASSERT_TRUE(CustomerEntitiesSaveSection::TryRead(&section, read, error)) << error;
    EXPECT_EQ(*read, save);

    auto restored = Fresh();
    restored->RestoreSave(*read);
    EXPECT_EQ(restored->StateRevision(), save.Revision);
    EXPECT_EQ(restored->CaptureSave(), save);
    EXPECT_EQ(restored->CaptureSnapshot(), authority->CaptureSnapshot());
    // Customer 1 was saved while walking to its shelf, and its restored behavior must carry the
    // flag for refreshing that target.
    EXPECT_TRUE(restored->FindBehavior(IdOf(Arrival(1)))->RefreshRestoredShelfTarget);
    // The first restore already filled this authority, so a second one is refused instead of
    // merging or replacing.
    EXPECT_EQ(MessageOf([&] { restored->RestoreSave(*read); }),
              "Restore customer entities into a fresh authority before registration.");

    // Registered on a new server, the next commit continues the saved numbering.
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry next(std::nullopt, 4, 30.0, 2048, 4194304);
    restored->Register(&next);
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver nextDriver(next);
    std::vector<CustomerEntityCommitDto> commits;
    // The loop is bounded at 200 steps so that an authority that never commits fails the assertion
    // below instead of hanging the run.
    for (int i = 0; i < 200 && commits.empty(); ++i) {
        freshDay->Step(50);
        commits = CustomerCommits(nextDriver.Tick().Commits);
    }
    ASSERT_FALSE(commits.empty());
    // With a saved revision of 12 the first commit must be 13. Numbering that started over would
    // give 1 here.
    EXPECT_EQ(commits[0].StateRevision, save.Revision + 1);
}

TEST_F(CustomerEntityPersistenceTest, DamagedOrOtherSectionsAreRefusedWithAReason) {
    // Where the expected message is empty, the text ends in parser detail, so only its beginning
    // is compared. The first two rows carry the same harmless payload and differ from a good
    // section only in id or schema, which pins the refusal to that value.
    const std::vector<std::pair<Persistence::Documents::SaveSection, std::string>> cases = {
        {{105, 4, "{}"}, "Customer save section is missing."},
        {{104, 3, "{}"}, "Unsupported customer save schema: 3."},
        {{104, 4, "{\"Revision\":"}, ""},
        {{104, 4, "null"}, "Customer save data is unreadable: null."},
        {{104, 4, "{\"Customers\":[null]}"}, ""},
    };
    for (const auto& [section, message] : cases) {
        std::optional<CustomerEntitiesSaveDto> read;
        std::string error;
        EXPECT_FALSE(CustomerEntitiesSaveSection::TryRead(&section, read, error)) << section.Payload;
        EXPECT_FALSE(read.has_value());
        if (message.empty()) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // starts-with test.
            EXPECT_EQ(error.rfind("Customer save data is unreadable: ", 0), 0u) << error;
        } else {
            EXPECT_EQ(error, message);
        }
    }
}

// Each case makes one edit, restores it into its own authority and expects one exact message. The
// messages therefore also fix the order of the checks: 161 copies of customer 0 repeat an identity
// too, yet the collection is what gets reported.
TEST_F(CustomerEntityPersistenceTest, RestoreRefusesInconsistentSavesAndChangesNothing) {
    struct Case {
        const char* Name;
        std::function<void(CustomerEntitiesSaveDto&)> Edit;
        std::string Message;
    };
    // The edit lambdas capture these two helpers by reference, so the helpers must stay in scope
    // as long as the case list is used.
    const auto first = [](CustomerEntitiesSaveDto& s) -> CustomerBehaviorSaveDto& { return s.Customers[0]; };
    const auto second = [](CustomerEntitiesSaveDto& s) -> CustomerBehaviorSaveDto& { return s.Customers[1]; };
    const std::vector<Case> cases = {
        {"too many", [](auto& s) { s.Customers.resize(161, s.Customers[0]); }, "Saved customer collection is invalid."},
        {"fewer than active", [](auto& s) { s.Customers.pop_back(); }, "Saved customers do not match the business day."},
        {"quality beyond departures", [](auto& s) { s.Quality = CustomerQualitySummaryDto{1, 50, 0, 1, 0}; },
         "Saved quality exceeds departed customers."},
        {"sales invalid", [](auto& s) { s.Sales.Units = 3; }, "Customer sales summary is invalid."},
        {"queue gap", [&](auto& s) { second(s).State.QueueIndex = 2; }, "Saved queue contains a gap."},
        {"queue repeat", [&](auto& s) { second(s).State.QueueIndex = 0; }, "Saved queue repeats a position."},
        {"missing station",
         [&](auto& s) {
             first(s).State.CheckoutStationId = "checkout.other";
         },
         "Saved queue references a missing station."},
        {"bad id", [&](auto& s) { first(s).State.EntityId = std::string(300, 'a'); }, "Saved customer behavior is invalid."},
        {"negative timer", [&](auto& s) { first(s).RemainingMilliseconds = -1; }, "Saved customer behavior is invalid."},
        {"index beyond list", [&](auto& s) { first(s).ShoppingIndex = 9; }, "Saved customer behavior is invalid."},
        {"basket item", [&](auto& s) { first(s).State.Items[0].PriceCents = 0; }, "Saved customer basket is invalid."},
        {"basket total", [&](auto& s) { first(s).State.TotalPriceCents += 1; }, "Saved basket total is inconsistent."},
        {"shopping entry", [&](auto& s) { first(s).Shopping[0] = ""; }, "Saved shopping list is invalid."},
        {"durable twice",
         [&](auto& s) {
             // Both Tea entries lie within the original length of 2, so the only thing wrong is
             // that the durable occurs twice.
             auto& c = second(s);
             c.Shopping = {Tea, Tea};
             c.OriginalShoppingLength = 2;
             c.DurableProductId = Tea;
             c.DurableBudgetCents = 1000;
         },
         "Saved durable demand must occur exactly once."},
        {"durable extra",
         [&](auto& s) {
             // An original length of 1 covers only Milk at index 0. Tea at index 1 occurs exactly
             // once but lies outside the original demand.
             auto& c = second(s);
             c.Shopping = {Milk, Tea};
             c.OriginalShoppingLength = 1;
             c.DurableProductId = Tea;
             c.DurableBudgetCents = 1000;
         },
         "A durable must be original shopping demand."},
        {"no arrival", [&](auto& s) { second(s).State.PlanIndex = 7; }, "Saved visitor has no arrival."},
        {"same plan twice", [&](auto& s) { second(s).State.PlanIndex = 0; },
         "Saved customer identities do not match active arrivals."},
    };
    for (const auto& c : cases) {
        // Working on a copy keeps one case's edit out of the next.
        auto edited = save;
        c.Edit(edited);
        auto restored = Fresh();
        EXPECT_EQ(MessageOf([&] { restored->RestoreSave(edited); }), c.Message) << c.Name;
        EXPECT_EQ(restored->StateRevision(), 0u) << c.Name;
        EXPECT_TRUE(restored->CaptureActiveCustomers().empty()) << c.Name;
        // The stations are checked as well as the customers, because a refusal that had already
        // touched them would leave their revision above 0.
        EXPECT_EQ(restored->Stations().Revision(), 0u) << c.Name;
        // Nothing was half restored: the unchanged save still restores.
        EXPECT_NO_THROW(restored->RestoreSave(save)) << c.Name;
    }
}

// The refusal has two causes here. The fresh authority is not registered yet, and the fixture's
// authority is registered but has already been running.
TEST_F(CustomerEntityPersistenceTest, RestoreBeforeActivationNeedsAnUnusedRegisteredAuthority) {
    auto restored = Fresh();
    EXPECT_EQ(MessageOf([&] { restored->RestoreBeforeActivation(save); }),
              "Customer restore requires an inactive, unused authority.");
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry next(std::nullopt, 4, 30.0, 2048, 4194304);
    restored->Register(&next);
    restored->RestoreBeforeActivation(save);
    EXPECT_EQ(restored->StateRevision(), save.Revision);
    EXPECT_EQ(MessageOf([&] { authority->RestoreBeforeActivation(save); }),
              "Customer restore requires an inactive, unused authority.");
}

// The state is built by hand and passed straight to the capture function, without an authority.
// Waiting for checkout appears twice because the result depends on whether a station is set; the
// shelf rows set a station too, to show that it does not matter there.
TEST_F(CustomerEntityPersistenceTest, InterruptedStatesAreSavedStandingUp) {
    struct Case {
        Phase From;
        std::string Station;
        Phase To;
        CustomerFeedbackReason Feedback;
    };
    const std::vector<Case> cases = {
        {Phase::TakingProduct, "checkout.initial", Phase::GoingToShelf, CustomerFeedbackReason::None},
        {Phase::InspectingShelf, "checkout.initial", Phase::GoingToShelf, CustomerFeedbackReason::None},
        {Phase::WaitingForCheckout, "checkout.initial", Phase::GoingToCheckout, CustomerFeedbackReason::None},
        {Phase::WaitingForCheckout, "", Phase::WaitingForCheckout, CustomerFeedbackReason::NoCheckout},
        {Phase::Leaving, "", Phase::Leaving, CustomerFeedbackReason::None},
    };
    for (const auto& c : cases) {
        CustomerEntityStateDto state;
        state.IsInterrupted = true;
        state.HitSequence = 4;
        state.PaymentOpen = true;
        state.Feedback = CustomerFeedbackReason::Attacked;
        state.Phase = c.From;
        state.CheckoutStationId = c.Station;
        const auto saved = CapturePersistentState(state);
        EXPECT_FALSE(saved.IsInterrupted);
        EXPECT_FALSE(saved.PaymentOpen);
        EXPECT_EQ(saved.HitSequence, 0u);
        EXPECT_EQ(saved.Phase, c.To);
        EXPECT_EQ(saved.Feedback, c.Feedback);
    }
}

// The third customer is admitted but no tick follows, so the snapshot must still list two.
TEST_F(CustomerEntityPersistenceTest, SnapshotListsCommittedCustomersByPlanIndex) {
    day->Admit(Arrival(2));  // queued, not yet committed
    const auto snapshot = authority->CaptureSnapshot();
    ASSERT_EQ(snapshot.ActiveCustomers.size(), 2u);
    EXPECT_EQ(snapshot.ActiveCustomers[0].PlanIndex, 0);
    EXPECT_EQ(snapshot.ActiveCustomers[1].PlanIndex, 1);
    EXPECT_EQ(snapshot.StateRevision, authority->StateRevision());
    EXPECT_FALSE(snapshot.MotionPages.has_value());
    std::optional<CustomerEntitySnapshotDto> read;
    ASSERT_TRUE(CustomerJson::TryRead(authority->CapturePayload(), read));
    EXPECT_EQ(*read, snapshot);

    // With a motion source, a customer without a pose is left out of the pages but stays in the list.
    const auto posed = IdOf(Arrival(1));
    // The id is captured by value because the authority keeps this callback beyond the statement
    // that creates it.
    authority->MotionSnapshotSource = [posed](std::string_view id) -> std::optional<CustomerMotionPose> {
        if (id != posed) {
            return std::nullopt;
        }
        return CustomerMotionPose{"", 10, 0, 20, 0, 77, true, true};
    };
    const auto withMotion = authority->CaptureSnapshot();
    ASSERT_TRUE(withMotion.MotionPages.has_value());
    // Decoding takes the state revision along with the pages, so both come from the same snapshot.
    const auto poses = CustomerMotionWire::DecodeSnapshot(withMotion.StateRevision, *withMotion.MotionPages);
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(poses[0].Id, posed);
    // The source's pose ends in 77, true, true, yet the decoded hit is 0 and the interruption
    // false: the pose supplies the movement, not these two.
    EXPECT_EQ(poses[0].Hit, 0u);  // from the committed state
    EXPECT_FALSE(poses[0].Interrupted);
    EXPECT_EQ(withMotion.ActiveCustomers.size(), 2u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
