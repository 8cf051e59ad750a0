/*
 * Checks how the curbside order's authority answers claim, pickup, drop, pack and deliver, asked
 * by players as commands or by employees as direct plans. A test parks the car, may commit a
 * prepared state or flip switches on the fake world, then sends one action and compares state,
 * published record, money and refusal text. The refusal tables start over with a new fake world
 * for each row, so a row cannot inherit a switch from the one before. The order used here needs
 * two units of milk on its first line, so Packed = 2 stands for a complete order throughout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "features/curbside/server/curbside_authority_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {
namespace {

using namespace Testing;
using Shared::CurbsideAction;
using Shared::CurbsideRequest;

// Adds the send, commit and arrange steps shared by the tests below. The carton's whereabouts are
// spread over three fields: BoxIssued false means no carton is out; BoxIssued with Carrier or
// EmployeeCarrier set means it is in someone's hands; BoxIssued with both empty means it stands at
// BoxX, BoxY, BoxZ.
class CurbsideActionsTest : public CurbsideAuthorityTest {
protected:
    // Build must come first, because ArriveAndPark works on the authority that belongs to this
    // fake. Calling Park again within a test starts over, which the table tests rely on.
    void Park(std::shared_ptr<FakeWorld> fake) {
        Build(std::move(fake));
        ArriveAndPark();
    }

    // The serial is read at the moment of the call, so build the request after Park; one built
    // earlier could name another order. Position fields keep their defaults unless the test sets
    // them.
    CurbsideRequest Request(CurbsideAction action, std::string product = {}) const {
        CurbsideRequest request;
        request.Serial = authority->Capture().Serial;
        request.Action = action;
        request.ShelfId = "shelf.1";
        request.LaneId = "lane.1";
        request.ProductId = std::move(product);
        return request;
    }

    // Sends the request as player `player` over command 660; an accepted one must publish exactly the new
    // state, one revision on, and leave the snapshot equal to it.
    ::Quorvane::Pellowick::Server::Testing::AuthorityCommandOutcome Send(const CurbsideRequest& request,
                                                                         const std::string& player = "p1") {
        // Taken before the send because both outcomes are judged against it: acceptance by a
        // revision exactly one higher, refusal by full equality.
        const auto before = authority->Capture();
        auto outcome = driver->Send(player, CurbsideWire::Command, CurbsideWire::Schema,
                                    Shared::CurbsideJson::Write(request));
        if (outcome.Accepted()) {
            ExpectPublished(outcome.Commits, before);
        } else {
            // A refusal sent through this helper must be a Conflict. A test that expects another
            // category has to call the driver itself.
            EXPECT_EQ(outcome.Rejection(), AuthorityCommandRejection::Conflict);
            EXPECT_EQ(authority->Capture(), before) << "a refusal changed the state";
        }
        return outcome;
    }

    // Runs an employee (or any direct) plan through the processor with the same checks.
    void CommitDirect(const AuthorityCommandPlan& plan) {
        // The caller's plan already exists when this runs, so the revision step measured here
        // belongs to the commit alone. Plan from the current state and commit before planning the
        // next action.
        const auto before = authority->Capture();
        ExpectPublished(Commit(plan, "direct"), before);
    }

    // Returns void because the ASSERT macros leave the enclosing function with a plain return. A
    // failed ASSERT therefore ends just these checks, and Send still hands its outcome to the
    // test.
    void ExpectPublished(const std::vector<Protocol::CommitMessage>& commits, const CurbsideState& before) {
        ASSERT_EQ(commits.size(), 1u);
        const auto published = Published({{}, commits, 0});
        // Guards the indexing below: an empty list would otherwise be read at position 0.
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0], authority->Capture());
        EXPECT_EQ(published[0].Revision, before.Revision + 1);
        // The stored payload must match the published record's text character for character, so a
        // reader of the snapshot and a reader of the commit see the same order.
        EXPECT_EQ(authority->CapturePayload(), Shared::CurbsideJson::Write(published[0]));
    }

    // Places the carton in a given ownership without going through an action.
    void Arrange(const std::function<void(CurbsideState&)>& change) {
        // The change is applied to a local copy and takes effect through the commit. As that
        // commit is a state change of its own, a test that compares before and after must capture
        // its baseline after Arrange.
        auto state = authority->Capture();
        change(state);
        Commit(CurbsideAuthorityTestAccess::Change(*authority, state), "arrange");
    }

    std::int64_t Balance() { return economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary); }
};

// Pins the length limit from both sides: 2048 characters pass, 2049 do not. The padding is
// trailing spaces, which JSON ignores, so length is the sole difference between the two sends.
TEST_F(CurbsideActionsTest, PayloadsUpTo2048CharactersAreRead) {
    ArriveAndPark();
    auto text = Shared::CurbsideJson::Write(Request(CurbsideAction::Claim));
    // The count is unsigned, so the request's text must be shorter than 2048 characters. A text of
    // 200, for instance, gets 1848 spaces.
    text.append(2048 - text.size(), ' ');
    // The long payload goes first, while the order is still unclaimed. After an accepted claim,
    // the BoxIssued check below could no longer show that the refusal left the order alone.
    EXPECT_EQ(driver->Send("p1", CurbsideWire::Command, CurbsideWire::Schema, text + " ").Result.Reason,
              "订单操作无效");
    EXPECT_FALSE(authority->Capture().BoxIssued);
    const auto accepted = driver->Send("p1", CurbsideWire::Command, CurbsideWire::Schema, text);
    EXPECT_TRUE(accepted.Accepted()) << accepted.Result.Reason;
    EXPECT_EQ(authority->Capture().Carrier, "p1");
}

// Covers the conditions checked ahead of any rule about the carton: who asks, whether the world is
// available, the order's serial, phase and time left. They share one refusal text, so the case
// name in the failure message is what tells them apart.
TEST_F(CurbsideActionsTest, PlayerGateRefusesAsOrderUpdated) {
    // Send is a function because the rows take two routes: some go through the driver as a real
    // command, others ask Plan directly, as the blank player and the altered requests do.
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        std::function<std::string()> Send;
    };
    // Builds its request when called, after the row's Arrange has run, so the serial is current
    // and the arranged condition is what causes the refusal.
    const auto claim = [this] { return driver->Send("p1", CurbsideWire::Command, CurbsideWire::Schema,
                                                    Shared::CurbsideJson::Write(Request(CurbsideAction::Claim)))
                                    .Result.Reason; };
    const std::vector<Case> cases = {
        {"blank player", [] {}, [this] { return authority->Plan(" ", Request(CurbsideAction::Claim)).Detail(); }},
        {"player not ready", [this] { world->NotReady.insert("p1"); }, claim},
        {"world unavailable", [this] { world->Available = false; }, claim},
        {"closing before a claim", [this] { world->Closing = true; }, claim},
        {"timeline step pending", [this] { customers->SimulationTicked().Raise(1000); },
         [this] { return authority->Plan("p1", Request(CurbsideAction::Claim)).Detail(); }},
        {"undefined action", [] {},
         [this] {
             auto request = Request(CurbsideAction::Claim);
             // Everything else in the request is a valid claim, so the refusal can come from the
             // action value alone.
             request.Action = static_cast<CurbsideAction>(5);
             return authority->Plan("p1", request).Detail();
         }},
        {"previous order's serial", [] {},
         [this] {
             auto request = Request(CurbsideAction::Claim);
             // One below the current serial stands for a request made for the order before this
             // one.
             request.Serial -= 1;
             return authority->Plan("p1", request).Detail();
         }},
        {"no time left", [this] { Arrange([](CurbsideState& s) { s.RemainingMilliseconds = 0; }); }, claim},
        {"car still approaching",
         [this] {
             Arrange([](CurbsideState& s) {
                 // The car was parked by Park; turning back the phase alone shows that the phase
                 // decides, with the remaining time left as it was.
                 s.Phase = CurbsidePhase::Approaching;
             });
         },
         claim},
    };
    for (const auto& c : cases) {
        // A new fake for each row, since NotReady, Available and Closing would otherwise stay set
        // for the next one.
        Park(std::make_shared<FakeWorld>());
        c.Arrange();
        // Captured after Arrange, which may itself have committed a new state.
        const auto before = authority->Capture();
        EXPECT_EQ(c.Send(), "汽车订单已更新") << c.Name;
        EXPECT_EQ(authority->Capture(), before) << c.Name;
    }
}

// These requests pass the common gate and fail on the rule of their own action. Each row breaks
// one condition and leaves the others met: "deliver far from the car", for example, has the
// carrier and both units right and turns off AtCar alone.
TEST_F(CurbsideActionsTest, PlayerActionRefusals) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        CurbsideAction Action;
        std::string Product;
        const char* Text;
    };
    // Returns an arrange step instead of running it, hence the double call carried("p1")() where a
    // row combines it with something else. The player id is captured by value because the returned
    // function outlives this call.
    const auto carried = [this](std::string player) {
        return [this, player] { Arrange([player](CurbsideState& s) { s.BoxIssued = true, s.Carrier = player; }); };
    };
    // A carton that is out but in nobody's hands, the state from which a pickup can succeed.
    const auto standing = [this] { Arrange([](CurbsideState& s) { s.BoxIssued = true; }); };
    const std::vector<Case> cases = {
        {"claim twice", carried("p2"), CurbsideAction::Claim, "", "请空手靠近汽车接单"},
        {"claim with full hands", [this] { world->HandsEmpty = false; }, CurbsideAction::Claim, "", "请空手靠近汽车接单"},
        {"claim far from the car", [this] { world->AtCar = false; }, CurbsideAction::Claim, "", "请空手靠近汽车接单"},
        {"pickup before a claim", [] {}, CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pickup from another player", carried("p2"), CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pickup from an employee",
         [this] { Arrange([](CurbsideState& s) { s.BoxIssued = true, s.EmployeeCarrier = "e1"; }); },
         CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pickup with full hands", [this, standing] { standing(), world->HandsEmpty = false; }, CurbsideAction::Pickup,
         "", "纸箱不可拿取"},
        {"pickup far from the carton", [this, standing] { standing(), world->Close = false; }, CurbsideAction::Pickup,
         "", "纸箱不可拿取"},
        {"drop not carrying", standing, CurbsideAction::Drop, "", "无法放下纸箱"},
        {"drop far away", [this, carried] { carried("p1")(), world->Close = false; }, CurbsideAction::Drop, "",
         "无法放下纸箱"},
        {"pack not carrying", carried("p2"), CurbsideAction::Pack, "milk", "请先拿起订单纸箱"},
        {"pack another product", carried("p1"), CurbsideAction::Pack, "bread", "订单不需要这件商品"},
        {"pack a complete line",
         [this] { Arrange([](CurbsideState& s) { s.BoxIssued = true, s.Carrier = "p1", s.Lines[0].Packed = 2; }); },
         CurbsideAction::Pack, "milk", "订单不需要这件商品"},
        {"pack refused by the shelf",
         [this, carried] {
             carried("p1")();
             // The fake shelf's own refusal must reach the player word for word, not replaced by
             // an order text.
             world->TakeAnswer = AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "lane empty");
         },
         CurbsideAction::Pack, "milk", "lane empty"},
        {"deliver incomplete", carried("p1"), CurbsideAction::Deliver, "", "装齐商品后回到汽车交货"},
        {"deliver far from the car",
         [this] {
             Arrange([](CurbsideState& s) { s.BoxIssued = true, s.Carrier = "p1", s.Lines[0].Packed = 2; });
             world->AtCar = false;
         },
         CurbsideAction::Deliver, "", "装齐商品后回到汽车交货"},
        {"deliver not carrying",
         [this] { Arrange([](CurbsideState& s) { s.BoxIssued = true, s.Lines[0].Packed = 2; }); },
         CurbsideAction::Deliver, "", "装齐商品后回到汽车交货"},
    };
    for (const auto& c : cases) {
        Park(std::make_shared<FakeWorld>());
        c.Arrange();
        auto request = Request(c.Action, c.Product);
        // A finite, small coordinate, so the drop rows are refused for the reason they name and
        // not for the position checked at the end of this test.
        request.X = 1.0f;
        const auto balance = Balance();
        const auto outcome = Send(request);
        EXPECT_FALSE(outcome.Accepted()) << c.Name;
        EXPECT_EQ(outcome.Result.Reason, c.Text) << c.Name;
        EXPECT_EQ(world->Taken, 0) << c.Name;
        // The shelf may be asked only once the order's own rules have passed, so TakeCalls is 1 in
        // the row where the shelf refuses and 0 elsewhere. The std::string is needed because
        // comparing two char pointers would compare addresses, not text.
        EXPECT_EQ(world->TakeCalls, std::string(c.Text) == "lane empty" ? 1 : 0) << c.Name << ": shelf touched";
        EXPECT_EQ(Balance(), balance) << c.Name;
    }

    // A drop point must be finite and within range; 10000.5 already lies outside it. Plan is asked
    // directly because JSON has no notation for NaN or infinity.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            10000.5f}) {
        Park(std::make_shared<FakeWorld>());
        carried("p1")();
        auto request = Request(CurbsideAction::Drop);
        request.Z = bad;
        EXPECT_EQ(authority->Plan("p1", request).Detail(), "无法放下纸箱") << bad;
    }
}

// Follows one carton through two players: p1 claims and drops it, p2 picks it up, packs both units
// and delivers. The order's progress thus has to belong to the order, not to whoever claimed it.
TEST_F(CurbsideActionsTest, PlayerClaimsDropsPicksUpPacksAndDelivers) {
    ArriveAndPark();
    std::vector<CareerLaborRecord> careers;
    authority->CareerSignal = [&](const CareerLaborRecord& record) -> std::optional<DomainEvent> {
        // Keeps the records in call order. Claim, drop, pickup and the refused third pack add
        // none, which leaves two packs and one delivery for the count of three below.
        careers.push_back(record);
        return DomainEvent{900, 1, record.SourceId};
    };
    authority->CareerOutfit = [](std::string_view) -> std::optional<std::string> { return "outfit.blue"; };

    ASSERT_TRUE(Send(Request(CurbsideAction::Claim)).Accepted());
    EXPECT_TRUE(authority->Capture().BoxIssued);
    // A claim puts the carton straight into the claimant's hands; no separate pickup follows.
    EXPECT_TRUE(authority->IsCarriedBy("p1"));

    auto drop = Request(CurbsideAction::Drop);
    // Three different values, so swapped axes would show up in the comparisons below.
    drop.X = 1.5f, drop.Y = 0.25f, drop.Z = -2.0f;
    ASSERT_TRUE(Send(drop).Accepted());
    auto state = authority->Capture();
    EXPECT_TRUE(state.Carrier.empty());
    // The distance test must use the point the player asked for, and that same point is then
    // stored as the carton's.
    EXPECT_EQ(world->NearAsked, (std::vector<float>{1.5f, 0.25f, -2.0f}));
    EXPECT_EQ((std::vector<float>{state.BoxX, state.BoxY, state.BoxZ}), world->NearAsked);

    driver->Ready("p2");
    // Cleared because the drop left the same three numbers here; without this the pickup check
    // would pass even if no distance was asked.
    world->NearAsked.clear();
    ASSERT_TRUE(Send(Request(CurbsideAction::Pickup), "p2").Accepted());
    EXPECT_EQ(world->NearAsked, (std::vector<float>{1.5f, 0.25f, -2.0f})) << "pickup must test the carton's point";
    EXPECT_TRUE(authority->IsCarriedBy("p2"));

    // Each unit is its own command and commit, so the counts taken, packed and contributed must
    // rise together: 1, 1, 1 and then 2, 2, 2.
    for (int unit = 1; unit <= 2; ++unit) {
        const auto packed = Send(Request(CurbsideAction::Pack, "milk"), "p2");
        ASSERT_TRUE(packed.Accepted()) << packed.Result.Reason;
        ASSERT_EQ(packed.Commits[0].Events.size(), 2u);
        EXPECT_EQ(packed.Commits[0].Events[0]->TypeId, 212) << "the take's events come first";
        EXPECT_EQ(packed.Commits[0].Events[0]->Payload, std::optional<std::string>("curbside.1:milk"));
        EXPECT_EQ(world->Taken, unit);
        state = authority->Capture();
        EXPECT_EQ(state.Lines[0].Packed, unit);
        ASSERT_EQ(state.CareerContributions.size(), static_cast<std::size_t>(unit));
        EXPECT_EQ(state.CareerContributions.back(),
                  (Shared::CurbsideCareerContribution{"p2", "outfit.blue", "milk", 2, unit}));
    }
    EXPECT_TRUE(state.Complete());
    // The line is full, so the order refuses before the shelf is asked; TakeCalls stays at 2 and
    // no goods leave the lane.
    EXPECT_EQ(Send(Request(CurbsideAction::Pack, "milk"), "p2").Result.Reason, "订单不需要这件商品");
    EXPECT_EQ(world->TakeCalls, 2);

    const auto balance = Balance();
    const auto delivered = Send(Request(CurbsideAction::Deliver), "p2");
    ASSERT_TRUE(delivered.Accepted()) << delivered.Result.Reason;
    state = authority->Capture();
    EXPECT_EQ(state.Phase, CurbsidePhase::Departing);
    EXPECT_EQ(state.Outcome, "delivered");
    EXPECT_FALSE(state.BoxIssued);
    EXPECT_EQ(Balance(), balance + state.RewardCents);
    ASSERT_EQ(careers.size(), 3u);
    // The source id ends in the unit's number, here 2 for the second milk, which keeps the records
    // of two equal products apart.
    EXPECT_EQ(careers[1].SourceId, "pack:curbside.1:0:2");
    EXPECT_EQ(careers[2].SourceId, "deliver:curbside.1");
    EXPECT_EQ(careers[2].ActorPlayerId, "p2");
    // The car is now departing, so the repeat stops at the common gate. That is why the text
    // differs from the "not carrying" refusal, and why the reward cannot be paid twice.
    EXPECT_EQ(Send(Request(CurbsideAction::Deliver), "p2").Result.Reason, "汽车订单已更新");
}

// Packing must work in every row; the table decides only whether a career contribution is recorded
// with it. It takes a signal hook, an outfit that is not blank, a natural order and a business day
// from 1 up to the order's own day.
TEST_F(CurbsideActionsTest, CareerContributionNeedsSignalValidOutfitAndDay) {
    struct Case {
        const char* Name;
        bool Signal;
        std::optional<std::string> Outfit;  // nullopt with `Hook` false: no outfit hook
        bool Hook;
        std::optional<std::int32_t> BusinessDay;
        bool Natural;
        bool Contributes;
    };
    const std::vector<Case> cases = {
        {"all present", true, "outfit.red", true, std::nullopt, true, true},
        {"business day hook", true, "outfit.red", true, 1, true, true},
        {"no signal", false, "outfit.red", true, std::nullopt, true, false},
        {"no outfit hook", true, std::nullopt, false, std::nullopt, true, false},
        {"hook yields none", true, std::nullopt, true, std::nullopt, true, false},
        {"blank outfit", true, " ", true, std::nullopt, true, false},
        {"business day 0", true, "outfit.red", true, 0, true, false},
        {"business day after the order's day", true, "outfit.red", true, 5, true, false},
        {"not a natural order", true, "outfit.red", true, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        Park(std::make_shared<FakeWorld>());
        if (c.Signal) {
            // The hook yields no event, yet the first two rows still expect a contribution: having
            // the hook set is what counts, not what it returns.
            authority->CareerSignal = [](const CareerLaborRecord&) { return std::optional<DomainEvent>(); };
        }
        if (c.Hook) {
            authority->CareerOutfit = [o = c.Outfit](std::string_view) { return o; };
        }
        if (c.BusinessDay) {
            authority->CareerBusinessDay = [d = *c.BusinessDay] { return d; };
        }
        Arrange([&c](CurbsideState& s) { s.BoxIssued = true, s.Carrier = "p1", s.CareerNatural = c.Natural; });
        ASSERT_TRUE(Send(Request(CurbsideAction::Pack, "milk")).Accepted()) << c.Name;
        const auto state = authority->Capture();
        EXPECT_EQ(state.Lines[0].Packed, 1) << c.Name;
        ASSERT_EQ(state.CareerContributions.size(), c.Contributes ? 1u : 0u) << c.Name;
        if (c.Contributes) {
            // With the day hook the contribution carries the hook's 1; without it, the expected
            // day is 2.
            EXPECT_EQ(state.CareerContributions[0].BusinessDay, c.BusinessDay.value_or(2)) << c.Name;
        }
    }
    // Without contributions the order still delivers.
    ASSERT_TRUE(Send(Request(CurbsideAction::Pack, "milk")).Accepted());
    // Continues from the table's last row, where p1 holds the carton with one unit packed. The
    // pack above makes it two, which completes the order.
    EXPECT_TRUE(Send(Request(CurbsideAction::Deliver)).Accepted());
    EXPECT_EQ(authority->Capture().Outcome, "delivered");
}

// Closing blocks the start of an order, not its completion. The flag is lifted just long enough
// for the claim; pack and deliver then succeed with it set again.
TEST_F(CurbsideActionsTest, ClosingStoreStillServesAClaimedCarton) {
    ArriveAndPark();
    world->Closing = true;
    EXPECT_EQ(Send(Request(CurbsideAction::Claim)).Result.Reason, "汽车订单已更新");
    world->Closing = false;
    ASSERT_TRUE(Send(Request(CurbsideAction::Claim)).Accepted());
    world->Closing = true;
    ASSERT_TRUE(Send(Request(CurbsideAction::Pack, "milk")).Accepted());
    ASSERT_TRUE(Send(Request(CurbsideAction::Pack, "milk")).Accepted());
    ASSERT_TRUE(Send(Request(CurbsideAction::Deliver)).Accepted());
    EXPECT_EQ(authority->Capture().Outcome, "delivered");
}

TEST_F(CurbsideActionsTest, RefusedPaymentRefusesTheDelivery) {
    struct PaymentRefused final : FakeWorld {
        // Refuses the payment while every other condition for delivery holds.
        Plan Credit(std::string_view, const CurbsideState&) override {
            return Plan::Reject(AuthorityCommandRejection::Conflict, "ledger closed");
        }
    };
    Park(std::make_shared<PaymentRefused>());
    Arrange([](CurbsideState& s) { s.BoxIssued = true, s.Carrier = "p1", s.Lines[0].Packed = 2; });
    EXPECT_EQ(Send(Request(CurbsideAction::Deliver)).Result.Reason, "ledger closed");
    // Delivery and payment succeed or fail as one: after the refused payment p1 still has the
    // carton and can try again. Send has also compared the whole state.
    EXPECT_TRUE(authority->IsCarriedBy("p1"));
}

// The employee counterpart of the player gate, asked through PlanEmployee without a command. It
// adds two conditions: the world must support employees, and this employee must be able to work.
TEST_F(CurbsideActionsTest, EmployeeGateRefusesAsOrderUpdated) {
    struct Case {
        const char* Name;
        bool Companion;
        std::function<void(EmployeeWorld&)> Arrange;
        std::string Employee;
        std::int64_t SerialOffset;
    };
    const std::vector<Case> cases = {
        {"no employee world", false, [](EmployeeWorld&) {}, "e1", 0},
        {"blank employee", true, [](EmployeeWorld&) {}, "", 0},
        {"cannot work", true, [](EmployeeWorld& w) { w.CanWork = false; }, "e1", 0},
        {"world unavailable", true, [](EmployeeWorld& w) { w.Available = false; }, "e1", 0},
        {"previous serial", true, [](EmployeeWorld&) {}, "e1", -1},
        {"closing before a claim", true, [](EmployeeWorld& w) { w.Closing = true; }, "e1", 0},
        {"timeline step pending", true, [this](EmployeeWorld&) { customers->SimulationTicked().Raise(1000); }, "e1",
         0},
    };
    for (const auto& c : cases) {
        auto employees = std::make_shared<EmployeeWorld>();
        // When Companion is false the authority gets a plain FakeWorld. The employee world still
        // exists, so Arrange has an object to act on, but the authority is not given it.
        Park(c.Companion ? employees : std::make_shared<FakeWorld>());
        c.Arrange(*employees);
        auto request = Request(CurbsideAction::Claim);
        // Applied after Request has filled in the current serial, so -1 yields the serial just
        // before it.
        request.Serial += c.SerialOffset;
        const auto before = authority->Capture();
        const auto plan = authority->PlanEmployee(c.Employee, request);
        EXPECT_EQ(plan.Detail(), "汽车订单已更新") << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict) << c.Name;
        EXPECT_EQ(authority->Capture(), before) << c.Name;
    }
}

// Employees follow the same carton rules as players but get texts of their own for claim, pack and
// deliver. Drop is refused even to the employee holding the carton; PlanReleaseEmployee is the way
// to take it from them.
TEST_F(CurbsideActionsTest, EmployeeActionRefusals) {
    struct Case {
        const char* Name;
        std::function<void(EmployeeWorld&)> Arrange;
        CurbsideAction Action;
        std::string Product;
        const char* Text;
    };
    // Unlike its namesake in the player test, this commits the state at once, so the rows wrap it
    // in a lambda to delay it until after Park.
    const auto carried = [this](const char* employee, int packed = 0) {
        Arrange([employee, packed](CurbsideState& s) {
            s.BoxIssued = true, s.EmployeeCarrier = employee, s.Lines[0].Packed = packed;
        });
    };
    const std::vector<Case> cases = {
        {"claim twice", [&](EmployeeWorld&) { carried("e2"); }, CurbsideAction::Claim, "", "请走近汽车接单"},
        {"claim far from the car", [](EmployeeWorld& w) { w.EmployeeAtCar = false; }, CurbsideAction::Claim, "",
         "请走近汽车接单"},
        {"pickup before a claim", [](EmployeeWorld&) {}, CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pickup from a player",
         [this](EmployeeWorld&) { Arrange([](CurbsideState& s) { s.BoxIssued = true, s.Carrier = "p1"; }); },
         CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pickup far from the carton",
         [this](EmployeeWorld& w) {
             Arrange([](CurbsideState& s) { s.BoxIssued = true; });
             w.EmployeeAtBox = false;
         },
         CurbsideAction::Pickup, "", "纸箱不可拿取"},
        {"pack not carrying", [&](EmployeeWorld&) { carried("e2"); }, CurbsideAction::Pack, "milk", "订单纸箱已交接"},
        {"pack a complete line", [&](EmployeeWorld&) { carried("e1", 2); }, CurbsideAction::Pack, "milk",
         "订单不需要这件商品"},
        {"pack refused by the shelf",
         [&](EmployeeWorld& w) {
             carried("e1");
             w.TakeAnswer = AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "lane empty");
         },
         CurbsideAction::Pack, "milk", "lane empty"},
        {"deliver incomplete", [&](EmployeeWorld&) { carried("e1"); }, CurbsideAction::Deliver, "", "请走近汽车交货"},
        {"deliver far from the car",
         [&](EmployeeWorld& w) {
             carried("e1", 2);
             w.EmployeeAtCar = false;
         },
         CurbsideAction::Deliver, "", "请走近汽车交货"},
        {"drop", [&](EmployeeWorld&) { carried("e1"); }, CurbsideAction::Drop, "", "员工订单操作无效"},
        {"undefined action", [](EmployeeWorld&) {}, static_cast<CurbsideAction>(9), "", "员工订单操作无效"},
    };
    for (const auto& c : cases) {
        auto employees = std::make_shared<EmployeeWorld>();
        Park(employees);
        c.Arrange(*employees);
        // Must follow Arrange, since most rows commit a state there; an earlier capture would
        // differ even when the plan changes nothing.
        const auto before = authority->Capture();
        const auto plan = authority->PlanEmployee("e1", Request(c.Action, c.Product));
        EXPECT_FALSE(plan.Accepted()) << c.Name;
        EXPECT_EQ(plan.Rejection(), AuthorityCommandRejection::Conflict) << c.Name;
        EXPECT_EQ(plan.Detail(), c.Text) << c.Name;
        EXPECT_EQ(employees->TakeCalls, std::string(c.Text) == "lane empty" ? 1 : 0) << c.Name;
        EXPECT_EQ(authority->Capture(), before) << c.Name;
    }
}

// Runs an order entirely through employee plans. A plan alters nothing until committed, so each
// one is committed before the next is made; otherwise the second pack would be planned against a
// line with nothing packed.
TEST_F(CurbsideActionsTest, EmployeeClaimsPacksAndDeliversWhileAPlayerCannotTakeTheCarton) {
    auto employees = std::make_shared<EmployeeWorld>();
    Park(employees);
    std::vector<EmployeeLaborRecord> growth;
    authority->EmployeeGrowthSignal = [&](const EmployeeLaborRecord& record) -> std::optional<DomainEvent> {
        growth.push_back(record);
        return DomainEvent{901, 1, record.SourceId};
    };
    CommitDirect(authority->PlanEmployee("e1", Request(CurbsideAction::Claim)));
    EXPECT_EQ(authority->Capture().EmployeeCarrier, "e1");
    EXPECT_TRUE(authority->Capture().BoxIssued);
    // The employee holds the carton, so a player who meets every other condition is still refused.
    EXPECT_EQ(Send(Request(CurbsideAction::Pickup)).Result.Reason, "纸箱不可拿取");

    for (int unit = 1; unit <= 2; ++unit) {
        const auto plan = authority->PlanEmployee("e1", Request(CurbsideAction::Pack, "milk"));
        ASSERT_TRUE(plan.Accepted()) << plan.Detail();
        EXPECT_EQ(plan.Events().front().TypeId, 212);
        CommitDirect(plan);
        const auto state = authority->Capture();
        EXPECT_EQ(state.Lines[0].Packed, unit);
        EXPECT_EQ(state.EmployeeContributions.back(), (Shared::CurbsideEmployeeContribution{"e1", "milk", 2, unit}));
    }
    EXPECT_EQ(employees->Taken, 2);

    const auto balance = Balance();
    CommitDirect(authority->PlanEmployee("e1", Request(CurbsideAction::Deliver)));
    const auto state = authority->Capture();
    EXPECT_EQ(state.Outcome, "delivered");
    EXPECT_TRUE(state.EmployeeCarrier.empty());
    // The full reward arrives on the same balance as after a player's delivery.
    EXPECT_EQ(Balance(), balance + state.RewardCents);
    // Two packs and the delivery; the claim gives no growth record.
    ASSERT_EQ(growth.size(), 3u);
    EXPECT_EQ(growth[2], (EmployeeLaborRecord{"e1", "deliver:curbside.1", EmployeeWorkKind::OrderDelivery, 1, 2, true}));
}

// Releasing takes the carton from an employee without cancelling the order. With nothing to
// release (no carton carried, a blank id, another employee's carton) the plan is an accepted no-op
// rather than a refusal.
TEST_F(CurbsideActionsTest, EmployeeReleaseReturnsTheCartonToTheCar) {
    auto employees = std::make_shared<EmployeeWorld>();
    Park(employees);
    EXPECT_TRUE(authority->PlanReleaseEmployee("e1").IsNoMutation()) << "nothing carried";
    // BoxX is set to 9 so that the move to 4 after the release can be seen.
    Arrange([](CurbsideState& s) { s.BoxIssued = true, s.EmployeeCarrier = "e1", s.BoxX = 9.0f, s.Lines[0].Packed = 1; });
    EXPECT_TRUE(authority->PlanReleaseEmployee("").IsNoMutation());
    EXPECT_TRUE(authority->PlanReleaseEmployee("e2").IsNoMutation());

    customers->SimulationTicked().Raise(1000);  // a timeline step is queued
    // The same call that will succeed below is refused while a timeline step waits, so a caller
    // has to ask again after the tick.
    const auto pending = authority->PlanReleaseEmployee("e1");
    EXPECT_EQ(pending.Rejection(), AuthorityCommandRejection::Conflict);
    EXPECT_EQ(pending.Detail(), "汽车订单正在更新");
    driver->Tick();
    // Stops the test here if the step is still queued, since the release below would then be
    // refused for that reason.
    ASSERT_FALSE(authority->Pending());

    CommitDirect(authority->PlanReleaseEmployee("e1"));
    const auto state = authority->Capture();
    EXPECT_TRUE(state.EmployeeCarrier.empty());
    // The carton stays issued with no carrier, so it counts as standing and the player's pickup
    // below can succeed.
    EXPECT_TRUE(state.BoxIssued);
    EXPECT_EQ(state.BoxX, 4.0f);
    EXPECT_EQ(state.Lines[0].Packed, 1) << "packed units stay with the order";
    ASSERT_TRUE(Send(Request(CurbsideAction::Pickup)).Accepted());
    EXPECT_TRUE(authority->IsCarriedBy("p1"));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Server
