/*
 * Drives one replica by direct calls and through registry transactions, then compares the captured
 * state and the number of Changed notifications. The builders make numbered orders, snapshots and
 * commits that pass the checks by default, so a test can spoil one detail and expect the message
 * of that one check. Load installs a starting snapshot and resets the counter. Refusal and
 * StageRefusal turn an exception into its message, while ApplyCommit sends several events as one
 * unit. Revisions carry on from the loaded snapshot, so accepted events within a test must be
 * numbered in sequence.
 */
#include "features/orders/client/orders_replica.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
namespace {

using Networking::Protocol::DomainEventRecord;
using Pellowick::Client::Replication::ClientReplicaRegistry;
using Shared::OrderCommitDto;
using Shared::OrdersSnapshotDto;
using Shared::OrderStateDto;
using Shared::OrdersWireContract;
using Shared::SharedOrderCart;
namespace OrdersJson = Shared::OrdersJson;

// The identifiers come from the number alone, so Order(3, 1) is a delivery step of Order(3) and
// not a new order. An order is complete when `delivered` equals `boxes`. Both cost fields follow
// the box count: two boxes give 600 in each, so the figures agree.
OrderStateDto Order(int number, int delivered = 0, int boxes = 2, const std::string& actor = "p1") {
    OrderStateDto order;
    order.OrderId = "order." + std::to_string(number);
    order.RequestId = "req." + std::to_string(number);
    order.ActorPlayerId = actor;
    order.ProductId = "milk";
    order.BoxCount = boxes;
    order.DeliveredBoxes = delivered;
    order.UnitsPerBox = 12;
    order.TotalCostCents = 300 * boxes;
    order.OriginalCostCents = 300 * boxes;
    order.DueMilliseconds = 1000;
    return order;
}

// Revision 7, next order 4: order.2 complete, order.3 pending (none of two boxes delivered).
OrdersSnapshotDto Snapshot() {
    OrdersSnapshotDto snapshot;
    snapshot.Revision = 7;
    snapshot.ElapsedMilliseconds = 500;
    snapshot.NextOrderNumber = 4;
    snapshot.Orders = {Order(2, 2), Order(3)};
    return snapshot;
}

// `pending` pending and `complete` complete orders, numbered from 1 (complete ones first).
OrdersSnapshotDto Full(int pending, int complete) {
    OrdersSnapshotDto snapshot;
    // Full(16, 48) gives orders 1 to 48 two of two boxes, leaves 49 to 64 pending and sets the
    // next number to 65. The revision stays 0, so the first event after loading it carries 1.
    for (int i = 1; i <= complete + pending; ++i) {
        snapshot.Orders.push_back(Order(i, i <= complete ? 2 : 0));
    }
    snapshot.NextOrderNumber = complete + pending + 1;
    return snapshot;
}

OrderCommitDto OrderCommit(std::uint32_t revision, OrderStateDto order,
                           std::optional<std::string> removed = std::nullopt) {
    // The cart stays empty because an event holding both an order and a cart is refused.
    return OrderCommitDto{revision, std::move(order), std::nullopt, std::move(removed)};
}

SharedOrderCart Cart(std::uint32_t revision) { return SharedOrderCart{revision, {{"milk", 2}}, true}; }

class OrdersReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        replica->Register(registry.get());
        registry->FreezeRegistrations();
        subscription = replica->Changed().Subscribe([this] { ++changes; });
    }

    void Load(const OrdersSnapshotDto& snapshot) {
        auto stage = replica->Stage(OrdersJson::Write(snapshot));
        stage->Commit();
        stage->Dispose();
        // The commit itself raised Changed; resetting here lets a test count only the
        // notifications it causes.
        changes = 0;
    }

    // Applies the payloads as one commit; the error message when it failed (and rolled back).
    std::string ApplyCommit(const std::vector<std::string>& payloads) {
        // Goes through the registry, unlike Refusal, so the undo actions of earlier events are put
        // to use when a later one fails.
        auto transaction = registry->BeginTransaction();
        try {
            for (const auto& payload : payloads) {
                transaction->Apply(DomainEventRecord{OrdersWireContract::CommitEvent, OrdersWireContract::Schema,
                                                     payload});
            }
            transaction->Commit();
            transaction->Dispose();
            return "";
        } catch (const Foundation::Error& error) {
            transaction->Dispose();
            // By this point the events applied before the failing one have been undone.
            return error.what();
        }
    }

    // The replica's own refusal of one event, called directly ("" when accepted).
    std::string Refusal(const std::string& payload) {
        try {
            // The returned undo action is dropped, so an accepted event stays in the state and the
            // next call must carry the following revision. An exception of another type is not
            // caught here and fails the test.
            replica->Apply(payload);
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }
    std::string Refusal(const OrderCommitDto& commit) { return Refusal(OrdersJson::Write(commit)); }

    std::string StageRefusal(const OrdersSnapshotDto& snapshot) {
        try {
            // The stage is discarded without a commit, so even an accepted snapshot leaves the
            // mirrored state as it was.
            replica->Stage(OrdersJson::Write(snapshot));
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
        return "";
    }

    std::shared_ptr<ClientReplicaRegistry> registry =
        std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "catalog");
    std::shared_ptr<OrdersReplica> replica = OrdersReplica::Create();
    int changes = 0;
    // Members are destroyed in reverse order, so the subscription ends before the counter and the
    // replica it refers to. Keep it declared last.
    Foundation::Subscription subscription;
};

