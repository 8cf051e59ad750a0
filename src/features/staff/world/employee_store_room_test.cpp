// A host and a guest over the real router, the host's employees working the navmesh store through the real
// economy, inventory and curbside authorities; the guest mirrors the roster, the money and the inventory.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "core/runtime/testing/router_room_for_tests.hpp"
#include "features/curbside/client/curbside_replica.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/economy/server/economy_authority_for_tests.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/server/testing/inventory_authority_fixture_for_tests.hpp"
#include "features/staff/client/employee_client_runtime.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/server/employee_authority.hpp"
#include "features/staff/world/testing/employee_car_store_for_tests.hpp"
#include "features/staff/world/testing/employee_store_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Employees::World {
namespace {

using Curbside::Shared::CurbsidePhase;
using Runtime::Testing::RouterRoom;
using Shared::EmployeeActivity;
using Shared::EmployeeRole;
using InventoryFixture = Inventory::Server::Testing::InventoryAuthorityFixture;

// Runs one host and one guest in a room. Tests act through the guest's requests or the host's
// plans, advance time with Step, and then compare the guest's replicas with the host's
// authorities.
class EmployeeStoreRoom : public ::testing::Test {
protected:
    EmployeeStoreRoom() {
        // Called with a member's name and registry, it gives that member its own replicas and
        // files them by name. It must be set before Open adds the host and the guest.
        room.ExtraReplicas = [this](const std::string& member,
                                    Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
            auto roster = Client::EmployeeReplica::Create();
            roster->Register(&registry);
            rosters[member] = roster;
            auto money = Economy::Client::EconomyReplica::Create();
            money->Register(&registry);
            economies[member] = money;
            auto stock = std::make_shared<Inventory::Client::InventoryReplica>();
            stock->Register(&registry);
            inventories[member] = stock;
            // Read when the callback runs, not when it is set, so Open has to store the flag
            // before it adds members.
            if (car) {
                auto order = Curbside::Client::CurbsideReplica::Create();
                order->Register(&registry);
                orders[member] = order;
            }
        };
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        const auto store = Engine::Navigation::Testing::BuildTestStore(engine, navigation.Areas().IndexOf("StaffOnly"));
        // The order matters: the store's objects are created, their transforms are pushed to
        // physics, and only then is the navigation mesh built from the scene.
        engine.Physics().SyncTransforms();
        navigation.Build(engine.Scenes().ActiveScene(), store.Profile);
        places.Entrance = [] { return EmployeePoint{0.0f, 0.0f, 0.5f}; };
        // Both ids are ignored, so every lane has the same standing point. That is enough here, as
        // the tests follow lane.a alone.
        places.LaneFront = [](std::string_view, std::string_view) { return std::optional(EmployeePoint{4.5f, 0.0f, 1.2f}); };
        places.Bins = [] { return std::vector<EmployeeBin>{{"bin.1", {0.0f, 0.0f, 5.0f}}}; };
        places.Stations = [this] {
            std::vector<EmployeeStation> stations;
            // Listed with station.9 first on purpose: as text "station.10" sorts before
            // "station.9", so the cashier test can tell ordinal order from list order. Looking up
            // a station in the map adds it as free, and the map is read at each call, so a test
            // can occupy a station later.
            for (const auto& [id, x] : {std::pair{"station.9", 6.0f}, std::pair{"station.10", -6.0f}}) {
                stations.push_back({id, {x, 0.0f, 4.0f}, {x, 0.0f, 5.5f}, {0.0f, 0.0f, -1.0f}, occupied[id], false});
            }
            return stations;
        };
    }

