// The wardrobe catalog: construction checks, lookups, lock texts, saved rarities and the seeded claw draws.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core/foundation/error_message_for_tests.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using DataTables::WardrobeItemData;

using ::Quorvane::Pellowick::Foundation::Testing::MessageOf;

// Rows are available by default, so a test switches off just the flag it is about. Level and
// weight of 0 suit rows that no draw should pick.
WardrobeItemData Row(std::string id, std::int32_t category, std::int32_t level = 0, std::int32_t weight = 0) {
    WardrobeItemData row;
    row.Id = std::move(id);
    row.Category = category;
    row.RequiredLevel = level;
    row.DropWeight = weight;
    row.Available = true;
    return row;
}

// The weight stays 0, so default items never enter a claw pool.
WardrobeItemData Default(std::string id, std::int32_t category) {
    auto row = Row(std::move(id), category);
    row.DefaultOwned = true;
    return row;
}

// The hidden, beta and old rows are open at level 1 with weight 50, so their flag alone keeps them
// out of a draw. The chef is the one career row and opens at level 4.
std::vector<WardrobeItemData> Catalog() {
    auto career = Row("outfit-chef", 1, 4, 2);
    career.Career.Enabled = true;
    auto hidden = Row("outfit-ghost", 1, 1, 50);
    hidden.Hidden = true;
    auto beta = Row("outfit-astronaut", 1, 1, 50);
    beta.BetaUnlockLocked = true;
    auto old = Row("outfit-knight", 1, 1, 50);
    old.Available = false;
    auto zombie = Row("outfit-zombie", 1, 2, 5);
    zombie.Rarity = 1;
    return {Default(DefaultOutfit, 0), Default(NoHeadwear, 2), Row("outfit-clown", 1, 1, 1), Row("outfit-fire", 0, 1, 3),
            Row("player-zombie", 0, 1, 500), Row("headwear-cap", 2, 1, 50), hidden, beta, old, zombie, career};
}

// An empty catalog has its own error type; the other cases are told apart by message.
TEST(WardrobeRulesTest, RefusesBrokenCatalogs) {
    EXPECT_THROW(WardrobeRules({}), Foundation::ArgumentNullError);
    auto legendary = Row("outfit-gold", 1, 1, 1);
    legendary.Rarity = WardrobeRules::Legendary;
    auto pricedDefault = Default("outfit-free", 0);
    pricedDefault.PriceCents = 100;
    auto duplicate = Row(DefaultOutfit, 1);
    // The first case has too few rows, and the next four each break one row rule: a repeated id, a
    // legendary with weight, a priced default and category 3. The last two hold valid rows but
    // leave one default unowned, which is checked after the rows.
    const std::vector<std::pair<std::vector<WardrobeItemData>, std::string>> cases{
        {{Default(DefaultOutfit, 0)}, "Invalid wardrobe rules"},
        {{Default(DefaultOutfit, 0), Default(NoHeadwear, 2), duplicate}, "Invalid wardrobe rules"},
        {{Default(DefaultOutfit, 0), Default(NoHeadwear, 2), legendary}, "Invalid wardrobe rules"},
        {{Default(DefaultOutfit, 0), Default(NoHeadwear, 2), pricedDefault}, "Invalid wardrobe rules"},
        {{Default(DefaultOutfit, 0), Default(NoHeadwear, 3)}, "Invalid wardrobe rules"},
        {{Default(DefaultOutfit, 0), Row(NoHeadwear, 2)}, "Missing wardrobe defaults"},
        {{Row(DefaultOutfit, 0), Default(NoHeadwear, 2)}, "Missing wardrobe defaults"},
    };
    for (const auto& [rows, message] : cases) {
        // The last row's id names the failing case in the output.
        EXPECT_EQ(MessageOf([&] { WardrobeRules{rows}; }), message) << rows.back().Id;
    }
    EXPECT_NO_THROW(WardrobeRules{Catalog()});
}

TEST(WardrobeRulesTest, LooksUpRowsAndBuildsDefaults) {
    const WardrobeRules rules(Catalog());
    ASSERT_NE(rules.Find("outfit-fire"), nullptr);
    EXPECT_EQ(rules.Find("outfit-missing"), nullptr);
    EXPECT_TRUE(rules.IsHidden("outfit-ghost"));
    // This row is listed and its Hidden flag is not set; the "player-" prefix alone hides it. The
    // next id has no row at all.
    EXPECT_TRUE(rules.IsHidden("player-zombie"));
    EXPECT_TRUE(rules.IsHidden("player-never-listed"));
    EXPECT_FALSE(rules.IsHidden(DefaultOutfit));
    EXPECT_EQ(rules.Effects("player-zombie"), nullptr);
    EXPECT_EQ(rules.Effects("outfit-fire"), rules.Find("outfit-fire"));

    const auto store = rules.NewStore();
    // Ids come in catalog order, with neither default listed twice.
    EXPECT_EQ(store.Owned, (std::vector<std::string>{DefaultOutfit, NoHeadwear}));
    const auto profile = rules.NewProfile("p1");
    ASSERT_TRUE(profile.Look.has_value());
    EXPECT_EQ(profile.Look->PlayerId, "p1");
    EXPECT_EQ(profile.Look->OutfitId, DefaultOutfit);
    EXPECT_NO_THROW(rules.ValidateProfile(profile));
}

