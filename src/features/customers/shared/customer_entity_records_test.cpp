/*
 * Holds the customer records to their exact JSON text and to what reading accepts. Writing is
 * compared with literal texts and reading starts from such texts, so a mistake made alike in both
 * directions can't cancel itself out. The refusal tests start from a small valid text and break
 * one thing at a time, which ties each refusal to that one change. The state texts are shared: the
 * commit and snapshot tests embed them whole, so a change to a state's keys shows up there as
 * well.
 */
#include "features/customers/shared/customer_entity_records.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/customers/shared/customer_json.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// Reads a text that is expected to be valid. A failure is recorded with the reader's error and the
// text, but the function still returns, since gtest's ASSERT macros can't be used in a function
// that returns a value. Callers therefore check the result with ASSERT_TRUE before they
// dereference it.
template <class T>
std::optional<T> Read(const std::string& text) {
    std::optional<T> record;
    std::string error;
    EXPECT_TRUE(CustomerJson::TryRead(text, record, &error)) << error << "\n" << text;
    return record;
}

// True only when the read fails and also leaves the record empty, so a reader that reports failure
// but hands back a half-filled record doesn't count as refusing.
template <class T>
bool Refused(const std::string& text) {
    std::optional<T> record;
    return !CustomerJson::TryRead(text, record) && !record;
}

// Changes the first occurrence only. A `from` that isn't found is recorded as a failure, so a
// changed template text can't quietly turn a case into a read of the unaltered text. Replacing "{"
// with a text that begins with "{" puts a new member at the front of the outer object.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Sets what the total depends on, the price and the scanned flag, and leaves the other members at
// their defaults.
CheckoutItemDto Item(std::int32_t id, std::int32_t price, bool scanned) {
    CheckoutItemDto item;
    item.ItemId = id;
    item.ProductId = "p";
    item.PriceCents = price;
    item.Scanned = scanned;
    return item;
}

// A default state has every key but "admission". Its empty entityId and zero walk speed are still
// written, because the required rule concerns the presence of a key and not its value.
constexpr const char* NewStateJson =
    R"({"interrupted":false,"hitSequence":0,"visitKind":0,"developmentSpawn":false,"adPromoted":false,)"
    R"("browsingOnly":false,"theftTarget":0,"eventId":"","feedback":0,"satisfaction":100,"qualityFinal":false,)"
    R"("rating":0,"penalties":[],"entityId":"","planIndex":0,"visualSeed":0,"phase":0,"targetXmm":0,)"
    R"("targetYmm":0,"targetZmm":0,"productId":"","shelfId":"","laneId":"","outcome":0,"forcedExitReason":0,)"
    R"("checkoutStage":0,"paymentOpen":false,"paymentMethod":0,"station":"checkout.initial","queueIndex":-1,)"
    R"("items":[],"totalPriceCents":0,"walkSpeedMm":0})";

