// Automatic purchasing through the real command processor: unlocking, configuration, interval runs with their
// choice of product and box count, publication, saves and what a dropped run does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/orders/server/auto_purchase_authority.hpp"
#include "features/orders/server/testing/orders_room_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

using Shared::AutoPurchaseAction;
using Shared::AutoPurchaseRequest;
using Shared::AutoPurchaseState;
using Shared::AutoPurchaseStatus;
using Shared::AutoPurchaseWire;

// Short enough to read easily: half of it, 500, is not due, and one step of it is.
constexpr std::int32_t Interval = 1000;

// The store as automatic purchasing sees it: shelves set by the test, incoming units from the pending orders.
struct Shelf {
    std::int32_t Units = 0;
    std::int32_t Capacity = 24;
    bool CanOrder = true;
};

// Runs the authority inside an orders room with one shared command processor. Tests change the
// public fields between runs, and World() reads them anew whenever the authority asks for its
// figures.
class AutoPurchaseTest : public ::testing::Test {
protected:
    // The authority registers before the room is activated, and the request digits are replaced by
    // a counter so that order ids are predictable. Player p2 is the one without the management
    // right; level 5 is required and the default reserve is 1000 cents.
    void SetUp() override {
        Auto = std::make_unique<AutoPurchaseAuthority>(
            Room.Orders, [this] { return World(); }, [this](std::string_view player) { return player != "p2"; },
            [] { return std::string("p1"); }, 5, 1000, Interval, 8);
        Auto->NewRequestDigits = [this] { return std::to_string(++_requests); };
        Auto->Warning = [this](std::string_view line) { Log.emplace_back(line); };
        Auto->Register(Room.Server);
        Room.Activate();
    }

    // Orders placed earlier in a test feed back into the next run as incoming units and boxes.
    // Shelf units stay as the test set them, since no delivery changes them.
    Shared::AutoPurchaseWorldState World() const {
        Shared::AutoPurchaseWorldState world;
        world.Day = Day;
        world.StoreLevel = Level;
        world.FreeSlots = FreeSlots;
        world.BalanceCents = Room.Cash();
        world.RunningPhase = Running;
        for (const auto& [id, shelf] : Shelves) {
            Shared::AutoPurchaseStock stock;
            stock.ProductId = id;
            stock.ShelfUnits = shelf.Units;
            stock.Capacity = shelf.Capacity;
            // Milk comes 12 to a box and every other product 6, which makes rounding differ
            // between the two.
            stock.UnitsPerBox = id == "milk" ? 12 : 6;
            stock.BoxCostCents = 300;
            stock.CanOrder = shelf.CanOrder;
            for (const auto& order : Room.Orders.CapturePendingOrders()) {
                if (order.ProductId == id) {
                    // Counts only the boxes still to come, so delivered ones are not counted as
                    // incoming.
                    stock.IncomingUnits += std::int64_t{order.BoxCount - order.DeliveredBoxes} * order.UnitsPerBox;
                }
            }
            stock.TotalUnits = stock.ShelfUnits + stock.BoxUnits + stock.IncomingUnits;
            world.Products.push_back(stock);
        }
        // FreeSlots is not lowered by these boxes; the authority subtracts them itself. Tests that
        // want room for one more box therefore raise FreeSlots with each order.
        for (const auto& order : Room.Orders.CapturePendingOrders()) {
            world.IncomingBoxes += order.BoxCount - order.DeliveredBoxes;
        }
        return world;
    }

