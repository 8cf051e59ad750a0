// The business tree page over a hand-fed mirror: default selection, node states and colours, the drawer, the one
// pending request, pulses for nodes unlocked while the page is open, and the context refresh.

#include <gtest/gtest.h>

#include <string>

#include "core/foundation/errors.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "features/progression/ui/progression_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

namespace BusinessGrowthJson = Shared::BusinessGrowthJson;
using Shared::BusinessGrowthState;
using Ui::UiTipKind;

// Test fixture that plays the host. A test fills a BusinessGrowthState, Mirror commits it to the
// replica, and Bind hands the page that replica, a fake request client and callbacks reading the
// fixture's context, cash and manager. Tests change the player's situation by assigning those
// members, but the page only shows the change once something makes it refresh. Tests that look at
// rendered nodes call Mirror before Bind, so the first render already has a state.
class BusinessGrowthPageTest : public Engine::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The node objects come from the default rules here, before the test body runs. A test
        // that replaces rules afterwards changes the rows Bind sees, not the authored objects.
        page = &Progression::Client::UI::BuildBusinessGrowthPage(CanvasObject(), *rules);
        page->BindTypedTips(tips.Callback());
        context.Day = 3;
        context.Level = 2;
    }
    void Mirror(const BusinessGrowthState& state) { replica->Stage(BusinessGrowthJson::Write(state))->Commit(); }
    void Bind() {
        // The callbacks capture the fixture and read its members on each call, so later
        // assignments reach the page without binding again.
        page->Bind(&client, replica, rules, [this] { return context; }, [this] { return cash; },
                   [this] { return manager; });
        // A step of zero seconds runs a frame without passing time, so timed effects start from
        // their first moment.
        _engine.Step(0.0);
    }
    // Appends to the given state, so it can be called again to grow the same one. Each id must
    // exist in the rules, and the total rises by the same price recorded on the project, which
    // keeps the two in agreement.
    void Unlock(BusinessGrowthState& state, std::initializer_list<const char*> ids) const {
        for (const char* id : ids) {
            state.Projects.push_back({id, rules->Project(id)->PriceCents, 0, 0, 0, {}, true});
            state.TotalProjectInvestmentCents += rules->Project(id)->PriceCents;
        }
    }
    std::string NodeText(const char* id, const char* child) const {
        auto* object = page->Node(id)->FindChild(child);
        // "State" is a rich text label while other children may be plain ones, so the rich type is
        // tried first.
        if (auto* rich = object->GetComponent<Engine::RichTextLabel>()) {
            return rich->Text();
        }
        return object->GetComponent<Engine::TextLabel>()->Text();
    }
    std::string AcceptLabel() const {
        return page->Object().FindChild("Drawer/Accept/Label")->GetComponent<Engine::TextLabel>()->Text();
    }
    Engine::Button& Accept() const { return *page->Object().FindChild("Drawer/Accept")->GetComponent<Engine::Button>(); }

    std::shared_ptr<const Shared::BusinessGrowthRules> rules = Progression::Testing::DefaultBusinessRules();
    std::shared_ptr<BusinessGrowthReplica> replica = BusinessGrowthReplica::Create();
    Progression::Testing::FakeBusinessRequests client;
    Progression::Testing::TipLog tips;
    Shared::BusinessContext context;
    std::int64_t cash = 1'000'000;
    bool manager = true;
    BusinessGrowthPage* page = nullptr;
};

TEST_F(BusinessGrowthPageTest, AFreeAvailableRootIsSelectedFirst) {
    auto data = Progression::Testing::DefaultBusinessGrowth();
    // The default root costs 30000, so its price is set to zero to reach the free claim state.
    for (auto& node : data.Projects) {
        if (node.Id == "tree.root") {
            node.PriceCents = 0;
        }
    }
    // Has to happen before Bind, which passes the current rules pointer to the page.
    rules = std::make_shared<const Shared::BusinessGrowthRules>(data);
    Mirror(BusinessGrowthState{});
    Bind();
    EXPECT_EQ(page->Selected(), "tree.root");
    EXPECT_EQ(NodeText("tree.root", "State"), "免费领取");
    EXPECT_EQ(page->Object().FindChild("Tree")->GetComponent<Engine::ScrollRect>()->HorizontalNormalizedPosition(), 0.0f);
    // Selection by default leaves the drawer closed; FocusNode is what opens it.
    EXPECT_FALSE(page->DrawerOpen());
    EXPECT_EQ(page->Object().FindChild("Progress")->GetComponent<Engine::TextLabel>()->Text(), "0 / 24");
    EXPECT_EQ(page->Object().FindChild("Balance")->GetComponent<Engine::RichTextLabel>()->Text(),
              "店铺余额  " + BusinessMoney(1'000'000));
}