TEST(WardrobeRulesTest, LockReasonsFollowTheFirstMatchingFlag) {
    // ValidRow would refuse a row that is both locked and owned by default, but LockReason is
    // static and does not check, so the pair can show which flag wins.
    auto beta = Row("outfit-a", 1, 1);
    beta.BetaUnlockLocked = true;
    beta.DefaultOwned = true;
    auto old = Row("outfit-b", 1, 1);
    old.Available = false;
    const std::vector<std::tuple<WardrobeItemData, std::int32_t, std::string>> cases{
        {beta, 5, "二测暂未开放"},
        {Default("outfit-c", 1), 0, "初始服装"},
        {old, 5, "旧版服装"},
        {Row("outfit-d", 1, 3), 3, "娃娃机抓取"},
        {Row("outfit-e", 1, 12), 11, "商店等级 12 开放"},
    };
    for (const auto& [row, level, text] : cases) {
        EXPECT_EQ(WardrobeRules::LockReason(row, level, 0, 0), text) << row.Id;
        // Large customer and expansion counts must leave the text as it was with zeros.
        EXPECT_EQ(WardrobeRules::LockReason(row, level, 1'000'000, 16), text) << row.Id;
    }
}

TEST(WardrobeRulesTest, ResolvesSavedRaritiesOfReRatedPrizes) {
    const WardrobeRules rules(Catalog());
    // Clown and fire rows have rarity 0 here. The cap's saved 0 is refused for being headwear, and
    // the zombie's 4 for lying outside the accepted range.
    const std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> cases{
        {"outfit-zombie", 2, 1},  // former rarity: now the catalog's
        {"outfit-zombie", 1, 1},  // current rarity kept
        {"outfit-zombie", 3, -1},
        {"outfit-zombie", 4, -1},
        {"outfit-clown", 0, 0},
        {"outfit-clown", 1, 0},  // former rarity: now the catalog's
        {"outfit-clown", 2, -1},
        {"outfit-fire", 2, -1},
        {"headwear-cap", 0, -1},
        {"outfit-missing", 0, -1},
        {"outfit-fire", -1, -1},
    };
    for (const auto& [id, saved, expected] : cases) {
        EXPECT_EQ(rules.ResolveSavedRarity(id, saved), expected) << id << " " << saved;
    }
}

TEST(WardrobeRulesTest, RandomMatchesTheCommonSubtractiveSequence) {
    SubtractiveRandom zero(0);
    // Fixed values pin the seeding and the first two steps; a change to the table arithmetic that
    // alters them would also alter what existing seeds draw.
    EXPECT_EQ(zero.Next(), 1559595546);
    EXPECT_EQ(zero.Next(), 1755192844);
    // The smallest int32 is seeded as the largest, so both generators must stay in step, just as
    // -7 and 7 do below.
    SubtractiveRandom smallest(std::numeric_limits<std::int32_t>::min());
    SubtractiveRandom largest(std::numeric_limits<std::int32_t>::max());
    SubtractiveRandom negative(-7);
    SubtractiveRandom positive(7);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(smallest.Next(), largest.Next());
        const auto value = negative.Next(10);
        EXPECT_EQ(value, positive.Next(10));
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 10);
    }
}

// A seed whose first draw below `bound` is `wanted`.
std::int32_t SeedFor(std::int32_t bound, std::int32_t wanted) {
    // Tries seeds upward from 0 with a new generator each time, because a claw draw uses the first
    // value of its seed. `wanted` must lie from 0 to bound - 1, or the search finds nothing.
    for (std::int32_t seed = 0;; ++seed) {
        if (SubtractiveRandom(seed).Next(bound) == wanted) {
            return seed;
        }
    }
}

