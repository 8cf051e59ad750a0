/*
 * Drives CheckoutPaymentPanel without an engine, through the calls a controller makes and the
 * clicks a player makes, and compares its Screen() state, tips, sounds and confirmed payments with
 * literal values. A first test pins the money helpers that turn cents into text and back. Most
 * panel tests go through PanelRig, which puts a panel in the customer-driven flow, shows the
 * session and records what its callbacks and PaymentConfirmed deliver. A bill is set first, then a
 * method is opened, then entries are made and confirmed. The standalone flow gets a bare panel
 * instead, because the rig selects the customer flow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/checkout/cashier/checkout_money.hpp"
#include "features/checkout/cashier/checkout_payment_panel.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CheckoutPaymentDto;
using Shared::CheckoutPaymentMethod;

// A customer-driven panel with its tips, sounds and confirmed payments recorded.
struct PanelRig {
    // The flow is chosen before Initialize, as the panel requires. The recorders are attached
    // before ShowSession, so a payment that confirms while its method is being opened is already
    // captured. The callbacks hold this, so a rig has to stay at its address; the panel's deleted
    // copy operations keep a rig from being copied.
    PanelRig() {
        panel.UseCustomerFlow();
        panel.Initialize();
        panel.SetTipSink([this](std::string_view message, PanelTipKind kind) {
            tips.emplace_back(message);
            kinds.push_back(kind);
        });
        panel.SetSoundSink([this](std::string_view cue, float) { sounds.emplace_back(cue); });
        subscription = panel.PaymentConfirmed().Subscribe(
            [this](const CheckoutPaymentDto& payment) { confirmed.push_back(payment); });
        panel.ShowSession();
    }
    // The amount goes in before the method, because opening already uses it: the phone methods
    // confirm on the spot, and cash works out the change due.
    void Open(std::int32_t billCents, CheckoutPaymentMethod method) {
        panel.SetTransactionAmount(billCents);
        panel.OpenCustomerPayment(method);
    }
    void Type(const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            panel.PressKey(key);
        }
    }

    CheckoutPaymentPanel panel;
    std::vector<std::string> tips;
    std::vector<PanelTipKind> kinds;
    std::vector<std::string> sounds;
    std::vector<CheckoutPaymentDto> confirmed;
    // Declared last and so destroyed first: the subscription ends while the panel and the vector
    // its handler writes to still exist.
    Foundation::Subscription subscription;
};

// Decimal and Yuan keep two decimals, while Short drops trailing zeros: 150 cents give "1.5" and
// 500 give "5".
TEST(CheckoutMoneyTest, FormatsAndParsesWholeCents) {
    EXPECT_EQ(CheckoutMoney::Decimal(1234), "12.34");
    EXPECT_EQ(CheckoutMoney::Decimal(5), "0.05");
    EXPECT_EQ(CheckoutMoney::Yuan(0), "¥0.00");
    EXPECT_EQ(CheckoutMoney::Short(500), "5");
    EXPECT_EQ(CheckoutMoney::Short(150), "1.5");
    EXPECT_EQ(CheckoutMoney::Short(1), "0.01");
    // Surrounding blanks and thousands commas are accepted, and a third decimal rounds instead of
    // being cut: 16.655 becomes 1666. Unreadable text gives nullopt, which is not the same as a
    // readable zero: "0." is 0 cents, while "." alone is no amount.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> parses = {
        {"16.65", 1665}, {"0.", 0},    {" 1,234.5 ", 123450}, {"-2", -200}, {"16.655", 1666},
        {"", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt}, {"12a", std::nullopt}};
    for (const auto& [text, cents] : parses) {
        EXPECT_EQ(CheckoutMoney::ParseCents(text), cents) << "'" << text << "'";
    }
    // Binary floats miss most decimal amounts, so the conversion has to round. 3.85f lies slightly
    // below 3.85, and truncating its 384.99999 cents would lose one.
    EXPECT_EQ(CheckoutMoney::CentsFromYuan(0.5f), 50);
    EXPECT_EQ(CheckoutMoney::CentsFromYuan(3.85f), 385);
    EXPECT_EQ(CheckoutMoney::CentsFromYuan(0.1f + 0.2f), 30);
}

// Counting change for a customer who pays cash: what the guidance says after the clicks and what confirming does.
TEST(CheckoutPaymentPanelTest, CashChangeIsCountedAndCheckedAgainstTheBill) {
    struct Case {
        const char* name;
        std::int32_t bill;
        std::vector<double> clicks;
        std::string guidance;
        PanelTone tone;
        bool accepted;
        std::string tip;
    };
    // With a bill of 16.65 the change due is 3.35. Counting 3.85 is 0.50 over, the most that is
    // accepted; one more cent makes 0.51 and is refused. Both show the Error tone, so the tone
    // does not tell whether confirming will work. For 16.62 the due is 3.38 and the clicks add up
    // to 3.39: the guidance reads like an allowed surplus, and the refusal comes only at
    // confirmation. A bill of 30.00 leaves nothing to return, so it succeeds without a click.
    const std::vector<Case> cases = {
        {"nothing counted", 1665, {}, "还需找零 ¥3.35", PanelTone::Neutral, false, "找零不足，还差 ¥3.35"},
        {"exact change", 1665, {2.0, 1.0, 0.2, 0.1, 0.05}, "找零正好", PanelTone::Success, true, ""},
        {"fifty cents over", 1665, {2.0, 1.0, 0.5, 0.2, 0.1, 0.05}, "多找 ¥0.50 · 计入店铺损失", PanelTone::Error,
         true, ""},
        {"one cent too many", 1665, {2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.01},
         "多找 ¥0.51 · 请撤回，最多允许多找 ¥0.50", PanelTone::Error, false, "多找超过 ¥0.50，交易被拒绝"},
        {"a whole ten", 3000, {}, "找零正好", PanelTone::Success, true, ""},
        {"not a five-cent step", 1662, {3.0, 0.2, 0.1, 0.05, 0.01, 0.01, 0.01, 0.01}, "多找 ¥0.01 · 计入店铺损失",
         PanelTone::Error, false, "现金支付或找零金额不正确。"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since every row runs through the same assertions.
        SCOPED_TRACE(c.name);
        PanelRig rig;
        rig.Open(c.bill, CheckoutPaymentMethod::Cash);
        ASSERT_TRUE(rig.panel.Screen().CashPanelShown);
        for (double value : c.clicks) {
            rig.panel.AddCash(value);
        }
        EXPECT_EQ(rig.panel.Screen().CashStatus, c.guidance);
        EXPECT_EQ(rig.panel.Screen().CashTone, c.tone);
        rig.panel.ConfirmCash();
        // An assertion that stops the test, because front() below must not be called on an empty
        // vector. It ends the whole loop, so later rows do not run after a failure here.
        ASSERT_EQ(rig.confirmed.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            const auto& payment = rig.confirmed.front();
            EXPECT_EQ(payment.Method, CheckoutPaymentMethod::Cash);
            EXPECT_EQ(payment.BillCents, c.bill);
            EXPECT_EQ(payment.GivenCents, rig.panel.CashHandedOverCents());
            EXPECT_EQ(payment.ChangeCents, rig.panel.ChangeCountedCents());
            EXPECT_TRUE(rig.panel.Screen().Busy);
            EXPECT_EQ(rig.panel.Screen().CashStatus, "正在确认付款…");
        } else {
            // Exactly one tip: counting the change raises none, even when it goes over the limit,
            // and the refusal raises one.
            ASSERT_EQ(rig.tips.size(), 1u);
            EXPECT_EQ(rig.tips.front(), c.tip);
            EXPECT_FALSE(rig.panel.Screen().Busy);
        }
    }
}

TEST(CheckoutPaymentPanelTest, CashViewShowsWhatTheCustomerHandsOverAndTheChangeDue) {
    PanelRig rig;
    rig.Open(1665, CheckoutPaymentMethod::Cash);
    // A reference to the panel's own screen, not a snapshot, so the expectations after the later
    // clicks read the updated values.
    const auto& screen = rig.panel.Screen();
    EXPECT_EQ(screen.CashGiven, "顾客支付  ¥20.00");
    EXPECT_EQ(screen.CashBill, "账单金额  ¥16.65");
    EXPECT_EQ(screen.CashDue, "应找金额  ¥3.35");
    EXPECT_EQ(screen.CashCounted, "已选找零  ¥0.00");
    EXPECT_FALSE(screen.CashEditable);
    EXPECT_FALSE(screen.BackButtonShown);
    EXPECT_FALSE(screen.ModeBarShown);

    rig.panel.AddCash(1.0);
    rig.panel.AddCash(5.0);
    rig.panel.AddCash(0.5);
    // The cue follows the value clicked: 1.00 and 0.50 sound as coins, 5.00 as a note.
    EXPECT_EQ(rig.sounds, (std::vector<std::string>{"checkout.cash-coin", "checkout.cash-note", "checkout.cash-coin"}));
    EXPECT_EQ(rig.panel.CountedItems(), (std::vector<std::int64_t>{100, 500, 50}));
    EXPECT_TRUE(screen.CashEditable);
    // Undo takes back the latest item only: 100 + 500 + 50 is 650, and without the last 50 it is
    // 600.
    rig.panel.UndoCash();
    EXPECT_EQ(rig.panel.ChangeCountedCents(), 600);
    rig.panel.ResetCash();
    EXPECT_EQ(screen.CashCounted, "已选找零  ¥0.00");
    // Zero and negative values are ignored. The list was just emptied by the reset, so an added
    // entry would show up here.
    rig.panel.AddCash(0.0);
    rig.panel.AddCash(-1.0);
    EXPECT_TRUE(rig.panel.CountedItems().empty());
}

// The option is set before the method opens, since opening fills in the change. The 3.35 is stored
// as a single item instead of being split into notes and coins, so one undo removes all of it and
// counting by hand starts from zero.
TEST(CheckoutPaymentPanelTest, AutomaticChangeIsOneCountedItem) {
    PanelRig rig;
    rig.panel.AutomaticCashChange = true;
    rig.Open(1665, CheckoutPaymentMethod::Cash);
    EXPECT_EQ(rig.panel.CountedItems(), (std::vector<std::int64_t>{335}));
    EXPECT_EQ(rig.panel.Screen().CashStatus, "找零正好");
    rig.panel.UndoCash();
    EXPECT_EQ(rig.panel.ChangeCountedCents(), 0);
    EXPECT_EQ(rig.panel.Screen().CashStatus, "还需找零 ¥3.35");
}

// The card terminal's keypad: each row types its keys on an empty entry.
TEST(CheckoutPaymentPanelTest, KeypadKeepsTheEntryWithinItsLimits) {
    // A leading point gets a zero in front, a lone zero is replaced by the next digit, and a
    // second point or a third decimal is dropped. An empty entry shows as ¥0.00. The last row
    // reaches the nine-character limit without a point, so its tenth key is refused by length
    // alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"."}, "¥0."},
        {{"0", "7"}, "¥7"},
        {{"1", ".", "2", "3", "4"}, "¥1.23"},
        {{"1", ".", "."}, "¥1."},
        {{"1", "2", "back"}, "¥1"},
        {{"back"}, "¥0.00"},
        {{"3", "1", "9", "9", "9", "9", ".", "6", "8", "9"}, "¥319999.68"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "¥123456789"},
    };
    for (const auto& [keys, shown] : cases) {
        PanelRig rig;
        rig.Open(1665, CheckoutPaymentMethod::Card);
        rig.Type(keys);
        EXPECT_EQ(rig.panel.Screen().CardInput, shown) << keys.size() << " keys";
    }
}

// Three confirmations, of which only the last goes through. The empty entry and 16.6, which is
// 1660 cents against 1665, each raise a tip. The wrong entry is kept, so typing goes on from it.
// The single recorded sound shows that refused attempts play no cue.
TEST(CheckoutPaymentPanelTest, CardAmountMustEqualTheBill) {
    PanelRig rig;
    rig.Open(1665, CheckoutPaymentMethod::Card);
    EXPECT_TRUE(rig.panel.Screen().CardPanelShown);
    EXPECT_EQ(rig.panel.Screen().CardDue, "订单金额  ¥16.65");
    EXPECT_EQ(rig.panel.Screen().CardStatus, "输入订单金额");
    rig.panel.ConfirmCard();
    rig.Type({"1", "6", ".", "6"});
    rig.panel.ConfirmCard();
    rig.Type({"5", "5"});  // a third decimal cannot be typed
    EXPECT_EQ(rig.panel.CardEntry(), "16.65");
    rig.panel.ConfirmCard();
    EXPECT_EQ(rig.tips, (std::vector<std::string>{"请输入有效金额", "金额错误：需要输入 ¥16.65"}));
    ASSERT_EQ(rig.confirmed.size(), 1u);
    EXPECT_EQ(rig.confirmed.front(), (CheckoutPaymentDto{CheckoutPaymentMethod::Card, 1665, 1665, 0, 0}));
    EXPECT_EQ(rig.sounds, (std::vector<std::string>{"checkout.card-confirm"}));
    EXPECT_TRUE(rig.panel.Screen().Busy);
    rig.panel.PressKey("1");  // locked while pending
    EXPECT_EQ(rig.panel.CardEntry(), "16.65");
}

// Prefilling only saves the typing; the payment is raised when the player confirms, not when the
// panel opens.
TEST(CheckoutPaymentPanelTest, AutomaticCardAmountIsPrefilled) {
    PanelRig rig;
    rig.panel.AutomaticCardAmount = true;
    rig.Open(1665, CheckoutPaymentMethod::Card);
    EXPECT_EQ(rig.panel.Screen().CardInput, "¥16.65");
    EXPECT_EQ(rig.panel.Screen().CardStatus, "请确认收款");
    rig.panel.ConfirmCard();
    EXPECT_EQ(rig.confirmed.size(), 1u);
}

// Phone payment has no entry step: opening the method raises the payment and locks the panel.
// After a failure the status line asks for another tap on the customer's phone. With a bill of
// zero nothing is raised.
TEST(CheckoutPaymentPanelTest, PhonePaymentConfirmsAtOnce) {
    PanelRig rig;
    rig.Open(1665, CheckoutPaymentMethod::WeChat);
    ASSERT_EQ(rig.confirmed.size(), 1u);
    EXPECT_EQ(rig.confirmed.front(), (CheckoutPaymentDto{CheckoutPaymentMethod::WeChat, 1665, 0, 0, 0}));
    EXPECT_EQ(rig.panel.Screen().StatusLine, "正在确认微信付款…");
    EXPECT_TRUE(rig.panel.Screen().Busy);
    rig.panel.ShowPaymentFailure("二维码付款数据不正确。");
    EXPECT_EQ(rig.panel.Screen().StatusLine, "请点击顾客手机重试付款");

    PanelRig empty;
    empty.Open(0, CheckoutPaymentMethod::WeChat);
    EXPECT_TRUE(empty.confirmed.empty());
    EXPECT_EQ(empty.panel.Screen().StatusLine, "当前没有待收款账单");
}

// A payment the host refuses returns to the same panel with what was typed or counted.
TEST(CheckoutPaymentPanelTest, ARejectedPaymentKeepsTheEntry) {
    PanelRig card;
    card.Open(1665, CheckoutPaymentMethod::Card);
    card.Type({"1", "6", ".", "6", "5"});
    card.panel.ConfirmCard();
    // The reason goes to an Error tip, while the card status returns to its normal prompt, so the
    // player can confirm the kept entry again.
    card.panel.ShowPaymentFailure("账单已变化，请重新操作。");
    EXPECT_TRUE(card.panel.Screen().CardPanelShown);
    EXPECT_FALSE(card.panel.Screen().Busy);
    EXPECT_EQ(card.panel.CardEntry(), "16.65");
    EXPECT_EQ(card.panel.Screen().CardStatus, "输入订单金额");
    EXPECT_EQ(card.tips.back(), "账单已变化，请重新操作。");
    EXPECT_EQ(card.kinds.back(), PanelTipKind::Error);

    PanelRig cash;
    cash.Open(1665, CheckoutPaymentMethod::Cash);
    for (double value : {2.0, 1.0, 0.2, 0.1, 0.05}) {
        cash.panel.AddCash(value);
    }
    cash.panel.ConfirmCash();
    cash.panel.ShowPaymentFailure("请先取得收银台使用权。");
    EXPECT_TRUE(cash.panel.Screen().CashPanelShown);
    EXPECT_EQ(cash.panel.ChangeCountedCents(), 335);
    EXPECT_EQ(cash.panel.Screen().CashStatus, "找零正好");
    // The second payment comes from the change already counted. It also shows that the failure
    // released the lock set by the first confirmation.
    cash.panel.ConfirmCash();
    EXPECT_EQ(cash.confirmed.size(), 2u);
}

TEST(CheckoutPaymentPanelTest, CustomerFlowOpensOnlyTheCustomersMethodAndStandaloneUsesTestAmounts) {
    PanelRig rig;
    rig.panel.SetTransactionAmount(1665);
    rig.panel.PressCashMode();  // no method assigned yet
    EXPECT_FALSE(rig.panel.PaymentPanelVisible());
    rig.panel.OpenCustomerPayment(CheckoutPaymentMethod::Card);
    // Cash stays closed because the customer was assigned card; the mode buttons cannot switch a
    // customer to another method.
    rig.panel.PressCashMode();
    EXPECT_TRUE(rig.panel.Screen().CardPanelShown);
    EXPECT_FALSE(rig.panel.Screen().CashPanelShown);

    CheckoutPaymentPanel standalone;
    standalone.Initialize();
    standalone.ShowSession();
    EXPECT_TRUE(standalone.Screen().ModeBarShown);
    // No bill is set here, so the test amounts apply: 9.19 for card, and for cash 50.00 handed
    // over against 16.65, which leaves 33.35 due.
    standalone.PressCardMode();
    EXPECT_EQ(standalone.Screen().CardDue, "订单金额  ¥9.19");
    EXPECT_TRUE(standalone.Screen().BackButtonShown);
    int closed = 0;
    auto subscription = standalone.PaymentClosed().Subscribe([&closed] { ++closed; });
    standalone.PressBack();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(standalone.Screen().ModeBarShown);
    standalone.PressCashMode();
    EXPECT_EQ(standalone.Screen().CashGiven, "顾客支付  ¥50.00");
    EXPECT_EQ(standalone.Screen().CashDue, "应找金额  ¥33.35");
}

TEST(CheckoutPaymentPanelTest, StatusLinesFollowTheController) {
    PanelRig rig;
    // A waiting text locks the panel, and a world status text unlocks it again.
    rig.panel.ShowWaiting("正在申请收银台…");
    EXPECT_TRUE(rig.panel.Screen().StatusLineShown);
    EXPECT_TRUE(rig.panel.Screen().Busy);
    rig.panel.ShowWorldStatus("等待下一位顾客…");
    EXPECT_FALSE(rig.panel.Screen().Busy);
    rig.Open(1665, CheckoutPaymentMethod::Cash);
    EXPECT_FALSE(rig.panel.Screen().StatusLineShown);
    rig.panel.SetTransactionAmount(0);  // the next customer: back to the status line, counted change cleared
    EXPECT_FALSE(rig.panel.PaymentPanelVisible());
    EXPECT_TRUE(rig.panel.Screen().StatusLineShown);
    EXPECT_EQ(rig.panel.Screen().StatusLine, "等待下一位顾客…");
    rig.panel.HideSession();
    EXPECT_FALSE(rig.panel.Screen().ViewShown);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
