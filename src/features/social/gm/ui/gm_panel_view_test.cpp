/*
 * Drives a GmPanelView made from GmCatalog under a test UI root, using simulated clicks, and reads
 * the result back from header names, row captions, the status line and the tips. The fixture owns
 * the registry and shows the panel unbound; a test registers actions, binds the panel and expands
 * a group before it clicks a row. Rows are looked up by caption at the moment of use, because a
 * registry change rebuilds them. The last test checks the mapping from category to group without
 * any UI.
 */
#include "features/social/gm/ui/gm_panel_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene_object.hpp"
#include "features/social/gm/ui/gm_view_templates.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

using Foundation::Threading::TaskCompletionSource;

class GmPanelViewTest : public Ui::Testing::UiRootTest {
protected:
    void SetUp() override {
        UiRootTest::SetUp();
        // The tip view comes from a second catalogue, since GmCatalog has none; without it the
        // outcomes the panel reports would have no view to appear in.
        Initialize({GmCatalog(), std::make_shared<Ui::UiViewCatalog>(
                                     "Tips", std::vector<Ui::UiViewCatalog::Entry>{
                                                 {Ui::UiSceneBuilders::TipQueueViewTemplate(), true}})});
        panel = &_root->Show<GmPanelView>();
    }

    // A plain action whose body the test finishes by hand (or at once when `immediate`).
    std::shared_ptr<GmAction> Plain(std::string id, std::string category, std::optional<std::string> confirmation = {},
                                    GmAction::Guard guard = nullptr) {
        // The id is copied and not moved, because the caption, the description and the closure all
        // read it in one argument list whose evaluation order is unspecified. "a.slow" gets the
        // caption "执行 a.slow", which is the key Row looks for.
        return GmAction::Plain(
            id, std::move(category), "执行 " + id, "说明 " + id,
            [this, id] {
                // Recorded before the task is returned, so runs lists the actions that started,
                // including one whose body is still pending.
                runs.push_back(id);
                return body ? body->GetTask() : Foundation::Threading::CompletedTask();
            },
            std::move(confirmation), std::move(guard));
    }

    // One string per header, object name and label joined by a bar, such as "Category.经验树|经验树  ·
    // 1    ＋", so one comparison covers order, name, count and the fold sign.
    std::vector<std::string> HeaderTexts() const {
        std::vector<std::string> texts;
        for (auto* header : panel->Headers()) {
            texts.push_back(header->Object().Name() + "|" +
                            header->Object().FindChild("Label")->GetComponent<Engine::TextLabel>()->Text());
        }
        return texts;
    }
    // Finds rows of collapsed groups too, since Rows() includes the inactive ones. Gives null when
    // no caption matches. Do not keep the pointer across a refresh.
    GmActionRowView* Row(std::string_view caption) const {
        for (auto* row : panel->Rows()) {
            if (row->Caption() == caption) {
                return row;
            }
        }
        return nullptr;
    }
    // The path must lead to an existing object with a button; the result is dereferenced
    // unchecked.
    Engine::Button& Named(std::string_view path) const {
        return *panel->Object().FindChild(path)->GetComponent<Engine::Button>();
    }
    // Reads the state in the hierarchy, so a child counts as hidden when only its parent is
    // switched off.
    bool Shown(std::string_view path) const { return panel->Object().FindChild(path)->ActiveInHierarchy(); }
    std::string Status() const {
        return panel->Object().FindChild("Card/Status")->GetComponent<Engine::TextLabel>()->Text();
    }
    // The tips shown since the last call.
    std::vector<std::string> Tips() {
        // Ten steps of 0.1 give the queue time to bring up what was just enqueued.
        StepFrames(10, 0.1);
        Ui::UiTipQueueView* tips = nullptr;
        if (!_root->TryGet(tips)) {
            return {};
        }
        auto texts = tips->VisibleTexts();
        // Cleared after reading, so the next call reports only newer tips.
        tips->Clear();
        return texts;
    }
    // One frame first, so rows made outside a frame are laid out where the click lands.
    bool Click(Engine::Selectable& target) {
        _engine.Step(0.01);
        return _driver.Click(target);
    }
    // A failed assertion here leaves only this helper, and the calling test goes on. The return
    // straight after the click keeps the loop away from headers that the click may have replaced.
    void Expand(std::string_view group) {
        for (auto* header : panel->Headers()) {
            if (header->Object().Name() == "Category." + std::string(group)) {
                ASSERT_TRUE(Click(*header));
                return;
            }
        }
        FAIL() << "no group " << group;
    }

