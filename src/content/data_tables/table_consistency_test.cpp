/*
 * Breaks one consistency rule at a time in an otherwise valid table document and compares the
 * reported message, path included. The first test calls FindRuleViolation directly on loaded rows,
 * which shows that the loader alone lets them through. The second goes through the two catalogs
 * and expects them to throw when the rows are read. The edits rely on values in the shared test
 * documents, so changing those documents can change which rule breaks.
 */
#include "content/data_tables/table_consistency.hpp"

#include "content/data_tables/store_balance_catalog.hpp"
#include "content/data_tables/table_documents_for_tests.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace Quorvane::Pellowick::DataTables {
namespace {

using namespace Testing;
using Json::Value;

// T appears in no parameter and must be named by the caller; it selects the row type to load and,
// through the span, the overload of FindRuleViolation.
template <class T>
std::string Violation(std::string_view tableId, const std::function<void(Value&)>& edit) {
    const auto rows = TableJson::Load<T>(Edited(tableId, edit), tableId);  // the loader accepts the rows
    const auto violation = FindRuleViolation(std::span<const T>(rows), tableId);
    // Turning the absence of a violation into a word lets passing and failing cases share one
    // table of strings.
    return violation ? violation->Message() : "consistent";
}

// Returns a reference into the document, so setting a member on the result edits d itself.
Value& Store(Value& d, std::string_view member) { return Child(Row(d), member); }

TEST(TableConsistency, RulesTheLoaderLeavesToTheFeatures) {
    const auto integer = [](int value) { return Value::Integer(value); };
    // Each message is computed while the list is being built, so the lambdas may capture the local
    // helper by reference.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "SpecialEventSchedule"), "MinimumQuietDays", integer(7)); }),
         "store.rows[0].SpecialEventSchedule: maximum quiet days below minimum quiet days"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Curbside"), "FirstArrivalMilliseconds", integer(360000)); }),
         "store.rows[0].Curbside: first arrival must come before the spawn cutoff"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Curbside"), "BaseWaitMilliseconds", integer(240001)); }),
         "store.rows[0].Curbside: base wait above maximum wait"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Curbside"), "FirstDayMaximumOrders", integer(5)); }),
         "store.rows[0].Curbside: first-day orders above daily orders"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Curbside"), "FirstOrderMaximumKinds", integer(4)); }),
         "store.rows[0].Curbside: first-order kinds above order kinds"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Curbside"), "FirstOrderMaximumUnits", integer(7)); }),
         "store.rows[0].Curbside: first-order units above order units"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Claw"), "InitialStock", integer(25)); }),
         "store.rows[0].Claw: initial stock above maximum stock"},
        {Violation<StoreBalanceData>("store", [&](Value& d) { Set(Store(d, "Claw"), "MaximumStock", integer(5)); }),
         "store.rows[0].Claw: initial stock above maximum stock"},
        {Violation<StoreBalanceData>("store", [&](Value& d) {
             // Follows the path the message must name: second event, first effect, then its
             // business part.
             Value& business = Child(Child(Store(d, "SpecialEvents").Items()[1], "Effects").Items()[0], "Business");
             // The end must not lie after the thief start for this to fail, and the thief maximum
             // must be above 0, or the window is not checked.
             Set(business, "ThiefEndMilliseconds", integer(60000));
         }),
         "store.rows[0].SpecialEvents[1].Effects[0].Business: thief window must end after it starts"},
        {Violation<StoreBalanceData>("store", [&](Value& d) {
             Value& business = Child(Child(Store(d, "SpecialEvents").Items()[1], "Effects").Items()[0], "Business");
             // Dropping the last wave lowers the sum while the maximum stays. At least one wave
             // has to remain, since an empty list would pass.
             Child(business, "ThiefWaveSizes").Items().pop_back();
         }),
         "store.rows[0].SpecialEvents[1].Effects[0].Business: thief waves must add up to the thief maximum"},
        {Violation<StoreBalanceData>("store", [&](Value& d) {
             // Index 1 must hold level 2, so a 3 there is a gap.
             Set(Child(Store(d, "AdCoupons"), "DroneLevels").Items()[1], "Level", integer(3));
         }),
         "store.rows[0].AdCoupons.DroneLevels[1]: drone levels must count up from 1"},
        {Violation<CleaningRuleData>("cleaning", [&](Value& d) { Set(Row(d), "MinimumDelayMilliseconds", integer(60001)); }),
         "cleaning.rows[0]: maximum delay below minimum delay"},
        {Violation<RandomEventRuleData>("randomEvents", [&](Value& d) { Set(Row(d), "EndMilliseconds", integer(60000)); }),
         "randomEvents.rows[0]: event window must end after it starts"},
        {Violation<StoreProgressionData>("progression", [&](Value& d) {
             // Shortens only one of the paired lists, leaving more thresholds than target levels.
             Child(Child(Row(d), "MigrationCurves").Items()[0], "TargetLevels").Items().pop_back();
         }),
         "progression.rows[0].MigrationCurves[0]: thresholds and target levels differ in count"},
        {Violation<StoreProgressionData>("progression", [&](Value& d) { Child(Row(d), "PreviousCurveThresholds").Items().pop_back(); }),
         "progression.rows[0].PreviousCurveThresholds: one previous threshold per level required"},
        {Violation<StoreProgressionData>("progression", [&](Value& d) { Set(Row(d), "PreviousCurveThresholds", Value::Array()); }),
         "consistent"},
        {Violation<EmployeeRuleData>("employees", [&](Value& d) { Child(Row(d), "AdditionalHireLevels").Items().pop_back(); }),
         "employees.rows[0].AdditionalHireLevels: one level per additional hiring slot required"},
        {Violation<EmployeeRuleData>("employees", [&](Value& d) { Set(Child(Row(d, 1), "TrainingLevels").Items()[2], "Level", integer(2)); }),
         "employees.rows[1].TrainingLevels[2]: training levels must count up from 1"},
    };
    for (const auto& [actual, expected] : cases) {
        // EXPECT_EQ does not stop the test, so one run shows every case that differs.
        EXPECT_EQ(actual, expected);
    }
}

