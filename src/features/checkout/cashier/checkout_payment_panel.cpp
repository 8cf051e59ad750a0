/*
 * Drives the cashier's payment panel as a state machine: calls change the private amounts, copy
 * texts and flags into _screen and then Notify. SetTransactionAmount supplies the bill, a mode is
 * opened by the customer's method or by a button, the cashier enters an amount, and a valid
 * confirmation raises _paymentConfirmed. Busy is set before that event and holds off further
 * presses until a later call clears it. Amounts stay in 64-bit cents and are narrowed when the
 * payment is built.
 */
#include "features/checkout/cashier/checkout_payment_panel.hpp"

#include <algorithm>
#include <string>

#include "core/foundation/errors.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_money.hpp"
#include "features/checkout/shared/checkout_payment_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CheckoutPaymentDto;
using Shared::CheckoutPaymentMethod;
using Shared::CheckoutPaymentRules;
namespace Texts = CashierTexts;

namespace {

constexpr std::int64_t AllowedOverChange = CheckoutPaymentRules::AllowedOverChangeCents;

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647 and not a negative amount.
std::int32_t ToCents(std::int64_t cents) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cents, INT32_MIN, INT32_MAX));
}

std::string Join(std::string_view prefix, std::int64_t cents) {
    return std::string(prefix) + CheckoutMoney::Yuan(cents);
}

}  // namespace

void CheckoutPaymentPanel::Initialize() {
    if (_initialized) {
        return;
    }
    // ShowSession calls this each time, so the flag keeps a later call from hiding a session that
    // is already open.
    _initialized = true;
    HideSession();
}

// Leaves the view, the status line and busy alone and does not notify, so that callers can finish
// the new state before it is announced.
void CheckoutPaymentPanel::HidePanels() {
    _screen.CardPanelShown = false;
    _screen.CashPanelShown = false;
    _screen.ModeBarShown = false;
    _screen.BackButtonShown = false;
}

void CheckoutPaymentPanel::HideSession() {
    HidePanels();
    _screen.ViewShown = false;
    Notify();
}

// Initialize may hide the view on its first run, so ViewShown has to be set after it.
void CheckoutPaymentPanel::ShowSession() {
    Initialize();
    _screen.ViewShown = true;
    SetBusy(false);
    ReturnToModes();
}

// A customer-driven session has no mode to choose and shows the last world message in place of the
// mode bar. Amounts and entries are not touched.
void CheckoutPaymentPanel::ReturnToModes() {
    HidePanels();
    _screen.ModeBarShown = !_customerDriven;
    if (_customerDriven) {
        _screen.StatusLineShown = true;
        _screen.StatusLine = _worldMessage;
    }
    Notify();
}

// Keeps the message for a later ReturnToModes. It also clears busy, so a caller that wants the
// panel blocked must set busy afterwards.
void CheckoutPaymentPanel::ShowWorldStatus(std::string_view message) {
    _worldMessage = std::string(message);
    _screen.ViewShown = true;
    HidePanels();
    _screen.StatusLineShown = true;
    _screen.StatusLine = _worldMessage;
    SetBusy(false);
    Notify();
}

// Without a customer-driven session the message borrows the card panel, overwriting its texts on
// screen but not _cardInput or _cardDue, from which ShowPaymentFailure restores them.
void CheckoutPaymentPanel::ShowWaiting(std::string_view message) {
    if (_customerDriven) {
        ShowWorldStatus(message);
    } else {
        _screen.ViewShown = true;
        HidePanels();
        _screen.CardPanelShown = true;
        _screen.CardDue = std::string(Texts::DeviceTitle);
        _screen.CardInput.clear();
        _screen.CardStatus = std::string(message);
        _screen.CardTone = PanelTone::Neutral;
    }
    // Has to follow the branch above, since ShowWorldStatus clears busy.
    SetBusy(true);
    Notify();
}

// CashEditable depends on both busy and the selections, so it is recomputed here and again in
// RefreshCashCounted whenever the selections change. Callers notify.
void CheckoutPaymentPanel::SetBusy(bool busy) {
    _screen.Busy = busy;
    _screen.CashEditable = !busy && !_cashSelections.empty();
}

// Starts a new bill: a negative total counts as zero, and card entry and counted change from the
// previous bill are dropped.
void CheckoutPaymentPanel::SetTransactionAmount(std::int32_t totalPriceCents) {
    _transactionDue = std::max<std::int64_t>(0, totalPriceCents);
    _transactionCashGiven = 0;
    if (_transactionDue >= 1) {
        try {
            _transactionCashGiven = CheckoutPaymentRules::CashGivenCents(static_cast<std::int32_t>(_transactionDue));
        } catch (const Foundation::OverflowError&) {
            _transactionCashGiven = 0;  // beyond any valid bill; the payment rules refuse it anyway
        }
    }
    _cardDue = 0;
    _cardInput.clear();
    _cashSelections.clear();
    _cashCurrent = 0;
    if (_initialized && _screen.ViewShown) {
        SetBusy(false);
        ReturnToModes();
    } else {
        // Busy keeps its value; the call is there to recompute CashEditable now that the
        // selections are empty.
        SetBusy(_screen.Busy);
        Notify();
    }
}