    // The host with the store (a rack box of `boxQuantity` units, lane.a at 3 of 12), the guest, gameplay on.
    void Open(std::int32_t boxQuantity, bool withCar = false) {
        // Set before AddHost and AddGuest below, because the replica callback reads it to decide
        // on the curbside replica.
        car = withCar;
        auto world = InventoryFixture::WithSlottedBox(Inventory::Server::Testing::SmallWorld(), "box.r1",
                                                      "rack.1.slot.1", boxQuantity);
        inventory = std::make_unique<Inventory::Server::InventoryAuthorityRuntime>(
            world, std::make_shared<Inventory::Server::Testing::FakePositions>());
        // The first point places the slot and the last one lies one unit in front of it.
        inventory->RegisterBoxStorage("rack.1.slot.1", {3.0f, 0.0f, 2.0f}, {}, {3.0f, 0.0f, 1.0f});
        // The same id and position as the bin in the places above. The two must stay in step, or
        // an employee would walk to a spot that does not match the disposal target.
        inventory->RegisterDisposalTarget("bin.1", 0.0f, 0.0f, 5.0f);
        auto& host = room.AddHost();
        auto* server = host.Composition->Server().get();
        economy.Register(*server);
        inventory->Register(server);
        if (withCar) {
            // The employees runtime does not exist yet at this point. The lambda looks it up
            // through the fixture when it is called, so it must not run before the assignment
            // further down.
            carStore = std::make_shared<Testing::CarStore>(*inventory, economy, [this](std::string_view id) {
                const auto roster = employees->Capture();
                const auto* e = roster.Find(id);
                return e != nullptr ? std::optional(e->Position) : std::nullopt;
            });
            // The authority is given the address of the rules member, which is declared before it
            // and therefore outlives it.
            curbside = std::make_unique<Curbside::Server::CurbsideAuthority>(&carRules, carStore);
            curbside->Register(server);
            // Has to be filled in before the places are handed to the store world below. Pickup
            // leads to the order's box, the other case to the car.
            places.OrderPoint = [](const Curbside::Shared::CurbsideState& order, bool pickup) {
                return std::optional(pickup ? EmployeePoint{order.BoxX, 0.0f, order.BoxZ} : Testing::CarStore::Car);
            };
        }
        // Created last because its world takes the inventory and curbside pointers made above. The
        // curbside pointer is null when the test has no car.
        employees = std::make_unique<Server::EmployeeAuthorityRuntime>(
            std::vector<Shared::EmployeeRuleData>{Testing::Row(EmployeeRole::Cashier, "employee.cashier"),
                                                  Testing::Row(EmployeeRole::Restocker, "employee.restocker"),
                                                  Testing::Row(EmployeeRole::Picker, "employee.picker")},
            std::make_shared<EmployeeStoreWorld>(navigation, inventory.get(), curbside.get(), places),
            [this] { return &economy; });
        employees->Register(*server);
        // The guest is added only after the host's authorities are registered, and gameplay starts
        // once all members report ready.
        room.AddGuest("guest1");
        room.Start();
        room.Join("guest1");
        ASSERT_TRUE(room.StepUntil([&] { return room.AllReady(); }, 30.0));
        room.StartGameplay();
        // Made here rather than with the other members because it needs the composition of a guest
        // that has joined.
        client.emplace(room.Member("guest1").Composition->Client());
    }
    // The guest asks; true once the command is sent.
    bool Ask(Shared::EmployeeAction action, EmployeeRole role, std::string id = {}) {
        Shared::EmployeeRequest request;
        // Gives 24 letters plus eight digits, 32 characters in all. The counter rises with each
        // request, so the first ends in 10000001 and no id repeats within a test.
        request.RequestId = std::string(24, 'a') + std::to_string(10000000 + ++requests);
        request.Action = action;
        request.Role = role;
        request.EmployeeId = std::move(id);
        // Submit is tried again with the same request until it accepts or five seconds pass.
        // Success says nothing about the outcome, so tests wait for the roster or the balance
        // afterwards.
        return room.StepUntil([&] { return client->Submit(request); }, 5.0);
    }
    // One 50 ms simulation step of the host, then the room runs for it.
    void Step() {
        // The authorities are ticked by hand and the room then runs for the same 50 ms, so
        // simulation and network time advance together. Employees do no work while a test steps
        // the room directly.
        employees->Tick(50);
        if (curbside) {
            // The store's clock moves before the curbside tick, so that tick already sees the new
            // time.
            carStore->Elapsed += 50;
            curbside->Tick(50);
        }
        room.StepFor(0.05);
        const auto roster = employees->Capture();
        // Records the first employee's status only when it changes, which gives a history without
        // repeats in a row. It is sampled once per step, so a status that comes and goes within
        // one step is not recorded.
        if (!roster.Employees.empty() && (statuses.empty() || statuses.back() != roster.Employees[0].Reason)) {
            statuses.push_back(roster.Employees[0].Reason);
        }
    }
    bool StepUntil(const std::function<bool()>& done, int steps) {
        // The condition is tested before each step and once more after the last. The limit counts
        // steps of 50 ms: 600 steps are 30 simulated seconds.
        for (int i = 0; i < steps && !done(); ++i) {
            Step();
        }
        return done();
    }
    // True when the expected statuses occur in this order, with others allowed in between. The
    // search resumes at the entry just matched, so neighbouring expected entries should differ.
    bool SawInOrder(const std::vector<std::string>& expected) const {
        auto at = statuses.begin();
        for (const auto& s : expected) {
            at = std::find(at, statuses.end(), s);
            if (at == statuses.end()) {
                return false;
            }
        }
        return true;
    }
    static std::int32_t LaneA(const Inventory::Shared::InventorySnapshotDto& store) {
        for (const auto& shelf : store.Shelves) {
            for (const auto& lane : shelf.Lanes) {
                if (shelf.ShelfEntityId == "shelf.1" && lane.LaneId == "lane.a") {
                    return lane.Quantity;
                }
            }
        }
        // Minus one marks a missing lane and cannot be mistaken for an empty one, which gives 0.
        return -1;
    }
    // Like the two getters below, it reads what has reached the guest, which may trail the host by
    // some steps. The lookup throws if the guest was never added.
    std::int32_t GuestLane() const { return LaneA(inventories.at("guest1")->Capture()); }
    Shared::EmployeeSnapshot GuestRoster() const { return rosters.at("guest1")->Capture(); }
    std::int64_t GuestBalance() const {
        return economies.at("guest1")->GetBalance(Economy::Shared::EconomyCurrencyId::Primary);
    }