TEST_F(BusinessGrowthPageTest, AcceptLabelsShowWhatBlocksTheLocalPlayer) {
    BusinessGrowthState state;
    Unlock(state, {"tree.root", "tree.storage.1"});
    Mirror(state);
    context.Level = 4;
    Bind();
    struct Case {
        const char* Node;
        std::function<void()> Setup;
        std::string Label;
        bool Interactable;
    };
    // With the root and "tree.storage.1" unlocked at level 4, "tree.cart.1" fails on level 5 and
    // "tree.storage.2" on level 8. "tree.storage.3" needs level 12 as well, yet its label names
    // the locked parent, so the parent outranks the level.
    const std::vector<Case> cases = {
        {"tree.storage.3", [] {}, "先解锁「货箱架扩容」", false},
        {"tree.cart.1", [] {}, "店铺 Lv.5 解锁", false},
        {"tree.storage.2", [] {}, "店铺 Lv.8 解锁", false},
        {"tree.checkout.1", [] {}, "购买", true},
        {"tree.customers.1", [this] { manager = false; }, "需要经营管理权限", false},
        {"tree.customers.1", [this] { cash = 79'999; }, "店铺余额不足", false},
        {"tree.customers.1", [] {}, "购买", true},
        {"tree.customers.1", [this] { client.Ready = false; }, "同步中…", false},
    };
    for (const auto& c : cases) {
        // Restores every input a Setup may change, so one case's block can't leak into the next.
        manager = true;
        cash = 1'000'000;
        client.Ready = true;
        c.Setup();
        // Focusing redraws the drawer with the values just set, so no RefreshContext is needed.
        page->FocusNode(c.Node);
        EXPECT_EQ(AcceptLabel(), c.Label) << c.Node;
        EXPECT_EQ(Accept().Interactable(), c.Interactable) << c.Node;
    }
    // The node's own text differs from the accept button here: the button names the parent, the
    // node gives only the level.
    EXPECT_EQ(NodeText("tree.storage.3", "State"), "Lv.12") << "a locked parent shows the level";
    EXPECT_EQ(NodeText("tree.storage.2", "State"), "店铺 Lv.8 解锁");
    EXPECT_EQ(NodeText("tree.root", "State"), "");
    EXPECT_TRUE(page->Node("tree.root")->FindChild("Check")->ActiveSelf());
    EXPECT_FALSE(page->Node("tree.storage.2")->FindChild("Check")->ActiveSelf());
    // A link is named after the node it leads to, and its fill follows that node: "tree.storage.1"
    // is unlocked, "tree.storage.2" is not.
    EXPECT_TRUE(page->Object().FindChild("Tree/Content/Edge.tree.storage.1/Fill")->ActiveSelf());
    EXPECT_FALSE(page->Object().FindChild("Tree/Content/Edge.tree.storage.2/Fill")->ActiveSelf());
    // "tree.customers.1" was the last case focused, so it still wears the selected colour.
    EXPECT_EQ(page->Node("tree.customers.1")->GetComponent<BusinessTreeCircle>()->Color(),
              BusinessGrowthPage::SelectedCircle);
    EXPECT_EQ(page->Node("tree.storage.2")->FindChild("State")->GetComponent<Engine::RichTextLabel>()->Color(),
              BusinessGrowthPage::ReasonText);
}

TEST_F(BusinessGrowthPageTest, ASubmittedUnlockStaysPendingUntilItsOwnAnswer) {
    Mirror(BusinessGrowthState{});
    Bind();
    page->FocusNode("tree.root");
    page->Submit();
    ASSERT_EQ(client.Sent.size(), 1u);
    // Copied, because later submits add to client.Sent and could move its elements.
    const auto sent = client.Sent.front();
    EXPECT_EQ(sent.Action, Shared::BusinessAction::StartProject);
    EXPECT_EQ(sent.Id, "tree.root");
    EXPECT_EQ(sent.ExpectedRevision, 0u);
    EXPECT_EQ(sent.ExpectedPriceCents, 30000);
    EXPECT_EQ(sent.RequestId.size(), 32u);
    EXPECT_EQ(AcceptLabel(), "处理中…");
    EXPECT_EQ(page->Object().FindChild("Status")->GetComponent<Engine::TextLabel>()->Text(), "处理中…");

    // Differs from the sent command only in its request id, so matching by node or action would
    // wrongly end the pending state.
    auto other = sent;
    other.RequestId = "someone-else";
    client.Complete(Progression::Testing::Answer(Shared::BusinessGrowthWire::Command, BusinessGrowthJson::Write(other),
                                                 false, "别人的请求"));
    EXPECT_TRUE(page->Pending()) << "another request's answer leaves the pending one";
    client.Answer(false, "项目状态已更新，请重试");
    EXPECT_FALSE(page->Pending());
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("项目状态已更新，请重试"), UiTipKind::Warning));

    page->Submit();
    ASSERT_TRUE(page->Pending());
    client.Clear();
    EXPECT_FALSE(page->Pending()) << "cleared pending commands free the accept button";
    EXPECT_TRUE(Accept().Interactable());

    // When the client declines to send, nothing becomes pending and the player gets a tip instead.
    client.Accepts = false;
    page->Submit();
    EXPECT_FALSE(page->Pending());
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("连接中，请稍后重试"), UiTipKind::Warning));
    // No refresh follows this assignment, so Submit must read the right itself. The client still
    // declines too, yet the permission tip is the one shown.
    manager = false;
    page->Submit();
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("需要经营管理权限"), UiTipKind::Warning));
}

