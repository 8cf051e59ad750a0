/*
 * Exercises the event checks and price functions through tables of small edits to a known good
 * value. Each row starts from a fresh rule or state, applies its edit and compares the thrown
 * message with the expected one, where an empty string means that nothing was thrown. Because
 * validation stops at the first failure, an edit has to leave the earlier checks satisfied for its
 * own message to appear. The rule built by the Halloween helper is shared by the rule, price and
 * state tests, so changing its numbers shifts expectations in all three.
 */
#include "features/events/shared/event_day_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Shared {
namespace {

// Turns a throw into its message, so one string comparison covers both outcomes. Anything not
// derived from std::exception passes through and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// The effect order matters: the atmosphere is at index 0 and the business effect at index 1, and
// both Shop and the table rows index them directly. The wave numbers fit together, too: 3 + 2
// equals the maximum of 5, and the last member comes at 60000 + 5000 = 65000, inside the window
// that ends at 70000.
SpecialEventRuleData Halloween() {
    SpecialEventRuleData rule;
    rule.EventId = "special.halloween";
    rule.Enabled = true;
    rule.DisplayName = "万圣节";
    rule.Weight = 10;
    DataTables::SpecialEventEffectData atmosphere{"fx.look", "seasonal-atmosphere",
                                                  SpecialEventAtmosphereData{"seasonal.halloween", 16, 18, 30, 20}, {}};
    SpecialEventBusinessData business;
    business.TrafficBonusPercent = 20;
    business.TipPercent = 5;
    business.ThiefMaximum = 5;
    business.ThiefStartMilliseconds = 0;
    business.ThiefEndMilliseconds = 70000;
    business.ThiefIntervalMilliseconds = 60000;
    business.ThiefWaveSizes = std::vector<std::int32_t>{3, 2};
    business.ThiefMemberIntervalMilliseconds = 5000;
    business.PurchasePercent = 150;
    business.ProductCount = 2;
    rule.Effects = {atmosphere, {"fx.shop", "store-business", {}, business}};
    return rule;
}

// Returns a reference into the rule, so edits through it change the rule itself. It needs the
// second effect to be present with its business record set.
SpecialEventBusinessData& Shop(SpecialEventRuleData& rule) { return *rule.Effects[1].Business; }

TEST(SpecialEventRulesTest, RuleValidationTable) {
    struct Case {
        const char* Name;
        std::function<void(SpecialEventRuleData&)> Edit;
        std::string Error;
    };
    const std::string definition = "Invalid special event definition.";
    const std::string effect = "Duplicate or unsupported event effect handler.";
    const std::string look = "Invalid seasonal atmosphere effect.";
    const std::string business = "Invalid business event effect.";
    const std::string waves = "Invalid thief wave schedule.";
    // Numeric rows sit just past a limit where they can: weight 1001, purchase 49, tips 101, and a
    // ghost share of 71 that makes 101 with the 30 for pumpkins. The repeated-kind row also
    // changes the copied effect's id, so that the kind is the only thing repeated. The last row
    // passes with ThiefMaximum still at 5, since the sum is compared only when sizes are given.
    const std::vector<Case> cases = {
        {"defaults", [](auto&) {}, ""},
        {"128-byte id", [](auto& r) { r.EventId = std::string(128, 'e'); }, ""},
        {"43 Chinese characters (129 bytes)",
         [](auto& r) {
             // Each of these characters takes 3 bytes in UTF-8, so 43 of them make 129 bytes, one
             // over the limit, although they are far fewer than 128 characters.
             r.EventId.clear();
             for (int i = 0; i < 43; ++i) r.EventId += "节";
         },
         definition},
        {"weight 1001", [](auto& r) { r.Weight = 1001; }, definition},
        {"65-unit name", [](auto& r) { r.DisplayName = std::string(65, 'n'); }, definition},
        {"257-unit description", [](auto& r) { r.Description = std::string(257, 'd'); }, definition},
        {"no effects", [](auto& r) { r.Effects.clear(); }, definition},
        {"a repeated effect id", [](auto& r) { r.Effects[1].EffectId = "fx.look"; }, effect},
        {"a repeated kind", [](auto& r) { r.Effects[1] = r.Effects[0]; r.Effects[1].EffectId = "fx.two"; }, effect},
        {"an unknown kind", [](auto& r) { r.Effects[1].Kind = "store-weather"; }, effect},
        {"another profile", [](auto& r) { r.Effects[0].Atmosphere->ProfileId = "seasonal.winter"; }, look},
        {"street from 21h", [](auto& r) { r.Effects[0].Atmosphere->StreetStartHour = 21; }, look},
        {"looks over 100 %", [](auto& r) { r.Effects[0].Atmosphere->GhostPercent = 71; }, look},
        {"no atmosphere record", [](auto& r) { r.Effects[0].Atmosphere.reset(); }, look},
        {"purchase 100 % without products", [](auto& r) { Shop(r).ProductCount = 0; Shop(r).PurchasePercent = 100; }, business},
        {"one product at 0 %", [](auto& r) { Shop(r).ProductCount = 1; Shop(r).PurchasePercent = 0; }, business},
        {"purchase 49 %", [](auto& r) { Shop(r).PurchasePercent = 49; }, business},
        {"tips 101 %", [](auto& r) { Shop(r).TipPercent = 101; }, business},
        {"thieves in an empty window", [](auto& r) { Shop(r).ThiefEndMilliseconds = 0; }, business},
        {"member interval 5001", [](auto& r) { Shop(r).ThiefMemberIntervalMilliseconds = 5001; }, "Invalid thief member interval."},
        {"waves 3 and 3 with members 5000 apart every 10000",
         [](auto& r) {
             // Only the spacing may fail here, so the other conditions are made to hold: the
             // maximum becomes 6 to match 3 + 3, and the window's end moves to its upper limit.
             // Three members 5000 apart then span 10000, which is not below the interval of 10000.
             Shop(r).ThiefWaveSizes = std::vector<std::int32_t>{3, 3};
             Shop(r).ThiefMaximum = 6;
             Shop(r).ThiefIntervalMilliseconds = 10000;
             Shop(r).ThiefEndMilliseconds = 86'400'000;
         },
         waves},
        {"last member at the window's end", [](auto& r) { Shop(r).ThiefEndMilliseconds = 65000; }, waves},
        {"sizes not summing to the maximum", [](auto& r) { Shop(r).ThiefMaximum = 4; }, waves},
        {"no waves", [](auto& r) { Shop(r).ThiefWaveSizes.reset(); }, ""},
    };
    for (const auto& c : cases) {
        // A new rule for each row keeps one edit from leaking into the next.
        auto rule = Halloween();
        c.Edit(rule);
        EXPECT_EQ(ErrorOf([&] { SpecialEventWire::Validate(rule); }), c.Error) << c.Name;
    }
    auto upper = Halloween();
    upper.EventId = "Special.Halloween";
    std::vector<SpecialEventRuleData> rows{Halloween(), upper};
    EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateDefinitions(&rows); }), "") << "ids differ in case";
    // The third row repeats the first id exactly, whereas the second differed only in case and was
    // accepted.
    rows.push_back(Halloween());
    EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateDefinitions(&rows); }), "Duplicate special event ID.");
    EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateDefinitions(nullptr); }), "Missing special events configuration.");
    // These 33 rows are also duplicates of each other, but the size limit of 32 is tested first,
    // so the configuration message is the one expected.
    const std::vector<SpecialEventRuleData> many(33, Halloween());
    EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateDefinitions(&many); }), "Missing special events configuration.");
    // An empty list is valid, unlike a null pointer: having no events configured is allowed.
    const std::vector<SpecialEventRuleData> none;
    EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateDefinitions(&none); }), "");
}

