/*
 * Plays a store session by script, taking one process from its connection through the first
 * business day into the preparation of day 2. Each tick runs the host's or the guest's connection
 * step, then waits until gameplay has started and the client is ready, and only then reports and
 * acts for the roles the process was given. The role steps read replicated state, send a command
 * and wait for the state to show its effect, with timers spacing the repeats. Finish ends the run
 * once day 2 is in preparation, the host's checkpoint is stored and the applied revision has stood
 * still.
 */
#include "store_session_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "features/checkout/shared/checkout_payment_rules.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/player/replication/player_pose_wire_contract.hpp"
#include "local_session_monitor.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Features::Customers::Shared::CheckoutLeaseAction;
using Features::Customers::Shared::CheckoutPaymentDto;
using Features::Customers::Shared::CheckoutPaymentMethod;
using Features::Customers::Shared::CheckoutPaymentRules;
using Features::Customers::Shared::CheckoutStationWireContract;
using Features::Customers::Shared::CustomerCheckoutStage;
using Features::StoreDay::Shared::StoreDayPhase;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Multiplayer::NetworkSessionState;

// How long the host waits for missing guests before it starts gameplay without them.
constexpr double GameplayStartGraceSeconds = 5.0;
// This id and the next are compared with a rejected command's CommandTypeId in OnTick, to clear
// _scanned or _opened so that the step is sent again.
constexpr std::uint16_t ScanCommand = 234;
constexpr std::uint16_t OpenCommand = 230;
// Measured from the last lease command of whatever kind, not from the last renewal alone.
constexpr double LeaseRenewSeconds = 5.0;
// Spaces the repeats of a command whose effect the replica does not show yet; without it the steps
// would send on every tick.
constexpr double RetrySeconds = 2.0;
// How long the applied revision must stand still before Finish ends the run.
constexpr double SettleSeconds = 1.0;

void Say(const std::string& line) {
    std::printf("[Session] %s\n", line.c_str());
    std::fflush(stdout);
}

// Works in whole cents and takes the sign apart first, so that a small negative amount keeps it:
// -5 gives -0.05 and 123456 gives 1234.56.
std::string Money(std::int64_t cents) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    return text;
}

// The switch has no default, so a compiler can warn of a phase without a name; the return after it
// covers values outside the enum.
const char* PhaseName(StoreDayPhase phase) {
    switch (phase) {
        case StoreDayPhase::Preparation:
            return "Preparation";
        case StoreDayPhase::Open:
            return "Open";
        case StoreDayPhase::Closing:
            return "Closing";
        case StoreDayPhase::Completed:
            return "Completed";
    }
    return "Unknown";
}

// Words for the log only; a value outside the three cases reads as none.
const char* MethodName(CheckoutPaymentMethod method) {
    switch (method) {
        case CheckoutPaymentMethod::Card:
            return "card";
        case CheckoutPaymentMethod::Cash:
            return "cash";
        case CheckoutPaymentMethod::WeChat:
            return "phone";
    }
    return "none";
}

// The customer's own method, settled exactly (cash: the customer hands over the next 10.00, the smallest change back).
CheckoutPaymentDto PaymentFor(CheckoutPaymentMethod method, std::int32_t billCents) {
    CheckoutPaymentDto payment;
    payment.Method = method;
    payment.BillCents = billCents;
    // Only the chosen method's own fields are filled: a card enters the bill itself, cash takes
    // both sums from the shared payment rules, and the phone method carries just the bill.
    if (method == CheckoutPaymentMethod::Card) {
        payment.EnteredCents = billCents;
    } else if (method == CheckoutPaymentMethod::Cash) {
        payment.GivenCents = CheckoutPaymentRules::CashGivenCents(billCents);
        payment.ChangeCents = CheckoutPaymentRules::MinimumCashChangeCents(billCents);
    }
    return payment;
}

}  // namespace

// The composition is not passed in here, and OnTick does nothing until _composition is set. The
// finished callback may be empty; Finish tests it before the call.
StoreSessionDriver::StoreSessionDriver(
    LocalSessionArguments arguments,
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport, StoreSessionDevice& device,
    std::function<void()> finished)
    : RuntimeModuleBase("development.local-store-driver", RuntimePhaseMask::Diagnostics, {"runtime.multiplayer-router"}),
      _arguments(std::move(arguments)),
      _transport(std::move(transport)),
      _device(device),
      _finished(std::move(finished)) {}

