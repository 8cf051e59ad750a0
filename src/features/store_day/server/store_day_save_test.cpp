/*
 * Exercises the store day's save from both ends: the JSON reader on its own, and an authority that
 * is restored from a record and then captured, stepped or sent commands. Most tests start from one
 * consistent record, a completed day 4, and change just the fields they need. Saves that break a
 * rule must be refused before they touch the authority or its customers. The later tests carry on
 * from a restored state to show that draining, voting and the revision limit work as they would
 * without a reload.
 */
#include <gtest/gtest.h>

#include "content/persistence/sections/save_section_registry.hpp"
#include "features/store_day/server/testing/store_day_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {
namespace {

using Shared::StoreDayPhase;

// A consistent save of day 4, Completed, with a settlement of that day.
StoreDaySaveDto CompletedDayFour() {
    // The parts depend on each other: day 4 stands in the save, in the settlement and in the
    // revenue record, because a completed day is already settled. A test that moves the phase back
    // to Open or Closing also has to set the last two to day 3, or the restore refuses the save.
    StoreDaySaveDto save;
    save.StateRevision = 17;
    save.DayNumber = 4;
    save.PublishedPhase = StoreDayPhase::Completed;
    save.StoreScalePercent = 130;
    save.OpeningPlayerCount = 3;
    save.VariationPercent = -4;
    save.Customers = CustomerSave(CustomerBusinessDayState::Completed);
    save.Charges = Shared::StoreDayChargesDto{100, 20, 30};
    Shared::StoreDaySettlementDto settlement;
    settlement.DayNumber = 4;
    settlement.RevenueCents = 900;
    settlement.SoldCostCents = 300;
    settlement.Products = std::vector<std::optional<Shared::ProductDaySales>>{
        Shared::ProductDaySales{"apple", false, 3, 600, 200}};
    save.LastSettlement = settlement;
    save.Revenue = Shared::StoreRevenueRecord{4000, 1500, 4, false};
    return save;
}

class StoreDaySaveTest : public StoreDayAuthorityFixture {
public:
    // The authority's error for a save restored before activation, or "" when it loads.
    std::string RestoreError(const StoreDaySaveDto& save) {
        // Each call needs a new authority, since a restore is refused once the authority has been
        // used. The rebuilt one stays in `authority`, so a test can go on to inspect or step it.
        Rebuild();
        try {
            authority->RestoreBeforeActivation(save);
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }
};

TEST_F(StoreDaySaveTest, SaveSectionRoundTripsThroughTheRegistryAndARestore) {
    Persistence::Sections::SaveSectionRegistry registry;
    authority->RegisterSave(&registry);
    authority->RestoreBeforeActivation(CompletedDayFour());
    EXPECT_EQ(customers->Restores, 1);
    // Restoring a completed day 4 restores the customers once and makes a single suppression call,
    // for that same day.
    EXPECT_EQ(customers->SuppressedFor, std::vector<std::int32_t>{4});

    const StoreDaySaveDto captured = authority->CaptureSave();
    // Nothing may be lost or adjusted by the restore: the capture equals the record that went in,
    // revision 17 included.
    EXPECT_EQ(captured, CompletedDayFour());
    const std::string payload = Shared::ToStoreDayJson(captured);
    const auto read = ReadStoreDaySave(StoreDaySaveDto::SchemaVersion, payload);
    ASSERT_TRUE(read.Ok()) << read.Error;
    EXPECT_EQ(*read.Save, captured);

    registry.Freeze();
    const auto document = registry.Capture({Persistence::Documents::SaveKind::Store, "slot-1", "p1", 1, 99});
    ASSERT_EQ(document.Sections.size(), 1u);
    EXPECT_EQ(document.Sections[0].TypeId, 103);
    EXPECT_EQ(document.Sections[0].SchemaVersion, 7);
    // The registry's section must hold the same text as the direct encoding, so the payload read
    // back above stands for what a real save contains.
    EXPECT_EQ(document.Sections[0].Payload, payload);

    // A second authority restored from the read record shows the same state.
    auto other = std::make_shared<FakeCustomerDay>();
    // This constructor takes the save directly. The separate customer fake keeps the first
    // authority's state from leaking into the comparison.
    StoreDayAuthorityRuntime restored(other, context, *read.Save);
    EXPECT_EQ(restored.CaptureSave(), captured);
    const auto snapshot = restored.CaptureSnapshot();
    EXPECT_EQ(snapshot.StateRevision, 17u);
    EXPECT_EQ(snapshot.Phase, StoreDayPhase::Completed);
    // A restored completed day starts with no countdown and no voters; the voters are published by
    // the first step after the restore.
    EXPECT_EQ(snapshot.NextDayCountdownMilliseconds, 0);
    EXPECT_TRUE(snapshot.NextDayVoters.empty());
}

TEST_F(StoreDaySaveTest, EveryReadableSchemaLoadsAndOthersAreRefused) {
    // One payload serves every version in the loop: the reader uses the schema number for the
    // range check and does not pass it to the decoder.
    const std::string payload = Shared::ToStoreDayJson(CompletedDayFour());
    for (std::uint16_t schema = 4; schema <= 7; ++schema) {
        EXPECT_TRUE(ReadStoreDaySave(schema, payload).Ok()) << schema;
    }
    // 3 and 8 lie just outside the accepted range, while 0 and 65535 are the ends of the 16-bit
    // type.
    for (const std::uint16_t schema : {0, 3, 8, 65535}) {
        const auto read = ReadStoreDaySave(static_cast<std::uint16_t>(schema), payload);
        EXPECT_EQ(read.Status, StoreDaySaveReadStatus::UnsupportedSchema) << schema;
        EXPECT_FALSE(read.Save.has_value());
        EXPECT_NE(read.Error.find("not supported"), std::string::npos);
    }
}

TEST_F(StoreDaySaveTest, OlderLayoutsAndBrokenPayloads) {
    // A schema-4 store: no revenue history, no flags.
    const std::string old =
        R"({"revision":9,"day":4,"phase":0,"scale":100,"players":1,"variation":0,)"
        R"("customers":{"State":3},"settlement":{"day":3,"revenue":700,"soldCost":100}})";
    const auto read = ReadStoreDaySave(4, old);
    ASSERT_TRUE(read.Ok()) << read.Error;
    EXPECT_FALSE(read.Save->Revenue.has_value());
    // In preparation the last settlement belongs to the day before, so day 4 with a settlement of
    // day 3 is consistent.
    EXPECT_EQ(RestoreError(*read.Save), "");
    const auto snapshot = authority->CaptureSnapshot();
    // Without a saved history the restore starts one from the last settlement: its revenue of 700
    // fills both amounts and its day 3 becomes the last day. The sold cost of 100 is not
    // subtracted.
    EXPECT_EQ(snapshot.Revenue, (Shared::StoreRevenueRecord{700, 700, 3, true}));
    EXPECT_EQ(snapshot.DayNumber, 4);
    EXPECT_EQ(snapshot.Phase, StoreDayPhase::Preparation);

    // Four ways to fail: text that is not JSON, JSON that is null, a record lacking required keys,
    // and one with all required keys whose customers are null. The last is the case
    // ReadStoreDaySave names in its own error text.
    for (const std::string& broken : {std::string("{"), std::string("null"), std::string(R"({"revision":1})"),
                                     std::string(R"({"revision":0,"day":0,"phase":0,"scale":100,"players":1,)"
                                                 R"("variation":0,"customers":null})")}) {
        const auto bad = ReadStoreDaySave(7, broken);
        EXPECT_EQ(bad.Status, StoreDaySaveReadStatus::Invalid) << broken;
        EXPECT_FALSE(bad.Save.has_value());
        EXPECT_FALSE(bad.Error.empty());
    }
}

TEST_F(StoreDaySaveTest, InconsistentSavesAreRefusedWithoutPartialState) {
    struct Case {
        const char* Name;
        std::function<void(StoreDaySaveDto&)> Break;
        std::string Message;
    };
    // Shared by the cases where phase, day, revision, players, scale or customers disagree;
    // charges, settlement, revenue and the GM request have messages of their own.
    const std::string mismatch = "Saved store day does not match customer progress.";
    const std::vector<Case> cases{
        {"day 1 in preparation",
         [](auto& s) {
             // Preparation is seen on day 0 in a fresh store, and the vote after day 1 leads
             // straight to day 2, so day 1 in preparation cannot come from normal play. The day-4
             // records are cleared because they would clash with day 1 on their own account.
             s.DayNumber = 1;
             s.PublishedPhase = StoreDayPhase::Preparation;
             s.Charges.reset();
             s.LastSettlement.reset();
             s.Revenue.reset();
         },
         mismatch},
        {"no customers", [](auto& s) { s.Customers.reset(); }, mismatch},
        {"revision below day", [](auto& s) { s.StateRevision = 3; }, mismatch},
        {"paused outside open", [](auto& s) { s.AdmissionsPaused = true; }, mismatch},
        {"five players", [](auto& s) { s.OpeningPlayerCount = 5; }, mismatch},
        {"scale 0", [](auto& s) { s.StoreScalePercent = 0; }, mismatch},
        {"unknown phase", [](auto& s) { s.PublishedPhase = static_cast<StoreDayPhase>(4); }, mismatch},
        {"customers behind the phase",
         [](auto& s) { s.Customers->State = CustomerBusinessDayState::Closing; }, mismatch},
        {"customers not started on day 4",
         [](auto& s) { s.Customers->State = CustomerBusinessDayState::NotStarted; }, mismatch},
        {"open day with other admissions",
         [](auto& s) {
             // Settlement, revenue and customers are moved along with the phase so that the pause
             // is what remains at odds. A similar open save without the pause loads in the
             // exhausted-revision test.
             s.PublishedPhase = StoreDayPhase::Open;
             s.LastSettlement->DayNumber = 3;
             s.Revenue->LastDay = 3;
             s.AdmissionsPaused = true;
             s.Customers = CustomerSave(CustomerBusinessDayState::Open);
         },
         mismatch},
        {"bad charges", [](auto& s) { s.Charges->WagesCents = -1; }, "Invalid daily operating charges."},
        {"bad settlement", [](auto& s) { s.LastSettlement->Level = 0; }, "Daily settlement report is invalid."},
        {"settlement ahead",
         [](auto& s) {
             // The settlement still names day 4, but a day that is only closing has not been
             // settled yet. With day 3 there, as in EdgeSavesThatLoad, a closing save is accepted.
             s.PublishedPhase = StoreDayPhase::Closing;
             s.Customers->State = CustomerBusinessDayState::Closing;
         },
         "Saved settlement does not match the day."},
        {"revenue ahead", [](auto& s) { s.Revenue->LastDay = 5; }, "Revenue history is ahead of the saved day."},
        {"bad revenue", [](auto& s) { s.Revenue->BestDayCents = 5000; }, "Invalid revenue history."},
        {"gm end outside closing", [](auto& s) { s.DevelopmentEndRequested = true; },
         "GM end request requires a closing day."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new record for each case, so one case's damage cannot carry into the next.
        StoreDaySaveDto save = CompletedDayFour();
        c.Break(save);
        EXPECT_EQ(RestoreError(save), c.Message);
        // A refusal must come before anything is applied. Customers restored next to an authority
        // still on day 0 would leave the two out of step.
        EXPECT_EQ(customers->Restores, 0);
        EXPECT_EQ(authority->StateRevision(), 0u);
        EXPECT_EQ(authority->CaptureSave().DayNumber, 0);
    }
}

TEST_F(StoreDaySaveTest, EdgeSavesThatLoad) {
    // The defaults plus an empty customer record are what a store that has not opened yet looks
    // like: day 0, revision 0, preparation.
    StoreDaySaveDto fresh;
    fresh.Customers = CustomerDaySaveDto{};
    EXPECT_EQ(RestoreError(fresh), "");

    // The customers stay Completed here while the phase is Closing. They may be ahead of the
    // published phase, which catches up in a later step; the opposite, customers behind the phase,
    // is refused above.
    StoreDaySaveDto closing = CompletedDayFour();
    closing.PublishedPhase = StoreDayPhase::Closing;
    closing.LastSettlement->DayNumber = 3;
    closing.Revenue->LastDay = 3;
    closing.DevelopmentEndRequested = true;
    EXPECT_EQ(RestoreError(closing), "");
    EXPECT_TRUE(authority->CaptureSnapshot().DevelopmentEndRequested);
}

TEST_F(StoreDaySaveTest, RestoreRequiresAnUnusedInactiveAuthority) {
    try {
        authority->RestoreBeforeActivation(std::nullopt);
        // Reached only if the restore did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "save");
    }
    // Constructed on its own rather than taken from the fixture; it refuses even a consistent
    // save.
    StoreDayAuthorityRuntime unregistered(customers, context);
    EXPECT_THROW(unregistered.RestoreBeforeActivation(CompletedDayFour()), Foundation::InvalidOperationError);

    // Opening the day uses the authority, so the same save that loads elsewhere is now refused.
    ASSERT_TRUE(Open().Accepted());
    try {
        authority->RestoreBeforeActivation(CompletedDayFour());
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Store day restore requires an inactive, unused authority.");
    }
}

TEST_F(StoreDaySaveTest, DevelopmentEndRequestDrainsCustomersBeforeCompleting) {
    StoreDaySaveDto closing = CompletedDayFour();
    closing.PublishedPhase = StoreDayPhase::Closing;
    closing.LastSettlement->DayNumber = 3;
    closing.Revenue->LastDay = 3;
    closing.Customers->State = CustomerBusinessDayState::Closing;
    closing.DevelopmentEndRequested = true;
    ASSERT_EQ(RestoreError(closing), "");
    // One customer still in the store is what makes the GM request need a drain.
    customers->Stats.ActiveCustomers = 1;

    // Without a drain hook the step fails.
    try {
        customers->Step();
        ADD_FAILURE();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "GM 清客无法继续：缺少顾客接线");
    }
    // The hook hands back a plan rather than clearing the customers itself, so the count drops to
    // 0 when the plan commits in a tick, not when the hook is called.
    authority->SetDevelopmentCustomerDrain([this] {
        return std::optional<Commands::AuthorityCommandPlan>(Commands::AuthorityCommandPlan::Accept(
            [this] { customers->Stats.ActiveCustomers = 0; }, {Protocol::DomainEventRecord{902, 1, "{}"}}));
    });
    customers->Step();
    customers->Step();  // the queued drain is still waiting: nothing more is queued
    EXPECT_EQ(server->Commands().QueuedSystemPlanCount(), 1);
    auto commits = Tick();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].CauseClientInstanceId, "gm-end-day-drain");
    // The drain is not a phase change: the day is still closing and moves on only after the
    // customers report Completed.
    EXPECT_FALSE(authority->TransitionPending());

