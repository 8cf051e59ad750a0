/*
 * Gives tests the controller's four ports without a scene or a network: public fields script the
 * answers, and the controller's actions are read back from lists, counters and last-set flags.
 * Intents are kept as JSON in sending order; a test picks them by type, decodes them and can turn
 * one into a command result to feed back. Changing a station or a customer raises no event, so the
 * test must call the controller's matching handler afterwards. Time and camera moves stand still
 * until the test advances or finishes them.
 */
#pragma once

// Scripted ports for the cashier mode: a client that records its intents, a
// station replica and a customer replica set by hand, and a stage that logs
// what the controller asks of the scene. Ids are "id-1", "id-2", ...

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "core/client/entry/client_entry_records.hpp"
#include "features/checkout/cashier/cashier_mode_controller.hpp"
#include "features/checkout/shared/checkout_json.hpp"
#include "features/store_day/client/checkout_requests.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::Testing {

namespace Protocol = Networking::Protocol;
using Contract = StoreDay::Client::CheckoutCommandContract;

// TypeId decides which record the payload can be read as; the pairing is made in the four Try
// methods of FakeIntents.
struct SentIntent {
    std::uint16_t TypeId = 0;
    std::string Payload;  // the request record's JSON, as the store-day client would send it
};

// Ready and Queue are independent: Ready only answers IsReady, while Queue decides whether an
// intent is taken. A test can therefore have a client that is ready and still refuses to send.
class FakeIntents final : public ICashierIntents {
public:
    bool IsReady() const override { return Ready; }
    std::string LocalPlayerId() const override { return PlayerId; }
    bool TryCheckoutLease(std::string_view requestId, std::string_view leaseId, Shared::CheckoutLeaseAction action,
                          std::string_view stationId) override {
        // The record is filled by position and starts with the station, unlike the parameters. The
        // ids are all strings, so a swapped pair would still compile and show up only in the
        // payload.
        return Send(Contract::CheckoutLeaseCommandTypeId,
                    Shared::CheckoutJson::Write(Shared::CheckoutLeaseRequestDto{
                        std::string(stationId), std::string(requestId), std::string(leaseId), action}));
    }
    bool TryScanCheckoutItem(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                             std::int32_t itemId) override {
        // The lease goes before the customer here, the reverse of the parameter order.
        return Send(Contract::CheckoutScanCommandTypeId,
                    Shared::CheckoutJson::Write(Shared::CheckoutScanRequestDto{
                        std::string(requestId), std::string(leaseId), std::string(customerId), itemId}));
    }
    bool TryPaymentInteraction(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                               bool open) override {
        return Send(Contract::CheckoutPaymentInteractionCommandTypeId,
                    Shared::CheckoutJson::Write(Shared::CheckoutPaymentInteractionDto{
                        std::string(requestId), std::string(leaseId), std::string(customerId), open}));
    }
    bool TryCheckoutCustomer(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                             const Shared::CheckoutPaymentDto& payment) override {
        return Send(Contract::CheckoutCustomerCommandTypeId,
                    Shared::CheckoutJson::Write(Shared::CheckoutCustomerRequestDto{
                        std::string(leaseId), payment, std::string(requestId), std::string(customerId)}));
    }

    // Returns copies in sending order, so the result stays valid when more intents are sent. No
    // match gives an empty vector; an acquire, a scan and a renew give two entries for the lease
    // type.
    std::vector<SentIntent> OfType(std::uint16_t typeId) const {
        std::vector<SentIntent> found;
        for (const auto& intent : Sent) {
            if (intent.TypeId == typeId) {
                found.push_back(intent);
            }
        }
        return found;
    }
    template <class T>
    static T Read(const SentIntent& intent) {
        std::optional<T> record;
        // EXPECT records the failure and prints the payload but lets the test run on, which is why
        // the next line needs a default record to fall back on.
        EXPECT_TRUE(Shared::CheckoutJson::TryRead(intent.Payload, record)) << intent.Payload;
        return record.value_or(T{});
    }
    // The result of a sent intent, as the client entry reports it.
    static Pellowick::Client::Entry::ClientCommandResultNotification Result(const SentIntent& intent,
                                                                           Protocol::CommandResultStatus status,
                                                                           std::string reason = {}) {
        // Type and payload are copied from the intent, so the result carries the very request id
        // that was sent and can be matched to it.
        Pellowick::Client::Entry::ClientCommandResultNotification notification;
        notification.Command.CommandTypeId = intent.TypeId;
        notification.Command.Payload = intent.Payload;
        notification.Result.Status = status;
        notification.Result.Reason = std::move(reason);
        return notification;
    }