// Builds the closing line from the replicas as they stand, so they must exist, but the run need
// not have finished. Here ready tells whether Finish completed the run (_done), not whether the
// session is connected. Without a settlement its three figures read 0, and the checkpoint field
// appears on the host alone.
std::string StoreSessionDriver::FinalLine() const {
    const auto day = _device.Store->Replica()->Capture();
    const auto economy = _device.Economy->Replica()->Capture();
    const auto sales = _device.Store->CustomerReplica()->CaptureSales();
    std::string prices;
    for (const auto& price : economy.Prices) {
        // A revision of 0 marks a price nobody has set, so only set prices are listed, such as
        // a:250,b:399, or a dash when there are none.
        if (price.Revision > 0) {
            prices += (prices.empty() ? "" : ",") + price.ProductId + ":" + std::to_string(price.UnitPriceCents);
        }
    }
    const auto& settlement = day.LastSettlement;
    return "[Session] final " + _arguments.PlayerId + " ready=" + (_done ? "yes" : "no") +
           " day=" + std::to_string(day.DayNumber) + " phase=" + PhaseName(day.Phase) +
           " entered=" + std::to_string(settlement ? settlement->EnteredCustomers : 0) +
           " paid=" + std::to_string(settlement ? settlement->PaidCustomers : 0) +
           " revenue=" + std::to_string(settlement ? settlement->RevenueCents : 0) +
           " sales=" + std::to_string(sales.Transactions) + "/" + std::to_string(sales.GrossRevenueCents) +
           " money=" + std::to_string(economy.Balances.empty() ? 0 : economy.Balances.front().Amount) +
           " prices=" + (prices.empty() ? "-" : prices) + (_composition && _composition->IsHost()
                                                              ? std::string(" checkpoint=") + (_checkpointSaved ? "yes" : "no")
                                                              : std::string());
}

// A Ready router session is not enough: the store's client must exist and be ready too, because
// the role steps call it without a null test once _playing is set.
bool StoreSessionDriver::IsClientReady() const {
    return _composition->Router()->SessionState() == NetworkSessionState::Ready &&
           _device.Store->Client() != nullptr && _device.Store->Client()->IsReady();
}

void StoreSessionDriver::OnTick(RuntimePhase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (_composition == nullptr || _done) {
        return;
    }
    const double now = context.ElapsedSeconds();
    _now = now;
    auto& router = *_composition->Router();
    // Latched on the first Ready and not cleared by a later disconnect. _readyAt starts the grace
    // period that StartGameplay measures.
    if (!_ready && router.SessionState() == NetworkSessionState::Ready) {
        _ready = true;
        _readyAt = now;
        Say(_arguments.PlayerId + " Ready");
    }
    if (_composition->IsHost()) {
        StartGameplay(now);
    } else {
        Join(now);
    }
    if (!_playing) {
        // This gate is passed once. Nothing here clears _playing again, so a reconnect neither
        // repeats the setup below nor subscribes a second time.
        if (!router.ClientGameplayStarted() || !IsClientReady()) {
            return;
        }
        // The sessions learn the local player id once the handshake has given it.
        _device.Inventory->RefreshLocalPlayerId(router.LocalPlayerId());
        _device.Economy->RefreshLocalPlayerId(router.LocalPlayerId());
        _device.Store->RefreshLocalPlayerId(router.LocalPlayerId());
        _playing = true;
        // The scan and opening steps mark their work when the command is sent, so a rejection has
        // to take the mark back or the step would not be repeated.
        _rejections = _device.Store->Client()->ReliableCommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& notification) {
                if (notification.Completion != Client::Commands::ClientCommandCompletion::Rejected) {
                    return;
                }
                Say(_arguments.PlayerId + " command " + std::to_string(notification.Command.CommandTypeId) +
                    " rejected: " + notification.Result.Reason);
                // A price or the opening refused (no management right yet) is tried again.
                if (notification.Command.CommandTypeId == ScanCommand) {
                    // The whole set is dropped, not just the refused item; Serve then sends again
                    // those items the replica still shows as unscanned.
                    _scanned.clear();
                } else if (notification.Command.CommandTypeId == OpenCommand) {
                    // Open tries again once _nextOpenAt has passed and its other conditions still
                    // hold.
                    _opened = false;
                }
            });
        Say(_arguments.PlayerId + " playing in " + router.GameplaySceneId() + " as " + router.LocalPlayerId());
    }
    // The reports come before the roles, so the log shows a phase change ahead of the commands it
    // leads to.
    ReportDay();
    ReportCustomers();
    if (Has("pricer")) {
        Price();
    }
    if (Has("opener")) {
        Open();
    }
    if (Has("cashier")) {
        Serve(now);
    }
    if (Has("voter")) {
        Vote(now);
    }
    Finish(now);
}

