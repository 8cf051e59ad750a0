/*
 * Drives the authority through a real command processor while public fields on fake worlds script
 * the answers. Build connects a world, a server and an authority; Step then moves the clock,
 * raises the customer day's tick so that the authority can queue its timeline step, and ticks the
 * driver, which commits it. Published decodes the resulting order events, so tests can compare
 * whole states. The fakes also record their calls, which shows what was only planned and what was
 * committed.
 */
#pragma once

// The curbside authority test fixture: a real server and command driver, a scripted store world (with an
// employee variant) and a real economy for payments.

#include <gtest/gtest.h>

#include "features/curbside/server/curbside_authority.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/curbside/shared/curbside_json.hpp"
#include "features/economy/server/economy_authority_runtime.hpp"
#include "core/foundation/errors.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "core/server/testing/authority_command_driver_for_tests.hpp"
#include "features/store_day/server/testing/store_day_fakes_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

// Reaches the departure step that player deliveries use.
class CurbsideAuthorityTestAccess {
public:
    // Skips the checks for carrying, completeness and distance that Plan makes first, so a test
    // can depart with any state, successful or not. The result is only a plan and takes effect
    // once committed.
    static Commands::AuthorityCommandPlan Depart(CurbsideAuthority& authority, Shared::CurbsideState state,
                                                 bool success, std::string_view actor, bool employee) {
        return authority.Depart(std::move(state), success, actor, employee);
    }
    // Lets a test put a state of its own in place through the normal change path, with no
    // dependency and no labour events.
    static Commands::AuthorityCommandPlan Change(CurbsideAuthority& authority, Shared::CurbsideState state) {
        return authority.Change(std::move(state), nullptr, {});
    }
};

namespace Testing {

using Commands::AuthorityCommandPlan;
using Commands::AuthorityCommandRejection;
using Shared::CurbsidePhase;
using Shared::CurbsideState;
using Shared::CurbsideWire;
namespace Economy = Features::Economy;
namespace Protocol = Networking::Protocol;

// The times are all multiples of the 1000 ms that Step uses by default, so tests can count whole
// steps: arrival at 30000 and cutoff at 40000 lie ten steps apart. UnlockDay equals FakeWorld's
// Today, so orders are unlocked without changing the day.
inline Shared::CurbsideRuleData Rules() {
    Shared::CurbsideRuleData r;
    r.MaximumPricePercent = 150;
    r.UnlockDay = 2;
    r.FirstArrivalMilliseconds = 30000;
    r.CooldownMilliseconds = 3000;
    r.SpawnCutoffMilliseconds = 40000;
    r.FirstDayMaximumOrders = 1;
    r.DailyMaximumOrders = 2;
    r.BaseWaitMilliseconds = 2000;
    r.PerUnitWaitMilliseconds = 1000;
    r.PerKindWaitMilliseconds = 1000;
    r.FirstOrderWaitPercent = 150;
    r.MaximumWaitMilliseconds = 100000;
    r.FirstOrderMaximumKinds = 1;
    r.FirstOrderMaximumUnits = 2;
    r.MaximumKinds = 2;
    r.MaximumUnits = 5;
    r.ServiceFeeCents = 100;
    r.PerUnitServiceFeeCents = 10;
    r.ApproachMilliseconds = 2000;
    r.DepartureMilliseconds = 2000;
    return r;
}

// Each answer is a plain field that applies to all players alike, except Ready, which looks the
// player up in NotReady.
class FakeWorld : public ICurbsideWorld {
public:
    std::int32_t Today = 2;
    std::int32_t Elapsed = 0;
    bool Spawn = true;
    bool Closing = false;
    bool Available = true;
    std::set<std::string, std::less<>> NotReady;
    std::vector<CurbsideStock> Shelves = {{"milk", 4, 300, 500, 120}, {"bread", 6, 200, 250, 80}};
    // Not owned, and null until Build sets it. Credit dereferences it, so a world used without
    // Build needs it set first.
    Economy::Server::EconomyAuthorityRuntime* Cash = nullptr;
    std::optional<AuthorityCommandPlan> ReturnAnswer;
    std::vector<CurbsideState> Returned;
    std::optional<AuthorityCommandPlan> SalvageAnswer;  // none: the interface's default (written off)
    std::vector<CurbsideState> Salvaged;

