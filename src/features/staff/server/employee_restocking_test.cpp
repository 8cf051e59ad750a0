/*
 * Runs a restocker through a real authority server against a scripted store, then checks the
 * restocking rules on their own. StoreRoom joins the server, the economy, the employee runtime and
 * StoreWorld; tests set up the store, send a hire command and step time with Run. The runtime asks
 * StoreWorld for points and plans, and the store content changes when such a plan commits, so
 * expectations on boxes and lanes are read after the steps. Run also keeps the history of statuses
 * and the highest number of held boxes, which shows behaviour that the final state no longer does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/protocol/mapping/record_json.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/server/testing/employee_fixture_for_tests.hpp"
#include "features/staff/server/employee_restock_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Shared::EmployeeAction;
using Shared::EmployeeActivity;
using Shared::EmployeeState;
using Inventory::Shared::InventoryStorageType;
using Rejection = Pellowick::Server::Commands::AuthorityCommandRejection;

// The box starts out stored: its slot id is derived from its own id, so "box.milk" lies in
// "slot.box.milk". Tests vary only x because the storage row is fixed at z = 5.
ProductBoxStateDto Box(std::string id, std::string product, int quantity, int capacity, float x) {
    ProductBoxStateDto box;
    box.BoxEntityId = std::move(id);
    box.ProductId = std::move(product);
    box.RemainingQuantity = quantity;
    box.Capacity = capacity;
    // Reads the id back from the box, since the parameter has already been moved from.
    box.BoxStorageSlotId = "slot." + box.BoxEntityId;
    box.SetPosition(Inventory::Shared::PhysicsPositionDto{x, 0.0f, 5.0f});
    return box;
}

ShelfFixtureStateDto Shelf(std::string id, float x, std::vector<ShelfLaneStateDto> lanes) {
    ShelfFixtureStateDto shelf;
    shelf.ShelfEntityId = std::move(id);
    shelf.Position = {x, 0.0f, -5.0f};
    shelf.Lanes = std::move(lanes);
    return shelf;
}

// A scripted store: box storage along z = 5, shelves along z = -5, one bin. Plans change it only when committed.
class StoreWorld final : public Testing::OpenFloorWorld {
public:
    // Committed plans edit this directly, and some tests do too. Inventory() hands out a copy, so
    // a snapshot taken earlier does not follow later changes.
    InventorySnapshotDto Store;
    bool HasBin = true;
    // Box ids in the order their disposal committed; a disposed box is erased from Store, so this
    // is the remaining evidence of it.
    std::vector<std::string> Disposed;

    InventorySnapshotDto Inventory() const override { return Store; }
    // Being takable depends on the slot id alone. Pickup clears it and Drop fills it again, so a
    // carried box is refused until it is put back.
    bool CanTakeBox(const ProductBoxStateDto& box) const override { return !box.BoxStorageSlotId.empty(); }
    bool TryBoxStoragePoint(std::string_view boxId, EmployeePoint& point) const override {
        const auto* box = EmployeeRestockRules::FindBox(Store, boxId);
        if (box == nullptr) {
            return false;
        }
        // The employee stands half a metre in front of the row: a box at x = 3 is reached from (3,
        // 0, 4.5).
        point = {box->Position().X, 0.0f, 4.5f};
        return true;
    }
    // Shelf and lane must both exist. The point lies one metre in front of the shelf and is the
    // same for all its lanes, so serving a second lane of one shelf needs no other standing place.
    bool TryShelf(std::string_view shelfId, std::string_view laneId, EmployeePoint& point) const override {
        const auto* shelf = EmployeeRestockRules::FindShelf(Store, shelfId);
        if (shelf == nullptr || EmployeeRestockRules::FindLane(*shelf, laneId) == nullptr) {
            return false;
        }
        point = {shelf->Position.X, 0.0f, -4.0f};
        return true;
    }
    // Id and point are written even when there is no bin; the return value alone tells whether
    // they count.
    bool TryBin(const EmployeePoint&, std::string& id, EmployeePoint& point) const override {
        id = "bin.1";
        point = {-3.0f, 0.0f, 0.0f};
        return HasBin;
    }
    // Scripted answers, one per call; a found point lies 0.5 m beside the desired one.
    mutable std::vector<bool> DropAnswers;
    // Each call uses up the front answer, which is why a const method needs a mutable list. With
    // no answers left it reports no point, and a test can count the probes by looking at what
    // remains.
    bool TryDropPoint(const EmployeePoint&, const EmployeePoint& desired, EmployeePoint& point) const override {
        const bool found = !DropAnswers.empty() && DropAnswers.front();
        if (!DropAnswers.empty()) {
            DropAnswers.erase(DropAnswers.begin());
        }
        point = {desired.X + 0.5f, desired.Y, desired.Z};
        return found;
    }
    // The commit runs later than this call, so it captures ids by value and looks the box up again
    // then. The box must still be in Store at that time. Holder and slot change together, so a box
    // is never both carried and stored.
    AuthorityCommandPlan Pickup(const EmployeeState& e) override {
        return Plan([this, id = e.Id, box = e.BoxId] {
            auto* b = Find(box);
            b->HeldByEmployeeId = id;
            b->BoxStorageSlotId.clear();
        });
    }
    AuthorityCommandPlan Restock(const EmployeeState& e) override {
        return Plan([this, box = e.BoxId, shelf = e.ShelfId, lane = e.LaneId] {
            auto* b = Find(box);
            for (auto& s : Store.Shelves) {
                for (auto& l : s.Lanes) {
                    if (s.ShelfEntityId == shelf && l.LaneId == lane) {
                        // Moves what the box has or what the lane lacks, whichever is less: a box
                        // of 10 and a lane at 8 of 12 give min(10, 4) = 4, leaving 6 in the box.
                        const int moved = std::min(b->RemainingQuantity, l.Capacity - l.Quantity);
                        l.Quantity += moved;
                        b->RemainingQuantity -= moved;
                    }
                }
            }
        });
    }
    AuthorityCommandPlan Drop(const EmployeeState& e, const EmployeePoint&) override {
        return Plan([this, box = e.BoxId] {
            auto* b = Find(box);
            b->HeldByEmployeeId.clear();
            // Rebuilds the slot id that Box() gave, so a returned box counts as stored again. The
            // drop point is not used.
            b->BoxStorageSlotId = "slot." + box;
        });
    }
    AuthorityCommandPlan DisposeBox(const EmployeeState& e) override {
        // The refusal comes while planning, so nothing is committed and the box stays with the
        // employee.
        if (e.BinId.empty()) {
            return AuthorityCommandPlan::Reject(Rejection::Conflict, "没有垃圾桶。");
        }
        return Plan([this, box = e.BoxId] {
            Disposed.push_back(box);
            // Erasing shifts the later boxes down, so indexes and pointers into Store.Boxes taken
            // before the commit no longer fit.
            std::erase_if(Store.Boxes, [&](const ProductBoxStateDto& b) { return b.BoxEntityId == box; });
        });
    }
    const ShelfLaneStateDto& Lane(std::size_t shelf, std::size_t lane) const { return Store.Shelves[shelf].Lanes[lane]; }

private:
    // The pointer leads into Store.Boxes and holds only until that vector changes, so the commits
    // look it up each time.
    ProductBoxStateDto* Find(const std::string& id) {
        for (auto& b : Store.Boxes) {
            if (b.BoxEntityId == id) {
                return &b;
            }
        }
        return nullptr;
    }
    // Accepted plans carry one event, and the scheduler counts a dependency with events as a
    // change worth committing.
    static AuthorityCommandPlan Plan(std::function<void()> commit) {
        return AuthorityCommandPlan::Accept(std::move(commit), {{412, 1, "{}"}});
    }
};

Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) { return Testing::QuickRow(role, std::move(id)); }

struct StoreRoom {
    StoreRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    // The serial is static, so request ids stay distinct across all rooms of the process. The role
    // is sent as Restocker for a dismissal as well, where the employee id names the target. A
    // failed ASSERT leaves only this method, not the calling test.
    void Send(EmployeeAction action, std::string employeeId = {}) {
        static int serial = 700;
        char id[33];
        // 32 hex digits plus the terminator fill the 33 bytes; the first serial, 701, ends in 2bd
        // after leading zeros.
        std::snprintf(id, sizeof id, "%032x", ++serial);
        Shared::EmployeeRequest request;
        request.RequestId = id;
        request.Action = action;
        request.Role = EmployeeRole::Restocker;
        request.EmployeeId = std::move(employeeId);
        ASSERT_TRUE(Driver.Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    // Steps the store, recording each new status of the first employee.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            // The employees step first, so a plan they queue is already waiting when the driver
            // ticks. One step is 50 ms, which makes Run(200) ten simulated seconds.
            Employees.Tick(50);
            Driver.Tick();
            // Keeps the peak over all steps, because by the end of a run the boxes are usually put
            // down again.
            MostHeld = std::max<std::size_t>(
                MostHeld, std::count_if(Floor->Store.Boxes.begin(), Floor->Store.Boxes.end(),
                                        [](const ProductBoxStateDto& b) { return !b.HeldByEmployeeId.empty(); }));
            const auto snapshot = Employees.Capture();
            // Repeats of the same status collapse into one entry. An empty roster is skipped, as
            // before the hire or after a dismissal.
            if (!snapshot.Employees.empty() && (Statuses.empty() || Statuses.back() != snapshot.Employees[0].Reason)) {
                Statuses.push_back(snapshot.Employees[0].Reason);
            }
        }
    }
    // The expected statuses need only appear in this order; others may lie between them.
    bool SawInOrder(const std::vector<std::string>& expected) const {
        auto at = Statuses.begin();
        for (const auto& s : expected) {
            at = std::find(at, Statuses.end(), s);
            if (at == Statuses.end()) {
                return false;
            }
        }
        return true;
    }
    // Returns a copy and throws when the roster is empty, so it is usable only between the hire
    // and the departure.
    EmployeeState Employee() { return Employees.Capture().Employees.at(0); }

    // Members are built in declaration order: Server must precede Driver, and Floor must precede
    // Employees, which receive them as arguments.
    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    std::shared_ptr<StoreWorld> Floor = std::make_shared<StoreWorld>();
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker")},
                                       Floor,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    std::vector<std::string> Statuses;
    std::size_t MostHeld = 0;
};

TEST(EmployeeRestocking, AnEmptiedBoxGoesToTheBinAndAHalfBoxBackToStorage) {
    StoreRoom room;
    // The milk lane is empty and takes all 8 units of its box, which then goes to the bin. The tea
    // lane lacks 4, so its box returns with 6 of 10.
    room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 0, 12}}),
                                 Shelf("shelf.b", 4.0f, {{"lane.1", "tea", 8, 12}})};
    room.Floor->Store.Boxes = {Box("box.milk", "milk", 8, 8, 1.0f), Box("box.tea", "tea", 10, 10, 3.0f)};
    room.Send(EmployeeAction::Hire);
    room.Run(200);
    EXPECT_TRUE(room.SawInOrder({"前往取货", "搬运货箱", "前往货架", "补货中", "处理空箱"}));
    EXPECT_EQ(room.Floor->Disposed, (std::vector<std::string>{"box.milk"}));
    EXPECT_EQ(room.Floor->Lane(0, 0).Quantity, 8);
    EXPECT_EQ(room.Floor->Lane(1, 0).Quantity, 12);
    // Stops the test before index 0 is read; with the milk box erased, tea has moved to that
    // index.
    ASSERT_EQ(room.Floor->Store.Boxes.size(), 1u);
    const auto& tea = room.Floor->Store.Boxes[0];
    EXPECT_EQ(tea.RemainingQuantity, 6);
    EXPECT_TRUE(tea.IsInBoxStorage());
    EXPECT_TRUE(room.SawInOrder({"处理空箱", "归还余箱"}));
    const auto e = room.Employee();
    EXPECT_TRUE(e.BoxId.empty());
    EXPECT_EQ(e.Reason, "请将待补商品放入货箱柜");  // milk lane still short, no milk in storage
}

// The four cases are a lane without a product, a full lane, a short lane with only another product
// stored, and a short lane whose product a player is holding.
TEST(EmployeeRestocking, IdleReasonsExplainWhyNothingIsStocked) {
    struct Case {
        std::vector<ShelfFixtureStateDto> Shelves;
        std::vector<ProductBoxStateDto> Boxes;
        const char* Reason;
    };
    auto held = Box("box.held", "milk", 4, 8, 1.0f);
    // Mirrors a box in a player's hands: it is still in the inventory with 4 units, but has no
    // slot and so does not count as stored.
    held.HeldByPlayerId = "p1";
    held.BoxStorageSlotId.clear();
    const std::vector<Case> cases = {
        {{Shelf("shelf.a", 2.0f, {{"lane.1", "", 0, 0}})}, {Box("box.1", "milk", 8, 8, 1.0f)}, "没有可补货的标签货架"},
        {{Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 12, 12}})}, {Box("box.1", "milk", 8, 8, 1.0f)}, "货架库存充足"},
        {{Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 2, 12}})}, {Box("box.1", "tea", 8, 8, 1.0f)},
         "请将待补商品放入货箱柜"},
        {{Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 2, 12}})}, {held}, "请将待补商品放入货箱柜"},
    };
    for (const auto& c : cases) {
        // A fresh room for each case keeps roster and status history apart. Four steps are enough,
        // since no walking comes before an idle reason.
        StoreRoom room;
        room.Floor->Store.Shelves = c.Shelves;
        room.Floor->Store.Boxes = c.Boxes;
        room.Send(EmployeeAction::Hire);
        room.Run(4);
        EXPECT_EQ(room.Employee().Reason, c.Reason);
        EXPECT_TRUE(room.Employee().BoxId.empty());
    }
}

TEST(EmployeeRestocking, WithoutABinTheEmployeeWaitsHoldingTheEmptyBox) {
    StoreRoom room;
    room.Floor->HasBin = false;
    room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 0, 12}})};
    room.Floor->Store.Boxes = {Box("box.milk", "milk", 8, 8, 1.0f)};
    room.Send(EmployeeAction::Hire);
    // The lane has room for all 8 units, so the box is empty and has nowhere to go.
    room.Run(120);
    EXPECT_EQ(room.Employee().Reason, "垃圾桶不可到达");
    EXPECT_EQ(room.Floor->Store.Boxes.at(0).HeldByEmployeeId, room.Employee().Id);
    // No new command is sent: the waiting employee has to find the bin through its own retries.
    room.Floor->HasBin = true;
    room.Run(60);
    EXPECT_EQ(room.Floor->Disposed, (std::vector<std::string>{"box.milk"}));
}

TEST(EmployeeRestocking, ADismissedEmployeeReturnsItsHalfBoxBeforeLeavingWithTheRefund) {
    StoreRoom room;
    room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 9, 12}})};
    room.Floor->Store.Boxes = {Box("box.milk", "milk", 8, 8, 1.0f)};
    room.Send(EmployeeAction::Hire);
    // Steps one at a time to stop at the first moment of restocking; the bound ends the loop if it
    // never comes, and the ASSERT below reports that.
    for (int i = 0; i < 200 && room.Employee().Activity != EmployeeActivity::Restocking; ++i) {
        room.Run(1);
    }
    ASSERT_EQ(room.Employee().Activity, EmployeeActivity::Restocking);
    room.Run(20);  // three units go onto the lane; five stay in the box
    const auto e = room.Employee();
    // Worked out before the dismissal because the record disappears with the employee. It uses the
    // same whole-number division as Dismiss, and the balance is read after the wage was paid.
    const std::int64_t refund = e.PaidCents * e.RefundPercent / 100;
    const auto before = room.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary);
    room.Send(EmployeeAction::Dismiss, e.Id);
    room.Run(100);
    EXPECT_TRUE(room.Employees.Capture().Employees.empty());
    EXPECT_EQ(room.Economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary), before + refund);
    ASSERT_EQ(room.Floor->Store.Boxes.size(), 1u);
    EXPECT_EQ(room.Floor->Store.Boxes[0].RemainingQuantity, 5);
    EXPECT_TRUE(room.Floor->Store.Boxes[0].IsInBoxStorage());
    EXPECT_EQ(room.Floor->Lane(0, 0).Quantity, 12);
}

TEST(EmployeeRestocking, RecoveryPositionTriesTheEmployeeThenItsReturnPoint) {
    StoreRoom room;
    room.Send(EmployeeAction::Hire);
    room.Run(1);
    const auto id = room.Employee().Id;
    EXPECT_FALSE(room.Employees.RecoveryPosition("employee.unknown"));
    room.Floor->DropAnswers = {true};
    // The employee stands at the origin after one step, and the scripted point lies 0.5 m beside
    // it, so the first probe explains this result.
    EXPECT_EQ(room.Employees.RecoveryPosition(id), (Inventory::Shared::InventoryPositionDto{0.5f, 0.0f, 0.0f}));
    room.Floor->DropAnswers = {false, true};
    EXPECT_TRUE(room.Employees.RecoveryPosition(id));
    // An empty list shows that the refused first probe was followed by a second one.
    EXPECT_TRUE(room.Floor->DropAnswers.empty());
    room.Floor->DropAnswers = {false, false};
    EXPECT_FALSE(room.Employees.RecoveryPosition(id));
}

TEST(EmployeeRestockCart, TheCartCarriesUpToTheBoxLimitAndServesEveryLaneOfTheLoad) {
    struct Case {
        // No value leaves the runtime's hook as it was constructed, which must behave like a cart
        // that is switched off.
        std::optional<bool> Cart;
        std::int32_t Limit;
        std::size_t MostHeld;
    };
    // Without the cart the limit of 3 has no effect and one box is carried at a time; with it, the
    // peak equals the limit.
    for (const auto& c : {Case{std::nullopt, 3, 1}, Case{false, 3, 1}, Case{true, 2, 2}, Case{true, 3, 3}}) {
        SCOPED_TRACE(c.Limit);
        StoreRoom room;
        if (c.Cart) {
            room.Employees.RestockCartEnabled = [cart = *c.Cart] { return cart; };
        }
        room.Employees.RestockBoxLimit = [limit = c.Limit] { return limit; };
        // Milk needs 20 units, so two boxes of 8 are not enough and the third keeps 4. Tea needs 4
        // of its 8.
        room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 0, 20}}),
                                     Shelf("shelf.b", 4.0f, {{"lane.1", "tea", 0, 4}})};
        room.Floor->Store.Boxes = {Box("box.m1", "milk", 8, 8, 1.0f), Box("box.m2", "milk", 8, 8, 1.5f),
                                   Box("box.m3", "milk", 8, 8, 2.0f), Box("box.t1", "tea", 8, 8, 3.0f)};
        room.Send(EmployeeAction::Hire);
        room.Run(600);
        EXPECT_EQ(room.MostHeld, c.MostHeld);
        EXPECT_EQ(room.Floor->Lane(0, 0).Quantity, 20);
        EXPECT_EQ(room.Floor->Lane(1, 0).Quantity, 4);
        if (c.MostHeld > 1) {
            EXPECT_TRUE(room.SawInOrder({"前往取货", "搬运货箱", "取第二箱", "推车运输", "前往货架", "补货中"}));
        } else {
            EXPECT_EQ(std::find(room.Statuses.begin(), room.Statuses.end(), "取第二箱"), room.Statuses.end());
        }
        // Whatever the load was, leftovers must be back in storage and no box may stay in hand.
        for (const auto& box : room.Floor->Store.Boxes) {
            EXPECT_TRUE(box.HeldByEmployeeId.empty()) << box.BoxEntityId;
        }
    }
}

TEST(EmployeeRestockCart, TwoHeldBoxesAfterAResetRebuildTheCart) {
    StoreRoom room;
    room.Floor->Store.Boxes = {Box("box.b", "milk", 4, 8, 1.0f), Box("box.a", "milk", 4, 8, 1.0f)};
    room.Send(EmployeeAction::Hire);
    room.Run(1);
    const auto id = room.Employee().Id;
    // Edits the store without a plan, giving the state after a task reset: the store says two
    // boxes are held while the employee's record names none.
    for (auto& box : room.Floor->Store.Boxes) {
        box.HeldByEmployeeId = id;
        box.BoxStorageSlotId.clear();
    }
    // The employee decides again only when its retry timer has run out, so the number of steps is
    // bounded rather than fixed.
    for (int i = 0; i < 20 && room.Employee().BoxId.empty(); ++i) {
        room.Run(1);
    }
    const auto e = room.Employee();
    // "box.b" is listed first in the store, so the rebuilt order follows the ids and not the list.
    EXPECT_EQ(e.BoxId, "box.a");
    EXPECT_EQ(e.SecondBoxId, "box.b");
    EXPECT_TRUE(e.UsesCart);
    EXPECT_EQ(e.Activity, EmployeeActivity::ReturningBox);  // no lane wants milk: the boxes go back one by one
}

TEST(EmployeeRestockRules, TargetsAndDemand) {
    InventorySnapshotDto store;
    // Six lanes are set up and five become targets: the one without a product drops out. Distances
    // count from the origin, so x = 1 is nearer than x = 9.
    store.Shelves = {Shelf("shelf.far", 9.0f, {{"lane.1", "tea", 1, 10}, {"lane.2", "milk", 5, 10}}),
                     Shelf("shelf.near", 1.0f, {{"lane.1", "tea", 1, 10}, {"lane.2", "soap", 0, 10}}),
                     Shelf("shelf.mid", 5.0f, {{"lane.1", "juice", 6, 10}, {"lane.2", "", 0, 0}})};
    std::vector<std::string> order;
    for (const auto& t : EmployeeRestockRules::Targets(store, {}, nullptr)) {
        order.push_back(t.Shelf->ShelfEntityId + "/" + t.Lane->LaneId);
    }
    // Unstocked soap first, then 10 % tea nearer before farther, then 50 % milk, then 60 % juice.
    EXPECT_EQ(order, (std::vector<std::string>{"shelf.near/lane.2", "shelf.near/lane.1", "shelf.far/lane.1",
                                               "shelf.far/lane.2", "shelf.mid/lane.1"}));

    InventorySnapshotDto lane;
    lane.Shelves = {Shelf("shelf.a", 1.0f, {{"lane.1", "milk", 5, 12}})};
    // The lane lacks 12 - 5 = 7 and the colleague brings 8, so nothing is left to fetch. The claim
    // comes from the roster entry, as this box still has its slot and no holder.
    lane.Boxes = {Box("box.carried", "milk", 8, 8, 1.0f)};
    Shared::EmployeeSnapshot roster;
    EmployeeState other;
    other.Id = "employee.2";
    other.Role = EmployeeRole::Restocker;
    other.BoxId = "box.carried";
    other.ShelfId = "shelf.a";
    other.LaneId = "lane.1";
    EmployeeState me;
    me.Id = "employee.1";
    me.Role = EmployeeRole::Restocker;
    roster.Employees = {me, other};
    const auto& shelf = lane.Shelves[0];
    EXPECT_EQ(EmployeeRestockRules::Demand(shelf, shelf.Lanes[0], me, roster, lane, true), 0);
    EXPECT_EQ(EmployeeRestockRules::ProductDemand("milk", InventoryStorageType::Ambient, roster, lane, {}, {}), 0);
    roster.Employees[1].Paused = true;  // a paused restocker brings nothing
    EXPECT_EQ(EmployeeRestockRules::Demand(shelf, shelf.Lanes[0], me, roster, lane, true), 7);
    EXPECT_EQ(EmployeeRestockRules::ProductDemand("milk", InventoryStorageType::Ambient, roster, lane, {}, {}), 7);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
