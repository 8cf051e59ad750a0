// Snapshot section 450, save section 102 and the restore before activation.

#include <gtest/gtest.h>

#include "features/orders/server/testing/orders_room_for_tests.hpp"
#include "content/persistence/sections/save_section_registry.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server::Testing {
namespace {

using Shared::OrdersJson::TryRead;
using Shared::OrdersJson::Write;

// Builds an order that passes the import unchanged. Ids and request ids follow the number, so
// orders with different numbers never clash, and with the default counts the order is still
// pending.
Shared::OrderStateDto SavedOrder(std::int64_t number, std::string product = "milk", std::int32_t boxes = 1,
                                 std::int32_t delivered = 0) {
    Shared::OrderStateDto order;
    order.OrderId = "order." + std::to_string(number);
    order.RequestId = "req." + std::to_string(number);
    order.ActorPlayerId = "p1";
    order.ProductId = std::move(product);
    order.BoxCount = boxes;
    order.DeliveredBoxes = delivered;
    // The box sizes must agree with the test rules, or the import refuses the order for its units
    // before the detail under test matters.
    order.UnitsPerBox = order.ProductId == "ice" ? 6 : order.ProductId == "free" ? 4 : 12;
    order.TotalCostCents = 300;
    return order;
}

// The defaults form a valid header: next number 5 is within revision 10 + 1. They leave room for
// orders 1 to 4; "order.5" is already too high.
Shared::OrdersStoreSaveDto SaveWith(std::vector<Shared::OrderStateDto> orders, std::uint32_t revision = 10,
                                    std::int64_t next = 5) {
    Shared::OrdersStoreSaveDto save;
    save.Revision = revision;
    save.ElapsedMilliseconds = 1234;
    save.NextOrderNumber = next;
    save.Orders = std::move(orders);
    return save;
}

// Restores into a fresh room and returns the error's message, or "no error", so a save accepted by
// mistake shows up as a plain text difference. Catching the base error also covers fleet errors,
// and comparing captures proves that a failed restore changed nothing.
std::string ImportError(const Shared::OrdersStoreSaveDto& save) {
    OrdersRoom room;
    const auto before = room.Orders.Capture();
    try {
        room.Orders.RestoreBeforeActivation(&save);
    } catch (const Foundation::Error& error) {
        EXPECT_EQ(room.Orders.Capture(), before) << "partial restore";
        return error.Message();
    }
    return "no error";
}

TEST(OrdersSaveTest, SnapshotAndSaveRoundTripThroughTheirJson) {
    OrdersRoom room(10000, 100);
    ASSERT_TRUE(room.Place("a", "milk", 2).Accepted());
    ASSERT_TRUE(room.Place("b", "ice", 1).Accepted());
    room.Advance(100);
    // Moves no time, yet hands out the second box: one advance delivers one box, and the order is
    // already due.
    room.Advance(0);

    std::optional<Shared::OrdersSnapshotDto> snapshot;
    ASSERT_TRUE(TryRead(room.Orders.CapturePayload(), snapshot));
    EXPECT_EQ(*snapshot, room.Orders.Capture());
    // Two placements and two delivered boxes make revision 4. Both boxes belong to the first
    // order, so the ice is still waiting.
    EXPECT_EQ(snapshot->Revision, 4u);
    EXPECT_EQ(snapshot->ElapsedMilliseconds, 100);
    EXPECT_EQ(snapshot->NextOrderNumber, 3);
    EXPECT_EQ(snapshot->Orders.size(), 2u);
    EXPECT_EQ(snapshot->Orders[0].DeliveredBoxes, 2);
    room.Server.Snapshots().FreezeRegistrations();
    const auto world = room.Server.Snapshots().Capture("s", 1, 0, 0, "v", "h");
    bool found = false;
    // Finds the section in the server's whole snapshot, which proves that Register added the
    // provider and that its payload passes through unchanged.
    for (const auto& section : world.Sections) {
        found = found || (section && section->TypeId == OrdersWireContract::Snapshot && section->SchemaVersion == 6 &&
                          section->Payload == room.Orders.CapturePayload());
    }
    EXPECT_TRUE(found);

    Persistence::Sections::SaveSectionRegistry registry;
    room.Orders.RegisterSave(registry);
    const auto save = OrdersAuthorityRuntime::ReadSave(2, room.Orders.CaptureSavePayload());
    EXPECT_EQ(save, room.Orders.CaptureSave());
    EXPECT_FALSE(save.Fleet);
    // Without a fleet the text must not mention a truck at all, not even as a null member.
    EXPECT_EQ(room.Orders.CaptureSavePayload().find("truck"), std::string::npos);

    OrdersRoom restored;
    restored.Orders.RestoreBeforeActivation(&save);
    auto expected = room.Orders.Capture();
    // The save carries no cart, so the expected state must have an empty one.
    expected.Cart = {};
    EXPECT_EQ(restored.Orders.Capture(), expected);
    // A new order continues the numbers.
    ASSERT_TRUE(restored.Place("c", "milk", 1).Accepted());
    EXPECT_EQ(restored.Orders.Orders().back().OrderId, "order.3");
}

TEST(OrdersSaveTest, ReadSaveRefusesOtherSchemasAndDamagedPayloads) {
    const auto good = Write(SaveWith({SavedOrder(1)}));
    // Shows that the payload itself is readable, so the first two cases below can fail only
    // because of their schema.
    EXPECT_NO_THROW(OrdersAuthorityRuntime::ReadSave(2, good));
    // After the wrong schemas come payloads that are no complete save object, then each of the
    // four required members missing and then null, a negative revision, and an order without its
    // needed members.
    const std::pair<std::uint16_t, std::string> cases[] = {
        {1, good},
        {3, good},
        {2, ""},
        {2, "{\"revision\":1"},
        {2, "null"},
        {2, "[]"},
        {2, R"({"elapsed":0,"nextOrder":1,"orders":[]})"},
        {2, R"({"revision":0,"nextOrder":1,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":0,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":0,"nextOrder":1})"},
        {2, R"({"revision":null,"elapsed":0,"nextOrder":1,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":null,"nextOrder":1,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":0,"nextOrder":null,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":0,"nextOrder":1,"orders":null})"},
        {2, R"({"revision":-1,"elapsed":0,"nextOrder":1,"orders":[]})"},
        {2, R"({"revision":0,"elapsed":0,"nextOrder":1,"orders":[{"n":"x"}]})"},
    };
    for (const auto& [schema, payload] : cases) {
        SCOPED_TRACE(std::to_string(schema) + " " + payload);
        try {
            OrdersAuthorityRuntime::ReadSave(schema, payload);
            ADD_FAILURE() << "no error";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_EQ(error.ParamName(), "save");
            // Only asks for some message, so the reader's wording can change without breaking the
            // test.
            EXPECT_FALSE(error.Message().empty());
        }
    }
}