TEST_F(OrdersReplicaTest, StartsEmptyAndRefusesASecondRegistration) {
    const auto state = replica->Capture();
    EXPECT_EQ(state, OrdersSnapshotDto{});
    EXPECT_EQ(state.NextOrderNumber, 1);
    EXPECT_EQ(state.Cart, SharedOrderCart{});
    // The fixture's registry already holds this replica, so a fresh one is needed to see the first
    // registration succeed and the second one fail.
    auto other = std::make_shared<ClientReplicaRegistry>(std::make_shared<Networking::Protocol::JsonWireCodec>(), "c");
    replica->Register(other.get());
    EXPECT_THROW(replica->Register(other.get()), Foundation::Error);
    EXPECT_THROW(replica->Register(nullptr), Foundation::ArgumentNullError);
}

TEST_F(OrdersReplicaTest, AppliesNewOrdersDeliveriesAndCartsInRevisionOrder) {
    Load(Snapshot());
    // Order 4 matches the snapshot's next number, so it is appended and the next number becomes 5.
    EXPECT_EQ(Refusal(OrderCommit(8, Order(4))), "");
    auto state = replica->Capture();
    EXPECT_EQ(state.Revision, 8u);
    EXPECT_EQ(state.NextOrderNumber, 5);
    ASSERT_EQ(state.Orders.size(), 3u);
    EXPECT_EQ(state.Orders[2], Order(4));

    // Deliveries advance one box at a time, 0 to 1 to 2, and replace the order in its place
    // without touching the next number.
    EXPECT_EQ(Refusal(OrderCommit(9, Order(3, 1))), "");
    EXPECT_EQ(Refusal(OrderCommit(10, Order(3, 2))), "");
    // The cart counts its own revisions: the snapshot's cart is at 0, so this one must be 1 while
    // the event itself is 11.
    EXPECT_EQ(Refusal(OrderCommitDto{11, std::nullopt, Cart(1), std::nullopt}), "");
    state = replica->Capture();
    EXPECT_EQ(state.Revision, 11u);
    EXPECT_EQ(state.Orders[1], Order(3, 2));
    EXPECT_EQ(state.Cart, Cart(1));
    EXPECT_EQ(state.NextOrderNumber, 5);
    EXPECT_EQ(changes, 4);
}