    std::shared_ptr<Engine::CapturingLogSink> log = std::make_shared<Engine::CapturingLogSink>();
    Engine::EngineInstance engine{Engine::Testing::TestOptions(log)};
    Engine::Navigation::NavigationWorld navigation{Testing::StoreNavigationSettings()};
    EmployeeStorePlaces places;
    // Keyed by station id; true means a player is at the counter.
    std::map<std::string, bool> occupied;
    Economy::Server::EconomyAuthorityRuntime economy{Economy::Server::Testing::EconomyState(5000)};
    std::unique_ptr<Inventory::Server::InventoryAuthorityRuntime> inventory;
    Curbside::Shared::CurbsideRuleData carRules = Testing::CarRules();
    std::shared_ptr<Testing::CarStore> carStore;
    std::unique_ptr<Curbside::Server::CurbsideAuthority> curbside;
    std::unique_ptr<Server::EmployeeAuthorityRuntime> employees;
    std::map<std::string, std::shared_ptr<Client::EmployeeReplica>> rosters;
    std::map<std::string, std::shared_ptr<Economy::Client::EconomyReplica>> economies;
    std::map<std::string, std::shared_ptr<Inventory::Client::InventoryReplica>> inventories;
    // Filled only when the room was opened with a car.
    std::map<std::string, std::shared_ptr<Curbside::Client::CurbsideReplica>> orders;
    bool car = false;
    // Status texts of the first employee in the roster, oldest first; only Step adds to it.
    std::vector<std::string> statuses;
    int requests = 0;
    std::optional<Client::EmployeeClientRuntime> client;
    RouterRoom room;  // last: its runtimes stop before the feature state goes
};

TEST_F(EmployeeStoreRoom, AHiredRestockerFillsTheLaneOnHostAndGuest) {
    Open(9);  // the box empties into lane.a (3 of 12)
    auto& server = *room.Host().Composition->Server();
    // Taken just before the hire, so that the journal read below returns only what the hire
    // committed.
    const auto before = server.Commands().Revision();
    ASSERT_TRUE(Ask(Shared::EmployeeAction::Hire, EmployeeRole::Restocker));
    // Steps the room alone: with the employees not ticking, no work of theirs can add a commit to
    // the one being counted.
    ASSERT_TRUE(room.StepUntil([&] { return GuestRoster().Employees.size() == 1; }, 5.0));
    std::vector<Networking::Protocol::CommitMessage> commits;
    ASSERT_TRUE(server.Journal().TryReadAfter(before, commits));
    ASSERT_EQ(commits.size(), 1u);  // the debit and the roster in one commit
    ASSERT_EQ(commits[0].Events.size(), 2u);
    EXPECT_EQ(commits[0].Events[0]->TypeId, 311);
    EXPECT_EQ(commits[0].Events[1]->TypeId, 350);
    // The starting 5000 less the hire price of 100.
    EXPECT_EQ(GuestBalance(), 4900);

    // The lane is tested first for a reason. On the first check no status has been recorded and
    // back() would be undefined, but the lane still holds 3, so the condition stops there.
    ASSERT_TRUE(StepUntil([&] { return GuestLane() == 12 && statuses.back() == "处理空箱" && !employees->Pending(); }, 600));
    EXPECT_TRUE(SawInOrder({"前往取货", "搬运货箱", "前往货架", "补货中", "处理空箱"}));
    EXPECT_EQ(LaneA(inventory->Capture()), 12);
    // The guest is compared with the published roster, not with the live capture, and gets up to
    // two seconds to catch up.
    EXPECT_TRUE(room.StepUntil([&] { return GuestRoster() == employees->CapturePublished(); }, 2.0));
    EXPECT_EQ(inventories.at("guest1")->Capture().Boxes, inventory->Capture().Boxes);
}

TEST_F(EmployeeStoreRoom, ADismissedRestockerPutsItsHalfBoxBackAndIsRefunded) {
    Open(12);  // nine units fit: three stay in the box
    ASSERT_TRUE(Ask(Shared::EmployeeAction::Hire, EmployeeRole::Restocker));
    // Looks for the moment when the lane is full and the box, with three units left, is still in
    // the employee's hands. A dismissal at any other time would not test the return of the box.
    const auto halfHeld = [&] {
        const auto store = inventories.at("guest1")->Capture();
        return std::any_of(store.Boxes.begin(), store.Boxes.end(), [](const auto& box) {
            return box.BoxEntityId == "box.r1" && box.HeldByEmployeeId == "employee.1" && box.RemainingQuantity == 3;
        });
    };
    ASSERT_TRUE(StepUntil(halfHeld, 600));
    ASSERT_TRUE(Ask(Shared::EmployeeAction::Dismiss, EmployeeRole::Restocker, "employee.1"));
    // Dismissal is not immediate: the employee needs simulation steps before leaving the roster,
    // so this uses the fixture's stepping and not the room's.
    ASSERT_TRUE(StepUntil([&] { return GuestRoster().Employees.empty(); }, 600));
    EXPECT_EQ(GuestBalance(), 5000 - 100 + 50);  // half the hire price comes back
    const auto store = inventories.at("guest1")->Capture();
    const auto box = std::find_if(store.Boxes.begin(), store.Boxes.end(),
                                  [](const auto& b) { return b.BoxEntityId == "box.r1"; });
    ASSERT_NE(box, store.Boxes.end());
    // Checked on the guest's copy, so it also shows that the return to the rack was replicated.
    EXPECT_TRUE(box->IsInBoxStorage());
    EXPECT_EQ(box->RemainingQuantity, 3);
    EXPECT_EQ(GuestLane(), 12);
}

TEST_F(EmployeeStoreRoom, CashiersTakeStationsInOrdinalOrderAndGiveWayToAPlayer) {
    Open(9);
    ASSERT_TRUE(Ask(Shared::EmployeeAction::Hire, EmployeeRole::Cashier));
    ASSERT_TRUE(Ask(Shared::EmployeeAction::Hire, EmployeeRole::Cashier));
    const auto serving = [&](std::size_t i, const char* station) {
        const auto roster = GuestRoster();
        // The size is tested first because the roster may hold fewer than two employees during the
        // first steps, and the index would then be out of range.
        return roster.Employees.size() == 2 && roster.Employees[i].StationId == station &&
               roster.Employees[i].Activity == EmployeeActivity::Cashier;
    };
    // The employee hired first gets station.10, the first station in text order, although the
    // places list it second.
    ASSERT_TRUE(StepUntil([&] { return serving(0, "station.10") && serving(1, "station.9"); }, 400));
    EXPECT_TRUE(employees->OwnsStation("employee.1", "station.10"));

    // The stations function reads this map at each call, so the change is seen without rebuilding
    // anything.
    occupied["station.10"] = true;  // a player takes the first counter
    ASSERT_TRUE(StepUntil([&] { return GuestRoster().Employees[0].Activity == EmployeeActivity::WaitingForPlayer; }, 200));
    EXPECT_EQ(GuestRoster().Employees[0].Reason, "玩家正在收银");
    EXPECT_FALSE(employees->OwnsStation("employee.1", "station.10"));
    // The second cashier keeps working, so a player displaces only the employee at that counter.
    EXPECT_TRUE(serving(1, "station.9"));
}

TEST_F(EmployeeStoreRoom, APickerPacksTheCarOrderAndTheGuestSeesTheLaneFall) {
    Open(9, true);
    // Up to 70 simulated seconds for the order to reach the waiting phase. No one is employed yet,
    // so the status history is still empty.
    ASSERT_TRUE(StepUntil([&] { return curbside->Capture().Phase == CurbsidePhase::Waiting; }, 1400));
    // Read before the picker is hired, while the order is still waiting.
    const auto required = curbside->Capture().Lines.at(0).Required;
    // The hire is queued on the host as a system plan and does not pass through the guest's
    // request path.
    room.Host().Composition->Server()->Commands().EnqueueSystemPlan(
        "hire-picker", employees->PlanCouponHire(EmployeeRole::Picker, false));
    ASSERT_TRUE(StepUntil([&] { return curbside->Capture().Phase != CurbsidePhase::Waiting; }, 800));
    EXPECT_TRUE(SawInOrder({"前往接单", "前往拣货", "拣货装箱", "送往汽车"}));
    // The lane starts at 3, so an order for 2 units, for example, would leave 1.
    EXPECT_EQ(LaneA(inventory->Capture()), 3 - required);
    EXPECT_TRUE(room.StepUntil([&] { return GuestLane() == 3 - required; }, 2.0));
    // The guest's whole order record has to equal the host's, not only its phase.
    EXPECT_TRUE(room.StepUntil([&] { return orders.at("guest1")->Capture() == curbside->Capture(); }, 2.0));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Employees::World
