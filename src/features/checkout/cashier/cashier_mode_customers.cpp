// The per-customer half of the cashier mode: following the front customer, scanning, opening and settling the
// payment, and the command results of the four checkout intents.

#include <algorithm>

#include "core/protocol/command_messages.hpp"
#include "features/checkout/cashier/cashier_mode_controller.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_money.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/store_day/client/checkout_requests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Networking::Protocol::CommandResultStatus;
using Pellowick::Client::Entry::ClientCommandResultNotification;
using Shared::CheckoutPaymentMethod;
using Shared::CustomerActivityPhase;
using Shared::CustomerCheckoutStage;
using Contract = StoreDay::Client::CheckoutCommandContract;
namespace Texts = CashierTexts;

// Depends on nothing but the given state, so it can be called without a controller. A null state
// stands for an empty station.
std::string CashierModeController::CustomerProgress(const CustomerState* state) {
    if (state == nullptr) {
        return std::string(Texts::WaitingForCustomer);
    }
    switch (state->CheckoutStage) {
        case CustomerCheckoutStage::Presenting:
            return std::string(Texts::Presenting);
        case CustomerCheckoutStage::AwaitingPayment: {
            // Card and cash are tested by name and everything else falls through to the phone
            // text, so a new payment method would get that text until it has a branch of its own.
            const std::string_view kind = state->PaymentMethod == CheckoutPaymentMethod::Card   ? Texts::PaymentCard
                                          : state->PaymentMethod == CheckoutPaymentMethod::Cash ? Texts::PaymentCash
                                                                                                : Texts::PaymentPhone;
            return std::string(Texts::AwaitingPaymentPrefix) + std::string(kind) + std::string(Texts::TotalSeparator) +
                   CheckoutMoney::Decimal(state->TotalPriceCents);
        }
        case CustomerCheckoutStage::Completed:
            return std::string(Texts::Completed);
        // Covers the stages before the payment. With two of four products scanned for 700 cents it
        // shows 2/4 and 7.00, and the sum counts scanned products, not the bill.
        default: {
            const auto scanned = std::count_if(state->Items.begin(), state->Items.end(),
                                               [](const Shared::CheckoutItemDto& item) { return item.Scanned; });
            return std::string(Texts::ScanPrompt) + std::to_string(scanned) + "/" + std::to_string(state->Items.size()) +
                   std::string(Texts::ScannedSeparator) + CheckoutMoney::Decimal(state->ScannedTotalCents());
        }
    }
}

std::optional<CashierModeController::CustomerState> CashierModeController::NextWaitingCustomer() const {
    if (_customers == nullptr) {
        return std::nullopt;
    }
    // The list is a buffer member that gets refilled on each call. The match is returned by value,
    // so a caller's copy does not change with the next refill.
    _customers->CopyStationCustomers(_stationId, _waitingCustomers);
    for (const auto& state : _waitingCustomers) {
        // The comparison relies on the order of the enumerators: stages after Queued must have
        // larger values. Completed passes too, so a paid customer who still stands in front is
        // returned, and UpdateWaitingCustomer has to tell the two apart.
        if (state.CheckoutStationId == _stationId && state.Phase == CustomerActivityPhase::WaitingForCheckout &&
            state.TotalPriceCents > 0 && state.QueueIndex == 0 && state.CheckoutStage > CustomerCheckoutStage::Queued) {
            return state;
        }
    }
    return std::nullopt;
}

// Reads the customer's present state by id and gives nothing if the id is empty, unknown or
// belongs to another station. Callers use it to recheck a customer whose state may have changed
// since the last refresh.
std::optional<CashierModeController::CustomerState> CashierModeController::FindAtStation(
    std::string_view customerId) const {
    std::optional<CustomerState> state;
    if (_customers == nullptr || customerId.empty() || !_customers->TryGetCustomer(customerId, state) || !state ||
        state->CheckoutStationId != _stationId) {
        return std::nullopt;
    }
    return state;
}

void CashierModeController::RefreshCustomer() {
    if (_inCheckout && _hasLease) {
        UpdateWaitingCustomer(NextWaitingCustomer());
    }
}

