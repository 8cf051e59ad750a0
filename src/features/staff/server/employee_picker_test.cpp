/*
 * Runs the picker through whole curbside orders with a scripted world, the real command server and
 * a real employee runtime. CurbRoom hires pickers and steps time; the runtime's decisions become
 * plans, and committing them changes the order and stock held by CurbWorld, which the next step
 * reads again. Tests set up shelves and an order on the shared floor, run a number of steps and
 * then check the packed lanes, the counters and the status texts seen. The last test calls the
 * task check directly, without a server.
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

namespace Quorvane::Pellowick::Features::Employees::Server {
namespace {

using Curbside::Shared::CurbsideAction;
using Curbside::Shared::CurbsidePhase;
using Curbside::Shared::CurbsideRequest;
using Curbside::Shared::CurbsideState;
using Shared::EmployeeAction;
using Shared::EmployeeActivity;
using Shared::EmployeeState;

// Shelves differ only in x and stand at z = -5, so x decides which one is nearer to a picker.
ShelfFixtureStateDto Shelf(std::string id, float x, std::vector<ShelfLaneStateDto> lanes) {
    ShelfFixtureStateDto shelf;
    shelf.ShelfEntityId = std::move(id);
    shelf.Position = {x, 0.0f, -5.0f};
    shelf.Lanes = std::move(lanes);
    return shelf;
}

// A scripted curbside service: the carton stands at (0, 0, 5), the car at (-5, 0, 5); the order's plans change it
// only when committed.
class CurbWorld final : public Testing::OpenFloorWorld, public IEmployeeCurbsideWorld {
public:
    InventorySnapshotDto Store;
    std::optional<CurbsideState> Current;
    std::vector<std::string> Packed;  // "shelf/lane" per packed unit
    int Delivered = 0;
    int Released = 0;

    // Returns a copy, so the runtime works on a snapshot while commits change Store.
    InventorySnapshotDto Inventory() const override { return Store; }
    bool TryShelf(std::string_view shelfId, std::string_view, EmployeePoint& point) const override {
        for (const auto& shelf : Store.Shelves) {
            if (shelf.ShelfEntityId == shelfId) {
                // The standing point is one metre in front of the shelf and ignores the lane. An
                // unknown shelf gives false, which the picker treats as unreachable.
                point = {shelf.Position.X, 0.0f, -4.0f};
                return true;
            }
        }
        return false;
    }
    std::optional<CurbsideState> Order() const override { return Current; }
    bool CanClaimOrder() const override { return true; }
    bool TryOrderPoint(const CurbsideState&, bool pickup, EmployeePoint& point) const override {
        point = pickup ? EmployeePoint{0.0f, 0.0f, 5.0f} : EmployeePoint{-5.0f, 0.0f, 5.0f};
        return true;
    }
    AuthorityCommandPlan WorkOrder(const EmployeeState& e, const CurbsideRequest& request) override {
        // Id and request are captured by value because Picker resets the employee right after this
        // call, before the plan is committed. Current must still be set when the commit runs.
        return AuthorityCommandPlan::Accept(
            [this, id = e.Id, request] {
                if (request.Action == CurbsideAction::Claim || request.Action == CurbsideAction::Pickup) {
                    Current->EmployeeCarrier = id;
                    Current->BoxIssued = true;
                } else if (request.Action == CurbsideAction::Pack) {
                    // Packs one unit into the first line that is still short and stops there, so
                    // an order for 3 milk needs three Pack plans.
                    for (auto& line : Current->Lines) {
                        if (line.ProductId == request.ProductId && line.Packed < line.Required) {
                            ++line.Packed;
                            break;
                        }
                    }
                    for (auto& shelf : Store.Shelves) {
                        for (auto& lane : shelf.Lanes) {
                            // Shelf and lane id must both match, since lane ids such as "lane.1"
                            // repeat on different shelves.
                            if (shelf.ShelfEntityId == request.ShelfId && lane.LaneId == request.LaneId) {
                                --lane.Quantity;
                            }
                        }
                    }
                    Packed.push_back(request.ShelfId + "/" + request.LaneId);
                } else if (request.Action == CurbsideAction::Deliver) {
                    // Leaving the Waiting phase is what makes the picker let go of the order and
                    // wait for another.
                    Current->Phase = CurbsidePhase::Departing;
                    ++Delivered;
                }
            },
            {{395, 2, "{}"}});
    }
    AuthorityCommandPlan ReleaseOrder(std::string_view employeeId) override {
        if (!Current || Current->EmployeeCarrier != employeeId) {
            // An accepted plan without events tells Picker that nothing is held, and it goes on to
            // the dismissal. The releasing plan below must carry an event, or Picker would skip it
            // and its commit would not run.
            return AuthorityCommandPlan::AcceptNoChange();
        }
        return AuthorityCommandPlan::Accept(
            [this] {
                Current->EmployeeCarrier.clear();
                ++Released;
            },
            {{395, 2, "{}"}});
    }
};

Shared::EmployeeRuleData Row(EmployeeRole role, std::string id) { return Testing::QuickRow(role, std::move(id)); }

// Serial 7 yields the order id "curbside.7", which the PickerTaskCurrent test relies on.
CurbsideState Waiting(std::vector<Curbside::Shared::CurbsideLine> lines) {
    CurbsideState order;
    order.Serial = 7;
    order.Phase = CurbsidePhase::Waiting;
    order.Lines = std::move(lines);
    return order;
}

// The complete setup for one test. The constructor body runs after the members are built and
// registers both features before the player becomes ready.
struct CurbRoom {
    CurbRoom() {
        Economy.Register(Server);
        Employees.Register(Server);
        Driver.Ready("p1");
    }
    // Pickers are hired with coupons.
    void Hire() {
        // Static, so the command ids stay different across hires and across the tests of one run.
        static int hires = 0;
        const auto plan = Employees.PlanCouponHire(EmployeeRole::Picker, false);
        // A failing ASSERT in a helper leaves only the helper; the calling test would continue
        // without the picker.
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        Server.Commands().EnqueueSystemPlan("hire-" + std::to_string(++hires), plan);
        Driver.Tick();
    }
    void Send(EmployeeAction action, std::string employeeId = {}) {
        static int serial = 500;
        // Room for 32 hex digits and the terminating zero. The counter is raised before use, so
        // the first id ends in 1f5, which is 501.
        char id[33];
        std::snprintf(id, sizeof id, "%032x", ++serial);
        Shared::EmployeeRequest request;
        request.RequestId = id;
        request.Action = action;
        request.Role = EmployeeRole::Picker;
        request.EmployeeId = std::move(employeeId);
        ASSERT_TRUE(Driver.Send("p1", 260, 11, Networking::Protocol::Mapping::RecordJson::Write(request)).Accepted());
    }
    // One step is 50 ms of employee time followed by a server tick that handles the queued plans,
    // so 400 steps are 20 seconds.
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            Employees.Tick(50);
            Driver.Tick();
            for (const auto& e : Employees.Capture().Employees) {
                auto& seen = Statuses[e.Id];
                // Stores a status only when it differs from the last one, which turns the samples
                // into a history of changes. A status that comes and goes within one step is not
                // recorded.
                if (seen.empty() || seen.back() != e.Reason) {
                    seen.push_back(e.Reason);
                }
            }
        }
    }
    // Looks for the expected texts as a subsequence: other statuses may lie between them, but the
    // order must hold. An employee with no history gives false.
    bool SawInOrder(const std::string& id, const std::vector<std::string>& expected) {
        const auto& seen = Statuses[id];
        auto at = seen.begin();
        for (const auto& s : expected) {
            at = std::find(at, seen.end(), s);
            if (at == seen.end()) {
                return false;
            }
        }
        return true;
    }

    // Members are built in the order they are declared. Server comes first because Driver is bound
    // to it, and Floor comes before Employees, which receives it.
    Pellowick::Server::Entry::AuthorityServerEntry Server{std::nullopt, 4, 15.0, 2048, 4194304};
    Economy::Server::EconomyAuthorityRuntime Economy{Economy::Server::Testing::EconomyState(5000)};
    // Shared with the runtime, so a test can change the order or the shelves in the middle of a
    // run and the next step sees it.
    std::shared_ptr<CurbWorld> Floor = std::make_shared<CurbWorld>();
    EmployeeAuthorityRuntime Employees{{Row(EmployeeRole::Cashier, "employee.cashier"),
                                        Row(EmployeeRole::Restocker, "employee.restocker"),
                                        Row(EmployeeRole::Picker, "employee.picker")},
                                       Floor,
                                       [this] { return &Economy; }};
    Pellowick::Server::Testing::AuthorityCommandDriver Driver{Server};
    std::map<std::string, std::vector<std::string>> Statuses;
};

TEST(EmployeePicker, APickerPacksEveryUnitFromTheNearestLaneAndDeliversTheOrder) {
    CurbRoom room;
    // Two milk shelves at the same spot: the tie goes to the ordinal id order ("shelf.10" before "shelf.9").
    room.Floor->Store.Shelves = {Shelf("shelf.9", 2.0f, {{"lane.1", "milk", 5, 12}}),
                                 Shelf("shelf.10", 2.0f, {{"lane.1", "milk", 5, 12}}),
                                 Shelf("shelf.tea", 6.0f, {{"lane.1", "tea", 0, 12}, {"lane.2", "tea", 2, 12}})};
    // The numbers are required and packed units: three milk and one tea, nothing packed yet.
    room.Floor->Current = Waiting({{"milk", 3, 0}, {"tea", 1, 0}});
    room.Hire();
    room.Run(400);
    EXPECT_TRUE(room.SawInOrder("employee.1", {"前往接单", "前往拣货", "拣货装箱", "送往汽车"}));
    // Milk comes first because its shelves at x = 2 are nearer than the tea at x = 6. Once three
    // units are packed, milk is no longer lacking. The tea comes from lane.2, as lane.1 is empty.
    EXPECT_EQ(room.Floor->Packed, (std::vector<std::string>{"shelf.10/lane.1", "shelf.10/lane.1", "shelf.10/lane.1",
                                                            "shelf.tea/lane.2"}));
    EXPECT_EQ(room.Floor->Delivered, 1);
    // The delivered order is departing and no longer waiting, so the picker is back to waiting for
    // an order.
    EXPECT_EQ(room.Employees.Capture().Employees.at(0).Reason, "等待汽车订单");
}

TEST(EmployeePicker, ASecondPickerLeavesTheOrderToTheOneWalkingToIt) {
    CurbRoom room;
    room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 5, 12}})};
    room.Hire();
    room.Hire();
    // Lets both pickers settle without an order, so they compete for it when it appears.
    room.Run(2);
    room.Floor->Current = Waiting({{"milk", 1, 0}});
    // Six steps are 300 ms, short enough that the chosen picker is still walking when the roster
    // is captured.
    room.Run(6);
    const auto roster = room.Employees.Capture();
    const auto walking = std::count_if(roster.Employees.begin(), roster.Employees.end(), [](const EmployeeState& e) {
        return e.Activity == EmployeeActivity::WalkingToOrder;
    });
    EXPECT_EQ(walking, 1);
    // Comparing the two results with != works as an exclusive or: exactly one picker may have set
    // out.
    EXPECT_TRUE(room.SawInOrder("employee.1", {"前往接单"}) != room.SawInOrder("employee.2", {"前往接单"}));
    EXPECT_TRUE(room.SawInOrder("employee.1", {"订单已有员工处理"}) ||
                room.SawInOrder("employee.2", {"订单已有员工处理"}));
}

TEST(EmployeePicker, ADismissedPickerReleasesItsOrderBeforeLeaving) {
    CurbRoom room;
    room.Floor->Store.Shelves = {Shelf("shelf.a", 2.0f, {{"lane.1", "milk", 5, 12}})};
    room.Floor->Current = Waiting({{"milk", 2, 0}});
    room.Hire();
    // Steps until the order is held, so the dismissal hits a picker in the middle of its work. The
    // limit of 100 keeps a broken claim from looping forever, and the assertion after it reports
    // that case.
    for (int i = 0; i < 100 && room.Floor->Current->EmployeeCarrier.empty(); ++i) {
        room.Run(1);
    }
    ASSERT_EQ(room.Floor->Current->EmployeeCarrier, "employee.1");
    room.Send(EmployeeAction::Dismiss, "employee.1");
    room.Run(40);
    // Exactly one release: the first call returns the release plan, and after its commit the next
    // call finds nothing held and removes the employee.
    EXPECT_EQ(room.Floor->Released, 1);
    EXPECT_TRUE(room.Floor->Current->EmployeeCarrier.empty());
    EXPECT_TRUE(room.Employees.Capture().Employees.empty());
}

TEST(EmployeePicker, PickerTaskCurrentFollowsTheOrder) {
    EmployeeState e;
    e.Id = "employee.1";
    e.StationId = "curbside.7";
    auto order = Waiting({{"milk", 1, 0}});
    struct Case {
        EmployeeActivity Activity;
        std::string Carrier;
        std::string EmployeeCarrier;
        CurbsidePhase Phase;
        bool Current;
    };
    // Reads as activity, player carrier, employee carrier, phase and expected result. Idle passes
    // even without an order. Walking to the order needs it free or held by this picker, while
    // walking to a shelf requires holding it. A player carrying the order or a departing car ends
    // the task in either case.
    const std::vector<Case> cases = {
        {EmployeeActivity::Idle, "", "", CurbsidePhase::Empty, true},
        {EmployeeActivity::WalkingToOrder, "", "", CurbsidePhase::Waiting, true},
        {EmployeeActivity::WalkingToOrder, "", "employee.2", CurbsidePhase::Waiting, false},
        {EmployeeActivity::WalkingToShelf, "", "employee.1", CurbsidePhase::Waiting, true},
        {EmployeeActivity::WalkingToShelf, "p1", "employee.1", CurbsidePhase::Waiting, false},
        {EmployeeActivity::WalkingToShelf, "", "employee.1", CurbsidePhase::Departing, false},
        {EmployeeActivity::WalkingToShelf, "", "", CurbsidePhase::Waiting, false},
    };
    // The same employee and order are reused, so the loop must set the four varying fields each
    // time; the station id stays fixed.
    for (const auto& c : cases) {
        e.Activity = c.Activity;
        order.Carrier = c.Carrier;
        order.EmployeeCarrier = c.EmployeeCarrier;
        order.Phase = c.Phase;
        EXPECT_EQ(EmployeeAuthorityRuntime::PickerTaskCurrent(e, order), c.Current) << static_cast<int>(c.Activity);
    }
    // Without an order only idle or paused employees pass, so a picker still walking has lost its
    // task.
    e.Activity = EmployeeActivity::WalkingToOrder;
    EXPECT_FALSE(EmployeeAuthorityRuntime::PickerTaskCurrent(e, std::nullopt));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::Server