TEST(WardrobeRulesTest, ClawDrawWalksTheWeightsOfTheOpenPool) {
    // Weights 1 and 3 add up to 4, so the bound given to SeedFor must be 4 as well to reproduce
    // the draw inside Walk.
    std::vector<WardrobeItemData> rows{Default(DefaultOutfit, 0), Default(NoHeadwear, 2), Row("outfit-a", 1, 2, 1),
                                       Row("outfit-b", 1, 2, 3)};
    const WardrobeRules pair(rows);
    // Both weighted rows open at level 2, and the defaults weigh 0, so nothing is left at level 1.
    EXPECT_EQ(MessageOf([&] { (void)pair.DrawClawOutfit(1, 0); }), "Claw wardrobe pool is empty");
    // A draw of 0 falls to the first outfit; 1 and 3 are the two ends of the second one's share.
    EXPECT_EQ(pair.DrawClawOutfit(2, SeedFor(4, 0)), "outfit-a");
    EXPECT_EQ(pair.DrawClawOutfit(2, SeedFor(4, 1)), "outfit-b");
    EXPECT_EQ(pair.DrawClawOutfit(2, SeedFor(4, 3)), "outfit-b");
}

TEST(WardrobeRulesTest, ClawDrawSkipsHiddenRetiredLockedAndHeadwearRows) {
    const WardrobeRules rules(Catalog());
    std::map<std::string, int> drawn;
    // The seeds are fixed, so the outcome is the same on every run. The chef is still closed at
    // level 3.
    for (std::int32_t seed = 0; seed < 400; ++seed) {
        ++drawn[rules.DrawClawOutfit(3, seed)];
    }
    // Open at level 3: clown (1), fire (3), zombie (5); the retired "player-zombie" would dominate with 500.
    for (const auto& [id, count] : drawn) {
        EXPECT_TRUE(id == "outfit-clown" || id == "outfit-fire" || id == "outfit-zombie") << id;
    }
    // With a total weight of 9, even the clown's share of 1 must turn up within 400 seeds.
    EXPECT_EQ(drawn.size(), 3U);
    EXPECT_EQ(drawn.count("player-zombie"), 0U);
}

TEST(WardrobeRulesTest, NewCareerDrawOpensOnlyTheLevelWindow) {
    const WardrobeRules rules(Catalog());
    // No rise in level opens nothing, and a rise from 4 comes too late for the chef.
    EXPECT_EQ(rules.DrawNewClawOutfit(3, 3, 9), std::nullopt);
    EXPECT_EQ(rules.DrawNewClawOutfit(4, 9, 9), std::nullopt);
    // The chef is the sole candidate here, so the seed has no influence.
    EXPECT_EQ(rules.DrawNewClawOutfit(3, 4, 9), "outfit-chef");
    EXPECT_EQ(rules.DrawNewClawOutfit(1, 2, 9), std::nullopt);  // the zombie opens at 2 but has no career
    // Level 0 is below the lowest allowed start, and the next call has the level falling.
    EXPECT_THROW((void)rules.DrawNewClawOutfit(0, 4, 9), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW((void)rules.DrawNewClawOutfit(5, 4, 9), Foundation::ArgumentOutOfRangeError);
}

TEST(WardrobeRulesTest, RefusesContentOutsideTheCatalog) {
    const WardrobeRules rules(Catalog());
    // Each profile starts valid and gets one fault. Those with a wrong look also own the item, so
    // the slot is at fault and not the ownership.
    auto unknown = rules.NewProfile("p1");
    unknown.Owned.push_back("outfit-missing");
    auto headwearAsOutfit = rules.NewProfile("p2");
    headwearAsOutfit.Owned.push_back("headwear-cap");
    headwearAsOutfit.Look->OutfitId = "headwear-cap";
    auto outfitAsHeadwear = rules.NewProfile("p3");
    outfitAsHeadwear.Owned.push_back("outfit-fire");
    outfitAsHeadwear.Look->HeadwearId = "outfit-fire";
    auto reward = rules.NewProfile("p4");
    reward.LastRewardOutfitId = "outfit-missing";
    for (const auto* profile : {&unknown, &headwearAsOutfit, &outfitAsHeadwear, &reward}) {
        EXPECT_EQ(MessageOf([&] { rules.ValidateProfile(*profile); }), "Unknown personal wardrobe content or slot")
            << profile->PlayerId;
    }

    auto store = rules.NewStore();
    store.Owned.push_back("outfit-missing");
    EXPECT_EQ(MessageOf([&] { rules.Validate(store); }), "Unknown wardrobe content or slot");
    store = rules.NewStore();
    // The store's own items and looks are all known here, so the error has to come from the
    // profile, as the different message shows.
    store.Profiles.push_back(unknown);
    store.Looks.push_back(*unknown.Look);
    EXPECT_EQ(MessageOf([&] { rules.Validate(store); }), "Unknown personal wardrobe content or slot");
    store = rules.NewStore();
    // A profile needs no matching entry in Looks to pass.
    store.Profiles.push_back(rules.NewProfile("p5"));
    EXPECT_NO_THROW(rules.Validate(store));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