    // Goes through the JSON text and the command processor, so the handler and the payload reading
    // are covered along with Configure.
    AuthorityCommandOutcome Send(const AutoPurchaseRequest& request, const std::string& player = "p1") {
        return Room.SendCommand(AutoPurchaseWire::Command, Shared::OrdersJson::Write(request), player,
                                AutoPurchaseWire::Schema);
    }
    // Uses the current settings revision, so a refusal in a test comes from the values and not
    // from a stale form. Both the switch and the reserve are replaced on each call.
    AuthorityCommandOutcome Store(bool enabled, std::int64_t reserve) {
        AutoPurchaseRequest request;
        request.Action = AutoPurchaseAction::ConfigureStore;
        request.SettingsRevision = Auto->Capture().SettingsRevision;
        request.Enabled = enabled;
        request.ReserveCents = reserve;
        return Send(request);
    }
    AuthorityCommandOutcome Product(const std::string& product, std::int32_t lower, std::int32_t target,
                                    bool enabled = true) {
        AutoPurchaseRequest request;
        request.Action = AutoPurchaseAction::ConfigureProduct;
        request.SettingsRevision = Auto->Capture().SettingsRevision;
        request.ProductId = product;
        request.Lower = lower;
        request.Target = target;
        request.Enabled = enabled;
        return Send(request);
    }
    // Unlocks (committing the plan as the coupon exchange would) and switches on with `reserve`.
    void UnlockAndEnable(std::int64_t reserve = 0) {
        auto unlock = Auto->Unlock("p1");
        ASSERT_TRUE(unlock.Accepted()) << unlock.Detail();
        Room.Server.Commands().EnqueueSystemPlan("test.unlock", unlock);
        ASSERT_EQ(Room.Tick().Commits.size(), 1u);
        ASSERT_TRUE(Store(true, reserve).Accepted());
    }
    // One interval of simulation time in one tick; the orders it placed.
    std::vector<Shared::OrderStateDto> Run() {
        const auto before = Room.Orders.Orders().size();
        Auto->Tick(Interval);
        LastRun = Room.Tick();
        return {Room.Orders.Orders().begin() + static_cast<std::ptrdiff_t>(before), Room.Orders.Orders().end()};
    }
    // For commands that passed through the processor. Plans obtained directly, such as from
    // Unlock, are checked through Detail() instead.
    static void ExpectRefused(const AuthorityCommandOutcome& outcome, const std::string& reason) {
        EXPECT_FALSE(outcome.Accepted());
        EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::Conflict);
        EXPECT_EQ(outcome.Result.Reason, reason);
    }

    OrdersRoom Room{100000, 600000};
    std::unique_ptr<AutoPurchaseAuthority> Auto;
    // Both shelves start empty with a capacity of 24. The map is ordered by id, so the world lists
    // ice before milk.
    std::map<std::string, Shelf> Shelves{{"milk", {}}, {"ice", {}}};
    std::int32_t Day = 1;
    std::int32_t Level = 5;
    std::int32_t FreeSlots = 20;
    bool Running = true;
    AuthorityCommandOutcome LastRun;
    std::vector<std::string> Log;

private:
    int _requests = 0;
};

// Each refusal is provoked with the earlier conditions met: p2 fails on the right alone, p1 at
// level 4 on the level, and the last call on the service being unlocked already.
TEST_F(AutoPurchaseTest, UnlockingNeedsTheRightTheLevelAndALockedService) {
    EXPECT_EQ(Auto->Unlock("p2").Detail(), "需要经营管理权限");
    Level = 4;
    EXPECT_EQ(Auto->Unlock("p1").Detail(), "店铺 Lv.5 开放");
    Level = 5;
    // Settings cannot be changed before the unlock, not even by a player with the management
    // right.
    ExpectRefused(Store(true, 0), "请先解锁自动采购");
    UnlockAndEnable();
    const auto state = Auto->Capture();
    EXPECT_TRUE(state.Unlocked);
    EXPECT_TRUE(state.Enabled);
    // The unlock and the switch each raise both revisions by one, from 0 to 2.
    EXPECT_EQ(state.SettingsRevision, 2u);
    EXPECT_EQ(state.Revision, 2u);
    EXPECT_EQ(Auto->Unlock("p1").Detail(), "自动采购已解锁");
}

// The default target works out here as the capacity plus one box: 24 + 12 = 36 for milk and 24 + 6
// = 30 for ice.
TEST_F(AutoPurchaseTest, SwitchingOnDiscoversOrderableProductsWithDefaultBounds) {
    Shelves["bread"] = {0, 0, true};    // no shelf space
    Shelves["cake"] = {0, 10, false};  // no licence
    UnlockAndEnable();
    const auto state = Auto->Capture();
    ASSERT_EQ(state.Products.size(), 2u);
    EXPECT_EQ(state.Products[0].ProductId, "ice");  // ordinal order
    EXPECT_EQ(state.Products[1].ProductId, "milk");
    EXPECT_EQ(state.Products[1].Lower, 24);  // capacity 24, 12 a box
    EXPECT_EQ(state.Products[1].Target, 36);
    EXPECT_EQ(state.Products[0].Target, 30);
    EXPECT_TRUE(state.Products[1].Enabled);
    // Both shelves are empty, yet the status says Stocked, because no run has looked at them yet.
    EXPECT_EQ(state.Status, AutoPurchaseStatus::Stocked);
}

