/*
 * Holds string constants only, with no logic. Some are whole sentences; others are fragments that
 * make a line only when joined, so the spaces, separators and ¥ signs at their ends are part of
 * the layout. The views point at string literals and stay valid for the whole run. Their size
 * counts bytes, not characters: 收银台 takes 9 in UTF-8.
 */
#pragma once

// The texts the cashier sees: the controller's status lines and tips, and the
// payment panel's labels, guidance and refusals. Amounts are joined to these
// by the callers (see CheckoutMoney).

#include <string_view>

namespace Quorvane::Pellowick::Features::Customers::Client::CashierTexts {

// The station's interaction.
inline constexpr std::string_view DisplayName = "收银台";
inline constexpr std::string_view ActionText = "收银";
inline constexpr std::string_view ActionTextInUse = "收银台使用中";
// A key, not a text to show, so it stays as it is when the wording or language changes.
inline constexpr std::string_view ActionIconKey = "checkout";

// Entry.
inline constexpr std::string_view NoDropSpot = "附近没有放下物品的位置，请移到空处再收银。";
inline constexpr std::string_view DropFailed = "物品暂时无法放下，请稍后重试。";
// Differs from DropFailed: here the drop is not yet confirmed, there the item could not be put
// down.
inline constexpr std::string_view DropUnconfirmed = "尚未确认物品放下，请稍后重试收银。";
inline constexpr std::string_view RequestingLease = "正在申请收银台…";
inline constexpr std::string_view EntryNotQueued = "当前无法进入收银，请退出后重试。";
inline constexpr std::string_view LeaseTimedOut = "未能取得收银台，请退出后重试。";
// Starts with a space because it follows another text, the reason for the refusal.
inline constexpr std::string_view LeaseRejectedSuffix = " 请退出后重试。";

// Serving.
inline constexpr std::string_view WaitingForCustomer = "等待下一位顾客…";
inline constexpr std::string_view Presenting = "扫码完成，顾客正在出示支付物…";
// Ends in 的 and needs a noun after it: with PaymentCash it reads 请点击顾客手中的现金.
inline constexpr std::string_view AwaitingPaymentPrefix = "请点击顾客手中的";
inline constexpr std::string_view PaymentCard = "银行卡";
inline constexpr std::string_view PaymentCash = "现金";
inline constexpr std::string_view PaymentPhone = "手机二维码";
// Brings its own ¥, so the amount joined to it must come without one; ¥12.00 would show as
// ¥¥12.00. ScannedSeparator works the same way.
inline constexpr std::string_view TotalSeparator = "  |  合计 ¥";
inline constexpr std::string_view Completed = "收款完成，等待下一位顾客…";
inline constexpr std::string_view ScanPrompt = "点击台面商品扫码  ";
inline constexpr std::string_view ScannedSeparator = "  |  已扫 ¥";
inline constexpr std::string_view ScanNotQueued = "扫码请求未发送，请再点一次商品。";
inline constexpr std::string_view OpeningPayment = "正在打开付款操作…";
// Says that nothing was sent, so it can ask for another click.
inline constexpr std::string_view OpenNotQueued = "请求未发送，请再次点击顾客手中的支付物。";
inline constexpr std::string_view BillNotPayable = "当前账单不可支付，请重新进入收银。";
inline constexpr std::string_view PaymentNotQueued = "付款请求未发送，请稍后重试。";
inline constexpr std::string_view PaymentRejected = "付款未完成，请重新操作。";
// Here the outcome is unknown, unlike PaymentNotQueued and PaymentRejected. The text asks the
// cashier to wait or look at the bill again, and must not invite a second payment.
inline constexpr std::string_view PaymentPendingLong = "付款结果尚未确认，请等待；也可退出后重新查看账单。";

// The payment panel.
inline constexpr std::string_view DeviceTitle = "收银台";
// Shares its subject with no amount: a complete line that needs nothing joined to it.
inline constexpr std::string_view NoBill = "当前没有待收款账单";
inline constexpr std::string_view ConfirmingWeChat = "正在确认微信付款…";
inline constexpr std::string_view RetryWeChat = "请点击顾客手机重试付款";
inline constexpr std::string_view CardDuePrefix = "订单金额  ";
inline constexpr std::string_view CardConfirmPrompt = "请确认收款";
inline constexpr std::string_view CardEnterPrompt = "输入订单金额";
inline constexpr std::string_view InvalidAmount = "请输入有效金额";
// Takes the required amount after it, while InvalidAmount stands alone.
inline constexpr std::string_view WrongAmountPrefix = "金额错误：需要输入 ";
inline constexpr std::string_view CashGivenPrefix = "顾客支付  ";
inline constexpr std::string_view CashBillPrefix = "账单金额  ";
inline constexpr std::string_view CashDuePrefix = "应找金额  ";
inline constexpr std::string_view CashCountedPrefix = "已选找零  ";
inline constexpr std::string_view ChangeRemainingPrefix = "还需找零 ";
inline constexpr std::string_view ChangeExact = "找零正好";
// Opens a line that ChangeOverAccepted or ChangeOverRefused closes, with the excess between them:
// ¥0.30 gives 多找 ¥0.30 · 计入店铺损失.
inline constexpr std::string_view ChangeOverPrefix = "多找 ";
inline constexpr std::string_view ChangeOverAccepted = " · 计入店铺损失";
// The limit of ¥0.50 is written into the text, so it must change together with the rule that
// enforces it.
inline constexpr std::string_view ChangeOverRefused = " · 请撤回，最多允许多找 ¥0.50";
inline constexpr std::string_view ChangeShortPrefix = "找零不足，还差 ";
// Unlike ChangeOverRefused, this pair leaves the limit to the caller: ¥0.50 gives 多找超过
// ¥0.50，交易被拒绝.
inline constexpr std::string_view ChangeTooMuchPrefix = "多找超过 ";
inline constexpr std::string_view ChangeTooMuchSuffix = "，交易被拒绝";
inline constexpr std::string_view ConfirmingPayment = "正在确认付款…";

// Button labels of the panel template.
inline constexpr std::string_view ExitButton = "退出收银";
inline constexpr std::string_view BackButton = "返回";
inline constexpr std::string_view CardModeButton = "刷卡";
// Same wording as PaymentCash, but kept apart so that the button can change without altering the
// prompt.
inline constexpr std::string_view CashModeButton = "现金";
inline constexpr std::string_view ConfirmButton = "确认收款";
inline constexpr std::string_view UndoButton = "撤回";
inline constexpr std::string_view ResetButton = "重置";
inline constexpr std::string_view KeypadBack = "退格";

// Audio cues.
inline constexpr std::string_view ScanCue = "checkout.scan";
inline constexpr std::string_view PaidCue = "checkout.paid";
inline constexpr std::string_view ErrorCue = "ui.error";
inline constexpr std::string_view DrawerCue = "checkout.drawer-open";
inline constexpr std::string_view CardConfirmCue = "checkout.card-confirm";
inline constexpr std::string_view CashNoteCue = "checkout.cash-note";
inline constexpr std::string_view CashCoinCue = "checkout.cash-coin";
inline constexpr std::string_view KeypadCue = "checkout.keypad";
inline constexpr std::string_view BackCue = "ui.back";

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CashierTexts
