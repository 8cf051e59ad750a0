// The licence page over hand-fed mirrors: rows, summary, states, product cards, and the purchase's one pending
// request with its tips; the HUD's progression source over the licence mirror.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/ui/ui_fixture_for_tests.hpp"
#include "features/progression/ui/license_progression_source.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "features/progression/ui/progression_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

using Progression::Testing::FakeLicensePurchases;
namespace LicenseJson = Shared::LicenseJson;
using Shared::LicenseSnapshot;
using Ui::UiTipKind;

// Each test feeds the page by hand: Mirror puts a licence state into the replica, Bind supplies a
// balance and runs one engine step, and the fake client records requests in Sent until the test
// answers them. A test that leaves Mirror out runs against a replica that is not ready.
class LicenseManagementPageTest : public Engine::Testing::UiTest {
protected:
    // The base SetUp goes first because the page is built under its canvas. The page stays unbound
    // here, so a test can settle the mirror and the balance before any row is made.
    void SetUp() override {
        UiTest::SetUp();
        page = &Progression::Client::UI::BuildLicenseManagementPage(CanvasObject());
        page->BindTypedTips(tips.Callback());
    }
    // The mirror at this state, ready.
    void Mirror(const LicenseSnapshot& state) { replica->Stage(LicenseJson::Write(state))->Commit(); }
    // Sets the experience to the exact threshold of the level so that the two agree. The owned
    // list replaces that of the new store, so an empty list means that not even license.starter is
    // owned.
    LicenseSnapshot Store(std::int32_t level, std::vector<std::string> owned) const {
        auto state = rules->NewStore();
        state.Level = level;
        state.Experience = rules->Progression().RequiredExperience(level);
        state.Owned = std::move(owned);
        return state;
    }
    // The balance is in cents. The economy replica is new on each call while the licence replica
    // and the client stay the same, and the page answers the same pair with a mere refresh.
    void Bind(std::int64_t cash) {
        economy = Progression::Testing::EconomyWith(cash);
        page->Bind(rules, catalog, replica, &client, economy);
        _engine.Step(0.0);
    }
    // Works because the page keeps its rows in the order of the rules' entries, so an entry's
    // index is also its row's index. It needs a bound page; an unknown id throws, which fails the
    // test with the id in the message.
    LicenseRowView& Row(const std::string& id) {
        const auto entries = rules->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].LicenseId == id) {
                return *page->Rows()[i];
            }
        }
        throw std::runtime_error("no row " + id);
    }
    // Gives the index that Select expects. An unknown id yields the entry count, one past the last
    // row, instead of the exception Row throws.
    std::size_t Index(const std::string& id) const {
        const auto entries = rules->Entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].LicenseId == id) {
                return i;
            }
        }
        return entries.size();
    }
    // The path starts at the page's object and must lead to a child with a plain TextLabel; rich
    // labels are a different component and go through RichText.
    std::string Text(const char* path) const {
        return page->Object().FindChild(path)->GetComponent<Engine::TextLabel>()->Text();
    }
    std::string RichText(const char* path) const {
        return page->Object().FindChild(path)->GetComponent<Engine::RichTextLabel>()->Text();
    }
    Engine::Button& PurchaseButton() const {
        return *page->Object().FindChild("Detail/Purchase")->GetComponent<Engine::Button>();
    }

    std::shared_ptr<const Shared::LicenseRules> rules = Progression::Testing::DefaultLicenseRules();
    std::shared_ptr<Inventory::Shared::ProductCatalog> catalog = Progression::Testing::DefaultCatalog();
    // Must stay below the rules: members are initialised in declaration order and this initialiser
    // reads them.
    std::shared_ptr<LicenseReplica> replica = LicenseReplica::Create(rules);
    std::shared_ptr<Economy::Client::EconomyReplica> economy;
    FakeLicensePurchases client;
    Progression::Testing::TipLog tips;
    // Borrowed from the scene under the canvas; the fixture does not delete it.
    LicenseManagementPage* page = nullptr;
};

