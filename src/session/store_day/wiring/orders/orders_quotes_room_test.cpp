// The prices a guest's orders page is given (the special event's market price, then the business tree's discount)
// are the ones the host charges: an order sent with them is accepted.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Events = Features::SpecialEvents::Shared;
using Features::StoreDay::Shared::StoreDayPhase;
using Testing::StoreDevice;
using Testing::StoreRoom;

// The page's quote of n boxes of a product on this device: market price first, then the purchase discount.
std::int64_t PageQuote(StoreDevice& device, const std::string& product, std::int64_t ordinary) {
    const auto market = device.Store->SpecialEvents().ClientMarketQuote(product, ordinary);
    return device.Store->BusinessGrowth()->ClientPurchaseQuote(market);
}

// Compares every product's page quote with the host's and places one box (of up to 8 products whose quote differs
// from the ordinary price) at the page's quote, expecting each order accepted; returns how many were placed.
int OrderEveryProductAtThePageQuote(StoreRoom& room, StoreDevice& guest) {
    auto& host = room.Host();
    int changed = 0;
    std::string refusal;
    auto answers = guest.Composition->Client()->CommandCompleted().Subscribe(
        [&](const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
            if (result.Completion == Pellowick::Client::Commands::ClientCommandCompletion::Rejected) {
                refusal = result.Result.Reason;
            }
        });
    std::size_t placed = host.Store->OrdersAuthority()->Orders().size();
    for (const auto& product : guest.Store->Products()->Products()) {
        const auto ordinary = std::int64_t{product->UnitCostCents()} * product->UnitsPerBox();
        const auto quote = PageQuote(guest, product->ProductId(), ordinary);
        const auto market = host.Store->OrdersAuthority()->MarketQuote(product->ProductId(), ordinary);
        EXPECT_EQ(quote, host.Store->BusinessGrowth()->Authority()->QuotePurchase(market)) << product->ProductId();
        if (quote == ordinary || changed == 8) {
            continue;  // the host takes a limited number of open orders: only the changed quotes are sent
        }
        ++changed;
        EXPECT_TRUE(guest.Store->OrdersClient()->TryPlace(StoreRoom::NewRequestId(), product->ProductId(), 1, quote));
        ++placed;
        room.StepUntil([&] { return !refusal.empty() || host.Store->OrdersAuthority()->Orders().size() == placed; }, 5.0);
        EXPECT_EQ(host.Store->OrdersAuthority()->Orders().size(), placed)
            << product->ProductId() << " at " << quote << " was refused: " << refusal;
        placed = host.Store->OrdersAuthority()->Orders().size();
        refusal.clear();
    }
    return changed;
}

TEST(OrdersQuotesRoomTest, TheBusinessTreesDiscountIsQuotedAsTheHostChargesIt) {
    StoreRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    // A store whose first procurement node is bought.
    auto* business = host.Store->BusinessGrowth()->Authority();
    ASSERT_NE(business, nullptr);
    ASSERT_TRUE(business->Rules().Enabled());
    auto state = business->Capture();
    for (const char* id : {"tree.root", "tree.procurement.1"}) {
        const auto* row = business->Rules().Project(id);
        ASSERT_NE(row, nullptr) << id;
        state.Projects.push_back({id, row->PriceCents, 0, 0, 0, {}, true});
        state.TotalProjectInvestmentCents += row->PriceCents;
    }
    business->RestoreBeforeActivation(Features::BusinessGrowth::Shared::BusinessGrowthSave{state}, 0, 0);
    room.StartHost();
    room.Join(guest);
    room.GrantSelling("guest1");
    ASSERT_TRUE(room.StepUntil([&] { return room.Settled() && guest.Store->BusinessGrowth()->Replica()->IsReady(); }));
    EXPECT_LT(business->QuotePurchase(10'000), 10'000) << "the node discounts purchases";
    EXPECT_GT(OrderEveryProductAtThePageQuote(room, guest), 0);
}

TEST(OrdersQuotesRoomTest, APurchasePriceEventIsQuotedAsTheHostChargesIt) {
    if (!Features::Social::Gm::BuildAllowsDevelopmentActions()) {
        GTEST_SKIP() << "events are started by hand only in builds with development actions";
    }
    StoreRoom room;
    auto& host = room.AddHost();
    auto& guest = room.AddGuest("guest1");
    room.StartHost();
    room.Join(guest);
    room.GrantSelling("guest1");
    room.PriceAndOpen(host);
    ASSERT_TRUE(room.StepUntil([&] { return guest.Store->Replica()->Phase() == StoreDayPhase::Open; }));
    const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
        Events::StartSpecialEventRequest{StoreRoom::NewRequestId(), "special.price-surge"});
    ASSERT_TRUE(room.StepUntil([&] {
        const auto event = guest.Store->SpecialEvents().Replica()->Capture();
        if (event.Phase == Events::SpecialEventPhase::Active && event.EventId == "special.price-surge") {
            return room.Settled();
        }
        (void)host.Composition->Client()->TrySubmitIntent(
            Pellowick::Client::Entry::ClientIntent{Events::SpecialEventWire::Start, 1, payload});
        return false;
    }));
    EXPECT_GT(OrderEveryProductAtThePageQuote(room, guest), 0) << "the event lists products at its price";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
