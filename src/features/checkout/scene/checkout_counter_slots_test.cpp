// A counter that shrinks (12 slots back to 8, or fewer) while a customer's units lie on it: the counter no longer
// draws the units beyond its slots, so the host takes them off and places them again as slots come free; without
// that the customer would wait for ever for units nobody can scan.

#include <gtest/gtest.h>

#include <algorithm>

#include "features/customers/server/testing/customer_entity_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {
namespace {

using Shared::CheckoutLeaseAction;
using Shared::CheckoutLeaseRequestDto;
using Shared::CustomerActivityPhase;

class CounterSlotsTest : public Testing::CustomerEntityFixture {
protected:
    static constexpr const char* Lease = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

    std::string RequestId() { return std::string(31, '0') + std::to_string(++requests % 10); }
    std::vector<std::int32_t> Slots(const std::string& id) const {
        std::vector<std::int32_t> slots;
        for (const auto& item : Committed(id).Items) {
            if (!item.Scanned) {
                slots.push_back(item.SlotIndex);
            }
        }
        return slots;
    }
    int requests = 0;
};

TEST_F(CounterSlotsTest, UnitsOnSlotsTheCounterLostAreTakenOffAndPlacedAgain) {
    std::int32_t slots = 12;
    authority->CheckoutSlotCount = [&slots] { return slots; };
    day->Open(0xabc);
    driver->Tick();
    const auto arrival = Arrival(0, {{Tea, 6}});
    day->Admit(arrival);
    const auto id = IdOf(arrival);
    ASSERT_TRUE(RunUntil(id, CustomerActivityPhase::WaitingForCheckout));
    for (int i = 0; i < 200 && std::ranges::count(Slots(id), -1) > 0; ++i) {
        Run(1);
    }
    const auto placed = Slots(id);
    ASSERT_GE(placed.size(), 6u);
    EXPECT_EQ(*std::max_element(placed.begin(), placed.end()), static_cast<std::int32_t>(placed.size()) - 1);

    slots = 4;
    Run(40);
    auto now = Slots(id);
    EXPECT_TRUE(std::all_of(now.begin(), now.end(), [](std::int32_t slot) { return slot < 4; }));
    EXPECT_EQ(std::ranges::count(now, -1), static_cast<std::ptrdiff_t>(now.size()) - 4);

    // A scan frees a slot: a unit that was taken off comes back onto it.
    ASSERT_TRUE(driver
                    ->Send("p1", Shared::CheckoutStationWireContract::CommandTypeId,
                           Shared::CheckoutStationWireContract::SchemaVersion,
                           Shared::CustomerJson::Write(CheckoutLeaseRequestDto{
                               "checkout.initial", RequestId(), Lease, CheckoutLeaseAction::Acquire}))
                    .Accepted());
    const auto state = Committed(id);
    const auto& items = state.Items;
    const auto first = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.SlotIndex == 0; });
    ASSERT_NE(first, items.end());
    ASSERT_TRUE(driver
                    ->Send("p1", Shared::CustomerEntityWireContract::ScanCommandTypeId, 1,
                           Shared::CustomerJson::Write(
                               Shared::CheckoutScanRequestDto{RequestId(), Lease, id, first->ItemId}))
                    .Accepted());
    Run(40);
    now = Slots(id);
    EXPECT_EQ(std::ranges::count(now, 0), 1);
    EXPECT_EQ(std::ranges::count(now, -1), static_cast<std::ptrdiff_t>(now.size()) - 4);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Server