    SetCustomerState(CustomerBusinessDayState::Completed);
    const auto state = LastState(StepAndTick());
    EXPECT_EQ(state.Phase, StoreDayPhase::Completed);
    // Completing the day also clears the request, which a save may carry only while closing.
    EXPECT_FALSE(state.DevelopmentEndRequested);
}

TEST_F(StoreDaySaveTest, FirstStepAfterRestoringACompletedDayPublishesTheVoters) {
    ASSERT_EQ(RestoreError(CompletedDayFour()), "");
    // Given out of order on purpose: the published list below is sorted.
    context->Voters = {"p2", "p1"};
    const auto commits = StepAndTick();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(EventTypes(commits[0]), std::vector<std::uint16_t>{324});
    const auto dto = Decode(commits[0].Events[0]);
    // The id is built from day 4 and the new revision: the save held 17, and publishing the voters
    // makes it 18.
    EXPECT_EQ(dto.RequestId, "day-voters-4-18");
    EXPECT_EQ(dto.State.NextDayVoters, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(dto.State.NextDayVotes.empty());
    // Votes carry a revision of this day's Completed states: the saved one is still valid.
    const auto vote = Vote("p1", 17u);
    ASSERT_TRUE(vote.Accepted()) << vote.Result.Reason;
    // One vote out of two voters is enough to start the ten-second countdown.
    EXPECT_EQ(LastState(vote.Commits).NextDayCountdownMilliseconds, 10000);
}

TEST_F(StoreDaySaveTest, ExhaustedRevisionsRefuseOpeningAndAdmissionChanges) {
    // The largest 32-bit unsigned value; one more would wrap to 0, so changes that need a new
    // revision have to be refused.
    constexpr std::uint32_t Last = 4294967295u;
    StoreDaySaveDto preparation = CompletedDayFour();
    preparation.StateRevision = Last;
    preparation.DayNumber = 5;  // after the vote of day 4
    preparation.PublishedPhase = StoreDayPhase::Preparation;
    // The settlement keeps day 4, which is right for preparation of day 5.
    preparation.Charges.reset();
    ASSERT_EQ(RestoreError(preparation), "");
    auto answer = Send("p1", StoreDayWireContract::OpenStoreDayCommandTypeId, Request("r", Last));
    EXPECT_EQ(answer.Result.Reason, "Store day identity space is exhausted.");

    StoreDaySaveDto open = CompletedDayFour();
    open.StateRevision = Last;
    open.PublishedPhase = StoreDayPhase::Open;
    open.LastSettlement->DayNumber = 3;
    open.Revenue->LastDay = 3;
    open.Customers->State = CustomerBusinessDayState::Open;
    ASSERT_EQ(RestoreError(open), "");
    answer = Send("p1", StoreDayWireContract::CloseStoreDayCommandTypeId, Request("r", Last));
    EXPECT_EQ(answer.Result.Reason, "Store day revision space is exhausted.");
    // The day can no longer move on either.
    SetCustomerState(CustomerBusinessDayState::Completed);
    // Customers are done, yet no commit appears: completing the day would need a revision too, and
    // the step neither publishes one nor throws.
    EXPECT_TRUE(StepAndTick().empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
