// The store day over the real customer day: opened by command through a real processor, run on fixed steps to
// Completed, paused and resumed, saved and restored.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/customers/day/testing/customer_day_fakes_for_tests.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/store_day/server/store_day_authority_runtime.hpp"
#include "features/store_day/server/testing/store_day_fakes_for_tests.hpp"
#include "features/store_day/shared/store_day_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server::Testing {
namespace {

namespace Protocol = Networking::Protocol;
using StoreDay::Server::StoreDayAuthorityRuntime;
using StoreDay::Shared::StoreDayPhase;
using StoreDay::Shared::StoreDayWireContract;

// The rig holds the customer day, the store-day runtime sits on the rig's module, and commands
// reach that runtime through the driver and server. Two subscriptions play the customers: one
// notes who entered, the other reports each of them as departed, which is where the departed count
// checked at the end of the day comes from.
class CustomerDayStoreDayTest : public ::testing::Test {
public:
    CustomerDayStoreDayTest() {
        authority = std::make_unique<StoreDayAuthorityRuntime>(rig.Module, context);
        authority->Register(&server);
        driver.Ready("p1");
        // Stands in for the customer entities: every admitted customer leaves on the next applied step.
        entered = rig.Authority->ArrivalProcessed().Subscribe([this](const CustomerArrivalResult& result) {
            if (result.Disposition == CustomerArrivalDisposition::Entered) {
                inside.push_back(result.Arrival.PlanIndex);
            }
        });
        leaving = rig.Module->CustomersTicked().Subscribe([this](std::int32_t) {
            // The exchange empties the list before the loop, so an index is reported once and an
            // arrival noted during the loop waits for the next tick instead of changing the vector
            // being walked.
            for (const auto index : std::exchange(inside, {})) {
                EXPECT_TRUE(rig.Authority->MarkCustomerDeparted(index));
            }
        });
    }

    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Send(std::uint16_t type, const std::string& id) {
        // Opening and closing send the same body and differ only in the type. The revision is read
        // at the moment of sending, so a command carries the state left by the one before it.
        return driver.Send("p1", type, StoreDayWireContract::SchemaVersion,
                           StoreDay::Shared::ToStoreDayJson(
                               StoreDay::Shared::OpenStoreDayRequestDto{id, authority->StateRevision()}));
    }
    // One fixed step of the customer day followed by the processor's tick.
    void Step(double seconds) {
        // The customer day moves first, so the processor's tick finds the arrivals and departures
        // of this step already counted.
        rig.Step(seconds);
        (void)driver.Tick();
    }