TEST_F(AutoPurchaseTest, ConfigurationRefusals) {
    UnlockAndEnable();
    // Revision 1 was current after the unlock, but switching on made it 2, so this request arrives
    // too late.
    auto stale = AutoPurchaseRequest{AutoPurchaseAction::ConfigureStore, 1, true, 0, "", 0, 0};
    ExpectRefused(Send(stale), "采购设置已更新，请重试");
    ExpectRefused(Send(AutoPurchaseRequest{AutoPurchaseAction::ConfigureStore, 2, true, 0, "", 0, 0}, "p2"),
                  "需要经营管理权限");
    ExpectRefused(Store(true, -1), "保留资金无效");
    ExpectRefused(Store(true, AutoPurchaseWire::MaximumReserveCents + 1), "保留资金无效");
    // The three requests break one bound each: a lower bound below 1, a target above the maximum
    // number of units, and a target below the lower bound.
    ExpectRefused(Product("milk", 0, 36), "请设置有效的补货下限和目标");
    ExpectRefused(Product("milk", 10, 100000), "请设置有效的补货下限和目标");
    ExpectRefused(Product("milk", 10, 9), "请设置有效的补货下限和目标");
    // Bread is not in the world at all, while milk below is known and already has settings but may
    // no longer be ordered. Both lead to the same answer.
    ExpectRefused(Product("bread", 1, 2), "请先取得许可并设置货架标签");
    Shelves["milk"].CanOrder = false;
    ExpectRefused(Product("milk", 1, 2), "请先取得许可并设置货架标签");
    // The revision is current, so the request gets as far as the switch and falls into its default
    // branch.
    ExpectRefused(Send(AutoPurchaseRequest{static_cast<AutoPurchaseAction>(7), 2, true, 0, "", 0, 0}), "采购设置无效");
    // Broken text fails while reading. The text "null" can be read but holds no request, so it is
    // refused one step later with the other message.
    ExpectRefused(Room.SendCommand(AutoPurchaseWire::Command, "{oops", "p1", AutoPurchaseWire::Schema), "采购设置无效");
    ExpectRefused(Room.SendCommand(AutoPurchaseWire::Command, "null", "p1", AutoPurchaseWire::Schema),
                  "采购设置已更新，请重试");
    // None of the refusals moved the settings revision, which is also why the literal 2 above
    // stays current throughout the test.
    EXPECT_EQ(Auto->Capture().SettingsRevision, 2u);
}

TEST_F(AutoPurchaseTest, ProductSettingsAndTheirReset) {
    UnlockAndEnable();
    ASSERT_TRUE(Product("milk", 5, 50, false).Accepted());
    // Capture returns a temporary, so the settings are copied out of it within the same statement;
    // a kept pointer would dangle.
    auto milk = *Auto->Capture().Find("milk");
    EXPECT_EQ(milk.Lower, 5);
    EXPECT_EQ(milk.Target, 50);
    EXPECT_FALSE(milk.Enabled);
    // Lower and Target are left at their defaults in the request, since a reset takes its bounds
    // from the stock figures and does not read them.
    AutoPurchaseRequest reset;
    reset.Action = AutoPurchaseAction::ResetProduct;
    reset.SettingsRevision = Auto->Capture().SettingsRevision;
    reset.ProductId = "milk";
    ASSERT_TRUE(Send(reset).Accepted());
    milk = *Auto->Capture().Find("milk");
    EXPECT_EQ(milk.Lower, 24);
    EXPECT_EQ(milk.Target, 36);
    EXPECT_FALSE(milk.Enabled);  // a reset keeps the switch
}

