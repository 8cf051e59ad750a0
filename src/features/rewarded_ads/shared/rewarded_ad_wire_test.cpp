/*
 * Checks the exact messages of the state check, the second-drone rule for tables of several sizes,
 * which benefits are paid in two steps, and the JSON form of a state. Message turns the outcome of
 * Validate into text, with an empty string for a valid state, so the cases can be tables of a
 * change and its expected message. Each row starts from a default state, which is valid, so the
 * row's own change decides the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"
#include "features/rewarded_ads/testing/rewarded_ads_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {
namespace {

// Request and owner are derived from the id, so tickets with different ids differ in all three.
// The expiry of 1000 only has to be positive, and the default of 0 cents is what makes an income
// ticket fail below.
RewardedAdTicket Ticket(const std::string& id, RewardedAdPlacement placement, std::int64_t cents = 0) {
    return {"session", id, "request-" + id, "player-" + id, placement, 1000, cents};
}

// Only ArgumentError is turned into text; an exception of another type escapes and fails the test.
// The default top of 4 is what the two rows with drone levels 3 and 4 rely on.
std::string Message(const RewardedAdState& state, std::int32_t topDroneLevel = 4) {
    try {
        RewardedAdWire::Validate(state, topDroneLevel);
        return "";
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
}

TEST(RewardedAdWire, StateCheckNamesTheGroupThatFails) {
    const struct {
        const char* name;
        std::function<void(RewardedAdState&)> change;
        const char* message;
    } cases[] = {
        {"two coupon tickets", [](auto& s) {
             s.Tickets = {Ticket("a", RewardedAdPlacement::Coupon), Ticket("b", RewardedAdPlacement::Coupon)};
         }, ""},
        {"two double-experience tickets", [](auto& s) {
             // The ids differ, so only the shared placement can be the reason for refusal.
             s.Tickets = {Ticket("a", RewardedAdPlacement::DoubleExperience),
                          Ticket("b", RewardedAdPlacement::DoubleExperience)};
         }, "Invalid ad state."},
        {"income without amount", [](auto& s) { s.Tickets = {Ticket("a", RewardedAdPlacement::FiveMinuteIncome)}; },
         "Invalid ad state."},
        {"experience without amount", [](auto& s) { s.Tickets = {Ticket("a", RewardedAdPlacement::DoubleExperience)}; },
         ""},
        {"seven tickets", [](auto& s) {
             // One more than the limit of 6. Coupon tickets may share a placement, which leaves
             // the count as the only fault.
             for (int i = 0; i < 7; ++i) s.Tickets.push_back(Ticket("t" + std::to_string(i), RewardedAdPlacement::Coupon));
         }, "Invalid ad state."},
        {"33 receipts", [](auto& s) {
             // One above the limit of 32, again with distinct ids.
             for (int i = 0; i < 33; ++i) s.Receipts.push_back({"r" + std::to_string(i), "player"});
         }, "Invalid ad state."},
        {"second drone beside level 3", [](auto& s) { s.DroneLevel = 3; s.SecondDroneLevel = 1; }, "Invalid coupon state"},
        {"second drone beside level 4", [](auto& s) { s.DroneLevel = 4; s.SecondDroneLevel = 1; }, ""},
        {"legacy refund 8", [](auto& s) { s.LegacyDroneRefund = 8; }, "Invalid coupon state"},
        {"legacy refund 12", [](auto& s) { s.LegacyDroneRefund = 12; }, ""},
        {"65 profiles", [](auto& s) {
             // One above the limit of 64, with a different player in each profile.
             for (int i = 0; i < 65; ++i) s.Profiles.push_back(Testing::Profile("p" + std::to_string(i)));
         }, "Invalid coupon state"},
        {"same player twice", [](auto& s) { s.Profiles = {Testing::Profile("p"), Testing::Profile("p")}; },
         "Invalid coupon state"},
        {"bad profile", [](auto& s) { s.Profiles = {Testing::Profile("p", -1)}; }, "Invalid personal coupon profile"},
    };
    for (const auto& c : cases) {
        RewardedAdState state;
        c.change(state);
        EXPECT_EQ(Message(state), c.message) << c.name;
    }
}

// A second drone stands only beside a first drone at the coupon table's top level, whatever its number of tiers.
TEST(RewardedAdWire, TheSecondDroneFollowsTheTablesTopDroneLevel) {
    // In {0, 0, 1} the first drone equals the top, yet the second is refused because its own upper
    // bound is 0. {5, 3, 0} shows that a first drone may stand below the top while there is no
    // second.
    const struct {
        std::int32_t Top, First, Second;
        bool Valid;
    } cases[] = {
        {4, 4, 4, true},   {4, 3, 1, false}, {4, 4, 5, false}, {5, 5, 1, true},  {5, 5, 5, true},
        {5, 4, 1, false},  {5, 5, 6, false}, {10, 10, 10, true}, {10, 9, 1, false}, {0, 0, 1, false},
        {0, 0, 0, true},   {5, 3, 0, true},
    };
    for (const auto& c : cases) {
        RewardedAdState state;
        state.DroneLevel = c.First;
        state.SecondDroneLevel = c.Second;
        EXPECT_EQ(Message(state, c.Top), c.Valid ? "" : "Invalid coupon state")
            << "top " << c.Top << ", first " << c.First << ", second " << c.Second;
    }
}

TEST(RewardedAdWire, OnlyClawRetryIsPaidAtOnce) {
    // Covers the same range as Defined; 7 is ClawRetry.
    for (int b = 1; b <= 14; ++b) {
        EXPECT_EQ(RewardedAdWire::RequiresSavedPayment(static_cast<CouponBenefit>(b)), b != 7) << b;
    }
}

TEST(RewardedAdWire, RecordsRoundTripUnderTheirMemberNames) {
    RewardedAdState state;
    state.Tickets = {Ticket("a", RewardedAdPlacement::FiveMinuteIncome, 500)};
    state.Profiles = {Testing::Profile("p", 4)};
    const auto text = Networking::Protocol::Mapping::RecordJson::Write(state);
    // Checked on the text because a round trip alone would also pass with wrong names, as long as
    // writing and reading agreed on them.
    EXPECT_NE(text.find("\"Tickets\":[{\"SessionId\":\"session\",\"Id\":\"a\""), std::string::npos) << text;
    RewardedAdState read;
    ASSERT_TRUE(Networking::Protocol::Mapping::RecordJson::TryReadObject(text, read));
    // The defaulted comparison covers every member, including the nested tickets and profiles.
    EXPECT_EQ(read, state);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
