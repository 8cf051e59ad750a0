#pragma once

// The local player's own actions in a running store room, from where the
// player stands: pick up a box or the pricing gun, stock a shelf lane from the
// box in hand, price a shelf's products with the gun, drop or put back what is
// held, open the day and close its door at the door panel, and cashier mode at the
// counter (take the counter, scan, take the payment, leave). Every action is a
// request of the device's client runtimes; the host checks reach and rights
// from the poses this sends (Tick). The game window calls it from the
// keyboard and mouse; headless callers call it directly. Main thread only.

#include <cstdint>
#include <string>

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
    None,  // nothing in reach to do, or the request was not sent
    PickedUp,
    Stocked,
    Priced,
    Dropped,
    Stored,  // a tool put back in its storage
    Opened,
    Closed,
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
    // What a player reaches: horizontal metres from the player to a box, tool, shelf, panel or the cashier's place.
    static constexpr float Reach = 2.5f;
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

    // The primary action (E, the left button): in cashier mode serve the head customer; with a box stock the
    // nearest lane it fits; with empty hands at the counter take it, else pick up the nearest box or tool.
    StoreRoomPlayerAction Interact();
    // The secondary action (R, the right button): with the pricing gun, price the nearest shelf's products at
    // their market price.
    StoreRoomPlayerAction UseTool();
    // Q: leave cashier mode, or put a tool back by its storage, or set what is held down in front.
    StoreRoomPlayerAction Drop();
    // F by the door panel: open the day in preparation; while open, close the door to new customers.
    StoreRoomPlayerAction Door();

    bool InCashierMode() const;
    // What the local player holds: the content id (a product or a tool), empty when nothing.
    std::string HeldContentId() const;

private:
    std::string LocalPlayerId() const;
    bool Near(Engine::Vec3 point) const;
    void SettleStocking();
    StoreRoomPlayerAction Serve();
    StoreRoomPlayerAction Stock(const std::string& boxId);
    StoreRoomPlayerAction PickUp();

    StoreRoomDevice& _device;
    StoreRoomPlayerPlaces _places;
    Engine::Vec3 _position{0.0f};
    float _yaw = 0.0f;
    double _nextPoseAt = 0.0;
    double _now = 0.0;
    double _leaseSentAt = 0.0;
    std::uint64_t _poseSequence = 0;
    bool _sendsPose = true;
    std::string _leaseId;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