void CashierModeController::HandleCustomerChanged(const Shared::CustomerEntityCommitDto& commit) {
    // The feedback is decided before the refresh, because the refresh may already bind the next
    // customer and the id would then no longer match. Sales must be present, so a later update of
    // the same completed customer without them stays silent.
    if (_inCheckout && _hasLease && commit.Sales.has_value() && commit.Customer.has_value() &&
        commit.Customer->EntityId == _customerEntityId && commit.Customer->CheckoutStationId == _stationId &&
        commit.Customer->CheckoutStage == CustomerCheckoutStage::Completed) {
        _stage.PlayFeedback(CashierFeedback::Paid);
    }
    RefreshCustomer();
}

void CashierModeController::HandleCustomerSnapshot() { RefreshCustomer(); }

// Forgets the requests in flight as well as the open payment. Results that arrive later find no
// matching request id and are dropped, so they cannot act on the next customer.
void CashierModeController::ClearPerCustomer() {
    _checkoutPending = false;
    _openPaymentRequestId.clear();
    _paymentRequestId.clear();
    _paymentOpen = false;
    _scanRequests.clear();
    _acceptedScans.clear();
}

// Separates a customer who is still being served from every other case. The first keeps locks and
// requests; a new, completed or missing customer resets them and is bound afresh.
void CashierModeController::UpdateWaitingCustomer(const std::optional<CustomerState>& waiting) {
    if (waiting && waiting->EntityId == _customerEntityId && waiting->CheckoutStage != CustomerCheckoutStage::Completed) {
        ReconcileScanLocks(*waiting);
        // While a payment is open or pending the panel shows its own messages, which a progress
        // line would overwrite.
        if (!_paymentOpen && !_checkoutPending) {
            ShowProgress(&*waiting);
        }
        return;
    }
    // Must be worked out before BindWaitingCustomer stores the new id, since afterwards the two
    // ids would be equal.
    const bool newCustomer = waiting && waiting->EntityId != _customerEntityId &&
                             waiting->CheckoutStage != CustomerCheckoutStage::Completed;
    ClearPerCustomer();
    BindWaitingCustomer(waiting);
    // A new customer has products to scan, so the camera faces the counter. After a completed
    // sale, or with nobody waiting, it goes back to the look saved before the payment.
    if (newCustomer) {
        _stage.FaceScanPoseStraight();
    } else {
        _stage.RestorePaymentLook();
    }
}

// Puts drawer, buttons, amount and text into their starting state. Without a customer the id
// becomes empty and the amount zero, and the empty id makes scanning and paying refuse.
void CashierModeController::BindWaitingCustomer(const std::optional<CustomerState>& waiting) {
    _stage.SetCashButtonsEnabled(false);
    _stage.SetDrawerOpen(false);
    _customerEntityId = waiting ? waiting->EntityId : std::string();
    _panel->SetTransactionAmount(waiting ? waiting->TotalPriceCents : 0);
    ShowProgress(waiting ? &*waiting : nullptr);
}

void CashierModeController::ShowProgress(const CustomerState* state) { _panel->ShowWorldStatus(CustomerProgress(state)); }

// Removes a lock once the replica shows the product scanned or no longer lists it. If product 2 is
// accepted but still unscanned in the replica, its lock stays; after the next update the Scanned
// flag blocks it instead.
void CashierModeController::ReconcileScanLocks(const CustomerState& state) {
    std::erase_if(_acceptedScans, [&state](std::int32_t itemId) {
        const auto item = std::find_if(state.Items.begin(), state.Items.end(),
                                       [itemId](const Shared::CheckoutItemDto& candidate) { return candidate.ItemId == itemId; });
        return item == state.Items.end() || item->Scanned;
    });
}

