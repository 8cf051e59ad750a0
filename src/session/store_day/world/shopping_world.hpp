#pragma once

// How the host's customer simulation sees the store. It keeps an index of the
// shelf lanes and checkout counters of the bound gameplay scene and answers
// every customer world interface from the navigation mesh, the inventory and
// economy authorities and the session's facility checks. Positions cross the
// interfaces in whole millimetres. No query raises on missing scene data: a
// missing presentation, layout, lane, navigation sample or path answers false,
// an empty list or 0. Bound on every device; only the host's authorities ask.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "features/customers/server/customer_shopping_world.hpp"
#include "features/customers/server/headless_customer_walker.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "features/inventory/shelves/shelf_lane_entity.hpp"
#include "features/inventory/storage/trash_bin_entity.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

class ShoppingWorld final : public Features::Customers::Server::ICustomerShoppingWorld,
                            public Features::Customers::Server::ICustomerSpawnWorld,
                            public Features::Customers::Server::ICustomerShelfTargetWorld,
                            public Features::Customers::Server::ICustomerArrivalWorld,
                            public Features::Customers::Server::ICustomerHygieneWorld,
                            public Features::Customers::Server::ICustomerStockWorld,
                            public Features::Customers::Server::ICustomerCheckoutQueueWorld,
                            public Features::Customers::Server::ICustomerCheckoutStationsWorld,
                            public Features::Customers::Server::ICustomerTravelWorld,
                            public Features::Customers::Server::ICustomerPositionWorld,
                            public Features::Customers::Server::ICustomerFacilityWorld,
                            public Features::Customers::Server::ICustomerCheckoutReachabilityWorld,
                            public Features::Customers::Server::ICustomerWaitingWalkWorld,
                            public Features::Customers::Server::ICustomerTheftRecoveryWorld,
                            public Features::Customers::Server::ICustomerTheftContext {
public:
    using Point = Features::Customers::Server::CustomerWorldPoint;
    using ShelfTarget = Features::Customers::Server::CustomerShelfTarget;
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;
    using Lane = Features::Inventory::Client::ShelfLaneEntity;
    using Fixture = Features::Inventory::Client::ShelfFixture;

    static constexpr std::string_view InitialCheckoutId = "checkout.initial";
    static constexpr float SampleMeters = 0.3f;
    // How far the floor may move a queue place past the authored ones (or behind a built counter) off its line.
    static constexpr float ExtendedPlaceMeters = 0.1f;
    static constexpr float OriginSampleMeters = 2.5f;
    static constexpr float InFrontMeters = 0.55f;
    static constexpr float NearCheckoutSquaredMeters = 100.0f;
    static constexpr std::int32_t WaitingWalkAttempts = 12;
    static constexpr float WaitingWalkMinimumMeters = 0.75f;

    explicit ShoppingWorld(StoreDayRuntimeSession& owner);

    // Millimetres to metres in single precision, and back rounded half to even.
    static Engine::Vec3 ToMeters(const Point& point);
    static Point ToMillimeters(Engine::Vec3 position);

    // Unbinds, then indexes every shelf lane, counter layout and trash bin of the scene and takes its customer
    // presentation root (the last found).
    void Bind(Engine::EngineInstance& engine, Engine::Scene scene);
    void Unbind();
    void SetNavigation(std::shared_ptr<IShoppingNavigation> navigation) { _navigation = std::move(navigation); }
    const std::shared_ptr<IShoppingNavigation>& Navigation() const noexcept { return _navigation; }
    IShoppingCustomerPresentation* Presentation() const noexcept { return _presentation; }
    // Where customers stand and whether they arrived while no customer presentation is bound (a host without
    // customer figures); null: nobody arrives.
    void SetWalker(std::shared_ptr<Features::Customers::Server::HeadlessCustomerWalker> walker) {
        _walker = std::move(walker);
    }
    const std::shared_ptr<Features::Customers::Server::HeadlessCustomerWalker>& Walker() const noexcept {
        return _walker;
    }

    // Shelves placed or removed at run time and the store layout's changes.
    void RegisterShelf(Fixture* fixture);
    void UnregisterShelf(Fixture* fixture);
    void RegisterCheckout(IShoppingCheckoutLayout* layout);
    void UnregisterCheckout(std::string_view stationId);
    void InvalidateLayout();
    // The indexed lane while it is alive, or null.
    Lane* FindLane(std::string_view shelfId, std::string_view laneId);
    const std::vector<Features::Inventory::Client::TrashBinEntity*>& Bins() const noexcept { return _bins; }

    // ICustomerShoppingWorld
    bool TryGetSpawnPoint(Point& point) override;
    bool TryGetEntryPoint(Point& point) override;
    bool TryGetExitPoint(Point& point) override;
    bool TryGetCheckoutPoint(Point& point) override;
    bool IsPlayerNearCheckout(std::string_view playerId) override;
    bool TryGetUnitCost(std::string_view productId, std::int32_t& unitCostCents) override;
    bool TryGetUnitPrice(std::string_view productId, std::int32_t& unitPriceCents) override;
    bool TryGetMarketPrice(std::string_view productId, std::int32_t& marketPriceCents) override;
    bool TryFindNearestAvailableShelf(std::string_view productId, const Point& origin, ShelfTarget& target) override;
    bool TryPlanTakeOne(std::string_view customerId, const ShelfTarget& target, std::optional<Plan>& plan,
                        std::string& failureReason) override;
    bool TryPlanCheckout(std::string_view transactionId, std::string_view actorId, std::string_view customerId,
                         std::int32_t amountCents, std::optional<Plan>& plan, std::string& failureReason) override;
    // ICustomerSpawnWorld: the street's far end for an odd seed when a street is attached.
    bool TryGetSpawnPoint(std::uint64_t seed, Point& point) override;
    // ICustomerShelfTargetWorld
    bool ShelfTargetsReady() override;
    bool TryRefreshShelfTarget(const ShelfTarget& saved, ShelfTarget& current) override;
    // ICustomerArrivalWorld
    bool HasCustomerArrived(std::string_view customerId, const Point& target) override;
    // ICustomerHygieneWorld
    std::int32_t GetHygienePenalty(std::string_view customerId) override;
    // ICustomerStockWorld
    bool HasProductStock(std::string_view productId) override;
    // ICustomerCheckoutQueueWorld: the raw queue point of "checkout.initial".
    bool TryGetCheckoutQueuePoint(std::int32_t index, Point& point) override;
    // ICustomerCheckoutStationsWorld
    std::vector<std::string> GetOpenCheckoutStationIds() override;
    void CopyOpenCheckoutStationIds(std::vector<std::string>& ids) override;
    bool TryGetCheckoutQueuePoint(std::string_view stationId, std::int32_t index, Point& point) override;
    bool IsPlayerNearCheckout(std::string_view playerId, std::string_view stationId) override;
    // ICustomerTravelWorld
    bool TryGetTravelDistanceMillimeters(const Point& from, const Point& to, std::int64_t& distance) override;
    // ICustomerPositionWorld
    bool TryGetCustomerPosition(std::string_view customerId, Point& point) override;
    // ICustomerFacilityWorld
    bool IsCheckoutOperational(std::string_view stationId) const override;
    bool IsShelfOperational(std::string_view shelfId) const override;
    bool HasUnavailableCheckout() const override;
    // ICustomerCheckoutReachabilityWorld
    bool CanReachCheckout(const Point& origin, const Point& destination) override;
    // ICustomerWaitingWalkWorld: at most 12 seeded tries for a point inside the opened store.
    bool TryGetWaitingWalkPoint(const Point& origin, std::uint64_t seed, double radiusMeters, Point& point) override;
    // ICustomerTheftRecoveryWorld
    bool TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId, std::string_view laneId,
                             std::string_view productId, std::int32_t quantity, std::int32_t& returned,
                             std::optional<Plan>& plan) override;
    // ICustomerTheftContext
    std::int32_t BusinessDay() override;
    std::int64_t CaptureShelfUnits() override;

