#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_day/wiring/customers/customer_motion_wiring.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "core/server/replication/authority_peer_registry.hpp"
#include "features/social/shared/room_player_rules.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {


using Features::StoreDay::Shared::StoreDayPhase;
using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Multiplayer::NetworkSessionState;
using StoreRoom::StoreRoomDevice;
using StoreRoom::StoreRoomGameplaySceneId;
using StoreRoom::StoreRoomHostPlayerId;
using namespace DriverLines;

constexpr double GameplayStartGraceSeconds = 5.0;
constexpr double SettleSeconds = 1.0;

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

// "day=D phase=P sales=N/R money=M prices=... lanes=..." of a checkpoint, in the state lines' format.
std::string CheckpointFields(const StoreDay::StoreCheckpointState& state) {
    std::string prices;
    for (const auto& price : state.Economy.Prices) {
        if (price.Revision > 0) {
            prices += (prices.empty() ? "" : ",") + price.ProductId + ":" + std::to_string(price.UnitPriceCents);
        }
    }
    std::string lanes;
    for (const auto& shelf : state.Inventory.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            lanes += (lanes.empty() ? "" : ",") + shelf.ShelfEntityId + "/" + lane.LaneId + ":" +
                     std::to_string(lane.Quantity);
        }
    }
    const auto& sales = state.Customers.Sales;
    return "day=" + std::to_string(state.Day.DayNumber) + " phase=" + PhaseName(state.Day.PublishedPhase) +
           " sales=" + std::to_string(sales.Transactions) + "/" + std::to_string(sales.GrossRevenueCents) +
           " money=" + std::to_string(state.Economy.Balances.empty() ? 0 : state.Economy.Balances.front().Amount) +
           " prices=" + (prices.empty() ? "-" : prices) + " lanes=" + (lanes.empty() ? "-" : lanes);
}
}  // namespace

StoreBotDriver::StoreBotDriver(
    StoreBotDriverOptions options,
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport, StoreRoomDevice& device,
    std::function<void()> finished)
    : RuntimeModuleBase("development.local-store-driver", RuntimePhaseMask::Diagnostics, {"runtime.multiplayer-router"}),
      _options(std::move(options)),
      _transport(std::move(transport)),
      _device(device),
      _finished(std::move(finished)) {
    if (const auto& checkpoint = _device.Checkpoint()) {
        _saveFailures = checkpoint->SaveFailed().Subscribe([](std::exception_ptr error) {
            std::string reason = "unknown error";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                reason = failure.what();
            } catch (...) {
            }
            Say("host: checkpoint failed: " + reason);
        });
        _checkpointWrites =
            checkpoint->CheckpointWritten().Subscribe([this](const StoreDay::WrittenCheckpoint& written) {
                _written = written;
                // Reported at once (after the restored line), so the line follows the file's replacement closely.
                if (_savedRevision >= 0 && _composition != nullptr && !_done && !_stopReason) {
                    ReportCheckpoints();
                }
            });
    }
}

std::string StoreBotDriver::StateFields() const {
    const auto day = _device.Store()->Replica()->Capture();
    const auto economy = _device.Economy()->Replica()->Capture();
    const auto sales = _device.Store()->CustomerReplica()->CaptureSales();
    std::string prices;
    for (const auto& price : economy.Prices) {
        if (price.Revision > 0) {
            prices += (prices.empty() ? "" : ",") + price.ProductId + ":" + std::to_string(price.UnitPriceCents);
        }
    }
    std::int64_t units = 0;
    std::int64_t startUnits = 0;
    for (const auto& shelf : _device.Inventory()->InitialWorld().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            startUnits += lane.Quantity;
        }
    }
    std::string lanes;
    for (const auto& shelf : _device.Inventory()->Replica()->Capture().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            units += lane.Quantity;
            lanes += (lanes.empty() ? "" : ",") + shelf.ShelfEntityId + "/" + lane.LaneId + ":" + std::to_string(lane.Quantity);
        }
    }
    const auto& settlement = day.LastSettlement;
    return "day=" + std::to_string(day.DayNumber) + " phase=" + PhaseName(day.Phase) +
           " entered=" + std::to_string(settlement ? settlement->EnteredCustomers : 0) +
           " paid=" + std::to_string(settlement ? settlement->PaidCustomers : 0) +
           " revenue=" + std::to_string(settlement ? settlement->RevenueCents : 0) +
           " sales=" + std::to_string(sales.Transactions) + "/" + std::to_string(sales.GrossRevenueCents) +
           " money=" + std::to_string(economy.Balances.empty() ? 0 : economy.Balances.front().Amount) +
           " prices=" + (prices.empty() ? "-" : prices) + " lanes=" + (lanes.empty() ? "-" : lanes) +
           " units=" + std::to_string(units) + "/" + std::to_string(startUnits) + ManagementFields() +
           ConstructionFields();
}

