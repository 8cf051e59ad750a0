// The business growth authority over a real command processor and economy: tree requests, the cart, welfare
// perks, the purchase discount, the shelf capacity benefit and restore.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/testing/progression_authority_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Server {
namespace {

using Pellowick::Server::Commands::AuthorityCommandRejection;
using Progression::Testing::EventPayload;
using Progression::Testing::EventTypes;
using Shared::BusinessAction;
using Shared::BusinessGrowthRequest;
using Shared::BusinessGrowthState;
using Shared::BusinessGrowthWire;

// A priced unlock publishes the payment under this id ahead of the business event, so the tests
// that compare ordered event lists need it.
constexpr std::uint16_t EconomyEvent = Economy::Shared::EconomyWireContract::CommitEventTypeId;

// Reads back the state carried by the business event of an outcome that should hold exactly one
// commit. Without a commit the expectation fails but a default state is still returned, so the
// calling test goes on to its own checks instead of reading an empty list.
BusinessGrowthState Published(const Progression::Testing::Outcome& outcome) {
    BusinessGrowthState state;
    EXPECT_EQ(outcome.Commits.size(), 1u);
    if (!outcome.Commits.empty()) {
        EXPECT_TRUE(
            Shared::BusinessGrowthJson::TryReadObject(EventPayload(outcome.Commits.front(), BusinessGrowthWire::Event), state));
    }
    return state;
}

// Returns a reference into the data so that a test can edit a node, such as its price, before
// rules are built from it. An unknown id throws, which stops the test rather than letting it edit
// nothing.
DataTables::BusinessProjectData& Node(DataTables::BusinessGrowthData& data, std::string_view id) {
    for (auto& node : data.Projects) {
        if (node.Id == id) {
            return node;
        }
    }
    throw std::runtime_error("no node");
}

// Each test gets its own room, so cash, day, level and unlocked nodes start fresh and no test
// depends on another.
class BusinessGrowthAuthorityTest : public ::testing::Test {
public:
    // Builds a request that agrees with the current revision and price. A test that wants a
    // refusal for one of these overwrites just that member afterwards.
    BusinessGrowthRequest Request(std::string id, BusinessAction action, std::string node) {
        BusinessGrowthRequest request;
        request.RequestId = std::move(id);
        request.Action = action;
        request.Id = std::move(node);
        request.ExpectedRevision = room.Business.Capture().Revision;
        // Ids without a project row, such as the empty id of a cart request, give null here and a
        // price of 0.
        const auto* row = room.Business.Rules().Project(request.Id);
        request.ExpectedPriceCents = row != nullptr ? row->PriceCents : 0;
        return request;
    }
    // A store with these nodes unlocked, restored before the first commit.
    void RestoreUnlocked(std::initializer_list<const char*> ids) {
        BusinessGrowthState state = room.Business.Capture();
        for (const char* id : ids) {
            const auto* row = room.Business.Rules().Project(id);
            // The row is written as paid at its full price and completed, which is how an unlocked
            // node looks in a save.
            state.Projects.push_back({id, row->PriceCents, row->Target, 0, row->CashTarget, {}, true});
            // Kept equal to the sum of the rows, because the rows and the total describe the same
            // money.
            state.TotalProjectInvestmentCents += row->PriceCents;
        }
        // The two zeros stand for no older boost end and no current time, so the restore brings in
        // no boost.
        room.Business.RestoreBeforeActivation(Shared::BusinessGrowthSave{state}, 0, 0);
    }

protected:
    Progression::Testing::ProgressionAuthorities room;
};

// Follows one unlock through payment, receipt and published state, then sends the same request id
// three ways: the same request again, the same player with another node, and another player.
TEST_F(BusinessGrowthAuthorityTest, TheRootUnlockCommitsItsPaymentAndReceipt) {
    const auto unlocked = room.Unlock("host", "unlock-root", "tree.root");
    ASSERT_TRUE(unlocked.Accepted()) << unlocked.Result.Reason;
    ASSERT_EQ(unlocked.Commits.size(), 1u);
    // Payment and unlock share one commit, with the payment first, so a client cannot see the node
    // unlocked while the cash is still there.
    EXPECT_EQ(EventTypes(unlocked.Commits.front()), (std::vector<std::uint16_t>{EconomyEvent, BusinessGrowthWire::Event}));
    const auto published = Published(unlocked);
    EXPECT_EQ(published.Revision, 1u);
    EXPECT_FALSE(published.RootTutorialRequired);
    ASSERT_EQ(published.NodeReceipts.size(), 1u);
    EXPECT_EQ(published.NodeReceipts.front(), (Shared::BusinessNodeReceipt{"host", "unlock-root", "tree.root", 30000, 0}));
    EXPECT_EQ(room.Cash(), 1'000'000 - 30000);
    // The event carries the state without the stock cost ledger, so it is compared with the
    // replicated copy and not with the full state.
    EXPECT_EQ(room.Business.Capture().ReplicatedCopy(), published);

    auto resend = Request("unlock-root", BusinessAction::StartProject, "tree.root");
    // Request has filled in the current revision, 1. Setting it back to 0 repeats what the client
    // first sent, and acceptance shows that the receipt is matched before the revision is
    // compared.
    resend.ExpectedRevision = 0;
    const auto again = room.SendRequest("host", resend);
    EXPECT_TRUE(again.Accepted());
    EXPECT_TRUE(again.Commits.empty()) << "a resent request is answered without a second charge";
    EXPECT_EQ(room.Cash(), 1'000'000 - 30000);

    // The player and request id match the receipt but the node does not, so this is refused
    // instead of being answered as a resend.
    const auto reused = room.SendRequest("host", Request("unlock-root", BusinessAction::StartProject, "tree.checkout.1"));
    EXPECT_EQ(reused.Result.Reason, "请求标识已用于其他经营树操作");
    room.ManagingGuest = true;
    // The guest gets as far as the level requirement, which shows that receipts are matched by
    // player as well as by request id.
    const auto other = room.SendRequest("guest", Request("unlock-root", BusinessAction::StartProject, "tree.checkout.1"));
    EXPECT_FALSE(other.Accepted());
    EXPECT_EQ(other.Result.Reason, "Lv.3解锁") << "another player may use the same request id";
}

TEST_F(BusinessGrowthAuthorityTest, PricedNodesNeedTheManagementRightFreeNodesDoNot) {
    const auto refused = room.Unlock("guest", "unlock-root", "tree.root");
    EXPECT_EQ(refused.Rejection(), AuthorityCommandRejection::InvalidPayload);
    EXPECT_EQ(refused.Result.Reason, "需要经营管理权限");

    auto data = Progression::Testing::DefaultBusinessGrowth();
    // The price has to change before the rules are built from this data, hence a second room
    // instead of the fixture's.
    Node(data, "tree.root").PriceCents = 0;
    Progression::Testing::ProgressionAuthorities freeRoot{1'000'000, Progression::Testing::DefaultLicenseRules(),
                                                          std::make_shared<const Shared::BusinessGrowthRules>(data)};
    const auto claimed = freeRoot.Unlock("guest", "claim-root", "tree.root");
    ASSERT_TRUE(claimed.Accepted()) << claimed.Result.Reason;
    // With a price of 0 there is no payment, so the commit holds the business event alone.
    EXPECT_EQ(EventTypes(claimed.Commits.front()), std::vector<std::uint16_t>{BusinessGrowthWire::Event});
}

TEST_F(BusinessGrowthAuthorityTest, RequestsAreRefusedWithTheirTexts) {
    // The payload is a function because the request takes its revision and price from the room at
    // the moment the case runs.
    struct Case {
        const char* Name;
        std::function<std::string(BusinessGrowthAuthorityTest&)> Payload;
        std::string Reason;
    };
    auto write = [](const BusinessGrowthRequest& request) { return Shared::BusinessGrowthJson::Write(request); };
    // Every row is refused, so the revision stays 0 and the order of the rows does not matter. The
    // first two differ in kind: "[1," cannot be parsed and counts as bad data, while "null" parses
    // but holds no request.
    const std::vector<Case> cases = {
        {"unreadable", [](auto&) { return std::string("[1,"); }, "无效的经营项目数据"},
        {"null", [](auto&) { return std::string("null"); }, "无效的经营项目请求"},
        {"blank request id", [&](auto& t) { return write(t.Request(" ", BusinessAction::StartProject, "tree.root")); },
         "无效的经营项目请求"},
        {"a stale revision",
         [&](auto& t) {
             auto request = t.Request("r1", BusinessAction::StartProject, "tree.root");
             // The room is at revision 0, so 7 cannot match.
             request.ExpectedRevision = 7;
             return write(request);
         },
         "项目状态已更新，请重试"},
        {"a changed price",
         [&](auto& t) {
             auto request = t.Request("r2", BusinessAction::StartProject, "tree.root");
             // The root costs 30000 in the default rules, so an expected price of 1 reads as an
             // outdated quote.
             request.ExpectedPriceCents = 1;
             return write(request);
         },
         "项目报价已改变"},
        {"a locked parent", [&](auto& t) { return write(t.Request("r3", BusinessAction::StartProject, "tree.storage.2")); },
         "完成前置"},
        {"a challenge", [&](auto& t) { return write(t.Request("r4", BusinessAction::StartChallenge, "challenge.any")); },
         "付费挑战已停止接取"},
        {"pause", [&](auto& t) { return write(t.Request("r5", BusinessAction::PauseProject, "tree.root")); },
         "未知的经营树操作"},
        {"a development unlock",
         [&](auto& t) { return write(t.Request("r6", BusinessAction::DevelopmentUnlockNode, "tree.root")); },
         "未知的经营树操作"},
        {"a development level",
         [&](auto& t) { return write(t.Request("r7", BusinessAction::DevelopmentUnlockLevel, "")); },
         "未知的经营树操作"},
        {"an unknown action",
         [&](auto& t) { return write(t.Request("r8", static_cast<BusinessAction>(99), "tree.root")); },
         "未知的经营树操作"},
        {"a cart without a cart node", [&](auto& t) { return write(t.Request("r9", BusinessAction::PushCart, "")); },
         "手推车状态已变化"},
    };
    // The payload goes in as raw text, so malformed input travels the same path through the
    // command processor as a well-formed request.
    for (const auto& c : cases) {
        const auto outcome = room.Send("host", BusinessGrowthWire::Command, BusinessGrowthWire::Schema, c.Payload(*this));
        EXPECT_FALSE(outcome.Accepted()) << c.Name;
        EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::InvalidPayload) << c.Name;
        EXPECT_EQ(outcome.Result.Reason, c.Reason) << c.Name;
    }
    // Set after the table has run, because on day 2 the board is not open yet and that refusal
    // would replace the texts expected above.
    room.Context.Day = 2;
    EXPECT_EQ(room.Unlock("host", "r10", "tree.root").Result.Reason, "经营黑板尚未开放");
}

