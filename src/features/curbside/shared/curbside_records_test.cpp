/*
 * Pins the JSON text of the curbside records and the rules for reading it back. The round-trip
 * tests write a record through CurbsideJson and compare the record read back as a whole, some also
 * matching the text against a literal. FullState supplies the populated order that several tests
 * copy, so a value changed there must change in the expected text too. Other tests feed
 * hand-written JSON to cover absent members and refused payloads.
 */
#include "features/curbside/shared/curbside_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "features/curbside/shared/curbside_json.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared {
namespace {

// Members not set here, such as MotionPaused, EmployeeCarrier and EmployeeContributions, show up
// in the expected text with their defaults.
CurbsideState FullState() {
    CurbsideState s;
    s.Revision = 7;
    s.Day = 3;
    s.DailyOrders = 2;
    s.Serial = 12;
    s.Phase = CurbsidePhase::Waiting;
    s.RemainingMilliseconds = 900;
    s.DurationMilliseconds = 1000;
    s.CooldownMilliseconds = 5;
    s.FirstOrderCompleted = true;
    s.BoxIssued = true;
    s.FirstNaturalOrderDay = 2;
    s.Carrier = "p1";
    // These values are exact in binary, so the round trip can be compared with plain equality;
    // -2.0f is expected as -2, without a fraction.
    s.BoxX = 1.5f;
    s.BoxY = -2.0f;
    s.BoxZ = 3.25f;
    // One of two units is packed, which leaves the order incomplete until DerivedProperties raises
    // Packed to 2.
    s.Lines = {{"apple", 2, 1, 450, 120}};
    s.CareerNatural = true;
    s.AdPromoted = true;
    s.PromotionServiceFeeCents = 30;
    s.CareerContributions = {{"p1", "outfit.a", "apple", 3, 1}};
    s.RewardCents = 1000;
    s.DailyRevenueCents = 2000;
    s.DailyCostCents = 300;
    s.DailyCompleted = 1;
    s.Outcome = "delivered";
    return s;
}

TEST(CurbsideRecords, StateWritesEveryMemberInOrderAndReadsBack) {
    const auto state = FullState();
    const auto text = CurbsideJson::Write(state);
    // The whole string is compared, so adding, renaming or reordering a member breaks this test.
    // Phase is expected as a number, not a name.
    EXPECT_EQ(text,
              R"({"Revision":7,"Day":3,"DailyOrders":2,"Serial":12,"Phase":2,"RemainingMilliseconds":900,)"
              R"("DurationMilliseconds":1000,"CooldownMilliseconds":5,"FirstOrderCompleted":true,"BoxIssued":true,)"
              R"("FirstNaturalOrderDay":2,"MotionPaused":false,"AwaitingDeparture":false,"Carrier":"p1",)"
              R"("EmployeeCarrier":"","BoxX":1.5,"BoxY":-2,"BoxZ":3.25,)"
              R"("Lines":[{"ProductId":"apple","Required":2,"Packed":1,"UnitPriceCents":450,"UnitCostCents":120}],)"
              R"("CareerNatural":true,"AdPromoted":true,"PromotionServiceFeeCents":30,)"
              R"("CareerContributions":[{"ActorPlayerId":"p1","OutfitId":"outfit.a","ProductId":"apple",)"
              R"("BusinessDay":3,"PackedUnit":1}],"EmployeeContributions":[],"RewardCents":1000,)"
              R"("DailyRevenueCents":2000,"DailyCostCents":300,"DailyCompleted":1,"Outcome":"delivered"})");
    CurbsideState read;
    ASSERT_TRUE(CurbsideJson::TryRead(text, read));
    EXPECT_EQ(read, state);

    // The target still holds the full order, so equality with the fresh state also shows that no
    // old value survives a second read.
    CurbsideState fresh;
    ASSERT_TRUE(CurbsideJson::TryRead(CurbsideJson::Write(fresh), read));
    EXPECT_EQ(read, fresh);
    // An unset day is written as an explicit null, and the read above accepts it, unlike a null
    // Day, which is refused.
    EXPECT_NE(CurbsideJson::Write(fresh).find(R"("FirstNaturalOrderDay":null)"), std::string::npos);
}

TEST(CurbsideRecords, DerivedProperties) {
    auto state = FullState();
    EXPECT_EQ(state.OrderId(), "curbside.12");
    EXPECT_FALSE(state.Complete());
    EXPECT_TRUE(state.BlocksSettlement());
    // The only line requires 2, so packing the second unit completes the order.
    state.Lines[0].Packed = 2;
    EXPECT_TRUE(state.Complete());
    state.BoxIssued = false;
    EXPECT_FALSE(state.BlocksSettlement());
    // BoxIssued is still false, so the block must now come from the departing order that awaits
    // departure.
    state.Phase = CurbsidePhase::Departing;
    state.AwaitingDeparture = true;
    EXPECT_TRUE(state.BlocksSettlement());
    // An order without lines does not count as complete, even though no line is short.
    EXPECT_FALSE(CurbsideState{}.Complete());
}

TEST(CurbsideRecords, ContributionsAndRequestRoundTripInOrder) {
    const CurbsideEmployeeContribution employee{"e1", "apple", 2, 1};
    EXPECT_EQ(CurbsideJson::Write(employee),
              R"({"EmployeeId":"e1","ProductId":"apple","BusinessDay":2,"PackedUnit":1})");
    const CurbsideRequest request{9, CurbsideAction::Pack, "shelf.1", "shelf.1/lane/lane.01", "apple", 1, 2, 3};
    const auto text = CurbsideJson::Write(request);
    // Action is written as a number, so renumbering CurbsideAction would change this text.
    EXPECT_EQ(text, R"({"Serial":9,"Action":3,"ShelfId":"shelf.1","LaneId":"shelf.1/lane/lane.01",)"
                    R"("ProductId":"apple","X":1,"Y":2,"Z":3})");
    CurbsideRequest read;
    ASSERT_TRUE(CurbsideJson::TryRead(text, read));
    EXPECT_EQ(read, request);
}

TEST(CurbsideRecords, MissingMembersKeepDefaults) {
    CurbsideState state;
    ASSERT_TRUE(CurbsideJson::TryRead(R"({"Day":4,"Unknown":1})", state));
    CurbsideState expected;
    expected.Day = 4;
    EXPECT_EQ(state, expected);
    CurbsideRequest request;
    ASSERT_TRUE(CurbsideJson::TryRead("{}", request));
    EXPECT_EQ(request, CurbsideRequest{});
}

TEST(CurbsideRecords, RefusesNullTextListsAndMalformedPayloads) {
    for (const char* text : {
             R"({"Carrier":null})",
             R"({"EmployeeCarrier":null})",
             R"({"Outcome":null})",
             R"({"Lines":null})",
             R"({"CareerContributions":null})",
             R"({"EmployeeContributions":null})",
             R"({"Lines":[{"ProductId":null}]})",
             R"({"Day":null})",
             R"({"Serial":"1"})",
             R"({"Revision":-1})",
             R"({"Lines":{}})",
             "null",
             "[]",
             "{",
         }) {
        CurbsideState state;
        // None of the texts carries 99, so a reader that reset Day before refusing would be
        // caught.
        state.Day = 99;
        EXPECT_FALSE(CurbsideJson::TryRead(text, state)) << text;
        EXPECT_EQ(state.Day, 99) << "a refused read leaves the target alone: " << text;
    }
}

TEST(CurbsideRecords, SaveRequiresItsOrder) {
    CurbsideSave save{FullState()};
    const auto text = CurbsideJson::Write(save);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(text.rfind(R"({"Order":{"Revision":7,)", 0), 0u);
    CurbsideSave read;
    ASSERT_TRUE(CurbsideJson::TryRead(text, read));
    EXPECT_EQ(read, save);
    // Unlike the state and the request, a save may not omit its member, and a refusal inside the
    // nested order refuses the whole save.
    for (const char* bad : {"{}", R"({"Order":null})", R"({"Order":[]})", R"({"Order":{"Carrier":null}})"}) {
        EXPECT_FALSE(CurbsideJson::TryRead(bad, read)) << bad;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