    GmActionRegistry registry;
    GmPanelView* panel = nullptr;
    std::vector<std::string> runs;
    // While empty, Plain actions finish at once. After emplace() every Plain action started stays
    // pending on this one source until SetResult().
    std::optional<TaskCompletionSource<void>> body;
};

TEST_F(GmPanelViewTest, GroupsStartCollapsedInTheOrderOfTheirFirstAction) {
    EXPECT_TRUE(panel->Headers().empty()) << "no registry: only the fixed layout";
    EXPECT_FALSE(Shown("Card/Confirmation"));
    panel->Bind(&registry);
    EXPECT_TRUE(panel->Headers().empty()) << "an empty registry shows no header and no row";
    EXPECT_TRUE(Named("Card/Dismiss").IsInteractable());

    // Registered after Bind on purpose: the panel has to follow through the registry's change
    // event, with no second Bind.
    registry.Register(Plain("x.grant", "货币"));
    registry.Register(Plain("x.day", "营业日"));
    registry.Register(Plain("x.tree", "经验树"));
    registry.Register(Plain("x.reset", "玩家数据"));
    registry.Register(Plain("x.misc", ""));
    registry.Register(Plain("x.claw", "娃娃机"));
    // Sorted by category bytes: "" 娃娃机 玩家数据 经验树 营业日 货币; 玩家数据 opens 店铺数据.
    EXPECT_EQ(HeaderTexts(), (std::vector<std::string>{"Category.其他|其他  ·  1    ＋",
                                                       "Category.服装与娃娃机|服装与娃娃机  ·  1    ＋",
                                                       "Category.店铺数据|店铺数据  ·  3    ＋",
                                                       "Category.经验树|经验树  ·  1    ＋"}));
    // Collapsed groups still own their rows, merely inactive: 1 + 1 + 3 + 1 = 6.
    ASSERT_EQ(panel->Rows().size(), 6u);
    for (auto* row : panel->Rows()) {
        EXPECT_FALSE(row->Object().ActiveSelf()) << row->Caption();
    }
    Expand("店铺数据");
    EXPECT_EQ(HeaderTexts()[2], "Category.店铺数据|店铺数据  ·  3    −");
    std::vector<std::string> shown;
    for (auto* row : panel->Rows()) {
        if (row->Object().ActiveSelf()) {
            shown.push_back(row->Caption());
        }
    }
    // Inside a merged group the rows keep the registry's category order, not the order of
    // registration, which was x.grant, x.day, x.reset.
    EXPECT_EQ(shown, (std::vector<std::string>{"执行 x.reset", "执行 x.day", "执行 x.grant"}));

    // Binding the same registry keeps the expanded groups; another one empties them.
    panel->Bind(&registry);
    EXPECT_EQ(panel->ExpandedCategories().size(), 1u);
    GmActionRegistry other;
    panel->Bind(&other);
    EXPECT_TRUE(panel->ExpandedCategories().empty());
    EXPECT_TRUE(panel->Rows().empty());
}