// Each case gets its own room and authority, so cash, orders and counters start afresh.
TEST_F(AutoPurchaseTest, ARunBuysTheBoxesToReachTheTargetWithinRoomAndMoney) {
    struct Case {
        std::int32_t FreeSlots;
        std::int64_t Reserve;
        std::int32_t Boxes;
    };
    // 20 units in all, target 36, 12 a box at 300 cents: 2 boxes; a room of 1 gives 1; money above the reserve
    // for 1 box gives 1.
    for (const auto& c : {Case{20, 0, 2}, Case{1, 0, 1}, Case{20, 100000 - 500, 1}}) {
        SCOPED_TRACE(c.Boxes);
        OrdersRoom room(100000, 600000);
        Shelf milk{20, 24, true};
        AutoPurchaseAuthority authority(
            room.Orders,
            [&] {
                Shared::AutoPurchaseWorldState world;
                world.Day = 1;
                world.StoreLevel = 5;
                world.FreeSlots = c.FreeSlots;
                world.BalanceCents = room.Cash();
                world.RunningPhase = true;
                world.Products.push_back({"milk", milk.Units, milk.Capacity, 12, milk.Units, 300, 0, 0, true});
                return world;
            },
            [](std::string_view) { return true; }, [] { return std::string("p1"); }, 1, 0, Interval, 1);
        authority.Register(room.Server);
        room.Activate();
        room.Server.Commands().EnqueueSystemPlan("test.unlock", authority.Unlock("p1"));
        room.Tick();
        // Only the unlock has committed so far, so the expected settings revision is 1.
        ASSERT_TRUE(room.SendCommand(AutoPurchaseWire::Command,
                                     Shared::OrdersJson::Write(AutoPurchaseRequest{AutoPurchaseAction::ConfigureStore,
                                                                                   1, true, c.Reserve, "", 0, 0}),
                                     "p1", AutoPurchaseWire::Schema)
                        .Accepted());
        authority.Tick(Interval);
        room.Tick();
        ASSERT_EQ(room.Orders.Orders().size(), 1u);
        const auto& order = room.Orders.Orders()[0];
        EXPECT_EQ(order.BoxCount, c.Boxes);
        EXPECT_TRUE(order.Automatic);
        EXPECT_EQ(order.ActorPlayerId, "p1");
        EXPECT_EQ(order.RequestId.substr(0, 5), "auto.");
        // Five characters for "auto." and 32 hexadecimal digits, since the default digit source is
        // in use here.
        EXPECT_EQ(order.RequestId.size(), 37u);
        // In the third case 100000 - 300 = 99700 is left, above the reserve of 99500.
        EXPECT_GE(room.Cash(), c.Reserve);
        const auto state = authority.Capture();
        EXPECT_EQ(state.Status, AutoPurchaseStatus::Purchasing);
        EXPECT_EQ(state.Boxes, c.Boxes);
        EXPECT_EQ(state.CostCents, 300 * c.Boxes);
        // The first automatic order takes serial 1, and the product remembers it as its latest
        // purchase.
        EXPECT_EQ(state.Serial, 1);
        EXPECT_EQ(state.Find("milk")->LastPurchase, 1);
    }
}

// Milk needs 96 units, which is 8 boxes for 2400 cents, but 900 cents lie above the reserve. The
// count falls to 3, which costs exactly 900. Cash then equals the reserve and later runs can buy
// nothing.
TEST_F(AutoPurchaseTest, OneOrderAnIntervalUntilTheTargetAndNeverBeyondTheReserve) {
    // 30 is the default target of ice, so it is no candidate and milk is bought alone.
    Shelves["ice"].Units = 30;  // stocked
    Shelves["milk"].Units = 0;
    UnlockAndEnable(100000 - 3 * 300);  // three boxes above the reserve
    ASSERT_TRUE(Product("milk", 12, 96).Accepted());
    // Half an interval is kept, not lost. The first Run adds a whole one, and the sum is capped at
    // one interval, so exactly one run follows.
    Auto->Tick(Interval / 2);
    EXPECT_TRUE(Room.Tick().Commits.empty());  // not due yet

    std::vector<std::int32_t> bought;
    for (int run = 0; run < 4; ++run) {
        const auto orders = Run();
        ASSERT_LE(orders.size(), 1u);
        if (!orders.empty()) {
            bought.push_back(orders[0].BoxCount);
            ASSERT_EQ(LastRun.Commits.size(), 1u);
            const auto types = EventTypes(LastRun.Commits[0]);
            // Change puts the events of the order in front of its own, so clients see the order
            // before the purchasing state that counts it.
            EXPECT_EQ(types.back(), AutoPurchaseWire::Event);  // after the payment and the order
            EXPECT_EQ(types[types.size() - 2], OrdersWireContract::CommitEvent);
        }
        EXPECT_GE(Room.Cash(), 100000 - 3 * 300);
    }
    EXPECT_EQ(bought, std::vector<std::int32_t>{3});  // at most 8 a run, then the money above the reserve ran out
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::WaitingFunds);
    // 36 of 96 units are on order, so the refill stays open and would go on once there is money.
    EXPECT_TRUE(Auto->Capture().Find("milk")->Refilling);
}

