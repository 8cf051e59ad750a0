// Career tiers, effects, descriptions, duplicates and the configuration checks.

#include <gtest/gtest.h>

#include <functional>

#include "core/foundation/error_message_for_tests.hpp"
#include "features/personal/shared/career_growth_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using DataTables::CareerGrowthTierData;
using DataTables::WardrobeItemData;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// The hold equals the base hold in Row, so tiers built here pass the check that it may not grow,
// and Describe leaves it out of the expected texts.
CareerGrowthTierData Tier(std::int32_t move, std::int32_t units = 1) {
    CareerGrowthTierData tier;
    tier.MoveSpeedBonusPercent = move;
    tier.RestockUnitsPerAction = units;
    tier.CleaningHoldMilliseconds = 2'000;
    return tier;
}

// With career set, the row passes every check: category 1, one specialty, and three tiers whose
// speed and units never fall. Without it, the row has neither specialties nor tiers, as the rules
// demand of a disabled career.
WardrobeItemData Row(const std::string& id, bool career, std::int32_t rarity = 0) {
    WardrobeItemData row;
    row.Id = id;
    row.Category = career ? 1 : 0;
    row.Available = true;
    row.Rarity = rarity;
    row.Career.BaseRestockUnitsPerAction = 1;
    row.Career.BaseCleaningHoldMilliseconds = 2'000;
    if (career) {
        row.Career.Enabled = true;
        row.Career.Specialties = {"Restock"};
        row.Career.Tiers = {Tier(5), Tier(10, 2), Tier(15, 3)};
    }
    return row;
}

// A valid set of settings with round numbers, so that expected values can be worked out by hand: 3
// experience per unit for every action and 100 for a duplicate of any rarity.
DataTables::CareerProgressRuleData Progress() {
    DataTables::CareerProgressRuleData career;
    career.TierExperienceThresholds = {100, 300, 600};
    career.DailyLaborExperienceLimit = 50;
    career.CouponExperience = 20;
    career.CouponDailyExchangeLimit = 2;
    career.SpecialtyMultiplier = 2;
    career.RestockIntervalMilliseconds = 500;
    for (const auto action : CareerGrowthRules::Actions) {
        career.ActionExperience.push_back({std::string(action), 3});
    }
    for (int rarity = 0; rarity < 4; ++rarity) {
        career.DuplicateRewards.push_back({rarity, 100});
    }
    return career;
}

// The order matters: the refusal cases change the plain outfit as r[0] and the training one as
// r[1].
std::vector<WardrobeItemData> Rows() { return {Row("player-beggar", false), Row("outfit-chef", true, 1)}; }

// Each case breaks one rule of an otherwise valid setup. The whole message is compared, so a case
// fails if another check happens to fire first.
TEST(CareerGrowthRulesTest, BadConfigurationsAreRefused) {
    const struct {
        const char* Name;
        std::function<void(std::vector<WardrobeItemData>&, DataTables::CareerProgressRuleData&)> Break;
        std::string Message;
    } cases[] = {
        {"equal thresholds", [](auto&, auto& c) { c.TierExperienceThresholds = {100, 100, 600}; },
         "Invalid career experience progression."},
        {"eight actions", [](auto&, auto& c) { c.ActionExperience.pop_back(); },
         "Configure each career labor action exactly once."},
        {"three duplicate qualities", [](auto&, auto& c) { c.DuplicateRewards.pop_back(); },
         "Configure duplicate experience for every wardrobe quality."},
        {"a row twice", [](auto& r, auto&) { r.push_back(r[0]); }, "Invalid career wardrobe catalog."},
        {"a tier that lowers a bonus", [](auto& r, auto&) { r[1].Career.Tiers[2].MoveSpeedBonusPercent = 1; },
         "Career tiers must preserve prior abilities and remain within effect bounds: outfit-chef"},
        {"two tiers", [](auto& r, auto&) { r[1].Career.Tiers.pop_back(); },
         "An active career needs three tiers and a usable outfit: outfit-chef"},
        {"a disabled career with tiers", [](auto& r, auto&) { r[0].Career.Tiers = {Tier(1)}; },
         "Disabled careers must not grant training tiers: player-beggar"},
        {"an unknown specialty", [](auto& r, auto&) { r[1].Career.Specialties = {"Juggle"}; },
         "Invalid career configuration: outfit-chef"},
    };
    for (const auto& c : cases) {
        // Fresh copies for each case, so that one broken rule does not leak into the next.
        auto rows = Rows();
        auto career = Progress();
        c.Break(rows, career);
        EXPECT_EQ(MessageOf([&] { CareerGrowthRules(rows, career); }), c.Message) << c.Name;
    }
}

