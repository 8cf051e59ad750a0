/*
 * Checks the catalog from the outside: what it reads from the default table, which message each
 * broken table produces, and how it behaves unbound or bound again. Broken tables are made by
 * editing the default document in one place, so the expected message can be traced to that edit.
 * Bind and ReadError carry most tests: the first attaches a text, the second turns the failure of
 * the first read into a string to compare.
 */
#include "features/customers/shared/customer_balance_catalog.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/data_tables/table_documents_for_tests.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

namespace Tables = DataTables::Testing;

// Succeeds even for a broken table, since the text is not validated until the first read.
void Bind(CustomerBalanceCatalog& catalog, std::string text) {
    catalog.BindJson(DataTables::MakeTableText("customers.json", std::move(text)));
}

// Returns an empty string when the read succeeds, so comparing with an expected message also fails
// if no error was raised.
std::string ReadError(CustomerBalanceCatalog& catalog) {
    try {
        catalog.Data();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// The expected numbers mirror the default customers document and have to change along with it.
TEST(CustomerBalanceCatalogTest, ReadsTheDefaultRow) {
    CustomerBalanceCatalog catalog;
    Bind(catalog, Tables::DefaultText("customers"));
    EXPECT_EQ(catalog.TableId(), "customers");
    EXPECT_EQ(catalog.BaseDailyCustomerCount(), 24);
    EXPECT_EQ(catalog.BusinessDayDurationSeconds(), 480);
    EXPECT_EQ(catalog.DailyCustomerVariationPercent(), 10);
    EXPECT_EQ(catalog.TrafficPhases().size(), 4u);
    EXPECT_EQ(catalog.TrafficPhases()[2].Phase, CustomerTrafficPhase::Peak);
    // Asserted rather than expected, because the next check reads index 2 and must not run on a
    // shorter list.
    ASSERT_EQ(catalog.Archetypes().size(), 3u);
    EXPECT_EQ(catalog.Archetypes()[2].PriceTolerancePercent, 120);
    EXPECT_EQ(catalog.PriceAcceptanceBands().back().MaxEffectivePricePercent, 200);
    EXPECT_FLOAT_EQ(catalog.BaseWalkSpeed(), 1.2f);
    EXPECT_EQ(catalog.CheckoutSlotCount(), 8);
    EXPECT_EQ(catalog.WeChatPaymentWeight(), 40);
    EXPECT_EQ(catalog.InitialSatisfaction(), 80);
    EXPECT_EQ(catalog.SatisfiedThreshold(), 70);
    EXPECT_EQ(catalog.NeutralThreshold(), 40);
    EXPECT_EQ(catalog.Data().BrowseOnlyMilliseconds, 4000);
    EXPECT_EQ(catalog.CheckoutPlaceMilliseconds(), 700);

    // The stale entry shows that the list is emptied even when there is nothing to report.
    std::vector<std::string> messages = {"stale"};
    catalog.CollectValidationMessages(messages);
    EXPECT_TRUE(messages.empty());
}

TEST(CustomerBalanceCatalogTest, WithoutJsonEveryReadRaises) {
    CustomerBalanceCatalog catalog;
    EXPECT_EQ(ReadError(catalog), "CustomerBalanceCatalog: missing customers JSON reference");
    // A plain getter and the derived rule are both tried, as they reach the missing table by
    // different routes.
    EXPECT_THROW(catalog.CheckoutSlotCount(), Foundation::InvalidOperationError);
    EXPECT_THROW(catalog.CheckoutPlaceMilliseconds(), Foundation::InvalidOperationError);
    std::vector<std::string> messages;
    catalog.CollectValidationMessages(messages);
    EXPECT_THAT(messages, ::testing::ElementsAre("CustomerBalanceCatalog: missing customers JSON reference"));
}

// One way to break the default document: Name labels the failure output, Edit changes the document
// in place and Message is the exact error text expected.
struct InconsistentCase {
    const char* Name;
    std::function<void(Json::Value&)> Edit;
    const char* Message;
};

// Covers two kinds of refusal. Schema errors name the path of the column, such as
// customers.rows[0].CheckoutSlotCount, while errors that compare several values name just the
// table.
TEST(CustomerBalanceCatalogTest, RefusesInconsistentTables) {
    using Tables::Child;
    using Tables::Number;
    using Tables::Row;
    using Tables::Set;
    // Each edit breaks one rule and leaves the others intact; an edit that broke two could report
    // the other one and fail the exact comparison.
    const std::vector<InconsistentCase> cases = {
        {"slot count above 8", [](Json::Value& d) { Set(Row(d), "CheckoutSlotCount", Number("9")); },
         "customers.rows[0].CheckoutSlotCount: above maximum"},
        {"walk speed below 0.1", [](Json::Value& d) { Set(Row(d), "BaseWalkSpeed", Number("0.05")); },
         "customers.rows[0].BaseWalkSpeed: below minimum"},
        {"variation above 30", [](Json::Value& d) { Set(Row(d), "DailyCustomerVariationPercent", Number("31")); },
         "customers.rows[0].DailyCustomerVariationPercent: above maximum"},
        {"maximum daily plan above 512", [](Json::Value& d) { Set(Row(d), "MaximumDailyPlan", Number("513")); },
         "customers.rows[0].MaximumDailyPlan: above maximum"},
        {"required column missing", [](Json::Value& d) { Tables::Remove(Row(d), "BaseDailyCustomerCount"); },
         "customers.rows[0].BaseDailyCustomerCount: required field is missing"},
        {"wrong column type", [](Json::Value& d) { Set(Row(d), "CheckoutSlotCount", Json::Value::String("8")); },
         "customers.rows[0].CheckoutSlotCount: incorrect numeric type"},
        {"no row", [](Json::Value& d) { Child(d, "rows").Items().clear(); }, "customers: too few rows"},
        {"two rows",
         [](Json::Value& d) {
             // Adds a valid copy, so the row count is the one thing wrong.
             auto& rows = Child(d, "rows").Items();
             rows.push_back(rows.front());
         },
         "customers: too many rows"},
        {"empty archetype list", [](Json::Value& d) { Child(Row(d), "Archetypes").Items().clear(); },
         "customers.rows[0].Archetypes: too few entries"},
        {"archetype listed twice",
         [](Json::Value& d) {
             // Overwriting the second entry keeps the list at its usual length, so the duplicate
             // is what gets reported.
             auto& archetypes = Child(Row(d), "Archetypes").Items();
             archetypes[1] = archetypes[0];
         },
         "customers: configure each customer archetype exactly once"},
        {"budget range reversed",
         [](Json::Value& d) { Set(Child(Row(d), "Archetypes").Items()[0], "MinBudgetCents", Number("5000")); },
         "customers: invalid budget range"},
        {"price bands out of order",
         [](Json::Value& d) {
             // Swapping leaves both bands valid in themselves and breaks just their order.
             auto& bands = Child(Row(d), "PriceAcceptanceBands").Items();
             std::swap(bands[0], bands[1]);
         },
         "customers: price bands must be strictly increasing"},
        {"traffic shares not 100%",
         [](Json::Value& d) { Set(Child(Row(d), "TrafficPhases").Items()[0], "CustomerSharePercent", Number("20")); },
         "customers: traffic phases must cover day and sum to 100%"},
        {"satisfaction thresholds reversed", [](Json::Value& d) { Set(Row(d), "NeutralThreshold", Number("71")); },
         "customers: invalid satisfaction thresholds"},
        {"patience reversed", [](Json::Value& d) { Set(Row(d), "ImpatientAfterSeconds", Number("60.0")); },
         "customers: invalid patience range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new catalog per case, so no cached row or earlier error can influence the result.
        CustomerBalanceCatalog catalog;
        Bind(catalog, Tables::Edited("customers", c.Edit));
        const std::string error = ReadError(catalog);
        EXPECT_EQ(error, c.Message);
        // Reading again after the failure must raise again: a refused table may not turn into a
        // usable row on the second try.
        EXPECT_THROW(catalog.BaseDailyCustomerCount(), Foundation::Error);
        std::vector<std::string> messages;
        catalog.CollectValidationMessages(messages);
        // Tooling has to see the same text that the read raised, as a single entry.
        EXPECT_THAT(messages, ::testing::ElementsAre(error));
    }
}

// Removes all nine optional columns at once and expects zero for each, in contrast to
// BaseDailyCustomerCount, whose absence is an error in the test above.
TEST(CustomerBalanceCatalogTest, OptionalColumnsMayBeAbsentAndReadAsZero) {
    const std::vector<std::string> optional = {
        "OpeningFirstArrivalSeconds",  "PedestrianMaxApproachSeconds", "MinimumAmbientPedestrians",
        "AdditionalCategoryCustomers", "CategoryGrowthDays",           "MaximumDailyPlan",
        "ReputationNeutralScore",      "ReputationSmoothingDays",      "ReputationMaximumTrafficPercent"};
    CustomerBalanceCatalog catalog;
    Bind(catalog, Tables::Edited("customers", [&](Json::Value& d) {
             // The names must match the columns exactly, and a column added to this list needs a
             // zero check below.
             for (const auto& column : optional) {
                 Tables::Remove(Tables::Row(d), column);
             }
         }));
    const CustomerBalanceData& data = catalog.Data();
    EXPECT_EQ(data.OpeningFirstArrivalSeconds, 0.0f);
    EXPECT_EQ(data.PedestrianMaxApproachSeconds, 0.0f);
    EXPECT_EQ(data.MinimumAmbientPedestrians, 0);
    EXPECT_EQ(data.AdditionalCategoryCustomers, 0);
    EXPECT_EQ(data.CategoryGrowthDays, 0);
    EXPECT_EQ(data.MaximumDailyPlan, 0);
    EXPECT_EQ(data.ReputationNeutralScore, 0);
    EXPECT_EQ(data.ReputationSmoothingDays, 0);
    EXPECT_EQ(data.ReputationMaximumTrafficPercent, 0);
    // A required column still holds its default value, which shows that the rest of the row was
    // read as usual.
    EXPECT_EQ(data.BaseDailyCustomerCount, 24);
}

// Binds a broken table first and a valid one second, so it also shows that a failed read does not
// stick to the catalog.
TEST(CustomerBalanceCatalogTest, ARebindReadsTheNewTable) {
    CustomerBalanceCatalog catalog;
    Bind(catalog, Tables::Edited("customers", [](Json::Value& d) {
             Tables::Set(Tables::Row(d), "CheckoutSlotCount", Tables::Number("0"));
         }));
    EXPECT_THROW(catalog.Data(), Foundation::Error);
    Bind(catalog, Tables::Edited("customers", [](Json::Value& d) {
             Tables::Set(Tables::Row(d), "CheckoutPlaceInterval", Tables::Number("1.2345"));
         }));
    // The first table had 0 here; 8 is the default value and can only come from the second table.
    EXPECT_EQ(catalog.CheckoutSlotCount(), 8);
    // 1.2345 seconds is about 1234.5 milliseconds, and the rule is expected to give 1234, not
    // 1235.
    EXPECT_EQ(catalog.CheckoutPlaceMilliseconds(), 1234);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