std::string StoreBotDriver::FinalLine() const {
    return "[Session] final " + _options.PlayerId + " ready=" + (_done ? "yes" : "no") + " " + StateFields() +
           (_device.CustomerWalking() != nullptr
                ? " walked=" + std::to_string(_device.CustomerWalking()->Walker()
                                                  ? _device.CustomerWalking()->Walker()->Walking().Counters().Arrivals
                                                  : 0)
                : std::string()) +
           " staffstocked=" + std::to_string(_employeeStockedUnits) +
           " motion=" + std::to_string(_composition && _composition->IsHost()
                                            ? static_cast<std::int64_t>(_device.Store()->CustomerMotion().PublishedSequence())
                                            : _device.Store()->CustomerMotion().PagesReceived()) +
           (_composition && _composition->IsHost()
                ? std::string(" checkpoint=") + (_checkpointSaved ? "yes" : "no") +
                      " restored=" + (_device.Restored() ? std::to_string(_device.Restored()->Revision) : "no")
                : std::string());
}

bool StoreBotDriver::IsClientReady() const {
    return _composition->Router()->SessionState() == NetworkSessionState::Ready &&
           _device.Store()->Client() != nullptr && _device.Store()->Client()->IsReady();
}

void StoreBotDriver::OnTick(RuntimePhase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (_composition == nullptr || _done || _stopReason) {
        return;
    }
    const double now = context.ElapsedSeconds();
    _now = now;
    if (_startedAt < 0.0) {
        _startedAt = now;
    }
    auto& router = *_composition->Router();
    if (!_ready && router.SessionState() == NetworkSessionState::Ready) {
        _ready = true;
        _readyAt = now;
        Say(_options.PlayerId + " Ready");
    }
    if (_composition->IsHost()) {
        StartGameplay(now);
        ReportCheckpoints();
    } else {
        Join(now);
    }
    if (_playing && router.SessionId() != _playedSession) {
        // A new session (a new handshake, the authority's lease ran out): what the bots had on its way went with
        // the old one, and the host may be a restored one that never saw it.
        _playing = false;
        LeaveErrands();
    }
    if (!_playing) {
        // A guest whose connection dropped waits to know whether its session goes on.
        if (!router.ClientGameplayStarted() || !IsClientReady() || _connectionLost) {
            return;
        }
        _playedSession = router.SessionId();
        // The sessions learn the local player id once the handshake has given it.
        _device.Inventory()->RefreshLocalPlayerId(router.LocalPlayerId());
        _device.Economy()->RefreshLocalPlayerId(router.LocalPlayerId());
        _device.Store()->RefreshLocalPlayerId(router.LocalPlayerId());
        _playing = true;
        if (_targetDay < 0) {
            // One day (or Days) from here: a preparation opens its day (a new store's opens day 1), an open day
            // goes on.
            _targetDay = std::max(_device.Store()->Replica()->Capture().DayNumber, 1) + std::max(_options.Days, 1);
        }
        _rejections = _device.Store()->Client()->ReliableCommandCompleted().Subscribe(
            [this](const Client::Entry::ClientCommandResultNotification& notification) {
                if (notification.Completion != Client::Commands::ClientCommandCompletion::Rejected) {
                    return;
                }
                Say(_options.PlayerId + " command " + std::to_string(notification.Command.CommandTypeId) +
                    " rejected: " + notification.Result.Reason);
                // A price, the opening or a vote refused (no management right yet) is tried again.
                if (notification.Command.CommandTypeId == ScanCommand) {
                    _scanned.clear();
                } else if (notification.Command.CommandTypeId == OpenCommand) {
                    _openedDay = -1;
                } else if (notification.Command.CommandTypeId == VoteCommand) {
                    _voted = false;
                }
            });
        Say(_options.PlayerId + " playing in " + router.GameplaySceneId() + " as " + router.LocalPlayerId() +
            " until day " + std::to_string(_targetDay) + "'s preparation from " + StateFields());
    }
    ReportDay();
    {
        const auto* customers = CustomersIfChanged();
        ReportCustomers(customers);
        ReportThieves(customers);
    }
    CountEmployeeStocking();
    ReportSpecialEvent();
    if (!_options.SpecialEvent.empty() && _composition->IsHost()) {
        StartSpecialEvent();
    }
    if (Has("pricer")) {
        Price();
    }
    if (Has("opener")) {
        AnswerPhone(now);
        Open();
    }
    if (Has("cashier")) {
        Serve(now);
    }
    if (Has("orderer")) {
        Order();
    }
    if (Has("restocker")) {
        Restock(now);
    }
    if (Has("builder")) {
        Build();
    }
    if (Has("grower")) {
        Grow(now);
        if (Has("cashier")) {
            StaffBuiltCounter(now);
        }
    }
    if (Has("leaser")) {
        Lease(now);
    }
    ReportLeases();
    if (Has("manager")) {
        Manage(now);
    }
    if (_options.Activities || Has("activities")) {
        WatchActivities();
    }
    if (Has("activities")) {
        PlayActivities(now);
    }
    if (Has("rewards")) {
        PlayRewards(now);
    }
    if (_options.Gifts) {
        PlayGifts();
    }
    if (Has("voter") && ActivitiesLetVote()) {
        Vote(now);
    }
    Finish(now);
}

