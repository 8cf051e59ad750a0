/*
 * Answers the shopping simulation's questions about the running store: where customers appear,
 * queue and stand at shelves, what products cost, and what a take or a checkout would change. Bind
 * fills the registries of lanes, checkout layouts and bins from the scene; the Register and
 * Unregister methods keep them current until Unbind. Positions are worked out in metres and handed
 * out as whole millimetres, and lane order is restored lazily by RefreshSceneReferences before it
 * matters. Queries report false, zero or an empty result when the scene, the navigation or an
 * authority they need is absent. Stock and money are not changed here: those methods hand back
 * plans for the caller.
 */
#include "session/store_day/world/shopping_world.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/diagnostics/performance_diagnostics.hpp"
#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "features/player/shared/player_pose_frame.hpp"
#include "session/store_day/spine/plan_composition.hpp"
#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::Text::Utf16OrdinalCompare;

namespace {

// Under the default rounding mode nearbyint sends ties to the even neighbour: 62.5 gives 62 and
// 187.5 gives 188. The rounded value must fit 32 bits.
std::int32_t RoundHalfEven(float value) {
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(value)));
}

// A component already asked to be destroyed counts as gone, even while its object still exists.
bool Alive(const Engine::Component* component) {
    return component != nullptr && component->IsAlive() && !component->IsDestroyRequested();
}

}  // namespace

ShoppingWorld::ShoppingWorld(StoreDayRuntimeSession& owner) : _owner(owner) {}

Engine::Vec3 ShoppingWorld::ToMeters(const Point& point) {
    return {static_cast<float>(point.XMillimeters) / 1000.0f, static_cast<float>(point.YMillimeters) / 1000.0f,
            static_cast<float>(point.ZMillimeters) / 1000.0f};
}

// A position of 0.0625 m becomes 62 mm, so converting back with ToMeters can differ from the
// original by about half a millimetre per axis.
ShoppingWorld::Point ShoppingWorld::ToMillimeters(Engine::Vec3 position) {
    return {RoundHalfEven(position.x * 1000.0f), RoundHalfEven(position.y * 1000.0f),
            RoundHalfEven(position.z * 1000.0f)};
}

// ---- scene binding ------------------------------------------------------------------------------------------------

void ShoppingWorld::Bind(Engine::EngineInstance& engine, Engine::Scene scene) {
    // Starting from empty registries keeps pointers into a previously bound scene from mixing with
    // the new ones.
    Unbind();
    _engine = &engine;
    _scene = scene;
    {
        const auto measure =
            Foundation::Diagnostics::PerformanceDiagnostics::Measure(Foundation::Diagnostics::PerformanceArea::SceneSearch);
        for (auto* fixture : scene.FindComponents<Fixture>()) {
            RegisterShelf(fixture);
        }
        // When several presentations are found, the last one stays in use.
        for (auto* presentation : scene.FindComponents<IShoppingCustomerPresentation>()) {
            _presentation = presentation;
        }
        for (auto* layout : scene.FindComponents<IShoppingCheckoutLayout>()) {
            RegisterCheckout(layout);
        }
        _bins = scene.FindComponents<Features::Inventory::Client::TrashBinEntity>();
    }
    // The sort runs outside the block above, so the SceneSearch measurement covers the searches
    // and registrations but not the ordering.
    RefreshSceneReferences();
}

// Drops the pointers held into the scene along with everything derived from them. The installed
// navigation and the parsed player poses are left in place.
void ShoppingWorld::Unbind() {
    _engine = nullptr;
    _scene = {};
    _lanes.clear();
    _laneIndex.clear();
    _fixtures.clear();
    _bins.clear();
    _checkoutLayouts.clear();
    _sortedCheckoutIds.clear();
    _openCheckoutIds.clear();
    InvalidateLayout();
    _presentation = nullptr;
}

void ShoppingWorld::RegisterShelf(Fixture* fixture) {
    if (fixture == nullptr) {
        return;
    }
    // The argument true takes in lanes on inactive objects too, so a lane that is switched off at
    // registration is still known later.
    for (auto* lane : fixture->Object().GetComponentsInChildren<Lane>(true)) {
        LaneKey key{fixture->ShelfEntityId(), lane->LaneId()};
        // A shelf and lane id pair names one lane. A later registration under the same pair
        // replaces the earlier lane in all three containers, so registering a fixture twice does
        // not list its lanes twice.
        if (const auto found = _laneIndex.find(key); found != _laneIndex.end()) {
            std::erase(_lanes, found->second);
            _fixtures.erase(found->second);
        }
        _laneIndex[key] = lane;
        _fixtures[lane] = fixture;
        _lanes.push_back(lane);
    }
    _lanesDirty = true;
}

