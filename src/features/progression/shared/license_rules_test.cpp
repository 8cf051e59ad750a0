// Licence rules: coverage of the catalogue, ordering rights, the validation of a licence state and the
// migrations of states saved under older tables.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {
namespace {

using DataTables::ProductLicenseData;
using Progression::Testing::DefaultLicenseRules;
using Progression::Testing::DefaultProgression;

// Builds a licence row from the few fields the tests vary; the rest keep the row type's defaults.
// The display name is derived from the id, so "license.snack" shows as "许可 license.snack", which
// the lock reason checks below rely on.
ProductLicenseData Row(std::string id, std::vector<std::string> products, std::int64_t price = 0,
                       std::int32_t level = 1, bool initiallyOwned = false) {
    ProductLicenseData row;
    row.LicenseId = std::move(id);
    row.DisplayName = "许可 " + row.LicenseId;
    row.ProductIds = std::move(products);
    row.PriceCents = price;
    row.RequiredLevel = level;
    row.InitiallyOwned = initiallyOwned;
    return row;
}

// The older drink, snack and bread products under three current licences.
LicenseRules SmallRules() {
    // Each of the six products stands in exactly one row, as the constructor demands. Only the
    // starter row is initially owned, so a new store can order the four drinks but neither chips
    // nor bread.
    return LicenseRules(
        {Row("license.starter", {"product.cola", "product.water", "product.juice", "product.apple_juice"}, 0, 1, true),
         Row("license.snack", {"product.chips"}, 500), Row("license.bread", {"product.bread"}, 1550, 2)},
        DefaultProgression(),
        {"product.cola", "product.water", "product.juice", "product.apple_juice", "product.chips", "product.bread"});
}

// Returns the text of the ArgumentError the action throws, or "" when it throws nothing, so one
// case table can mix accepted and refused inputs. An exception of another type passes through and
// fails the test.
template <class F>
std::string MessageOf(F&& action) {
    try {
        action();
        return "";
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
}

TEST(LicenseRulesTest, ThePackagedTablesCoverEveryProductWithExactlyOneLicence) {
    const auto rules = DefaultLicenseRules();
    const auto products = Progression::Testing::DefaultProductIds();
    EXPECT_EQ(rules->Entries().size(), 12u);
    EXPECT_EQ(products.size(), 59u);
    // The sum and the loop after it work together: if every product has a covering licence and the
    // rows list no more entries than there are products, none can be listed twice.
    std::size_t covered = 0;
    for (const auto& row : rules->Entries()) {
        covered += row.ProductIds.size();
    }
    EXPECT_EQ(covered, products.size()) << "no product is covered twice";
    for (const auto& product : products) {
        EXPECT_NE(rules->CoveringLicense(product), nullptr) << product;
    }
    const auto store = rules->NewStore();
    EXPECT_EQ(store.Owned, std::vector<std::string>{"license.starter"});
    EXPECT_EQ(store.Level, 1);
    EXPECT_TRUE(store.ProgressTrackingInitialized);
    EXPECT_EQ(store.Revision, 0u);
    EXPECT_NO_THROW(LicenseValidation::Validate(store));
    EXPECT_TRUE(rules->CanOrder(store, "product.cola"));
    EXPECT_FALSE(rules->CanOrder(store, "product.chips"));
}

TEST(LicenseRulesTest, ConstructionRefusesTablesThatBreakCoverage) {
    const std::vector<std::string> products = {"product.a", "product.b", "product.c"};
    // The valid base that each case changes: rows[0] is license.x with products a and b, rows[1]
    // is license.y with product c.
    const auto good = std::vector<ProductLicenseData>{Row("license.x", {"product.a", "product.b"}),
                                                      Row("license.y", {"product.c"})};
    // Each case pairs a change to the rows or the product ids with the message it must cause; ""
    // means that construction succeeds.
    const std::vector<std::pair<std::function<void(std::vector<ProductLicenseData>&, std::vector<std::string>&)>,
                                std::string>>
        cases = {
            {[](auto&, auto&) {}, ""},
            {[](auto& rows, auto&) { rows.clear(); }, "Missing license rules."},
            {[](auto& rows, auto&) { rows.resize(65, Row("license.z", {"product.c"})); }, "Missing license rules."},
            {[](auto&, auto& ids) { ids.clear(); }, "Invalid product count."},
            {[](auto&, auto& ids) {
                 // Adds 257 ids to the three valid ones, 260 in all. No licence covers the new ids
                 // either, yet the count message is expected, so the count has to be checked
                 // before coverage.
                 for (int i = 0; i < 257; ++i) {
                     ids.push_back("product.extra" + std::to_string(i));
                 }
             },
             "Invalid product count."},
            {[](auto& rows, auto&) { rows[0].LicenseId = " "; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].DisplayName = "  "; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].DisplayName = std::string(81, 'n'); }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].PriceCents = -1; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].RequiredLevel = 0; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].DurableIntentBonusPercent = 101; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[0].ProductIds.clear(); }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[1].LicenseId = "license.x"; }, "Invalid license rule."},
            {[](auto& rows, auto&) { rows[1].ProductIds.push_back("product.a"); },
             "Each product must belong to exactly one valid license."},
            {[](auto& rows, auto&) { rows[1].ProductIds.push_back("product.unknown"); },
             "Each product must belong to exactly one valid license."},
            {[](auto& rows, auto&) { rows[1].ProductIds.clear(), rows[1].ProductIds.push_back("product.b"); },
             "Each product must belong to exactly one valid license."},
            {[](auto& rows, auto&) { rows.pop_back(); }, "Products missing license coverage."},
        };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Fresh copies keep one case's change from reaching the next.
        auto rows = good;
        auto ids = products;
        cases[i].first(rows, ids);
        EXPECT_EQ(MessageOf([&] { LicenseRules(rows, DefaultProgression(), ids); }), cases[i].second) << "case " << i;
    }
    auto free = good;
    // Price and initial ownership are independent: a licence may cost nothing and still be missing
    // from a new store.
    free[1].PriceCents = 0;
    EXPECT_NO_THROW(LicenseRules(free, DefaultProgression(), products)) << "a free licence not owned at first";
}