void StoreBotDriver::StartGameplay(double now) {
    if (_transport && !_portReported && _transport->IsListening()) {
        _portReported = true;
        Say("host listening on port " + std::to_string(_transport->BoundPort()));
    }
    auto& peers = _composition->Server()->Peers();
    // The host's own player: "host" over the localhost transport, the room's id for it over a room.
    const std::string& local = _composition->Router()->LocalPlayerId();
    const std::string_view self = local.empty() ? std::string_view(StoreRoomHostPlayerId) : std::string_view(local);
    peers.ForEachPeer([&](const Server::Replication::AuthorityPeer& peer) {
        if (peer.PlayerId == self || !peers.IsReady(peer.PlayerId, peer.ClientInstanceId)) {
            return;
        }
        const auto [seen, added] = _readyPeers.try_emplace(peer.PlayerId, peer.HandshakeId);
        if (added || seen->second != peer.HandshakeId) {
            seen->second = peer.HandshakeId;
            Say("host: peer " + peer.PlayerId + " Ready");
        }
    });
    auto& router = *_composition->Router();
    if (router.ClientGameplayStarted() && _playing && _options.GrantGuests) {
        GrantGuests();
    }
    if (!_options.StartsGameplay || router.ClientGameplayStarted() || !router.StartId().empty() || !_ready ||
        !peers.IsReady(self, _composition->Client()->ClientInstanceId())) {
        return;
    }
    const bool allGuests = static_cast<std::int32_t>(_readyPeers.size()) >= _options.GuestCount;
    if (!allGuests && now - _readyAt < GameplayStartGraceSeconds) {
        return;
    }
    std::string reason;
    if (!router.TryStartGameplay(StoreRoomGameplaySceneId, reason)) {
        Say("host: gameplay start refused: " + reason);
        _readyAt = now;
    }
}

