// The cashier mode's life cycle: binding, entering (with the entry drop), the frame tick, the lease and leaving.
// The per-customer half (scanning, payment, command results) is in cashier_mode_customers.cpp.

#include "features/checkout/cashier/cashier_mode_controller.hpp"

#include <algorithm>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CheckoutLeaseAction;
namespace Texts = CashierTexts;

// The panel is only stored here; its events are followed from Configure on, and EnterCheckout
// refuses until then. Stage and panel are not owned.
CashierModeController::CashierModeController(ICashierStage& stage, CheckoutPaymentPanel& panel, IdSource ids)
    : _stage(stage),
      _panel(&panel),
      _ids(std::move(ids)),
      _stationId(Shared::CheckoutStationWireContract::DefaultStationId) {}

CashierModeController::~CashierModeController() = default;

std::string CashierModeController::NewId() const { return _ids ? _ids() : Crypto::NewRandomHexId128(); }

void CashierModeController::Configure(CheckoutPaymentPanel* panel) {
    ExitCheckout();
    // Dropping the old subscriptions keeps a repeated Configure from handling each panel event
    // twice.
    _panelSubscriptions.clear();
    if (panel != nullptr) {
        _panel = panel;
    }
    _panel->UseCustomerFlow();
    _panel->Initialize();
    SubscribePanel();
    _stage.SetCashButtonsEnabled(false);
    _stage.SetDrawerOpen(false);
    _configured = true;
}

void CashierModeController::Unconfigure(CheckoutPaymentPanel& fallback) {
    ExitCheckout();
    _panelSubscriptions.clear();
    // Keeps _panel non-null, which the rest of the class relies on. The fallback's events are not
    // followed.
    _panel = &fallback;
    _configured = false;
}

void CashierModeController::SubscribePanel() {
    _panelSubscriptions.push_back(_panel->ExitRequested().Subscribe([this] { ExitCheckout(); }));
    _panelSubscriptions.push_back(_panel->CardModeOpened().Subscribe([this] { OnCardModeOpened(); }));
    _panelSubscriptions.push_back(_panel->CashModeOpened().Subscribe([this] { OnCashModeOpened(); }));
    _panelSubscriptions.push_back(_panel->PaymentClosed().Subscribe([this] { OnPaymentClosed(); }));
    _panelSubscriptions.push_back(_panel->PaymentConfirmed().Subscribe(
        [this](const Shared::CheckoutPaymentDto& payment) { OnPaymentConfirmed(payment); }));
}

void CashierModeController::BindRuntime(ICashierIntents* intents, ICashierStations* stations,
                                        ICashierCustomers* customers) {
    UnbindRuntime();
    _intents = intents;
    _stations = stations;
    _customers = customers;
}

void CashierModeController::UnbindRuntime() {
    // Reset so that an open drawer reported by the next runtime counts as newly opened.
    _replicatedDrawerOpen = false;
    _drawerSoundPending = false;
    // Must run while _intents is still set, or the release of the lease could not be sent.
    ExitCheckout();
    _intents = nullptr;
    _stations = nullptr;
    _customers = nullptr;
    _customerEntityId.clear();
    _checkoutPending = false;
    // ExitCheckout keeps these ids so a late grant can still be told as its own; here the client
    // that would report it is being let go.
    _acquireRequests.clear();
}

void CashierModeController::BindAvailability(std::function<bool()> isOperational) {
    _isOperational = std::move(isOperational);
}

void CashierModeController::ConfigureStationId(std::string_view stationId) {
    if (_inCheckout || Foundation::Text::IsNullOrWhiteSpace(stationId)) {
        throw Foundation::InvalidOperationError("Cannot change an active checkout station identity.");
    }
    _stationId = std::string(stationId);
}

bool CashierModeController::IsRuntimeReady() const { return _intents != nullptr && _intents->IsReady(); }

bool CashierModeController::IsOperational() const { return !_isOperational || _isOperational(); }

std::string CashierModeController::ActionText() const {
    if (_stations == nullptr || _stations->Capture(_stationId).OwnerPlayerId.empty()) {
        return std::string(Texts::ActionText);
    }
    return std::string(Texts::ActionTextInUse);
}

bool CashierModeController::CanInteract() const {
    return IsOperational() && _configured && !_inCheckout && !_waitingForEntryDrop && IsRuntimeReady() &&
           _stations != nullptr && _stations->Capture(_stationId).OwnerPlayerId.empty() && _stage.UiAvailable() &&
           _stage.HasLocalPlayer();
}