TEST_F(BusinessGrowthAuthorityTest, AnAcceptedCartOperationRaisesTheGenerationAndPublishes) {
    room.Context.Level = 20;
    // The cart node is what allows pushing; the table of refusals shows the same action turned
    // down without it.
    RestoreUnlocked({"tree.root", "tree.storage.1", "tree.cart.1"});
    std::vector<std::string> drivers;
    room.Business.SetCartOperation([&](std::string_view actor, const BusinessGrowthRequest& request,
                                       Shared::PlayerCartState& cart) {
        // The hook writes to the candidate cart, and the authority publishes that candidate. Any
        // action other than pushing clears the driver.
        cart.Driver = request.Action == BusinessAction::PushCart ? std::string(actor) : std::string();
        drivers.push_back(cart.Driver);
        // The hook reports no change of its own, yet a commit still follows: raising the
        // generation and publishing are done by the authority, not by the hook.
        return AuthorityCommandPlan::AcceptNoChange();
    });
    BusinessGrowthRequest push;
    push.RequestId = "cart-1";
    push.Action = BusinessAction::PushCart;
    const auto pushed = room.SendRequest("guest", push);
    ASSERT_TRUE(pushed.Accepted()) << pushed.Result.Reason;
    const auto state = Published(pushed);
    EXPECT_EQ(state.PlayerCart.Generation, 1u);
    EXPECT_EQ(state.PlayerCart.Driver, "guest");
    EXPECT_TRUE(room.Business.IsPushingCart("guest"));
    EXPECT_FALSE(room.Business.IsPushingCart(""));
    // The request is sent again unaltered, so it still describes the cart as it was before the
    // push, while the cart is now at generation 1.
    EXPECT_EQ(room.SendRequest("guest", push).Result.Reason, "手推车状态已变化") << "the generation moved on";
}