void StoreBotDriver::GrantGuests() {
    // The selling right carries the store's management right (prices, opening). A guest back under a new join
    // (its process restarted, or a new handshake after it lost the session) gets it again, as the room's host
    // player would give it: where identities are not verified the room withdraws a departed seller's right, so
    // nobody inherits it under a departed seller's id.
    // The right follows the join the guest was seen Ready in while that is still its join, whatever its sync is
    // doing now: a guest Ready before the host's own player plays may be taking a new snapshot within the same join
    // by then (a recovered commit stream), and would otherwise never be granted.
    auto& peers = _composition->Server()->Peers();
    for (const auto& [playerId, join] : _readyPeers) {
        const Server::Replication::AuthorityPeer* peer = nullptr;
        if (!peers.TryGet(playerId, peer) || peer == nullptr || peer->HandshakeId != join) {
            continue;  // gone, or back in a join not Ready yet
        }
        const auto granted = _granted.find(playerId);
        if (granted != _granted.end() && granted->second == join) {
            continue;
        }
        const auto payload = Networking::Protocol::Mapping::RecordJson::Write(
            Features::RoomPlayers::Shared::RoomPlayerRequest{playerId, true, false});
        if (_composition->Client()->TrySubmitIntent(
                Client::Entry::ClientIntent{Features::RoomPlayers::Shared::RoomPlayerRules::Command, 1, payload})) {
            Say("host: " + playerId + " may manage the store" +
                (granted != _granted.end() ? " again (a new join)" : ""));
            _granted[playerId] = join;
        }
    }
}

void StoreBotDriver::Join(double now) {
    auto& router = *_composition->Router();
    const auto state = router.SessionState();
    // Over a room (no localhost transport) the room handle begins the handshake.
    if (!_transport) {
        return;
    }
    // The host refused this device as one it cannot play with (its content or build differs): another handshake
    // would be refused the same way, so the device stops and says why, once.
    if (router.HasCompatibilityFailure()) {
        _stopReason = std::string(ContentMismatchText);
        _playing = false;
        Say(_options.PlayerId + " stopped: " + *_stopReason + " (" + router.LastProtocolError() + ")");
        if (_finished) {
            _finished();
        }
        return;
    }
    const bool connected = _transport->IsConnected();
    if (_joined && !connected && !_connectionLost) {
        // The host went away (a cut, a crash, a restart): the bots pause and drop their errands.
        _connectionLost = true;
        _playing = false;
        LeaveErrands();
        Say(_options.PlayerId + " lost the connection to the host");
    }
    // Connected again: a host that still holds this session is heard within a heartbeat (the session goes on);
    // a host that says nothing is a new one (a restart), which only a new handshake joins, well before the lease
    // on the old one would run out.
    // The wait counts from the first connection after the loss: a new host may close a connection that brings
    // no handshake before the wait is over, and the next one must not start it again.
    bool sessionGone = false;
    if (_connectionLost) {
        if (connected && _reconnectedAt < 0.0) {
            _reconnectedAt = now;
            _lastSilence = router.AuthoritySilenceSeconds();
        } else if (connected && state != NetworkSessionState::Reconnecting &&
                   state != NetworkSessionState::Disconnected && AuthorityHeardAgain()) {
            _connectionLost = false;
            _reconnectedAt = -1.0;
            _keptAt = now;
            Say(_options.PlayerId + " connected again, session kept");
        }
        const double hearing = _composition->Options()->HeartbeatIntervalSeconds + HearingMarginSeconds;
        sessionGone = _connectionLost && _reconnectedAt >= 0.0 && now - _reconnectedAt >= hearing;
    }
    // A kept session that does not bring the bots back to play (a host that dropped this guest while the room's
    // broadcasts still reached it) is a lost one after all.
    if (_keptAt >= 0.0 && (_playing || _connectionLost)) {
        _keptAt = -1.0;
    } else if (_keptAt >= 0.0 && now - _keptAt >= KeptSessionPlaySeconds) {
        _keptAt = -1.0;
        sessionGone = true;
    }
    const bool needsHandshake = !_joined || sessionGone || state == NetworkSessionState::Reconnecting ||
                                state == NetworkSessionState::Disconnected;
    if (connected && needsHandshake && (sessionGone || _joinedAt < 0.0 || now - _joinedAt > 1.0)) {
        Say(_options.PlayerId + (_joined ? " connected again, new handshake" : " connected, handshake begun"));
        if (_joined) {
            LeaveErrands();
        }
        router.BeginGuestHandshake(StoreRoomHostPlayerId, "", 0);
        _joined = true;
        _connectionLost = false;
        _reconnectedAt = -1.0;
        _joinedAt = now;
    }
}

