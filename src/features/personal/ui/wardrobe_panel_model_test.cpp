// The wardrobe panel's display model: visibility, order, concealment, labels and the career block.

#include "features/personal/ui/wardrobe_panel_model.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Personal::Client {
namespace {

// Every entry gets a model, whose builder does nothing, because ValidSelection drops a selection
// that has none. The preview text has two lines so that its first, "快手", is expected as the
// ability title when an item has no career.
WardrobeVisualEntry Entry(std::string id, std::string title, bool conceal = false) {
    WardrobeVisualEntry entry;
    entry.Id = std::move(id);
    entry.Title = std::move(title);
    entry.Model = std::make_shared<Engine::ObjectTemplate>(entry.Id, [](Engine::SceneObject&) {});
    entry.ConcealUntilOwned = conceal;
    entry.EffectPreviewText = "快手\n补货更快";
    return entry;
}

// Available is set, so an item that is not owned comes out as Catchable, as outfit-rare does
// below. Price, lock reason and career stay unset.
WardrobeItemState Item(std::string id, std::int32_t rarity, std::int32_t level = 1, bool owned = false) {
    WardrobeItemState item;
    item.Id = std::move(id);
    item.Rarity = rarity;
    item.RequiredLevel = level;
    item.Owned = owned;
    item.Available = true;
    return item;
}

// The positions matter: the tests read Cards[0], Cards[1] and Cards[3] by catalog index, so a new
// entry belongs at the end. "outfit-unlisted" is the one entry that State() gives no item for.
WardrobePanelModel Catalog() {
    auto hat = Entry("headwear-cap", "鸭舌帽");
    hat.Category = WardrobeCategory::Headwear;
    auto legacy = Entry("outfit-old", "旧衣");
    legacy.LegacyMaleOnly = true;
    return WardrobePanelModel({Entry("player-beggar", "乞丐装"), Entry("outfit-rare", "稀有装"),
                               Entry("outfit-fine", "精良装"), Entry("outfit-secret", "神秘装", true), hat, legacy,
                               Entry("outfit-unlisted", "未列出")});
}

// OutfitId and HeadwearId keep their defaults, which makes "player-beggar" the equipped outfit. It
// must also stay first in Items, since the career test attaches its career to Items[0].
WardrobeDisplayState State() {
    WardrobeDisplayState state;
    state.Items = {Item("player-beggar", 0, 0, true), Item("outfit-rare", 1),  Item("outfit-fine", 3, 5),
                   Item("outfit-secret", 4),          Item("headwear-cap", 0), Item("outfit-old", 0)};
    return state;
}

// Order holds catalog indices, so the ids can only be read back through the same model that
// produced the presentation.
std::vector<std::string> OrderedIds(const WardrobePanelModel& model, const WardrobePanelPresentation& shown) {
    std::vector<std::string> ids;
    for (const auto index : shown.Order) ids.push_back(model.Catalog()[index].Id);
    return ids;
}

TEST(WardrobePanelModel, CardsAreFilteredOrderedAndConcealed) {
    const auto model = Catalog();
    const auto shown = model.Present(State(), "player-beggar", false, true, true);
    // Common before fine (sort 1) before rare (sort 2); concealed last; headwear, legacy and unlisted hidden.
    EXPECT_EQ(OrderedIds(model, shown),
              (std::vector<std::string>{"player-beggar", "outfit-fine", "outfit-rare", "outfit-secret"}));
    // Only visible cards count: four are shown and "player-beggar" alone is owned, hence 1/4 and
    // not a share of the seven catalog entries.
    EXPECT_EQ(shown.Collection, "已收集 1/4");
    EXPECT_EQ(shown.OutfitValue, "乞丐装");
    // Cards follows the catalog and not the display order, so index 3 is "outfit-secret". Its item
    // has rarity 4, yet the concealed card must report 0.
    const auto& secret = shown.Cards[3];
    EXPECT_TRUE(secret.Concealed);
    EXPECT_EQ(secret.Title, "???");
    EXPECT_EQ(secret.Rarity, 0);
    EXPECT_EQ(shown.Cards[0].Status, WardrobeCollectionStatus::Equipped);
    EXPECT_EQ(shown.Cards[1].Status, WardrobeCollectionStatus::Catchable);
    EXPECT_TRUE(WardrobePanelModel({}).Present({}, "player-beggar", false, true, true).EmptyShown);
}

TEST(WardrobePanelModel, TheSelectionDecidesTitleStateAbilityAndAction) {
    const auto model = Catalog();
    auto state = State();
    struct Case {
        std::string Selected;
        bool Busy;
        std::string Title, StateLabel, AbilityTitle, Action;
        bool ActionShown, ActionInteractable;
    };
    // An outfit needs both an item in the state and an entry in the catalog to be shown. The item
    // is added here; the entry goes into a copy of the catalog below, as the model itself is
    // const.
    state.Items.push_back(Item("outfit-owned", 2, 1, true));
    const auto withOwned = WardrobePanelModel([&] {
        auto entries = model.Catalog();
        entries.push_back(Entry("outfit-owned", "厨师装"));
        return entries;
    }());
    // The rows cover an outfit already worn, one that must be caught, an owned one idle and busy,
    // and a concealed one. Being busy changes the action's label and blocks it, but leaves title,
    // state and ability alone. The last row still expects an action label although its button is
    // hidden.
    const std::vector<Case> cases = {
        {"player-beggar", false, "乞丐装", "已拥有", "快手", "已穿戴", true, false},
        {"outfit-rare", false, "稀有装", "娃娃机抓取", "快手", "娃娃机抓取", true, false},
        {"outfit-owned", false, "厨师装", "已拥有", "快手", "穿上", true, true},
        {"outfit-owned", true, "厨师装", "已拥有", "快手", "处理中…", true, false},
        {"outfit-secret", false, "隐藏职业", "待解锁", "", "娃娃机抓取", false, false},
    };
    for (const auto& c : cases) {
        const auto shown = withOwned.Present(state, c.Selected, c.Busy, true, true);
        EXPECT_EQ(shown.Title, c.Title) << c.Selected;
        EXPECT_EQ(shown.StateLabel, c.StateLabel) << c.Selected;
        EXPECT_EQ(shown.AbilityTitle, c.AbilityTitle) << c.Selected;
        EXPECT_EQ(shown.ActionLabel, c.Action) << c.Selected;
        EXPECT_EQ(shown.ActionShown, c.ActionShown) << c.Selected;
        // Busy is added to the message because two rows share the id "outfit-owned".
        EXPECT_EQ(shown.ActionInteractable, c.ActionInteractable) << c.Selected << c.Busy;
    }
    // Entry() did give this outfit a model, so the null comes from its concealment.
    EXPECT_EQ(withOwned.Present(state, "outfit-secret", false, true, true).PreviewModel, nullptr);
    EXPECT_FALSE(withOwned.Present(state, "outfit-owned", false, false, true).ActionInteractable);  // nobody listens
    // "outfit-old" has an item and a model; it falls back to the default outfit because a legacy
    // entry is not visible.
    EXPECT_EQ(model.ValidSelection(state, "outfit-old"), "player-beggar");
    EXPECT_EQ(model.ValidSelection(state, "outfit-rare"), "outfit-rare");
}

TEST(WardrobePanelModel, TheCareerBlockShowsProgressAndTraining) {
    const auto model = Catalog();
    auto state = State();
    WardrobeCareerDisplayState career;
    career.Enabled = true;
    career.CanTrain = true;
    career.Tier = 1;
    career.TotalExperience = 150;
    // Progress is counted within the tier: 50 of 200 gives the text "50 / 200" and a fill of 0.25.
    // The text is what tells this pair from the totals, since 150 / 600 would fill the bar equally
    // far.
    career.TierExperience = 50;
    career.NextTierExperience = 200;
    career.MaximumExperience = 600;
    career.TrainingExperience = 20;
    career.CurrentDescription = "补货快10%";
    career.NextDescription = "补货快20%";
    // The state stores a copy, so the later steps change state.Items[0].Career and not the local
    // variable.
    state.Items[0].Career = career;
    auto shown = model.Present(state, "player-beggar", false, true, true);
    EXPECT_EQ(shown.AbilityTitle, "当前能力");
    EXPECT_EQ(shown.AbilityText, "补货快10%");
    EXPECT_EQ(shown.Career.Progress, "经验  50 / 200");
    EXPECT_FLOAT_EQ(shown.Career.Fill, 0.25f);
    EXPECT_EQ(shown.Career.TrainLabel, "+20经验");
    EXPECT_TRUE(shown.Career.TrainInteractable);
    EXPECT_TRUE(shown.Cards[0].StarsShown);
    EXPECT_EQ(shown.Cards[0].Stars, 1);

    state.Items[0].Career->CanTrain = false;
    state.Items[0].Career->TrainingBlockReason = "今日兑换已达上限";
    EXPECT_EQ(model.Present(state, "player-beggar", false, true, true).Career.TrainLabel, "今日兑换已达上限");

    // CanTrain is still false and the block reason is still set, yet "已满星" is expected: a granted
    // top tier takes precedence over the reason. The experience also stays at 50 of 200 while the
    // bar must read as full.
    state.Items[0].Career->GrantedMaxTier = true;
    state.Items[0].Career->Tier = 3;
    shown = model.Present(state, "player-beggar", false, true, true);
    EXPECT_TRUE(shown.Career.Granted);
    EXPECT_EQ(shown.Career.Stars, 3);
    EXPECT_EQ(shown.Career.Progress, "经验已满");
    EXPECT_FLOAT_EQ(shown.Career.Fill, 1.0f);
    EXPECT_EQ(shown.Career.TrainLabel, "已满星");
    EXPECT_FALSE(shown.Career.TrainInteractable);
    EXPECT_TRUE(shown.Career.NextTitle.empty());
}

TEST(WardrobePanelModel, RarityTablesAndLightening) {
    EXPECT_STREQ(WardrobeColors::RarityName(3), "精良");
    EXPECT_STREQ(WardrobeColors::RarityName(0), "普通");
    // A rarity outside the table falls back to the name of rarity 0.
    EXPECT_STREQ(WardrobeColors::RarityName(9), "普通");
    EXPECT_EQ(WardrobeColors::QualityColor(4), WardrobeColors::Hex(0xC1313E));
    // With p = 0.5 the channels give 0 + 1 * 0.5 = 0.5, 0.5 + 0.5 * 0.5 = 0.75 and 1 + 0 * 0.5 =
    // 1.
    const auto light = WardrobeColors::Lighten({0.0f, 0.5f, 1.0f, 1.0f}, 0.5f);
    EXPECT_FLOAT_EQ(light.x, 0.5f);
    EXPECT_FLOAT_EQ(light.y, 0.75f);
    EXPECT_FLOAT_EQ(light.z, 1.0f);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Client