// The method is stored and busy cleared before the switch, because PressCashMode and PressCardMode
// return early when busy or, in a customer-driven session, when the assigned method is another
// one.
void CheckoutPaymentPanel::OpenCustomerPayment(CheckoutPaymentMethod method) {
    _assignedPayment = method;
    SetBusy(false);
    _screen.StatusLineShown = false;
    switch (method) {
        case CheckoutPaymentMethod::WeChat:
            _paymentMethod = CheckoutPaymentMethod::WeChat;
            if (_transactionDue <= 0) {
                ShowWorldStatus(Texts::NoBill);
                return;
            }
            ShowWorldStatus(Texts::ConfirmingWeChat);
            // WeChat needs no entry from the cashier, so it is confirmed at once. Busy comes after
            // ShowWorldStatus, which clears it, and before the event, so a handler that reports
            // failure straight away is not overridden.
            SetBusy(true);
            Notify();
            _paymentConfirmed.Raise(CheckoutPaymentDto{CheckoutPaymentMethod::WeChat, ToCents(_transactionDue), 0, 0, 0});
            return;
        case CheckoutPaymentMethod::Cash:
            PressCashMode();
            return;
        case CheckoutPaymentMethod::Card:
            PressCardMode();
            return;
        default:
            Notify();
            return;
    }
}

// In a customer-driven session the bill is used as it stands; otherwise a missing bill is replaced
// by the test amount, so the mode can be tried without a customer.
void CheckoutPaymentPanel::PressCardMode() {
    if (_screen.Busy) {
        return;
    }
    std::int64_t due = 0;
    if (_customerDriven) {
        if (_assignedPayment != CheckoutPaymentMethod::Card) {
            return;
        }
        due = _transactionDue;
    } else {
        due = _transactionDue > 0 ? _transactionDue : CardTestAmountCents;
    }
    _paymentMethod = CheckoutPaymentMethod::Card;
    _cardDue = due;
    // A prefilled entry equals the amount due, so confirming without typing passes the comparison
    // in ConfirmCard.
    _cardInput = AutomaticCardAmount ? CheckoutMoney::Decimal(due) : std::string();
    HidePanels();
    _screen.CardDue = Join(Texts::CardDuePrefix, due);
    RefreshCardInput();
    _screen.CardStatus = std::string(AutomaticCardAmount ? Texts::CardConfirmPrompt : Texts::CardEnterPrompt);
    _screen.CardTone = PanelTone::Neutral;
    Notify();
    // With a subscriber the panel stays hidden until ShowCardPayment is called; with none it opens
    // at once. The texts are already set and announced by then.
    if (_cardModeOpened.HasSubscribers()) {
        _cardModeOpened.Raise();
    } else {
        ShowCardPayment();
    }
}

void CheckoutPaymentPanel::ShowCardPayment() {
    _screen.CashPanelShown = false;
    _screen.CardPanelShown = true;
    // In a customer-driven session the method is not the cashier's to change, so there is no way
    // back to the modes.
    _screen.BackButtonShown = !_customerDriven;
    Notify();
}

void CheckoutPaymentPanel::ShowCashPayment() {
    _screen.CardPanelShown = false;
    _screen.CashPanelShown = true;
    _screen.BackButtonShown = !_customerDriven;
    Notify();
}

// The currency sign is added for display and kept out of _cardInput, because ParseCents would
// refuse it.
void CheckoutPaymentPanel::RefreshCardInput() {
    _screen.CardInput = _cardInput.empty() ? std::string("¥0.00") : "¥" + _cardInput;
}

void CheckoutPaymentPanel::PressKey(std::string_view key) {
    if (_screen.Busy) {
        return;
    }
    _screen.CardStatus = std::string(Texts::CardEnterPrompt);
    _screen.CardTone = PanelTone::Neutral;
    if (key == BackKey) {
        if (!_cardInput.empty()) {
            _cardInput.pop_back();
        }
    } else if (key == PointKey) {
        // A second point is ignored, and a point on an empty entry becomes "0.".
        if (_cardInput.find('.') == std::string::npos) {
            _cardInput = _cardInput.empty() ? std::string("0.") : _cardInput + ".";
        }
    } else {
        const auto point = _cardInput.find('.');
        // Two decimals are the most accepted: "12.3" has 4 - 2 - 1 = 1 and takes another digit,
        // while "12.34" has 2 and does not.
        const bool full = _cardInput.size() >= MaximumEntryLength ||
                          (point != std::string::npos && _cardInput.size() - point - 1 >= 2);
        if (!full) {
            // A lone zero is replaced, so 0 then 5 reads "5" and not "05".
            _cardInput = _cardInput == "0" ? std::string(key) : _cardInput + std::string(key);
        }
    }
    RefreshCardInput();
    Notify();
}