    bool Ready = true;
    // False makes the Try methods return false and leaves Sent unchanged, which drives the
    // controller's "could not be queued" paths.
    bool Queue = true;
    // The controller takes a station as its own only when the owner equals this id and the lease
    // id matches too.
    std::string PlayerId = "player-a";
    std::vector<SentIntent> Sent;

private:
    // The refusal comes before the recording, so Sent holds accepted intents only.
    bool Send(std::uint16_t typeId, std::string payload) {
        if (!Queue) {
            return false;
        }
        Sent.push_back({typeId, std::move(payload)});
        return true;
    }
};

class FakeStations final : public ICashierStations {
public:
    // A station never set yields a default state carrying just the requested id. The result is a
    // copy; changes to it reach the replica only through States.
    Shared::CheckoutStationStateDto Capture(std::string_view stationId) const override {
        const auto found = States.find(std::string(stationId));
        if (found != States.end()) {
            return found->second;
        }
        Shared::CheckoutStationStateDto state;
        state.StationId = std::string(stationId);
        return state;
    }
    // Starts from the captured state, so the other fields of a known station survive. To grant the
    // controller's request, pass its player id and its LeaseId(), then call HandleStationChanged.
    void SetOwner(const std::string& station, std::string owner, std::string lease) {
        auto state = Capture(station);
        state.OwnerPlayerId = std::move(owner);
        state.LeaseId = std::move(lease);
        States[station] = state;
    }
    std::map<std::string, Shared::CheckoutStationStateDto> States;
};

class FakeCustomers final : public ICashierCustomers {
public:
    void CopyStationCustomers(std::string_view stationId,
                              std::vector<Shared::CustomerEntityStateDto>& destination) const override {
        // Callers may reuse one vector, so old entries must go first. The result follows the order
        // of Customers and is filtered by station alone, not by phase or queue index.
        destination.clear();
        for (const auto& customer : Customers) {
            if (customer.CheckoutStationId == stationId) {
                destination.push_back(customer);
            }
        }
    }
    bool TryGetCustomer(std::string_view entityId,
                        std::optional<Shared::CustomerEntityStateDto>& state) const override {
        // Clears an earlier result, so an unknown id leaves the optional empty and returns false.
        state.reset();
        for (const auto& customer : Customers) {
            if (customer.EntityId == entityId) {
                state = customer;
            }
        }
        return state.has_value();
    }
    // Returns a reference for editing the replica in place; adding to Customers may invalidate it.
    // An unknown id throws, so a mistyped one fails the test.
    Shared::CustomerEntityStateDto& Get(std::string_view entityId) {
        for (auto& customer : Customers) {
            if (customer.EntityId == entityId) {
                return customer;
            }
        }
        throw std::out_of_range(std::string(entityId));
    }
    std::vector<Shared::CustomerEntityStateDto> Customers;
};

