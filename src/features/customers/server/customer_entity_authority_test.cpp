/*
 * Plays business days against the customer authority step by step and checks three things: the
 * customer commits that come out, the committed records, and the texts of refused cashier
 * commands. A scenario usually opens the day, admits arrivals with fixed plan indexes, and runs
 * the simulation until a customer reaches a wanted phase. Cashier scenarios then go through the
 * command driver in the order the authority demands: lease, scan, payment hand-over where the
 * method needs one, payment. The fake day and fake world are shared with the authority, so a
 * scenario sets obstacles in them and reads back what the authority reported to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using namespace Shared;
using Commands::AuthorityCommandRejection;
using Kind = CustomerEntityChangeKind;
using Phase = CustomerActivityPhase;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Adds the cashier's side to the common fixture: one helper per command, each wrapping its request
// with a fresh request id. Acquiring, paying and the payment hand-over present the same lease
// text, so they work together only for the player who acquired it. GoogleTest makes a new object
// for each test, so the request counter and the customers start afresh.
class CustomerEntityAuthorityTest : public CustomerEntityFixture {
protected:
    static constexpr const char* Lease = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

    // Makes an id of 32 hex digits from a counter raised before use, so the first is 31 zeros and
    // a 1. Two requests of one test therefore never share an id, and a repeated command reaches
    // the authority as a new request and not as a resend.
    std::string RequestId() {
        // 32 digits and the terminating null.
        char text[33];
        std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(++requests));
        return text;
    }
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome AcquireLease(const std::string& player) {
        return driver->Send(player, CheckoutStationWireContract::CommandTypeId, CheckoutStationWireContract::SchemaVersion,
                            CustomerJson::Write(CheckoutLeaseRequestDto{"checkout.initial", RequestId(), Lease,
                                                                        CheckoutLeaseAction::Acquire}));
    }
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Scan(const std::string& player,
                                                                         const std::string& id, std::int32_t item,
                                                                         const std::string& lease = Lease) {
        return driver->Send(player, CustomerEntityWireContract::ScanCommandTypeId, 1,
                            CustomerJson::Write(CheckoutScanRequestDto{RequestId(), lease, id, item}));
    }
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Interact(const std::string& player,
                                                                             const std::string& id, bool open) {
        return driver->Send(player, CustomerEntityWireContract::PaymentInteractionCommandTypeId, 1,
                            CustomerJson::Write(CheckoutPaymentInteractionDto{RequestId(), Lease, id, open}));
    }
    // Builds the payment a correct cashier would send. A card enters exactly the bill; cash takes
    // the given amount from the shared rules and derives the change, so 1000 given for a bill of
    // 900 would make 100 change; any other method leaves the three amounts at 0.
    static CheckoutPaymentDto Payment(CheckoutPaymentMethod method, std::int32_t bill) {
        CheckoutPaymentDto payment{method, bill, 0, 0, 0};
        if (method == CheckoutPaymentMethod::Card) {
            payment.EnteredCents = bill;
        } else if (method == CheckoutPaymentMethod::Cash) {
            // Taken from the shared payment rules rather than written out, so the request follows
            // them if the rounding of cash changes.
            payment.GivenCents = CheckoutPaymentRules::CashGivenCents(bill);
            payment.ChangeCents = payment.GivenCents - bill;
        }
        return payment;
    }
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Pay(const std::string& player,
                                                                        const std::string& id,
                                                                        const CheckoutPaymentDto& payment) {
        return driver->Send(player, CustomerEntityWireContract::CheckoutCommandTypeId, 6,
                            CustomerJson::Write(CheckoutCustomerRequestDto{Lease, payment, RequestId(), id}));
    }
    // Checks the kind of refusal, its exact text, and that nothing was committed. It uses EXPECT
    // throughout, so a table of cases runs on after a mismatch, and the name tells which case
    // failed.
    static void ExpectRefused(const ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome& outcome,
                              AuthorityCommandRejection rejection, const std::string& reason, const char* name) {
        EXPECT_FALSE(outcome.Accepted()) << name;
        EXPECT_EQ(outcome.Rejection(), rejection) << name;
        EXPECT_EQ(outcome.Result.Reason, reason) << name;
        // A refused command must leave no trace; later steps of the same test rely on the customer
        // being unchanged.
        EXPECT_TRUE(outcome.Commits.empty()) << name;
    }

    // Opens the day, admits one customer and runs it to the counter with its units placed.
    std::string CustomerAtCounter() {
        day->Open(0xabc);
        // Commits the day's reset before the customer is admitted.
        driver->Tick();
        const auto arrival = Arrival(0);
        day->Admit(arrival);
        const auto id = IdOf(arrival);
        // ASSERT cannot be used here, because it returns without a value and this method returns
        // the id.
        EXPECT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
        // SlotIndex stays negative until the unit lies on the counter, and a unit cannot be
        // scanned before that. The bound of 200 steps of 50 ms gives the customer 10 s to place
        // it, so a customer that never does fails the test and does not hang it.
        for (int i = 0; i < 200 && Committed(id).Items.at(0).SlotIndex < 0; ++i) {
            Run(1);
        }
        // Placed but unscanned units keep the stage at Placing; the tests built on this start from
        // here.
        EXPECT_EQ(Committed(id).CheckoutStage, CustomerCheckoutStage::Placing);
        return id;
    }

    // Number of request ids handed out so far; raised by RequestId.
    std::uint64_t requests = 0;
};

TEST_F(CustomerEntityAuthorityTest, ConstructionAndRegistrationRefuseMisuse) {
    // Returns the parameter named by the ArgumentNullError, or "none" when construction succeeds.
    // Another exception type is not caught and fails the test.
    const auto nullNamed = [](const std::function<void()>& construct) {
        try {
            construct();
        } catch (const Foundation::ArgumentNullError& error) {
            return error.ParamName();
        }
        return std::string("none");
    };
    // Each line passes a single null beside two valid arguments, so the name in the error can come
    // from that argument alone.
    EXPECT_EQ(nullNamed([&] { CustomerEntityAuthorityRuntime(nullptr, balance, world); }), "module");
    EXPECT_EQ(nullNamed([&] { CustomerEntityAuthorityRuntime(day, nullptr, world); }), "balance");
    EXPECT_EQ(nullNamed([&] { CustomerEntityAuthorityRuntime(day, balance, nullptr); }), "world");
    // The fixture has registered this authority already, so even the same server is refused a
    // second time.
    EXPECT_EQ(MessageOf([&] { authority->Register(server.get()); }), "Customer entity authority is already registered.");
    EXPECT_EQ(server->Snapshots().Count(), 2u);  // sections 431 and 432
}

TEST_F(CustomerEntityAuthorityTest, AVisitPublishesEveryStageAsOrderedCustomerCommits) {
    day->Open(0xabc);
    auto commits = CustomerCommits(driver->Tick().Commits);
    // Opening a day publishes one Reset although no customer is inside, and it takes revision 1.
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Kind, Kind::Reset);
    EXPECT_EQ(commits[0].StateRevision, 1u);

    const auto arrival = Arrival(0);
    const auto id = IdOf(arrival);
    day->Admit(arrival);
    // Admission reserves the next revision at once, but the commit waits in the processor until
    // the next tick. Until then ReservedRevision is 2 and StateRevision still 1.
    EXPECT_EQ(authority->ReservedRevision(), 2u);
    EXPECT_EQ(authority->StateRevision(), 1u);
    const auto entered = CustomerCommits(driver->Tick().Commits);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].Kind, Kind::Entered);
    EXPECT_EQ(entered[0].Customer->EntityId, "customer-0000000000000100-0");
    EXPECT_EQ(entered[0].Customer->Phase, Phase::Entering);
    EXPECT_EQ(entered[0].Customer->Satisfaction, balance->InitialSatisfaction());

    // The world confirms the entrance at once; the shelf walk always runs its full time.
    Run(1);
    // The day is told the plan index of the arrival once the world has confirmed it, in the same
    // step that sends the customer on to the shelf.
    EXPECT_EQ(day->Arrived, std::vector<std::int32_t>{0});
    EXPECT_EQ(Committed(id).Phase, Phase::GoingToShelf);
    EXPECT_EQ(Committed(id).ShelfEntityId, "shelf.a");
    ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));

    // The unit taken from the shelf lands in the same commit as the move to the checkout.
    ASSERT_EQ(world->Taken, std::vector<std::string>{id + "-item-0"});
    const auto item = Committed(id).Items.at(0);
    EXPECT_EQ(item.PriceCents, 900);
    EXPECT_EQ(item.CostCents, 400);
    EXPECT_EQ(Committed(id).TotalPriceCents, 900);
    // The queue was empty, so the customer stands at its head.
    EXPECT_EQ(Committed(id).QueueIndex, 0);
    // Equal revisions mean that no customer commit is still waiting in the processor.
    EXPECT_EQ(authority->StateRevision(), authority->ReservedRevision());
}

TEST_F(CustomerEntityAuthorityTest, TheTakeAndTheCustomerUpdateAreOneCommit) {
    day->Open(0xabc);
    driver->Tick();
    const auto arrival = Arrival(0);
    day->Admit(arrival);
    std::vector<Protocol::CommitMessage> all;
    // Stops after the step in which the world records the first take, so the last commit collected
    // is the one that carries it. At most 400 steps of 50 ms are tried.
    for (int i = 0; i < 400 && world->Taken.empty(); ++i) {
        for (auto& commit : Run(1)) {
            all.push_back(std::move(commit));
        }
    }
    ASSERT_FALSE(world->Taken.empty());
    const auto& last = all.back();
    // The world's take comes first and the customer's update second, in one commit. A replica thus
    // never sees the unit gone from the shelf while the customer still walks towards it.
    ASSERT_EQ(last.Events.size(), 2u);
    EXPECT_EQ(last.Events[0]->TypeId, FakeCustomerWorld::TakeEventTypeId);
    EXPECT_EQ(last.Events[1]->TypeId, CustomerEntityWireContract::CommitEventTypeId);
    const auto commit = CustomerCommits({last}).at(0);
    EXPECT_EQ(commit.Customer->Phase, Phase::GoingToCheckout);

    // Customer commit revisions run without a gap.
    const auto customer = CustomerCommits(all);
    // Replicas apply these commits strictly in order, so each revision must be exactly one above
    // the one before.
    for (std::size_t i = 1; i < customer.size(); ++i) {
        EXPECT_EQ(customer[i].StateRevision, customer[i - 1].StateRevision + 1);
    }
}

TEST_F(CustomerEntityAuthorityTest, CashierCommandsScanTakePaymentAndCompleteTheSale) {
    const auto id = CustomerAtCounter();
    ASSERT_TRUE(AcquireLease("p1").Accepted());

    // The second player sends the very lease text the first one acquired and is still refused: the
    // lease counts only together with its holder.
    ExpectRefused(Scan("p2", id, 0), AuthorityCommandRejection::PermissionDenied, "请先取得收银台使用权。", "no lease");
    const auto scanned = Scan("p1", id, 0);
    ASSERT_TRUE(scanned.Accepted()) << scanned.Result.Reason;
    ASSERT_EQ(CustomerCommits(scanned.Commits).size(), 1u);
    EXPECT_TRUE(Committed(id).Items[0].Scanned);
    // The customer has a single unit, so one scan finishes scanning and moves the stage on from
    // Placing to Presenting.
    EXPECT_EQ(Committed(id).CheckoutStage, CustomerCheckoutStage::Presenting);
    ASSERT_TRUE(RunUntil(id, Phase::WaitingForCheckout));
    // The customer needs some steps to present the payment; 40 steps allow it 2 s.
    for (int i = 0; i < 40 && Committed(id).CheckoutStage != CustomerCheckoutStage::AwaitingPayment; ++i) {
        Run(1);
    }
    ASSERT_EQ(Committed(id).CheckoutStage, CustomerCheckoutStage::AwaitingPayment);

    // The customer chooses the method, so the test reads it from the committed record and follows
    // the matching path.
    const auto method = Committed(id).PaymentMethod;
    // Cash and card lie in the customer's hand and must be taken before paying; the phone method
    // has nothing to hand over, so opening the interaction is itself refused.
    if (method != CheckoutPaymentMethod::WeChat) {
        ExpectRefused(Pay("p1", id, Payment(method, 900)), AuthorityCommandRejection::Conflict,
                      "请先与顾客手中的支付物交互。", "payment not taken");
        ASSERT_TRUE(Interact("p1", id, true).Accepted());
        EXPECT_TRUE(Committed(id).PaymentOpen);
        // Opening twice is accepted but commits nothing the second time, as the record already
        // says PaymentOpen.
        const auto again = Interact("p1", id, true);
        EXPECT_TRUE(again.Accepted());
        EXPECT_TRUE(again.Commits.empty());
    } else {
        ExpectRefused(Interact("p1", id, true), AuthorityCommandRejection::Conflict, "当前无法打开付款操作。",
                      "phone payment needs no hand-over");
    }
    // Picks a method that surely differs from the customer's, whichever that is.
    const auto other = method == CheckoutPaymentMethod::Card ? CheckoutPaymentMethod::WeChat : CheckoutPaymentMethod::Card;
    ExpectRefused(Pay("p1", id, Payment(other, 900)), AuthorityCommandRejection::Conflict, "支付方式由顾客决定。",
                  "other method");
    // Only the bill is altered, to 800 against the committed total of 900; the amounts still
    // belong to 900. The refusal must therefore name the changed bill.
    auto wrongBill = Payment(method, 900);
    wrongBill.BillCents = 800;
    ExpectRefused(Pay("p1", id, wrongBill), AuthorityCommandRejection::InvalidPayload, "账单已变化，请重新操作。",
                  "bill changed");
    // A refusal by the store's economy reaches the cashier word for word. It is cleared
    // afterwards, so that the same payment can succeed next and show that the refusals before it
    // changed nothing.
    world->CheckoutFailure = "Store account is closed.";
    ExpectRefused(Pay("p1", id, Payment(method, 900)), AuthorityCommandRejection::Conflict,
                  "Store account is closed.", "economy refuses");
    world->CheckoutFailure.clear();

    const auto paid = Pay("p1", id, Payment(method, 900));
    ASSERT_TRUE(paid.Accepted()) << paid.Result.Reason;
    ASSERT_EQ(paid.Commits.size(), 1u);
    // The economy's event leads and the customer's sale follows in the same commit, so money and
    // sale summary cannot part.
    EXPECT_EQ(paid.Commits[0].Events[0]->TypeId, FakeCustomerWorld::CheckoutEventTypeId);
    const auto sale = CustomerCommits(paid.Commits).at(0);
    ASSERT_TRUE(sale.Sales.has_value());
    EXPECT_EQ(sale.Sales->Transactions, 1);
    EXPECT_EQ(sale.Sales->GrossRevenueCents, 900);
    // The summary carried by the commit and the one the authority answers with must be the same.
    EXPECT_EQ(authority->CaptureSales(), *sale.Sales);
    EXPECT_EQ(day->Sales, std::vector<std::string>{id});
    EXPECT_EQ(world->Cash, 900);

    // 650 ms later the customer leaves with the purchase, then departs with its final state.
    ASSERT_TRUE(RunUntil(id, Phase::Leaving));
    EXPECT_EQ(Committed(id).Outcome, CustomerShoppingOutcome::Purchased);
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::PurchaseCompleted);
    EXPECT_TRUE(Committed(id).QualityFinalized);
    // Kept while the customer is walking out. The departure must publish this very record, so
    // nothing about the customer may change between leaving and departing.
    const auto final = Committed(id);
    std::vector<CustomerEntityCommitDto> departures;
    for (int i = 0; i < 400 && departures.empty(); ++i) {
        for (const auto& commit : CustomerCommits(Run(1))) {
            if (commit.Kind == Kind::Departed) {
                departures.push_back(commit);
            }
        }
    }
    ASSERT_EQ(departures.size(), 1u);
    EXPECT_EQ(*departures[0].Customer, final);
    EXPECT_TRUE(authority->CaptureActiveCustomers().empty());
    // The visit is counted once in the quality summary, and as a satisfied one.
    EXPECT_EQ(authority->CaptureQuality().EvaluatedCustomers, 1);
    EXPECT_EQ(authority->CaptureQuality().SatisfiedCustomers, 1);
    EXPECT_EQ(day->Departed, std::vector<std::int32_t>{0});
}

// The customer stands at the counter with a placed, unscanned unit. No refused command changes it,
// so one customer serves every row and the order of the rows does not matter.
TEST_F(CustomerEntityAuthorityTest, CashierCommandsRefuseCustomersThatAreNotReady) {
    const auto id = CustomerAtCounter();
    ASSERT_TRUE(AcquireLease("p1").Accepted());
    struct Case {
        const char* Name;
        std::uint16_t Type;
        std::uint16_t Schema;
        std::string Payload;
        AuthorityCommandRejection Rejection;
        std::string Reason;
    };
    const auto scan = [&](const std::string& customer, std::int32_t item) {
        return CustomerJson::Write(CheckoutScanRequestDto{RequestId(), Lease, customer, item});
    };
    const auto pay = [&](const std::string& customer) {
        // Sends a complete card payment without asking which method the customer uses; the
        // expected answer is about readiness, so that check has to come before any check of the
        // payment itself.
        return CustomerJson::Write(
            CheckoutCustomerRequestDto{Lease, Payment(CheckoutPaymentMethod::Card, 900), RequestId(), customer});
    };
    const auto interact = [&](const std::string& customer) {
        return CustomerJson::Write(CheckoutPaymentInteractionDto{RequestId(), Lease, customer, true});
    };
    // Broken JSON is an invalid payload, whereas the text null parses and yields a request without
    // a customer, hence the conflict. Item 7 does not exist on this customer, and an unknown or
    // blank customer id is answered like one that is not ready.
    const std::vector<Case> cases = {
        {"scan json", 234, 1, "{", AuthorityCommandRejection::InvalidPayload, "扫码请求无效。"},
        {"scan unknown customer", 234, 1, scan("customer-x", 0), AuthorityCommandRejection::Conflict, "当前顾客还不能扫码。"},
        {"scan unplaced item", 234, 1, scan(id, 7), AuthorityCommandRejection::Conflict, "商品尚未摆出或已经扫码。"},
        {"interaction json", 235, 1, "[", AuthorityCommandRejection::InvalidPayload, "支付交互请求无效。"},
        {"interaction null", 235, 1, "null", AuthorityCommandRejection::Conflict, "当前无法打开付款操作。"},
        {"interaction too early", 235, 1, interact(id), AuthorityCommandRejection::Conflict, "当前无法打开付款操作。"},
        {"checkout json", 232, 6, "{", AuthorityCommandRejection::InvalidPayload, "Checkout request JSON is invalid."},
        {"checkout too early", 232, 6, pay(id), AuthorityCommandRejection::Conflict, "The customer is not ready for checkout."},
        {"checkout blank id", 232, 6, pay(""), AuthorityCommandRejection::Conflict, "The customer is not ready for checkout."},
    };
    for (const auto& c : cases) {
        ExpectRefused(driver->Send("p1", c.Type, c.Schema, c.Payload), c.Rejection, c.Reason, c.Name);
    }
    // No handler answers command 236.
    EXPECT_EQ(driver->Send("p1", CustomerEntityWireContract::SummonEventCommandTypeId, 1, "{}").Rejection(),
              AuthorityCommandRejection::UnknownCommandType);
}

// Nobody acquires the lease at first, so the counter is unserved and the wait keeps growing.
TEST_F(CustomerEntityAuthorityTest, WaitingAtAnUnstaffedCounterTurnsIntoFeedbackAndPenaltiesOnce) {
    const auto id = CustomerAtCounter();
    // Reads the working record, looked up anew on each call, because the waiting time is not part
    // of the committed state.
    const auto waited = [&] { return authority->FindBehavior(id)->WaitingMilliseconds; };
    // Watches the counter and does not count steps, since some waiting may have passed while the
    // units were placed. With steps of 50 ms, 19950 is the last value below the grace of 20 s.
    while (waited() < 19950) {
        Run(1);
    }
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::None);
    Run(1);  // the no-checkout grace of 20 s has passed
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::UnstaffedCheckout);
    // Between 20 s and 25 s the wait turns from mere feedback into a penalty, recorded under a
    // key. Another second of waiting adds nothing, because the key is already on the customer's
    // list.
    while (waited() < 25000) {
        Run(1);
    }
    EXPECT_EQ(Committed(id).SatisfactionPenalties, std::vector<std::string>{"wait:impatient"});
    EXPECT_EQ(Committed(id).Satisfaction, 70);
    Run(20);
    EXPECT_EQ(Committed(id).Satisfaction, 70) << "a penalty key costs once";

    // An operator at the counter resets the wait and the feedback.
    ASSERT_TRUE(AcquireLease("p1").Accepted());
    Run(1);
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::None);
    // The wait starts again from 0, not from where it stood; the penalty already charged is not
    // examined here.
    EXPECT_EQ(waited(), 0);
}

TEST_F(CustomerEntityAuthorityTest, TheQueueMovesUpWhenTheHeadLeaves) {
    day->Open(1);
    driver->Tick();
    const auto first = Arrival(0);
    const auto second = Arrival(1);
    day->Admit(first);
    day->Admit(second);
    ASSERT_TRUE(RunUntil(IdOf(second), Phase::WaitingForCheckout));
    ASSERT_TRUE(RunUntil(IdOf(first), Phase::WaitingForCheckout));
    // The first customer admitted holds the head place and the second stands behind it, at a
    // different Z.
    EXPECT_EQ(Committed(IdOf(first)).QueueIndex, 0);
    EXPECT_EQ(Committed(IdOf(second)).QueueIndex, 1);
    EXPECT_NE(Committed(IdOf(second)).TargetZMillimeters, Committed(IdOf(first)).TargetZMillimeters);

    // Serve the head.
    ASSERT_TRUE(AcquireLease("p1").Accepted());
    // A scan is accepted only for a unit already on the counter, so wait until the head has placed
    // it.
    for (int i = 0; i < 100 && Committed(IdOf(first)).Items[0].SlotIndex < 0; ++i) {
        Run(1);
    }
    ASSERT_TRUE(Scan("p1", IdOf(first), 0).Accepted());
    for (int i = 0; i < 100 && Committed(IdOf(first)).CheckoutStage != CustomerCheckoutStage::AwaitingPayment; ++i) {
        Run(1);
    }
    const auto method = Committed(IdOf(first)).PaymentMethod;
    if (method != CheckoutPaymentMethod::WeChat) {
        ASSERT_TRUE(Interact("p1", IdOf(first), true).Accepted());
    }
    ASSERT_TRUE(Pay("p1", IdOf(first), Payment(method, 900)).Accepted());
    ASSERT_TRUE(RunUntil(IdOf(first), Phase::Leaving));
    // -1 marks a customer that is in no queue. The one behind it already has place 0 here, without
    // a further step being run.
    EXPECT_EQ(Committed(IdOf(first)).QueueIndex, -1);
    EXPECT_EQ(Committed(IdOf(second)).QueueIndex, 0);
    // It walks to the head place; the world confirms its arrival in the same step.
    EXPECT_EQ(Committed(IdOf(second)).Phase, Phase::WaitingForCheckout);
    EXPECT_EQ(Committed(IdOf(second)).TargetZMillimeters, world->Checkout.ZMillimeters);
}

TEST_F(CustomerEntityAuthorityTest, ZeroStepsAndUnregisteredAuthoritiesChangeNothing) {
    // Shares the day, balance and world with the registered authority. It must stay empty although
    // the day admits a customer, because only registration connects an authority to the day.
    CustomerEntityAuthorityRuntime unregistered(day, balance, world);
    day->Open(1);
    day->Admit(Arrival(0));
    driver->Tick();
    const auto id = IdOf(Arrival(0));
    EXPECT_EQ(unregistered.FindBehavior(id), nullptr);
    // A copy, since the record behind the pointer changes in place as the customer is stepped.
    const auto before = *authority->FindBehavior(id);
    // Steps of zero or negative length must neither turn the timers back nor reserve a revision.
    day->Step(0);
    day->Step(-5);
    EXPECT_EQ(authority->FindBehavior(id)->RemainingMilliseconds, before.RemainingMilliseconds);
    EXPECT_EQ(authority->ReservedRevision(), authority->StateRevision());
}

TEST_F(CustomerEntityAuthorityTest, AnUnconfirmedArrivalWaitsUpToTheArrivalLimit) {
    // The customer's walk ends but the world never confirms it, which leaves the arrival limit as
    // the only way on.
    world->NeverArrives = true;
    day->Open(1);
    const auto arrival = Arrival(0);
    day->Admit(arrival);
    driver->Tick();
    const auto id = IdOf(arrival);
    const auto walk = authority->FindBehavior(id)->RemainingMilliseconds;  // 6,000 ms at 1 m/s
    EXPECT_EQ(walk, 6000);
    // 6000 / 50 = 120 steps use up the walking time exactly; the customer is then due but
    // unconfirmed.
    Run(walk / 50);
    EXPECT_EQ(Committed(id).Phase, Phase::Entering);
    // 8 s of arrival waiting in steps of 100 ms, then the customer goes on.
    Run(8000 / 50 - 3);
    EXPECT_EQ(Committed(id).Phase, Phase::Entering);
    Run(4);
    EXPECT_EQ(Committed(id).Phase, Phase::GoingToShelf);
}

TEST_F(CustomerEntityAuthorityTest, ShoppingProblemsBecomeFeedbackPenaltiesAndAnEmptyHandedExit) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        CustomerFeedbackReason Reason;
        std::int32_t Satisfaction;
        CustomerSatisfactionRating Rating;
    };
    using Rating = CustomerSatisfactionRating;
    // The lambdas reach the fixture's world through the object when they are called, so they
    // change the world made for their case and not the one present now. The budget case also
    // raises the market price to 9000, so 6000 stays below it and the customer's money is what
    // falls short.
    const std::vector<Case> cases = {
        {"no price", [&] { world->Prices[Milk] = 0; }, CustomerFeedbackReason::Unpriced, 39, Rating::Dissatisfied},
        {"no stock", [&] { world->OutOfStock.insert(Milk); }, CustomerFeedbackReason::OutOfStock, 39, Rating::Dissatisfied},
        {"budget", [&] { world->Prices[Milk] = 6000; world->Markets[Milk] = 9000; }, CustomerFeedbackReason::BudgetInsufficient, 80, Rating::None},
        {"take refused", [&] { world->RefuseTakes = true; }, CustomerFeedbackReason::ProductInaccessible, 39, Rating::Dissatisfied},
    };
    const std::int32_t plan = 0;
    for (const auto& c : cases) {
        // Every case gets its own authority, day and world. The old authority goes before its day
        // and world are replaced, and SetUp then builds a new one over the new pair.
        authority.reset();
        day = std::make_shared<FakeCustomerEntityDay>();
        world = std::make_shared<FakeCustomerWorld>();
        SetUp();
        // Must follow SetUp and precede the admission, so that the customer finds the obstacle
        // when it decides about the product.
        c.Arrange();
        day->Open(1);
        const auto arrival = Arrival(plan);
        day->Admit(arrival);
        const auto id = IdOf(arrival);
        ASSERT_TRUE(RunUntil(id, Phase::Leaving)) << c.Name;
        const auto state = Committed(id);
        EXPECT_EQ(state.Outcome, CustomerShoppingOutcome::ProductUnavailable) << c.Name;
        EXPECT_TRUE(state.Items.empty()) << c.Name;
        EXPECT_EQ(state.Feedback, c.Reason) << c.Name;
        // Leaving without a purchase caps satisfaction below the neutral threshold, except after budget failures only.
        EXPECT_EQ(state.Satisfaction, c.Satisfaction) << c.Name;
        EXPECT_EQ(state.SatisfactionRating, c.Rating) << c.Name;
        EXPECT_TRUE(state.QualityFinalized) << c.Name;
    }
}

TEST_F(CustomerEntityAuthorityTest, ABrowsingVisitorBrowsesAndLeavesUnrated) {
    // No shopping list, no budget and the browsing flag together describe a visitor who comes only
    // to look.
    auto arrival = Arrival(0, {});
    arrival.BrowsingOnly = true;
    arrival.BudgetCents = 0;
    day->Open(1);
    day->Admit(arrival);
    const auto id = IdOf(arrival);
    ASSERT_TRUE(RunUntil(id, Phase::Browsing));
    // A browsing visitor is never assigned a counter.
    EXPECT_EQ(Committed(id).CheckoutStationId, "");
    ASSERT_TRUE(RunUntil(id, Phase::Leaving));
    EXPECT_EQ(Committed(id).Outcome, CustomerShoppingOutcome::Browsed);
    EXPECT_EQ(Committed(id).Feedback, CustomerFeedbackReason::None);
    // A visitor who did not want to buy does not count as dissatisfied, unlike the shoppers who
    // leave empty-handed.
    EXPECT_EQ(Committed(id).SatisfactionRating, CustomerSatisfactionRating::None);
}

TEST_F(CustomerEntityAuthorityTest, CustomersDepartingInOneStepGetConsecutiveRevisionsInIdOrder) {
    world->Exit = world->Entry;
    day->Open(1);
    // Admitted in reverse, so the expected order by id cannot come from the order of admission.
    for (int plan : {1, 0}) {
        auto arrival = Arrival(plan, {});
        arrival.BrowsingOnly = true;
        arrival.BudgetCents = 0;
        day->Admit(arrival);
    }
    std::vector<CustomerEntityCommitDto> departures;
    for (int i = 0; i < 400 && departures.size() < 2; ++i) {
        for (const auto& commit : CustomerCommits(Run(1))) {
            if (commit.Kind == Kind::Departed) {
                departures.push_back(commit);
            }
        }
    }
    ASSERT_EQ(departures.size(), 2u);
    EXPECT_EQ(departures[0].Customer->EntityId, "customer-0000000000000100-0");
    // The revisions follow directly on each other, so no other customer commit came between the
    // departures.
    EXPECT_EQ(departures[1].StateRevision, departures[0].StateRevision + 1);
}

TEST_F(CustomerEntityAuthorityTest, FindActiveAnswersInAnyOrderWhileCustomersComeAndGo) {
    world->Exit = world->Entry;
    day->Open(1);
    std::vector<std::string> ids;
    for (int plan : {2, 0, 1}) {
        auto arrival = Arrival(plan, {});
        arrival.BrowsingOnly = true;
        arrival.BudgetCents = 0;
        day->Admit(arrival);
        ids.push_back(IdOf(arrival));
    }
    // Sorted to match the id order in which the authority keeps its customers, so that asking
    // forwards and backwards really means along and against that order.
    std::sort(ids.begin(), ids.end());
    // Ids chosen to fall around the real ones: two sort before all of them, one directly after the
    // first, and one after the last. A lookup that starts from the last hit must not mistake a
    // neighbour for a match.
    const std::vector<std::string> unknown{"", "customer-", ids[0] + "0", "customer-zzz"};
    // Each step asks for every customer forwards, backwards and skipping, the last one asked being the next to
    // leave; every answer must match the committed records.
    auto agrees = [&](const std::string& id) {
        // Compares the fast lookup with the copying query, both ways: a customer inside must be
        // found with the same id and phase, and one outside must give null.
        std::optional<CustomerEntityStateDto> committed;
        const bool inside = authority->TryCaptureCustomer(id, committed);
        const auto* found = authority->FindActive(id);
        return inside ? found != nullptr && found->EntityId == id && found->Phase == committed->Phase
                      : found == nullptr;
    };
    int departed = 0;
    for (int step = 0; step < 400 && departed < 3; ++step) {
        // The last order also asks for the same customer twice running, which repeats the previous
        // hit.
        for (const auto& order : {std::vector<std::size_t>{0, 1, 2}, {2, 1, 0}, {0, 2, 1, 1}}) {
            for (const auto k : order) {
                EXPECT_TRUE(agrees(ids[k])) << ids[k] << " at step " << step;
            }
        }
        for (const auto& id : unknown) {
            EXPECT_EQ(authority->FindActive(id), nullptr) << id;
        }
        // Makes a customer who is about to leave the last one looked up before the step. If its
        // record is erased in that step, the remembered position is no longer valid, and the next
        // round shows whether the lookup drops it.
        for (const auto& id : ids) {
            const auto* behavior = authority->FindBehavior(id);
            if (behavior != nullptr && behavior->State.Phase == Phase::Leaving) {
                (void)authority->FindActive(id);
                break;
            }
        }
        for (const auto& commit : CustomerCommits(Run(1))) {
            departed += commit.Kind == Kind::Departed ? 1 : 0;
        }
    }
    EXPECT_EQ(departed, 3);
    for (const auto& id : ids) {
        EXPECT_EQ(authority->FindActive(id), nullptr) << id;
    }
}

TEST_F(CustomerEntityAuthorityTest, TheSimulationGateFollowsProcessorCapacity) {
    ASSERT_TRUE(day->Gate);
    // The first check asks whether a gate is set at all, the second calls it; with nothing queued
    // it lets the simulation run.
    EXPECT_TRUE(day->Gate());
    authority->Dispose();
    // Disposal takes the gate away from the day, so the day cannot call into an authority that has
    // ended. This tests for an empty gate, not for one that answers false.
    EXPECT_FALSE(day->Gate);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