// Cheap checks on the mode's own state come first, then the replica is asked. A pending payment or
// an open one blocks scanning too.
bool CashierModeController::CanScanItem(std::string_view customerId, std::int32_t itemId) const {
    if (!_inCheckout || !_hasLease || _checkoutPending || _paymentOpen || customerId.empty() ||
        customerId != _customerEntityId || _acceptedScans.contains(itemId)) {
        return false;
    }
    // Requests are keyed by request id, which suits the result handler, so finding a product means
    // going through the values.
    for (const auto& [request, item] : _scanRequests) {
        if (item == itemId) {
            return false;
        }
    }
    const auto state = FindAtStation(customerId);
    if (!state || state->CheckoutStage != CustomerCheckoutStage::Placing) {
        return false;
    }
    return std::any_of(state->Items.begin(), state->Items.end(), [itemId](const Shared::CheckoutItemDto& item) {
        // A negative slot means that the product is not on the counter, so it cannot be clicked
        // even if it is unscanned.
        return item.ItemId == itemId && !item.Scanned && item.SlotIndex >= 0;
    });
}

bool CashierModeController::TryScanItem(std::string_view customerId, std::int32_t itemId) {
    if (!CanScanItem(customerId, itemId)) {
        return false;
    }
    std::string requestId = NewId();
    if (!_intents->TryScanCheckoutItem(requestId, customerId, _leaseId, itemId)) {
        _stage.ShowErrorTip(Texts::ScanNotQueued);
        return false;
    }
    // Recorded only after the request was queued. A lock for an unsent request would remain until
    // the customer is reset, because no result would clear it.
    _scanRequests.emplace(std::move(requestId), itemId);
    return true;
}

bool CashierModeController::CanOpenCustomerPayment(std::string_view customerId) const {
    // The stored request id blocks a second click while an opening is unanswered, and _paymentOpen
    // takes over after it is accepted.
    if (!_inCheckout || !_hasLease || _checkoutPending || _paymentOpen || !_openPaymentRequestId.empty() ||
        customerId.empty() || customerId != _customerEntityId) {
        return false;
    }
    const auto state = FindAtStation(customerId);
    return state && state->CheckoutStage == CustomerCheckoutStage::AwaitingPayment;
}

bool CashierModeController::TryOpenCustomerPayment(std::string_view customerId) {
    if (!CanOpenCustomerPayment(customerId)) {
        return false;
    }
    const auto state = FindAtStation(customerId);
    if (!state) {
        return false;
    }
    // The phone needs no opening by the host, so the view opens at once and the payment goes out
    // from there. True means that the click was handled; a payment that could not be queued is
    // reported by the panel.
    if (state->PaymentMethod == CheckoutPaymentMethod::WeChat) {
        OpenPaymentView(*state);
        return true;
    }
    std::string requestId = NewId();
    if (!_intents->TryPaymentInteraction(requestId, customerId, _leaseId, true)) {
        _stage.ShowErrorTip(Texts::OpenNotQueued);
        return false;
    }
    _openPaymentRequestId = std::move(requestId);
    _panel->ShowWorldStatus(Texts::OpeningPayment);
    return true;
}

void CashierModeController::OpenPaymentView(const CustomerState& state) {
    // Both options are read anew for each payment, so a changed setting applies from the next one
    // on. An unset callback counts as false.
    _panel->AutomaticCardAmount = AutomaticCardAmount && AutomaticCardAmount();
    _panel->AutomaticCashChange = AutomaticCashChange && AutomaticCashChange();
    _panel->SetTransactionAmount(state.TotalPriceCents);
    // Marked open first: a phone payment confirms from inside OpenCustomerPayment.
    _paymentOpen = true;
    // Flags and amount have to be ready by now. If the phone payment cannot be queued,
    // OnPaymentConfirmed clears _paymentOpen during this call, and setting it afterwards would
    // leave the phone blocked.
    _panel->OpenCustomerPayment(state.PaymentMethod);
}

void CashierModeController::OnCardModeOpened() {
    // The look is saved before the camera moves, as it is what RestorePaymentLook returns to.
    _stage.SavePaymentLook();
    _stage.SetCashButtonsEnabled(false);
    _stage.SetDrawerOpen(false);
    _stage.FocusCard([this] {
        // The callback runs when the move ends, and the player may have left by then. The check
        // keeps the panel from appearing outside the mode.
        if (_inCheckout) {
            _panel->ShowCardPayment();
        }
    });
}