private:
    using LaneKey = std::pair<std::string, std::string>;

    void RefreshSceneReferences();
    bool Sample(Engine::Vec3 point, float radius, Engine::Vec3& sampled) const;
    bool Path(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) const;
    static double PathLength(const std::vector<Engine::Vec3>& corners);
    bool TryStandingPoint(Lane& lane, Engine::Vec3& point) const;
    // A counter's queue place `index` from its layout: the pay point, the authored places, then places further
    // along the line of the last two, `extended` set for those (the callers keep them to the opened store).
    bool TryLayoutQueuePoint(const IShoppingCheckoutLayout& layout, std::int32_t index, Engine::Vec3& point,
                             bool& extended) const;
    // Whether a queue place worked out at `candidate` and found on the floor at `sampled` lies in the opened store
    // and at most ExtendedPlaceMeters off its line: the end of every counter's queue, authored or built.
    bool StandsInLine(Engine::Vec3 candidate, Engine::Vec3 sampled) const;
    IShoppingCheckoutLayout* Layout(std::string_view stationId) const;
    std::string ShelfIdOf(const Lane* lane) const;

    StoreDayRuntimeSession& _owner;
    Engine::EngineInstance* _engine = nullptr;
    Engine::Scene _scene;
    std::shared_ptr<IShoppingNavigation> _navigation;
    IShoppingCustomerPresentation* _presentation = nullptr;
    std::shared_ptr<Features::Customers::Server::HeadlessCustomerWalker> _walker;
    std::vector<Lane*> _lanes;
    std::map<LaneKey, Lane*> _laneIndex;
    std::map<const Lane*, Fixture*> _fixtures;
    bool _lanesDirty = false;
    std::vector<Features::Inventory::Client::TrashBinEntity*> _bins;
    // The queue points worked out this frame, by station and index: an entry of an earlier frame is worked out again
    // in place, so a frame's lookups allocate nothing once every station's points have entries.
    struct QueueKeyLess {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            const std::string_view left(a.first);
            const std::string_view right(b.first);
            return left != right ? left < right : a.second < b.second;
        }
    };
    struct QueuePoint {
        Point At{};
        std::int64_t Frame = -1;
    };
    std::map<std::pair<std::string, std::int32_t>, QueuePoint, QueueKeyLess> _queuePoints;
    // Each player's pose as last parsed from its latest canonical state (parsed again when that state changes).
    struct ParsedPose {
        std::uint64_t Sequence = 0;
        std::string Payload;
        bool Valid = false;
        Engine::Vec3 At{};
    };
    std::map<std::string, ParsedPose, std::less<>> _playerPoses;
    std::vector<std::string> _sortedCheckoutIds;
    std::vector<std::string> _openCheckoutIds;
    std::map<std::string, IShoppingCheckoutLayout*, std::less<>> _checkoutLayouts;
    // The corners of the last travel distance measured, kept for their storage.
    std::vector<Engine::Vec3> _travelCorners;
    // A counter's queue points as last read (TryLayoutQueuePoint), kept for their storage.
    mutable std::vector<std::optional<Engine::Vec3>> _queueScratch;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
