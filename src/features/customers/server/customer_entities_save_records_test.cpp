/*
 * Pins the JSON form of the customer save records: the exact text of default records, a filled
 * save that survives writing and reading, the meaning of null members, and texts that must be
 * refused. The cases share the Read helper, which reports a failed read, and the constant texts
 * for nested default records.
 */
#include "features/customers/server/customer_entities_save_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/customers/shared/customer_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

namespace CustomerJson = Shared::CustomerJson;

// EXPECT_TRUE records a refused read with the reader's reason and the text but lets the test go
// on, so callers check the returned optional before they dereference it.
template <class T>
std::optional<T> Read(const std::string& text) {
    std::optional<T> record;
    std::string error;
    EXPECT_TRUE(CustomerJson::TryRead(text, record, &error)) << error << "\n" << text;
    return record;
}

// Nested state records use camelCase names, unlike the save records around them. A new state is
// not all zeros: satisfaction starts at 100, the queue index at -1 and the station is already
// named.
constexpr const char* NewStateJson =
    R"({"interrupted":false,"hitSequence":0,"visitKind":0,"developmentSpawn":false,"adPromoted":false,)"
    R"("browsingOnly":false,"theftTarget":0,"eventId":"","feedback":0,"satisfaction":100,"qualityFinal":false,)"
    R"("rating":0,"penalties":[],"entityId":"","planIndex":0,"visualSeed":0,"phase":0,"targetXmm":0,)"
    R"("targetYmm":0,"targetZmm":0,"productId":"","shelfId":"","laneId":"","outcome":0,"forcedExitReason":0,)"
    R"("checkoutStage":0,"paymentOpen":false,"paymentMethod":0,"station":"checkout.initial","queueIndex":-1,)"
    R"("items":[],"totalPriceCents":0,"walkSpeedMm":0})";

constexpr const char* ZeroSales =
    R"({"transactions":0,"units":0,"gross":0,"cost":0,"changeLoss":0,"forcedExits":0,"lostUnits":0,"lostCost":0})";
constexpr const char* ZeroQuality = R"({"evaluated":0,"total":0,"satisfied":0,"neutral":0,"dissatisfied":0})";

TEST(CustomerEntitiesSaveRecordsTest, NewRecordsWriteEveryFieldUnderItsName) {
    EXPECT_EQ(CustomerEntitiesSaveDto::SectionTypeId, 104);
    EXPECT_EQ(CustomerEntitiesSaveDto::SchemaVersion, 4);
    // Comparing the complete text pins the order of the members as well as their names. Quality
    // appears as a zero summary, not null, because its member initialiser holds one.
    EXPECT_EQ(CustomerJson::Write(CustomerEntitiesSaveDto{}),
              std::string(R"({"Revision":0,"Sales":)") + ZeroSales + R"(,"Quality":)" + ZeroQuality +
                  R"(,"Stations":{"Revision":0,"Stations":[]},"Customers":[]})");
    // OriginalShoppingLength is the one member here that starts as none, so it is the one written
    // as null.
    EXPECT_EQ(CustomerJson::Write(CustomerBehaviorSaveDto{}),
              std::string(R"({"State":)") + NewStateJson +
                  R"(,"Position":{"XMillimeters":0,"YMillimeters":0,"ZMillimeters":0},)"
                  R"("Target":{"ShelfEntityId":"","LaneId":"","ProductId":"",)"
                  R"("Point":{"XMillimeters":0,"YMillimeters":0,"ZMillimeters":0}},)"
                  R"("RemainingMilliseconds":0,"Shopping":[],"ShoppingIndex":0,"Archetype":0,"BudgetCents":0,)"
                  R"("DurableBudgetCents":0,"DurableProductId":"","WaitingMilliseconds":0,"GraceMilliseconds":0,)"
                  R"("WaitingForRepair":false,"RepairWaitingMilliseconds":0,"WaitingWalkMilliseconds":0,)"
                  R"("HadShoppingProblem":false,"OnlyBudgetShoppingFailures":false,"OriginalShoppingLength":null,)"
                  R"("ExtraEvaluated":[]})");
}

