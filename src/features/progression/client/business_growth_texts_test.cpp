// The business tree page's texts: reasons as shown, state texts, current and next effects, drawer details.

#include <gtest/gtest.h>

#include <string>

#include "features/progression/client/business_growth_texts.hpp"
#include "features/progression/testing/progression_tables_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using Shared::BusinessGrowthState;

// Each test gets a new fixture from gtest, so it starts with the default rule tables and a state
// without any project, and what one test unlocks can't reach another. The rules stay constant;
// tests move forward by adding entries to the state and asking for the texts again.
class BusinessGrowthTextsTest : public ::testing::Test {
protected:
    // Dereferences the lookup without a check, so the id must name a row of the default tables.
    const DataTables::BusinessProjectData& Row(std::string_view id) const { return *rules->Project(id); }
    // Appends finished entries straight to the state without asking the rules, so level, cash and
    // prerequisites play no part and the caller chooses which parents exist. The row's price is
    // recorded as the amount paid. Calls add up, and an id that already has an entry would get a
    // second one.
    void Unlock(std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            state.Projects.push_back({id, Row(id).PriceCents, 0, 0, 0, {}, true});
        }
    }

    std::shared_ptr<const Shared::BusinessGrowthRules> rules = Progression::Testing::DefaultBusinessRules();
    BusinessGrowthState state;
};

TEST_F(BusinessGrowthTextsTest, ReasonsAreShownInThePlayersWords) {
    const auto& cart = Row("tree.cart.1");
    // The first two reasons map to fixed texts, the third is replaced by the name of this node's
    // own prerequisite, the fourth keeps its level but is reworded, and the last comes back
    // unchanged.
    EXPECT_EQ(DisplayError(*rules, cart, "能力制作中"), "暂未开放");
    EXPECT_EQ(DisplayError(*rules, cart, "任务未完成"), "未达成条件");
    EXPECT_EQ(DisplayError(*rules, cart, "完成前置"), "先解锁「货架加层」");
    EXPECT_EQ(DisplayError(*rules, cart, "Lv.5解锁"), "店铺 Lv.5 解锁");
    EXPECT_EQ(DisplayError(*rules, cart, "需要经营管理权限"), "需要经营管理权限");
    // Amounts are in cents: 123456 becomes 1,234.56, with a thousands separator and two decimals.
    EXPECT_EQ(BusinessMoney(123456), "<sprite name=\"coin\" tint=0> 1,234.56");
}

TEST_F(BusinessGrowthTextsTest, TheViewersErrorComesInItsOrder) {
    BusinessViewer viewer;
    viewer.Ready = true;
    viewer.CanManage = false;
    viewer.Cash = 100'000;
    viewer.Context.Level = 2;
    const auto& root = Row("tree.root");
    // Cash and level are sufficient here, so the missing permission is the one thing that can be
    // reported.
    EXPECT_EQ(PageError(*rules, state, root, viewer), "需要经营管理权限");
    viewer.CanManage = true;
    // The root costs 30000 cents: one cent less is refused, and exactly the price is enough.
    viewer.Cash = 29'999;
    EXPECT_EQ(PageError(*rules, state, root, viewer), "店铺余额不足");
    viewer.Cash = 30'000;
    EXPECT_EQ(PageError(*rules, state, root, viewer), std::nullopt);
    viewer.Ready = false;
    EXPECT_EQ(PageError(*rules, state, root, viewer), "同步中…");
    // Ready is still false at this point, so this also proves that the pending text wins over the
    // synchronising text.
    viewer.Pending = true;
    EXPECT_EQ(PageError(*rules, state, root, viewer), "处理中…");
}