TEST(TableConsistency, CatalogsRefuseInconsistentRows) {
    // Breaks the quiet-day rule from the other side: the maximum is lowered here, while the first
    // test raises the minimum.
    const std::string store = Edited("store", [](Value& d) { Set(Store(d, "SpecialEventSchedule"), "MaximumQuietDays", Value::Integer(2)); });
    StoreBalanceCatalog catalog;
    // Stands outside the try block because binding must succeed; the refusal is expected when
    // Data() reads the rows.
    catalog.BindJson(MakeTableText("store.json", store));
    try {
        catalog.Data();
        // Reached only if Data() did not throw. FAIL() records the failure and returns from the
        // test, so the catch block cannot hide it.
        FAIL();
    } catch (const Foundation::InvalidDataError& error) {
        EXPECT_STREQ(error.what(), "store.rows[0].SpecialEventSchedule: maximum quiet days below minimum quiet days");
    }

    // A vector of its own, so replacing an entry leaves the default catalog's list as it was.
    std::vector<TableSetCatalog::Entry> entries = *DefaultCatalog().Tables();
    for (auto& entry : entries) {
        if (entry.Id == "cleaning") {
            // A maximum of 0 falls below the document's minimum delay, which breaks the rule
            // without upsetting the loader.
            entry.Json = MakeTableText("cleaning.json",
                                       Edited("cleaning", [](Value& d) { Set(Row(d), "MaximumDelayMilliseconds", Value::Integer(0)); }));
        }
    }
    const TableSetCatalog manifest(std::move(entries));
    // The same catalog object refuses to load the table yet still computes its hash, so the two
    // checks have to use one manifest.
    EXPECT_THROW(manifest.Load<CleaningRuleData>("cleaning"), Foundation::InvalidDataError);
    EXPECT_NO_THROW(manifest.ComputeHash());  // the content hash depends on the loader's rules only
}

}  // namespace
}  // namespace Quorvane::Pellowick::DataTables
