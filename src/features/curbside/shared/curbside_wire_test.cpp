/*
 * Tests CurbsideWire by starting from input that passes and breaking it. Rules and Waiting build a
 * rules table and an order that are accepted, and each table-driven case alters a fresh copy, so
 * cases cannot influence one another. ValidationMessage turns the outcome of Validate into a
 * value, which lets a test name the exact message and so the check that refused. Changing a number
 * in either builder can move a case off the edge it is meant to probe.
 */
#include "features/curbside/shared/curbside_wire.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared {
namespace {

// The constants in the implementation have internal linkage and cannot be reached from here, so
// the texts are repeated and must match character for character.
constexpr const char* State = "Invalid curbside order state.";
constexpr const char* Career = "Invalid curbside career contribution.";
constexpr const char* Employee = "Invalid curbside employee contribution.";
constexpr const char* Retains = "Empty curbside order retains career contributions.";
constexpr const char* Hold = "Invalid curbside settlement hold.";
constexpr const char* Ownership = "Invalid curbside order ownership.";

// Several values sit right on a limit, so one step further fails: UnlockDay and
// FirstOrderMaximumUnits are at their minimum of 2, MaximumKinds and MaximumUnits at their maximum
// of 3 and 8.
CurbsideRuleData Rules() {
    CurbsideRuleData r;
    r.MaximumPricePercent = 150;
    r.UnlockDay = 2;
    r.FirstArrivalMilliseconds = 30000;
    r.CooldownMilliseconds = 5000;
    r.SpawnCutoffMilliseconds = 200000;
    r.FirstDayMaximumOrders = 1;
    // The case that raises the first-day maximum to 4 relies on this 3 being lower.
    r.DailyMaximumOrders = 3;
    r.BaseWaitMilliseconds = 60000;
    r.PerUnitWaitMilliseconds = 5000;
    r.PerKindWaitMilliseconds = 10000;
    r.FirstOrderWaitPercent = 150;
    r.MaximumWaitMilliseconds = 200000;
    r.FirstOrderMaximumKinds = 1;
    r.FirstOrderMaximumUnits = 2;
    r.MaximumKinds = 3;
    r.MaximumUnits = 8;
    r.ServiceFeeCents = 100;
    r.PerUnitServiceFeeCents = 10;
    r.ApproachMilliseconds = 3000;
    r.DepartureMilliseconds = 2000;
    return r;
}

// A waiting order on day 3 with two lines and a carton carried by p1.
CurbsideState Waiting() {
    CurbsideState s;
    // Contribution cases depend on this day: business days 1 to 3 are accepted and 4 is too late.
    s.Day = 3;
    s.Serial = 4;
    s.Phase = CurbsidePhase::Waiting;
    s.RemainingMilliseconds = 10;
    // The case that sets 21 remaining milliseconds goes one past this duration.
    s.DurationMilliseconds = 20;
    s.BoxIssued = true;
    s.Carrier = "p1";
    s.CareerNatural = true;
    // Two of three units of "a" and one of two units of "b" are packed, so contributions may name
    // units 1 and 2 of "a" and unit 1 of "b". Later cases pick their unit numbers from this.
    s.Lines = {{"a", 3, 2, 100, 50}, {"b", 2, 1, 100, 50}};
    return s;
}

// No value means the state was accepted. Only InvalidOperationError is turned into text; another
// exception type escapes and fails the test.
std::optional<std::string> ValidationMessage(const CurbsideState& state) {
    try {
        CurbsideWire::Validate(state);
        return std::nullopt;
    } catch (const Foundation::InvalidOperationError& error) {
        return std::string(error.what());
    }
}

TEST(CurbsideWire, IdAndFiniteRules) {
    EXPECT_TRUE(CurbsideWire::Id(std::string(128, 'x')));
    EXPECT_FALSE(CurbsideWire::Id(std::string(129, 'x')));
    EXPECT_TRUE(CurbsideWire::Id(std::string(64, 'x') + "\xE4\xB8\xAD"));  // one UTF-16 unit per character
    // Covers an empty and a blank id, a tab, the delete character, a control character that takes
    // two bytes in UTF-8, and a byte that is never valid UTF-8.
    for (const std::string bad : {"", "  ", "a\tb", "a\x7f", "\xC2\x85", "\xFF"}) {
        EXPECT_FALSE(CurbsideWire::Id(bad)) << bad;
    }
    EXPECT_TRUE(CurbsideWire::Finite(10000.0f));
    EXPECT_TRUE(CurbsideWire::Finite(-10000.0f));
    // Floats near 10000 are about 0.001 apart, so 10000.1f is a distinct value above the limit and
    // does not round down to it.
    EXPECT_FALSE(CurbsideWire::Finite(10000.1f));
    EXPECT_FALSE(CurbsideWire::Finite(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(CurbsideWire::Finite(-std::numeric_limits<float>::infinity()));
}

TEST(CurbsideWire, ValidateAcceptsConsistentStates) {
    // A default state is an empty order with serial 0; that serial is refused once the order has
    // another phase.
    EXPECT_EQ(ValidationMessage(CurbsideState{}), std::nullopt);
    CurbsideState delivered;
    delivered.Day = 5;
    // An empty order may keep an outcome, so this text alone does not make the state inconsistent.
    delivered.Outcome = "delivered";
    EXPECT_EQ(ValidationMessage(delivered), std::nullopt);
    EXPECT_EQ(ValidationMessage(Waiting()), std::nullopt);
    auto eight = Waiting();
    // 3 + 3 + 2 reaches the limit of 8 units exactly, on the maximum of three lines. Zero cost and
    // zero packed units are accepted as well.
    eight.Lines = {{"a", 3, 0, 1, 0}, {"b", 3, 0, 1, 0}, {"c", 2, 0, 1, 0}};
    EXPECT_EQ(ValidationMessage(eight), std::nullopt);
    auto cased = Waiting();
    // Product ids are case-sensitive, so these two lines are not duplicates.
    cased.Lines = {{"a", 1, 0, 1, 0}, {"A", 1, 0, 1, 0}};
    EXPECT_EQ(ValidationMessage(cased), std::nullopt);
    auto edge = Waiting();
    edge.BoxX = 10000.0f;
    // Remaining time equal to the duration, and both equal to the cap, is the tightest accepted
    // combination. The first natural day below likewise equals the order's own day.
    edge.RemainingMilliseconds = 1000000;
    edge.DurationMilliseconds = 1000000;
    edge.FirstNaturalOrderDay = 3;
    EXPECT_EQ(ValidationMessage(edge), std::nullopt);
}

TEST(CurbsideWire, ValidateRefusesEachBrokenRuleWithItsMessage) {
    // Break receives an order that passes validation, and Message is the exact text expected after
    // the change. Name only labels a failure.
    struct Case {
        const char* Name;
        std::function<void(CurbsideState&)> Break;
        const char* Message;
    };
    // Where one change would break several rules, the lambda also resets the related members or
    // the expected message follows from the order of the checks. A new case has to take that order
    // into account.
    const std::vector<Case> cases = {
        {"nine units",
         [](auto& s) {
             // Each line is within its own limits; only the sum of 9 is too large.
             s.Lines = {{"a", 3, 0, 1, 0}, {"b", 3, 0, 1, 0}, {"c", 3, 0, 1, 0}};
         },
         State},
        {"four lines",
         [](auto& s) {
             // The total is just 4 units, so the refusal comes from the number of lines.
             s.Lines = {{"a", 1, 0, 1, 0}, {"b", 1, 0, 1, 0}, {"c", 1, 0, 1, 0}, {"d", 1, 0, 1, 0}};
         },
         State},
        {"same product",
         [](auto& s) {
             s.Lines = {{"a", 1, 0, 1, 0}, {"a", 1, 0, 1, 0}};
         },
         State},
        {"required 0", [](auto& s) { s.Lines[0].Required = 0; }, State},
        {"packed above required", [](auto& s) { s.Lines[1].Packed = 3; }, State},
        {"price 0", [](auto& s) { s.Lines[0].UnitPriceCents = 0; }, State},
        {"negative cost", [](auto& s) { s.Lines[0].UnitCostCents = -1; }, State},
        {"blank product", [](auto& s) { s.Lines[0].ProductId = " "; }, State},
        {"negative day", [](auto& s) { s.Day = -1; }, State},
        {"101 daily orders", [](auto& s) { s.DailyOrders = 101; }, State},
        {"first natural day after day", [](auto& s) { s.FirstNaturalOrderDay = 4; }, State},
        {"negative serial", [](auto& s) { s.Serial = -1; }, State},
        {"undefined phase", [](auto& s) { s.Phase = static_cast<CurbsidePhase>(4); }, State},
        {"remaining above duration", [](auto& s) { s.RemainingMilliseconds = 21; }, State},
        {"duration above cap",
         [](auto& s) {
             s.RemainingMilliseconds = 1000001;
             s.DurationMilliseconds = 1000001;
         },
         State},
        {"negative cool-down", [](auto& s) { s.CooldownMilliseconds = -1; }, State},
        {"employee and player carrier", [](auto& s) { s.EmployeeCarrier = "e1"; }, State},
        {"carrier with a tab", [](auto& s) { s.Carrier = "p\t1"; }, State},
        {"box beyond 10000", [](auto& s) { s.BoxZ = 10000.1f; }, State},
        {"negative reward", [](auto& s) { s.RewardCents = -1; }, State},
        {"fee without promotion", [](auto& s) { s.PromotionServiceFeeCents = 1; }, State},
        {"promoted development order",
         [](auto& s) {
             // The fee stays zero, which leaves promotion without CareerNatural as the only broken
             // rule.
             s.AdPromoted = true;
             s.CareerNatural = false;
         },
         State},
        {"unknown outcome", [](auto& s) { s.Outcome = "lost"; }, State},
        {"career on development order",
         [](auto& s) {
             // Day 1 and unit 1 of "a" would be accepted on their own, so the cleared flag is what
             // refuses this contribution.
             s.CareerNatural = false;
             s.CareerContributions = {{"p1", "o", "a", 1, 1}};
         },
         Career},
        {"career unit not packed",
         [](auto& s) {
             // Unit 3 is within the 3 required but only 2 are packed, so it cannot be credited
             // yet.
             s.CareerContributions = {{"p1", "o", "a", 1, 3}};
         },
         Career},
        {"career day 0",
         [](auto& s) {
             s.CareerContributions = {{"p1", "o", "a", 0, 1}};
         },
         Career},
        {"career day after order",
         [](auto& s) {
             s.CareerContributions = {{"p1", "o", "a", 4, 1}};
         },
         Career},
        {"career unknown line",
         [](auto& s) {
             // The order has lines for "a" and "b" only, so the product lookup finds nothing.
             s.CareerContributions = {{"p1", "o", "z", 1, 1}};
         },
         Career},
        {"career blank outfit",
         [](auto& s) {
             s.CareerContributions = {{"p1", "", "a", 1, 1}};
         },
         Career},
        {"career twice",
         [](auto& s) {
             // The players differ but the unit is the same. The duplicate key consists of product
             // and unit, so a second player does not make it new.
             s.CareerContributions = {{"p1", "o", "a", 1, 1}, {"p2", "o", "a", 1, 1}};
         },
         Career},
        {"unit credited to player and employee",
         [](auto& s) {
             // The player's claim on unit 2 of "a" is recorded first and accepted, so the
             // employee's claim is the one reported.
             s.CareerContributions = {{"p1", "o", "a", 1, 2}};
             s.EmployeeContributions = {{"e1", "a", 1, 2}};
         },
         Employee},
        {"employee blank id",
         [](auto& s) {
             s.EmployeeContributions = {{"", "b", 1, 1}};
         },
         Employee},
        {"empty with contributions",
         [](auto& s) {
             s = CurbsideState{};
             // The day and the flag are set so that the contribution gets as far as the line
             // lookup, where the missing line refuses it.
             s.Day = 1;
             s.CareerNatural = true;
             s.EmployeeContributions = {{"e1", "a", 1, 1}};
         },
         Employee},  // the unit test against the lines runs first
        {"empty keeps lines",
         [](auto& s) {
             // The carrier and the box are cleared because each would give the same message; the
             // leftover lines are then the only cause.
             s.Phase = CurbsidePhase::Empty;
             s.Carrier.clear();
             s.BoxIssued = false;
         },
         Ownership},
        {"empty with hold",
         [](auto& s) {
             // Starting again from a default state gives the empty phase without lines or a box,
             // so only the hold is wrong.
             s = CurbsideState{};
             s.AwaitingDeparture = true;
         },
         Hold},
        {"empty box issued",
         [](auto& s) {
             s = CurbsideState{};
             s.BoxIssued = true;
         },
         Ownership},
        {"departing delivered with hold",
         [](auto& s) {
             // Phase, carrier and box are made right for a departing order, which leaves the
             // outcome as the only fault: a hold needs "expired".
             s.Phase = CurbsidePhase::Departing;
             s.Carrier.clear();
             s.BoxIssued = false;
             s.AwaitingDeparture = true;
             s.Outcome = "delivered";
         },
         Hold},
        {"hold while waiting",
         [](auto& s) {
             // Here the outcome fits a hold but the phase is still waiting, the other half of the
             // same rule.
             s.AwaitingDeparture = true;
             s.Outcome = "expired";
         },
         Hold},
        {"carrier while approaching", [](auto& s) { s.Phase = CurbsidePhase::Approaching; }, Ownership},
        {"issued box while departing",
         [](auto& s) {
             // Without a carrier, the box that is still issued is what a departing order may not
             // have.
             s.Phase = CurbsidePhase::Departing;
             s.Carrier.clear();
         },
         Ownership},
        {"serial 0 with a car", [](auto& s) { s.Serial = 0; }, Ownership},
        {"car without lines", [](auto& s) { s.Lines.clear(); }, Ownership},
        {"carrier without claimed box", [](auto& s) { s.BoxIssued = false; }, Ownership},
    };
    for (const auto& c : cases) {
        // A new order for each case keeps one change from leaking into the next.
        auto state = Waiting();
        c.Break(state);
        // Copied after the break, so the later comparison covers what Validate itself does to the
        // state.
        const auto before = state;
        EXPECT_EQ(ValidationMessage(state), std::optional<std::string>(c.Message)) << c.Name;
        EXPECT_EQ(state, before) << c.Name;
    }
}

TEST(CurbsideWire, EmptyStateWithCareerContributionsIsRefused) {
    // Valid contributions need their lines, so this empty state keeps its lines too.
    auto state = Waiting();
    state.Phase = CurbsidePhase::Empty;
    state.Carrier.clear();
    state.BoxIssued = false;
    // Unit 1 of "a" on day 1 passes the contribution checks, so validation reaches the phase pass.
    // There the contributions are tested before the leftover lines, which gives this message and
    // not the ownership one.
    state.CareerContributions = {{"p1", "o", "a", 1, 1}};
    EXPECT_EQ(ValidationMessage(state), std::optional<std::string>(Retains));
}

TEST(CurbsideWire, WaitMilliseconds) {
    auto rules = Rules();
    // Five units on two lines give 60000 + 5 * 5000 + 2 * 10000 = 105000. The first order gets 150
    // percent of that, 157500, still below the cap of 200000.
    const std::vector<CurbsideLine> lines = {{"a", 2, 0, 1, 0}, {"b", 3, 0, 1, 0}};
    EXPECT_EQ(CurbsideWire::WaitMilliseconds(rules, lines, true), 157500);
    EXPECT_EQ(CurbsideWire::WaitMilliseconds(rules, lines, false), 105000);
    // The cap applies after the percentage, so 157500 is cut to 100000; capping first would have
    // given 150000.
    rules.MaximumWaitMilliseconds = 100000;
    EXPECT_EQ(CurbsideWire::WaitMilliseconds(rules, lines, true), 100000);
    rules = Rules();
    rules.FirstOrderWaitPercent = 101;
    EXPECT_EQ(CurbsideWire::WaitMilliseconds(rules, {{"a", 1, 0, 1, 0}}, true), 75750);  // 75000 * 1.01
}

TEST(CurbsideWire, ValidateRulesAtTheirEdges) {
    EXPECT_NO_THROW(CurbsideWire::ValidateRules(Rules()));
    // Change alters one field of an accepted table, and Valid tells whether the result is still
    // within the limits.
    struct Case {
        const char* Name;
        std::function<void(CurbsideRuleData&)> Change;
        bool Valid;
    };
    // Accepted and refused values sit side by side where a limit is inclusive, such as 100 and 101
    // daily orders. Some cases are written relative to another field, so they stay on the edge if
    // the numbers in Rules change.
    const std::vector<Case> cases = {
        {"price 100", [](auto& r) { r.MaximumPricePercent = 100; }, true},
        {"price 99", [](auto& r) { r.MaximumPricePercent = 99; }, false},
        {"price 201", [](auto& r) { r.MaximumPricePercent = 201; }, false},
        {"unlock 1", [](auto& r) { r.UnlockDay = 1; }, false},
        {"arrival at cutoff", [](auto& r) { r.FirstArrivalMilliseconds = r.SpawnCutoffMilliseconds; }, false},
        {"arrival 0", [](auto& r) { r.FirstArrivalMilliseconds = 0; }, false},
        {"cooldown 0", [](auto& r) { r.CooldownMilliseconds = 0; }, false},
        {"first-day orders 0", [](auto& r) { r.FirstDayMaximumOrders = 0; }, false},
        {"daily below first day", [](auto& r) { r.FirstDayMaximumOrders = 4; }, false},
        {"daily 100", [](auto& r) { r.DailyMaximumOrders = 100; }, true},
        {"daily 101", [](auto& r) { r.DailyMaximumOrders = 101; }, false},
        {"base above cap", [](auto& r) { r.BaseWaitMilliseconds = r.MaximumWaitMilliseconds + 1; }, false},
        {"base at cap", [](auto& r) { r.BaseWaitMilliseconds = r.MaximumWaitMilliseconds; }, true},
        {"per unit 0", [](auto& r) { r.PerUnitWaitMilliseconds = 0; }, false},
        {"per kind 0", [](auto& r) { r.PerKindWaitMilliseconds = 0; }, false},
        {"first percent 99", [](auto& r) { r.FirstOrderWaitPercent = 99; }, false},
        {"cap 1000001", [](auto& r) { r.MaximumWaitMilliseconds = 1000001; }, false},
        {"first kinds above kinds", [](auto& r) { r.FirstOrderMaximumKinds = 4; }, false},
        {"first kinds 0", [](auto& r) { r.FirstOrderMaximumKinds = 0; }, false},
        {"first units 1", [](auto& r) { r.FirstOrderMaximumUnits = 1; }, false},
        {"kinds 4", [](auto& r) { r.MaximumKinds = 4; }, false},
        {"units 9", [](auto& r) { r.MaximumUnits = 9; }, false},
        {"negative fee", [](auto& r) { r.ServiceFeeCents = -1; }, false},
        {"negative unit fee", [](auto& r) { r.PerUnitServiceFeeCents = -1; }, false},
        {"approach 0", [](auto& r) { r.ApproachMilliseconds = 0; }, false},
        {"approach 1000000", [](auto& r) { r.ApproachMilliseconds = 1000000; }, true},
        {"departure 1000001", [](auto& r) { r.DepartureMilliseconds = 1000001; }, false},
    };
    for (const auto& c : cases) {
        auto rules = Rules();
        c.Change(rules);
        if (c.Valid) {
            EXPECT_NO_THROW(CurbsideWire::ValidateRules(rules)) << c.Name;
        } else {
            try {
                CurbsideWire::ValidateRules(rules);
                // Reached only if nothing was thrown. It records the failure without leaving the
                // loop, so the remaining cases still run.
                ADD_FAILURE() << c.Name;
            } catch (const Foundation::ArgumentError& error) {
                // The message is compared in full, so the argument name passed along with it must
                // not appear in what().
                EXPECT_STREQ(error.what(), "Invalid curbside rules.") << c.Name;
            }
        }
    }
    // A null pointer must end in the same exception type as a bad table instead of being read
    // through.
    EXPECT_THROW(CurbsideWire::ValidateRules(nullptr), Foundation::ArgumentError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
