// The business growth records: state validation, the legacy save migration, copies and the replicated form.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/shared/business_growth_records.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

// The baseline that the cases alter, valid as it stands. Entry 0 is completed and paid, entry 1 is
// unfinished with one product, and cases address them by these indexes. The braces follow the
// field order of the records, so reordering a struct's members changes what these numbers mean.
BusinessGrowthState ValidState() {
    BusinessGrowthState state;
    state.StockCosts.SalesComplete = true;
    state.Projects = {{"tree.root", 30000, 0, 0, 0, {}, true}, {"tree.checkout.2", 0, 10, 0, 2, {"product.a"}, false}};
    // Price equals the root's PaidCents, and the same amount stands in the investment total, so
    // the three agree.
    state.NodeReceipts = {{"host", "request-1", "tree.root", 30000, 0}};
    state.TotalProjectInvestmentCents = 30000;
    return state;
}

// An empty result means that the state was accepted. Other exception types are not caught and fail
// the test.
std::string ValidationMessage(const BusinessGrowthState& state) {
    try {
        state.Validate();
        return "";
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
}

TEST(BusinessGrowthRecordsTest, ValidationRefusesBrokenStatesInOrder) {
    // Each case pairs one change with the exact message it must cause, "" standing for a state
    // that stays valid. Limits are tried from both sides, such as 3'600'000 and 3'600'001
    // milliseconds, so an off-by-one in either direction shows up.
    const std::vector<std::pair<std::function<void(BusinessGrowthState&)>, std::string>> cases = {
        {[](auto&) {}, ""},
        {[](auto& s) { s.PlayerCart.Yaw = 360; }, "Invalid player cart."},
        {[](auto& s) { s.PlayerCart.Xcm = -1'000'001; }, "Invalid player cart."},
        {[](auto& s) {
             // The highest yaw and the lowest coordinate are set together, since both bounds are
             // inclusive.
             s.PlayerCart.Yaw = 359;
             s.PlayerCart.Xcm = -1'000'000;
         },
         ""},
        {[](auto& s) { s.PlayerCart.Driver = "a\tb"; }, "Invalid player cart."},
        {[](auto& s) { s.StockCosts.DailyLostCents = -1; }, "Invalid stock cost ledger."},
        {[](auto& s) { s.NodeReceipts.assign(25, {"host", "r", "tree.root", 0, 0}); },
         "Invalid business request receipts."},
        {[](auto& s) { s.NodeReceipts.push_back({"host", "request-1", "tree.other", 0, 0}); },
         "Invalid business request receipts."},
        {[](auto& s) { s.NodeReceipts.push_back({"guest", "request-1", "tree.other", 0, 0}); }, ""},
        {[](auto& s) { s.NodeReceipts.push_back({"guest", "bad\nid", "tree.other", 0, 0}); },
         "Invalid business request receipts."},
        {[](auto& s) { s.Honor = 2, s.SuccessfulChallenges = 1; }, "Invalid business growth state."},
        {[](auto& s) { s.ExperienceMilliseconds = 3'600'000; }, ""},
        {[](auto& s) { s.ExperienceMilliseconds = 3'600'001; }, "Invalid business growth state."},
        {[](auto& s) { s.ActiveProject = "tree.root"; }, "Invalid business growth state."},
        {[](auto& s) { s.ActiveProject = "tree.checkout.2"; }, ""},
        {[](auto& s) { s.Projects[1].Products = {"product.a", "product.a"}; }, "Invalid business growth state."},
        {[](auto& s) { s.Projects.push_back(s.Projects[0]); }, "Invalid business growth state."},
        {[](auto& s) { s.DailyInvestmentCents.pop_back(); }, "Invalid business growth state."},
        {[](auto& s) { s.PromotedReservations = 2; }, "Invalid business growth state."},
        {[](auto& s) { s.TrainedEmployees = {"employee.1", "employee.1"}; }, "Invalid business growth state."},
        {[](auto& s) { s.Challenge = BusinessChallengeProgress{"challenge.a", 1, 3, 0, 0, true, false, 0}; },
         "Invalid business challenge state."},
        {[](auto& s) { s.Challenge = BusinessChallengeProgress{"challenge.a", 1, 3, 0, 0, false, false, 0}; }, ""},
        {[](auto& s) { s.Challenge = BusinessChallengeProgress{"challenge.a", 1, 3, 0, 2, true, true, 0}; },
         "Invalid business challenge state."},
        {[](auto& s) { s.Challenge = BusinessChallengeProgress{"challenge.a", 3, 2, 0, 0, false, false, 0}; },
         "Invalid business challenge state."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh state per case keeps one change from leaking into the next. The index goes into
        // the failure text because the cases have no names.
        auto state = ValidState();
        cases[i].first(state);
        EXPECT_EQ(ValidationMessage(state), cases[i].second) << "case " << i;
    }
}

TEST(BusinessGrowthRecordsTest, ALegacySaveKeepsOnlyTreeProjectsAndTheirReceipts) {
    BusinessGrowthState state;
    state.ActiveProject = "project.old";
    state.RootTutorialRequired = true;
    // Three entries for three outcomes: a completed tree node keeps its receipt, a node outside
    // the tree goes together with its receipt, and an unfinished tree node stays but loses its
    // receipt. That leaves two projects and one receipt.
    state.Projects = {{"tree.yard", 250000, 0, 0, 0, {}, true},
                      {"project.old", 1000, 0, 0, 0, {}, true},
                      {"tree.checkout.2", 0, 3, 0, 0, {}, false}};
    state.NodeReceipts = {{"host", "a", "tree.yard", 250000, 0},
                          {"host", "b", "project.old", 1000, 1},
                          {"host", "c", "tree.checkout.2", 0, 2}};
    const BusinessGrowthSave save{state};
    const auto migrated = BusinessGrowthSave::MigrateLegacy(save);
    ASSERT_TRUE(migrated.State);
    EXPECT_EQ(migrated.State->Projects.size(), 2u);
    ASSERT_EQ(migrated.State->NodeReceipts.size(), 1u);
    EXPECT_EQ(migrated.State->NodeReceipts.front().NodeId, "tree.yard");
    EXPECT_TRUE(migrated.State->ActiveProject.empty());
    EXPECT_FALSE(migrated.State->RootTutorialRequired);
    EXPECT_EQ(save.State->Projects.size(), 3u) << "the save passed in is not changed";
    // Covers the early return for a save without state.
    EXPECT_FALSE(BusinessGrowthSave::MigrateLegacy(BusinessGrowthSave{}).State);
}

TEST(BusinessGrowthRecordsTest, CopiesShareNothingAndTheReplicatedFormCarriesNoLedger) {
    auto state = ValidState();
    // Gives the ledger content that ReplicatedCopy has to drop; the comparison with an empty
    // ledger below depends on it.
    state.StockCosts.Initialized = true;
    state.StockCosts.Stock.push_back({"product.a", 2, 100, 100, 0, 0});
    auto copy = state.Copy();
    // The changes reach a vector nested in a project, a whole list and a single element, so
    // sharing at any of these depths would show in the source.
    copy.Projects[1].Products.push_back("product.b");
    copy.NodeReceipts.clear();
    copy.DailyInvestmentCents[2] = 7;
    EXPECT_EQ(state.Projects[1].Products.size(), 1u);
    EXPECT_EQ(state.NodeReceipts.size(), 1u);
    EXPECT_EQ(state.DailyInvestmentCents[2], 0);

    const auto replicated = state.ReplicatedCopy();
    EXPECT_EQ(replicated.StockCosts, StockCostLedger{});
    EXPECT_EQ(replicated.Projects, state.Projects);
    // An empty ledger must still pass validation, as the replicated form is a complete state.
    EXPECT_NO_THROW(replicated.Validate());

    // Writes the full state and not the replicated one, so the round trip covers the ledger as
    // well.
    const auto text = BusinessGrowthJson::Write(state);
    BusinessGrowthState read;
    ASSERT_TRUE(BusinessGrowthJson::TryReadObject(text, read));
    EXPECT_EQ(read, state);
    // rfind from position 0 can match just at the start, so this is a prefix test. It pins the
    // member order and shows that zeros and empty strings are written out instead of being left
    // out.
    EXPECT_EQ(text.rfind("{\"Revision\":0,\"PlayerCart\":{\"Generation\":0,\"Driver\":\"\",\"Xcm\":-375,", 0), 0u)
        << text.substr(0, 80);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