class FakeStage final : public ICashierStage {
public:
    bool HasLocalPlayer() const override { return LocalPlayer; }
    bool UiAvailable() const override { return Ui; }
    bool UiRootAlive() const override { return UiRoot; }
    bool ViewAlive() const override { return View; }
    double RealtimeSeconds() const override { return Now; }
    // Logged whatever the outcome. NothingHeld lets EnterCheckout go on in the same call; with
    // Dropping the entry waits for DropProgress, read on each tick.
    EntryDropStart BeginEntryDrop() override {
        Log.push_back("drop");
        return DropStart;
    }
    EntryDropProgress EntryDropState() const override { return DropProgress; }
    void Enter() override { Log.push_back("enter"); }
    void ArriveAtCounter() override { Log.push_back("arrive"); }
    void Leave() override { Log.push_back("leave"); }
    // Counts only ticks with the lease held.
    void TickLook(bool leaseHeld) override { LookTicks += leaseHeld ? 1 : 0; }
    // The callback is kept, not run, so a test can look at the state in mid-move. A second focus
    // request replaces it, and the first callback then never runs.
    void FocusCard(std::function<void()> done) override {
        Log.push_back("focus-card");
        Pending = std::move(done);
    }
    void FocusCash(std::function<void()> done) override {
        Log.push_back("focus-cash");
        Pending = std::move(done);
    }
    void SavePaymentLook() override { Log.push_back("save-look"); }
    void RestorePaymentLook() override { Log.push_back("restore-look"); }
    void FaceScanPoseStraight() override { Log.push_back("face-straight"); }
    void SetDrawerOpen(bool open) override { DrawerOpen = open; }
    void SetCashButtonsEnabled(bool enabled) override { CashButtons = enabled; }
    void PlayFeedback(CashierFeedback feedback) override { Feedback.push_back(feedback); }
    void PlayDrawerSound() override { ++DrawerSounds; }
    // An empty message adds no entry, so the size of Tips counts real tips.
    void ShowErrorTip(std::string_view message) override {
        if (!message.empty()) {
            Tips.emplace_back(message);
        }
    }
    // Ends the running camera move.
    void FinishMove() {
        // Pending is emptied before the call, so a callback that starts another move leaves the
        // new one pending. Without a running move nothing happens.
        if (auto done = std::exchange(Pending, nullptr)) {
            done();
        }
    }
    // Tells only that the entry occurred; for order or repeats compare Log itself.
    bool Logged(std::string_view entry) const {
        return std::find(Log.begin(), Log.end(), entry) != Log.end();
    }

    bool LocalPlayer = true;
    bool Ui = true;
    bool UiRoot = true;
    bool View = true;
    // Drives the entry-drop wait only: a wait begun at 0 runs out at 15. The lease and payment
    // timers add up the tick's deltaSeconds instead.
    double Now = 0.0;
    EntryDropStart DropStart = EntryDropStart::NothingHeld;
    EntryDropProgress DropProgress = EntryDropProgress::Holding;
    std::vector<std::string> Log;
    int LookTicks = 0;
    std::function<void()> Pending;
    bool DrawerOpen = false;
    bool CashButtons = false;
    std::vector<CashierFeedback> Feedback;
    int DrawerSounds = 0;
    std::vector<std::string> Tips;
};

// Ids "id-1", "id-2", ... of one test.
inline CashierModeController::IdSource CountingIds() {
    // The counter is shared because std::function copies its callable; copies go on with one
    // sequence. In a first entry the lease takes "id-1" and its acquire request "id-2".
    auto next = std::make_shared<int>(0);
    return [next] { return "id-" + std::to_string(++*next); };
}

// A front customer at the station in the given stage with `items` unscanned items on slots 0, 1, ... priced
// 555, 555 and 555 cents (1,665 together) by default.
inline Shared::CustomerEntityStateDto FrontCustomer(std::string id, std::string station,
                                                    Shared::CustomerCheckoutStage stage,
                                                    std::vector<std::int32_t> prices = {555, 555, 555}) {
    Shared::CustomerEntityStateDto state;
    state.EntityId = std::move(id);
    state.CheckoutStationId = std::move(station);
    state.Phase = Shared::CustomerActivityPhase::WaitingForCheckout;
    state.QueueIndex = 0;
    state.CheckoutStage = stage;
    // Summed from the prices so the total agrees with the items: {100, 250} gives 350 on slots 0
    // and 1, an empty list gives 0.
    std::int32_t total = 0;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        Shared::CheckoutItemDto item;
        item.ItemId = static_cast<std::int32_t>(i);
        item.ProductId = "product.milk";
        item.PriceCents = prices[i];
        item.SlotIndex = static_cast<std::int32_t>(i);
        state.Items.push_back(item);
        total += prices[i];
    }
    state.TotalPriceCents = total;
    return state;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::Testing