void CashierModeController::OnCashModeOpened() {
    _stage.SavePaymentLook();
    _stage.SetDrawerOpen(true);
    // The buttons stay off during the camera move, so no change can be counted before the panel
    // that shows it is there.
    _stage.SetCashButtonsEnabled(false);
    _stage.FocusCash([this] {
        if (_inCheckout) {
            _stage.SetCashButtonsEnabled(true);
            _panel->ShowCashPayment();
        }
    });
}

void CashierModeController::OnPaymentClosed() {
    // The host is told only if a payment was still open. The request id is not kept because
    // nothing waits for the answer, and OnOpenResult skips closing requests.
    if (_paymentOpen && _inCheckout && _hasLease && _intents != nullptr) {
        _intents->TryPaymentInteraction(NewId(), _customerEntityId, _leaseId, false);
    }
    _paymentOpen = false;
    _stage.SetCashButtonsEnabled(false);
    _stage.SetDrawerOpen(false);
    _stage.RestorePaymentLook();
}

void CashierModeController::OnPaymentConfirmed(const Shared::CheckoutPaymentDto& payment) {
    // A second confirmation during a pending payment ends here as well, so one bill cannot have
    // two payments in flight.
    if (!_inCheckout || !_hasLease || _checkoutPending || _intents == nullptr || _customerEntityId.empty()) {
        _panel->ShowPaymentFailure(Texts::BillNotPayable);
        return;
    }
    // A fresh id per attempt means that a late result of an earlier attempt no longer matches and
    // cannot end this one. The waiting time starts again from zero with it.
    _paymentRequestId = NewId();
    _pendingElapsed = 0.0;
    _checkoutPending = _intents->TryCheckoutCustomer(_paymentRequestId, _customerEntityId, _leaseId, payment);
    // Card and cash keep the payment open so that the player can confirm again from the panel.
    if (!_checkoutPending) {
        _paymentRequestId.clear();
        if (payment.Method == CheckoutPaymentMethod::WeChat) {
            _paymentOpen = false;  // the phone can be clicked again
        }
        _panel->ShowPaymentFailure(Texts::PaymentNotQueued);
    }
}

void CashierModeController::HandleCommandCompleted(const ClientCommandResultNotification& notification) {
    // The command type only picks the handler. The client also carries commands from elsewhere, so
    // the handlers below compare the payload with their own requests or lease before they act.
    switch (notification.Command.CommandTypeId) {
        case Contract::CheckoutCustomerCommandTypeId:
            OnPaymentResult(notification);
            return;
        case Contract::CheckoutLeaseCommandTypeId:
            OnLeaseResult(notification);
            return;
        case Contract::CheckoutScanCommandTypeId:
            OnScanResult(notification);
            return;
        case Contract::CheckoutPaymentInteractionCommandTypeId:
            OnOpenResult(notification);
            return;
        case Features::Inventory::Shared::InventoryWireContract::DropCommandTypeId:
            OnEntryDropResult(notification);
            return;
        default:
            return;
    }
}

void CashierModeController::OnPaymentResult(const ClientCommandResultNotification& notification) {
    std::optional<Shared::CheckoutCustomerRequestDto> record;
    if (!_inCheckout || !Shared::CheckoutJson::TryRead(notification.Command.Payload, record) || !record ||
        _paymentRequestId.empty() || record->RequestId != _paymentRequestId) {
        return;
    }
    // Accepted and Duplicate both leave the payment pending. ClearPerCustomer ends it when the
    // customer shows up as completed.
    if (notification.Result.Status != CommandResultStatus::Rejected) {
        return;  // the completed sale arrives as a customer commit
    }
    _stage.PlayFeedback(CashierFeedback::Rejected);
    _checkoutPending = false;
    _paymentRequestId.clear();
    if (record->Payment.Method == CheckoutPaymentMethod::WeChat) {
        _paymentOpen = false;
    }
    const std::string& reason = notification.Result.Reason;
    // A blank reason would leave the player with an empty message, so a standard text replaces it.
    _panel->ShowPaymentFailure(Foundation::Text::IsNullOrWhiteSpace(reason) ? Texts::PaymentRejected : reason);
}

