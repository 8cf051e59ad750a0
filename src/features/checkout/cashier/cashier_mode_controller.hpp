#pragma once

// The cashier mode of one checkout station, without the engine: taking over
// the counter (after putting a held item down), the operator lease (acquire,
// renew every 5 s, give up after 15 s, release on leaving or when granted too
// late), scanning the front customer's products one intent per item, opening
// the payment, settling it through the payment panel, and leaving. Every
// change is asked of the host as an intent (233 lease, 234 scan, 235 payment
// interaction, 232 payment); the controller only reads the replicas and the
// command results and never changes shared state itself.
//
// The client's command results also carry other cashiers' intents (this
// device's player actions or the scripted cashier): a late grant is released
// only for an acquisition this mode sent itself. Only one payment and one
// opening are in flight at a time; scans overlap, one per item. A lost lease,
// a missing view, UI root or client, or an unusable station ends the mode; a
// rejected phone payment (or one that could not be sent) lets the phone be
// clicked again.
//
// The scene-bound component (CheckoutStationTestController) owns one, feeds
// it the replicas' and the client's events and the frame tick, and carries
// out its stage requests. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "core/foundation/event.hpp"
#include "features/checkout/cashier/cashier_mode_ports.hpp"
#include "features/checkout/cashier/checkout_payment_panel.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CashierModeController {
public:
    using IdSource = std::function<std::string()>;
    using CustomerState = Shared::CustomerEntityStateDto;

    static constexpr double RenewSeconds = 5.0;
    static constexpr double LeaseWaitSeconds = 15.0;
    static constexpr double EntryDropWaitSeconds = 15.0;
    static constexpr double PendingNoticeSeconds = 15.0;

    // `ids` makes the fresh request and lease ids (32 lower-case hexadecimal digits); none: random ones.
    CashierModeController(ICashierStage& stage, CheckoutPaymentPanel& panel, IdSource ids = {});
    CashierModeController(const CashierModeController&) = delete;
    CashierModeController& operator=(const CashierModeController&) = delete;
    ~CashierModeController();

    // Binding. Configure leaves cashier mode, takes the panel (none: keeps the current one), puts it into its
    // customer-driven flow, initialises it and follows its events; it closes the drawer and disables the cash
    // buttons.
    void Configure(CheckoutPaymentPanel* panel = nullptr);
    bool IsConfigured() const noexcept { return _configured; }
    // Leaves cashier mode, stops following the panel and uses `fallback` until the next Configure.
    void Unconfigure(CheckoutPaymentPanel& fallback);
    // Each may be null. Leaves cashier mode first.
    void BindRuntime(ICashierIntents* intents, ICashierStations* stations, ICashierCustomers* customers);
    void UnbindRuntime();
    // Null: always operational.
    void BindAvailability(std::function<bool()> isOperational);
    // InvalidOperationError "Cannot change an active checkout station identity." in cashier mode or for a blank id.
    void ConfigureStationId(std::string_view stationId);
    const std::string& StationId() const noexcept { return _stationId; }

    // The session's perks, read when a payment opens.
    std::function<bool()> AutomaticCardAmount;
    std::function<bool()> AutomaticCashChange;

    // The station's interaction.
    std::string ActionText() const;
    // Everything but the scene's own references (view, stand point), which the component checks.
    bool CanInteract() const;
    bool EnterCheckout();
    void ExitCheckout();

    // The counter's calls.
    bool CanScanItem(std::string_view customerId, std::int32_t itemId) const;
    bool TryScanItem(std::string_view customerId, std::int32_t itemId);
    bool CanOpenCustomerPayment(std::string_view customerId) const;
    bool TryOpenCustomerPayment(std::string_view customerId);
    // Stores the replicated drawer; a drawer sound becomes due when `playFeedback` opens a closed drawer.
    void ApplyReplicatedDrawer(bool open, bool playFeedback);

    // Events to follow.
    void HandlePresentationTick(float deltaSeconds);
    void HandleStationChanged();
    void HandleCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void HandleCustomerChanged(const Shared::CustomerEntityCommitDto& commit);
    void HandleCustomerSnapshot();
    // A cash button was clicked.
    void HandleCashButton(double yuan);

    // State.
    bool IsInCheckout() const noexcept { return _inCheckout; }
    bool IsWaitingForEntryDrop() const noexcept { return _waitingForEntryDrop; }
    bool HasLease() const noexcept { return _hasLease; }
    bool EntryFailed() const noexcept { return _entryFailed; }
    bool PaymentOpen() const noexcept { return _paymentOpen; }
    bool CheckoutPending() const noexcept { return _checkoutPending; }
    bool ReplicatedDrawerOpen() const noexcept { return _replicatedDrawerOpen; }
    const std::string& LeaseId() const noexcept { return _leaseId; }
    const std::string& CurrentCustomerId() const noexcept { return _customerEntityId; }
    std::size_t ScansInFlight() const noexcept { return _scanRequests.size(); }
    bool IsRuntimeReady() const;
    bool IsOperational() const;

    // The status line for a customer (none: waiting for the next one).
    static std::string CustomerProgress(const CustomerState* state);

private:
    void SubscribePanel();
    bool SendLease(Shared::CheckoutLeaseAction action, std::string_view leaseId);
    void ArriveWithLease();
    void RefreshCustomer();
    std::optional<CustomerState> NextWaitingCustomer() const;
    std::optional<CustomerState> FindAtStation(std::string_view customerId) const;
    void UpdateWaitingCustomer(const std::optional<CustomerState>& waiting);
    void BindWaitingCustomer(const std::optional<CustomerState>& waiting);
    void ShowProgress(const CustomerState* state);
    void ReconcileScanLocks(const CustomerState& state);
    void OpenPaymentView(const CustomerState& state);
    void ClearPerCustomer();
    void TickEntryDrop();

    void OnCardModeOpened();
    void OnCashModeOpened();
    void OnPaymentClosed();
    void OnPaymentConfirmed(const Shared::CheckoutPaymentDto& payment);

    void OnPaymentResult(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void OnLeaseResult(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void OnScanResult(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void OnOpenResult(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    // A drop of this client refused while the entry waits for the hand to empty: the wait ends with the tip.
    void OnEntryDropResult(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);

    std::string NewId() const;

    ICashierStage& _stage;
    CheckoutPaymentPanel* _panel;
    IdSource _ids;
    std::vector<Foundation::Subscription> _panelSubscriptions;

    ICashierIntents* _intents = nullptr;
    ICashierStations* _stations = nullptr;
    ICashierCustomers* _customers = nullptr;
    std::function<bool()> _isOperational;

    std::string _stationId;
    bool _configured = false;
    bool _inCheckout = false;
    bool _waitingForEntryDrop = false;
    double _entryDropStarted = 0.0;
    bool _checkoutPending = false;
    std::string _customerEntityId;
    std::string _leaseId;
    std::string _paymentRequestId;
    bool _hasLease = false;
    bool _entryFailed = false;
    double _leaseElapsed = 0.0;
    double _pendingElapsed = 0.0;
    bool _paymentOpen = false;
    std::string _openPaymentRequestId;
    std::map<std::string, std::int32_t> _scanRequests;
    std::set<std::string> _acquireRequests;  // lease acquisitions sent, their results still to come
    std::set<std::int32_t> _acceptedScans;
    bool _replicatedDrawerOpen = false;
    bool _drawerSoundPending = false;
    mutable std::vector<CustomerState> _waitingCustomers;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