// Runs on every host tick, also after gameplay has started, so a guest that becomes ready late is
// still announced and given its right. Only the last part, the start itself, is skipped from then
// on.
void StoreSessionDriver::StartGameplay(double now) {
    if (!_portReported && _transport->IsListening()) {
        _portReported = true;
        Say("host listening on port " + std::to_string(_transport->BoundPort()));
    }
    auto& peers = _composition->Server()->Peers();
    for (const auto* peer : peers.Snapshot()) {
        // The insert stands last, so an id is recorded only when the peer is a ready guest, and
        // its result lets the line print once for each id.
        if (peer->PlayerId != HostPlayerId && peers.IsReady(peer->PlayerId, peer->ClientInstanceId) &&
            _readyPeers.insert(peer->PlayerId).second) {
            Say("host: peer " + peer->PlayerId + " Ready");
        }
    }
    auto& router = *_composition->Router();
    // Every guest gets the selling right, which carries the store's management right (prices, opening).
    if (router.ClientGameplayStarted() && _playing) {
        for (const auto& peer : _readyPeers) {
            if (_granted.contains(peer)) {
                continue;
            }
            const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
                Features::RoomPlayers::Shared::RoomPlayerRequest{peer, true, false});
            // A peer enters _granted only when the submission succeeds; otherwise the next tick
            // tries again.
            if (_composition->Client()->TrySubmitIntent(
                    Client::Entry::ClientIntent{Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload})) {
                _granted.insert(peer);
                Say("host: " + peer + " may manage the store");
            }
        }
    }
    // No start while gameplay runs or the router already has a StartId. The host must also be
    // ready on both sides: in its own session (_ready) and in the server's peer list under this
    // client instance.
    if (router.ClientGameplayStarted() || !router.StartId().empty() || !_ready ||
        !peers.IsReady(HostPlayerId, _composition->Client()->ClientInstanceId())) {
        return;
    }
    // _readyPeers leaves out the host. With GuestCount 2 and one guest ready, the start is tried 5
    // s after _readyAt; with both ready it is tried at once, and a GuestCount of 0 is met from the
    // beginning.
    const bool allGuests = static_cast<std::int32_t>(_readyPeers.size()) >= _arguments.GuestCount;
    if (!allGuests && now - _readyAt < GameplayStartGraceSeconds) {
        return;
    }
    std::string reason;
    if (!router.TryStartGameplay(GameplaySceneId, reason)) {
        Say("host: gameplay start refused: " + reason);
        // Restarts the grace period, which delays the next attempt only while guests are missing.
        _readyAt = now;
    }
}

// Begins the handshake on the first connection and again whenever the session has dropped while
// the transport is connected. A negative _joinedAt lets the first one through; later ones keep
// more than 1 s apart, which gives the handshake under way time to change the session state.
void StoreSessionDriver::Join(double now) {
    auto& router = *_composition->Router();
    const auto state = router.SessionState();
    const bool needsHandshake =
        !_joined || state == NetworkSessionState::Reconnecting || state == NetworkSessionState::Disconnected;
    if (_transport->IsConnected() && needsHandshake && (_joinedAt < 0.0 || now - _joinedAt > 1.0)) {
        Say(_arguments.PlayerId + (_joined ? " connected again, new handshake" : " connected, handshake begun"));
        router.BeginGuestHandshake(HostPlayerId, "", 0);
        _joined = true;
        _joinedAt = now;
    }
}