TEST_F(AutoPurchaseTest, AProductIsBoughtOnlyOnceBelowItsLowerBoundAndThenUpToItsTarget) {
    Shelves["ice"].Units = 30;
    Shelves["milk"].Units = 20;  // between lower 12 and target 36
    UnlockAndEnable();
    // Set before the first run on purpose: under the default lower bound of 24, a stock of 20
    // would have started a refill at once.
    ASSERT_TRUE(Product("milk", 12, 36).Accepted());
    EXPECT_TRUE(Run().empty());
    Shelves["milk"].Units = 11;
    // Keeps the order to one box, although 25 missing units would take 3, so that the refill
    // stretches over several runs.
    FreeSlots = 1;  // one box a run
    auto orders = Run();
    ASSERT_EQ(orders.size(), 1u);  // 11 + 12 = 23, still refilling
    EXPECT_TRUE(Auto->Capture().Find("milk")->Refilling);
    // Two slots less the one incoming box leave room for one again. The next step to 3 slots works
    // the same way with two boxes on the way.
    FreeSlots = 2;  // one box is on the way
    orders = Run();
    ASSERT_EQ(orders.size(), 1u);  // 23 + 12 = 35 < 36, above the lower bound but still refilling
    FreeSlots = 3;
    orders = Run();
    ASSERT_EQ(orders.size(), 1u);  // 47: the target is reached
    EXPECT_FALSE(Auto->Capture().Find("milk")->Refilling);
    // With plenty of room again, only the reached target, 47 against 36, can explain that nothing
    // is bought.
    FreeSlots = 20;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::Stocked);
}

// Run one serves milk and run two ice. In run three both have been served, so a new cycle begins
// and the empty milk shelf wins again; run four takes ice, the only one not served in that cycle.
// One box a time is not enough to reach either target.
TEST_F(AutoPurchaseTest, ProductsBelowTheirBoundsAreBoughtInTurns) {
    Shelves["ice"].Units = 6;
    Shelves["milk"].Units = 0;
    UnlockAndEnable();
    FreeSlots = 1;
    std::vector<std::string> products;
    for (int run = 0; run < 4; ++run) {
        FreeSlots = 1 + run;  // the boxes on the way take their room
        const auto orders = Run();
        ASSERT_EQ(orders.size(), 1u);
        products.push_back(orders[0].ProductId);
    }
    // milk's shelf is empty, so it comes first; then ice, which was not served yet; then in turns.
    EXPECT_EQ(products, (std::vector<std::string>{"milk", "ice", "milk", "ice"}));
}

// Walks through the statuses in one session, with each step changing one condition. Milk and ice
// stay below their bounds, so once the store is running it is storage or money that stops the
// purchase.
TEST_F(AutoPurchaseTest, StatusesOfRunsThatBuyNothing) {
    // Matches the day of a new state. With any other day the first run would publish the change of
    // day even though the service is locked.
    Day = 0;
    Shelves["milk"].Units = 0;
    EXPECT_TRUE(Run().empty());
    EXPECT_TRUE(LastRun.Commits.empty());  // locked and unchanged: nothing is published
    UnlockAndEnable();
    Running = false;
    Run();
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::WaitingPhase);
    EXPECT_EQ(LastRun.Commits.size(), 1u);
    Run();
    EXPECT_TRUE(LastRun.Commits.empty());  // nothing changed
    Running = true;
    // Room is 0 and below 1, so storage is reported before any money is looked at.
    FreeSlots = 0;
    Run();
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::WaitingStorage);
    FreeSlots = 20;
    // The reserve equals the whole cash, which leaves 0 to spend.
    ASSERT_TRUE(Store(true, 100000).Accepted());
    Run();
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::WaitingFunds);
    // Configure sets the Disabled status itself; the run that follows has to leave it so.
    ASSERT_TRUE(Store(false, 0).Accepted());
    Run();
    EXPECT_EQ(Auto->Capture().Status, AutoPurchaseStatus::Disabled);
    EXPECT_TRUE(Room.Orders.Orders().empty());
}