bool StoreBotDriver::AuthorityHeardAgain() {
    // The silence only grows while nothing comes; any accepted message from the authority starts it again.
    const double silence = _composition->Router()->AuthoritySilenceSeconds();
    const bool heard = silence < _lastSilence;
    _lastSilence = silence;
    return heard;
}

void StoreBotDriver::ReportDay() {
    // Read in place every frame: saying a line changes no replica.
    const auto& day = _device.Store()->Replica()->State();
    if (day.DayNumber != _reportedDay || static_cast<std::int32_t>(day.Phase) != _reportedPhase) {
        _reportedDay = day.DayNumber;
        _reportedPhase = static_cast<std::int32_t>(day.Phase);
        Say(_options.PlayerId + " day " + std::to_string(day.DayNumber) + " " + PhaseName(day.Phase));
        ReportTraffic(day.Phase);
        if (day.Phase == StoreDayPhase::Preparation) {
            _summaryReported = false;
            _reportedVotes = 0;
            _ordered.clear();
        }
    }
    if (day.Phase == StoreDayPhase::Completed && day.LastSettlement && !_summaryReported) {
        _summaryReported = true;
        const auto& s = *day.LastSettlement;
        const auto sales = _device.Store()->CustomerReplica()->CaptureSales();
        Say(_options.PlayerId + " day " + std::to_string(s.DayNumber) + " summary: customers entered " +
            std::to_string(s.EnteredCustomers) + ", paid " + std::to_string(s.PaidCustomers) + "; revenue " +
            Money(s.RevenueCents) + ", sold cost " + Money(s.SoldCostCents) + ", change loss " +
            Money(s.ChangeLossCents) + ", rent " + Money(s.RentCents) + ", electricity " + Money(s.ElectricityCents) +
            ", wages " + Money(s.WagesCents) + "; operating profit " + Money(s.OperatingProfitCents()) +
            "; balance " + Money(s.ClosingBalanceCents) + "; sales summary " + std::to_string(sales.Transactions) +
            " checkouts, " + std::to_string(sales.Units) + " units, " + Money(sales.GrossRevenueCents) + ", " +
            std::to_string(sales.ForcedExitCustomers) + " sent out unpaid");
    }
    if (day.Phase == StoreDayPhase::Completed && day.NextDayVotes.size() != _reportedVotes) {
        _reportedVotes = day.NextDayVotes.size();
        std::string votes;
        for (const auto& vote : day.NextDayVotes) {
            votes += (votes.empty() ? "" : ", ") + vote;
        }
        Say(_options.PlayerId + " next-day votes " + std::to_string(day.NextDayVotes.size()) + "/" +
            std::to_string(day.NextDayVoters.size()) + ": " + votes);
    }
}

void StoreBotDriver::ReportTraffic(StoreDayPhase phase) {
    // What this device received from the opening to the completed day.
    const auto* roomTransport =
        dynamic_cast<const Networking::Transport::IWireTransportDiagnostics*>(_composition->ExternalTransport().get());
    if (!_transport && roomTransport == nullptr) {
        return;
    }
    const auto traffic = _transport ? _transport->CaptureDiagnostics() : roomTransport->CaptureDiagnostics();
    if (phase == StoreDayPhase::Open) {
        _openedAt = _now;
        _openedBytes = traffic.ReceivedUtf8Bytes;
    } else if (phase == StoreDayPhase::Completed && _openedAt >= 0.0 && _now > _openedAt) {
        const auto bytes = traffic.ReceivedUtf8Bytes - _openedBytes;
        char line[160];
        std::snprintf(line, sizeof line, " received %lld bytes in %.1f s of the day: %.0f bytes/s",
                      static_cast<long long>(bytes), _now - _openedAt, static_cast<double>(bytes) / (_now - _openedAt));
        Say(_options.PlayerId + line);
        _openedAt = -1.0;
    }
}