    std::int32_t Day() override { return Today; }
    std::int32_t ElapsedMilliseconds() override { return Elapsed; }
    bool CanSpawn() override { return Spawn; }
    bool IsClosing() override { return Closing; }
    bool IsAvailable() override { return Available; }
    bool Ready(std::string_view player) override { return !NotReady.contains(player); }
    bool HandsEmpty = true;
    bool AtCar = true;
    bool Close = true;
    // Stays unchanged when the authority refuses before asking, for instance on a drop with a
    // non-finite coordinate.
    std::vector<float> NearAsked;  // the last point Near was asked about
    std::optional<AuthorityCommandPlan> TakeAnswer;  // none: a take that counts `Taken` on commit
    // TakeCalls rises when a take is planned, Taken only when its plan commits. A take that is
    // planned but dropped therefore leaves them at 1 and 0.
    int TakeCalls = 0;
    int Taken = 0;

    bool EmptyHands(std::string_view) override { return HandsEmpty; }
    bool NearCar(std::string_view) override { return AtCar; }
    bool Near(std::string_view, float x, float y, float z) override {
        NearAsked = {x, y, z};
        return Close;
    }
    std::vector<CurbsideStock> Stock() override { return Shelves; }
    Plan Take(std::string_view, std::string_view orderId, const Shared::CurbsideRequest& request) override {
        return CountedTake(orderId, request);
    }
    Plan CountedTake(std::string_view orderId, const Shared::CurbsideRequest& request) {
        ++TakeCalls;
        // A scripted answer replaces the whole plan, so Taken does not move even if that answer is
        // an acceptance.
        if (TakeAnswer) {
            return *TakeAnswer;
        }
        // The callback captures this, so the world must still exist when the plan commits. The
        // event payload joins order id and product, which lets a test recognise this take among
        // the committed events.
        return Plan::Accept([this] { ++Taken; },
                            {DomainEvent{212, 1, std::string(orderId) + ":" + request.ProductId}});
    }
    Plan Credit(std::string_view player, const CurbsideState& state) override {
        return Cash->PlanCredit(state.OrderId() + ".sale", Economy::Shared::EconomyCurrencyId::Primary,
                                state.RewardCents, Economy::Shared::EconomyTransactionReason::SaleRevenue, player);
    }
    Plan ReturnGoods(const CurbsideState& state) override {
        // Recorded before the answer is chosen, so refused returns are counted too and a test can
        // check how many attempts were made.
        Returned.push_back(state);
        return ReturnAnswer ? *ReturnAnswer : Plan::AcceptNoChange();
    }
    Plan SalvageGoods(const CurbsideState& state) override {
        Salvaged.push_back(state);
        // The qualified name calls the interface's own default; an unqualified call would come
        // back to this override without end.
        return SalvageAnswer ? *SalvageAnswer : ICurbsideWorld::SalvageGoods(state);
    }
    void PlaceBoxAtCar(CurbsideState& state) override {
        // Fixed values that a float holds exactly, so a test can compare the box position with
        // plain equality.
        state.BoxX = 4.0f;
        state.BoxY = 0.5f;
        state.BoxZ = -6.0f;
    }
};

// Adds the traffic interface to the same fake; the plain FakeWorld lacks it, so both kinds of
// world can be tested.
class TrafficWorld final : public FakeWorld, public ICurbsideTrafficWorld {
public:
    bool Allow = true;
    bool CanAdvanceCar(const CurbsideState&, std::int32_t) override { return Allow; }
};

// The authority finds the employee interface by dynamic_cast, so PlanEmployee can only get past
// its first check with this world; with a plain FakeWorld it always refuses.
class EmployeeWorld final : public FakeWorld, public ICurbsideEmployeeWorld {
public:
    bool CanWork = true;
    bool EmployeeAtCar = true;
    bool EmployeeAtBox = true;

    bool EmployeeCanWork(std::string_view) override { return CanWork; }
    bool EmployeeNearCar(std::string_view) override { return EmployeeAtCar; }
    bool EmployeeNearBox(std::string_view, const CurbsideState&) override { return EmployeeAtBox; }
    Plan EmployeeTake(std::string_view, std::string_view orderId, const Shared::CurbsideRequest& request) override {
        // Shares the players' counters and TakeAnswer, so Taken sums the takes of both.
        return CountedTake(orderId, request);
    }
};

class CurbsideAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override { Build(std::make_shared<FakeWorld>()); }