TEST(OrdersSaveTest, InvalidSavesFailToImportWithTheirMessagesAndChangeNothing) {
    const std::string header = "Orders save header is invalid.";
    const std::string invalid = "Orders save contains an invalid order.";
    // Changes a single valid order, number 1 with one undelivered box, so a refusal can come only
    // from the changed field.
    const auto with = [](auto change) {
        auto order = SavedOrder(1);
        change(order);
        return SaveWith({order});
    };
    std::vector<Shared::OrderStateDto> tooMany;
    for (int i = 1; i <= 65; ++i) {
        // Each order is fully delivered, so the pending limit cannot be what refuses the save.
        tooMany.push_back(SavedOrder(i, "milk", 1, 1));
    }
    std::vector<Shared::OrderStateDto> pending17;
    for (int i = 1; i <= 17; ++i) {
        // All undelivered and one more than the 16 that the edge test below accepts.
        pending17.push_back(SavedOrder(i));
    }
    auto negativeClock = SaveWith({});
    negativeClock.ElapsedMilliseconds = -1;
    struct Case {
        const char* Name;
        Shared::OrdersStoreSaveDto Save;
        std::string Message;
    };
    // The other values of each case stay valid so that the intended check answers. For 65 orders,
    // next number 66 fits revision 100; at revision 3 the limit is 4, so 5 fails; "order.5" fails
    // because the next number is 5 too.
    const Case cases[] = {
        {"65 orders", SaveWith(tooMany, 100, 66), header},
        {"negative clock", negativeClock, header},
        {"next order 0", SaveWith({}, 0, 0), header},
        {"next order above revision + 1", SaveWith({}, 3, 5), header},
        {"blank order id", with([](auto& o) { o.OrderId = ""; }), invalid},
        {"blank request id", with([](auto& o) { o.RequestId = " "; }), invalid},
        {"blank actor", with([](auto& o) { o.ActorPlayerId = ""; }), invalid},
        {"unknown product", with([](auto& o) { o.ProductId = "bread"; }), invalid},
        {"missing product", with([](auto& o) { o.ProductId = ""; }), invalid},
        {"other units per box", with([](auto& o) { o.UnitsPerBox = 11; }), invalid},
        {"no boxes", with([](auto& o) { o.BoxCount = 0; }), invalid},
        {"nine boxes", with([](auto& o) { o.BoxCount = 9; }), invalid},
        {"delivered above count", with([](auto& o) { o.DeliveredBoxes = 2; }), invalid},
        {"negative delivered", with([](auto& o) { o.DeliveredBoxes = -1; }), invalid},
        {"saving without original", with([](auto& o) { o.CouponSavingCents = 1; }), invalid},
        {"negative due", with([](auto& o) { o.DueMilliseconds = -1; }), invalid},
        {"negative tip", with([](auto& o) { o.TipCents = -1; }), invalid},
        {"leading zero", with([](auto& o) { o.OrderId = "order.01"; }), invalid},
        {"order 0", with([](auto& o) { o.OrderId = "order.0"; }), invalid},
        {"signed number", with([](auto& o) { o.OrderId = "order.+1"; }), invalid},
        {"number not below next", with([](auto& o) { o.OrderId = "order.5"; }), invalid},
        {"other prefix", with([](auto& o) { o.OrderId = "box.1"; }), invalid},
        {"repeated id", SaveWith({SavedOrder(1), SavedOrder(1)}), invalid},
        {"repeated request", SaveWith({SavedOrder(1), [] {
                                           // A different order id with the first order's request
                                           // id and the same player, so only the check for
                                           // repeated requests can refuse it.
                                           auto o = SavedOrder(2);
                                           o.RequestId = "req.1";
                                           return o;
                                       }()}),
         invalid},
        {"17 pending", SaveWith(pending17, 20, 18), "Orders save exceeds pending order capacity."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ImportError(c.Save), c.Message);
    }
}