// Every member set to a value other than its default.
CustomerEntityStateDto FullState() {
    CustomerEntityStateDto state;
    // The x and z coordinates sit on the two ends of the allowed range.
    state.AdmissionOrigin = CustomerAdmissionOriginDto{"ped-7", 99, -9999999, 12, 9999999};
    state.IsInterrupted = true;
    // The largest 32-bit unsigned value, which a signed 32-bit reader or writer would get wrong.
    state.HitSequence = 4294967295u;
    state.VisitKind = CustomerVisitKind::Customer;
    state.DevelopmentSpawn = true;
    state.AdPromoted = true;
    state.BrowsingOnly = true;
    state.TheftTargetUnits = 3;
    state.RandomEventId = "event.thief";
    state.Feedback = CustomerFeedbackReason::ThiefFleeing;
    state.Satisfaction = 42;
    state.QualityFinalized = true;
    state.SatisfactionRating = CustomerSatisfactionRating::Dissatisfied;
    state.SatisfactionPenalties = {"1:milk", "wait:impatient"};
    state.EntityId = "customer-ffffffffffffffff-3";
    state.PlanIndex = 3;
    // The largest 64-bit unsigned value. A double is exact only up to 2^53, so passing the seed
    // through one would change it.
    state.VisualSeed = 18446744073709551615ULL;
    state.Phase = CustomerActivityPhase::Browsing;
    // The smallest 32-bit value, written as a subtraction because 2147483648 doesn't fit an int
    // literal, so negating it would not be an int expression.
    state.TargetXMillimeters = -2147483647 - 1;
    state.TargetYMillimeters = 5;
    state.TargetZMillimeters = 2147483647;
    state.ProductId = "milk";
    state.ShelfEntityId = "shelf-1";
    state.LaneId = "lane-0";
    state.Outcome = CustomerShoppingOutcome::Browsed;
    state.ForcedExitReason = CustomerForcedExitReason::Theft;
    state.CheckoutStage = CustomerCheckoutStage::Completed;
    state.PaymentOpen = true;
    state.PaymentMethod = CheckoutPaymentMethod::WeChat;
    state.CheckoutStationId = "checkout.2";
    state.QueueIndex = 2;
    // Positional, so the values follow the member order of CheckoutItemDto: shelf, lane, returned,
    // id, product, price, cost, slot, scanned.
    state.Items = {CheckoutItemDto{"shelf-1", "lane-0", true, 0, "milk", 250, 120, 3, false}};
    state.TotalPriceCents = 250;
    state.WalkSpeedMillimetersPerSecond = 1200;
    return state;
}

// FullState as text. Enumerations are written as their numbers, such as 14 for ThiefFleeing and 3
// for WeChat, so renumbering one of these values fails here.
constexpr const char* FullStateJson =
    R"({"admission":{"pedestrian":"ped-7","visual":99,"x":-9999999,"y":12,"z":9999999},"interrupted":true,)"
    R"("hitSequence":4294967295,"visitKind":0,"developmentSpawn":true,"adPromoted":true,"browsingOnly":true,)"
    R"("theftTarget":3,"eventId":"event.thief","feedback":14,"satisfaction":42,"qualityFinal":true,"rating":3,)"
    R"("penalties":["1:milk","wait:impatient"],"entityId":"customer-ffffffffffffffff-3","planIndex":3,)"
    R"("visualSeed":18446744073709551615,"phase":7,"targetXmm":-2147483648,"targetYmm":5,)"
    R"("targetZmm":2147483647,"productId":"milk","shelfId":"shelf-1","laneId":"lane-0","outcome":8,)"
    R"("forcedExitReason":4,"checkoutStage":5,"paymentOpen":true,"paymentMethod":3,"station":"checkout.2",)"
    R"("queueIndex":2,"items":[{"sourceShelf":"shelf-1","sourceLane":"lane-0","returned":true,"id":0,)"
    R"("product":"milk","price":250,"cost":120,"slot":3,"scanned":false}],"totalPriceCents":250,)"
    R"("walkSpeedMm":1200})";

// Just the four required keys, each with a valid value. Other cases are made from it by replacing
// a piece or by adding a member after the opening brace.
constexpr const char* MinimalStateJson =
    R"({"entityId":"customer-0000000000000001-0","planIndex":0,"visualSeed":1,"walkSpeedMm":1000})";

TEST(CustomerEntityRecordsTest, NewStateWritesItsDefaultsWithoutAdmission) {
    EXPECT_EQ(CustomerJson::Write(CustomerEntityStateDto{}), NewStateJson);
}

TEST(CustomerEntityRecordsTest, FullStateRoundTripsInListedOrder) {
    const CustomerEntityStateDto state = FullState();
    EXPECT_EQ(CustomerJson::Write(state), FullStateJson);
    const auto read = Read<CustomerEntityStateDto>(FullStateJson);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, state);
    EXPECT_EQ(read->VisualSeed, 18446744073709551615ULL);
}