// The first run buys 36 / 12 = 3 boxes of milk, as ice already stands at its target of 30.
TEST_F(AutoPurchaseTest, ANewDayRestartsTheDayCounters) {
    Shelves["milk"].Units = 0;
    Shelves["ice"].Units = 30;
    UnlockAndEnable();
    ASSERT_EQ(Run().size(), 1u);
    EXPECT_EQ(Auto->Capture().Boxes, 3);
    Day = 2;
    // Full shelves keep the second run from buying, so the zeros below come from the change of day
    // alone. The run still commits, because the day and counters differ.
    Shelves["milk"].Units = 100;
    Shelves["ice"].Units = 100;
    Run();
    EXPECT_EQ(Auto->Capture().Day, 2);
    EXPECT_EQ(Auto->Capture().Boxes, 0);
    EXPECT_EQ(Auto->Capture().CostCents, 0);
}

// The two quote functions give different prices for the same purchase, so the total shows which
// one was used: 3 boxes cost 900, the lasting discount makes that 810, and the halved price would
// have been 450.
TEST_F(AutoPurchaseTest, AutomaticOrdersPayLastingDiscountsOnlyAndLeaveOneTimeDiscountsAlone) {
    int discountPlans = 0;
    Room.Orders.QuotePermanentPurchase = [](std::int64_t market) { return market * 9 / 10; };
    Room.Orders.QuotePurchase = [](std::int64_t market) { return market / 2; };  // a coupon on top
    Room.Orders.PlanPurchaseDiscount = [&](std::int64_t) {
        ++discountPlans;
        return AuthorityCommandPlan::AcceptNoChange();
    };
    Shelves["milk"].Units = 0;
    Shelves["ice"].Units = 30;
    UnlockAndEnable();
    const auto cash = Room.Cash();
    const auto orders = Run();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].BoxCount, 3);
    EXPECT_EQ(orders[0].OriginalCostCents, 900);
    EXPECT_EQ(orders[0].TotalCostCents, 810);
    EXPECT_EQ(orders[0].PermanentSavingCents, 90);
    EXPECT_EQ(orders[0].CouponSavingCents, 0);
    EXPECT_EQ(Room.Cash(), cash - 810);
    // The day counter adds up the price paid, not the list price.
    EXPECT_EQ(Auto->Capture().CostCents, 810);
    EXPECT_EQ(discountPlans, 0);
    ASSERT_TRUE(Room.Place("player", "milk", 1).Accepted());  // a player's order still takes the coupon
    EXPECT_EQ(discountPlans, 1);
    // One box at 300 halved gives 150, so the player's order went through the other quote, and the
    // discount plan was asked for exactly once.
    EXPECT_EQ(Room.Orders.Orders().back().TotalCostCents, 150);
}

// Only Auto->Tick is called at first, so the run stays in the queue while something else changes
// the orders.
TEST_F(AutoPurchaseTest, ARunOvertakenByAnotherChangeIsDroppedLoggedAndRunsAgain) {
    Shelves["milk"].Units = 0;
    Shelves["ice"].Units = 30;
    UnlockAndEnable();
    Auto->Tick(Interval);
    ASSERT_TRUE(Auto->Pending());
    const Shared::PlaceOrderRequest other{"other", "ice", 1, std::nullopt};
    // Committed directly, past the processor, so that it takes effect before the queued run. The
    // purchasing revision is still the expected one; it is the order's own commit that finds
    // itself out of date.
    Room.Orders.PlanPlace("p1", &other, true).Commit()();  // the orders revision moves under the queued run
    EXPECT_TRUE(Room.Tick().Commits.empty());
    EXPECT_FALSE(Auto->Pending());
    // The order's commit threw before the planned state was installed, so the serial was not used
    // up.
    EXPECT_EQ(Auto->Capture().Serial, 0);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_NE(Log[0].find("Automatic purchase dropped"), std::string::npos);
    // The interval had been restarted when the dropped run was queued, so one more whole interval
    // brings the next attempt, which this time commits.
    ASSERT_EQ(Run().size(), 1u);
    EXPECT_EQ(Auto->Capture().Serial, 1);
}