// Planning alone changes nothing; an allowance is used up when the plan is committed. That is why
// the accepted plans pass through Commit while the refusals are read straight from the plan.
TEST_F(BusinessGrowthAuthorityTest, WelfarePerksHaveTheirDailyAllowances) {
    auto& business = room.Business;
    EXPECT_EQ(business.PlanExperience(true).Detail(), "店铺已满级");
    room.Commit(business.PlanExperience(false));
    // One perk runs for ten minutes of operating time, and 150 percent applies while any of it is
    // left.
    EXPECT_EQ(business.Capture().ExperienceMilliseconds, 600'000);
    EXPECT_EQ(business.Capture().ExperienceGeneration, 1u);
    EXPECT_EQ(business.ExperiencePercent(), 150);
    EXPECT_EQ(business.PlanExperience(false).Detail(), "经验提升仍在生效");
    EXPECT_EQ(business.PlanProcurement().Detail(), "该福利已下架");

    // Stands in for the plan that really trains the employee. Its event 900 must come before the
    // business event in the same commit.
    const auto training = [] {
        return std::optional(AuthorityCommandPlan::Accept([] {}, {{900, 1, "trained"}}));
    };
    EXPECT_EQ(business.PlanTraining(" ", training()).Detail(), "无效的加训员工");
    EXPECT_EQ(business.PlanTraining("employee.1", std::nullopt).Detail(), "员工无法加训");
    // A plan that is accepted but changes nothing counts as no training, just like a missing plan,
    // so it uses up no allowance.
    EXPECT_EQ(business.PlanTraining("employee.1", AuthorityCommandPlan::AcceptNoChange()).Detail(), "员工无法加训");
    // Three different employees fill the allowance of the day, which leaves the fourth to be
    // refused by the count and not for being repeated.
    for (const char* employee : {"employee.1", "employee.2", "employee.3"}) {
        const auto outcome = room.Commit(business.PlanTraining(employee, training()));
        ASSERT_EQ(outcome.Commits.size(), 1u) << employee;
        EXPECT_EQ(EventTypes(outcome.Commits.front()), (std::vector<std::uint16_t>{900, BusinessGrowthWire::Event}));
    }
    EXPECT_EQ(business.PlanTraining("employee.4", training()).Detail(), "本日加训次数已用完") << "a fourth training";
    room.Context.Day = 4;
    // This plan is dropped without a commit, so the same training can still be planned and booked
    // on the next line.
    EXPECT_EQ(business.PlanTraining("employee.1", training()).Detail(), "") << "the next day allows three again";
    room.Commit(business.PlanTraining("employee.1", training()));
    // Only one of the three trainings of day 4 is used, so this refusal comes from the limit of
    // one training per employee a day, though the text is the same.
    EXPECT_EQ(business.PlanTraining("employee.1", training()).Detail(), "本日加训次数已用完") << "the same employee";

    const auto reservation = [] { return std::optional(AuthorityCommandPlan::Accept([] {}, {{901, 1, "car"}})); };
    EXPECT_EQ(business.PlanPromotion(std::nullopt).Detail(), "当前无法预约车辆");
    room.Commit(business.PlanPromotion(reservation()));
    EXPECT_EQ(business.PlanPromotion(reservation()).Detail(), "本日已预约推广订单");
}

TEST_F(BusinessGrowthAuthorityTest, APurchaseDiscountBooksItsSavings) {
    EXPECT_TRUE(room.Business.PlanPurchaseDiscount(1000).Events().empty()) << "no saving publishes nothing";
    room.Context.Level = 2;
    room.Unlock("host", "unlock-root", "tree.root");
    // The root takes 2 percent off: 1000 less 20 is 980, and the same 20 is booked below.
    EXPECT_EQ(room.Business.QuotePurchase(1000), 980);
    const auto booked = room.Commit(room.Business.PlanPurchaseDiscount(1000));
    ASSERT_EQ(booked.Commits.size(), 1u);
    const auto state = room.Business.Capture();
    EXPECT_EQ(state.TotalPermanentSavedCents, 20);
    EXPECT_EQ(state.DailyPermanentSavedCents, 20);
    // The saving comes from an unlocked node, so it goes to the permanent totals and leaves the
    // procurement total at 0.
    EXPECT_EQ(state.TotalProcurementSavedCents, 0);
}

// The inventory refuses a shelf capacity change while customer takes are pending: an unlock that does not change
// the shelf percent must not ask for it.
TEST_F(BusinessGrowthAuthorityTest, TheShelfCapacityBenefitIsAskedForOnlyWhenThePercentChanges) {
    room.Context.Level = 20;
    // Records the percent of each call, so the test can tell a benefit that was not asked for from
    // one that was asked for and accepted.
    std::vector<std::int32_t> asked;
    bool takesPending = true;
    room.Business.SetNodeBenefit([&](const Shared::BusinessOperatingEffects& effects) {
        asked.push_back(effects.ShelfCapacityPercent);
        if (takesPending) {
            return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "顾客正在取货");
        }
        return AuthorityCommandPlan::Accept([] {}, {{902, 1, std::to_string(effects.ShelfCapacityPercent)}});
    });
    ASSERT_TRUE(room.Unlock("host", "u1", "tree.root").Accepted());
    ASSERT_TRUE(room.Unlock("host", "u2", "tree.checkout.1").Accepted()) << "an unrelated unlock is not refused";
    // The hook would have refused both unlocks, so their success and this empty list show that it
    // was not called.
    EXPECT_TRUE(asked.empty());

    const auto refused = room.Unlock("host", "u3", "tree.storage.1");
    // The refusal of the hook ends the unlock and reaches the player with its own text.
    EXPECT_EQ(refused.Result.Reason, "顾客正在取货");
    takesPending = false;
    const auto raised = room.Unlock("host", "u4", "tree.storage.1");
    ASSERT_TRUE(raised.Accepted()) << raised.Result.Reason;
    // The order is payment, shelf capacity, then the business state that results from both.
    EXPECT_EQ(EventTypes(raised.Commits.front()),
              (std::vector<std::uint16_t>{EconomyEvent, 902, BusinessGrowthWire::Event}));
    // Two calls with the same percent: the refused u3 and the accepted u4. The refusal left the
    // node locked, so the second attempt asked again.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{125, 125}));
    ASSERT_TRUE(room.Unlock("host", "u5", "tree.storage.2").Accepted());
    EXPECT_EQ(asked.size(), 2u) << "the second storage tier keeps the shelf percent";
}