void ShoppingWorld::UnregisterShelf(Fixture* fixture) {
    // Walks backwards because erasing entry i shifts only the entries after it, which were already
    // visited. The remaining lanes keep their relative order, so no new sort is needed.
    for (auto i = _lanes.size(); i-- > 0;) {
        Lane* lane = _lanes[i];
        const auto owner = _fixtures.find(lane);
        if (owner == _fixtures.end() || owner->second != fixture) {
            continue;
        }
        // The index is searched by lane pointer rather than by key, so the entry is found even if
        // the ids read from the fixture or the lane no longer match those it was registered under.
        for (auto entry = _laneIndex.begin(); entry != _laneIndex.end(); ++entry) {
            if (entry->second == lane) {
                _laneIndex.erase(entry);
                break;
            }
        }
        _fixtures.erase(owner);
        _lanes.erase(_lanes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ShoppingWorld::RegisterCheckout(IShoppingCheckoutLayout* layout) {
    if (layout == nullptr) {
        return;
    }
    const std::string id = layout->StationId();
    // The sorted list takes an id once, while the map takes the newest layout for it. Replacing a
    // counter's layout therefore leaves a single entry in the order that
    // CopyOpenCheckoutStationIds follows.
    if (!_checkoutLayouts.contains(id)) {
        _sortedCheckoutIds.push_back(id);
        std::sort(_sortedCheckoutIds.begin(), _sortedCheckoutIds.end(), Foundation::Text::Utf16OrdinalLess{});
    }
    _checkoutLayouts[id] = layout;
    InvalidateLayout();
}

void ShoppingWorld::UnregisterCheckout(std::string_view stationId) {
    if (const auto found = _checkoutLayouts.find(stationId); found != _checkoutLayouts.end()) {
        _checkoutLayouts.erase(found);
    }
    std::erase(_sortedCheckoutIds, stationId);
    // Queue places cached for the removed counter would otherwise still be returned for the rest
    // of the frame.
    InvalidateLayout();
}

// Must follow every change of the checkout layouts, since TryGetCheckoutQueuePoint looks in this
// cache before it looks at the layout.
void ShoppingWorld::InvalidateLayout() {
    _queuePoints.clear();
}

void ShoppingWorld::RefreshSceneReferences() {
    if (!_lanesDirty) {
        return;
    }
    _lanesDirty = false;
    // Orders by shelf id, then lane id, so the order does not depend on how the scene search or
    // the registrations happened to run. TryFindNearestAvailableShelf relies on it to settle equal
    // distances.
    std::sort(_lanes.begin(), _lanes.end(), [this](const Lane* a, const Lane* b) {
        const int shelf = Utf16OrdinalCompare(ShelfIdOf(a), ShelfIdOf(b));
        return shelf != 0 ? shelf < 0 : Utf16OrdinalCompare(a->LaneId(), b->LaneId()) < 0;
    });
}

// An empty text means the lane is unregistered or its fixture is gone. The shelf search skips such
// lanes, and in the sort they come before the others.
std::string ShoppingWorld::ShelfIdOf(const Lane* lane) const {
    const auto found = _fixtures.find(lane);
    return found != _fixtures.end() && Alive(found->second) ? found->second->ShelfEntityId() : std::string();
}

// Null covers both an unknown id pair and a lane whose component is being destroyed, so callers
// need a single check.
ShoppingWorld::Lane* ShoppingWorld::FindLane(std::string_view shelfId, std::string_view laneId) {
    const auto found = _laneIndex.find(LaneKey{std::string(shelfId), std::string(laneId)});
    return found != _laneIndex.end() && Alive(found->second) ? found->second : nullptr;
}

IShoppingCheckoutLayout* ShoppingWorld::Layout(std::string_view stationId) const {
    const auto found = _checkoutLayouts.find(stationId);
    return found != _checkoutLayouts.end() ? found->second : nullptr;
}

// ---- navigation ---------------------------------------------------------------------------------------------------

bool ShoppingWorld::Sample(Engine::Vec3 point, float radius, Engine::Vec3& sampled) const {
    return _navigation && _navigation->SamplePosition(point, radius, sampled);
}

// An empty corner list counts as failure. PathLength would measure it as 0 and make an unreachable
// shelf look like the nearest one.
bool ShoppingWorld::Path(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) const {
    corners.clear();
    return _navigation && _navigation->CalculatePath(from, to, corners) && !corners.empty();
}

// Sums the straight legs between neighbouring corners: legs of 3 m and 4 m give 7. Fewer than two
// corners give 0.
double ShoppingWorld::PathLength(const std::vector<Engine::Vec3>& corners) {
    double length = 0.0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += static_cast<double>(glm::distance(corners[i - 1], corners[i]));
    }
    return length;
}

bool ShoppingWorld::TryStandingPoint(Lane& lane, Engine::Vec3& point) const {
    Engine::Vec3 sampled{};
    // The nearest navigable point may lie beside or behind the shelf, so the lane itself must
    // confirm that the sampled point is in front of it. `point` is left untouched on failure.
    if (!Sample(lane.CustomerStandingPosition(), SampleMeters, sampled) || !lane.IsCustomerStandingInFront(sampled)) {
        return false;
    }
    point = sampled;
    return true;
}

// ---- points -------------------------------------------------------------------------------------------------------

bool ShoppingWorld::TryGetSpawnPoint(Point& point) {
    point = {};
    Engine::Vec3 position{};
    if (_presentation == nullptr || !_presentation->TryGetSpawnPoint(position)) {
        return false;
    }
    point = ToMillimeters(position);
    return true;
}

bool ShoppingWorld::TryGetSpawnPoint(std::uint64_t seed, Point& point) {
    point = {};
    Engine::Vec3 position{};
    // The seed's lowest bit picks the place: 7 tries the street's end, 8 goes straight to the
    // ordinary spawn point. An odd seed also falls back to the ordinary one when there is no
    // street point, so the same seed gives the same choice in an unchanged scene.
    if (_presentation != nullptr && (seed & 1u) != 0 && _presentation->TryGetStreetSpawnPoint(position)) {
        point = ToMillimeters(position);
        return true;
    }
    return TryGetSpawnPoint(point);
}

bool ShoppingWorld::TryGetEntryPoint(Point& point) {
    point = {};
    Engine::Vec3 position{};
    if (_presentation == nullptr || !_presentation->TryGetEntryPoint(position)) {
        return false;
    }
    point = ToMillimeters(position);
    return true;
}

bool ShoppingWorld::TryGetExitPoint(Point& point) {
    point = {};
    Engine::Vec3 position{};
    if (_presentation == nullptr || !_presentation->TryGetExitPoint(position)) {
        return false;
    }
    point = ToMillimeters(position);
    return true;
}

// Gives the initial counter's pay point as authored. It is neither moved onto the navigation mesh
// nor tied to the counter being operational.
bool ShoppingWorld::TryGetCheckoutPoint(Point& point) {
    RefreshSceneReferences();
    point = {};
    const auto* layout = Layout(InitialCheckoutId);
    const auto pay = layout != nullptr ? layout->PayPoint() : std::nullopt;
    if (!pay) {
        return false;
    }
    point = ToMillimeters(*pay);
    return true;
}

// Index 0 is the pay point, and 1 up to the authored count are the authored places. `extended`
// tells the caller that the place was calculated beyond them and still has to be checked against
// the store's floor.
bool ShoppingWorld::TryLayoutQueuePoint(const IShoppingCheckoutLayout& layout, std::int32_t index,
                                        Engine::Vec3& point, bool& extended) const {
    extended = false;
    std::optional<Engine::Vec3> chosen = layout.PayPoint();
    if (index > 0) {
        // The scratch list is shared with the station overload of TryGetCheckoutQueuePoint, which
        // refills it after this call. References into it must not be kept past the return.
        auto& queue = _queueScratch;
        layout.QueuePointsInto(queue);
        const auto authored = static_cast<std::int64_t>(queue.size());
        if (index <= authored) {
            chosen = queue[static_cast<std::size_t>(index - 1)];
        } else if (authored > 0) {
            // Past its authored places the queue goes on in the line of its last two (the pay point and the first
            // place when only one is authored), a step of the same length for every further customer.
            const auto& last = queue.back();
            const auto& before = authored > 1 ? queue[queue.size() - 2] : chosen;
            if (!last || !before) {
                return false;
            }
            const Engine::Vec3 step = *last - *before;
            // The squared length 1e-6 is that of a 1 mm step. Two places that close together give
            // no usable direction, so the queue ends at its authored places.
            if (glm::dot(step, step) <= 1e-6f) {
                return false;
            }
            // With places authored at 1 m and 2 m behind the pay point, index 4 lies two steps
            // past the last: 2 + 1 * (4 - 2) = 4 m.
            chosen = *last + step * static_cast<float>(index - authored);
            extended = true;
        }
    }
    if (!chosen) {
        return false;
    }
    point = *chosen;
    return true;
}

// The distance is measured on x and z alone, so a floor lying higher or lower than the calculated
// place does not count against it. Sampling can push a place sideways round an obstacle, and
// beyond ExtendedPlaceMeters it no longer belongs to the line.
bool ShoppingWorld::StandsInLine(Engine::Vec3 candidate, Engine::Vec3 sampled) const {
    // The place stands in the line on the opened store's floor, or the queue ends before it.
    return _owner.Services().InsideOpenedStore(sampled.x, sampled.y, sampled.z) &&
           glm::distance(Engine::Vec2(sampled.x, sampled.z), Engine::Vec2(candidate.x, candidate.z)) <=
               ExtendedPlaceMeters;
}

// Serves the initial counter from its layout alone: the place is not sampled on the navigation
// mesh, not cached, and given even when the counter is not operational. The overload with a
// station id does all three checks differently.
bool ShoppingWorld::TryGetCheckoutQueuePoint(std::int32_t index, Point& point) {
    RefreshSceneReferences();
    point = {};
    const auto* layout = Layout(InitialCheckoutId);
    Engine::Vec3 position{};
    bool extended = false;
    if (layout == nullptr || !TryLayoutQueuePoint(*layout, index, position, extended) ||
        (extended && !_owner.Services().InsideOpenedStore(position.x, position.y, position.z))) {
        return false;
    }
    point = ToMillimeters(position);
    return true;
}

// Works a place out at most once per frame while it succeeds; failures are not cached and are
// tried again on the next call. A counter that stops being operational can thus keep its cached
// places until the next frame or InvalidateLayout.
bool ShoppingWorld::TryGetCheckoutQueuePoint(std::string_view stationId, std::int32_t index, Point& point) {
    point = {};
    const std::int64_t frame = _engine != nullptr ? _engine->Time().FrameCount() : 0;
    auto cached = _queuePoints.find(std::pair<std::string_view, std::int32_t>(stationId, index));
    if (cached != _queuePoints.end() && cached->second.Frame == frame) {
        point = cached->second.At;
        return true;
    }
    // The iterator is used again at the end to store the result, so nothing called in between may
    // clear the cache.
    if (cached != _queuePoints.end()) {
        cached->second.Frame = -1;  // worked out again below; stays stale if that fails
    }
    const auto* layout = Layout(stationId);
    Engine::Vec3 candidate{};
    bool extended = false;
    // This also runs for a built counter, whose candidate is replaced below: a layout that has no
    // place for this index ends the queue there too.
    if (!IsCheckoutOperational(stationId) || layout == nullptr ||
        !TryLayoutQueuePoint(*layout, index, candidate, extended)) {
        return false;
    }
    // A built counter's places are all worked out from its standing pose, so every one behind it is checked.
    const auto standing = _owner.FacilityStandingPose(stationId, 0);
    // The standing pose takes precedence over the authored positions, which then supply only the
    // spacing between customers.
    if (standing) {
        extended = index > 0;
        const auto pay = layout->PayPoint();
        auto& queue = _queueScratch;
        layout->QueuePointsInto(queue);
        // The spacing is the distance from the pay point to the first authored place. At 0.8 m,
        // index 3 is set back from the standing position by 2.4 times the pose's second vector.
        const float spacing =
            pay && !queue.empty() && queue.front() ? glm::distance(*pay, *queue.front()) : 0.0f;
        candidate = standing->first - standing->second * (spacing * static_cast<float>(std::max(0, index)));
    }
    Engine::Vec3 sampled{};
    // Index 0 of a built counter and the authored places of other counters need only a navigable
    // point nearby; the remaining places must also pass StandsInLine.
    if (!Sample(candidate, SampleMeters, sampled) || (extended && !StandsInLine(candidate, sampled))) {
        return false;
    }
    point = ToMillimeters(sampled);
    if (cached == _queuePoints.end()) {
        cached = _queuePoints.emplace(std::make_pair(std::string(stationId), index), QueuePoint{}).first;
    }
    cached->second = {point, frame};
    return true;
}

bool ShoppingWorld::IsPlayerNearCheckout(std::string_view playerId) {
    return IsPlayerNearCheckout(playerId, InitialCheckoutId);
}

// Measures from the player's last replicated pose to queue place 0 of the station. A counter that
// is not operational has no such place, so nobody is near it.
bool ShoppingWorld::IsPlayerNearCheckout(std::string_view playerId, std::string_view stationId) {
    const auto router = _owner.Router();
    if (!router) {
        return false;
    }
    // The latest pose read in place; parsed only when it changed since the last look.
    const auto* pose =
        router->FindAuthorityEphemeralState(playerId, Features::Player::Shared::PlayerPoseSchemas::StateTypeId);
    if (pose == nullptr || !Features::Player::Shared::PlayerPoseSchemas::IsSupported(pose->StateSchemaVersion)) {
        return false;
    }
    Point queue;
    if (!TryGetCheckoutQueuePoint(stationId, 0, queue)) {
        return false;
    }
    auto parsed = _playerPoses.find(playerId);
    if (parsed == _playerPoses.end()) {
        parsed = _playerPoses.emplace(std::string(playerId), ParsedPose{}).first;
        parsed->second.Sequence = pose->Sequence + 1;  // never taken for this pose
    }
    auto& seen = parsed->second;
    // Both the sequence and the payload must match for the parsed pose to be reused, so a repeated
    // sequence number with another payload is parsed again.
    if (seen.Sequence != pose->Sequence || seen.Payload != pose->Payload) {
        seen.Sequence = pose->Sequence;
        seen.Payload.assign(pose->Payload);
        // Cleared before parsing, so an unreadable payload is remembered as invalid and is not
        // parsed anew on every call.
        seen.Valid = false;
        const auto read = Json::Read(pose->Payload);
        if (read.Ok() && read.Root->IsObject()) {
            float coordinates[3] = {};
            const char* names[3] = {"x", "y", "z"};
            seen.Valid = true;
            // All three coordinates are required. The first one that is missing or not a number
            // ends the loop and leaves the pose invalid.
            for (int i = 0; i < 3 && seen.Valid; ++i) {
                const Json::Value* value = read.Root->Find(names[i]);
                const auto number = value != nullptr ? value->AsFloat() : std::nullopt;
                seen.Valid = number.has_value();
                coordinates[i] = number ? static_cast<float>(*number) : 0.0f;
            }
            seen.At = {coordinates[0], coordinates[1], coordinates[2]};
        }
    }
    if (!seen.Valid) {
        return false;
    }
    const Engine::Vec3 offset = seen.At - ToMeters(queue);
    // Compares squares to spare the root, so the limit is in square metres: an offset of 1, 0 and
    // 2 m gives 5. Height counts as well.
    return glm::dot(offset, offset) <= NearCheckoutSquaredMeters;
}

// ---- prices and stock ---------------------------------------------------------------------------------------------

bool ShoppingWorld::TryGetUnitCost(std::string_view productId, std::int32_t& unitCostCents) {
    unitCostCents = 0;
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    // A cost of 0 is accepted here, whereas the unit price and the market price below must be
    // above zero.
    if (!_owner.Products()->TryGet(productId, product) || !product || product->UnitCostCents() < 0) {
        return false;
    }
    unitCostCents = product->UnitCostCents();
    return true;
}

bool ShoppingWorld::TryGetUnitPrice(std::string_view productId, std::int32_t& unitPriceCents) {
    unitPriceCents = 0;
    auto* economy = _owner.EconomyAuthority();
    const auto price = economy != nullptr ? economy->TryGetProductPrice(productId) : std::nullopt;
    // A price still at revision 0 is treated as not set, whatever amount it carries.
    if (!price || price->Revision == 0 || price->UnitPriceCents <= 0) {
        return false;
    }
    unitPriceCents = price->UnitPriceCents;
    return true;
}

bool ShoppingWorld::TryGetMarketPrice(std::string_view productId, std::int32_t& marketPriceCents) {
    marketPriceCents = 0;
    std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
    if (!_owner.Products()->TryGet(productId, product) || !product || product->MarketPriceCents() <= 0) {
        return false;
    }
    marketPriceCents = product->MarketPriceCents();
    return true;
}

bool ShoppingWorld::HasProductStock(std::string_view productId) {
    auto* inventory = _owner.InventoryAuthority();
    return inventory != nullptr && inventory->HasProductStock(productId);
}

std::int32_t ShoppingWorld::BusinessDay() {
    auto* day = _owner.StoreDayAuthority();
    return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
}

std::int64_t ShoppingWorld::CaptureShelfUnits() {
    auto* inventory = _owner.InventoryAuthority();
    return inventory != nullptr ? inventory->CaptureShelfUnitCount() : 0;
}

std::int32_t ShoppingWorld::GetHygienePenalty(std::string_view customerId) {
    return _owner.Services().Hygiene(customerId);
}

// ---- shelves ------------------------------------------------------------------------------------------------------

bool ShoppingWorld::TryFindNearestAvailableShelf(std::string_view productId, const Point& origin,
                                                 ShelfTarget& target) {
    RefreshSceneReferences();
    target = {};
    auto* inventory = _owner.InventoryAuthority();
    if (inventory == nullptr) {
        return false;
    }
    Engine::Vec3 start = ToMeters(origin);
    Engine::Vec3 sampledOrigin{};
    // The path should start on the navigation mesh. If no navigable point lies within
    // OriginSampleMeters, the raw origin is tried, and Path decides whether it can be used.
    if (Sample(start, OriginSampleMeters, sampledOrigin)) {
        start = sampledOrigin;
    }
    double best = std::numeric_limits<double>::max();
    bool found = false;
    std::vector<Engine::Vec3> corners;
    for (Lane* lane : _lanes) {
        // The lane's state and stock are tested before any navigation query, so paths are
        // calculated only for lanes that could serve the product.
        const std::string shelfId = ShelfIdOf(lane);
        if (shelfId.empty() || !Alive(lane) || !IsShelfOperational(shelfId) ||
            !inventory->HasLaneStock(shelfId, lane->LaneId(), productId)) {
            continue;
        }
        Engine::Vec3 standing{};
        if (!TryStandingPoint(*lane, standing) || !Path(start, standing, corners)) {
            continue;
        }
        const double length = PathLength(corners);
        // Walking length decides, not straight distance: a shelf 2 m away behind a wall with a 9 m
        // path loses to one with a 6 m path. The strict comparison keeps the first lane in sorted
        // order on a tie.
        if (length < best) {
            best = length;
            target = {shelfId, lane->LaneId(), std::string(productId), ToMillimeters(standing)};
            found = true;
        }
    }
    return found;
}

// Until this holds, a false from TryRefreshShelfTarget may only mean that the scene's lanes are
// not there yet.
bool ShoppingWorld::ShelfTargetsReady() { return _engine != nullptr && _scene.IsValid() && _scene.IsLoaded(); }

// Keeps the saved shelf, lane and product and works out just the standing point anew, as the shelf
// may have moved. Stock is not looked at; TryPlanTakeOne does that.
bool ShoppingWorld::TryRefreshShelfTarget(const ShelfTarget& saved, ShelfTarget& current) {
    current = {};
    Lane* lane = FindLane(saved.ShelfEntityId, saved.LaneId);
    Engine::Vec3 standing{};
    if (lane == nullptr || !IsShelfOperational(saved.ShelfEntityId) || !TryStandingPoint(*lane, standing)) {
        return false;
    }
    current = {saved.ShelfEntityId, saved.LaneId, saved.ProductId, ToMillimeters(standing)};
    return true;
}

bool ShoppingWorld::TryPlanTakeOne(std::string_view customerId, const ShelfTarget& target, std::optional<Plan>& plan,
                                   std::string& failureReason) {
    plan.reset();
    failureReason.clear();
    auto* inventory = _owner.InventoryAuthority();
    if (inventory == nullptr || !IsShelfOperational(target.ShelfEntityId) ||
        !inventory->HasLaneStock(target.ShelfEntityId, target.LaneId, target.ProductId)) {
        failureReason = "The shelf product changed or is out of stock.";
        return false;
    }
    return inventory->TryPlanCustomerTake(customerId, target.ShelfEntityId, target.LaneId, plan, failureReason);
}

bool ShoppingWorld::TryPlanReturnStolen(std::string_view customerId, std::string_view shelfId,
                                        std::string_view laneId, std::string_view productId, std::int32_t quantity,
                                        std::int32_t& returned, std::optional<Plan>& plan) {
    returned = 0;
    plan.reset();
    auto* inventory = _owner.InventoryAuthority();
    return inventory != nullptr &&
           inventory->TryPlanReturnStolen(customerId, shelfId, laneId, productId, quantity, returned, plan);
}

// ---- checkout -----------------------------------------------------------------------------------------------------

bool ShoppingWorld::TryPlanCheckout(std::string_view transactionId, std::string_view actorId,
                                    std::string_view customerId, std::int32_t amountCents, std::optional<Plan>& plan,
                                    std::string& failureReason) {
    plan.reset();
    failureReason.clear();
    auto* economy = _owner.EconomyAuthority();
    if (economy == nullptr) {
        failureReason = "Economy authority is unavailable.";
        return false;
    }
    const std::int64_t tip = _owner.Services().TipFor(amountCents);
    // The tip is part of the amount booked: 1250 cents with a tip of 100 are planned as 1350. A
    // total of 0 skips the economy and is accepted without a change.
    const std::int64_t gross = Foundation::CheckedAdd(amountCents, tip);
    Plan revenue = gross != 0 ? economy->PlanCheckoutNetRevenue(transactionId, gross, actorId) : Plan::AcceptNoChange();
    // The tip's own plan is added only to a revenue plan that really records something. The
    // customer is looked up for the station where the tip belongs.
    if (revenue.Accepted() && !revenue.Events().empty() && tip > 0) {
        std::optional<Features::Customers::Shared::CustomerEntityStateDto> customer;
        auto* customers = _owner.CustomerEntityAuthority();
        if (customers != nullptr && customers->TryCaptureCustomer(customerId, customer) && customer) {
            if (auto tipPlan = _owner.Services().TipPlan(customer->CheckoutStationId, tip)) {
                revenue = CombinePlans(revenue, *tipPlan);
            }
        }
    }
    // Checked after the combination, so a refusal by either part reaches the caller. The refused
    // plan is handed out as well, with its detail as the reason.
    if (!revenue.Accepted()) {
        failureReason = revenue.Detail();
    }
    const bool accepted = revenue.Accepted();
    plan = std::move(revenue);
    return accepted;
}

bool ShoppingWorld::IsCheckoutOperational(std::string_view stationId) const {
    const auto* layout = Layout(stationId);
    return layout != nullptr && layout->IsPresent() && _owner.FacilityOperational(stationId);
}

bool ShoppingWorld::IsShelfOperational(std::string_view shelfId) const { return _owner.FacilityOperational(shelfId); }

// One registered counter out of service is enough; without any registered counter the answer is
// false.
bool ShoppingWorld::HasUnavailableCheckout() const {
    for (const auto& id : _sortedCheckoutIds) {
        if (!IsCheckoutOperational(id)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ShoppingWorld::GetOpenCheckoutStationIds() {
    CopyOpenCheckoutStationIds(_openCheckoutIds);
    return _openCheckoutIds;
}

void ShoppingWorld::CopyOpenCheckoutStationIds(std::vector<std::string>& ids) {
    RefreshSceneReferences();
    // Written over the list's texts in place: a steady store's step allocates nothing for it.
    std::size_t count = 0;
    for (const auto& id : _sortedCheckoutIds) {
        if (!IsCheckoutOperational(id)) {
            continue;
        }
        if (count < ids.size()) {
            ids[count].assign(id);
        } else {
            ids.push_back(id);
        }
        ++count;
    }
    // Cuts off texts left from a longer list. If A, B and C were open and B closes, C is written
    // over B, the count is 2 and the old third entry goes.
    ids.resize(count);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