void CheckoutPaymentPanel::SetPaymentPending() {
    SetBusy(true);
    _screen.CardStatus = std::string(Texts::ConfirmingPayment);
    _screen.CardTone = PanelTone::Neutral;
    _screen.CashStatus = std::string(Texts::ConfirmingPayment);
    _screen.CashTone = PanelTone::Neutral;
    Notify();
}

// Compares in cents, so "12.5" matches a due amount of 1250. The check for a bill comes last and
// is reached when the due amount is zero and the entry is zero too.
void CheckoutPaymentPanel::ConfirmCard() {
    if (_screen.Busy || !_screen.CardPanelShown) {
        return;
    }
    const auto entered = CheckoutMoney::ParseCents(_cardInput);
    if (!entered) {
        Tip(Texts::InvalidAmount, PanelTipKind::Warning);
        return;
    }
    if (*entered != _cardDue) {
        Tip(Join(Texts::WrongAmountPrefix, _cardDue), PanelTipKind::Warning);
        return;
    }
    if (_cardDue <= 0) {
        Tip(Texts::NoBill, PanelTipKind::Warning);
        return;
    }
    // Pending goes first, so that a handler calling ShowPaymentFailure from inside the event has
    // the last word on the state.
    SetPaymentPending();
    Sound(Texts::CardConfirmCue, 0.7f);
    _paymentConfirmed.Raise(CheckoutPaymentDto{CheckoutPaymentMethod::Card, ToCents(_cardDue), ToCents(*entered), 0, 0});
}

void CheckoutPaymentPanel::PressCashMode() {
    if (_screen.Busy) {
        return;
    }
    std::int64_t given = 0;
    std::int64_t bill = 0;
    if (_customerDriven) {
        if (_assignedPayment != CheckoutPaymentMethod::Cash) {
            return;
        }
        given = _transactionCashGiven;
        bill = _transactionDue;
    } else {
        given = _transactionCashGiven > 0 ? _transactionCashGiven : CashTestGivenCents;
        bill = _transactionDue > 0 ? _transactionDue : CashTestTotalCents;
    }
    _paymentMethod = CheckoutPaymentMethod::Cash;
    _cashGiven = given;
    _cashBill = bill;
    // Change is what was given less the bill: 10000 - 8750 = 1250. It does not go below zero when
    // less than the bill was given.
    _cashDue = std::max<std::int64_t>(0, given - bill);
    _cashSelections.clear();
    _cashCurrent = 0;
    // _cashCurrent must equal the sum of _cashSelections. The automatic change enters as one
    // selection, so a single undo removes it whole, and a zero amount is left out so that an empty
    // list still means nothing to undo.
    if (AutomaticCashChange) {
        _cashCurrent = _cashDue;
        if (_cashDue > 0) {
            _cashSelections.push_back(_cashDue);
        }
    }
    HidePanels();
    _screen.CashGiven = Join(Texts::CashGivenPrefix, given);
    _screen.CashBill = Join(Texts::CashBillPrefix, bill);
    _screen.CashDue = Join(Texts::CashDuePrefix, _cashDue);
    RefreshCashCounted();
    RefreshCashGuidance();
    Notify();
    if (_cashModeOpened.HasSubscribers()) {
        _cashModeOpened.Raise();
    } else {
        ShowCashPayment();
    }
}

void CheckoutPaymentPanel::AddCash(double yuan) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (_screen.Busy || !_screen.CashPanelShown || !(yuan > 0.0)) {
        return;
    }
    const auto cents = CheckoutMoney::CentsFromYuan(yuan);
    // A tiny amount can round to nothing: 0.004 yuan is 0 cents.
    if (!cents || *cents <= 0) {
        return;
    }
    _cashSelections.push_back(*cents);
    _cashCurrent += *cents;
    RefreshCashCounted();
    RefreshCashGuidance();
    Notify();
    // Exactly 1 yuan gets the coin cue; anything above it gets the note cue.
    Sound(yuan > 1.0 ? Texts::CashNoteCue : Texts::CashCoinCue, 0.28f);
}

void CheckoutPaymentPanel::UndoCash() {
    if (_screen.Busy || _cashSelections.empty()) {
        return;
    }
    _cashCurrent -= _cashSelections.back();
    _cashSelections.pop_back();
    RefreshCashCounted();
    RefreshCashGuidance();
    Notify();
}

