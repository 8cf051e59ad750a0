#pragma once

// What the payment panel shows and decides, without the engine: the status
// line of the customer being served, the card terminal's keypad and the cash
// drawer's change counting. It checks every entry locally, builds the
// CheckoutPaymentDto and raises PaymentConfirmed; it never sends anything.
// CheckoutTestView draws it and feeds it the clicks.
//
// Two flows: the customer-driven flow (UseCustomerFlow, always used by the
// cashier mode: the customer's method, no mode bar, no back button, the
// status line shows the controller's texts) and the standalone flow (mode bar
// with card and cash, test amounts when no bill is set).
//
// Money is whole cents (the panel's two-decimal yuan). Changed follows every
// change of what is shown; tips and sounds go through the two callbacks.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "features/checkout/shared/checkout_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

enum class PanelTone : std::uint8_t { Neutral, Success, Error };
enum class PanelTipKind : std::uint8_t { Warning, Error };

// What the panel shows now.
struct PaymentPanelScreen {
    bool ViewShown = false;
    bool ModeBarShown = false;
    bool BackButtonShown = false;
    bool StatusLineShown = false;
    bool CardPanelShown = false;
    bool CashPanelShown = false;
    bool Busy = false;
    std::string StatusLine;
    std::string CardDue;
    std::string CardInput;
    std::string CardStatus;
    PanelTone CardTone = PanelTone::Neutral;
    std::string CashGiven;
    std::string CashBill;
    std::string CashDue;
    std::string CashCounted;
    std::string CashStatus;
    PanelTone CashTone = PanelTone::Neutral;
    // Undo and reset: not busy and some change counted.
    bool CashEditable = false;
};

class CheckoutPaymentPanel {
public:
    static constexpr std::int64_t CardTestAmountCents = 919;
    static constexpr std::int64_t CashTestTotalCents = 1665;
    static constexpr std::int64_t CashTestGivenCents = 5000;
    // The largest bill in yuan with two decimals, "319999.68".
    static constexpr std::size_t MaximumEntryLength = 9;
    static constexpr std::string_view BackKey = "back";
    static constexpr std::string_view PointKey = ".";

    using TipSink = std::function<void(std::string_view message, PanelTipKind kind)>;
    using SoundSink = std::function<void(std::string_view cue, float volume)>;

    CheckoutPaymentPanel() = default;
    CheckoutPaymentPanel(const CheckoutPaymentPanel&) = delete;
    CheckoutPaymentPanel& operator=(const CheckoutPaymentPanel&) = delete;

    void SetTipSink(TipSink tips) { _tips = std::move(tips); }
    void SetSoundSink(SoundSink sounds) { _sounds = std::move(sounds); }

    // Selects the customer-driven flow (before Initialize).
    void UseCustomerFlow() noexcept { _customerDriven = true; }
    bool CustomerDriven() const noexcept { return _customerDriven; }
    // Once: hides the panel.
    void Initialize();
    bool IsInitialized() const noexcept { return _initialized; }

    bool AutomaticCardAmount = false;
    bool AutomaticCashChange = false;

    // The controller's calls.
    void ShowSession();
    void HideSession();
    void ShowWaiting(std::string_view message);
    void ShowWorldStatus(std::string_view message);
    void SetTransactionAmount(std::int32_t totalPriceCents);
    void OpenCustomerPayment(Shared::CheckoutPaymentMethod method);
    void ShowCardPayment();
    void ShowCashPayment();
    void ShowPaymentFailure(std::string_view message);
    // A note or coin of `yuan` from the drawer.
    void AddCash(double yuan);

    // The player's clicks.
    void PressExit() { _exitRequested.Raise(); }
    void PressBack();       // ClosePayment
    void PressCardMode();   // OpenCardTest
    void PressCashMode();   // OpenCashTest
    void PressKey(std::string_view key);  // AppendCardKey
    void ConfirmCard();
    void ConfirmCash();
    void UndoCash();
    void ResetCash();
    // The UI root closed the view, or it was destroyed.
    void RequestExit() { _exitRequested.Raise(); }

    const PaymentPanelScreen& Screen() const noexcept { return _screen; }
    const std::string& LastStatusLine() const noexcept { return _worldMessage; }
    Shared::CheckoutPaymentMethod Mode() const noexcept { return _paymentMethod; }
    Shared::CheckoutPaymentMethod AssignedMethod() const noexcept { return _assignedPayment; }
    const std::string& CardEntry() const noexcept { return _cardInput; }
    std::int64_t BillCents() const noexcept { return _transactionDue; }
    std::int64_t CashHandedOverCents() const noexcept { return _transactionCashGiven; }
    std::int64_t ChangeDueCents() const noexcept { return _cashDue; }
    std::int64_t ChangeCountedCents() const noexcept { return _cashCurrent; }
    const std::vector<std::int64_t>& CountedItems() const noexcept { return _cashSelections; }
    bool PaymentPanelVisible() const noexcept { return _screen.CardPanelShown || _screen.CashPanelShown; }

    Foundation::Event<>& ExitRequested() noexcept { return _exitRequested; }
    Foundation::Event<>& CardModeOpened() noexcept { return _cardModeOpened; }
    Foundation::Event<>& CashModeOpened() noexcept { return _cashModeOpened; }
    Foundation::Event<>& PaymentClosed() noexcept { return _paymentClosed; }
    Foundation::Event<const Shared::CheckoutPaymentDto&>& PaymentConfirmed() noexcept { return _paymentConfirmed; }
    // After every change of Screen().
    Foundation::Event<>& Changed() noexcept { return _changed; }

private:
    void ReturnToModes();
    void HidePanels();
    void SetBusy(bool busy);
    void SetPaymentPending();
    void RefreshCardInput();
    void RefreshCashCounted();
    void RefreshCashGuidance();
    void Tip(std::string_view message, PanelTipKind kind) const;
    void Sound(std::string_view cue, float volume) const;
    void Notify() { _changed.Raise(); }

    TipSink _tips;
    SoundSink _sounds;
    PaymentPanelScreen _screen;
    bool _customerDriven = false;
    bool _initialized = false;
    std::string _worldMessage{"等待下一位顾客…"};
    Shared::CheckoutPaymentMethod _assignedPayment{};
    Shared::CheckoutPaymentMethod _paymentMethod{};
    std::vector<std::int64_t> _cashSelections;
    std::string _cardInput;
    std::int64_t _cardDue = 0;
    std::int64_t _cashGiven = 0;
    std::int64_t _cashBill = 0;
    std::int64_t _cashDue = 0;
    std::int64_t _cashCurrent = 0;
    std::int64_t _transactionDue = 0;
    std::int64_t _transactionCashGiven = 0;
    Foundation::Event<> _exitRequested;
    Foundation::Event<> _cardModeOpened;
    Foundation::Event<> _cashModeOpened;
    Foundation::Event<> _paymentClosed;
    Foundation::Event<const Shared::CheckoutPaymentDto&> _paymentConfirmed;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