TEST(SpecialEventRulesTest, ScheduleValidationTable) {
    // Both ends of each range appear: first day 2 and 1000 pass while 1 and 1001 fail, the longest
    // quiet span passes at 30 and fails at 31, and the repeat weight passes at 1 and 100 but fails
    // at 0 and 101. The row with 3 and 2 has its minimum above its maximum.
    const std::vector<std::pair<SpecialEventScheduleData, bool>> cases = {
        {{2, 1, 1, 1}, true},   {{1000, 3, 30, 100}, true}, {{1, 1, 1, 1}, false}, {{1001, 1, 1, 1}, false},
        {{2, 0, 1, 1}, false},  {{2, 3, 2, 1}, false},      {{2, 1, 31, 1}, false}, {{2, 1, 1, 0}, false},
        {{2, 1, 1, 101}, false},
    };
    for (const auto& [schedule, valid] : cases) {
        EXPECT_EQ(ErrorOf([&] { SpecialEventWire::ValidateSchedule(&schedule); }).empty(), valid)
            << schedule.FirstDay << " " << schedule.MinimumQuietDays << " " << schedule.MaximumQuietDays;
    }
    EXPECT_EQ(ErrorOf([] { SpecialEventWire::ValidateSchedule(nullptr); }), "Invalid event schedule.");
}

