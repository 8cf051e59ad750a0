// The driver's scripted players: pricer, opener, orderer, cashier, voter and builder.

#include "session/store_bots/store_bot_driver.hpp"
#include "session/store_bots/store_bot_lines.hpp"
#include "session/store_bots/store_bot_quote.hpp"
#include "session/store_room/store_room_player_actions.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "core/crypto/random.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"

namespace Quorvane::Pellowick::Session::StoreBots {
namespace {

using Features::Customers::Shared::CheckoutLeaseAction;
using Features::Customers::Shared::CheckoutPaymentMethod;
using Features::Customers::Shared::CheckoutStationWireContract;
using Features::Customers::Shared::CustomerCheckoutStage;
using Features::StoreDay::Shared::StoreDayPhase;
using StoreRoom::ExactPayment;
using StoreRoom::PublishPlayerPose;
using StoreRoom::StoreRoomDevice;
using namespace DriverLines;

}  // namespace

const char* PaymentMethodName(CheckoutPaymentMethod method) noexcept {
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

namespace {

// The products on the mirrored shelves whose price was not set yet (a price set has a revision above 0).
std::set<std::string> UnpricedProducts(StoreRoomDevice& device) {
    const auto economy = device.Economy()->Replica()->Capture();
    std::set<std::string> products;
    for (const auto& shelf : device.Inventory()->Replica()->Capture().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            const auto price = std::find_if(economy.Prices.begin(), economy.Prices.end(), [&](const auto& candidate) {
                return candidate.ProductId == lane.ProductId;
            });
            if (!lane.ProductId.empty() && (price == economy.Prices.end() || price->Revision == 0)) {
                products.insert(lane.ProductId);
            }
        }
    }
    return products;
}

}  // namespace

void StoreBotDriver::Price() {
    // In every preparation of the run, each shelved product whose price was not set yet, again every 2 s until the
    // prices come back (the host grants the management right a moment after gameplay starts).
    const auto day = _device.Store()->Replica()->Capture();
    if (_now < _nextPriceAt || day.Phase != StoreDayPhase::Preparation || PastTheRun(day.DayNumber)) {
        return;
    }
    _nextPriceAt = _now + RetrySeconds;
    for (const auto& productId : UnpricedProducts(_device)) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!_device.Store()->Products()->TryGet(productId, product) ||
            !_device.Economy()->Client()->TrySetProductPrice(Crypto::NewRandomHexId128(), productId,
                                                           product->MarketPriceCents())) {
            Say(_options.PlayerId + " pricer: the price of " + productId + " was not sent");
            continue;
        }
        Say(_options.PlayerId + " pricer: " + productId + " at " + Money(product->MarketPriceCents()));
    }
}

void StoreBotDriver::Open() {
    // Each day's preparation up to the run's last, once the pricer's prices have come back, the restocker is
    // done and no call of the boss rings or plays, nor did for PhoneSettleSeconds.
    const auto day = _device.Store()->Replica()->Capture();
    if (_openedDay == day.DayNumber || PastTheRun(day.DayNumber) || _now < _nextOpenAt ||
        day.Phase != StoreDayPhase::Preparation || (Has("restocker") && !_restockDone) ||
        (Has("manager") && !ManagerDone()) || (Has("grower") && !GrowerDone()) || PhoneHoldsOpening() ||
        (_phoneBusyAt >= 0.0 && _now - _phoneBusyAt < PhoneSettleSeconds) ||
        (Has("pricer") && !UnpricedProducts(_device).empty())) {
        return;
    }
    _nextOpenAt = _now + RetrySeconds;
    if (_device.Store()->Client()->TryOpenStoreDay(Crypto::NewRandomHexId128())) {
        _openedDay = day.DayNumber;
        Say(_options.PlayerId + " opener: opening day " + std::to_string(std::max(day.DayNumber, 1)));
    } else if (!_openRefusedReported) {
        _openRefusedReported = true;
        Say(_options.PlayerId + " opener: the opening was not sent");
    }
}

