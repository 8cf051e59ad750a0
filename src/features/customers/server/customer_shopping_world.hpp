#pragma once

// How the host's customer simulation sees the store. The required world
// answers points, prices, costs, shelf search and the plans that take a unit;
// the optional interfaces are found on the same object by a type test at each
// use, and each has a fixed fallback when missing. Answers never change
// authoritative state: plans come back and are committed with the customer's
// commit. A Try... that fails leaves its out value at zero or empty.
//
// Walking is the world's: a navigation-backed world walks each presented
// customer to the target of its state and answers travel distances
// (ICustomerTravelWorld), arrivals (ICustomerArrivalWorld) and positions
// (ICustomerPositionWorld); without them a walk ends when its straight-line
// travel time runs out. HeadlessCustomerWalker (headless_customer_walker.hpp)
// is the deterministic stand-in for a host without a scene.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/checkout/server/customer_facility_world.hpp"
#include "features/customers/server/customer_world_point.hpp"
#include "core/server/commands/authority_command_plan.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class ICustomerShoppingWorld {
public:
    virtual ~ICustomerShoppingWorld() = default;

    virtual bool TryGetSpawnPoint(CustomerWorldPoint& point) = 0;
    virtual bool TryGetEntryPoint(CustomerWorldPoint& point) = 0;
    virtual bool TryGetExitPoint(CustomerWorldPoint& point) = 0;
    virtual bool TryGetCheckoutPoint(CustomerWorldPoint& point) = 0;
    virtual bool IsPlayerNearCheckout(std::string_view playerId) = 0;
    virtual bool TryGetUnitCost(std::string_view productId, std::int32_t& unitCostCents) = 0;
    virtual bool TryGetUnitPrice(std::string_view productId, std::int32_t& unitPriceCents) = 0;
    virtual bool TryGetMarketPrice(std::string_view productId, std::int32_t& marketPriceCents) = 0;
    virtual bool TryFindNearestAvailableShelf(std::string_view productId, const CustomerWorldPoint& origin,
                                              CustomerShelfTarget& target) = 0;
    // An inventory plan that removes one unit from the target's lane, under the given transaction id.
    virtual bool TryPlanTakeOne(std::string_view transactionId, const CustomerShelfTarget& target,
                                std::optional<::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan>& plan,
                                std::string& failureReason) = 0;
    // An accepted economy plan that credits the store with the amount; false with a reason refuses the sale.
    virtual bool TryPlanCheckout(std::string_view transactionId, std::string_view actorId,
                                 std::string_view customerEntityId, std::int32_t amountCents,
                                 std::optional<::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan>& plan,
                                 std::string& failureReason) = 0;
};

class ICustomerStockWorld {
public:
    virtual ~ICustomerStockWorld() = default;
    virtual bool HasProductStock(std::string_view productId) = 0;
};

class ICustomerShelfTargetWorld {
public:
    virtual ~ICustomerShelfTargetWorld() = default;
    virtual bool ShelfTargetsReady() = 0;
    virtual bool TryRefreshShelfTarget(const CustomerShelfTarget& saved, CustomerShelfTarget& current) = 0;
};

class ICustomerTravelWorld {
public:
    virtual ~ICustomerTravelWorld() = default;
    virtual bool TryGetTravelDistanceMillimeters(const CustomerWorldPoint& from, const CustomerWorldPoint& to,
                                                 std::int64_t& distance) = 0;
};

class ICustomerArrivalWorld {
public:
    virtual ~ICustomerArrivalWorld() = default;
    virtual bool HasCustomerArrived(std::string_view customerId, const CustomerWorldPoint& target) = 0;
};

class ICustomerPositionWorld {
public:
    virtual ~ICustomerPositionWorld() = default;
    virtual bool TryGetCustomerPosition(std::string_view customerId, CustomerWorldPoint& point) = 0;
};

class ICustomerCheckoutStationsWorld {
public:
    virtual ~ICustomerCheckoutStationsWorld() = default;
    virtual std::vector<std::string> GetOpenCheckoutStationIds() = 0;
    // The same ids written into `ids`, whose storage a world may reuse; by default a copy of the list above.
    virtual void CopyOpenCheckoutStationIds(std::vector<std::string>& ids) { ids = GetOpenCheckoutStationIds(); }
    virtual bool TryGetCheckoutQueuePoint(std::string_view stationId, std::int32_t index,
                                          CustomerWorldPoint& point) = 0;
    virtual bool IsPlayerNearCheckout(std::string_view playerId, std::string_view stationId) = 0;
};

class ICustomerCheckoutQueueWorld {
public:
    virtual ~ICustomerCheckoutQueueWorld() = default;
    virtual bool TryGetCheckoutQueuePoint(std::int32_t index, CustomerWorldPoint& point) = 0;
};

// Whether a customer at the origin can walk to a station's next free queue point; unreachable stations are
// skipped when a queue is chosen.
class ICustomerCheckoutReachabilityWorld {
public:
    virtual ~ICustomerCheckoutReachabilityWorld() = default;
    virtual bool CanReachCheckout(const CustomerWorldPoint& origin, const CustomerWorldPoint& destination) = 0;
};

// A walkable point near the origin for a customer who has no station (`seed` chooses it, within `radiusMeters`).
class ICustomerWaitingWalkWorld {
public:
    virtual ~ICustomerWaitingWalkWorld() = default;
    virtual bool TryGetWaitingWalkPoint(const CustomerWorldPoint& origin, std::uint64_t seed, double radiusMeters,
                                        CustomerWorldPoint& point) = 0;
};

class ICustomerHygieneWorld {
public:
    virtual ~ICustomerHygieneWorld() = default;
    virtual std::int32_t GetHygienePenalty(std::string_view customerId) = 0;
};

// Puts stolen units back on their lane when a thief is caught: a plan for up to `quantity` units and how many of
// them fit (`returned`); false while the shelf transaction is not ready.
class ICustomerTheftRecoveryWorld {
public:
    virtual ~ICustomerTheftRecoveryWorld() = default;
    virtual bool TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId, std::string_view laneId,
                                     std::string_view productId, std::int32_t quantity, std::int32_t& returned,
                                     std::optional<::Quorvane::Pellowick::Server::Commands::AuthorityCommandPlan>& plan) = 0;
};

// What a thief's intent is measured against: the business day (from 1) and the units on every shelf.
class ICustomerTheftContext {
public:
    virtual ~ICustomerTheftContext() = default;
    virtual std::int32_t BusinessDay() = 0;
    virtual std::int64_t CaptureShelfUnits() = 0;
};

class ICustomerSpawnWorld {
public:
    virtual ~ICustomerSpawnWorld() = default;
    virtual bool TryGetSpawnPoint(std::uint64_t seed, CustomerWorldPoint& point) = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