TEST_F(BusinessGrowthTextsTest, StateTextsFollowTheNodesProgress) {
    Shared::BusinessContext context;
    context.Level = 20;
    // Looks up the progress and the node error on each call, so the same lambda sees the entries
    // added between the expectations.
    auto state_of = [&](std::string_view id) {
        const auto* progress = state.FindProject(id);
        return NodeStateText(*rules, Row(id), progress, rules->NodeError(state, context, &Row(id)));
    };
    EXPECT_EQ(state_of("tree.root"), BusinessMoney(30000));
    // The store is at level 20, so the level text doesn't mean that the level is too low; it
    // stands in while the parent is locked.
    EXPECT_EQ(state_of("tree.storage.2"), "Lv.8") << "a locked parent shows the level";
    Unlock({"tree.root", "tree.checkout.1"});
    EXPECT_EQ(state_of("tree.root"), "");
    EXPECT_EQ(state_of("tree.checkout.2"), "未达成条件");
    // An unfinished entry: 12 and 3 are the counts of its two tasks, and the final false keeps it
    // locked.
    state.Projects.push_back({"tree.checkout.2", 0, 12, 0, 3, {}, false});
    EXPECT_EQ(state_of("tree.checkout.2"), "12 / 60") << "a started task shows its progress";
    // Both tasks must be finished, so the bar follows the one further behind: 12/60 is 0.20 and
    // 3/20 is 0.15, which gives 0.15. The state text above shows the first task's count alone.
    EXPECT_FLOAT_EQ(TaskFill(Row("tree.checkout.2"), state.FindProject("tree.checkout.2")), 0.15f)
        << "the smaller of 12/60 and 3/20";
}

TEST_F(BusinessGrowthTextsTest, EffectsTellWhatTheStoreHasAndWhatUnlockingGives) {
    // Default effects stand for a store with nothing unlocked, so the current texts below are the
    // baseline, such as 0% or one box.
    const Shared::BusinessOperatingEffects none;
    struct Case {
        const char* Id;
        const char* Current;
        const char* Next;
    };
    // The cart and restock rows name their prerequisite where the others describe a current
    // effect.
    const std::vector<Case> cases = {
        {"tree.root", "进货价降低 0%", "进货价降低 2%"},
        {"tree.checkout.1", "手动输入刷卡金额", "刷卡金额自动填好，确认即可收款"},
        {"tree.checkout.3", "台面可放 8 件商品", "台面可放 10 件商品，顾客放货更快"},
        {"tree.checkout.4", "前一位结完账，下一位才放货", "收银时，下一位顾客可提前放货"},
        {"tree.storage.1", "货架容量增加 0%", "货架容量增加 25%"},
        {"tree.storage.3", "补货员每趟最多搬 1 箱", "补货员每趟最多搬 2 箱"},
        {"tree.storage.4", "货架容量增加 0%，每个货箱柜可放 9 箱", "货架容量增加 50%，每个货箱柜可放 18 箱"},
        {"tree.customers.2", "顾客有 0% 概率想多买一件日用品", "顾客有 10% 概率想多买一件日用品"},
        {"tree.customers.4", "每天多来 0 位顾客，多买一件的概率为 0%", "每天多来 12 位顾客，多买一件的概率升至 15%"},
        {"tree.cart.2", "前置：手推车 · 2 箱", "手推车可装 3 箱"},
        {"tree.restock", "前置：货箱架扩容", "补货员每趟最多搬 3 箱"},
    };
    for (const auto& c : cases) {
        // The current text depends on the effects passed in, while the next text is built from the
        // row alone. The id is streamed so that a failure names its row.
        EXPECT_EQ(CurrentEffect(*rules, Row(c.Id), none), c.Current) << c.Id;
        EXPECT_EQ(NextEffect(Row(c.Id)), c.Next) << c.Id;
    }
}

TEST_F(BusinessGrowthTextsTest, TheRestockTierTellsTheRestockersRealBoxLimit) {
    const auto& tier3 = Row("tree.storage.3");
    Unlock({"tree.root", "tree.storage.1", "tree.storage.2"});
    EXPECT_EQ(CurrentEffect(*rules, tier3, rules->OperatingEffects(state)), "补货员每趟最多搬 1 箱");
    // Adds to the three nodes above; the effects are worked out again from the state for each
    // expectation.
    Unlock({"tree.restock"});
    EXPECT_EQ(CurrentEffect(*rules, tier3, rules->OperatingEffects(state)), "补货员每趟最多搬 3 箱")
        << "the restock node already gives three boxes a trip, without the restock cart";
    // This tier alone gives two boxes, as the table in the previous test shows. With three already
    // granted by the restock node, unlocking it must neither lower the limit to two nor add up to
    // five.
    Unlock({"tree.storage.3"});
    EXPECT_EQ(CurrentEffect(*rules, tier3, rules->OperatingEffects(state)), "补货员每趟最多搬 3 箱");
}