void StoreBotDriver::Build() {
    // Once, in the first preparation: an ambient shelf on the store floor clear of the packaged shelves.
    auto& construction = _device.Construction();
    const auto day = _device.Store()->Replica()->Capture();
    if (!_buildRequest.empty() || day.Phase != StoreDayPhase::Preparation || day.DayNumber > 1 ||
        !construction.Replica()->HasSnapshot() || construction.Client() == nullptr) {
        return;
    }
    _buildRequest = Crypto::NewRandomHexId128();
    _buildResults = construction.Client()->Completed().Subscribe(
        [this](const Construction::Client::ConstructionCommandResult& result) {
            if (result.RequestId == _buildRequest) {
                Say(_options.PlayerId + " builder: " +
                    (result.Succeeded ? std::string("the shelf stands") : "refused: " + result.Detail));
            }
        });
    Say(_options.PlayerId + " builder: placing a shelf");
    construction.Client()->Place({_buildRequest, "buildable.shelf.ambient.basic",
                                  Construction::Shared::GridPoseDto("store.main", 10, -6, 0)});
}

void StoreBotDriver::Order() {
    // While the store is open, one box of a shelved product once one of its lanes holds one unit or none (with
    // EarlyOrder, the day's first box at once).
    if (_device.Store()->Replica()->Capture().Phase != StoreDayPhase::Open) {
        return;
    }
    for (const auto& shelf : _device.Inventory()->Replica()->Capture().Shelves) {
        for (const auto& lane : shelf.Lanes) {
            const bool early = _options.EarlyOrder && _ordered.empty();
            if (lane.ProductId.empty() || (lane.Quantity > LowLaneUnits && !early) ||
                _ordered.contains(lane.ProductId)) {
                continue;
            }
            // The host takes the order only at the price it charges.
            const auto quote = OrderQuote(*_device.Store(), lane.ProductId, 1);
            if (!quote) {
                continue;
            }
            _ordered.insert(lane.ProductId);
            if (_device.Store()->OrdersClient()->TryPlace(Crypto::NewRandomHexId128(), lane.ProductId, 1, *quote)) {
                Say(_options.PlayerId + " orderer: a box of " + lane.ProductId + " for " + Money(*quote));
            } else {
                Say(_options.PlayerId + " orderer: the order of " + lane.ProductId + " was not sent");
            }
        }
    }
}