    // SetUp calls this with the plain world. A test that needs the traffic or employee world calls
    // it again, which replaces the server, authority and driver and loses their earlier state.
    void Build(std::shared_ptr<FakeWorld> fake) {
        authority.reset();
        world = std::move(fake);
        world->Cash = &economy;
        server = std::make_unique<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 30.0,
                                                                                              2048, 4194304);
        const auto rules = Rules();
        // Passing the address of a local is fine because the constructor copies the rules.
        authority = std::make_unique<CurbsideAuthority>(&rules, world);
        authority->Register(server.get());
        driver = std::make_unique<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver>(*server);
        driver->Ready("p1");
        // Captures the fixture and not the authority, so a tick reaches whichever authority the
        // last Build made.
        ticked = customers->SimulationTicked().Subscribe([this](std::int32_t ms) { authority->Tick(ms); });
    }

    // One customer-day simulation step and one processor tick; the curbside events it committed.
    std::vector<CurbsideState> Step(std::int32_t ms = 1000) {
        // The clock moves before the tick is raised, so the step is planned with the new time:
        // from 29000, a default step is planned at 30000.
        world->Elapsed += ms;
        customers->SimulationTicked().Raise(ms);
        return Published(driver->Tick());
    }

    // Steps until the phase changes (at most `limit` steps).
    void StepUntil(CurbsidePhase phase, int limit = 200) {
        // The phase is read before each step, so no time passes if it already matches.
        for (int i = 0; i < limit && authority->Capture().Phase != phase; ++i) {
            Step();
        }
        // A failed ASSERT returns from this helper only; the calling test goes on unless it checks
        // for the failure itself.
        ASSERT_EQ(authority->Capture().Phase, phase);
    }

    static std::vector<CurbsideState> Published(
        const ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome& o) {
        std::vector<CurbsideState> states;
        for (const auto& commit : o.Commits) {
            for (const auto& event : commit.Events) {
                // A commit can also carry events of other kinds, such as the one from a take, and
                // these are skipped.
                if (event && event->TypeId == CurbsideWire::Event) {
                    EXPECT_EQ(event->SchemaVersion, CurbsideWire::Schema);
                    CurbsideState state;
                    // A missing payload is read as empty text. A failed read marks the test as
                    // failed but still adds the state, so the list keeps one entry per curbside
                    // event.
                    EXPECT_TRUE(Shared::CurbsideJson::TryRead(event->Payload.value_or(""), state));
                    states.push_back(state);
                }
            }
        }
        return states;
    }

    // Runs a plan as a system plan through the processor.
    std::vector<Protocol::CommitMessage> Commit(const AuthorityCommandPlan& plan, const std::string& cause) {
        // An unaccepted plan fails the test here but is still queued. Neither the clock nor the
        // customer day moves, so this raises no timeline tick. A cause starting with
        // TickCausePrefix would be treated as a timeline step if the plan were dropped.
        EXPECT_TRUE(plan.Accepted()) << plan.Detail();
        server->Commands().EnqueueSystemPlan(cause, plan);
        return driver->Tick().Commits;
    }

    // Reaches day 2 at 30 s with a car waiting.
    void ArriveAndPark() {
        // One default step from here lands exactly on FirstArrivalMilliseconds, 30000, and the
        // next reaches 31000, still below the cutoff of 40000.
        world->Elapsed = 29000;
        Step();  // Empty on day 0 adopts day 2
        Step();  // spawns at 31 s
        ASSERT_EQ(authority->Capture().Phase, CurbsidePhase::Approaching);
        StepUntil(CurbsidePhase::Waiting);
    }

    std::shared_ptr<StoreDay::Server::Testing::FakeCustomerDay> customers =
        std::make_shared<StoreDay::Server::Testing::FakeCustomerDay>();
    // Declared before world, server and authority, so it is destroyed after them and the raw Cash
    // pointer stays valid for as long as they exist.
    Economy::Server::EconomyAuthorityRuntime economy;
    std::shared_ptr<FakeWorld> world;
    std::unique_ptr<::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry> server;
    std::unique_ptr<CurbsideAuthority> authority;
    std::unique_ptr<::Quorvane::Pellowick::Server::Testing::AuthorityCommandDriver> driver;
    // Declared last and therefore destroyed first, while the authority that its callback uses
    // still exists.
    Foundation::Subscription ticked;
};


}  // namespace Testing
}  // namespace Quorvane::Pellowick::Features::Curbside::Server