    // Members are destroyed in reverse order of declaration: the subscriptions go before the list
    // their callbacks use, the runtime before the server it registered with, and the rig last.
    CustomerDayRig rig;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry server{std::nullopt, 4, 30.0, 2048, 4194304};
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver driver{server};
    std::shared_ptr<StoreDay::Server::Testing::FakeOpeningContext> context =
        std::make_shared<StoreDay::Server::Testing::FakeOpeningContext>();
    std::unique_ptr<StoreDayAuthorityRuntime> authority;
    std::vector<std::int32_t> inside;
    Foundation::Subscription entered;
    Foundation::Subscription leaving;
};

TEST_F(CustomerDayStoreDayTest, AnOpenedStoreDayRunsToCompletedOnTheCustomerDay) {
    const auto opened = Send(StoreDayWireContract::OpenStoreDayCommandTypeId, "open-1");
    ASSERT_TRUE(opened.Accepted()) << opened.Result.Reason;
    ASSERT_EQ(rig.Authority->State(), CustomerBusinessDayState::Open);
    const auto planned = rig.Authority->Statistics().PlannedArrivals;
    EXPECT_GT(planned, 0);
    EXPECT_EQ(authority->CaptureSnapshot().PlannedArrivals, planned);
    EXPECT_EQ(rig.Authority->Schedule()->DaySeed(), 0xfeedu + 1u) << "the opening context's seed of day 1";

    // Pause and resume admissions by command.
    ASSERT_TRUE(Send(StoreDayWireContract::CloseStoreDayCommandTypeId, "close-1").Accepted());
    EXPECT_TRUE(rig.Authority->AdmissionsPaused());
    // A single step of five seconds made while admissions are paused, so an arrival due within it
    // is counted as a loss rather than as an entered customer.
    Step(5.0);  // the first arrival comes within three seconds
    EXPECT_GT(rig.Authority->Statistics().PausedArrivalLosses, 0);
    // The same command type that opened the day now lifts the pause. It needs no new plan, and the
    // totals below are still compared with the first day's.
    ASSERT_TRUE(Send(StoreDayWireContract::OpenStoreDayCommandTypeId, "open-2").Accepted());
    EXPECT_FALSE(rig.Authority->AdmissionsPaused());

    const std::int32_t day = rig.Catalog->BusinessDayDurationSeconds();
    // Five seconds have already passed, so day - 5 steps bring the clock to the end of the day.
    // The remaining ten leave room for the last departures and stop the loop if the phase never
    // becomes Completed.
    for (int i = 0; i < day + 5 && authority->CaptureSnapshot().Phase != StoreDayPhase::Completed; ++i) {
        Step(1.0);
    }
    const auto snapshot = authority->CaptureSnapshot();
    EXPECT_EQ(snapshot.Phase, StoreDayPhase::Completed);
    EXPECT_EQ(rig.Authority->State(), CustomerBusinessDayState::Completed);
    const auto statistics = rig.Authority->Statistics();
    // The clock must stand exactly at the day's length, without the time of any further step
    // needed for the last departures.
    EXPECT_EQ(statistics.ElapsedMilliseconds, day * 1000);
    EXPECT_EQ(statistics.ProcessedArrivals, statistics.PlannedArrivals);
    // The paused step cost some arrivals, so entered customers alone fall short of the plan. With
    // 40 planned and 2 lost, 38 would have to enter.
    EXPECT_EQ(statistics.EnteredCustomers + statistics.PausedArrivalLosses, statistics.PlannedArrivals);
    EXPECT_EQ(snapshot.EnteredCustomers, statistics.EnteredCustomers);
    EXPECT_EQ(snapshot.DepartedCustomers, statistics.EnteredCustomers);

    // The store-day save carries the customer day, and a second store restores from it.
    const auto save = authority->CaptureSave();
    ASSERT_TRUE(save.Customers.has_value());
    EXPECT_EQ(*save.Customers, rig.Module->CaptureSave());
    // The save goes through its JSON text and the reader, so a field lost in writing or reading
    // would show up in the restored statistics below.
    const auto read = StoreDay::Server::ReadStoreDaySave(StoreDay::Server::StoreDaySaveDto::SchemaVersion,
                                                         StoreDay::Shared::ToStoreDayJson(save));
    ASSERT_TRUE(read.Ok()) << read.Error;
    CustomerDayRig other;
    // The second rig never opened a day, so whatever its authority reports afterwards came from
    // the save handed to this constructor.
    StoreDayAuthorityRuntime restored(other.Module, context, *read.Save);
    EXPECT_EQ(other.Authority->Statistics(), statistics);
    EXPECT_EQ(restored.CaptureSnapshot().Phase, StoreDayPhase::Completed);
}

TEST_F(CustomerDayStoreDayTest, AFailedPlanRejectsTheOpeningAsAConflict) {
    // Set before the opening, because the day's plan is made while the open command is handled.
    // The value 21 is one that the planning refuses.
    rig.Authority->AdditionalNaturalCustomers = [] { return 21; };
    const auto refused = Send(StoreDayWireContract::OpenStoreDayCommandTypeId, "open-1");
    EXPECT_EQ(refused.Result.Status, Protocol::CommandResultStatus::Rejected);
    EXPECT_EQ(refused.Rejection(), ::Quorvane::Pellowick::Server::Commands::AuthorityCommandRejection::Conflict);
    EXPECT_EQ(refused.Result.Reason, "Invalid permanent promotion traffic.");
    // A refused opening must leave nothing behind: the customer day has not started and the
    // command committed no change.
    EXPECT_EQ(rig.Authority->State(), CustomerBusinessDayState::NotStarted);
    EXPECT_TRUE(refused.Commits.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server::Testing
