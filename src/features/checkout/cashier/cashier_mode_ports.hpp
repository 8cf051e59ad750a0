#pragma once

// What the cashier mode (CashierModeController) reads and asks of the world
// around it, each through a small interface so that the state machine runs
// without the engine: the room (intents, the station and customer replicas)
// and the stage (the scene: player, camera, UI root, drawer, sounds, tips).
// CheckoutStationTestController implements the stage on the engine; the
// adapters in cashier_runtime_adapters.hpp implement the room.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/checkout/shared/checkout_records.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// The store-day client runtime's checkout intents. Each Try... answers whether the intent was queued.
class ICashierIntents {
public:
    virtual ~ICashierIntents() = default;
    virtual bool IsReady() const = 0;
    virtual std::string LocalPlayerId() const = 0;
    virtual bool TryCheckoutLease(std::string_view requestId, std::string_view leaseId,
                                  Shared::CheckoutLeaseAction action, std::string_view stationId) = 0;
    virtual bool TryScanCheckoutItem(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                                     std::int32_t itemId) = 0;
    virtual bool TryPaymentInteraction(std::string_view requestId, std::string_view customerId,
                                       std::string_view leaseId, bool open) = 0;
    virtual bool TryCheckoutCustomer(std::string_view requestId, std::string_view customerId, std::string_view leaseId,
                                     const Shared::CheckoutPaymentDto& payment) = 0;
};

// The station replica.
class ICashierStations {
public:
    virtual ~ICashierStations() = default;
    virtual Shared::CheckoutStationStateDto Capture(std::string_view stationId) const = 0;
};

// The customer replica.
class ICashierCustomers {
public:
    virtual ~ICashierCustomers() = default;
    // Copies of the station's customers, in the replica's station order.
    virtual void CopyStationCustomers(std::string_view stationId,
                                      std::vector<Shared::CustomerEntityStateDto>& destination) const = 0;
    virtual bool TryGetCustomer(std::string_view entityId,
                                std::optional<Shared::CustomerEntityStateDto>& state) const = 0;
};

enum class CashierFeedback : std::uint8_t { Scan, Paid, Rejected };

enum class EntryDropStart : std::uint8_t {
    NothingHeld,  // the hand is empty: enter at once
    NoSpot,       // nowhere to put the held item
    DropFailed,   // the drop was refused
    Dropping,     // the item is on its way down
};

enum class EntryDropProgress : std::uint8_t {
    Lost,      // the player, the hand or the UI root is gone, the UI is taken, or the player walked away
    Holding,   // the item is still in the hand
    HandEmpty  // the item left the hand
};

// The scene side of the cashier mode: the local player, the camera, the UI root and the counter's devices.
class ICashierStage {
public:
    virtual ~ICashierStage() = default;

    // Readiness.
    virtual bool HasLocalPlayer() const = 0;  // player root present, initialised, with a local player
    virtual bool UiAvailable() const = 0;     // UI root present, initialised, no exclusive visibility session
    virtual bool UiRootAlive() const = 0;     // UI root present and active (for the frame check)
    virtual bool ViewAlive() const = 0;       // the panel's view present and active
    virtual double RealtimeSeconds() const = 0;

    // Entry: put a held item down first.
    virtual EntryDropStart BeginEntryDrop() = 0;
    virtual EntryDropProgress EntryDropState() const = 0;

    // Entering: remember the camera, body pose and cursor for the exit; open the panel full screen, bind the
    // device camera, install the checkout raycaster and free the cursor.
    virtual void Enter() = 0;
    // The lease arrived: hide the body, move to the stand point, take the scanning pose.
    virtual void ArriveAtCounter() = 0;
    // Leaving: restore pointer, body, look, camera, full-screen session and cursor, in the order of the exit.
    virtual void Leave() = 0;
    // The per-frame look gesture; `leaseHeld` false ends any gesture.
    virtual void TickLook(bool leaseHeld) = 0;

    // Camera moves for payments. `done` runs when the move ends (at once when it cannot move).
    virtual void FocusCard(std::function<void()> done) = 0;
    virtual void FocusCash(std::function<void()> done) = 0;
    // Keeps the look from before a payment mode (only when none is kept).
    virtual void SavePaymentLook() = 0;
    // Back to the kept look, if any (then forgotten).
    virtual void RestorePaymentLook() = 0;
    // Forgets the kept look and faces the scanning pose straight.
    virtual void FaceScanPoseStraight() = 0;

    // The counter's devices.
    virtual void SetDrawerOpen(bool open) = 0;
    virtual void SetCashButtonsEnabled(bool enabled) = 0;
    virtual void PlayFeedback(CashierFeedback feedback) = 0;
    virtual void PlayDrawerSound() = 0;
    virtual void ShowErrorTip(std::string_view message) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