TEST(CustomerEntityRecordsTest, AbsentOptionalMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    // The unknown member holds an array with an object inside, so the reader has to skip a whole
    // nested value and then carry on with the known keys.
    const auto read = Read<CustomerEntityStateDto>(Replace(MinimalStateJson, "{", R"({"future":[1,{"a":2}],)"));
    ASSERT_TRUE(read);
    CustomerEntityStateDto expected;
    expected.EntityId = "customer-0000000000000001-0";
    expected.VisualSeed = 1;
    expected.WalkSpeedMillimetersPerSecond = 1000;
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->CheckoutStationId, "checkout.initial");
    EXPECT_EQ(read->QueueIndex, -1);
    EXPECT_EQ(read->Satisfaction, 100);
    EXPECT_FALSE(read->AdmissionOrigin);
}

TEST(CustomerEntityRecordsTest, StateRefusesMissingNullOrMistypedMembers) {
    const std::string full = MinimalStateJson;
    for (const std::string member : {"entityId", "planIndex", "visualSeed", "walkSpeedMm"}) {
        Json::Value document = Json::Read(full).Root.value();
        // Removed by name from the parsed document, so the rest of the text stays valid whatever
        // the member's position.
        std::erase_if(document.Members(), [&](const Json::Member& m) { return m.Name == member; });
        EXPECT_TRUE(Refused<CustomerEntityStateDto>(Json::ToCompactText(document))) << "missing " << member;
        // The key was erased above, so it now occurs once, with null as its value.
        document.Members().push_back({member, Json::Value()});
        EXPECT_TRUE(Refused<CustomerEntityStateDto>(Json::ToCompactText(document))) << "null " << member;
    }
    // Lists and the station may be absent but not null.
    for (const std::string member : {"station", "items", "penalties", "eventId"}) {
        EXPECT_TRUE(Refused<CustomerEntityStateDto>(Replace(full, "{", "{\"" + member + "\":null,"))) << member;
    }
    // One fault in each text. The numbers lie just outside their types: 18446744073709551616 is
    // one above the 64-bit maximum, 2147483648 one above the signed 32-bit maximum, and 256 one
    // above a byte. Others have the wrong kind of value, such as a quoted number, 0 for a bool or
    // an array for an object. The last two are a root that isn't an object and a text cut short.
    const std::vector<std::string> bad = {
        Replace(full, R"("visualSeed":1)", R"("visualSeed":18446744073709551616)"),
        Replace(full, R"("visualSeed":1)", R"("visualSeed":-1)"),
        Replace(full, R"("planIndex":0)", R"("planIndex":2147483648)"),
        Replace(full, R"("planIndex":0)", R"("planIndex":1.5)"),
        Replace(full, R"("walkSpeedMm":1000)", R"("walkSpeedMm":"1000")"),
        Replace(full, "{", R"({"hitSequence":-1,)"),
        Replace(full, "{", R"({"phase":256,)"),
        Replace(full, "{", R"({"interrupted":0,)"),
        Replace(full, "{", R"({"items":[{"price":"1"}],)"),
        Replace(full, "{", R"({"admission":[],)"),
        "[]",
        "{",
    };
    for (const auto& text : bad) {
        EXPECT_TRUE(Refused<CustomerEntityStateDto>(text)) << text;
    }
    // Undefined enumeration values that fit their byte are kept; the entity state check refuses them.
    const auto undefined = Read<CustomerEntityStateDto>(Replace(full, "{", R"({"phase":9,)"));
    ASSERT_TRUE(undefined);
    // The reader checks only that the number fits, so 9 is kept while 256 is refused above.
    EXPECT_EQ(static_cast<int>(undefined->Phase), 9);
}

TEST(CustomerEntityRecordsTest, AdmissionOriginIsWrittenOnlyWhenPresent) {
    CustomerEntityStateDto state;
    // An origin with nothing but defaults still counts as present, so it is written in full. The
    // 60 characters compared end just after the comma that follows its closing brace.
    state.AdmissionOrigin = CustomerAdmissionOriginDto{};
    EXPECT_EQ(CustomerJson::Write(state).substr(0, 60),
              R"({"admission":{"pedestrian":"","visual":0,"x":0,"y":0,"z":0},)");
    // An explicit null is accepted for "admission" and means the same as leaving the key out.
    const auto read = Read<CustomerEntityStateDto>(Replace(MinimalStateJson, "{", R"({"admission":null,)"));
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->AdmissionOrigin);
}