TEST(LicenseRulesTest, OrderingFollowsOwnedLicencesAndLegacyProducts) {
    const auto rules = SmallRules();
    LicenseSnapshot state = rules.NewStore();
    // Bread is covered by a licence this store does not own, while the unknown product is in no
    // row. The pair shows that a legacy entry replaces ownership but not coverage.
    state.LegacyProducts = {"product.bread", "product.unknown"};
    EXPECT_TRUE(rules.CanOrder(state, "product.cola")) << "owned licence";
    EXPECT_TRUE(rules.CanOrder(state, "product.bread")) << "legacy product without its licence";
    EXPECT_FALSE(rules.CanOrder(state, "product.chips"));
    EXPECT_FALSE(rules.CanOrder(state, "product.unknown")) << "no licence covers it, legacy or not";
    EXPECT_EQ(rules.LockReason("product.chips"), "需购买商品许可：许可 license.snack");
    EXPECT_EQ(rules.LockReason("product.cola"), "需购买商品许可：许可 license.starter") << "ownership is not read";
    EXPECT_EQ(rules.LockReason("product.unknown"), "商品许可未配置");
    DataTables::ProductLicenseData row;
    EXPECT_TRUE(rules.TryGet("license.bread", row));
    EXPECT_EQ(row.PriceCents, 1550);
    EXPECT_FALSE(rules.TryGet("license.none", row));
}