void StoreSessionDriver::ReportDay() {
    const auto day = _device.Store->Replica()->Capture();
    // Phase and day are compared with the last reported pair, so a tick without a change prints
    // nothing.
    if (day.DayNumber != _reportedDay || static_cast<std::int32_t>(day.Phase) != _reportedPhase) {
        _reportedDay = day.DayNumber;
        _reportedPhase = static_cast<std::int32_t>(day.Phase);
        Say(_arguments.PlayerId + " day " + std::to_string(day.DayNumber) + " " + PhaseName(day.Phase));
        // Preparation begins a new round, so the summary and the vote count are armed again;
        // otherwise a later day's summary would not print.
        if (day.Phase == StoreDayPhase::Preparation) {
            _summaryReported = false;
            _reportedVotes = 0;
        }
    }
    // Tested on every tick and not just on the phase change, so a settlement that shows up after
    // the phase is still reported, once.
    if (day.Phase == StoreDayPhase::Completed && day.LastSettlement && !_summaryReported) {
        _summaryReported = true;
        const auto& s = *day.LastSettlement;
        const auto sales = _device.Store->CustomerReplica()->CaptureSales();
        Say(_arguments.PlayerId + " day " + std::to_string(s.DayNumber) + " summary: customers entered " +
            std::to_string(s.EnteredCustomers) + ", paid " + std::to_string(s.PaidCustomers) + "; revenue " +
            Money(s.RevenueCents) + ", sold cost " + Money(s.SoldCostCents) + ", change loss " +
            Money(s.ChangeLossCents) + ", rent " + Money(s.RentCents) + ", electricity " + Money(s.ElectricityCents) +
            ", wages " + Money(s.WagesCents) + "; operating profit " + Money(s.OperatingProfitCents()) +
            "; balance " + Money(s.ClosingBalanceCents) + "; sales summary " + std::to_string(sales.Transactions) +
            " checkouts, " + std::to_string(sales.Units) + " units, " + Money(sales.GrossRevenueCents) + ", " +
            std::to_string(sales.ForcedExitCustomers) + " sent out unpaid");
    }
    // Prints whenever the number of votes changes, for example 1/2 and then 2/2 with two voters.
    if (day.Phase == StoreDayPhase::Completed && day.NextDayVotes.size() != _reportedVotes) {
        _reportedVotes = day.NextDayVotes.size();
        std::string votes;
        for (const auto& vote : day.NextDayVotes) {
            votes += (votes.empty() ? "" : ", ") + vote;
        }
        Say(_arguments.PlayerId + " next-day votes " + std::to_string(day.NextDayVotes.size()) + "/" +
            std::to_string(day.NextDayVoters.size()) + ": " + votes);
    }
}

void StoreSessionDriver::ReportCustomers() {
    // The host tells who comes in; the cashier's process tells who pays.
    if (_composition->IsHost()) {
        for (const auto& customer : _device.Store->CustomerReplica()->Capture().ActiveCustomers) {
            // A customer stays in the snapshot for many ticks; the set lets each id be announced
            // once.
            if (_seenCustomers.insert(customer.EntityId).second) {
                Say("host: customer " + customer.EntityId + " entered");
            }
        }
    }
    const auto sales = _device.Store->CustomerReplica()->CaptureSales();
    if (sales.Transactions != _reportedTransactions) {
        _reportedTransactions = sales.Transactions;
        // Each process remembers the new count above, but only the cashier's and the host's print
        // it.
        if (Has("cashier") || _composition->IsHost()) {
            Say(_arguments.PlayerId + " sales: " + std::to_string(sales.Transactions) + " paid, " +
                Money(sales.GrossRevenueCents) + " taken");
        }
    }
}