TEST(CustomerEntityRecordsTest, ScannedTotalSumsOnlyScannedItems) {
    CustomerEntityStateDto state;
    EXPECT_EQ(state.ScannedTotalCents(), 0);
    state.Items = {Item(0, 300, false), Item(1, 200, true), Item(2, 50, true)};
    EXPECT_EQ(state.ScannedTotalCents(), 250);
    // 2147483647 + 1 is one cent over the limit. With the second item no longer scanned, the sum
    // is exactly the limit and is returned.
    state.Items = {Item(0, 2147483647, true), Item(1, 1, true)};
    EXPECT_THROW(state.ScannedTotalCents(), Foundation::OverflowError);
    state.Items.back().Scanned = false;
    EXPECT_EQ(state.ScannedTotalCents(), 2147483647);
}

TEST(CustomerEntityRecordsTest, CopiesAreDeep) {
    const CustomerEntityStateDto original = FullState();
    CustomerEntityStateDto copy = original.Copy();
    // Changes something behind each kind of indirection: the optional, an element of a list and
    // the length of a list. The original is then compared with a newly built FullState, since
    // comparing it with the copy would not show which of them had changed.
    copy.AdmissionOrigin->PedestrianId = "other";
    copy.Items[0].Scanned = true;
    copy.SatisfactionPenalties.push_back("hygiene:dirty");
    EXPECT_EQ(original, FullState());
}

TEST(CustomerEntityRecordsTest, CommitRoundTrips) {
    CustomerEntityCommitDto reset;
    reset.StateRevision = 7;
    // The default kind, Reset, is written as 0. The missing customer appears as null, and the
    // missing sales leave no key.
    EXPECT_EQ(CustomerJson::Write(reset), R"({"stateRevision":7,"kind":0,"customer":null})");
    auto read = Read<CustomerEntityCommitDto>(R"({"stateRevision":7,"kind":0,"customer":null})");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, reset);

    CustomerEntityCommitDto departed;
    // Eight different values, so two swapped members or keys would show in the text below.
    departed.Sales = CustomerSalesSummaryDto{1, 2, 3, 4, 5, 6, 7, 8};
    departed.StateRevision = 4294967295u;
    departed.Kind = CustomerEntityChangeKind::Departed;
    departed.Customer = FullState();
    const std::string text = CustomerJson::Write(departed);
    EXPECT_EQ(text, std::string(R"({"sales":{"transactions":1,"units":2,"gross":3,"cost":4,"changeLoss":5,)"
                                R"("forcedExits":6,"lostUnits":7,"lostCost":8},"stateRevision":4294967295,"kind":2,)"
                                R"("customer":)") +
                        FullStateJson + "}");
    read = Read<CustomerEntityCommitDto>(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, departed);
}

TEST(CustomerEntityRecordsTest, CommitRefusesMissingRequiredMembersAndBrokenCustomers) {
    const std::string customer = MinimalStateJson;
    // The first four lack or null a required key, and 4294967296 is one above the 32-bit maximum.
    // In the last two the commit's own keys are in order, but a customer without its entityId, or
    // a quoted count in the sales, is enough to refuse the whole commit.
    const std::vector<std::string> bad = {
        R"({"kind":1,"customer":null})",
        R"({"stateRevision":1,"customer":null})",
        R"({"stateRevision":null,"kind":1,"customer":null})",
        R"({"stateRevision":1,"kind":null,"customer":null})",
        R"({"stateRevision":4294967296,"kind":1,"customer":null})",
        R"({"stateRevision":1,"kind":1,"customer":)" +
            Replace(customer, R"("entityId":"customer-0000000000000001-0",)", "") + "}",
        R"({"stateRevision":1,"kind":1,"sales":{"units":"2"},"customer":null})",
    };
    for (const auto& text : bad) {
        EXPECT_TRUE(Refused<CustomerEntityCommitDto>(text)) << text;
    }
    // A missing "customer" reads the same as null, although the writer puts out null.
    const auto withoutCustomer = Read<CustomerEntityCommitDto>(R"({"stateRevision":1,"kind":0})");
    ASSERT_TRUE(withoutCustomer);
    EXPECT_FALSE(withoutCustomer->Customer);
    EXPECT_FALSE(withoutCustomer->Sales);
}

