#pragma once

// The counter's seat of a player who serves without the counter's own cashier mode (the scripted players, the
// benches): take the counter, serve the customer at the head of its queue, leave it; and the player's pose the
// host's checks read (Tick). Everything else a player does in the store (boxes, lanes, tools, the bin, the door
// panel, the counter's own cashier mode) goes through the scene's interaction runtime (StoreRoomInteraction). Every
// action is a request of the device's client runtimes; the host checks reach and rights from the poses. Main
// thread only.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/math.hpp"
#include "features/checkout/shared/checkout_records.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

// Where the store's fixed places stand (the scene's; see PlacesOf in store_room_scene.hpp).
struct StoreRoomPlayerPlaces {
    Engine::Vec3 Cashier{0.0f, 0.0f, 3.0f};
    Engine::Vec3 DoorPanel{0.0f};
    Engine::Vec3 ToolStorage{0.0f};
};

enum class StoreRoomPlayerAction {
    None,  // nothing to do, or the request was not sent
    CashierStarted,
    CashierEnded,
    Scanned,
    PaymentOpened,
    Paid,
};

const char* ToString(StoreRoomPlayerAction action) noexcept;

// The player's pose as the host's reach checks read it (ephemeral state 1000 through the router).
void PublishPlayerPose(Networking::Multiplayer::MultiplayerSessionRouter& router, std::uint64_t sequence,
                       Engine::Vec3 position, float yawDegrees);

// The customer's own method settled exactly (cash: the next 10.00 handed over, the smallest change back).
Features::Customers::Shared::CheckoutPaymentDto ExactPayment(Features::Customers::Shared::CheckoutPaymentMethod method,
                                                             std::int32_t billCents);

class StoreRoomPlayerActions {
public:
    static constexpr double PoseSeconds = 0.2;
    static constexpr double LeaseRenewSeconds = 5.0;

    // The device must be composed and outlive this.
    StoreRoomPlayerActions(StoreRoomDevice& device, StoreRoomPlayerPlaces places);
    StoreRoomPlayerActions(const StoreRoomPlayerActions&) = delete;
    StoreRoomPlayerActions& operator=(const StoreRoomPlayerActions&) = delete;

    // Each frame: where the player stands and faces, at `now` seconds; the pose goes out every PoseSeconds, and
    // the counter's lease is renewed while in cashier mode (given up once the day is no longer open).
    void Tick(double now, Engine::Vec3 position, float yawDegrees);
    // Off where the player root's pose bridge sends the local player's poses (one sender per player).
    void SetSendsPose(bool sends) noexcept { _sendsPose = sends; }

    // In cashier mode the next step for the head customer (scan what lies on the counter, open the payment, take
    // the customer's own method settled exactly); otherwise, while the day is open, take the counter (the host
    // checks the player's pose against it).
    StoreRoomPlayerAction Interact();
    // Leaves cashier mode.
    StoreRoomPlayerAction Drop();

    bool InCashierMode() const;
    // What the local player holds: the content id (a product or a tool), empty when nothing.
    std::string HeldContentId() const;
    const StoreRoomPlayerPlaces& Places() const noexcept { return _places; }
    // The counter the player takes and serves at: "checkout.initial" unless set (a built counter's station id is
    // its building's instance id). Set it while not in cashier mode.
    void SetStation(std::string stationId) { _station = std::move(stationId); }
    const std::string& Station() const noexcept { return _station; }

private:
    std::string LocalPlayerId() const;
    StoreRoomPlayerAction Serve();

    StoreRoomDevice& _device;
    StoreRoomPlayerPlaces _places;
    double _nextPoseAt = 0.0;
    double _now = 0.0;
    double _leaseSentAt = 0.0;
    std::uint64_t _poseSequence = 0;
    bool _sendsPose = true;
    std::string _leaseId;
    std::string _station;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
