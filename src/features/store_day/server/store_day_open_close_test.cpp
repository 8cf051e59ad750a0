/*
 * Tests opening the store and pausing and resuming admissions by sending commands and comparing
 * the result, the commits and what the authority and customer day hold afterwards. The fixture
 * supplies the authority, the server and recording doubles for the customer day and the opening
 * context, so a test arranges those, sends a command and then reads them back. The Open and Close
 * helpers send the authority's current revision, while Send takes a raw payload, which is how
 * malformed and stale requests are made. Refusals are compared by exact text, so rewording a
 * message in the handlers breaks tests here.
 */
#include <gtest/gtest.h>

#include "features/store_day/server/testing/store_day_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing {
namespace {

using Commands::AuthorityCommandRejection;
using Shared::StoreDayPhase;

constexpr auto OpenType = StoreDayWireContract::OpenStoreDayCommandTypeId;
constexpr auto CloseType = StoreDayWireContract::CloseStoreDayCommandTypeId;

// Compares the exact text as well as the code, because several refusals share Conflict and only
// the text tells which check answered. The result carries the reason as a number, hence the cast.
void ExpectRejected(const Protocol::CommandResultMessage& result, AuthorityCommandRejection reason,
                    const std::string& text) {
    EXPECT_EQ(result.Status, Protocol::CommandResultStatus::Rejected);
    EXPECT_EQ(result.ReasonCode, static_cast<std::uint16_t>(reason));
    EXPECT_EQ(result.Reason, text);
}

class StoreDayOpenCloseTest : public StoreDayAuthorityFixture {};

// The figures 42, 120, 2 and 7 are not set here; they come from the fixture's doubles and must
// reach the event unchanged.
TEST_F(StoreDayOpenCloseTest, NewStoreOpensDayOneWithThePreparedPlanAndLockedCharges) {
    // The first charge depends on the day, so finding 1000 later shows that the hook was asked for
    // day 1 and not for the stored day 0.
    authority->SetCaptureDayCharges([](std::int32_t day) {
        return Shared::StoreDayChargesDto{1000 * day, 200, 300};
    });
    const auto answer = Open();

    ASSERT_TRUE(answer.Accepted()) << answer.Result.Reason;
    ASSERT_EQ(answer.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(answer.Commits[0]), std::vector<std::uint16_t>{320});
    const auto dto = Decode(answer.Commits[0].Events[0]);
    EXPECT_EQ(dto.ActorPlayerId, "p1");
    EXPECT_EQ(dto.RequestId, "open-1");
    EXPECT_EQ(dto.State.StateRevision, 1u);
    EXPECT_EQ(dto.State.DayNumber, 1);
    EXPECT_EQ(dto.State.Phase, StoreDayPhase::Open);
    EXPECT_EQ(dto.State.ElapsedMilliseconds, 0);
    EXPECT_EQ(dto.State.PlannedArrivals, 42);
    EXPECT_EQ(dto.State.StoreScalePercent, 120);
    EXPECT_EQ(dto.State.OpeningPlayerCount, 2);
    EXPECT_EQ(dto.State.VariationPercent, 7);
    EXPECT_EQ(dto.State.Charges, (Shared::StoreDayChargesDto{1000, 200, 300}));

    ASSERT_EQ(customers->PrepareCalls.size(), 1u);
    EXPECT_EQ(customers->PrepareCalls[0].Day, 1);
    EXPECT_EQ(customers->PrepareCalls[0].Variation, 7);
    EXPECT_EQ(customers->PrepareCalls[0].Seed, 0xfeedu + 1);
    ASSERT_EQ(context->ParameterCalls.size(), 1u);
    EXPECT_EQ(context->ParameterCalls[0].second, driver->TickIndex());  // the server tick of the command
    EXPECT_EQ(customers->OpenedDays, 1);
    EXPECT_EQ(customers->Stats.State, CustomerBusinessDayState::Open);

    // The event was built when the command was planned, so a separate snapshot is needed to show
    // that the commit wrote the same values into the authority.
    const auto snapshot = authority->CaptureSnapshot();
    EXPECT_EQ(snapshot.StateRevision, 1u);
    EXPECT_EQ(snapshot.Phase, StoreDayPhase::Open);
    EXPECT_EQ(snapshot.Charges, dto.State.Charges);
}

// Walks through PlanOpen's refusals in a table, where a row spoils one condition and expects the
// matching text, with no commit, no new revision and no opened day.
TEST_F(StoreDayOpenCloseTest, RefusedOpeningsChangeNothing) {
    struct Case {
        const char* Name;
        std::function<void(StoreDayOpenCloseTest&)> Arrange;
        std::string Payload;
        AuthorityCommandRejection Reason;
        std::string Text;
    };
    // A missing member makes the request undecodable, while null decodes to no request at all, so
    // the two expect different texts. The stale row sends 1 to an authority at revision 0, which
    // shows that a number ahead is refused like one behind.
    const std::vector<Case> cases{
        {"not json", {}, "{", AuthorityCommandRejection::InvalidPayload, "Open store day request JSON is invalid."},
        {"missing member", {}, R"({"requestId":"r"})", AuthorityCommandRejection::InvalidPayload,
         "Open store day request JSON is invalid."},
        {"null request", {}, "null", AuthorityCommandRejection::InvalidPayload, "Open store day request is invalid."},
        {"blank id", {}, Request("  ", 0), AuthorityCommandRejection::InvalidPayload,
         "Open store day request is invalid."},
        {"too long id", {}, Request(std::string(129, 'a'), 0), AuthorityCommandRejection::InvalidPayload,
         "Open store day request is invalid."},
        {"unauthorised", [](auto& t) { t.context->Unauthorized = {"p1"}; }, Request("r", 0),
         AuthorityCommandRejection::PermissionDenied, "The player is not authorized to open the store."},
        {"stale revision", {}, Request("r", 1), AuthorityCommandRejection::Conflict, "Store day revision changed."},
        {"boss phone", [](auto& t) { t.authority->SetOpeningBlockReason([] { return std::string("先接一下老板的电话。"); }); },
         Request("r", 0), AuthorityCommandRejection::Conflict, "先接一下老板的电话。"},
        {"customer day closing", [](auto& t) { t.SetCustomerState(CustomerBusinessDayState::Closing); },
         Request("r", 0), AuthorityCommandRejection::Conflict, "The store is already open or still closing."},
        {"parameters unavailable", [](auto& t) { t.context->ParametersFailure = "no balance data"; },
         Request("r", 0), AuthorityCommandRejection::Conflict, "Opening parameters are unavailable: no balance data"},
        {"preparation fails",
         [](auto& t) { t.customers->PrepareFailure = "Invalid permanent promotion traffic."; }, Request("r", 0),
         AuthorityCommandRejection::Conflict, "Invalid permanent promotion traffic."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A row's hooks and failures would otherwise carry over: the blocking text of the phone
        // row would answer the rows after it.
        Rebuild();
        if (c.Arrange) {
            c.Arrange(*this);
        }
        const auto answer = Send("p1", OpenType, c.Payload);
        ExpectRejected(answer.Result, c.Reason, c.Text);
        EXPECT_TRUE(answer.Commits.empty());
        EXPECT_EQ(authority->StateRevision(), 0u);
        EXPECT_EQ(customers->OpenedDays, 0);
    }
}

// The second Open carries the current revision 1 and so gets as far as the state check. The raw
// request expects 0 and is answered by the revision check, although the open store would refuse it
// too, which fixes the order of the two.
TEST_F(StoreDayOpenCloseTest, OpenRefusesWhileOpenUnlessPausedAndChecksTheRevisionFirst) {
    ASSERT_TRUE(Open().Accepted());
    ExpectRejected(Open().Result, AuthorityCommandRejection::Conflict, "The store is already open or still closing.");
    // One behind is stale even though everything else would allow it.
    ExpectRejected(Send("p1", OpenType, Request("r", 0)).Result, AuthorityCommandRejection::Conflict,
                   "Store day revision changed.");
}

// Follows the revision through 1 for the opening, 2 for the pause and 3 for the resume, with the
// day number still 1 at the end.
TEST_F(StoreDayOpenCloseTest, PauseAndResumeAdmissionsKeepTheDayOpen) {
    ASSERT_TRUE(Open().Accepted());

    const auto paused = Close("p2");
    ASSERT_TRUE(paused.Accepted()) << paused.Result.Reason;
    ASSERT_EQ(paused.Commits.size(), 1u);
    EXPECT_EQ(EventTypes(paused.Commits[0]), std::vector<std::uint16_t>{322});
    const auto pausedDto = Decode(paused.Commits[0].Events[0]);
    EXPECT_EQ(pausedDto.ActorPlayerId, "p2");
    EXPECT_EQ(pausedDto.State.Phase, StoreDayPhase::Open);
    EXPECT_TRUE(pausedDto.State.AdmissionsPaused);
    EXPECT_EQ(pausedDto.State.StateRevision, 2u);
    EXPECT_TRUE(customers->Paused);

    ExpectRejected(Close().Result, AuthorityCommandRejection::Conflict, "The store is not open.");

    const auto resumed = Open();
    ASSERT_TRUE(resumed.Accepted()) << resumed.Result.Reason;
    EXPECT_EQ(EventTypes(resumed.Commits[0]), std::vector<std::uint16_t>{320});
    const auto resumedState = Decode(resumed.Commits[0].Events[0]).State;
    EXPECT_FALSE(resumedState.AdmissionsPaused);
    EXPECT_EQ(resumedState.DayNumber, 1);
    EXPECT_EQ(resumedState.StateRevision, 3u);
    EXPECT_FALSE(customers->Paused);
    EXPECT_EQ(customers->PrepareCalls.size(), 1u);  // no new day was prepared
    EXPECT_EQ(customers->OpenedDays, 1);
}

TEST_F(StoreDayOpenCloseTest, RefusedClosings) {
    ExpectRejected(Send("p1", CloseType, "[").Result, AuthorityCommandRejection::InvalidPayload,
                   "Close store day request JSON is invalid.");
    // An empty id is well-formed JSON and decodes, so it fails at the id rule with the second
    // text.
    ExpectRejected(Send("p1", CloseType, R"({"requestId":"","expectedRevision":0})").Result,
                   AuthorityCommandRejection::InvalidPayload, "Close store day request is invalid.");
    ExpectRejected(Close().Result, AuthorityCommandRejection::Conflict, "The store is not open.");
    ASSERT_TRUE(Open().Accepted());
    context->Unauthorized = {"p2"};
    ExpectRejected(Close("p2").Result, AuthorityCommandRejection::PermissionDenied,
                   "The player is not authorized to close the store.");
    ExpectRejected(Send("p1", CloseType, Request("r", 0)).Result, AuthorityCommandRejection::Conflict,
                   "Store day revision changed.");
    EXPECT_EQ(authority->StateRevision(), 1u);
    EXPECT_FALSE(customers->Paused);
}

TEST_F(StoreDayOpenCloseTest, OpeningPausingAndResumingNeedTheHostsPermission) {
    std::vector<std::string> asked;
    // The hook keeps a reference to the local list, so it may only run while this test body does.
    authority->SetCanOperateStore([&](std::string_view player) {
        asked.emplace_back(player);
        return player != "p2";
    });
    const auto denied = [&](const Answer& answer) {
        ExpectRejected(answer.Result, AuthorityCommandRejection::PermissionDenied, "需要经营管理权限");
        EXPECT_TRUE(answer.Commits.empty());
    };
    denied(Open("p2"));
    EXPECT_EQ(authority->StateRevision(), 0u);
    EXPECT_TRUE(customers->PrepareCalls.empty());
    ASSERT_TRUE(Open("p1").Accepted());
    denied(Close("p2"));
    EXPECT_FALSE(customers->Paused);
    ASSERT_TRUE(Close("p1").Accepted());
    denied(Open("p2"));  // resuming
    EXPECT_TRUE(customers->Paused);
    // Five commands give five questions, one at planning for each and none at commit. The last is
    // p2's resume, which shows that resuming passes the same check as opening.
    EXPECT_EQ(asked, (std::vector<std::string>{"p2", "p1", "p2", "p1", "p2"}));
}

TEST_F(StoreDayOpenCloseTest, WrongSchemaAndCommand237FindNoHandler) {
    // The last argument replaces the schema number. The payload is valid, so only the schema can
    // cause the refusal.
    ExpectRejected(Send("p1", OpenType, Request("r", 0), 12).Result, AuthorityCommandRejection::UnsupportedSchema,
                   "Unsupported command schema.");
    // The type has a constant in the contract but no handler in this setup, so the processor
    // refuses it before any store-day handler runs.
    ExpectRejected(Send("p1", StoreDayWireContract::EndDayForDevelopmentCommandTypeId, Request("r", 0), 1).Result,
                   AuthorityCommandRejection::UnknownCommandType, "Unknown command type.");
}

// Validate throws on the -1 and PlanOpen does not catch it, so the processor answers
// HandlerFailure instead of Conflict. The throw comes before a plan exists, and nothing opens.
TEST_F(StoreDayOpenCloseTest, InvalidDayChargesFailTheHandler) {
    authority->SetCaptureDayCharges([](std::int32_t) { return Shared::StoreDayChargesDto{-1, 0, 0}; });
    ExpectRejected(Open().Result, AuthorityCommandRejection::HandlerFailure, "Command handler failed.");
    EXPECT_EQ(customers->OpenedDays, 0);
}

TEST_F(StoreDayOpenCloseTest, SnapshotSectionIsRegisteredAndPreparationHidesDaySpecificState) {
    EXPECT_EQ(server->Snapshots().Count(), 1u);
    // The customer day reports 9 entered and Completed while the authority has never left
    // Preparation. The snapshot must follow the published phase and show 0.
    customers->Stats.EnteredCustomers = 9;  // left over from a finished day
    customers->Stats.State = CustomerBusinessDayState::Completed;
    const auto snapshot = authority->CaptureSnapshot();
    EXPECT_EQ(snapshot.Phase, StoreDayPhase::Preparation);
    EXPECT_EQ(snapshot.EnteredCustomers, 0);
    EXPECT_FALSE(snapshot.Charges.has_value());
    EXPECT_EQ(snapshot.StoreScalePercent, 100);
    EXPECT_EQ(snapshot.OpeningPlayerCount, 1);
}

TEST_F(StoreDayOpenCloseTest, ConstructionAndRegistrationCheckTheirArguments) {
    auto expectNull = [](auto&& action, const std::string& name) {
        try {
            action();
            ADD_FAILURE() << "no error for " << name;
        } catch (const Foundation::ArgumentNullError& error) {
            EXPECT_EQ(error.ParamName(), name);
        }
    };
    expectNull([&] { StoreDayAuthorityRuntime(nullptr, context); }, "customers");
    expectNull([&] { StoreDayAuthorityRuntime(customers, nullptr); }, "openingContext");
    expectNull([&] { authority->Register(nullptr); }, "server");
    expectNull([&] { authority->RegisterSave(nullptr); }, "registry");
    // An empty function counts as a missing transition, just as a null pointer does for the other
    // arguments.
    expectNull([&] { authority->ConfigureNextDayTransition({}); }, "transition");
    EXPECT_THROW(StoreDayOpeningParameters(0, 0, 0, 0), Foundation::ArgumentOutOfRangeError);
    try {
        StoreDayOpeningParameters(0, 0, 0, 0);
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "storeScalePercent");
    }
    // A scale of 100 passes, so the count of 5 is what raises the error.
    try {
        StoreDayOpeningParameters(100, 5, 0, 0);
    } catch (const Foundation::ArgumentOutOfRangeError& error) {
        EXPECT_EQ(error.ParamName(), "openingPlayerCount");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::StoreDay::Server::Testing