TEST_F(BusinessGrowthAuthorityTest, RestoreNormalisesTheSavedState) {
    BusinessGrowthState saved = room.Business.Capture();
    // Marks the save as older than the operating clock, so the remaining boost is worked out from
    // the end time passed to the restore.
    saved.ExperienceClockMigrated = false;
    saved.PlayerCart.Generation = 7;
    saved.PlayerCart.Driver = "guest";
    saved.PlayerCart.Xcm = 100;
    // One completed node of the tree, one completed node the rules no longer know, and one that
    // was not finished.
    saved.Projects = {{"tree.root", 30000, 0, 0, 0, {}, true}, {"tree.retired", 500, 0, 0, 0, {}, true},
                      {"tree.checkout.1", 0, 0, 0, 0, {}, false}};
    saved.NodeReceipts = {{"host", "a", "tree.root", 30000, 0}, {"host", "b", "tree.retired", 500, 1}};
    saved.ActiveProject = "tree.checkout.1";
    // Matches the rows above: 30000 + 500 + 0.
    saved.TotalProjectInvestmentCents = 30500;

    struct Case {
        std::int64_t LegacyEnd;
        std::int64_t Now;
        std::int32_t Remaining;
        std::uint32_t Generation;
    };
    // An end at 1,300,000 seen at 1,000,000 leaves 300,000 ms. An end at 1,900,000 would leave
    // 900,000 and is cut to 600,000. An end already past, or a current time of 0, leaves no boost
    // and the generation at 0.
    for (const Case c : {Case{1'300'000, 1'000'000, 300'000, 1}, Case{1'900'000, 1'000'000, 600'000, 1},
                         Case{900'000, 1'000'000, 0, 0}, Case{1'300'000, 0, 0, 0}}) {
        // A new room for each case keeps one restored state from showing up in the next.
        Progression::Testing::ProgressionAuthorities fresh;
        fresh.Business.RestoreBeforeActivation(Shared::BusinessGrowthSave{saved}, c.LegacyEnd, c.Now);
        const auto state = fresh.Business.Capture();
        EXPECT_EQ(state.ExperienceMilliseconds, c.Remaining) << c.LegacyEnd;
        EXPECT_EQ(state.ExperienceGeneration, c.Generation) << c.LegacyEnd;
        EXPECT_TRUE(state.ExperienceClockMigrated) << c.LegacyEnd;
        // The generation 7 survives, while the driver is cleared and the cart returns to its
        // starting place, since nobody is in the room yet to push it.
        EXPECT_EQ(state.PlayerCart, (Shared::PlayerCartState{7, "", -375, -810, 0, 0}));
        EXPECT_TRUE(state.ActiveProject.empty());
        EXPECT_EQ(state.Projects.size(), 2u);
        ASSERT_EQ(state.NodeReceipts.size(), 1u);
        EXPECT_EQ(state.NodeReceipts.front().NodeId, "tree.root");
    }

    room.Unlock("host", "u1", "tree.root");
    // The unlock moved the server past revision 0, so even a restore without a save is refused.
    EXPECT_THROW(room.Business.RestoreBeforeActivation(std::nullopt, 0, 0), Foundation::InvalidOperationError);

    Progression::Testing::ProgressionAuthorities legacy;
    Shared::BusinessGrowthSave read;
    auto schemaOne = saved;
    schemaOne.Projects.push_back({"project.old", 0, 0, 0, 0, {}, true});
    // The text is written in the current form but read as schema 1, which is what triggers the
    // migration. Of the four projects only "project.old" lies outside the tree.
    ASSERT_TRUE(BusinessGrowthAuthority::TryReadSave(
        Shared::BusinessGrowthJson::Write(Shared::BusinessGrowthSave{schemaOne}), BusinessGrowthWire::LegacySaveSchema, read));
    EXPECT_EQ(read.State->Projects.size(), 3u) << "schema 1 drops projects outside the tree";
    EXPECT_FALSE(BusinessGrowthAuthority::TryReadSave("{", BusinessGrowthWire::Schema, read));
}

// Puts one ledger row into the state, then reads both payloads back: the save must return it and
// the snapshot must not.
TEST_F(BusinessGrowthAuthorityTest, TheSaveCarriesTheLedgerTheSnapshotDoesNot) {
    BusinessGrowthState saved = room.Business.Capture();
    saved.StockCosts.Initialized = true;
    saved.StockCosts.Stock.push_back({"product.milk", 4, 400, 400, 0, 0});
    room.Business.RestoreBeforeActivation(Shared::BusinessGrowthSave{saved}, 0, 0);
    Shared::BusinessGrowthSave save;
    ASSERT_TRUE(BusinessGrowthAuthority::TryReadSave(room.Business.CaptureSavePayload(), BusinessGrowthWire::Schema, save));
    EXPECT_EQ(save.State->StockCosts.Stock.size(), 1u);
    BusinessGrowthState snapshot;
    ASSERT_TRUE(Shared::BusinessGrowthJson::TryReadObject(room.Business.CaptureSnapshotPayload(), snapshot));
    EXPECT_TRUE(snapshot.StockCosts.Stock.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Server