TEST(CareerGrowthRulesTest, TiersFollowTheThresholds) {
    const CareerGrowthRules rules(Rows(), Progress());
    // Takes totals on both sides of the first two thresholds, then the cap itself, which is still
    // valid; 601 is the first total refused.
    for (const auto& [total, tier] : {std::pair{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 2}, {600, 3}}) {
        EXPECT_EQ(rules.GetTier(total), tier) << total;
    }
    EXPECT_EQ(MessageOf([&] { rules.GetTier(601); }), "Career experience is outside configured bounds.");
    // Only 600 - 590 = 10 of the coupon's 20 still fits.
    EXPECT_EQ(rules.CouponExperienceFor("outfit-chef", 590), 10);
    EXPECT_EQ(rules.CouponExperienceFor("player-beggar", 0), 0);
    // Restock is the outfit's specialty, so 4 × 3 is doubled to 24; Scan is not and stays at 12.
    EXPECT_EQ(rules.GetLaborExperience("outfit-chef", "Restock", 4), 24);
    EXPECT_EQ(rules.GetLaborExperience("outfit-chef", "Scan", 4), 12);
    EXPECT_EQ(MessageOf([&] { rules.GetLaborExperience("outfit-chef", "Juggle", 1); }), "Unknown career labor action.");

    // A total of 150 lies 50 past the first threshold, in a tier that runs from 100 to 300 and is
    // therefore 200 long.
    const auto resolved = rules.Resolve("outfit-chef", 150);
    EXPECT_EQ(resolved.Tier, 1);
    EXPECT_EQ(resolved.TierExperience, 50);
    EXPECT_EQ(resolved.NextTierExperience, 200);
    EXPECT_EQ(resolved.Effects.MoveSpeedBonusPercent, 5);
    // The first tier restocks a single unit, which Describe does not mention, so speed is the only
    // line; the second tier adds the line for 2 units.
    EXPECT_EQ(resolved.CurrentDescription, "移动速度 +5%");
    EXPECT_EQ(resolved.NextDescription, "移动速度 +10%\n每次上架2件");
    // At the cap no tier follows, so the length is 0.
    EXPECT_EQ(rules.Resolve("outfit-chef", 600).NextTierExperience, 0);
}

// At 570 only 30 of the 100 fits, so 70% of the 5'000 cents is paid, 3'500. At the cap, and for an
// outfit without a career, the cash comes back whole.
TEST(CareerGrowthRulesTest, DuplicatesGrantWhatIsLeftAndPayTheRest) {
    const CareerGrowthRules rules(Rows(), Progress());
    EXPECT_EQ(rules.ResolveDuplicate("outfit-chef", 570, 5'000), (CareerDuplicateResolution{30, 3'500}));
    EXPECT_EQ(rules.ResolveDuplicate("outfit-chef", 600, 5'000), (CareerDuplicateResolution{0, 5'000}));
    EXPECT_EQ(rules.ResolveDuplicate("player-beggar", 0, 7), (CareerDuplicateResolution{0, 7}));
}

// Covers the places where a text changes form: multipliers with one, two and no decimals, a hold
// of 0 with its own wording, and the usual hold, which appears only with barehanded cleaning.
TEST(CareerGrowthRulesTest, DescriptionsUseTheirTexts) {
    const struct {
        std::function<void(CareerGrowthTierData&)> Set;
        const char* Text;
    } cases[] = {
        {[](auto& t) { t.BeggingAmountBonusPercent = 50; }, "表演收入 ×1.5"},
        {[](auto& t) { t.BeggingAmountBonusPercent = 125; }, "表演收入 ×2.25"},
        {[](auto& t) { t.BeggingAmountBonusPercent = 200; }, "表演收入 ×3"},
        {[](auto& t) { t.CleaningHoldMilliseconds = 1'500; }, "清扫1.5秒"},
        {[](auto& t) { t.CleaningHoldMilliseconds = 0; }, "点按清扫"},
        {[](auto& t) { t.CanCleanBarehanded = true; }, "徒手清扫\n清扫2秒"},
        {[](auto&) {}, ""},
        {[](auto& t) { t.RestockExtraChancePercent = 30; }, "30%概率额外上架1件"},
        {[](auto& t) { t.BeggingDirectTransferPercent = 7; }, "嘲讽转打赏 +7个百分点"},
    };
    for (const auto& c : cases) {
        // Starts from a tier that describes as an empty string, as the case that sets nothing
        // proves, so each expected text comes from its own change alone.
        auto tier = Tier(0);
        c.Set(tier);
        EXPECT_EQ(CareerGrowthRules::Describe(tier), c.Text);
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