TEST(OrdersSaveTest, AcceptedSavesAtTheirEdges) {
    std::vector<Shared::OrderStateDto> full;
    for (int i = 1; i <= 64; ++i) {
        // Reaches several limits at once: 64 orders of 8 boxes, of which the first 16 are pending
        // and the other 48 complete.
        full.push_back(SavedOrder(i, "milk", 8, i <= 16 ? 0 : 8));
    }
    auto sideTable = SavedOrder(1, "product.side_table");
    // The rule added below says 2 units per box; 1 is accepted because the side table is among the
    // repacked products.
    sideTable.UnitsPerBox = 1;
    auto discounted = SavedOrder(2);
    // The amounts add up: 400 less savings of 60 and 40 leaves the 300 that SavedOrder sets as the
    // total.
    discounted.OriginalCostCents = 400;
    discounted.PermanentSavingCents = 60;
    discounted.CouponSavingCents = 40;
    // In the full save the next number 65 is exactly revision 64 + 1, and the empty one has the
    // lowest valid pair, 0 and 1. The highest 32-bit revision shows that adding 1 does not wrap to
    // 0.
    const std::vector<Shared::OrdersStoreSaveDto> saves = {
        SaveWith(full, 64, 65), SaveWith({sideTable, discounted}), SaveWith({}, 0, 1), SaveWith({}, 4294967295u, 7)};
    for (const auto& save : saves) {
        std::vector<Shared::OrderProductRule> rules = TestRules();
        rules.emplace_back("product.side_table", 2, 10);
        OrdersRoom room(0, 0, std::nullopt, nullptr, rules);
        room.Orders.RestoreBeforeActivation(&save);
        EXPECT_EQ(room.Orders.CaptureSave().Orders, save.Orders);
        EXPECT_EQ(room.Orders.Revision(), save.Revision);
        EXPECT_EQ(room.Orders.ElapsedMilliseconds(), 1234);
    }
}