// The balance of 30000 cents is exactly the ¥300 price of license.snacks, and the second part
// lowers it to 29999. The pair pins the limit: equal funds are enough, one cent less is not.
TEST_F(LicenseManagementPageTest, TheSummaryAndRowsShowEveryLicence) {
    Mirror(Store(1, {}));
    Bind(30000);
    EXPECT_EQ(Text("Summary"), "已解锁 0 / 12  ·  当前 12 项");
    ASSERT_EQ(page->Rows().size(), 12u);
    EXPECT_EQ(Row("license.snacks").StateText(), "可购买") << "a price equal to the balance";
    // Level outranks money in the row's state. This licence costs more than 50000 cents, as the
    // refusal test below shows, so at level 1 with 30000 both conditions fail and the level is the
    // one reported.
    EXPECT_EQ(Row("license.bakery").StateText(), "等级未达");
    const auto& meta = Row("license.snacks").Object().FindChild("Meta")->GetComponent<Engine::RichTextLabel>()->Text();
    EXPECT_EQ(meta, "Lv. 1  ·  7种商品");
    EXPECT_EQ(Row("license.snacks").Object().FindChild("Price")->GetComponent<Engine::RichTextLabel>()->Text(), "¥300");
    EXPECT_EQ(Row("license.snacks").Object().GetComponent<Engine::Image>()->Color(), Engine::Vec4(1.0f))
        << "only the selected row is tinted";
    EXPECT_EQ(Row("license.starter").Object().GetComponent<Engine::Image>()->Color(), LicenseRowView::SelectedTint)
        << "the first row by level is selected";
    EXPECT_EQ(Text("Detail/Title"), "开业饮品许可");

    // Without this the second Bind would meet the same replica and client and only refresh,
    // instead of binding the page to the new balance.
    page->Unbind();
    Bind(29999);
    EXPECT_EQ(Row("license.snacks").StateText(), "资金不足") << "one cent short";
}

// Mirror is not called, so the replica holds no host state. The balance is ample, which keeps a
// lack of money from being the reason why nothing can be bought.
TEST_F(LicenseManagementPageTest, BeforeTheMirrorIsReadyEveryRowIsSynchronising) {
    Bind(100000);
    for (auto* row : page->Rows()) {
        EXPECT_EQ(row->StateText(), "同步中");
    }
    // Until a level is mirrored no requirement counts as reached, not even that of the first
    // licence in the table.
    const auto* level = page->Object().FindChild("Detail/RequiredLevel")->GetComponent<Engine::RichTextLabel>();
    EXPECT_EQ(level->Color(), LicenseManagementPage::UnreachedColor);
    page->Purchase();
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("正在同步店铺等级"), UiTipKind::Warning));
    EXPECT_TRUE(client.Sent.empty());
}

// The bakery licence has five products and the frozen one three. ProductCards returns every card
// made so far, hidden ones included, so its size shows whether new cards were created.
TEST_F(LicenseManagementPageTest, ProductCardsAreReusedBetweenSelections) {
    Mirror(Store(3, {"license.starter"}));
    Bind(100000);
    page->Select(Index("license.bakery"));
    const auto cards = page->ProductCards();
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0]->Object().FindChild("Name")->GetComponent<Engine::TextLabel>()->Text(), "吐司面包");
    EXPECT_EQ(Text("Detail/Details"), "解锁后可采购以下 5 种商品");
    page->Select(Index("license.frozen"));
    const auto after = page->ProductCards();
    ASSERT_EQ(after.size(), 5u) << "no new card for a smaller licence";
    EXPECT_EQ(after[0], cards[0]);
    // Index 2 holds the third and last frozen product. Cards 3 and 4 are left over from the bakery
    // selection and must be switched off, or they would still show bread under the frozen licence.
    EXPECT_TRUE(after[2]->Object().ActiveSelf());
    EXPECT_FALSE(after[3]->Object().ActiveSelf());
    EXPECT_FALSE(after[4]->Object().ActiveSelf());
    // The same card showed a bakery product before, so this also proves that a reused card is
    // rendered afresh.
    EXPECT_EQ(after[0]->Object().FindChild("Storage")->GetComponent<Engine::TextLabel>()->Text(), "冷冻");
    EXPECT_EQ(RichText("Detail/RequiredLevel"), "需要 Lv. 12");
}

// Walks one purchase through its whole life: queued, clicked again, passed over by foreign
// answers, accepted, and settled by the mirror.
TEST_F(LicenseManagementPageTest, APurchaseStaysPendingUntilTheLicenceIsOwned) {
    Mirror(Store(1, {"license.starter"}));
    Bind(100000);
    page->Select(Index("license.snacks"));
    page->Purchase();
    page->Purchase();  // a second click meets the pending purchase
    ASSERT_EQ(client.Sent.size(), 1u);
    EXPECT_EQ(client.Sent.front().LicenseId, "license.snacks");
    EXPECT_EQ(client.Sent.front().RequestId.size(), 32u);
    EXPECT_EQ(Text("Detail/Status"), "确认中…");
    EXPECT_EQ(Text("Detail/Purchase/Label"), "确认中…");
    EXPECT_FALSE(PurchaseButton().Interactable());

    // Both answers are failures that belong to something else: the first is a licence command with
    // a different request, the second has another command number. A page that took any failure as
    // its own would drop the pending purchase here.
    client.Complete(Progression::Testing::Answer(Shared::LicenseWire::Command,
                                                 LicenseJson::Write(Shared::BuyLicenseRequest{"other", "x"}), false,
                                                 "不是这个"));
    client.Complete(Progression::Testing::Answer(730, "{}", false, "别的功能"));
    EXPECT_TRUE(page->PendingRequest()) << "other answers leave the pending purchase";
    client.Answer(true);
    EXPECT_TRUE(page->PendingRequest()) << "accepted: pending until the mirror owns it";

    // The next state is the captured one with its revision raised by one and the licence added, so
    // nothing else differs between the two.
    auto owned = replica->Capture();
    owned.Revision += 1;
    owned.Owned.push_back("license.snacks");
    (void)replica->Apply(LicenseJson::Write(owned));
    // Nothing calls Refresh or the client after Apply, so the purchase settles through the
    // replica's own change notice.
    EXPECT_FALSE(page->PendingRequest());
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("已解锁商品"), UiTipKind::Success));
    EXPECT_EQ(Text("Detail/Status"), "已获得本组商品的采购资格");
    EXPECT_EQ(Text("Detail/Purchase/Label"), "已解锁");
    EXPECT_EQ(Text("Summary"), "已解锁 2 / 12  ·  当前 12 项");
}