TEST(CustomerEntityRecordsTest, SnapshotRoundTrips) {
    // The two summaries with every count at 0, as they stand between "motion" and "stateRevision".
    // The second comparison below reuses just the part from "sales" on, because its quality counts
    // are not 0.
    constexpr const char* summaries =
        R"("quality":{"evaluated":0,"total":0,"satisfied":0,"neutral":0,"dissatisfied":0},)"
        R"("sales":{"transactions":0,"units":0,"gross":0,"cost":0,"changeLoss":0,"forcedExits":0,"lostUnits":0,)"
        R"("lostCost":0},)";
    EXPECT_EQ(CustomerJson::Write(CustomerEntitySnapshotDto{}),
              std::string("{") + summaries + R"("stateRevision":0,"activeCustomers":[]})");

    CustomerEntitySnapshotDto snapshot;
    // The empty page must survive as an entry of its own, so that the list still has two pages
    // after reading.
    snapshot.MotionPages = std::vector<std::string>{"AAEC", ""};
    snapshot.Quality = CustomerQualitySummaryDto{3, 250, 1, 1, 1};
    snapshot.StateRevision = 12;
    // A full state next to a default one: the first writes "admission" and the second does not,
    // within the same list.
    snapshot.ActiveCustomers = {FullState(), CustomerEntityStateDto{}};
    const std::string text = CustomerJson::Write(snapshot);
    EXPECT_EQ(text, std::string(R"({"motion":["AAEC",""],"quality":{"evaluated":3,"total":250,"satisfied":1,)"
                                R"("neutral":1,"dissatisfied":1},)") +
                        std::string(summaries).substr(std::string(summaries).find("\"sales\"")) +
                        R"("stateRevision":12,"activeCustomers":[)" + FullStateJson + "," + NewStateJson + "]}");
    const auto read = Read<CustomerEntitySnapshotDto>(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, snapshot);

    // An empty page list is not the same as none.
    snapshot.MotionPages = std::vector<std::string>{};
    EXPECT_EQ(CustomerJson::Write(snapshot).substr(0, 12), R"({"motion":[])");

    // Each required key missing in turn, then a null list, a customer lacking its required keys,
    // and a null "quality". That last key may be absent, as the minimal snapshot below shows, but
    // not null.
    for (const std::string broken :
         {R"({"activeCustomers":[]})", R"({"stateRevision":1})", R"({"stateRevision":1,"activeCustomers":null})",
          R"({"stateRevision":1,"activeCustomers":[{"planIndex":0}]})",
          R"({"stateRevision":1,"activeCustomers":[],"quality":null})"}) {
        EXPECT_TRUE(Refused<CustomerEntitySnapshotDto>(broken)) << broken;
    }
    const auto minimal = Read<CustomerEntitySnapshotDto>(R"({"stateRevision":1,"activeCustomers":[]})");
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->MotionPages);
    EXPECT_EQ(minimal->Sales, CustomerSalesSummaryDto{});
}

TEST(CustomerEntityRecordsTest, SalesSummaryDerivesNetRevenueAndGrossProfit) {
    // Net revenue is 10000 - 40 = 9960, and gross profit takes the cost off that: 9960 - 6000 =
    // 3960. The members not named here stay at their defaults.
    const CustomerSalesSummaryDto sales{.GrossRevenueCents = 10000, .SoldCostCents = 6000, .ChangeLossCents = 40};
    EXPECT_EQ(sales.NetRevenueCents(), 9960);
    EXPECT_EQ(sales.GrossProfitCents(), 3960);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Shared