// Each step advances half an interval, so runs fall due in the second and fourth step. The foreign
// plan is queued first in every step, which must neither stop the clock nor make the run stale.
TEST_F(AutoPurchaseTest, AnotherFeaturesPlanQueuedOnEveryStepHoldsBackNeitherTheIntervalNorTheRun) {
    Shelves["milk"].Units = 0;
    Shelves["ice"].Units = 30;
    UnlockAndEnable();
    int otherCommits = 0;
    std::vector<std::size_t> orders;  // after each step
    for (int step = 0; step < 4; ++step) {
        Room.Server.Commands().EnqueueSystemPlan(
            "other-feature",
            AuthorityCommandPlan::Accept([&] { ++otherCommits; }, {Protocol::DomainEventRecord{950, 1, "{}"}}));
        Auto->Tick(Interval / 2);
        Room.Tick();
        orders.push_back(Room.Orders.Orders().size());
        if (orders.back() == 1) {
            // Milk has 36 units on order by then and is covered, so the second purchase can only
            // be ice.
            Shelves["ice"].Units = 0;  // the next run refills the ice
        }
    }
    EXPECT_EQ(orders, (std::vector<std::size_t>{0, 1, 1, 2}));  // a run every interval
    ASSERT_EQ(Room.Orders.Orders().size(), 2u);
    EXPECT_EQ(Room.Orders.Orders()[0].ProductId, "milk");
    EXPECT_EQ(Room.Orders.Orders()[1].ProductId, "ice");
    EXPECT_TRUE(Room.Orders.Orders()[1].Automatic);
    EXPECT_EQ(Auto->Capture().Serial, 2);
    EXPECT_EQ(otherCommits, 4);
    // An empty log shows that no run was dropped on the way.
    EXPECT_TRUE(Log.empty());
}

// The first part works on an authority without a server, where Restore is allowed at any time; the
// end registers it and shows that an active session forbids it.
TEST_F(AutoPurchaseTest, SavesRoundTripAndRestoreSetsTheStatusFromTheFlags) {
    OrdersRoom room;
    AutoPurchaseAuthority authority(
        room.Orders, [] { return Shared::AutoPurchaseWorldState{}; }, [](std::string_view) { return true; },
        [] { return std::string("p1"); }, 1, 2500, Interval, 1);
    EXPECT_EQ(authority.Capture().ReserveCents, 2500);
    EXPECT_EQ(authority.Capture().Status, AutoPurchaseStatus::Locked);
    Shared::AutoPurchaseSave save;
    save.Settings.Unlocked = true;
    save.Settings.Enabled = true;
    save.Settings.Serial = 4;
    // Saved as Purchasing to show that Restore replaces the stored status instead of taking it
    // over.
    save.Settings.Status = AutoPurchaseStatus::Purchasing;
    save.Settings.Products.push_back({"milk", true, true, 12, 36, 4});
    const auto text = Shared::OrdersJson::Write(save);
    const auto read = AutoPurchaseAuthority::ReadSave(1, text);
    EXPECT_EQ(read, save);
    EXPECT_THROW(AutoPurchaseAuthority::ReadSave(2, text), Foundation::ArgumentError);
    // Valid JSON, but an array where an object is expected.
    EXPECT_THROW(AutoPurchaseAuthority::ReadSave(1, "[]"), Foundation::ArgumentError);
    authority.Restore(&read);
    EXPECT_EQ(authority.Capture().Status, AutoPurchaseStatus::WaitingPhase);
    EXPECT_EQ(authority.Capture().Products, save.Settings.Products);
    save.Settings.Products[0].LastPurchase = 5;  // beyond the serial
    EXPECT_THROW(authority.Restore(&save), Foundation::ArgumentError);
    // The refused save left the earlier settings in place, since they are checked before they are
    // installed.
    EXPECT_EQ(authority.Capture().Products[0].LastPurchase, 4);
    // A missing save means a new game: locked again, with the default reserve of 2500.
    authority.Restore(nullptr);
    EXPECT_FALSE(authority.Capture().Unlocked);
    EXPECT_EQ(authority.Capture().ReserveCents, 2500);

    authority.Register(room.Server);
    room.Activate();
    EXPECT_THROW(authority.Restore(nullptr), Foundation::InvalidOperationError);
}