TEST(SpecialEventRulesTest, PricesRoundExactly) {
    struct Case {
        std::int64_t Amount;
        std::int32_t Percent;
        std::int64_t Applied, Tip;
    };
    // The same product is rounded both ways: 1 at 50 gives 50 hundredths, so Apply returns 1 and
    // Tip 0, while 100 at 50 divides evenly and both return 50. Percent 0 separates the two as
    // well, leaving the amount unchanged in Apply but giving a tip of 0. For -7 the expected value
    // is itself truncated to 0, and Tip returns 0 for any net below 1.
    const std::vector<Case> cases = {
        {1001, 150, 1502, 1501}, {1001, 0, 1001, 0}, {999, 5, 50, 49}, {0, 50, 0, 0},
        {100, 50, 50, 50},       {1, 50, 1, 0},      {-7, 5, -7 * 5 / 100, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SpecialEventPrices::Apply(c.Amount, c.Percent), c.Applied) << c.Amount << " at " << c.Percent;
        EXPECT_EQ(SpecialEventPrices::Tip(c.Amount, c.Percent), c.Tip) << c.Amount << " at " << c.Percent;
    }
    // The product is formed before the division, so the largest 64-bit amount times 150 does not
    // fit and must throw rather than wrap.
    EXPECT_THROW(SpecialEventPrices::Apply(std::numeric_limits<std::int64_t>::max(), 150), Foundation::OverflowError);

    const auto rule = Halloween();
    const std::vector<std::string> products{"p.tea", "p.soda"};
    EXPECT_EQ(SpecialEventPrices::Purchase(&rule, &products, "p.tea", 1001), 1502);
    EXPECT_EQ(SpecialEventPrices::Purchase(&rule, &products, "p.milk", 1001), 1001) << "not an event product";
    EXPECT_EQ(SpecialEventPrices::Purchase(&rule, nullptr, "p.tea", 1001), 1001);
    auto lookOnly = rule;
    // The business effect is last in the list, so removing it leaves a rule with only the
    // atmosphere; the listed product then keeps its basis price.
    lookOnly.Effects.pop_back();
    EXPECT_EQ(SpecialEventPrices::Purchase(&lookOnly, &products, "p.tea", 1001), 1001) << "no business effect";
}