TEST_F(GmPanelViewTest, RowsShowWhyTheyCannotRunAndAskBeforeRunning) {
    std::optional<std::string> guard = std::string("仅房主可操作。");
    // The guard captures the variable by reference, so resetting it later changes the answer of
    // the action already registered.
    registry.Register(Plain("a.guarded", "经验树", std::nullopt, [&] { return guard; }));
    registry.Register(Plain("b.confirm", "经验树", std::string("点亮当前店铺全部已开放节点？")));
    std::vector<std::optional<std::string>> values;
    auto value = GmAction::WithValue("c.value", "经验树", "按等级批量点亮", "说明", "输入等级", "6",
                                     [&](const std::optional<std::string>& v) {
                                         values.push_back(v);
                                         return Foundation::Threading::CompletedTask();
                                     });
    registry.Register(value);
    panel->Bind(&registry);
    Expand("经验树");

    auto* guarded = Row("执行 a.guarded");
    ASSERT_NE(guarded, nullptr);
    EXPECT_EQ(guarded->DescriptionText(), "仅房主可操作。");
    EXPECT_FALSE(guarded->Button()->IsInteractable());
    guard.reset();
    // Changing the captured variable notifies nobody; RefreshState is what makes the panel ask the
    // guard again. The row is fetched anew afterwards because the old one may be gone.
    registry.RefreshState();
    guarded = Row("执行 a.guarded");
    EXPECT_EQ(guarded->DescriptionText(), "说明 a.guarded");
    EXPECT_TRUE(guarded->Button()->IsInteractable());

    // A confirmation action shows its text without the value field; confirming passes the field's text along.
    ASSERT_TRUE(Click(*Row("执行 b.confirm")->Button()));
    EXPECT_TRUE(Shown("Card/Confirmation"));
    EXPECT_FALSE(Shown("Card/Confirmation/Value"));
    EXPECT_EQ(panel->Object().FindChild("Card/Confirmation/Prompt")->GetComponent<Engine::TextLabel>()->Text(),
              "点亮当前店铺全部已开放节点？");
    // The first click only opens the confirmation area; the body must not start before Confirm.
    EXPECT_TRUE(runs.empty());
    ASSERT_TRUE(Click(Named("Card/Confirmation/Confirm")));
    EXPECT_EQ(runs, (std::vector<std::string>{"b.confirm"}));
    EXPECT_FALSE(Shown("Card/Confirmation"));
    // Plain was given no success message, so this is the default one. Reading it here also empties
    // the queue before the next step.
    EXPECT_EQ(Tips(), (std::vector<std::string>{"操作完成。"}));

    // A value action shows its prompt and default; the typed value reaches the body.
    ASSERT_TRUE(Click(*Row("按等级批量点亮")->Button()));
    EXPECT_TRUE(Shown("Card/Confirmation/Value"));
    auto& field = *panel->Object().FindChild("Card/Confirmation/Value")->GetComponent<Engine::InputField>();
    EXPECT_EQ(field.Text(), "6");
    EXPECT_EQ(field.ContentType(), Engine::InputContentType::Decimal);
    field.SetText("12");
    ASSERT_TRUE(Click(Named("Card/Confirmation/Cancel")));
    EXPECT_TRUE(values.empty()) << "cancel runs nothing";
    ASSERT_TRUE(Click(*Row("按等级批量点亮")->Button()));
    // Set again after reopening, so the expected "12" does not depend on what the field holds
    // after a cancel.
    field.SetText("12");
    ASSERT_TRUE(Click(Named("Card/Confirmation/Confirm")));
    // Exactly one entry: the cancelled attempt left nothing behind.
    EXPECT_EQ(values, (std::vector<std::optional<std::string>>{std::string("12")}));
}