// Covers three ways to fail in turn: the host refuses, the client cannot queue the request, and
// the page itself stops the player before sending.
TEST_F(LicenseManagementPageTest, RefusedPurchasesSettleWithTheirTips) {
    Mirror(Store(2, {"license.starter"}));
    Bind(50000);
    page->Select(Index("license.snacks"));
    page->Purchase();
    client.Answer(false, "需要经营管理权限");
    EXPECT_FALSE(page->PendingRequest());
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("购买失败：需要经营管理权限"), UiTipKind::Error));
    // With the pending request gone the same licence can be tried again at once, which the next
    // step relies on.
    EXPECT_TRUE(PurchaseButton().Interactable());

    // The fake now declines to queue the intent. No answer will ever come for such a request, so
    // the page must clear it within Purchase itself.
    client.Accepts = false;
    page->Purchase();
    EXPECT_FALSE(page->PendingRequest());
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("连接中，请稍后重试"), UiTipKind::Warning));

    client.Accepts = true;
    // Taken after the earlier attempts, so the comparison at the end measures just the two
    // purchases that follow.
    const auto sent = client.Sent.size();
    page->Select(Index("license.dairy"));
    page->Purchase();
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("店铺达到 Lv. 3 后可购买"), UiTipKind::Warning));
    // The tip names money and not the level, so level 2 is enough for this licence while 50000
    // cents do not cover it.
    page->Select(Index("license.bakery"));
    page->Purchase();
    EXPECT_EQ(tips.Tips.back(), std::make_pair(std::string("金币不足"), UiTipKind::Warning));
    EXPECT_EQ(client.Sent.size(), sent) << "player errors send nothing";
}

TEST_F(LicenseManagementPageTest, MissingControlsAreRefused) {
    // The component is added without SetParts, so its references are empty and Bind has to throw.
    auto& bare = CanvasObject().CreateChild("Bare").AddComponent<LicenseManagementPage>();
    EXPECT_THROW(bare.Bind(rules, catalog, replica, &client, Progression::Testing::EconomyWith(0)),
                 Foundation::InvalidOperationError);
    Mirror(Store(1, {}));
    Bind(0);
    const auto rows = page->Rows();
    page->Bind(rules, catalog, replica, &client, economy);
    // The vectors hold pointers, so equality means the very same row objects and not merely rows
    // with equal content.
    EXPECT_EQ(page->Rows(), rows) << "the same mirror and client only refresh";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Client

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

// The state lies 30 points above the threshold of level 2, so the source must report 30 and not
// the store's total experience.
TEST(LicenseProgressionSourceTest, TheHudReadsTheExperienceWithinTheLevel) {
    const auto rules = Progression::Testing::DefaultLicenseRules();
    const auto replica = LicenseReplica::Create(rules);
    LicenseProgressionSource source(replica);
    int changes = 0;
    auto subscription = source.ProgressionChanged().Subscribe([&] { ++changes; });
    auto state = rules->NewStore();
    state.Level = 2;
    state.Experience = rules->Progression().RequiredExperience(2) + 30;
    replica->Stage(Shared::LicenseJson::Write(state))->Commit();
    // One commit of the replica reaches the HUD as exactly one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(source.StoreLevel(), 2);
    EXPECT_EQ(source.LevelExperience(), 30);
    // The requirement is the full width of the level; the 30 points already earned are not taken
    // off.
    EXPECT_EQ(source.LevelExperienceRequired(),
              rules->Progression().RequiredExperience(3) - rules->Progression().RequiredExperience(2));
    state.Level = rules->Progression().MaximumLevel();
    state.Experience = rules->Progression().RequiredExperience(state.Level);
    state.Revision = 1;
    (void)replica->Apply(Shared::LicenseJson::Write(state));
    EXPECT_EQ(source.LevelExperienceRequired(), 0) << "no next level at the top";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Licenses::Client