// Each call gets a fresh request id, while the lease id stays the same from acquire to release.
// False means there is no client or it did not take the intent.
bool CashierModeController::SendLease(CheckoutLeaseAction action, std::string_view leaseId) {
    if (_intents == nullptr) {
        return false;
    }
    std::string requestId = NewId();
    if (!_intents->TryCheckoutLease(requestId, leaseId, action, _stationId)) {
        return false;
    }
    if (action == CheckoutLeaseAction::Acquire) {
        // Remembered only after the client took the intent, since otherwise no result would come
        // to remove it.
        _acquireRequests.insert(std::move(requestId));
    }
    return true;
}

bool CashierModeController::EnterCheckout() {
    // The conditions of CanInteract except the owner: an occupied station still gets an acquire
    // request, and the host decides.
    if (!IsOperational() || !_configured || _inCheckout || _waitingForEntryDrop || !IsRuntimeReady() ||
        _stations == nullptr || !_stage.UiAvailable() || !_stage.HasLocalPlayer()) {
        return false;
    }
    switch (_stage.BeginEntryDrop()) {
        case EntryDropStart::NoSpot:
            _stage.ShowErrorTip(Texts::NoDropSpot);
            return false;
        case EntryDropStart::DropFailed:
            _stage.ShowErrorTip(Texts::DropFailed);
            return false;
        // True here means the entry has begun, not that the mode is on: IsInCheckout stays false
        // until a tick finds the hand empty.
        case EntryDropStart::Dropping:
            _waitingForEntryDrop = true;
            _entryDropStarted = _stage.RealtimeSeconds();
            return true;
        case EntryDropStart::NothingHeld:
            break;
    }
    _stage.Enter();
    _inCheckout = true;
    _stage.SetDrawerOpen(false);
    _stage.SetCashButtonsEnabled(false);
    _hasLease = false;
    _entryFailed = false;
    _leaseElapsed = 0.0;
    _pendingElapsed = 0.0;
    // The id is chosen on this side, and HandleStationChanged later looks for it in the replica to
    // recognise the grant.
    _leaseId = NewId();
    _panel->ShowWaiting(Texts::RequestingLease);
    if (!SendLease(CheckoutLeaseAction::Acquire, _leaseId)) {
        // The mode stays on with the notice showing. The flag stops the lease timeout and makes
        // station changes ignored until the operator leaves.
        _entryFailed = true;
        _panel->ShowWaiting(Texts::EntryNotQueued);
    }
    return true;
}

void CashierModeController::TickEntryDrop() {
    const EntryDropProgress progress = _stage.EntryDropState();
    if (progress == EntryDropProgress::Lost || !IsRuntimeReady() || !IsOperational()) {
        _waitingForEntryDrop = false;
        return;
    }
    if (progress == EntryDropProgress::HandEmpty) {
        // Cleared first because EnterCheckout refuses while the wait is on. The entry then starts
        // over, including BeginEntryDrop.
        _waitingForEntryDrop = false;
        EnterCheckout();
        return;
    }
    // Measured in real time, not in tick deltas: a wait begun at 100 ends at 115.
    if (_stage.RealtimeSeconds() - _entryDropStarted >= EntryDropWaitSeconds) {
        _waitingForEntryDrop = false;
        _stage.ShowErrorTip(Texts::DropUnconfirmed);
    }
}

void CashierModeController::OnEntryDropResult(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    // The host's refusal is said at once, not when the wait for the empty hand runs out.
    if (!_waitingForEntryDrop || notification.Result.Status != Networking::Protocol::CommandResultStatus::Rejected) {
        return;
    }
    _waitingForEntryDrop = false;
    _stage.ShowErrorTip(Texts::DropFailed);
}