TEST_F(GmPanelViewTest, OutcomesBecomeTipsAndTheBusyPanelHoldsStill) {
    registry.Register(Plain("a.slow", "经验树"));
    auto quiet = Plain("b.quiet", "经验树");
    quiet->SuccessMessage.clear();
    registry.Register(quiet);
    // The two failing actions differ in the error type. The text of an InvalidOperationError is
    // shown to the user as it is, while another error shows only its type name after the
    // Unfinished prefix, so "late" never appears in the tip.
    registry.Register(GmAction::Plain("c.refused", "经验树", "被拒", "", [] {
        return Task<void>::FromException(Foundation::InvalidOperationError("开发功能未开启"));
    }));
    registry.Register(GmAction::Plain("d.broken", "经验树", "故障", "", [] {
        return Task<void>::FromException(Foundation::TimeoutError("late"));
    }));
    panel->Bind(&registry);
    Expand("经验树");

    ASSERT_TRUE(Click(*Row("执行 b.quiet")->Button()));
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(Tips().empty()) << "an empty success message shows no tip";
    ASSERT_TRUE(Click(*Row("被拒")->Button()));
    // Both failures are triggered before the tips are read, which also checks that they appear in
    // the order they happened.
    ASSERT_TRUE(Click(*Row("故障")->Button()));
    EXPECT_EQ(Tips(), (std::vector<std::string>{"开发功能未开启", "操作未完成。诊断：TimeoutError"}));
    // A failing body does not fault the panel's own task; the failure ends as a tip and a log line
    // with the action id and error type.
    EXPECT_TRUE(panel->RunningAction().IsCompleted() && !panel->RunningAction().IsFaulted());
    EXPECT_TRUE(_logSink->Contains("[GM] Action failed: d.broken/TimeoutError"));

    // While a body runs: rows and buttons disabled, clicks ignored, a second run from elsewhere refused.
    body.emplace();
    ASSERT_TRUE(Click(*Row("执行 a.slow")->Button()));
    EXPECT_EQ(Status(), GmPanelView::Running);
    EXPECT_FALSE(Named("Card/Dismiss").IsInteractable());
    EXPECT_FALSE(Row("执行 b.quiet")->Button()->IsInteractable());
    // Index 1 is b.quiet. Had Select let it through, runs would hold a second "b.quiet" after
    // "a.slow".
    panel->Select(registry.GetActions()[1]);
    EXPECT_EQ(runs, (std::vector<std::string>{"b.quiet", "a.slow"}));
    Named("Card/Dismiss").Press();
    EXPECT_TRUE(panel->IsOpen()) << "dismiss does nothing while an action runs";
    // Calling ExecuteAsync directly goes past the busy check in Select, so the refusal is reported
    // as a tip. The returned task is already complete although a.slow is still running.
    auto elsewhere = panel->ExecuteAsync(registry.GetActions()[1], false, std::nullopt);
    EXPECT_TRUE(elsewhere.IsCompleted());
    body->SetResult();
    // The refusal comes first because it was reported while a.slow was pending; the success tip
    // follows only after SetResult.
    EXPECT_EQ(Tips(), (std::vector<std::string>{"另一项 GM 操作正在执行。", "操作完成。"}));
    EXPECT_TRUE(panel->RunningAction().IsCompleted());
    EXPECT_TRUE(Named("Card/Dismiss").IsInteractable());
    ASSERT_TRUE(Click(Named("Card/Dismiss")));
    EXPECT_FALSE(panel->IsOpen());
}

TEST(GmPanelViewGroups, CategoriesMapToDisplayGroups) {
    // The last pair has a trailing space: categories are matched exactly and not trimmed, so "货币 "
    // becomes a group of its own instead of joining 店铺数据.
    const std::pair<const char*, const char*> rows[] = {
        {"货币", "店铺数据"},   {"营业日", "店铺数据"},     {"玩家数据", "店铺数据"}, {"特殊事件", "事件测试"},
        {"清洁", "事件测试"},   {"随机事件", "事件测试"},   {"汽车订单", "事件测试"}, {"拍摄", "拍摄"},
        {"宣传片", "拍摄"},     {"娃娃机", "服装与娃娃机"}, {"服装", "服装与娃娃机"}, {"经验树", "经验树"},
        {"", "其他"},           {"货币 ", "货币 "},
    };
    for (const auto& [category, group] : rows) {
        EXPECT_EQ(GmPanelView::CategoryFor(category), group) << category;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
