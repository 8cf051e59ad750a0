/*
 * Exercises the purchasing panel on a real scene tree, with a recorder in place of the client and
 * the tests playing the server. State reaches the panel as JSON committed to the replica, while
 * stock and the right to manage are pulled through callbacks. Edits leave as payloads that the
 * recorder keeps and decodes for checking. A test then ends the exchange by raising a command
 * result, by committing a newer state or by clearing the pending commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/ui/auto_purchase_page_template.hpp"
#include "features/orders/ui/orders_ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing {
namespace {

using Networking::Protocol::CommandResultStatus;
using Shared::AutoPurchaseAction;
using Shared::AutoPurchaseRequest;
using Shared::AutoPurchaseState;
using Shared::AutoPurchaseStatus;
using Shared::AutoPurchaseWire;

class RecordingAutoRequests final : public IAutoPurchaseRequests {
public:
    // Records the payload before reporting the outcome, so a refused submission also appears in
    // Sent.
    bool TrySubmit(const std::string& payload) override {
        Sent.push_back(payload);
        return Accept;
    }
    std::int64_t AppliedRevision() const override { return Applied; }
    CommandResultEvent& CommandCompleted() override { return Completed; }
    Foundation::Event<>& PendingCommandsCleared() override { return Cleared; }

    // Decodes the newest payload through the JSON reader, so tests compare fields rather than
    // text. Needs at least one recorded payload.
    AutoPurchaseRequest Last() const {
        AutoPurchaseRequest request;
        EXPECT_TRUE(Shared::OrdersJson::TryReadObject(Sent.back(), request));
        return request;
    }
    // Echoes the newest payload in the result, so that it refers to the command the panel is
    // waiting for. Call it only after something was sent.
    void Answer(CommandResultStatus status, std::int64_t revision, const std::string& reason = {}) {
        CommandResult result;
        result.Command.CommandTypeId = AutoPurchaseWire::Command;
        result.Command.Payload = Sent.back();
        result.Result.Status = status;
        result.Result.ResultingRevision = revision;
        result.Result.Reason = reason;
        Completed.Raise(result);
    }

    bool Accept = true;
    std::int64_t Applied = 0;
    std::vector<std::string> Sent;
    CommandResultEvent Completed;
    Foundation::Event<> Cleared;
};

class AutoPurchasePageTest : public Engine::Testing::EngineTest {
protected:
    // The state is installed before binding, so the panel's first draw already finds an unlocked
    // service. Selecting the product comes last because it needs the bound catalog, stock and
    // replica.
    void SetUp() override {
        EngineTest::SetUp();
        auto& tablet = _engine.CreateObject("Tablet");
        tablet.AddComponent<Engine::RectTransform>().SetSizeDelta(Engine::Vec2(1280.0f, 720.0f));
        Page = &BuildAutoPurchasePage(tablet, nullptr);
        // The total of 11 is 6 on the shelf, 2 in opened boxes and 3 on the way; a box holds 6.
        Stock = {{"product.milk", 6, 12, 6, 11, 300, 2, 3, true}};
        Install(Unlocked());
        Bind();
        Page->Select(std::string("product.milk"));
    }

    static AutoPurchaseState Unlocked() {
        AutoPurchaseState state;
        state.Unlocked = true;
        state.Enabled = true;
        state.SettingsRevision = 4;
        state.ReserveCents = 9950;
        state.Status = AutoPurchaseStatus::Stocked;
        state.Products.push_back({"product.milk", true, false, 12, 24, 0});
        return state;
    }
    // Takes the state by value, so stamping the revision leaves the caller's copy alone. The
    // counter rises with every install, which makes each state newer than the last. Committing
    // redraws the panel without a call to Refresh.
    void Install(AutoPurchaseState state) {
        state.Revision = ++_revision;
        Replica->Stage(Shared::OrdersJson::Write(state))->Commit();
    }
    // The lambdas read the fixture's members when called, so a test can change Stock or Manage
    // after binding. Such a change raises no event; call Refresh to see it drawn. 6 and 3 are the
    // level and coupon cost shown in the unlock offer.
    void Bind() {
        Page->Bind(ProductCatalog, Replica, [this] { return Stock; }, [this] { return Manage; }, &Requests,
                   [this] { ++Unlocks; }, 6, 3, [this](std::string_view tip) { Tips.emplace_back(tip); });
    }
    template <class T>
    T* Part(const char* path) {
        return Page->Object().FindChild(path)->GetComponent<T>();
    }
    std::string Text(const char* path) { return Part<Engine::TextLabel>(path)->Text(); }
    Engine::InputField* Field(const char* path) { return Part<Engine::InputField>(path); }
    void Press(const char* path) { Part<Engine::Button>(path)->Press(); }

    std::shared_ptr<Inventory::Shared::ProductCatalog> ProductCatalog = Catalog(DefaultProducts());
    std::shared_ptr<AutoPurchaseReplica> Replica = AutoPurchaseReplica::Create();
    std::vector<Shared::AutoPurchaseStock> Stock;
    RecordingAutoRequests Requests;
    AutoPurchasePageView* Page = nullptr;
    bool Manage = true;
    int Unlocks = 0;
    std::vector<std::string> Tips;
    std::uint32_t _revision = 0;
};

// With 11 in stock, below the lower bound of 12, reaching 24 takes 13 more units. That rounds up
// to 3 boxes of 6, or 18 units, giving 29.
TEST_F(AutoPurchasePageTest, ThePreviewCountsTheBoxesToReachTheTarget) {
    EXPECT_EQ(Text("RulesRoot/DetailRoot/Preview"), "预计买 3 箱，购买后共 29 件");
    EXPECT_EQ(Text("RulesRoot/DetailRoot/StockBreakdown"), "货架在售  6 件\n箱内剩余  2 件\n配送途中  3 件");
    EXPECT_EQ(Text("RulesRoot/DetailRoot/Stock"), "总库存 11 件");
    EXPECT_EQ(Text("RulesRoot/DetailRoot/ProductName"), "牛奶");
    EXPECT_EQ(Text("Status"), "库存充足");
    // Exactly at the lower bound nothing is bought: the purchase starts only below it.
    Stock[0].TotalUnits = 12;
    Page->Refresh();
    EXPECT_EQ(Text("RulesRoot/DetailRoot/Preview"), "库存充足，暂不采购");
    auto refilling = Unlocked();
    // Once a refill is under way the target decides, not the lower bound: 24 - 12 = 12 units, or 2
    // boxes.
    refilling.Products[0].Refilling = true;
    Install(refilling);
    EXPECT_EQ(Text("RulesRoot/DetailRoot/Preview"), "预计买 2 箱，购买后共 24 件");
    // A product that may not be ordered shows this even though the refill still lacks 2 boxes.
    Stock[0].CanOrder = false;
    Page->Refresh();
    EXPECT_EQ(Text("RulesRoot/DetailRoot/Preview"), "请先取得商品许可");
}

TEST_F(AutoPurchasePageTest, ALowerBoundAboveTheTargetRaisesTheTargetAndSendsBoth) {
    Field("RulesRoot/DetailRoot/Lower")->SetText("30");
    EXPECT_TRUE(Page->Dirty());
    // Raises the target from 24 to the new lower bound of 30. It has to run before applying, since
    // bounds with the target below the lower one are refused.
    Page->EvenOutBounds(Field("RulesRoot/DetailRoot/Lower"));
    Page->ApplyProductSettings();
    EXPECT_EQ(Field("RulesRoot/DetailRoot/Target")->Text(), "30");
    ASSERT_EQ(Requests.Sent.size(), 1u);
    const auto request = Requests.Last();
    EXPECT_EQ(request.Action, AutoPurchaseAction::ConfigureProduct);
    EXPECT_EQ(request.ProductId, "product.milk");
    EXPECT_EQ(request.Lower, 30);
    EXPECT_EQ(request.Target, 30);
    // The request names the settings revision the edit was based on, taken from the replicated
    // state, not the revision that Install counts up.
    EXPECT_EQ(request.SettingsRevision, 4u);
    EXPECT_EQ(Text("Feedback"), "保存中…");
    EXPECT_TRUE(Page->InFlight());

    Press("RulesRoot/DetailRoot/LowerPlus");  // ignored while in flight
    EXPECT_EQ(Requests.Sent.size(), 1u);
    Requests.Answer(CommandResultStatus::Accepted, 12);
    EXPECT_TRUE(Page->InFlight());  // until the accepted revision is applied here
    auto saved = Unlocked();
    saved.SettingsRevision = 5;
    saved.Products[0].Lower = 30;
    saved.Products[0].Target = 30;
    // Set before the install, because the replica's commit is what makes the panel compare the
    // applied revision with the awaited 12.
    Requests.Applied = 12;
    Install(saved);
    EXPECT_FALSE(Page->InFlight());
    EXPECT_EQ(Text("Feedback"), "已保存");
    EXPECT_EQ(Field("RulesRoot/DetailRoot/Lower")->Text(), "30");
}

TEST_F(AutoPurchasePageTest, TheReserveStepsInWholeYuanAndAnUnreadableReserveIsReported) {
    EXPECT_EQ(Field("SettingsRoot/Reserve")->Text(), "99.5");
    Press("SettingsButton");
    ASSERT_TRUE(Page->Object().FindChild("SettingsRoot")->ActiveSelf());
    Press("SettingsRoot/ReservePlus");
    // One press adds 100 yuan to 99.5 and submits at once; 199.5 yuan goes out as 19950 cents.
    EXPECT_EQ(Field("SettingsRoot/Reserve")->Text(), "199.5");
    ASSERT_EQ(Requests.Sent.size(), 1u);
    EXPECT_EQ(Requests.Last().Action, AutoPurchaseAction::ConfigureStore);
    EXPECT_EQ(Requests.Last().ReserveCents, 19950);
    // The store command carries the master switch together with the reserve, so changing one must
    // resend the other unchanged.
    EXPECT_TRUE(Requests.Last().Enabled);
    // A rejection ends the wait immediately, with no revision to wait for, and its reason becomes
    // the tip.
    Requests.Answer(CommandResultStatus::Rejected, 0, "采购设置已更新，请重试");
    EXPECT_FALSE(Page->InFlight());
    EXPECT_EQ(Tips.back(), "采购设置已更新，请重试");
    EXPECT_EQ(Field("SettingsRoot/Reserve")->Text(), "99.5");  // back to the replicated reserve

    // Unreadable text is stopped before sending, and the field falls back to the replicated value.
    Field("SettingsRoot/Reserve")->SetText("abc");
    Page->ApplyStoreSettings();
    EXPECT_EQ(Tips.back(), "保留资金无效");
    EXPECT_EQ(Text("Feedback"), "保留资金无效");
    EXPECT_EQ(Field("SettingsRoot/Reserve")->Text(), "99.5");
    EXPECT_EQ(Requests.Sent.size(), 1u);
    // The thousands separator is accepted: 1,099.5 yuan becomes 109950 cents.
    Field("SettingsRoot/Reserve")->SetText("1,099.5");
    Page->ApplyStoreSettings();
    EXPECT_EQ(Requests.Last().ReserveCents, 109950);
}

// The state has no entry for this product, so the switch shows on and the lower bound of 18 comes
// from its stock entry.
TEST_F(AutoPurchasePageTest, AProductWithoutSettingsShowsItsDefaultsAndBadBoundsAreReported) {
    Stock.push_back({"product.ice", 0, 18, 6, 0, 300, 0, 0, true});
    Page->Select(std::string("product.ice"));
    EXPECT_TRUE(Part<UiSwitch>("RulesRoot/DetailRoot/ProductToggle")->IsOn());
    EXPECT_EQ(Field("RulesRoot/DetailRoot/Lower")->Text(), "18");
    EXPECT_EQ(Field("RulesRoot/DetailRoot/Target")->Text(), "24");
    // Zero breaks the minimum of one unit, so nothing is sent.
    Field("RulesRoot/DetailRoot/Lower")->SetText("0");
    Page->ApplyProductSettings();
    EXPECT_EQ(Tips.back(), "补货下限至少1件，目标不能低于下限");
    EXPECT_TRUE(Requests.Sent.empty());
    Press("RulesRoot/DetailRoot/ResetProduct");
    EXPECT_EQ(Requests.Last().Action, AutoPurchaseAction::ResetProduct);
    EXPECT_EQ(Requests.Last().ProductId, "product.ice");
    // No answer will follow a dropped command, so this must release the panel and blank the saving
    // message.
    Requests.Cleared.Raise();  // the client dropped it
    EXPECT_FALSE(Page->InFlight());
    EXPECT_EQ(Text("Feedback"), "");
}

TEST_F(AutoPurchasePageTest, ALockedServiceShowsTheUnlockOffer) {
    // A default state is locked.
    AutoPurchaseState locked;
    Install(locked);
    EXPECT_TRUE(Page->Object().FindChild("LockedEntry")->ActiveSelf());
    EXPECT_FALSE(Page->Object().FindChild("StoreToggle")->ActiveSelf());
    EXPECT_FALSE(Page->Object().FindChild("Status")->ActiveSelf());
    EXPECT_FALSE(Page->Object().FindChild("RulesRoot")->ActiveSelf());
    Press("LockedEntry");
    EXPECT_TRUE(Page->Object().FindChild("UnlockRoot")->ActiveSelf());
    EXPECT_EQ(Text("UnlockRoot/UnlockLabel"), "Lv.6  ·  3券");
    // Accepting closes the offer and runs the callback given to Bind.
    Press("UnlockRoot/Unlock");
    EXPECT_FALSE(Page->Object().FindChild("UnlockRoot")->ActiveSelf());
    EXPECT_EQ(Unlocks, 1);
}

TEST_F(AutoPurchasePageTest, APlayerWhoMayNotManageOnlyReads) {
    Manage = false;
    Page->Refresh();
    EXPECT_EQ(Text("Status"), "库存充足 · 只读");
    EXPECT_FALSE(Part<Engine::Button>("SettingsRoot/ReservePlus")->Interactable());
    EXPECT_FALSE(Part<Engine::InputField>("RulesRoot/DetailRoot/Lower")->Interactable());
    // Called directly, past the disabled controls, to show that the actions check the permission
    // themselves.
    Page->ResetSelectedProduct();
    Field("SettingsRoot/Reserve")->SetText("500");
    Page->ApplyStoreSettings();
    EXPECT_TRUE(Requests.Sent.empty());
    // No Refresh is needed here, as the permission is asked again on each action. The refused
    // submission must not leave the panel waiting for an answer.
    Manage = true;
    Requests.Accept = false;
    Page->ApplyStoreSettings();
    EXPECT_EQ(Tips.back(), "操作未提交，请稍后重试");
    EXPECT_FALSE(Page->InFlight());
}

// Surrounding spaces are ignored, while empty text yields no value rather than zero. 99999999999
// exceeds the 32-bit maximum of 2147483647 and is refused, not cut down.
TEST(InvariantNumberTest, DecimalsAndIntegers) {
    EXPECT_EQ(ParseInvariantDecimal("1,234.5"), 1234.5);
    EXPECT_EQ(ParseInvariantDecimal(" -3 "), -3.0);
    EXPECT_FALSE(ParseInvariantDecimal("abc").has_value());
    EXPECT_FALSE(ParseInvariantDecimal("1.2.3").has_value());
    EXPECT_FALSE(ParseInvariantDecimal("").has_value());
    EXPECT_EQ(ParseInvariantInteger("42"), 42);
    EXPECT_FALSE(ParseInvariantInteger("4.5").has_value());
    EXPECT_FALSE(ParseInvariantInteger("99999999999").has_value());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI::Testing