TEST_F(BusinessGrowthTextsTest, TheDrawerDetailsCarryEffectTaskAndPrice) {
    const Shared::BusinessOperatingEffects none;
    // A locked node without an entry shows the current effect, an arrow, the next effect, the
    // level and the price. The empty last argument means that no extra text is appended.
    EXPECT_EQ(DrawerDetails(*rules, Row("tree.root"), nullptr, none, {}),
              "<size=28><b>经营起步</b></size>\n\n<color=#B2BDB4>进货价降低 0%</color>\n↓\n<b>进货价降低 2%</b>\n\n店铺 Lv.2"
              "\n\n<b><color=#E4C580>" +
                  BusinessMoney(30000) + "</color></b>");
    Unlock({"tree.root"});
    // Once unlocked, the current effect and the arrow go away and the price gives way to the
    // amount spent, which is 30000 because Unlock recorded the row's price.
    EXPECT_EQ(DrawerDetails(*rules, Row("tree.root"), state.FindProject("tree.root"), none, {}),
              "<size=28><b>经营起步</b></size>\n\n<b>进货价降低 2%</b>\n\n店铺 Lv.2\n\n已解锁 · 已花费 " +
                  BusinessMoney(30000));
    // A task node lists its counts in place of a price, and a null progress reads as zero for
    // both.
    EXPECT_EQ(DrawerDetails(*rules, Row("tree.checkout.2"), nullptr, none, {}),
              "<size=28><b>自动找零</b></size>\n\n<color=#B2BDB4>手动选择零钱</color>\n↓\n<b>零钱自动配好，确认即可找零</b>"
              "\n\n店铺 Lv.5\n\n完成店内收银  0 / 60 单\n现金收款  0 / 20 单");
    const auto customers = DrawerDetails(*rules, Row("tree.customers.1"), nullptr, none, {});
    EXPECT_TRUE(customers.ends_with("\n下次开店生效")) << customers;
    // The callback's text goes at the very end as it is, including the line break it brings
    // itself.
    const auto storage = DrawerDetails(*rules, Row("tree.storage.1"), nullptr, none,
                                       [](const auto&) { return std::string("\n货架 12 个"); });
    EXPECT_TRUE(storage.ends_with("\n货架 12 个")) << storage;
}

TEST_F(BusinessGrowthTextsTest, TheDefaultSelectionPrefersWhatCanBeTakenNow) {
    BusinessViewer viewer;
    viewer.Ready = true;
    viewer.CanManage = true;
    viewer.Cash = 1'000'000;
    viewer.Context.Level = 20;
    // The key compares from left to right: first how available the node is (1 can be taken now, 2
    // is an open task, 3 is blocked), then the branch, then the tier within it. Level 20 and ample
    // cash keep those two from deciding the first part.
    EXPECT_EQ(SelectionKey(*rules, state, Row("tree.root"), viewer), std::make_tuple(1, 0, 0));
    Unlock({"tree.root", "tree.checkout.1"});
    EXPECT_EQ(SelectionKey(*rules, state, Row("tree.checkout.2"), viewer), std::make_tuple(2, 2, 2))
        << "a task whose parent is unlocked";
    EXPECT_EQ(SelectionKey(*rules, state, Row("tree.customers.1"), viewer), std::make_tuple(1, 4, 1))
        << "promotion sorts after storage";
    // Storage tier one was not unlocked, so tier two ranks as blocked despite the level and cash.
    EXPECT_EQ(SelectionKey(*rules, state, Row("tree.storage.2"), viewer), std::make_tuple(3, 3, 2));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