TEST_F(OrdersReplicaTest, RefusesStaleOrInconsistentEventsAndKeepsTheState) {
    struct Case {
        const char* Name;
        std::string Payload;
        const char* Message;
    };
    // Delivering one box of order.3 would be accepted; the changed tip alone makes this a refusal.
    auto tipped = Order(3, 1);
    tipped.TipCents = 5;
    // Both cost fields still say 600 and agree with each other, so the cost comparison is not what
    // this case is about.
    auto badBoxes = Order(4);
    badBoxes.BoxCount = 9;
    auto badCost = Order(4);
    badCost.OriginalCostCents = 1;
    const auto write = [](const OrderCommitDto& commit) { return OrdersJson::Write(commit); };
    // Apart from the first four cases, the payloads carry revision 8, the one after the loaded 7,
    // so they get past the revision check and reach the check named. Unreadable text and a JSON
    // null are reported as a revision gap too. Where two rules are broken, the message shows which
    // check runs first: an order together with a cart counts as a cart error.
    const Case cases[] = {
        {"revision skipped", write(OrderCommit(9, Order(4))), "Order revision gap."},
        {"revision repeated", write(OrderCommit(7, Order(4))), "Order revision gap."},
        {"not JSON", "{", "Order revision gap."},
        {"null", "null", "Order revision gap."},
        {"number ahead", write(OrderCommit(8, Order(5))), "Invalid new order."},
        {"number behind", write(OrderCommit(8, Order(1))), "Invalid new order."},
        {"new order already delivering", write(OrderCommit(8, Order(4, 1))), "Invalid new order."},
        {"request already used", write(OrderCommit(8, [] { auto o = Order(4); o.RequestId = "req.2"; return o; }())),
         "Duplicate order request."},
        {"pruning below the history size", write(OrderCommit(8, Order(4), "order.2")),
         "Invalid order history pruning."},
        {"delivery changes the tip", write(OrderCommit(8, tipped)), "Delivery changed locked order contents."},
        {"delivery skips a box", write(OrderCommit(8, Order(3, 2))), "Delivery changed locked order contents."},
        {"delivery of a complete order", write(OrderCommit(8, Order(2, 3, 3))),
         "Delivery changed locked order contents."},
        {"delivery with pruning", write(OrderCommit(8, Order(3, 1), "order.2")),
         "Delivery changed locked order contents."},
        {"order and cart", write(OrderCommitDto{8, Order(4), Cart(1), std::nullopt}), "Invalid cart revision."},
        {"cart and pruning", write(OrderCommitDto{8, std::nullopt, Cart(1), "order.2"}), "Invalid cart revision."},
        {"cart revision skipped", write(OrderCommitDto{8, std::nullopt, Cart(2), std::nullopt}),
         "Invalid cart revision."},
        {"cart line invalid", write(OrderCommitDto{8, std::nullopt, SharedOrderCart{1, {{"milk", 9}}, false},
                                                    std::nullopt}),
         "Invalid shared order cart line."},
        {"too many boxes", write(OrderCommit(8, badBoxes)), "Invalid order state."},
        {"cost figures disagree", write(OrderCommit(8, badCost)), "Invalid order state."},
        {"neither order nor cart", write(OrderCommitDto{8, std::nullopt, std::nullopt, std::nullopt}),
         "Invalid order state."},
    };
    Load(Snapshot());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Refusal(c.Payload), c.Message);
        // Compared inside the loop, so a case that changed the state is caught under its own name
        // and not blamed on a later one.
        EXPECT_EQ(replica->Capture(), Snapshot());
    }
    EXPECT_EQ(changes, 0);

    auto top = Snapshot();
    // This is the largest 32-bit value, where adding one wraps to 0. An event numbered 0 must
    // still be refused, or the sequence would silently start again.
    top.Revision = 4294967295u;
    top.Cart.Revision = 4294967295u;
    Load(top);
    EXPECT_EQ(Refusal(OrderCommit(0, Order(4))), "Order revision gap.");
    // The event revision is lowered so that 2 is accepted as the next one. The cart stays at the
    // maximum, which leaves its own wrap to 0 as the only reason to refuse.
    top.Revision = 1;
    Load(top);
    EXPECT_EQ(Refusal(OrderCommitDto{2, std::nullopt, Cart(0), std::nullopt}), "Invalid cart revision.");
}

TEST_F(OrdersReplicaTest, PrunesOnlyACompleteOrderOfAFullHistory) {
    // Both limits are reached exactly: 64 orders in all, 16 of them pending. A new order therefore
    // has to name a complete one to remove.
    Load(Full(16, 48));
    const auto full = replica->Capture();
    EXPECT_EQ(Refusal(OrderCommit(1, Order(65), "order.64")), "Invalid order history pruning.");  // pending
    EXPECT_EQ(Refusal(OrderCommit(1, Order(65), "order.99")), "Invalid order history pruning.");  // unknown
    EXPECT_EQ(Refusal(OrderCommit(1, Order(65))), "Invalid orders snapshot.");                    // 65 orders
    EXPECT_EQ(replica->Capture(), full);
    // The pruned order is gone; the new one is the 17th pending order.
    EXPECT_EQ(Refusal(OrderCommit(1, Order(65), "order.1")), "Too many pending orders.");

    // One pending order fewer: removing order.1 leaves 63, and order 65 brings the history back to
    // 64 with 16 pending, which is just allowed.
    Load(Full(15, 49));
    EXPECT_EQ(Refusal(OrderCommit(1, Order(65), "order.1")), "");
    const auto state = replica->Capture();
    ASSERT_EQ(state.Orders.size(), 64u);
    EXPECT_EQ(state.Orders.front().OrderId, "order.2");
    EXPECT_EQ(state.Orders.back(), Order(65));
    EXPECT_EQ(state.NextOrderNumber, 66);
}