TEST(OrdersSaveTest, RestoreHandsTheFleetOnAndNeedsAnUnusedInactiveAuthority) {
    Shared::DeliveryTruckState legacy;
    legacy.Phase = Shared::DeliveryTruckPhase::Arriving;
    legacy.ShipmentId = "order.1";
    legacy.Clock = 77;
    auto save = SaveWith({SavedOrder(1)});
    // Only the older truck record is set, so the restore has to convert it into a fleet of one
    // truck carrying "order.1".
    save.Truck = legacy;

    OrdersRoom room;
    std::optional<Shared::DeliveryFleetState> received;
    room.Orders.RestoreTruck = [&](const Shared::DeliveryFleetState& fleet) { received = fleet; };
    room.Orders.RestoreBeforeActivation(&save);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->Clock, 77);
    ASSERT_EQ(received->Trucks.size(), 1u);
    EXPECT_EQ(received->Trucks[0].Shipments, std::vector<std::string>{"order.1"});

    Shared::DeliveryFleetState fleet;
    fleet.NextId = 3;
    save.Fleet = fleet;
    // The older truck is still in the save, so this shows that the fleet takes precedence. A
    // second restore is allowed because restoring does not advance the command processor.
    room.Orders.RestoreBeforeActivation(&save);
    EXPECT_EQ(received, fleet);
    room.Orders.CaptureTruck = [&] { return fleet; };
    EXPECT_EQ(OrdersAuthorityRuntime::ReadSave(2, room.Orders.CaptureSavePayload()).Fleet, fleet);

    // Refused while the fleet is decoded, hence a message that differs from the import's own.
    save.Fleet->NextId = 0;
    EXPECT_EQ(ImportError(save), "Invalid delivery fleet");
    EXPECT_THROW(room.Orders.RestoreBeforeActivation(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(room.Orders.ValidateSavedState(nullptr), Foundation::ArgumentNullError);

    const auto good = SaveWith({SavedOrder(1)});
    // The save is valid; the restore below is refused only because the processor's revision is no
    // longer 0.
    ASSERT_TRUE(room.Place("a", "milk", 1).Accepted());  // the processor has moved on
    try {
        room.Orders.RestoreBeforeActivation(&good);
        ADD_FAILURE() << "no error";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Order restore requires an inactive, unused authority.");
    }
    // Never registered, so it has no server: restoring is refused, while validating the same save
    // works.
    OrdersAuthorityRuntime unregistered(TestRules(), &room.Economy,
                                        [](const Shared::OrderStateDto&, std::int32_t) {
                                            return AuthorityCommandPlan::AcceptNoChange();
                                        },
                                        0);
    EXPECT_THROW(unregistered.RestoreBeforeActivation(&good), Foundation::InvalidOperationError);
    EXPECT_NO_THROW(unregistered.ValidateSavedState(&good));
    // This save still holds the fleet with next id 0, whose error is an InvalidOperationError and
    // not the ArgumentError of the order checks.
    EXPECT_THROW(unregistered.ValidateSavedState(&save), Foundation::InvalidOperationError);
}

TEST(OrdersSaveTest, TheConstructorLoadsASave) {
    // Loads without Register or the unused-authority check. The second order has 3 of 3 boxes
    // delivered, so only the first is pending below.
    OrdersRoom room(0, 0, SaveWith({SavedOrder(1), SavedOrder(2, "ice", 3, 3)}));
    EXPECT_EQ(room.Orders.Orders().size(), 2u);
    EXPECT_EQ(room.Orders.NextOrderNumber(), 5);
    EXPECT_EQ(room.Orders.CapturePendingOrders(), std::vector<Shared::OrderStateDto>{SavedOrder(1)});
    try {
        // Revision 0 allows a next number of 1 at most, so 2 makes the constructor itself throw.
        OrdersRoom broken(0, 0, SaveWith({}, 0, 2));
        ADD_FAILURE() << "no error";
    } catch (const Foundation::ArgumentError& error) {
        EXPECT_EQ(error.ParamName(), "save");
        EXPECT_STREQ(error.what(), "Orders save header is invalid.");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Server::Testing