void StoreSessionDriver::Price() {
    // Before the first opening, every shelved product whose price was not set yet, again every 2 s until the
    // prices come back (the host grants the management right a moment after gameplay starts).
    const auto day = _device.Store->Replica()->Capture();
    if (_priced || _now < _nextPriceAt || day.DayNumber > 0 || day.Phase != StoreDayPhase::Preparation) {
        return;
    }
    _nextPriceAt = _now + RetrySeconds;
    const auto economy = _device.Economy->Replica()->Capture();
    // A set, because one product may lie on several lanes and needs a single command.
    std::set<std::string> products;
    for (const auto& shelf : _device.Inventory->InitialWorld().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            const auto price = std::find_if(economy.Prices.begin(), economy.Prices.end(),
                                            [&](const auto& candidate) { return candidate.ProductId == lane.ProductId; });
            if (!lane.ProductId.empty() && (price == economy.Prices.end() || price->Revision == 0)) {
                products.insert(lane.ProductId);
            }
        }
    }
    // Done only when the replica leaves nothing to price. Having sent the commands does not count,
    // so a refused price comes up again in the next round.
    _priced = products.empty();
    for (const auto& productId : products) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        // The lookup must come first, since the market price is read from the product it finds. A
        // failure skips this product and the others are still sent.
        if (!_device.Store->Products()->TryGet(productId, product) ||
            !_device.Economy->Client()->TrySetProductPrice(Crypto::NewRandomHexId128(), productId,
                                                           product->MarketPriceCents())) {
            Say(_arguments.PlayerId + " pricer: the price of " + productId + " was not sent");
            continue;
        }
        Say(_arguments.PlayerId + " pricer: " + productId + " at " + Money(product->MarketPriceCents()));
    }
}

void StoreSessionDriver::Open() {
    const auto day = _device.Store->Replica()->Capture();
    // Day 0 or 1 in Preparation is the only time to open, so day 2 stays in preparation, which is
    // the state Finish waits for.
    if (_opened || _now < _nextOpenAt || day.DayNumber > 1 || day.Phase != StoreDayPhase::Preparation) {
        return;
    }
    // After the pricer's prices have come back (a price set this day has a revision above 0).
    if (Has("pricer")) {
        const auto economy = _device.Economy->Replica()->Capture();
        for (const auto& shelf : _device.Inventory->InitialWorld().Shelves) {
            for (const auto& lane : shelf.Lanes) {
                const auto price = std::find_if(economy.Prices.begin(), economy.Prices.end(),
                                                [&](const auto& candidate) { return candidate.ProductId == lane.ProductId; });
                if (!lane.ProductId.empty() && (price == economy.Prices.end() || price->Revision == 0)) {
                    // One unpriced lane is enough to hold the opening back. _nextOpenAt is not
                    // moved, so the prices are looked at again on the next tick.
                    return;
                }
            }
        }
    }
    // Set before the attempt, so a send that fails waits 2 s as well.
    _nextOpenAt = _now + RetrySeconds;
    if (_device.Store->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128())) {
        _opened = true;
        Say(_arguments.PlayerId + " opener: opening the first day");
    } else if (!_openRefusedReported) {
        _openRefusedReported = true;
        Say(_arguments.PlayerId + " opener: the opening was not sent");
    }
}