// Each call puts one figure just below its limit: the level, the reserve, the interval and the
// backlog. The last call uses the lowest accepted level, reserve and backlog and must pass.
TEST(AutoPurchaseRulesTest, InvalidRulesAreRefused) {
    OrdersRoom room;
    const auto world = [] { return Shared::AutoPurchaseWorldState{}; };
    const auto manage = [](std::string_view) { return true; };
    const auto host = [] { return std::string("p1"); };
    EXPECT_THROW(AutoPurchaseAuthority(room.Orders, world, manage, host, 0, 0, 100, 1), Foundation::ArgumentError);
    EXPECT_THROW(AutoPurchaseAuthority(room.Orders, world, manage, host, 1, -1, 100, 1), Foundation::ArgumentError);
    EXPECT_THROW(AutoPurchaseAuthority(room.Orders, world, manage, host, 1, 0, 0, 1), Foundation::ArgumentError);
    EXPECT_THROW(AutoPurchaseAuthority(room.Orders, world, manage, host, 1, 0, 100, 0), Foundation::ArgumentError);
    EXPECT_NO_THROW(AutoPurchaseAuthority(room.Orders, world, manage, host, 1, 0, 100, 1));
}

// Starts from a state that passes and changes a copy of it for every case, so a refusal comes from
// the change made.
TEST(AutoPurchaseWireTest, TheStateCheckAndTheStatusTexts) {
    AutoPurchaseState state;
    state.Unlocked = true;
    state.Serial = 3;
    // Sits on the edge of what is accepted: both bounds are 1 and the last purchase equals the
    // serial. One of the cases below raises that purchase to 4 and must fail.
    state.Products.push_back({"milk", true, false, 1, 1, 3});
    EXPECT_NO_THROW(AutoPurchaseWire::Validate(state));
    const auto broken = [&](auto change) {
        auto copy = state;
        change(copy);
        return copy;
    };
    const std::vector<AutoPurchaseState> invalid = {
        broken([](AutoPurchaseState& s) { s.Unlocked = false, s.Enabled = true; }),
        broken([](AutoPurchaseState& s) { s.ReserveCents = -1; }),
        broken([](AutoPurchaseState& s) { s.ReserveCents = AutoPurchaseWire::MaximumReserveCents + 1; }),
        broken([](AutoPurchaseState& s) { s.Day = -1; }),
        broken([](AutoPurchaseState& s) { s.CostCents = -1; }),
        broken([](AutoPurchaseState& s) { s.Status = static_cast<AutoPurchaseStatus>(7); }),
        broken([](AutoPurchaseState& s) { s.Products[0].ProductId = " "; }),
        broken([](AutoPurchaseState& s) { s.Products[0].ProductId = std::string(101, 'a'); }),
        broken([](AutoPurchaseState& s) { s.Products[0].Lower = 0; }),
        broken([](AutoPurchaseState& s) { s.Products[0].Target = 100000, s.Products[0].Lower = 1; }),
        broken([](AutoPurchaseState& s) { s.Products[0].LastPurchase = 4; }),
        broken([](AutoPurchaseState& s) { s.Products.push_back(s.Products[0]); }),
        broken([](AutoPurchaseState& s) {
            const auto product = s.Products[0];
            s.Products.assign(257, product);
        }),
    };
    for (std::size_t i = 0; i < invalid.size(); ++i) {
        // The index is printed on failure, because the list entries have no names of their own.
        EXPECT_THROW(AutoPurchaseWire::Validate(invalid[i]), Foundation::ArgumentError) << i;
    }
    EXPECT_EQ(AutoPurchaseWire::StatusText(AutoPurchaseStatus::WaitingFunds), "资金不足");
    // A number outside the enum still gives a text instead of an error.
    EXPECT_EQ(AutoPurchaseWire::StatusText(static_cast<AutoPurchaseStatus>(9)), "库存充足");
    EXPECT_EQ(AutoPurchaseWire::Copy(state), state);
    // Pins the names and the order of the JSON fields. Saves, snapshots and events are written by
    // the same function, so a renamed field would show here first.
    EXPECT_EQ(Shared::OrdersJson::Write(state.Products[0]),
              R"({"ProductId":"milk","Enabled":true,"Refilling":false,"Lower":1,"Target":1,"LastPurchase":3})");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