TEST(LicenseRulesTest, ValidationRefusesBrokenStatesInOrder) {
    // The changes are applied to a valid new store. A remainder of 100 is refused and 40 accepted,
    // so it must stay below 100. The last case shows that ids are checked for form and repetition,
    // not for being present in a table.
    const std::vector<std::pair<std::function<void(LicenseSnapshot&)>, std::string>> cases = {
        {[](auto&) {}, ""},
        {[](auto& s) { s.Level = 0; }, "Invalid store progression."},
        {[](auto& s) { s.Experience = -1; }, "Invalid store progression."},
        {[](auto& s) { s.CurveVersion = -1; }, "Invalid store progression."},
        {[](auto& s) { s.ExperiencePercentRemainder = 100; }, "Invalid fractional experience state."},
        {[](auto& s) { s.DailyExtraExperience = -1; }, "Invalid fractional experience state."},
        {[](auto& s) { s.ExperiencePercentRemainder = 40; }, ""},
        {[](auto& s) {
             // The same remainder of 40 passes in the case before; it is refused here only because
             // tracking is off.
             s.ProgressTrackingInitialized = false;
             s.ExperiencePercentRemainder = 40;
         },
         "Invalid fractional experience state."},
        {[](auto& s) {
             // With tracking off a day number is refused too, but under the message for the credit
             // markers.
             s.ProgressTrackingInitialized = false;
             s.DayNumber = 3;
         },
         "Invalid progression credit markers."},
        {[](auto& s) { s.DayNumber = -1; }, "Invalid progression credit markers."},
        {[](auto& s) { s.DailyExtraExperience = 5; }, "Invalid fractional experience state."},
        {[](auto& s) { s.CreditedCustomerCount = 2; }, "Invalid progression credit markers."},
        {[](auto& s) {
             // A bonus of 120 last credited on day 4 may not remain once the state is on day 5;
             // the next case moves the marker to day 5 and passes.
             s.DayNumber = 5;
             s.LastBonusDayNumber = 4;
             s.DailyBonusExperience = 120;
         },
         "Invalid progression credit markers."},
        {[](auto& s) {
             s.DayNumber = 5;
             s.LastBonusDayNumber = 5;
             s.DailyBonusExperience = 120;
         },
         ""},
        {[](auto& s) {
             // The marker may not lie ahead of the current day, even though this case sets no
             // bonus.
             s.DayNumber = 5;
             s.LastBonusDayNumber = 6;
         },
         "Invalid progression credit markers."},
        {[](auto& s) { s.Owned = {"license.a", "license.a"}; }, "Invalid license IDs."},
        {[](auto& s) { s.Owned = {"license.a", " "}; }, "Invalid license IDs."},
        {[](auto& s) { s.Owned.assign(65, "x"); }, "Invalid license IDs."},
        {[](auto& s) { s.LegacyProducts = {"product.a", "product.a"}; }, "Invalid license IDs."},
        {[](auto& s) { s.Owned = {"license.not-in-any-table"}; }, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The first case leaves this state unchanged and expects no error, so each later refusal
        // comes from that case's own change.
        LicenseSnapshot state = DefaultLicenseRules()->NewStore();
        cases[i].first(state);
        EXPECT_EQ(MessageOf([&] { LicenseValidation::Validate(state); }), cases[i].second) << "case " << i;
    }
}

TEST(LicenseRulesTest, MergedDrinkLicencesBecomeTheStarterLicence) {
    const auto rules = SmallRules();
    // The starter licence is already owned next to an older one, so the migration must neither add
    // it again nor reorder the list.
    LicenseSnapshot both;
    both.Owned = {"license.juice-plus", "license.starter"};
    EXPECT_EQ(rules.MigrateMergedDrinks(both).Owned, both.Owned);

    // The starter licence is appended behind the older id, which stays in the list.
    LicenseSnapshot cold;
    cold.Owned = {"license.cold-drinks"};
    const auto migrated = rules.MigrateMergedDrinks(cold);
    EXPECT_EQ(migrated.Owned, (std::vector<std::string>{"license.cold-drinks", "license.starter"}));
    EXPECT_EQ(cold.Owned.size(), 1u) << "the argument is never modified";

    // With no starter row in the table there is nothing to grant, so the owned list must come back
    // unchanged.
    const LicenseRules withoutStarter({Row("license.snack", {"product.chips"})}, DefaultProgression(),
                                      {"product.chips"});
    EXPECT_EQ(withoutStarter.MigrateMergedDrinks(cold).Owned, cold.Owned);
}

TEST(LicenseRulesTest, ShelfGroupMigrationKeepsEveryProductTheStoreCouldOrder) {
    const auto rules = SmallRules();
    // The pantry licence has no row in these rules; its products come from the older grouping. The
    // legacy products are expected sorted, bread before chips, but the added licences in table
    // order, snack before bread. The starter is not added, because its drinks were not orderable.
    LicenseSnapshot pantry;
    pantry.Owned = {"license.pantry"};
    const auto migrated = rules.MigrateShelfGroups(pantry);
    EXPECT_EQ(migrated.LegacyProducts, (std::vector<std::string>{"product.bread", "product.chips"}));
    EXPECT_EQ(migrated.Owned, (std::vector<std::string>{"license.pantry", "license.snack", "license.bread"}))
        << "every current licence made only of those products";

    const auto defaults = DefaultLicenseRules();
    // Here the old id also names a current licence. Owned must stay as it is: breakfast is not
    // added twice, and no other licence consists only of these four products.
    LicenseSnapshot breakfast;
    breakfast.Owned = {"license.breakfast"};
    const auto current = defaults->MigrateShelfGroups(breakfast);
    EXPECT_EQ(current.LegacyProducts, (std::vector<std::string>{"product.butter_cookies", "product.cereal",
                                                                "product.cornflakes", "product.strawberry_cookies"}))
        << "a historical id that is also current contributes its historical products";
    EXPECT_EQ(current.Owned, breakfast.Owned);
}

TEST(LicenseRulesTest, ShelfGroupMigrationNeverOwnsMoreThanTheLimit) {
    const auto rules = SmallRules();
    LicenseSnapshot full;
    // 62 retired ids and the two older licences below make 64, the limit. Pantry and cold drinks
    // would earn the snack, bread and starter licences, but none of them fits any more.
    for (int i = 0; i < 62; ++i) {
        full.Owned.push_back("license.retired." + std::to_string(i));
    }
    full.Owned.push_back("license.pantry");
    full.Owned.push_back("license.cold-drinks");
    LicenseSnapshot migrated;
    ASSERT_NO_THROW(migrated = rules.MigrateShelfGroups(full)) << "a saved store at the limit still loads";
    EXPECT_EQ(migrated.Owned.size(), LicenseWire::MaximumLicenses);
    // The four drinks come from the cold drinks licence, bread and chips from pantry; the retired
    // ids add nothing.
    EXPECT_EQ(migrated.LegacyProducts,
              (std::vector<std::string>{"product.apple_juice", "product.bread", "product.chips", "product.cola",
                                        "product.juice", "product.water"}));
    // None of the current licences is owned here, so the right to order can only come from the
    // legacy products.
    for (const auto& product : {"product.cola", "product.apple_juice", "product.chips", "product.bread"}) {
        EXPECT_TRUE(rules.CanOrder(migrated, product)) << product << " stays orderable";
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