// Works as a chain of early returns: hold the counter's lease, find the customer at the head, scan
// the items, open the payment, check out. A tick goes no further than the replicated state allows,
// and the next step waits until the replica shows the result of the last.
void StoreSessionDriver::Serve(double now) {
    const auto phase = _device.Store->Replica()->Capture().Phase;
    const std::string station(CheckoutStationWireContract::DefaultStationId);
    auto* client = _device.Store->Client();
    const std::string self = _composition->Router()->LocalPlayerId();
    // Ownership is read from the replica and not assumed from a sent Acquire, so losing the
    // counter is noticed too.
    const bool owner = _device.Store->CheckoutReplica()->Capture(station).OwnerPlayerId == self;
    if (owner != _leaseHeld) {
        _leaseHeld = owner;
        Say(_arguments.PlayerId + " cashier: " + (owner ? "at the counter" : "left the counter"));
    }
    // The cashier stands at the counter's first queue point (the host checks the player pose there).
    if (now >= _nextPoseAt) {
        // At most four poses a second. This stands before the phase and lease returns, so the pose
        // is already being sent when the cashier asks for the counter.
        _nextPoseAt = now + 0.25;
        Networking::Protocol::EphemeralMessage pose;
        pose.EntityId = self;
        pose.Sequence = ++_poseSequence;
        pose.StateTypeId = Features::Player::Replication::PlayerPoseWireContract::StateTypeId;
        pose.StateSchemaVersion = Features::Player::Replication::PlayerPoseWireContract::SchemaVersion;
        // The point is written out here, so moving the counter's first queue point means changing
        // it as well.
        pose.Payload = "{\"x\":0,\"y\":0,\"z\":3}";
        _composition->Router()->TrySetLatestClientEphemeral(pose);
    }
    // Closing is not in this test: customers still in the queue after the doors close can pay
    // before the counter is given back.
    if (phase == StoreDayPhase::Preparation || phase == StoreDayPhase::Completed) {
        // Repeated every 2 s or so until the replica shows another owner or none.
        if (_leaseHeld && now - _leaseSentAt > RetrySeconds) {
            client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Release, station);
            _leaseSentAt = now;
        }
        return;
    }
    if (!_leaseHeld) {
        if (now - _leaseSentAt > RetrySeconds) {
            // Each attempt to acquire gets a new lease id. It is kept because the renewals, the
            // release and the scan and payment commands all have to carry it.
            _leaseId = Crypto::NewRandomHexId128();
            client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Acquire, station);
            _leaseSentAt = now;
        }
        return;
    }
    // An Acquire starts this clock too, so the first renewal follows more than 5 s after it.
    if (now - _leaseSentAt > LeaseRenewSeconds) {
        client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Renew, station);
        _leaseSentAt = now;
    }

    // The customer at the head of the queue, once they have begun placing their basket.
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
    _device.Store->CustomerReplica()->CopyStationCustomers(station, &waiting);
    // The stage tests rely on the order of the enum's values: the customer must be past Queued and
    // short of Completed. A total of 0 also rules a customer out.
    const auto head = std::find_if(waiting.begin(), waiting.end(), [&](const auto& state) {
        return state.CheckoutStationId == station && state.QueueIndex == 0 && state.TotalPriceCents > 0 &&
               state.CheckoutStage > CustomerCheckoutStage::Queued && state.CheckoutStage < CustomerCheckoutStage::Completed;
    });
    if (head == waiting.end()) {
        return;
    }
    // A new head customer starts with clean marks. The time of -100 lies far enough back that the
    // first payment command need not wait: even at 0 s the difference is 100, above the 2 s limit.
    if (head->EntityId != _serving) {
        _serving = head->EntityId;
        _scanned.clear();
        _paymentOpenSentAt = -100.0;
        _checkoutSentAt = -100.0;
        Say(_arguments.PlayerId + " cashier: serving " + _serving + " (" + std::to_string(head->Items.size()) +
            " items, " + Money(head->TotalPriceCents) + ")");
    }
    if (head->CheckoutStage == CustomerCheckoutStage::Placing) {
        if (now < _nextScanAt) {
            return;
        }
        // Looks over the basket at most five times a second while the customer is placing it.
        _nextScanAt = now + 0.2;
        for (const auto& item : head->Items) {
            // An item can be scanned once the customer has put it on a counter slot.
            if (!item.Scanned && item.SlotIndex >= 0 && _scanned.insert(item.ItemId).second) {
                // Sent once for each item, because the insert succeeds only the first time. Items
                // without a slot stay out of _scanned and are picked up by a later look.
                client->TryScanCheckoutItem(Crypto::NewRandomHexId128(), _serving, _leaseId, item.ItemId);
            }
        }
        return;
    }
    // Other stages get no command; the cashier waits for the replica to move on.
    if (head->CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
        return;
    }
    // Card and cash need the payment opened first, asked for until the replica shows PaymentOpen.
    // The phone method goes straight on to the checkout.
    if (head->PaymentMethod != CheckoutPaymentMethod::WeChat && !head->PaymentOpen) {
        if (now - _paymentOpenSentAt > RetrySeconds) {
            client->TryPaymentInteraction(Crypto::NewRandomHexId128(), _serving, _leaseId, true);
            _paymentOpenSentAt = now;
        }
        return;
    }
    // Sent again every 2 s or so while the customer still awaits payment, with the bill taken
    // afresh from the replica.
    if (now - _checkoutSentAt > RetrySeconds) {
        client->TryCheckoutCustomer(Crypto::NewRandomHexId128(), _serving, _leaseId,
                                    PaymentFor(head->PaymentMethod, head->TotalPriceCents));
        _checkoutSentAt = now;
        Say(_arguments.PlayerId + " cashier: " + _serving + " pays " + Money(head->TotalPriceCents) + " by " +
            MethodName(head->PaymentMethod));
    }
}