// Fills the records mostly with values unlike their defaults, so a member missing from the mapping
// would come back as its default and break the final comparison.
TEST(CustomerEntitiesSaveRecordsTest, FullSaveRoundTrips) {
    CustomerBehaviorSaveDto behavior;
    behavior.State.EntityId = "customer-0000000000000009-1";
    behavior.State.PlanIndex = 1;
    behavior.State.VisualSeed = 9;
    behavior.State.WalkSpeedMillimetersPerSecond = 1100;
    behavior.Position = {-1500, 0, 2750};
    behavior.Target = {"shelf-1", "lane-2", "milk", {100, 0, -200}};
    behavior.RemainingMilliseconds = 800;
    behavior.Shopping = {"milk", "bread", "milk"};
    behavior.ShoppingIndex = 1;
    behavior.Archetype = Shared::CustomerArchetype::Affluent;
    behavior.BudgetCents = 12000;
    behavior.DurableBudgetCents = 5000;
    behavior.DurableProductId = "kettle";
    // The four waiting and grace times get the different values 3, 4, 5 and 6, so that one cannot
    // stand in for another unnoticed.
    behavior.WaitingMilliseconds = 3;
    behavior.GraceMilliseconds = 4;
    behavior.WaitingForRepair = true;
    behavior.RepairWaitingMilliseconds = 5;
    behavior.WaitingWalkMilliseconds = 6;
    behavior.HadShoppingProblem = true;
    behavior.OnlyBudgetShoppingFailures = true;
    // The list has three entries, so the first two are planned and the last "milk" is an extra
    // unit.
    behavior.OriginalShoppingLength = 2;
    behavior.ExtraEvaluated = {"bread", "milk"};

    CustomerEntitiesSaveDto save;
    save.Revision = 17;
    save.Sales = Shared::CustomerSalesSummaryDto{1, 2, 3, 4, 5, 6, 7, 8};
    save.Quality = Shared::CustomerQualitySummaryDto{2, 150, 1, 1, 0};
    save.Stations.Revision = 3;
    Shared::CheckoutStationStateDto station;
    station.Revision = 3;
    save.Stations.Stations = {station};
    save.Customers = {behavior};

    const std::string text = CustomerJson::Write(save);
    // The text is checked as well as the records, because a wrong name used for both writing and
    // reading would still give equal records.
    EXPECT_NE(text.find(R"("Stations":{"Revision":3,"Stations":[{"station":"checkout.initial","removed":false,)"
                        R"("revision":3,"owner":"","lease":""}]})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("Target":{"ShelfEntityId":"shelf-1","LaneId":"lane-2","ProductId":"milk",)"
                        R"("Point":{"XMillimeters":100,"YMillimeters":0,"ZMillimeters":-200}})"),
              std::string::npos);
    // Enumerations are written as numbers; Affluent is 2.
    EXPECT_NE(text.find(R"("Archetype":2,)"), std::string::npos);
    const auto read = Read<CustomerEntitiesSaveDto>(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, save);
}

// An explicit null clears Quality, whereas an absent member would keep its default summary.
// EffectiveQuality gives both the same meaning.
TEST(CustomerEntitiesSaveRecordsTest, NullQualityReadsAsAnEmptySummary) {
    const auto read = Read<CustomerEntitiesSaveDto>(R"({"Revision":2,"Quality":null})");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->Quality);
    EXPECT_EQ(read->EffectiveQuality(), Shared::CustomerQualitySummaryDto{});
    EXPECT_TRUE(read->Customers.empty());

    // A summary that is present must come through unchanged, not be replaced by the empty one.
    CustomerEntitiesSaveDto save;
    save.Quality = Shared::CustomerQualitySummaryDto{1, 90, 1, 0, 0};
    EXPECT_EQ(save.EffectiveQuality().TotalSatisfaction, 90);
}

TEST(CustomerEntitiesSaveRecordsTest, NullOriginalShoppingLengthCountsTheWholeList) {
    const auto read = Read<CustomerBehaviorSaveDto>(
        R"({"State":{"entityId":"c","planIndex":0,"visualSeed":1,"walkSpeedMm":1},"Shopping":["a","b","c"],)"
        R"("OriginalShoppingLength":null})");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->OriginalShoppingLength);
    // With no stored length the list's own size counts, here 3.
    EXPECT_EQ(read->PlannedShoppingLength(), 3);

    CustomerBehaviorSaveDto behavior = *read;
    behavior.OriginalShoppingLength = 2;
    EXPECT_EQ(behavior.PlannedShoppingLength(), 2);
    // The stored 2 must survive writing, or the third entry would count as planned after loading.
    const auto again = Read<CustomerBehaviorSaveDto>(CustomerJson::Write(behavior));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->OriginalShoppingLength, std::optional<std::int32_t>(2));
}

// One broken part refuses the whole save. In order: a customer state without its entity id, a null
// state, a station with members left out, a negative value for the unsigned revision, a null for
// the non-optional sales, and a coordinate one above the 32-bit maximum of 2147483647.
TEST(CustomerEntitiesSaveRecordsTest, RefusesSavesWithBrokenNestedRecords) {
    for (const std::string text : {
             R"({"Customers":[{"State":{"planIndex":0,"visualSeed":1,"walkSpeedMm":1}}]})",
             R"({"Customers":[{"State":null}]})",
             R"({"Stations":{"Stations":[{"station":"checkout.initial","revision":0,"lease":""}]}})",
             R"({"Revision":-1})",
             R"({"Sales":null})",
             R"({"Customers":[{"Position":{"XMillimeters":2147483648}}]})",
         }) {
        // Declared inside the loop so that no text starts with the record of the one before.
        std::optional<CustomerEntitiesSaveDto> record;
        EXPECT_FALSE(CustomerJson::TryRead(text, record)) << text;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server