TEST_F(OrdersReplicaTest, UndoesTheAppliedEventsOfACommitThatFails) {
    Load(Snapshot());
    // Revisions 8 and 9 apply, then 11 skips 10, so the first two have to be taken back.
    const auto message = ApplyCommit({OrdersJson::Write(OrderCommit(8, Order(4))),
                                      OrdersJson::Write(OrderCommit(9, Order(3, 1))),
                                      OrdersJson::Write(OrderCommit(11, Order(5)))});
    // Only part of the message is compared, as the transaction may add words of its own around the
    // replica's.
    EXPECT_NE(message.find("Order revision gap."), std::string::npos) << message;
    EXPECT_EQ(replica->Capture(), Snapshot());
    EXPECT_EQ(changes, 4);  // two applies, two undos

    changes = 0;
    // One notification for one event: committing the transaction raises no further Changed.
    EXPECT_EQ(ApplyCommit({OrdersJson::Write(OrderCommit(8, Order(4)))}), "");
    EXPECT_EQ(replica->Capture().Revision, 8u);
    EXPECT_EQ(changes, 1);
}

TEST_F(OrdersReplicaTest, ChecksEveryStagedSnapshot) {
    // Changes one detail of a valid snapshot, so the expected message belongs to that detail.
    const auto with = [](auto change) {
        auto snapshot = Snapshot();
        change(snapshot);
        return snapshot;
    };
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.ElapsedMilliseconds = -1; })), "Invalid orders snapshot.");
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.NextOrderNumber = 0; })), "Invalid orders snapshot.");
    // All 65 orders are complete, so the pending limit plays no part and only the total of 64 is
    // exceeded. The next line does the reverse, with 17 pending orders in a short history.
    EXPECT_EQ(StageRefusal(Full(0, 65)), "Invalid orders snapshot.");
    EXPECT_EQ(StageRefusal(Full(17, 0)), "Too many pending orders.");
    EXPECT_EQ(StageRefusal(Full(16, 48)), "");
    // Orders[1] is order.3; giving it the id of order.2 makes a duplicate. The request id is
    // checked in the same way on the next line.
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.Orders[1].OrderId = "order.2"; })), "Duplicate order identity.");
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.Orders[1].RequestId = "req.2"; })), "Duplicate order identity.");
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.Orders[1].RequestId = " "; })), "Invalid order state.");
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.Orders[1].DueMilliseconds = -1; })), "Invalid order state.");
    EXPECT_EQ(StageRefusal(with([](auto& s) { s.Cart.Lines = {{"milk", 1}, {"milk", 2}}; })),
              "Invalid shared order cart line.");
    EXPECT_THROW(replica->Stage("{"), Foundation::InvalidOperationError);
    EXPECT_THROW(replica->Stage("null"), Foundation::InvalidOperationError);
    // Neither the refused snapshots nor the accepted Full(16, 48) reached the state, because
    // staging alone installs nothing.
    EXPECT_EQ(replica->Capture(), OrdersSnapshotDto{});
    EXPECT_EQ(changes, 0);
}

TEST_F(OrdersReplicaTest, SnapshotStagesCommitOnceAndRollBackExactly) {
    Load(Snapshot());
    auto older = Snapshot();
    older.Revision = 2;  // no revision check: a snapshot replaces what was there
    older.Orders.pop_back();
    auto stage = replica->Stage(OrdersJson::Write(older));
    stage->Rollback();  // before a commit: nothing happens
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(replica->Capture(), Snapshot());

    stage->Commit();
    EXPECT_EQ(replica->Capture(), older);
    EXPECT_EQ(changes, 1);
    try {
        stage->Commit();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Stage already committed.");
    }
    // Puts back the state from before the commit, not an empty one, and notifies once. A second
    // rollback finds nothing left to undo and stays silent.
    stage->Rollback();
    EXPECT_EQ(replica->Capture(), Snapshot());
    EXPECT_EQ(changes, 2);
    stage->Rollback();
    EXPECT_EQ(changes, 2);
    stage->Dispose();
    // After the snapshot the next event carries its revision plus one.
    Load(older);
    EXPECT_EQ(Refusal(OrderCommit(4, Order(3))), "Order revision gap.");
    // `older` lost order.3 but kept 4 as its next number, so the new order must be number 4 even
    // though only order.2 is present.
    EXPECT_EQ(Refusal(OrderCommit(3, Order(4))), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client
