// Customers from outside the day's plan: a coupon's promoted customer, a flyer's recruit, the development drain and
// the refused summon command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "features/customers/shared/customer_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Phase = CustomerActivityPhase;

// Each test body starts on a day that is already open and ticked once, with Arrival(0) lined up as
// the customer the day hands out on a recruitment.
class CustomerAdmissionsTest : public CustomerEntityFixture {
protected:
    void SetUp() override {
        // The base goes first because the authority and day used below belong to it. The street
        // and the recruit are set before the day opens, so the opening tick already runs with both
        // in place.
        CustomerEntityFixture::SetUp();
        mirror = std::make_shared<Client::CustomerEntityReplica>();
        authority->BindStreetAdmissions(street);
        day->Recruit = Arrival(0);
        day->Open(1);
        Tick();
    }

    // Compares the whole text as well as the kind of refusal, since the refusals tested here share
    // Conflict and differ only in their message.
    static void ExpectConflict(const Plan& plan, std::string_view text) {
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(plan.Detail(), text);
    }

    // Created with the fixture object, before SetUp binds it. The tests keep this pointer to offer
    // pedestrians and to read what was committed once the authority has it.
    std::shared_ptr<FakeStreet> street = std::make_shared<FakeStreet>();
};

TEST_F(CustomerAdmissionsTest, ACouponCustomerEntersAsTheDaysNextCustomer) {
    const auto plan = authority->PlanPromotedCustomer();
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    const auto commits = CustomerCommits(CommitPlan(plan, "coupon-customers"));
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Kind, CustomerEntityChangeKind::Entered);
    const auto& customer = *commits[0].Customer;
    EXPECT_TRUE(customer.AdPromoted);
    EXPECT_EQ(customer.Phase, Phase::Entering);
    // The 0 matches Arrival(0) from SetUp: the promoted customer uses up a place in the day's own
    // sequence instead of standing outside it.
    EXPECT_EQ(day->Recruited, std::vector<std::int32_t>{0});
    // A promoted customer starts at the world's spawn point, unlike a flyer's recruit, who starts
    // where the pedestrian stood.
    EXPECT_EQ(authority->FindBehavior(customer.EntityId)->Position, world->Spawn);
    // It shops like any planned customer.
    EXPECT_TRUE(RunUntil(customer.EntityId, Phase::WaitingForCheckout));
    EXPECT_EQ(mirror->ActiveCount(), 1);
}

TEST_F(CustomerAdmissionsTest, PromotedCustomersAreRefusedWhileTheStoreCannotTakeThem) {
    // Any queued system plan blocks an admission, even this one with an empty action. It stays
    // queued until the next Tick.
    server->Commands().EnqueueSystemPlan("other", Plan::Accept([] {}, {{950, 1, "x"}}));
    ExpectConflict(authority->PlanPromotedCustomer(), "顾客事务正在提交");
    Tick();
    world->HasExit = false;
    ExpectConflict(authority->PlanPromotedCustomer(), "入口暂不可用");
    // Each cause is lifted before the next is set, so the text checked can come from one cause
    // alone.
    world->HasExit = true;
    day->RecruitRefusal = "请先开店";
    ExpectConflict(authority->PlanPromotedCustomer(), "请先开店");
    EXPECT_TRUE(day->Recruited.empty());

    // A plan that went stale refuses at commit before changing anything.
    day->RecruitRefusal.clear();
    // The plan is made against the current revision. Admitting a customer through the day and
    // ticking moves that revision on, so running the plan must throw. plan.Commit() fetches the
    // action and the second pair of parentheses runs it.
    const auto plan = authority->PlanPromotedCustomer();
    day->Admit(Arrival(0));
    Tick();
    EXPECT_THROW(plan.Commit()(), Commands::AuthorityStalePlanError);
    EXPECT_TRUE(day->Recruited.empty());
}

TEST_F(CustomerAdmissionsTest, AFlyerRecruitsTheNamedPedestrianInOneCommitWithItsRemoval) {
    const std::string pedestrian = "pedestrian.7";
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        std::string Refusal;
    };
    // The cases build on each other and must stay in this order: the pedestrian offered in the
    // second is still on offer in the third, where the pending plan is the only obstacle left.
    const std::vector<Case> refusals{
        {"no such pedestrian on offer", [] {}, "这位路人暂时无法进店"},
        {"the day refuses",
         [&] {
             street->OfferSpecific.insert(pedestrian);
             day->RecruitRefusal = "今日客流已达上限";
         },
         "今日客流已达上限"},
        {"a transaction pending",
         [&] {
             day->RecruitRefusal.clear();
             server->Commands().EnqueueSystemPlan("other", Plan::Accept([] {}, {{950, 1, "x"}}));
         },
         "顾客事务正在提交，请重试"},
    };
    for (const auto& test : refusals) {
        SCOPED_TRACE(test.Name);
        test.Arrange();
        ExpectConflict(authority->PlanRecruitPedestrian(pedestrian), test.Refusal);
    }
    // Runs the plan queued by the last case, which would otherwise refuse the next request as
    // well.
    Tick();
    const auto plan = authority->PlanRecruitPedestrian(pedestrian);
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    const auto published = CommitPlan(plan);
    ASSERT_EQ(published.size(), 1u);
    // Both events travel in one commit, the street's admission first and the customer's entry
    // second, so nobody can see the pedestrian gone without the customer, or both at once.
    ASSERT_EQ(published[0].Events.size(), 2u);
    EXPECT_EQ(published[0].Events[0]->TypeId, FakeStreet::AdmissionEventTypeId);
    EXPECT_EQ(street->Committed, std::vector<std::string>{pedestrian});
    const auto commits = CustomerCommits(published);
    ASSERT_EQ(commits.size(), 1u);
    const auto id = commits[0].Customer->EntityId;
    ASSERT_TRUE(commits[0].Customer->AdmissionOrigin.has_value());
    EXPECT_EQ(commits[0].Customer->AdmissionOrigin->PedestrianId, pedestrian);
    // The position comes from the street's offer, not from the spawn point, so the recruit walks
    // on from where the pedestrian was.
    EXPECT_EQ(authority->FindBehavior(id)->Position, (CustomerWorldPoint{4000, 0, -3000}));

    // A flyer for a customer inside or walking out is refused with the customer's own text.
    ExpectConflict(authority->PlanRecruitPedestrian(id), "这位顾客已经在来店购物，无需再次招揽");
    // Forcing the end of shopping leaves the customer in the store on the way out, so the same id
    // now meets a different refusal.
    CommitPlan(authority->PlanForceEndShopping(id, CustomerForcedExitReason::SettlementDeadline));
    ExpectConflict(authority->PlanRecruitPedestrian(id), "这位顾客已经结束购物，暂时不会再进店");
}