const Features::Customers::Client::CustomerEntityReplica* StoreBotDriver::CustomersIfChanged() {
    const auto& replica = _device.Store()->CustomerReplica();
    if (!replica) {
        return nullptr;
    }
    if (_lookedReplica.lock() == replica && replica->StateRevision() == _lookedRevision) {
        return nullptr;
    }
    _lookedReplica = replica;
    _lookedRevision = replica->StateRevision();
    return replica.get();
}

void StoreBotDriver::ReportCustomers(const Features::Customers::Client::CustomerEntityReplica* customers) {
    // The host tells who comes in; the cashier's process tells who pays.
    if (_composition->IsHost() && customers != nullptr) {
        // Told in plan order, as the customers came in (the replica keeps them by id).
        std::vector<const Features::Customers::Shared::CustomerEntityStateDto*> entered;
        const auto look = ++_customerLooks;
        customers->VisitActive([this, &entered, look](const auto& customer) {
            const auto [seen, inserted] = _seenCustomers.try_emplace(customer.EntityId, look);
            seen->second = look;
            if (inserted) {
                entered.push_back(&customer);
            }
        });
        std::stable_sort(entered.begin(), entered.end(),
                         [](const auto* a, const auto* b) { return a->PlanIndex < b->PlanIndex; });
        for (const auto* customer : entered) {
            Say("host: customer " + customer->EntityId + " entered");
        }
        // Those who left are forgotten, so a host playing for weeks keeps only the store's current customers.
        // Every active customer is seen by this look: the others have left.
        if (_seenCustomers.size() > static_cast<std::size_t>(customers->ActiveCount())) {
            std::erase_if(_seenCustomers, [look](const auto& seen) { return seen.second != look; });
        }
    }
    const auto sales = _device.Store()->CustomerReplica()->CaptureSales();
    if (sales.Transactions != _reportedTransactions) {
        _reportedTransactions = sales.Transactions;
        if (Has("cashier") || _composition->IsHost()) {
            Say(_options.PlayerId + " sales: " + std::to_string(sales.Transactions) + " paid, " +
                Money(sales.GrossRevenueCents) + " taken");
        }
    }
}

void StoreBotDriver::ReportCheckpoints() {
    if (!_device.Checkpoint()) {
        return;
    }
    SayCheckpointFields(false);
    if (_savedRevision < 0) {
        const auto& restored = _device.Restored();
        _savedRevision = restored ? restored->Revision : 0;
        if (restored) {
            Say("host: restored checkpoint revision " + std::to_string(restored->Revision) + " " +
                CheckpointFields(*restored));
        }
    }
    if (!_written.Document || _written.Revision == _savedRevision) {
        return;
    }
    SayCheckpointFields(true);  // the lines keep the order of the writes
    _checkpointSaved = true;
    _savedRevision = _written.Revision;
    _fieldsRevision = _written.Revision;
    // What a restore finds is what the file holds: the fields come from the document the writer wrote, decoded as
    // a restore decodes it, not from the replicas, which may be a commit behind the capture or a step of play past
    // it. The decoding reads only the document and the device's codec and identity, none of which change.
    _checkpointFields = std::async(std::launch::async, [&device = _device, document = std::move(_written.Document)] {
        try {
            return CheckpointFields(device.DecodeCheckpoint(*document));
        } catch (const std::exception& error) {
            return std::string("unreadable (") + error.what() + ")";
        }
    });
    _written.Document.reset();
}