void StoreSessionDriver::Vote(double now) {
    const auto day = _device.Store->Replica()->Capture();
    if (day.Phase != StoreDayPhase::Completed) {
        // Cleared in every other phase, so the voter votes again when the next day completes.
        _voted = false;
        return;
    }
    if (_voted || now < _nextVoteAt) {
        return;
    }
    // Moved before the attempt, so a vote that could not be sent is tried again 2 s later instead
    // of on the next tick.
    _nextVoteAt = now + RetrySeconds;
    if (_device.Store->Client()->TryPrepareNextDay(Crypto::NewRandomHexId128())) {
        _voted = true;
        Say(_arguments.PlayerId + " voter: votes for day " + std::to_string(day.DayNumber + 1));
    }
}

// Passes its conditions in order: day 2 or later in preparation, the host's checkpoint stored, the
// revision steady, the guests gone. Each one not met returns and is looked at again on the next
// tick.
void StoreSessionDriver::Finish(double now) {
    const auto day = _device.Store->Replica()->Capture();
    const bool nextDay = day.DayNumber >= 2 && day.Phase == StoreDayPhase::Preparation;
    if (!nextDay) {
        _settledSince = -1.0;
        return;
    }
    // This block returns until the checkpoint is saved, so the settling time below starts only
    // afterwards. Guests, and a host without a checkpoint service, skip it.
    if (_composition->IsHost() && _device.Checkpoint && !_checkpointSaved) {
        if (!_checkpointRequested) {
            _checkpointRequested = true;
            _device.Checkpoint->RequestCheckpoint();
            Say("host: checkpoint requested");
        } else if (now >= _nextCheckpointPollAt) {
            // The repository is read at most twice a second while the save is under way.
            _nextCheckpointPollAt = now + 0.5;
            const auto loaded = _device.Repository->Load(_device.SlotId);
            // A successful load is not enough; a document with a revision above 0 is taken as the
            // sign that the checkpoint was stored.
            if (loaded.Success && loaded.Document && loaded.Document->Revision > 0) {
                _checkpointSaved = true;
                Say("host: checkpoint saved, slot " + _device.SlotId + " revision " +
                    std::to_string(loaded.Document->Revision));
            } else if (_device.Checkpoint->LastFailure()) {
                Say("host: checkpoint failed");
                // Lets the next tick request the checkpoint again.
                _checkpointRequested = false;
            }
        }
        return;
    }
    const std::int64_t revision = _composition->Client()->Replication().AppliedRevision();
    // Every newly applied revision restarts the clock. With changes at 100.0 s and 100.6 s, the
    // run can end at 101.6 s at the earliest.
    if (_settledSince < 0.0 || revision != _finishRevision) {
        _settledSince = now;
        _finishRevision = revision;
        return;
    }
    // The host waits for its guests to have seen day 2 and leave first.
    const bool guestsGone = !_composition->IsHost() || _composition->Server()->Peers().Snapshot().size() <= 1;
    // The peer list counts the host itself, so a size of 1 or less means no guest is left. A guest
    // that stays holds the host up until the revision has been steady for 10 s.
    if (now - _settledSince >= SettleSeconds && (guestsGone || now - _settledSince >= 10.0)) {
        // Set before the callback, so further ticks do nothing whatever _finished does, and a
        // FinalLine built from there reads ready=yes.
        _done = true;
        Say(_arguments.PlayerId + " done: day " + std::to_string(day.DayNumber) + " in preparation");
        if (_finished) {
            _finished();
        }
    }
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
