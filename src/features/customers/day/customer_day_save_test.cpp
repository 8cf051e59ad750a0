/*
 * Exercises saving and restoring a customer day, both as a record and as JSON text. A helper
 * drives a rig to a busy, paused moment and captures it; the tests then restore that record into
 * new rigs, since a runtime accepts a restore only before its day has started. They compare the
 * continued days, damage one part of the record at a time to see it refused, feed malformed text
 * to the decoder, and restore under a different day length to check how times are scaled.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

using StoreDay::Shared::StoreDayDecodeStatus;
using StoreDay::Shared::ToStoreDayJson;
using StoreDay::Shared::TryDecodeStoreDayJson;

// The default table with a business day of `seconds` (the last traffic phase ends with the day).
std::shared_ptr<Shared::CustomerBalanceCatalog> WithDayLength(int seconds) {
    // The day length and the end of the last phase change in the same edit, so the two stay equal;
    // earlier phases keep their bounds.
    return MakeCatalog([seconds](Json::Value& row) {
        SetNumber(row, "BusinessDayDurationSeconds", std::to_string(seconds));
        SetNumber(Tables::Child(row, "TrafficPhases").Items().back(), "EndSecond", std::to_string(seconds));
    });
}

// An open day at 150 s with two customers gone, a sale recorded and admissions paused.
CustomerDaySaveDto OpenDaySave(CustomerDayRig& rig) {
    // The order matters: the clock must pass the first arrivals before customers 0 and 1 can
    // depart, and admissions are paused last so that arrivals up to 150 s are handled while the
    // door is open.
    auto& day = *rig.Authority;
    day.OpenPreparedDay(day.PrepareDay(3, 77, 2));
    day.AdvanceTo(150000);
    // With 0 and 1 gone, index 2 becomes the first active one, which the round-trip test relies
    // on.
    EXPECT_TRUE(day.MarkCustomerDeparted(0));
    EXPECT_TRUE(day.MarkCustomerDeparted(1));
    day.MarkNaturalCustomerArrived(2);
    // Selling p01 is what puts category "1" into the saved SoldCategories.
    Shared::CustomerEntityStateDto sale;
    sale.Outcome = Shared::CustomerShoppingOutcome::Purchased;
    sale.CheckoutStage = Shared::CustomerCheckoutStage::Completed;
    Shared::CheckoutItemDto item;
    item.ProductId = "p01";
    sale.Items.push_back(item);
    day.RecordCompletedSale(sale);
    day.SetAdmissionsPaused(true);
    return day.CaptureSave();
}

// Looks at what a partly applied restore would disturb: state, schedule, counters and the pause
// flag.
bool IsFresh(CustomerDayAuthorityRuntime& day) {
    return day.State() == CustomerBusinessDayState::NotStarted && !day.Schedule() &&
           day.Statistics() == CustomerDayStatistics{} && !day.AdmissionsPaused();
}

// Compares the restored day twice: right after loading, and again after both days have run on. The
// second pass can reveal differences that only show once arrivals are processed.
TEST(CustomerDaySaveTest, AnOpenDayRoundTripsThroughJsonAndResumesIdentically) {
    CustomerDayRig rig;
    const CustomerDaySaveDto save = OpenDaySave(rig);
    EXPECT_EQ(save.DayDurationMilliseconds, 480000);
    EXPECT_TRUE(save.SalesDrivenCategories);
    EXPECT_EQ(save.SoldCategories, std::vector<std::string>{"1"});
    EXPECT_EQ(save.ReputationScore, 60);
    // The last refresh coincides with the clock, the highest value RestoreSave accepts.
    EXPECT_EQ(save.TrafficRefreshMilliseconds, 150000);
    EXPECT_EQ(save.ActivePlanIndices->front(), 2);

    // Fixes the text form itself, which a plain round trip would not: member names, the state
    // written as a number, and an absent thief index written as null.
    const std::string json = ToStoreDayJson(save);
    for (const char* member : {R"("DayDurationMilliseconds":480000)", R"("State":1)", R"("DaySeed":77)",
                               R"("Arrivals":[{"PlanIndex":0,"Phase":0,"ScheduledTimeMilliseconds":)",
                               R"("LockedDemand":[{"ProductId":"p00","DemandWeight":5,"CategoryId":"1")",
                               R"("GuaranteedFirstThiefIndex":null)", R"("AdmissionsPaused":true)"}) {
        EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
    }
    std::optional<CustomerDaySaveDto> read;
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_EQ(TryDecodeStoreDayJson(json, read), StoreDayDecodeStatus::Decoded);
    EXPECT_EQ(*read, save);

    CustomerDayRig restored;
    restored.Module->RestoreSave(*read);
    // Capturing again compares the whole record, so a field restored to another value than the
    // saved one fails here.
    EXPECT_EQ(restored.Authority->CaptureSave(), save);
    EXPECT_EQ(restored.Authority->Statistics(), rig.Authority->Statistics());
    EXPECT_EQ(*restored.Authority->Schedule(), *rig.Authority->Schedule());

    // Both days go on the same way: same arrivals, same refresh points.
    std::vector<CustomerArrivalResult> original;
    // Both vectors are declared before the subscriptions whose callbacks refer to them, so they
    // are destroyed after those.
    std::vector<CustomerArrivalResult> resumed;
    auto a = rig.Authority->ArrivalProcessed().Subscribe([&](const CustomerArrivalResult& r) { original.push_back(r); });
    auto b = restored.Authority->ArrivalProcessed().Subscribe(
        [&](const CustomerArrivalResult& r) { resumed.push_back(r); });
    // Both sources offer the same products, so a difference in results cannot come from the input.
    rig.Source->Offered = Products(20);
    restored.Source->Offered = Products(20);
    for (auto* day : {rig.Authority.get(), restored.Authority.get()}) {
        // The save was taken while paused; without lifting the pause, both days would merely count
        // lost arrivals. 400000 stays below the 480000 ms day length.
        day->SetAdmissionsPaused(false);
        day->AdvanceTo(400000);
    }
    // Two empty lists would also compare equal, so this makes sure arrivals really happened.
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(original, resumed);
    EXPECT_EQ(restored.Authority->CaptureSave(), rig.Authority->CaptureSave());
}

// Each case breaks a valid record in one way and expects the matching message, so a save refused
// by the wrong check also fails the test.
TEST(CustomerDaySaveTest, DamagedSavesAreRefusedAndLeaveTheAuthorityFresh) {
    CustomerDayRig source;
    const CustomerDaySaveDto good = OpenDaySave(source);
    using Edit = std::function<void(CustomerDaySaveDto&)>;
    const std::string inconsistent = "Saved customer day statistics are inconsistent.";
    const std::string schedule = "Saved customer arrival schedule is invalid.";
    // Break edits a copy of the good record, and Message is the text its error must contain. To
    // reach the intended check, an edit has to satisfy the checks that run before it.
    const struct {
        const char* Name;
        Edit Break;
        std::string Message;
    } cases[] = {
        {"promotion", [](auto& s) { s.PromotionCustomers = 21; }, "Invalid saved permanent promotion traffic."},
        {"short day", [](auto& s) { s.DayDurationMilliseconds = 59999; }, "Invalid saved day duration."},
        {"traffic version", [](auto& s) { s.AssortmentTrafficVersion = 2; }, "Invalid saved assortment traffic state."},
        {"refresh off the grid", [](auto& s) { s.TrafficRefreshMilliseconds = 140001; },
         "Invalid saved assortment traffic state."},
        {"refresh ahead of the clock", [](auto& s) { s.TrafficRefreshMilliseconds = 180000; },
         "Invalid saved assortment traffic state."},
        {"state", [](auto& s) { s.State = static_cast<CustomerBusinessDayState>(7); }, inconsistent},
        {"no arrivals", [](auto& s) { s.Arrivals.reset(); }, inconsistent},
        {"no active list", [](auto& s) { s.ActivePlanIndices.reset(); }, inconsistent},
        {"counters", [](auto& s) { s.EnteredCustomers += 1; }, inconsistent},
        {"negative counter", [](auto& s) { s.ActiveLimitLosses = -1; s.EnteredCustomers += 1; }, inconsistent},
        {"clock past the day", [](auto& s) { s.ElapsedMilliseconds = 480000; }, inconsistent},
        {"paused while completed",
         [](auto& s) {
             s.State = CustomerBusinessDayState::Completed;
             // Moves everybody inside to the departed count, so departed plus active still equals
             // entered and the pause flag is the only contradiction left.
             s.DepartedCustomers += static_cast<std::int32_t>(s.ActivePlanIndices->size());
             s.ActivePlanIndices->clear();
         },
         inconsistent},
        {"closing with nobody inside",
         [](auto& s) {
             s.State = CustomerBusinessDayState::Closing;
             // Cleared because a pause outside an open day is refused anyway, which would hide the
             // rule about closing with nobody inside.
             s.AdmissionsPaused = false;
             s.DepartedCustomers += static_cast<std::int32_t>(s.ActivePlanIndices->size());
             s.ActivePlanIndices->clear();
         },
         inconsistent},
        {"missing arrival", [](auto& s) { (*s.Arrivals)[3].reset(); }, schedule},
        {"renumbered arrival", [](auto& s) { (*s.Arrivals)[3]->PlanIndex = 4; }, schedule},
        {"arrivals out of order", [](auto& s) { (*s.Arrivals)[1]->ScheduledTimeMilliseconds = 0; (*s.Arrivals)[0]->ScheduledTimeMilliseconds = 100; }, schedule},
        {"pending arrival in the past",
         [](auto& s) { (*s.Arrivals)[static_cast<std::size_t>(s.NextArrivalIndex)]->ScheduledTimeMilliseconds = 149000; },
         schedule},
        {"event without rules", [](auto& s) { (*s.Arrivals).back()->RandomEventId = "event.thief"; },
         "Saved events require event rules."},
        {"thief slot", [](auto& s) { s.GuaranteedFirstThiefIndex = 0; }, "Invalid saved first natural thief slot."},
        {"repeated active", [](auto& s) { (*s.ActivePlanIndices)[1] = (*s.ActivePlanIndices)[0]; },
         "Saved customer active identities are invalid."},
        {"bad candidate", [](auto& s) { (*s.LockedDemand)[0]->DemandWeight = 0; }, "Demand weight must be positive."},
        {"category history", [](auto& s) { s.CategoryDays = std::map<std::string, std::int32_t>{{"1", 31}}; },
         "Saved category demand history is invalid."},
        {"reputation", [](auto& s) { s.ReputationScore = 101; }, "Saved reputation is invalid."},
        {"sold categories null", [](auto& s) { s.SoldCategories.reset(); }, "Saved sold categories are invalid."},
        {"sold categories repeated", [](auto& s) { s.SoldCategories = std::vector<std::string>{"1", "1"}; },
         "Saved sold categories are invalid."},
    };
    for (const auto& c : cases) {
        // A new copy per case keeps one edit from leaking into the next.
        CustomerDaySaveDto broken = good;
        c.Break(broken);
        CustomerDayRig rig;
        try {
            rig.Module->RestoreSave(broken);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.Name << " was restored";
        } catch (const std::exception& error) {
            // Searching for a substring tolerates any text the exception type adds around the
            // message.
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos) << c.Name << ": " << error.what();
        }
        EXPECT_TRUE(IsFresh(*rig.Authority)) << c.Name;
        // Restoring the good save into the same rig is a second proof of freshness: a leftover
        // state or schedule would raise InvalidOperationError.
        EXPECT_NO_THROW(rig.Module->RestoreSave(good)) << c.Name;
    }

    // A successful restore leaves the day open, so the same save is refused the second time.
    CustomerDayRig used;
    used.Module->RestoreSave(good);
    EXPECT_THROW(used.Module->RestoreSave(good), Foundation::InvalidOperationError);
    CustomerDayRig fresh;
    // A new rig gets past the freshness guard, so the error comes from the missing save itself.
    EXPECT_THROW(fresh.Authority->RestoreSave(std::nullopt), Foundation::ArgumentError);
}

// The texts cover a state given as a word, an object in place of a list, a negative seed, an array
// at the root and a truncated document.
TEST(CustomerDaySaveTest, UnreadableSaveTextIsRefusedWhileDecoding) {
    for (const std::string& text : {std::string(R"({"State":"open"})"), std::string(R"({"Arrivals":{}})"),
                                   std::string(R"({"DaySeed":-1})"), std::string("[1]"), std::string("{")}) {
        // Declared inside the loop so that a value or message from an earlier text cannot satisfy
        // the checks.
        std::optional<CustomerDaySaveDto> read;
        std::string error;
        EXPECT_EQ(TryDecodeStoreDayJson(text, read, &error), StoreDayDecodeStatus::Invalid) << text;
        EXPECT_FALSE(read.has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(CustomerDaySaveTest, AChangedDayLengthStretchesTheSavedTimes) {
    CustomerDayRig before(WithDayLength(600));
    before.Authority->OpenPreparedDay(before.Authority->PrepareDay(0, 5, 1));
    // Stops halfway through the 600 s day, so the plan can hold both handled and pending arrivals.
    before.Authority->AdvanceTo(300000);
    const CustomerDaySaveDto save = before.Authority->CaptureSave();
    ASSERT_EQ(save.DayDurationMilliseconds, 600000);

    CustomerDayRig after(WithDayLength(1200));
    after.Module->RestoreSave(save);
    // 300000 * 1200000 / 600000 gives 600000, still half of the longer day.
    EXPECT_EQ(after.Authority->ElapsedMilliseconds(), 600000);
    const auto& entries = after.Authority->Schedule()->Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The factor is exactly 2, so no rounding occurs and each time can be compared exactly.
        EXPECT_EQ(entries[i].ScheduledTimeMilliseconds, (*save.Arrivals)[i]->ScheduledTimeMilliseconds * 2);
    }
    const auto resumed = after.Authority->CaptureSave();
    EXPECT_EQ(resumed.AssortmentTrafficVersion, 0) << "no further refreshes that day";
    after.Source->Offered = Products(30);
    after.Authority->AdvanceTo(900000);
    EXPECT_EQ(after.Authority->Schedule()->PlannedCustomerCount(), static_cast<std::int32_t>(entries.size()));

    // An older save without a length was taken on a 1200 s day.
    CustomerDaySaveDto legacy = save;
    // Zero makes RestoreSave read the same times against 1200000 ms instead of 600000.
    legacy.DayDurationMilliseconds = 0;
    CustomerDayRig standard;
    standard.Module->RestoreSave(legacy);
    // The default day is 480 s, so the clock shrinks to 120000, a quarter of the day as before.
    EXPECT_EQ(standard.Authority->ElapsedMilliseconds(), 300000 * 480 / 1200);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