void StoreBotDriver::SayCheckpointFields(bool wait) {
    if (!_checkpointFields.valid() ||
        (!wait && _checkpointFields.wait_for(std::chrono::seconds(0)) != std::future_status::ready)) {
        return;
    }
    Say("host: checkpoint saved, slot " + _device.Settings().SlotId + " revision " + std::to_string(_fieldsRevision) +
        " " + _checkpointFields.get());
}

bool StoreBotDriver::StaffMovingStock() const {
    using Features::Employees::Shared::EmployeeActivity;
    const auto roster = _device.Store()->Employees().Replica()->Capture();
    return std::any_of(roster.Employees.begin(), roster.Employees.end(), [](const auto& employee) {
        return employee.Activity >= EmployeeActivity::WalkingToBox &&
               employee.Activity <= EmployeeActivity::WalkingToBin;
    });
}

void StoreBotDriver::Finish(double now) {
    const auto& day = _device.Store()->Replica()->State();
    const bool nextDay = _targetDay >= 0 && day.DayNumber >= _targetDay && day.Phase == StoreDayPhase::Preparation;
    if (!nextDay) {
        _settledSince = -1.0;
        _purchaseSince = -1.0;
        _nextDaySince = -1.0;
        return;
    }
    // With automatic purchasing on, the host may still order in the new preparation's first interval: every device
    // waits until an interval (and the settling time) passed without a purchase, so what it ends with is what the
    // host's last checkpoint holds. Counted apart from the revision: the street's passers-by commit every few
    // seconds, so a whole interval without any commit would never come.
    if (auto* purchases = _device.Store()->AutoPurchase();
        purchases != nullptr && purchases->Replica()->Capture().Enabled) {
        const auto serial = purchases->Replica()->Capture().Serial;
        if (_purchaseSince < 0.0 || serial != _purchaseSerial) {
            _purchaseSince = now;
            _purchaseSerial = serial;
        }
        const double interval = _device.Store()->StoreBalance().AdCoupons.AutoPurchaseIntervalMilliseconds / 1000.0;
        if (now - _purchaseSince < interval + SettleSeconds) {
            return;
        }
    }
    // A hired restocker may still carry the day's boxes to the shelves in the new preparation: walking commits
    // nothing, so the settling time alone could end one device mid-errand and another after it. Every device
    // waits until no employee moves stock, for at most StaffWaitSeconds after the new day came.
    if (_nextDaySince < 0.0) {
        _nextDaySince = now;
    }
    if (now - _nextDaySince < StaffWaitSeconds && StaffMovingStock()) {
        _settledSince = -1.0;
        return;
    }
    const bool host = _composition->IsHost();
    // The host ends with a checkpoint of the new day, written after it was reached.
    if (host && _device.Checkpoint()) {
        if (!_checkpointRequested) {
            _checkpointRequested = true;
            _revisionAtTarget = _device.SavedCheckpointRevision();
            _device.Checkpoint()->RequestCheckpoint();
            Say("host: checkpoint requested");
        }
        if (_device.SavedCheckpointRevision() <= _revisionAtTarget) {
            return;
        }
    }
    const std::int64_t revision = _composition->Client()->Replication().AppliedRevision();
    if (_settledSince < 0.0 || revision != _finishRevision) {
        _settledSince = now;
        _finishRevision = revision;
        return;
    }
    // The host waits for its guests to have seen the new day and leave first; guests it has not seen yet get
    // a lease and a margin to come back (after a host restart they rejoin).
    const bool guestsGone = !host || !_options.WaitsForGuests ||
                            (_composition->Server()->Peers().Snapshot().size() <= 1 &&
                             (!_readyPeers.empty() || now - _startedAt >= GuestWaitSeconds));
    const double settle = SettleSeconds;
    if (now - _settledSince >= settle && (guestsGone || now - _settledSince >= 10.0 + settle)) {
        SayCheckpointFields(true);
        _done = true;
        Say(_options.PlayerId + " done: day " + std::to_string(day.DayNumber) + " in preparation");
        if (_finished) {
            _finished();
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