TEST_F(BusinessGrowthPageTest, OnlyNodesUnlockedWhileThePageIsOpenPulse) {
    BusinessGrowthState state;
    Unlock(state, {"tree.root"});
    Mirror(state);
    Bind();
    _engine.Step(0.05);
    EXPECT_EQ(page->Node("tree.root")->GetTransform().LocalScale().x, 1.0f) << "unlocked at the first render";

    Unlock(state, {"tree.checkout.1"});
    // The second snapshot moves the revision from 0 to 1.
    state.Revision = 1;
    (void)replica->Apply(BusinessGrowthJson::Write(state));
    // 0.06 seconds lands inside the pulse; the further 0.5 takes it past the end, back to normal
    // scale.
    _engine.Step(0.06);
    EXPECT_GT(page->Node("tree.checkout.1")->GetTransform().LocalScale().x, 1.0f);
    _engine.Step(0.5);
    EXPECT_FLOAT_EQ(page->Node("tree.checkout.1")->GetTransform().LocalScale().x, 1.0f);
    EXPECT_EQ(page->Object().FindChild("Progress")->GetComponent<Engine::TextLabel>()->Text(), "2 / 24");
}

TEST_F(BusinessGrowthPageTest, TheDrawerSlidesInOnlyWhenItWasClosed) {
    Mirror(BusinessGrowthState{});
    Bind();
    auto* drawer = page->Object().FindChild("Drawer")->GetComponent<Engine::RectTransform>();
    page->FocusNode("tree.root");
    EXPECT_TRUE(page->DrawerOpen());
    // Checked before any step, so this is the slide's starting offset of 32; by 0.3 seconds it has
    // reached 0.
    EXPECT_EQ(drawer->AnchoredPosition(), Engine::Vec2(32.0f, 0.0f));
    _engine.Step(0.3);
    EXPECT_EQ(drawer->AnchoredPosition(), Engine::Vec2(0.0f));
    page->FocusNode("tree.checkout.1");
    EXPECT_EQ(drawer->AnchoredPosition(), Engine::Vec2(0.0f)) << "already open: only the content changes";
    EXPECT_TRUE(page->Node("tree.checkout.1")->FindChild("Focus")->ActiveSelf());
    EXPECT_FALSE(page->Node("tree.root")->FindChild("Focus")->ActiveSelf());
    const auto* details = page->Object().FindChild("Drawer/DetailsScroll/Content/Details")->GetComponent<Engine::RichTextLabel>();
    EXPECT_TRUE(details->Text().starts_with("<size=28><b>刷卡自动填额</b></size>")) << details->Text();
    page->EndInteraction();
    EXPECT_FALSE(page->DrawerOpen());
    EXPECT_FALSE(page->Object().FindChild("DismissDetails")->ActiveSelf());
}

TEST_F(BusinessGrowthPageTest, TheContextRedrawsOnlyWhenItChanged) {
    Mirror(BusinessGrowthState{});
    Bind();
    page->FocusNode("tree.root");
    page->RefreshContext();
    // 10 no longer covers the root's 30000, but the label stays until RefreshContext compares the
    // inputs again.
    cash = 10;
    EXPECT_EQ(AcceptLabel(), "购买");
    page->RefreshContext();
    EXPECT_EQ(AcceptLabel(), "店铺余额不足");
}

TEST_F(BusinessGrowthPageTest, ARowWithoutItsAuthoredNodeIsRefused) {
    auto data = Progression::Testing::DefaultBusinessGrowth();
    auto extra = data.Projects.back();
    extra.Id = "tree.extra";
    extra.ParentId = "tree.storage.1";
    // Removing one row for the one added keeps the row count unchanged. The new row copies an
    // existing one and differs only in id and parent.
    data.Projects.erase(std::find_if(data.Projects.begin(), data.Projects.end(),
                                     [](const auto& node) { return node.Id == "tree.restock"; }));
    data.Projects.push_back(extra);
    rules = std::make_shared<const Shared::BusinessGrowthRules>(data);
    // Caught by hand because the message must name the node, not just the error type.
    try {
        Bind();
        FAIL() << "bound without the node";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_EQ(std::string(error.what()), "Missing authored tree node: tree.extra");
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