void CashierModeController::HandlePresentationTick(float deltaSeconds) {
    // Negative and NaN deltas count as zero, so the timers never run backwards.
    const double delta = deltaSeconds > 0.0f ? static_cast<double>(deltaSeconds) : 0.0;
    if (_drawerSoundPending) {
        // Cleared before the readiness check, so a sound that falls due without a ready client is
        // dropped, not played late.
        _drawerSoundPending = false;
        if (IsRuntimeReady()) {
            _stage.PlayDrawerSound();
        }
    }
    if (_waitingForEntryDrop) {
        TickEntryDrop();
        return;
    }
    if (!_inCheckout) {
        return;
    }
    // Checked before TickLook, so the look is not updated without a view or UI root.
    if (!_stage.ViewAlive() || !_stage.UiRootAlive() || !IsRuntimeReady()) {
        ExitCheckout();
        return;
    }
    _stage.TickLook(_hasLease);
    // One timer for two waits: until the grant it measures the time since the request, afterwards
    // the time since the last renewal or station update.
    _leaseElapsed += delta;
    if (!IsOperational()) {
        ExitCheckout();
        return;
    }
    if (_hasLease && _leaseElapsed >= RenewSeconds) {
        // The timer restarts only if the renewal was sent; a refused one is tried again on the
        // next tick.
        if (SendLease(CheckoutLeaseAction::Renew, _leaseId)) {
            _leaseElapsed = 0.0;
        }
    } else if (!_hasLease && !_entryFailed && _leaseElapsed >= LeaseWaitSeconds) {
        _entryFailed = true;
        // Sent although no grant was seen, as the host may have given the lease meanwhile. The
        // flag set above keeps this branch from repeating each tick.
        SendLease(CheckoutLeaseAction::Release, _leaseId);
        _panel->ShowWaiting(Texts::LeaseTimedOut);
    }
    if (_checkoutPending) {
        _pendingElapsed += delta;
        // Only the notice changes; the payment stays pending and is not sent again.
        if (_pendingElapsed >= PendingNoticeSeconds) {
            _panel->ShowWaiting(Texts::PaymentPendingLong);
        }
    }
}

void CashierModeController::HandleStationChanged() {
    if (!_inCheckout || _entryFailed || _stations == nullptr) {
        return;
    }
    const auto state = _stations->Capture(_stationId);
    // Owner and lease id must both match: the same player holding the station under another lease
    // id does not count.
    const bool mine = _intents != nullptr && !state.OwnerPlayerId.empty() &&
                      state.OwnerPlayerId == _intents->LocalPlayerId() && state.LeaseId == _leaseId;
    if (mine) {
        _leaseElapsed = 0.0;
        // Later updates of a held lease only restart the timer; the arrival runs once.
        if (!_hasLease) {
            _hasLease = true;
            ArriveWithLease();
        }
    } else if (_hasLease) {
        ExitCheckout();
    }
}

void CashierModeController::ArriveWithLease() {
    _stage.ArriveAtCounter();
    const auto waiting = NextWaitingCustomer();
    _panel->ShowSession();
    BindWaitingCustomer(waiting);
}

// Repeated calls do nothing more. The wait for the entry drop is cancelled even when the mode was
// never entered.
void CashierModeController::ExitCheckout() {
    _waitingForEntryDrop = false;
    if (!_inCheckout) {
        return;
    }
    // Cleared before the panel and stage are called, so a nested exit from either returns at once.
    _inCheckout = false;
    if (_intents != nullptr && !_leaseId.empty()) {
        // Has to go out before _leaseId is cleared below. Whether it was sent is not checked; the
        // local state is reset either way.
        SendLease(CheckoutLeaseAction::Release, _leaseId);
    }
    _leaseId.clear();
    _paymentRequestId.clear();
    _openPaymentRequestId.clear();
    _scanRequests.clear();
    _acceptedScans.clear();
    _paymentOpen = false;
    _hasLease = false;
    _stage.SetCashButtonsEnabled(false);
    _stage.SetDrawerOpen(false);
    _panel->HideSession();
    _stage.Leave();
    _checkoutPending = false;
    _customerEntityId.clear();
}

void CashierModeController::ApplyReplicatedDrawer(bool open, bool playFeedback) {
    // Compares with the stored state, so it must precede the assignment below. The sound waits for
    // the next tick: opening and closing again before it stays silent, and repeated "open" updates
    // sound once.
    if (open && playFeedback && !_replicatedDrawerOpen) {
        _drawerSoundPending = true;
    }
    if (!open || !playFeedback) {
        _drawerSoundPending = false;
    }
    _replicatedDrawerOpen = open;
    _stage.SetDrawerOpen(open);
}

void CashierModeController::HandleCashButton(double yuan) {
    // Clicks outside the mode are ignored, as no session is there to take the cash.
    if (_inCheckout) {
        _panel->AddCash(yuan);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