void CashierModeController::OnLeaseResult(const ClientCommandResultNotification& notification) {
    std::optional<Shared::CheckoutLeaseRequestDto> record;
    if (!Shared::CheckoutJson::TryRead(notification.Command.Payload, record) || !record ||
        record->StationId != _stationId || record->Action == Shared::CheckoutLeaseAction::Release) {
        return;
    }
    // Only this mode's own acquisitions: the same client also carries other cashiers' leases of this station.
    if (record->Action == Shared::CheckoutLeaseAction::Acquire && _acquireRequests.erase(record->RequestId) == 0) {
        return;
    }
    const auto status = notification.Result.Status;
    const bool sameLease = _inCheckout && record->LeaseId == _leaseId;
    // An acquire is current only while the player is still in this same entry and it has not
    // failed. Leaving, running out of time or entering again with another lease makes it outdated.
    const bool currentAcquire = record->Action == Shared::CheckoutLeaseAction::Acquire && sameLease && !_entryFailed;
    if (record->Action == Shared::CheckoutLeaseAction::Acquire && !currentAcquire) {
        if (status == CommandResultStatus::Accepted) {
            // Releases the lease named in the record, since _leaseId may already belong to a newer
            // entry.
            SendLease(Shared::CheckoutLeaseAction::Release, record->LeaseId);  // granted too late
        }
        return;
    }
    const bool currentRenew = record->Action == Shared::CheckoutLeaseAction::Renew && sameLease;
    // An accepted acquire or renewal needs no action here. A grant takes effect through the
    // station change, not through this result.
    if ((currentAcquire || currentRenew) && status == CommandResultStatus::Rejected) {
        if (_hasLease) {
            ExitCheckout();
        } else {
            _entryFailed = true;
            _panel->ShowWaiting(notification.Result.Reason + std::string(Texts::LeaseRejectedSuffix));
        }
    }
}

void CashierModeController::OnScanResult(const ClientCommandResultNotification& notification) {
    std::optional<Shared::CheckoutScanRequestDto> record;
    if (!Shared::CheckoutJson::TryRead(notification.Command.Payload, record) || !record) {
        return;
    }
    const auto found = _scanRequests.find(record->RequestId);
    if (found == _scanRequests.end()) {
        return;
    }
    const std::int32_t itemId = found->second;
    // Removed for either outcome, so a rejected product can be clicked again at once.
    _scanRequests.erase(found);
    if (notification.Result.Status == CommandResultStatus::Rejected) {
        _stage.PlayFeedback(CashierFeedback::Rejected);
        _stage.ShowErrorTip(notification.Result.Reason);
        return;
    }
    // The replica may show the scan before this result arrives. Adding the lock and reconciling
    // straight away removes it again in that case, instead of keeping it until the next update.
    _acceptedScans.insert(itemId);
    if (const auto state = FindAtStation(record->CustomerEntityId)) {
        ReconcileScanLocks(*state);
    }
    _stage.PlayFeedback(CashierFeedback::Scan);
}

void CashierModeController::OnOpenResult(const ClientCommandResultNotification& notification) {
    std::optional<Shared::CheckoutPaymentInteractionDto> record;
    if (!_inCheckout || !Shared::CheckoutJson::TryRead(notification.Command.Payload, record) || !record ||
        !record->Open || _openPaymentRequestId.empty() || record->RequestId != _openPaymentRequestId) {
        return;
    }
    // Must be cleared before CanOpenCustomerPayment is asked, because that refuses while an
    // opening request is stored.
    _openPaymentRequestId.clear();
    if (notification.Result.Status == CommandResultStatus::Accepted &&
        CanOpenCustomerPayment(record->CustomerEntityId)) {
        // Price and payment method are taken from the present state and not from the moment of the
        // click.
        if (const auto state = FindAtStation(record->CustomerEntityId)) {
            OpenPaymentView(*state);
            return;
        }
    }
    // Reached on a rejection, on a duplicate, and when the opening was accepted but the customer
    // can no longer pay here.
    _stage.ShowErrorTip(notification.Result.Reason);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