TEST(SpecialEventRulesTest, StateAndForecastValidation) {
    struct Case {
        const char* Name;
        std::function<void(SpecialEventState&)> Edit;
        std::string Error;
    };
    // Fills in what a running state needs to pass: a run id, a positive day, and a rule whose id
    // equals EventId. Rows that test a running state call it first and then break one field.
    const auto active = [](SpecialEventState& s) {
        s.Phase = SpecialEventPhase::Active;
        s.RunId = "special-7";
        s.EventId = "special.halloween";
        s.Day = 4;
        s.Rules = Halloween();
        s.Products = {"p.tea"};
    };
    // Phase 3 is refused by the range check, before the split into idle and running. In the
    // forecast rows the limit comes from the rule's ProductCount: 2 for the Halloween rule, so
    // three products fail and two pass, and 0 without a rule, so a single product fails.
    const std::vector<Case> cases = {
        {"new", [](auto&) {}, ""},
        {"active", active, ""},
        {"idle on day 1", [](auto& s) { s.Day = 1; }, "Invalid idle event."},
        {"idle with a rule", [](auto& s) { s.Rules = Halloween(); }, "Invalid idle event."},
        {"active for another event", [&](auto& s) { active(s); s.EventId = "special.other"; }, "Invalid event instance."},
        {"active on day 0", [&](auto& s) { active(s); s.Day = 0; }, "Invalid event instance."},
        {"active with a bad rule", [&](auto& s) { active(s); s.Rules->Weight = -1; }, "Invalid special event definition."},
        {"phase 3", [](auto& s) { s.Phase = static_cast<SpecialEventPhase>(3); }, "Invalid event state."},
        {"65-unit end reason", [](auto& s) { s.EndReason = std::string(65, 'r'); }, "Invalid event state."},
        {"a repeated product", [](auto& s) { s.Products = {"p", "p"}; }, "Invalid event ledger."},
        {"nine products", [](auto& s) { s.Products = {"a", "b", "c", "d", "e", "f", "g", "h", "i"}; }, "Invalid event ledger."},
        {"negative tips", [](auto& s) { s.TipCents = -1; }, "Invalid event ledger."},
        {"a quiet forecast", [](auto& s) { s.Forecast = SpecialEventForecast{5, std::nullopt, {}}; }, ""},
        {"a quiet forecast with products",
         [](auto& s) { s.Forecast = SpecialEventForecast{5, std::nullopt, {"p.tea"}}; }, "Invalid forecast products."},
        {"three products for two",
         [](auto& s) { s.Forecast = SpecialEventForecast{5, Halloween(), {"a", "b", "c"}}; }, "Invalid forecast products."},
        {"two products for two", [](auto& s) { s.Forecast = SpecialEventForecast{5, Halloween(), {"a", "b"}}; }, ""},
        {"a forecast for day 0", [](auto& s) { s.Forecast = SpecialEventForecast{0, std::nullopt, {}}; }, "Invalid event forecast."},
    };
    for (const auto& c : cases) {
        SpecialEventState state;
        c.Edit(state);
        EXPECT_EQ(ErrorOf([&] { state.Validate(); }), c.Error) << c.Name;
    }

    SpecialEventState state;
    active(state);
    // The tip total, the seed and the forecast get non-default values, so the checks below can
    // tell a field that End kept from one that was reset.
    state.TipCents = 120;
    state.ScheduleSeed = 9;
    state.Forecast = SpecialEventForecast{9, std::nullopt, {}};
    EXPECT_EQ(state.DisplayName(), "万圣节");
    const auto ended = state.End("day-ended");
    EXPECT_EQ(ended.Phase, SpecialEventPhase::Idle);
    EXPECT_EQ(ended.EndReason, "day-ended");
    EXPECT_TRUE(ended.RunId.empty() && ended.EventId.empty() && !ended.Rules && ended.Day == 0 && ended.Products.empty());
    EXPECT_EQ(ended.TipCents, 120);
    EXPECT_EQ(ended.ScheduleSeed, 9u);
    EXPECT_EQ(ended.Forecast, state.Forecast);
    // Ties End to Validate: the ended state must meet the idle rules, with no run id, event id,
    // day or rule left over.
    EXPECT_NO_THROW(ended.Validate());
    // Both the rule and the event id are gone, so there is no name to fall back on.
    EXPECT_EQ(ended.DisplayName(), "");
    // Zero cents and a blank station id each fail by themselves; 1 cent is the smallest amount
    // accepted.
    EXPECT_EQ(ErrorOf([] { SpecialTipFeedback{"station.1", 0}.Validate(); }), "Invalid tip feedback.");
    EXPECT_EQ(ErrorOf([] { SpecialTipFeedback{" ", 5}.Validate(); }), "Invalid tip feedback.");
    EXPECT_EQ(ErrorOf([] { SpecialTipFeedback{"station.1", 1}.Validate(); }), "");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Shared