TEST_F(CustomerAdmissionsTest, TheDrainEmptiesTheStoreFromTheQueueTail) {
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < 2; ++i) {
        const auto arrival = Arrival(i);
        ids.push_back(IdOf(arrival));
        day->Admit(arrival);
        Run(1);
    }
    // Both must be waiting before the third is admitted, because the expected order depends on who
    // holds a queue place.
    ASSERT_TRUE(RunUntil(ids[0], Phase::WaitingForCheckout));
    ASSERT_TRUE(RunUntil(ids[1], Phase::WaitingForCheckout));
    const auto entering = Arrival(2);
    ids.push_back(IdOf(entering));
    day->Admit(entering);
    Run(1);
    // Queue places 1 and 0 first, then the customer outside any queue.
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        const auto plan = authority->PlanDrainCustomerForDevelopment();
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        const auto commits = CustomerCommits(CommitPlan(plan, "gm-end-day-drain"));
        // One drain plan carries two customer commits: the forced exit with its sales totals, then
        // the departure. No walk to the exit is simulated in between.
        ASSERT_EQ(commits.size(), 2u);
        EXPECT_EQ(commits[0].Customer->ForcedExitReason, CustomerForcedExitReason::ForcedStoreClosure);
        EXPECT_TRUE(commits[0].Sales.has_value());
        EXPECT_EQ(commits[1].Kind, CustomerEntityChangeKind::Departed);
        order.push_back(commits[1].Customer->EntityId);
    }
    EXPECT_EQ(order, (std::vector<std::string>{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(day->Departed.size(), 3u);
    EXPECT_TRUE(authority->CaptureActiveCustomers().empty());
    EXPECT_EQ(mirror->ActiveCount(), 0);
    EXPECT_EQ(mirror->CaptureSales(), authority->CaptureSales());
    // An empty store is not a refusal. The plan is accepted without events, which tells a repeated
    // drain that nothing is left.
    const auto none = authority->PlanDrainCustomerForDevelopment();
    EXPECT_TRUE(none.Accepted());
    EXPECT_TRUE(none.Events().empty());
}

TEST_F(CustomerAdmissionsTest, TheSummonCommandIsRefused) {
    const auto handler = authority->CreateSummonEventHandler();
    EXPECT_EQ(handler->CommandTypeId(), CustomerEntityWireContract::SummonEventCommandTypeId);
    struct Case {
        const char* Name;
        std::string Payload;
        AuthorityCommandRejection Rejection;
        std::string Detail;
    };
    // The order of the checks shows in the table: the second payload fails on its id with
    // InvalidPayload, although a valid id would be refused with PermissionDenied.
    const std::vector<Case> cases{
        {"malformed", "{", AuthorityCommandRejection::InvalidPayload, "召唤请求无效。"},
        {"bad request id", R"({"requestId":"","eventId":"event.thief"})", AuthorityCommandRejection::InvalidPayload,
         "召唤请求标识无效。"},
        {"release build", R"({"requestId":"0123456789abcdef0123456789abcdef","eventId":"event.thief"})",
         AuthorityCommandRejection::PermissionDenied, "正式版本不支持 GM 召唤。"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const auto plan = authority->PlanSummonCommand({}, test.Payload);
        EXPECT_FALSE(plan.Accepted());
        EXPECT_EQ(plan.Rejection(), test.Rejection);
        EXPECT_EQ(plan.Detail(), test.Detail);
    }
    // No handler is registered: the processor answers for the unknown command.
    const auto outcome = driver->Send("p1", CustomerEntityWireContract::SummonEventCommandTypeId, 1,
                                      R"({"requestId":"0123456789abcdef0123456789abcdef","eventId":"event.thief"})");
    // The same payload gets PermissionDenied from the planner but UnknownCommandType here, because
    // the command is turned away before any planner sees it.
    EXPECT_FALSE(outcome.Accepted());
    EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::UnknownCommandType);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
