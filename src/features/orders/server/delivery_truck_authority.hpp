#pragma once

// The host's delivery truck fleet: every shipment of orders (a single order, or
// all orders of one cart checkout) rides one truck along the world's route to
// the unloading stop and on to the route's end. Normal shipments gather in a
// waiting truck that leaves after the dispatch time; express shipments and the
// store's first order get a truck of their own at once. The orders authority
// hands out a box only while its truck has stood at the stop for the unloading
// time (CanDeliver).
//
// Event 341 and snapshot section 451 carry the published fleet (schema 2); the
// orders save section carries it too (CaptureTruck / RestoreTruck). The fleet
// clock advances only with the simulation milliseconds given to Tick.
//
// Without a ready world (no truck scene, no street) the trucks stand still and
// a due box is handed out without a truck once the grace time has passed since
// it was due; both are logged through Warning. A publication the processor
// drops clears the pending mark, so the next tick publishes again (logged).
//
// Runtime thread only. Must outlive the server and the orders authority.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/orders/server/delivery_truck_world.hpp"
#include "features/orders/server/orders_authority_runtime.hpp"
#include "features/orders/shared/delivery_fleet_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Server {

class DeliveryTruckAuthority {
public:
    static constexpr std::string_view CauseId = "delivery.fleet";
    static constexpr float NormalAcceleration = 2.2f;
    static constexpr float NormalBraking = 7.0f;
    static constexpr float ExpressAcceleration = 45.0f;
    static constexpr float ExpressBraking = 90.0f;
    static constexpr float FollowingDistance = 9.0f;
    static constexpr float StandingSpeed = 0.02f;
    static constexpr float ArrivalTolerance = 0.03f;
    static constexpr float HeldUpGap = 0.15f;
    static constexpr float TakeoverBehind = 0.01f;
    static constexpr float TakeoverAhead = 6.0f;
    static constexpr std::int64_t FlyingMilliseconds = 6000;
    static constexpr std::int64_t PublishMilliseconds = 500;
    static constexpr std::int32_t DefaultGraceMilliseconds = 30000;

    // Speech codes the scene turns into driver lines.
    static constexpr std::int32_t SpeechDriving = 0;
    static constexpr std::int32_t SpeechHeldUp = 1;
    static constexpr std::int32_t SpeechUnloading = 2;
    static constexpr std::int32_t SpeechDeparting = 3;
    static constexpr std::int32_t SpeechTakeover = 4;
    static constexpr std::int32_t SpeechKnockedOff = 5;

    // ArgumentError "Invalid delivery rules" unless 0 < normal < express <= 60, normal <= tutorial < express,
    // unloading at least 1 ms, dispatch and grace at least 0. The saved fleet passes the fleet check (its errors
    // stand). Registers snapshot section 451 with the server's composer and installs CanDeliver, CaptureTruck and
    // RestoreTruck in the orders authority. `world` may be null: the store has no road, trucks never run.
    DeliveryTruckAuthority(Pellowick::Server::Entry::AuthorityServerEntry& server, OrdersAuthorityRuntime& orders,
                           std::shared_ptr<IDeliveryTruckWorld> world, float normalSpeed, float expressSpeed,
                           std::int32_t unloadMilliseconds, const std::optional<Shared::DeliveryFleetState>& fleet,
                           std::int32_t dispatchMilliseconds, float tutorialSpeed,
                           std::function<bool()> tutorialEligible = nullptr,
                           std::int32_t graceMilliseconds = DefaultGraceMilliseconds);
    DeliveryTruckAuthority(const DeliveryTruckAuthority&) = delete;
    DeliveryTruckAuthority& operator=(const DeliveryTruckAuthority&) = delete;

    // Receives the host's log lines: the world cannot run trucks (once each time it stops being ready), a box
    // handed out without a truck (once per order), a dropped publication.
    std::function<void(std::string_view message)> Warning;

    // A copy of the published fleet (what snapshots, saves and the delivery gate see).
    Shared::DeliveryFleetState Capture() const { return _published; }
    std::string CapturePayload() const;
    // The working fleet, ahead of the published one between publications.
    const Shared::DeliveryFleetState& Working() const noexcept { return _state; }
    bool PublicationPending() const noexcept { return _pending; }
    // The saved fleet (checked) or an empty one becomes the working and the published fleet.
    void Restore(const std::optional<Shared::DeliveryFleetState>& fleet);

    // The world exists and is ready.
    bool WorldReady() const;
    // True when the world is ready and a truck of the published fleet carrying the order's shipment has stood at
    // the stop for the unloading time; without a ready world, once the grace time has passed since the order was
    // due.
    bool CanDeliver(const Shared::OrderStateDto& order);

    // One fleet step with the simulation milliseconds of a customer simulation tick.
    void Tick(std::int32_t milliseconds);

private:
    struct Kind {
        float Acceleration;
        float Braking;
        float Speed;
    };

    Kind KindOf(const Shared::DeliveryTruckState& truck) const;
    // Loads the pending orders' shipments that ride no truck yet; true when something changed.
    bool Load(const std::vector<Shared::OrderStateDto>& pending);
    // Moves one truck of `trucks` (index `self`); true when something changed.
    bool Move(std::vector<Shared::DeliveryTruckState>& trucks, std::vector<bool>& removed, std::size_t self,
              const std::vector<Shared::OrderStateDto>& pending, float seconds);
    void Publish();
    void Log(const std::string& message);
    std::string UnreadyReason() const;

    Pellowick::Server::Entry::AuthorityServerEntry& _server;
    OrdersAuthorityRuntime& _orders;
    std::shared_ptr<IDeliveryTruckWorld> _world;
    float _normalSpeed;
    float _expressSpeed;
    float _tutorialSpeed;
    std::int32_t _unloadMs;
    std::int32_t _dispatchMs;
    std::int32_t _graceMs;
    std::function<bool()> _tutorialEligible;

    Shared::DeliveryFleetState _state;
    Shared::DeliveryFleetState _published;
    bool _pending = false;
    bool _republish = false;  // a dropped publication's change is still to be published
    std::int64_t _sincePublish = 0;
    bool _unreadyReported = false;
    std::set<std::string, std::less<>> _truckless;  // orders handed out without a truck, logged once each
    Foundation::Subscription _dropped;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Server