// Also removes a change amount that was filled in automatically, after which the cashier counts
// from zero.
void CheckoutPaymentPanel::ResetCash() {
    if (_screen.Busy) {
        return;
    }
    _cashSelections.clear();
    _cashCurrent = 0;
    RefreshCashCounted();
    RefreshCashGuidance();
    Notify();
}

void CheckoutPaymentPanel::RefreshCashCounted() {
    _screen.CashCounted = Join(Texts::CashCountedPrefix, _cashCurrent);
    _screen.CashEditable = !_screen.Busy && !_cashSelections.empty();
}

// With 1250 due, 1000 counted leaves 250 remaining, 1250 is exact and 1300 is 50 over. Any excess
// takes the error tone, but the text tells whether it is within the limit that ConfirmCash
// applies.
void CheckoutPaymentPanel::RefreshCashGuidance() {
    const std::int64_t remaining = _cashDue - _cashCurrent;
    if (remaining > 0) {
        _screen.CashStatus = Join(Texts::ChangeRemainingPrefix, remaining);
        _screen.CashTone = PanelTone::Neutral;
    } else if (remaining == 0) {
        _screen.CashStatus = std::string(Texts::ChangeExact);
        _screen.CashTone = PanelTone::Success;
    } else {
        const std::int64_t excess = -remaining;
        _screen.CashStatus = Join(Texts::ChangeOverPrefix, excess) +
                             std::string(excess <= AllowedOverChange ? Texts::ChangeOverAccepted : Texts::ChangeOverRefused);
        _screen.CashTone = PanelTone::Error;
    }
}

// Checks short change first, then an excess above the limit, then a missing bill, so each gets its
// own tip. An excess equal to the limit is accepted.
void CheckoutPaymentPanel::ConfirmCash() {
    if (_screen.Busy || !_screen.CashPanelShown) {
        return;
    }
    if (_cashCurrent < _cashDue) {
        Tip(Join(Texts::ChangeShortPrefix, _cashDue - _cashCurrent), PanelTipKind::Warning);
        return;
    }
    if (_cashCurrent > _cashDue + AllowedOverChange) {
        Tip(Join(Texts::ChangeTooMuchPrefix, AllowedOverChange) + std::string(Texts::ChangeTooMuchSuffix),
            PanelTipKind::Warning);
        return;
    }
    const std::int64_t bill = _cashBill;
    if (bill <= 0) {
        Tip(Texts::NoBill, PanelTipKind::Warning);
        return;
    }
    const CheckoutPaymentDto payment{CheckoutPaymentMethod::Cash, ToCents(bill), 0, ToCents(_cashGiven),
                                     ToCents(_cashCurrent)};
    std::int32_t net = 0;
    std::string error;
    // The shared payment rules have the final say, and their own message is shown when they
    // refuse.
    if (!CheckoutPaymentRules::TryValidate(payment, ToCents(bill), net, error)) {
        Tip(error, PanelTipKind::Error);
        return;
    }
    SetPaymentPending();
    _paymentConfirmed.Raise(payment);
}

// Puts the cashier back where the payment was entered. The card entry and the counted cash are
// kept, so they can be corrected and confirmed again.
void CheckoutPaymentPanel::ShowPaymentFailure(std::string_view message) {
    Tip(message, PanelTipKind::Error);
    switch (_paymentMethod) {
        case CheckoutPaymentMethod::Cash:
            ShowCashPayment();
            break;
        case CheckoutPaymentMethod::WeChat:
            ShowWorldStatus(Texts::RetryWeChat);
            // Returns early because ShowWorldStatus has already cleared busy and notified.
            return;
        default:
            // ShowWaiting may have replaced these texts, so they are rebuilt from the stored
            // amounts.
            _screen.CardDue = Join(Texts::CardDuePrefix, _cardDue);
            RefreshCardInput();
            ShowCardPayment();
            break;
    }
    SetBusy(false);
    _screen.CardStatus = std::string(Texts::CardEnterPrompt);
    _screen.CardTone = PanelTone::Neutral;
    // Replaces the confirming text left by SetPaymentPending with the state of the counted change.
    RefreshCashGuidance();
    Notify();
}

void CheckoutPaymentPanel::PressBack() {
    if (_screen.Busy) {
        return;
    }
    // The mode view is restored before the event, so handlers find the panel already closed.
    ReturnToModes();
    _paymentClosed.Raise();
}

// Without a handler, or with an empty message, the tip is dropped and the panel carries on.
void CheckoutPaymentPanel::Tip(std::string_view message, PanelTipKind kind) const {
    if (_tips && !message.empty()) {
        _tips(message, kind);
    }
}

void CheckoutPaymentPanel::Sound(std::string_view cue, float volume) const {
    if (_sounds) {
        _sounds(cue, volume);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
