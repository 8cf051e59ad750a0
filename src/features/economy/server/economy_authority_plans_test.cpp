/*
 * Makes plans by calling the economy runtime directly, without a server or ticks, and checks what
 * they promise against what committing them does. A typical test builds a runtime from a saved
 * state, asks for a plan, reads its refusal or its one event, runs the commit and then looks at
 * balances and revision. Planning leaves the runtime unchanged, so the order of planning and
 * committing decides the outcome. The construction tests cover the other way in: a saved state is
 * validated when the runtime is built, and the captured payload shows what was kept.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "features/economy/shared/economy_json.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Commands::AuthorityStalePlanError;
using Shared::EconomyCommitDto;
using Shared::EconomyCurrencyId;
using Shared::EconomyTransactionKind;
using Shared::EconomyTransactionReason;
using Testing::EconomyState;

constexpr auto Primary = EconomyCurrencyId::Primary;
constexpr auto Secondary = EconomyCurrencyId::Secondary;
constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Compares the exact detail text as well as the rejection kind, because several refusals share a
// kind: insufficient funds, overflow and an exhausted revision are all Conflict.
void ExpectRefused(const AuthorityCommandPlan& plan, AuthorityCommandRejection rejection, const std::string& detail) {
    EXPECT_FALSE(plan.Accepted()) << detail;
    EXPECT_EQ(plan.Rejection(), rejection) << detail;
    EXPECT_EQ(plan.Detail(), detail);
}

// The plan's one balance event, after checking its envelope.
EconomyCommitDto CommitOf(const AuthorityCommandPlan& plan) {
    EXPECT_TRUE(plan.Accepted()) << plan.Detail();
    EXPECT_EQ(plan.Events().size(), 1u);
    // The EXPECT checks above do not stop the function, so this guard does. Without it a refused
    // plan would go on to call front() on an empty event list, which is undefined behaviour.
    if (!plan.Accepted() || plan.Events().size() != 1) {
        return {};
    }
    const auto& event = plan.Events().front();
    EXPECT_EQ(event.TypeId, 311);
    EXPECT_EQ(event.SchemaVersion, 11);
    std::optional<EconomyCommitDto> commit;
    // A missing payload is read as an empty string, so it shows up as a failed parse here instead
    // of a bad optional access.
    EXPECT_TRUE(Shared::EconomyJson::TryRead(event.Payload.value_or(""), commit));
    return commit.value_or(EconomyCommitDto{});
}

// Accepts and commits the plan; returns its balance event.
EconomyCommitDto Commit(const AuthorityCommandPlan& plan) {
    // The event is taken from the plan before the commit runs, so it describes the change as
    // planned. A refused plan has already been reported by CommitOf and is not run.
    auto commit = CommitOf(plan);
    if (plan.Accepted()) {
        // The first call fetches the commit action and the second runs it.
        plan.Commit()();
    }
    return commit;
}

TEST(EconomyAuthorityPlans, CreditAndSpendChangeNothingUntilCommittedAndRaiseTheRevisionByOne) {
    EconomyAuthorityRuntime economy(EconomyState(1000, 0, {}, 4));
    const auto plan = economy.PlanCredit("tx-1", Primary, 250, EconomyTransactionReason::Refund, "p1");
    // Still 1000 at revision 4: the plan holds the new values but has not written them.
    EXPECT_EQ(economy.GetBalance(Primary), 1000);
    EXPECT_EQ(economy.StateRevision(), 4u);
    ASSERT_TRUE(plan.Accepted());
    // Compared as raw text, so field order and the numeric enum values are pinned along with the
    // amounts: 1000 + 250 = 1250, and revision 4 becomes 5.
    EXPECT_EQ(plan.Events().front().Payload,
              R"({"transactionId":"tx-1","kind":1,"reason":3,"actorPlayerId":"p1","currency":1,"delta":250,)"
              R"("previousAmount":1000,"currentAmount":1250,"stateRevision":5})");
    plan.Commit()();
    EXPECT_EQ(economy.GetBalance(Primary), 1250);
    EXPECT_EQ(economy.StateRevision(), 5u);

    // The amount is passed as positive 1250 and comes back as delta -1250. Spending the whole
    // balance is allowed, so the limit is inclusive; with 0 left, the next spend of 1 is refused.
    const auto spend = Commit(economy.PlanSpend("tx-2", Primary, 1250, EconomyTransactionReason::PurchaseCost, ""));
    EXPECT_EQ(spend.Kind, EconomyTransactionKind::Debit);
    EXPECT_EQ(spend.Delta, -1250);
    EXPECT_EQ(spend.CurrentAmount, 0);
    EXPECT_EQ(economy.GetBalance(Primary), 0);
    EXPECT_EQ(economy.StateRevision(), 6u);
    ExpectRefused(economy.PlanSpend("tx-3", Primary, 1, EconomyTransactionReason::PurchaseCost, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance is insufficient.");

    // The currencies are held apart: Secondary rises to 7 while Primary stays at 0, and a
    // Secondary spend of 8 is measured against that 7.
    Commit(economy.PlanCredit("tx-4", Secondary, 7, EconomyTransactionReason::Refund, ""));
    EXPECT_EQ(economy.GetBalance(Secondary), 7);
    ExpectRefused(economy.PlanSpend("tx-5", Secondary, 8, EconomyTransactionReason::PurchaseCost, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance is insufficient.");
    // Reading an unknown currency throws, whereas planning with one returns a refusal, as the next
    // test shows.
    EXPECT_THROW(economy.GetBalance(static_cast<EconomyCurrencyId>(3)), Foundation::ArgumentOutOfRangeError);
}

TEST(EconomyAuthorityPlans, InvalidRequestsAreRefused) {
    // A balance of 100 covers the amount of 1 used below, so a spend is refused for its bad
    // argument and not for lack of funds.
    EconomyAuthorityRuntime economy(EconomyState(100));
    const auto invalid = [&](const AuthorityCommandPlan& plan) {
        ExpectRefused(plan, AuthorityCommandRejection::InvalidPayload, "Economy transaction is invalid.");
    };
    const auto reason = EconomyTransactionReason::Refund;
    // Credit and spend share a signature, so one loop of member pointers holds both to the same
    // argument rules.
    for (auto plan : {&EconomyAuthorityRuntime::PlanCredit, &EconomyAuthorityRuntime::PlanSpend}) {
        invalid((economy.*plan)("t", Primary, 0, reason, ""));
        invalid((economy.*plan)("t", Primary, -1, reason, ""));
        invalid((economy.*plan)("t", Primary, 1, static_cast<EconomyTransactionReason>(0), ""));
        invalid((economy.*plan)("t", Primary, 1, static_cast<EconomyTransactionReason>(24), ""));
        invalid((economy.*plan)("t", static_cast<EconomyCurrencyId>(3), 1, reason, ""));
        invalid((economy.*plan)("  ", Primary, 1, reason, ""));
        invalid((economy.*plan)(std::string(129, 't'), Primary, 1, reason, ""));
    }
    // A zero net amount does not excuse a blank id: the id is refused here, although zero with a
    // proper id is accepted in a later test.
    invalid(economy.PlanCheckoutNetRevenue(" ", 0, ""));
    invalid(economy.PlanCheckoutNetRevenue("", -5, ""));
    // Zero is refused for an operating expense, unlike a checkout or a settlement, where it means
    // nothing to change.
    invalid(economy.PlanOperatingExpense("t", 0, EconomyTransactionReason::Rent, ""));
    EXPECT_EQ(economy.StateRevision(), 0u);
}

TEST(EconomyAuthorityPlans, OnlyCheckoutLossesAndMandatoryCostsOverdrawTheCash) {
    // Primary may start below zero, and an ordinary spend is then refused even for 1.
    EconomyAuthorityRuntime economy(EconomyState(-500));
    ExpectRefused(economy.PlanSpend("t", Primary, 1, EconomyTransactionReason::PurchaseCost, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance is insufficient.");
    // Checkout revenue is signed: -100 takes -500 to -600 as a debit, and 700 then brings it to
    // 100 as a credit. The reason stays SaleRevenue for the loss too.
    const auto loss = Commit(economy.PlanCheckoutNetRevenue("checkout-1", -100, "p2"));
    EXPECT_EQ(loss.Reason, EconomyTransactionReason::SaleRevenue);
    EXPECT_EQ(loss.Kind, EconomyTransactionKind::Debit);
    EXPECT_EQ(economy.GetBalance(Primary), -600);
    const auto sale = Commit(economy.PlanCheckoutNetRevenue("checkout-2", 700, "p2"));
    EXPECT_EQ(sale.Kind, EconomyTransactionKind::Credit);
    EXPECT_EQ(economy.GetBalance(Primary), 100);

    for (auto mandatory : {EconomyTransactionReason::Rent, EconomyTransactionReason::Electricity,
                           EconomyTransactionReason::OperatingCosts}) {
        // The three costs share the id "cost" and still all commit, so a repeated transaction id
        // is not refused here. The balance goes from 100 to 100 - 3 * 1000 = -2900.
        EXPECT_EQ(Commit(economy.PlanOperatingExpense("cost", 1000, mandatory, "")).Reason, mandatory);
    }
    EXPECT_EQ(economy.GetBalance(Primary), -2900);
    for (auto other : {EconomyTransactionReason::Wage, EconomyTransactionReason::SaleRevenue,
                       EconomyTransactionReason::PurchaseCost}) {
        ExpectRefused(economy.PlanOperatingExpense("cost", 1, other, ""), AuthorityCommandRejection::InvalidPayload,
                      "Only mandatory operating costs may overdraw the operating balance.");
    }
    // Two checkouts plus three costs make five commits. The refused plans did not move the
    // revision.
    EXPECT_EQ(economy.StateRevision(), 5u);
}

TEST(EconomyAuthorityPlans, ACheckoutThatNetsZeroIsAcceptedWithoutChange) {
    // A 10-cent sale paid with a 10.00 note and 10.00 handed back: the over-change cancels the sale exactly.
    EconomyAuthorityRuntime economy(EconomyState(500, 0, {}, 2));
    const auto plan = economy.PlanCheckoutNetRevenue("checkout-1", 0, "p1");
    ASSERT_TRUE(plan.Accepted()) << plan.Detail();
    EXPECT_TRUE(plan.Events().empty());
    // An accepted plan may carry no event, so callers must not assume that acceptance means a
    // balance change. The revision stays at 2.
    EXPECT_TRUE(plan.IsNoMutation());
    EXPECT_EQ(economy.GetBalance(Primary), 500);
    EXPECT_EQ(economy.StateRevision(), 2u);
}

// Plans queued side by side (system plans of one tick) are all made from the same state; once the first has
// committed, every later one refuses before it changes anything instead of writing its stale absolute value.
TEST(EconomyAuthorityPlans, APlanMadeBeforeAnotherBalanceCommitIsRefusedAsStale) {
    using Reason = EconomyTransactionReason;
    // Later is a function and not a finished plan, so the same request can be planned once before
    // the first commit and again after it.
    struct Case {
        const char* Name;
        std::function<AuthorityCommandPlan(EconomyAuthorityRuntime&)> Later;
    };
    // The Secondary credit matters most: it is stale although the first commit touched Primary
    // alone, so staleness is judged for the whole economy state and not per currency.
    const Case cases[] = {
        {"credit", [](auto& e) { return e.PlanCredit("sale-2", Primary, 200, Reason::SaleRevenue, ""); }},
        {"credit of the other currency", [](auto& e) { return e.PlanCredit("r", Secondary, 5, Reason::Refund, ""); }},
        {"spend", [](auto& e) { return e.PlanSpend("order-1", Primary, 100, Reason::PurchaseCost, "p1"); }},
        {"checkout loss", [](auto& e) { return e.PlanCheckoutNetRevenue("checkout-2", -40, "p1"); }},
        {"operating cost", [](auto& e) { return e.PlanOperatingSettlement("day.1.settlement", 900, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EconomyAuthorityRuntime economy(EconomyState(1000, 7, {}, 4));
        const auto first = economy.PlanCredit("sale-1", Primary, 300, Reason::SaleRevenue, "");
        const auto later = c.Later(economy);
        // The later plan is accepted when made, because nothing has been committed yet. Its
        // staleness comes to light when its commit runs.
        ASSERT_TRUE(later.Accepted()) << later.Detail();
        first.Commit()();
        EXPECT_THROW(later.Commit()(), AuthorityStalePlanError);
        // Had the stale sale of 200 been written, the balance would be 1000 + 200 = 1200 and the
        // first sale of 300 would be lost. The 1300 shows that the throw came before any write.
        EXPECT_EQ(economy.GetBalance(Primary), 1300);
        EXPECT_EQ(economy.GetBalance(Secondary), 7);
        EXPECT_EQ(economy.StateRevision(), 5u);
        // Planned again from the committed state, it goes through.
        Commit(c.Later(economy));
        EXPECT_EQ(economy.StateRevision(), 6u);
    }
}

TEST(EconomyAuthorityPlans, BalanceArithmeticAtTheInt64EdgesIsRefusedNotWrapped) {
    // Primary has room for 5 more and Secondary for 1, so the credits of 6 and 2 below each miss
    // by one.
    EconomyAuthorityRuntime high(EconomyState(Max - 5, Max - 1));
    ExpectRefused(high.PlanCredit("t", Primary, 6, EconomyTransactionReason::Refund, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance would overflow.");
    ExpectRefused(high.PlanCheckoutNetRevenue("t", Max, ""), AuthorityCommandRejection::Conflict,
                  "Economy balance would overflow.");
    ExpectRefused(high.PlanCredit("t", Secondary, 2, EconomyTransactionReason::Refund, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance would overflow.");
    // A credit of 5 lands exactly on the maximum and is accepted, so the edge value itself is a
    // legal balance.
    Commit(high.PlanCredit("t", Primary, 5, EconomyTransactionReason::Refund, ""));
    EXPECT_EQ(high.GetBalance(Primary), Max);
    ExpectRefused(high.PlanCredit("t", Primary, 1, EconomyTransactionReason::Refund, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance would overflow.");

    EconomyAuthorityRuntime low(EconomyState(Min + 5));
    ExpectRefused(low.PlanOperatingExpense("t", 6, EconomyTransactionReason::Rent, ""),
                  AuthorityCommandRejection::Conflict, "Economy balance would underflow.");
    ExpectRefused(low.PlanCheckoutNetRevenue("t", -6, ""), AuthorityCommandRejection::Conflict,
                  "Economy balance would underflow.");
    ExpectRefused(low.PlanOperatingSettlement("day.1.settlement", Max, 1), AuthorityCommandRejection::Conflict,
                  "Economy balance would underflow.");
    // The minimum int64 has no positive counterpart, so the loss cannot be turned into a debit
    // amount. It is refused as a bad payload, not as an underflow of the balance.
    ExpectRefused(low.PlanCheckoutNetRevenue("t", Min, ""), AuthorityCommandRejection::InvalidPayload,
                  "Checkout loss amount is not representable.");
    Commit(low.PlanCheckoutNetRevenue("t", -5, ""));
    EXPECT_EQ(low.GetBalance(Primary), Min);

    // At the largest uint32 the next revision would wrap to 0, so even an affordable change is
    // refused.
    EconomyAuthorityRuntime exhausted(EconomyState(10, 0, {}, std::numeric_limits<std::uint32_t>::max()));
    ExpectRefused(exhausted.PlanCredit("t", Primary, 1, EconomyTransactionReason::Refund, ""),
                  AuthorityCommandRejection::Conflict, "Economy state revision is exhausted.");
    ExpectRefused(exhausted.PlanSpend("t", Primary, 1, EconomyTransactionReason::PurchaseCost, ""),
                  AuthorityCommandRejection::Conflict, "Economy state revision is exhausted.");
}

TEST(EconomyAuthorityPlans, OperatingSettlementDebitsTheDayOrChangesNothing) {
    EconomyAuthorityRuntime economy(EconomyState(300));
    const auto none = economy.PlanOperatingSettlement("day.1.settlement", 0, 1);
    EXPECT_TRUE(none.Accepted());
    EXPECT_TRUE(none.Events().empty());
    EXPECT_TRUE(none.IsNoMutation());
    EXPECT_EQ(none.Detail(), "");

    // One fault per row: day 0, negative costs, and a blank id.
    for (const auto& [id, costs, day] :
         {std::tuple{"day.0.settlement", 10, 0}, std::tuple{"d", -1, 1}, std::tuple{" ", 10, 2}}) {
        ExpectRefused(economy.PlanOperatingSettlement(id, costs, day), AuthorityCommandRejection::InvalidPayload,
                      "Invalid operating settlement.");
    }
    // The settlement overdraws: 300 - 1000 = -700. The revision is 1 because the zero settlement
    // and the refusals before it left it at 0. Comparing the whole event also pins the empty actor
    // id.
    const auto debit = Commit(economy.PlanOperatingSettlement("day.3.settlement", 1000, 3));
    EXPECT_EQ(debit, (EconomyCommitDto{"day.3.settlement", EconomyTransactionKind::Debit,
                                       EconomyTransactionReason::OperatingCosts, "", Primary, -1000, 300, -700, 1}));
    EXPECT_EQ(economy.GetBalance(Primary), -700);
}

TEST(EconomyAuthorityConstruction, InvalidStatesRaiseTheImportMessages) {
    const auto expectInvalid = [](const Shared::EconomyStoreSaveDto& state, const std::string& message,
                                  const std::string& parameter) {
        // Both the message and the parameter name are checked. An exception of another type is not
        // caught here and fails the test.
        try {
            EconomyAuthorityRuntime economy(state);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.Message(), message);
            EXPECT_EQ(error.ParamName(), parameter) << message;
        }
    };
    auto three = EconomyState(0);
    three.Balances.push_back({Primary, 0});
    expectInvalid(three, "Economy state must contain exactly two balances.", "balances");
    auto one = EconomyState(0);
    one.Balances.pop_back();
    expectInvalid(one, "Economy state must contain exactly two balances.", "balances");
    // Secondary may not be negative, while Primary may, as the runtimes built with -500 and -20
    // show.
    expectInvalid(EconomyState(0, -1), "Economy state contains an invalid balance.", "balances");
    auto bad = EconomyState(0);
    bad.Balances[1].Currency = static_cast<EconomyCurrencyId>(3);
    expectInvalid(bad, "Economy state contains an invalid balance.", "balances");
    auto twoPrimary = EconomyState(0);
    twoPrimary.Balances[1].Currency = Primary;
    expectInvalid(twoPrimary, "Economy state repeats Primary currency.", "balances");
    auto twoSecondary = EconomyState(0);
    twoSecondary.Balances[0].Currency = Secondary;
    expectInvalid(twoSecondary, "Economy state repeats Secondary currency.", "balances");

    // In turn: a space in the id, a price of 9, a price of 1000000, an id listed twice with
    // different prices, and an empty id.
    for (const auto& prices : std::vector<std::vector<Shared::ProductPriceDto>>{
             {{"a b", 100, 0}}, {{"a", 9, 0}}, {{"a", 1000000, 0}}, {{"a", 100, 0}, {"a", 200, 1}}, {{"", 100, 0}}}) {
        expectInvalid(EconomyState(0, 0, prices), "Economy state contains an invalid product price.", "prices");
    }

    auto receipts = EconomyState(0);
    // An absent receipt list is invalid, which is different from an empty one.
    receipts.GiftReceipts.reset();
    expectInvalid(receipts, "Invalid store gift receipts.", "state");
    for (const auto& list : std::vector<std::vector<std::string>>{{std::string(63, 'a')},
                                                                  {std::string(64, 'g')},
                                                                  {std::string(64, 'a'), std::string(64, 'a')},
                                                                  std::vector<std::string>(257)}) {
        receipts.GiftReceipts = list;
        expectInvalid(receipts, "Invalid store gift receipts.", "state");
    }

    auto loan = EconomyState(0);
    loan.Loan = Shared::EconomyLoanStateDto{"offer", 0, 10, 1};
    expectInvalid(loan, "Invalid saved loan.", "state");
}

TEST(EconomyAuthorityConstruction, DefaultStateAndForgivenLoan) {
    EconomyAuthorityRuntime fresh;
    EXPECT_EQ(fresh.CapturePayload(),
              R"({"loanRevision":0,"loan":null,"stateRevision":0,"balances":[{"currency":1,"amount":0},)"
              R"({"currency":2,"amount":0}],"prices":[]})");

    // The prices are given as b, B, a and come out as B, a, b: sorted by character code, with
    // upper case first, and with "b" and "B" as separate products.
    auto state = EconomyState(-20, 5, {{"b", 200, 3}, {"B", 150, 0}, {"a", 100, 1}}, 9);
    // The loan loads without error but is captured as null, while the balance of -20, loan
    // revision 6 and state revision 9 come through unchanged.
    state.Loan = Shared::EconomyLoanStateDto{"offer.1", 500, 50, 2};
    state.LoanRevision = 6;
    state.GiftReceipts = std::vector<std::string>{std::string(64, 'f'), std::string(64, 'A')};
    EconomyAuthorityRuntime economy(state);
    EXPECT_EQ(economy.CapturePayload(),
              R"({"loanRevision":6,"loan":null,"stateRevision":9,"balances":[{"currency":1,"amount":-20},)"
              R"({"currency":2,"amount":5}],"prices":[{"productId":"B","unitPriceCents":150,"revision":0},)"
              R"({"productId":"a","unitPriceCents":100,"revision":1},)"
              R"({"productId":"b","unitPriceCents":200,"revision":3}]})");
    // Receipts are absent from the captured payload above, so loading them is checked through the
    // lookup.
    EXPECT_TRUE(economy.HasGiftReceipt(std::string(64, 'A')));
    EXPECT_FALSE(economy.HasGiftReceipt(std::string(64, 'a')));  // ordinal, case-sensitive
    EXPECT_EQ(economy.TryGetProductPrice("a"), (Shared::ProductPriceDto{"a", 100, 1}));
    EXPECT_FALSE(economy.TryGetProductPrice("A"));
    // An empty id finds nothing and does not throw.
    EXPECT_FALSE(economy.TryGetProductPrice(""));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Economy::Server