void StoreBotDriver::Serve(double now) {
    const auto phase = _device.Store()->Replica()->Capture().Phase;
    const auto [station, cashierAt] = CashierCounter();
    auto* client = _device.Store()->Client();
    const std::string self = _composition->Router()->LocalPlayerId();
    if (station != _cashierStation) {
        // Another counter: the one held is let go, and the cashier walks over.
        if (!_cashierStation.empty() && _leaseHeld) {
            client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Release,
                                     _cashierStation);
        }
        if (!_cashierStation.empty()) {
            Say(_options.PlayerId + " cashier: works the counter " + station);
        }
        _cashierStation = station;
        _leaseHeld = false;
        _leaseSentAt = -100.0;
        _serving.clear();
    }
    const bool owner = _device.Store()->CheckoutReplica()->Capture(station).OwnerPlayerId == self;
    if (owner != _leaseHeld) {
        _leaseHeld = owner;
        Say(_options.PlayerId + " cashier: " + (owner ? "at the counter" : "left the counter"));
    }
    // The cashier stands at the counter (the host checks the player pose there), unless restocking or at the
    // boss's phone.
    const bool restocking = (Has("restocker") && phase == StoreDayPhase::Preparation && !_restockDone) || AtThePhone();
    if (now >= _nextPoseAt && !restocking) {
        _nextPoseAt = now + 0.25;
        // At a walker's pace toward the counter's cashier point (0.75 m a pose).
        Engine::Vec3 at = _cashierPose.value_or(cashierAt);
        const Engine::Vec3 ahead = cashierAt - at;
        const float distance = glm::length(ahead);
        at = distance <= 0.75f ? cashierAt : at + ahead * (0.75f / distance);
        _cashierPose = at;
        PublishPlayerPose(*_composition->Router(), ++_poseSequence, at, 0.0f);
    }
    if (phase == StoreDayPhase::Preparation || phase == StoreDayPhase::Completed) {
        if (_leaseHeld && now - _leaseSentAt > RetrySeconds) {
            client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Release, station);
            _leaseSentAt = now;
        }
        return;
    }
    if (!_leaseHeld) {
        if (now - _leaseSentAt > RetrySeconds) {
            _leaseId = Crypto::NewRandomHexId128();
            client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Acquire, station);
            _leaseSentAt = now;
        }
        return;
    }
    if (now - _leaseSentAt > LeaseRenewSeconds) {
        client->TryCheckoutLease(Crypto::NewRandomHexId128(), _leaseId, CheckoutLeaseAction::Renew, station);
        _leaseSentAt = now;
    }

    // The customer at the head of the queue, once they have begun placing their basket.
    std::vector<Features::Customers::Shared::CustomerEntityStateDto> waiting;
    _device.Store()->CustomerReplica()->CopyStationCustomers(station, &waiting);
    const auto head = std::find_if(waiting.begin(), waiting.end(), [&](const auto& state) {
        return state.CheckoutStationId == station && state.QueueIndex == 0 && state.TotalPriceCents > 0 &&
               state.CheckoutStage > CustomerCheckoutStage::Queued && state.CheckoutStage < CustomerCheckoutStage::Completed;
    });
    if (head == waiting.end()) {
        return;
    }
    if (head->EntityId != _serving) {
        _serving = head->EntityId;
        _scanned.clear();
        _paymentOpenSentAt = -100.0;
        _checkoutSentAt = -100.0;
        Say(_options.PlayerId + " cashier: serving " + _serving + " (" + std::to_string(head->Items.size()) +
            " items, " + Money(head->TotalPriceCents) + ")");
    }
    if (head->CheckoutStage == CustomerCheckoutStage::Placing) {
        if (now < _nextScanAt) {
            return;
        }
        _nextScanAt = now + 0.2;
        for (const auto& item : head->Items) {
            // An item can be scanned once the customer has put it on a counter slot.
            if (!item.Scanned && item.SlotIndex >= 0 && _scanned.insert(item.ItemId).second) {
                client->TryScanCheckoutItem(Crypto::NewRandomHexId128(), _serving, _leaseId, item.ItemId);
            }
        }
        return;
    }
    if (head->CheckoutStage != CustomerCheckoutStage::AwaitingPayment) {
        return;
    }
    if (head->PaymentMethod != CheckoutPaymentMethod::WeChat && !head->PaymentOpen) {
        if (now - _paymentOpenSentAt > RetrySeconds) {
            client->TryPaymentInteraction(Crypto::NewRandomHexId128(), _serving, _leaseId, true);
            _paymentOpenSentAt = now;
        }
        return;
    }
    if (now - _checkoutSentAt > RetrySeconds) {
        client->TryCheckoutCustomer(Crypto::NewRandomHexId128(), _serving, _leaseId,
                                    ExactPayment(head->PaymentMethod, head->TotalPriceCents));
        _checkoutSentAt = now;
        Say(_options.PlayerId + " cashier: " + _serving + " pays " + Money(head->TotalPriceCents) + " by " +
            PaymentMethodName(head->PaymentMethod) + " at " + station);
        _paidAtBuiltCounter = _paidAtBuiltCounter || station != CheckoutStationWireContract::DefaultStationId;
    }
}

void StoreBotDriver::LeaveErrands() {
    // The opening sent may be lost with the host's state (a host restored to the preparation it saved): the
    // opener opens again once the store is found in preparation.
    _openedDay = -1;
    _nextOpenAt = 0.0;
    // The walk to the phone starts again from where the player stands (the call may ring anew), rather than
    // going on with a step as long as the time away.
    _phoneWalkAt = -1.0;
    _phoneArrivedAt = -1.0;
    _phoneAimFrames = 0;
    _phonePressAt = 0.0;
    // The counter is taken (or its lease renewed) at once, and the customer at its head served from the start.
    _leaseSentAt = -100.0;
    _serving.clear();
    _scanned.clear();
    _paymentOpenSentAt = -100.0;
    _checkoutSentAt = -100.0;
    // The restocker begins its preparation's round again from where the player stands.
    _restockStartedAt = -1.0;
    // The vote went with the old session: a host restored from the save of its completed day holds no votes, and
    // the day moves on only once its voters vote again (the voter votes once the store's voters include it).
    _voted = false;
    _nextVoteAt = 0.0;
}

void StoreBotDriver::Vote(double now) {
    // Read in place every frame; the vote below may change the replica, so its day is taken first.
    const auto& day = _device.Store()->Replica()->State();
    if (day.Phase != StoreDayPhase::Completed) {
        _voted = false;
        return;
    }
    if (_voted || now < _nextVoteAt) {
        return;
    }
    _nextVoteAt = now + RetrySeconds;
    const std::int32_t next = day.DayNumber + 1;
    if (_device.Store()->Client()->TryPrepareNextDay(Crypto::NewRandomHexId128())) {
        _voted = true;
        Say(_options.PlayerId + " voter: votes for day " + std::to_string(next));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreBots
