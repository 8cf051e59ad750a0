// The curbside authority's store: day and clock, spawning, players' whereabouts, shelf stock, the take, credit,
// return and salvage plans, the carton's resting point and the car's road check.

#include "session/store_day/wiring/curbside/curbside_world.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

#include "features/customers/day/customer_day_authority_runtime.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Shared::CustomerVisitKind;
using Features::StoreDay::Server::CustomerBusinessDayState;
using Features::StoreDay::Shared::StoreDayPhase;
using Pellowick::Server::Commands::AuthorityCommandRejection;
using Pellowick::Server::Replication::AuthorityPeerSyncState;

// Taken from a fresh snapshot on each call; 0 stands for no store day authority.
std::int32_t CurbsideWiring::CurbsideWorld::Day() {
    auto* day = _s.StoreDayAuthority();
    return day != nullptr ? day->CaptureSnapshot().DayNumber : 0;
}

// This is the customers' business-day clock, the same one CanSpawn compares the schedule's entries
// against, so the two agree on what "now" is.
std::int32_t CurbsideWiring::CurbsideWorld::ElapsedMilliseconds() {
    return _s.Customers()->Runtime().Statistics().ElapsedMilliseconds;
}

// Every condition has to hold, and the first that fails answers false. Nothing is reserved by a
// true answer: it describes this moment only, so it has to be asked again for a later one.
bool CurbsideWiring::CurbsideWorld::CanSpawn() {
    auto* day = _s.StoreDayAuthority();
    if (day == nullptr) {
        return false;
    }
    const auto snapshot = day->CaptureSnapshot();
    if (snapshot.Phase != StoreDayPhase::Open || snapshot.AdmissionsPaused || !_s.Services().CarMayCome()) {
        return false;
    }
    if (auto* customers = _s.CustomerEntityAuthority()) {
        // Read in place: asked every frame while the day is open.
        bool thief = false;
        // The flag only goes from false to true, so an ordinary customer visited after a thief
        // does not clear it.
        customers->VisitActive([&thief](const auto& customer) {
            thief = thief || customer.VisitKind == CustomerVisitKind::Thief;
        });
        if (thief) {
            return false;
        }
    }
    // A random event arriving while the car would approach would meet it at the kerb.
    auto& runtime = _s.Customers()->Runtime();
    // Without a schedule there is no random event to wait for, and the car may come.
    if (const auto& schedule = runtime.Schedule()) {
        const std::int64_t from = runtime.Statistics().ElapsedMilliseconds;
        // Both ends of the window count. With 60,000 ms elapsed and an approach of 2,000 ms, an
        // event scheduled at 60,000 or 62,000 blocks the car and one at 62,001 does not. Events
        // before the window are ignored.
        const std::int64_t to = from + _s.StoreBalance().Curbside.ApproachMilliseconds;
        for (const auto& entry : schedule->Entries()) {
            if (!entry.RandomEventId.empty() && entry.ScheduledTimeMilliseconds >= from &&
                entry.ScheduledTimeMilliseconds <= to) {
                return false;
            }
        }
    }
    return true;
}

// The customers' runtime can reach Closing or Completed while the store day's own phase is still
// Open, so both are asked. The customers' state counts only in the Open phase; in a phase before
// opening the answer is false whatever state the runtime is in.
bool CurbsideWiring::CurbsideWorld::IsClosing() {
    auto* day = _s.StoreDayAuthority();
    if (day == nullptr) {
        return false;
    }
    const auto phase = day->CaptureSnapshot().Phase;
    if (phase == StoreDayPhase::Closing || phase == StoreDayPhase::Completed) {
        return true;
    }
    const auto customers = _s.Customers()->Runtime().Statistics().State;
    return phase == StoreDayPhase::Open &&
           (customers == CustomerBusinessDayState::Closing || customers == CustomerBusinessDayState::Completed);
}

// The scene is part of the test because the stop and the handover point are read from it: without
// one, NearCar answers false and the return of goods is refused.
bool CurbsideWiring::CurbsideWorld::IsAvailable() {
    auto* server = _s.AuthorityServer();
    return _w._scene.Get() != nullptr && server != nullptr && server->SessionActive();
}

// A player who is known to the server but still synchronizing is not ready; the peer has to be in
// the Ready state.
bool CurbsideWiring::CurbsideWorld::Ready(std::string_view playerId) {
    auto* server = _s.AuthorityServer();
    const Pellowick::Server::Replication::AuthorityPeer* peer = nullptr;
    return server != nullptr && server->Peers().TryGet(playerId, peer) && peer != nullptr &&
           peer->State == AuthorityPeerSyncState::Ready;
}

// Two owners have to agree: the inventory knows what a player holds from the store, while the
// order's carton is known to the curbside authority. Asking the inventory alone would let the
// carton's carrier pass as empty-handed. Without an inventory the answer is false.
bool CurbsideWiring::CurbsideWorld::EmptyHands(std::string_view playerId) {
    auto* inventory = _s.InventoryAuthority();
    if (inventory == nullptr || !inventory->HasEmptyHands(playerId)) {
        return false;
    }
    return _w._authority == nullptr || !_w._authority->IsCarriedBy(playerId);
}

bool CurbsideWiring::CurbsideWorld::NearCar(std::string_view playerId) {
    auto* scene = _w._scene.Get();
    if (scene == nullptr) {
        return false;
    }
    const auto route = scene->ArrivalAnchors();
    if (route.empty()) {
        return false;
    }
    // Measured from the last arrival anchor, which is the stop, and not from where the car is on
    // its route. The answer is therefore the same while the car is still driving in or out.
    const auto& stop = route.back().Position;
    return Near(playerId, stop.x, stop.y, stop.z);
}

bool CurbsideWiring::CurbsideWorld::Near(std::string_view playerId, float x, float y, float z) {
    const auto& positions = _s.Inventory()->Positions();
    float px = 0.0f;
    float py = 0.0f;
    float pz = 0.0f;
    // A player whose position is not known counts as far away, so the action is refused rather
    // than allowed.
    if (!positions || !positions->TryGetPlayerPosition(playerId, px, py, pz)) {
        return false;
    }
    const double dx = double{px} - x;
    const double dy = double{py} - y;
    const double dz = double{pz} - z;
    // Squared distances are compared, height included, and the limit itself is inside: 10 m away
    // gives 100 <= 100 and passes, 10.01 m gives about 100.2 and fails.
    return dx * dx + dy * dy + dz * dz <= double{NearMeters} * NearMeters;
}

std::vector<CurbsideWiring::CurbsideWorld::StockEntry> CurbsideWiring::CurbsideWorld::Stock() {
    auto* inventory = _s.InventoryAuthority();
    auto* economy = _s.EconomyAuthority();
    if (inventory == nullptr || economy == nullptr) {
        return {};
    }
    // The map sorts by product id, so this list keeps the order in which products are first met on
    // the shelves, and the result follows it.
    std::vector<std::string> order;
    std::map<std::string, std::int64_t, std::less<>> units;
    for (const auto& shelf : inventory->CaptureEmployeeInventory().Shelves) {
        // Take makes the same test, so units on a shelf that is out of operation are neither
        // offered to an order nor taken for one.
        if (!_s.FacilityOperational(shelf.ShelfEntityId)) {
            continue;
        }
        for (const auto& lane : shelf.Lanes) {
            if (lane.Quantity <= 0 || lane.ProductId.empty()) {
                continue;
            }
            auto [at, added] = units.try_emplace(lane.ProductId, 0);
            // An id already present keeps its running total, and only its first appearance enters
            // the order list. A product on three lanes thus gives one entry with the sum of all
            // three.
            if (added) {
                order.push_back(lane.ProductId);
            }
            at->second += lane.Quantity;
        }
    }
    std::vector<StockEntry> stock;
    for (const auto& productId : order) {
        std::shared_ptr<const Features::Inventory::Shared::ProductDefinition> product;
        if (!_s.Services().MayOrder(productId) || !_s.Products()->TryGet(productId, product) || !product) {
            continue;
        }
        const auto price = economy->TryGetProductPrice(productId);
        // A product without a positive price is left out, so no order line can be built from this
        // stock with a zero sale price.
        if (!price || price->UnitPriceCents <= 0) {
            continue;
        }
        // The sum is kept in 64 bits and capped on the way out: 3,000,000,000 units would be
        // reported as 2,147,483,647 instead of wrapping to a negative number.
        const auto quantity = std::min<std::int64_t>(units[productId], std::numeric_limits<std::int32_t>::max());
        stock.push_back({productId, static_cast<std::int32_t>(quantity), product->MarketPriceCents(),
                         price->UnitPriceCents, product->UnitCostCents()});
    }
    return stock;
}

CurbsideWiring::CurbsideWorld::Plan CurbsideWiring::CurbsideWorld::Take(std::string_view playerId,
                                                                        std::string_view orderId,
                                                                        const Request& request) {
    auto* inventory = _s.InventoryAuthority();
    // Tested again at the moment of the take, because the shelf may have gone out of operation
    // since Stock listed it.
    if (inventory == nullptr || !_s.FacilityOperational(request.ShelfId)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(ShelfUnavailable));
    }
    return inventory->PlanExternalOrderTake(playerId, orderId, request.ShelfId, request.LaneId, request.ProductId);
}

CurbsideWiring::CurbsideWorld::Plan CurbsideWiring::CurbsideWorld::Credit(std::string_view playerId,
                                                                          const CurbsideState& state) {
    auto* economy = _s.EconomyAuthority();
    if (economy == nullptr) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, "No store cash to pay the order into.");
    }
    // The transaction id is derived from the order alone, for example "curbside.7.sale" for serial
    // 7, so planning the same order's credit twice gives the same id and not a second one.
    return economy->PlanCredit(state.OrderId() + ".sale", Features::Economy::Shared::EconomyCurrencyId::Primary,
                               state.RewardCents, Features::Economy::Shared::EconomyTransactionReason::SaleRevenue,
                               playerId);
}

// On false `at` is left as it was, so callers have to test the result before using the point.
bool CurbsideWiring::CurbsideWorld::Handover(Engine::Vec3& at) const {
    auto* scene = _w._scene.Get();
    auto* handover = scene != nullptr ? scene->Handover() : nullptr;
    if (handover == nullptr) {
        return false;
    }
    at = handover->Position();
    return true;
}

CurbsideWiring::CurbsideWorld::Plan CurbsideWiring::CurbsideWorld::ReturnGoods(const CurbsideState& state) {
    auto* inventory = _s.InventoryAuthority();
    Engine::Vec3 handover{0.0f};
    std::vector<Box> boxes;
    if (inventory == nullptr || !Handover(handover)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(NoHandover));
    }
    // All or nothing: one packed product missing from the catalog refuses the whole return.
    // SalvageGoods is the variant that goes on without it.
    if (!_w.TryReturnBoxes(state, ".return.", handover, boxes)) {
        return Plan::Reject(AuthorityCommandRejection::InvalidPayload, std::string(UnknownProduct));
    }
    std::vector<std::optional<Box>> entries(boxes.begin(), boxes.end());
    return inventory->PlanReturnPackedGoods(state.OrderId(), entries);
}

CurbsideWiring::CurbsideWorld::Plan CurbsideWiring::CurbsideWorld::SalvageGoods(const CurbsideState& state) {
    auto* inventory = _s.InventoryAuthority();
    Engine::Vec3 handover{0.0f};
    if (inventory == nullptr || !Handover(handover)) {
        return Plan::Reject(AuthorityCommandRejection::Conflict, std::string(NoHandover));
    }
    // Every packed unit of a known product in boxes of the catalog's size; unknown products are written off.
    std::vector<Box> boxes;
    std::int32_t lost = 0;
    for (const auto& line : state.Lines) {
        // Each line is laid out as an order of its own, so an unknown product costs only that
        // line. The serial is copied because the box ids are built from the order id.
        CurbsideState single;
        single.Serial = state.Serial;
        single.Lines = {line};
        std::vector<Box> part;
        if (line.Packed <= 0) {
            continue;
        }
        if (!_w.TryReturnBoxes(single, ".salvage.", handover, part)) {
            lost += line.Packed;
            continue;
        }
        boxes.insert(boxes.end(), part.begin(), part.end());
    }
    // Numbered and laid out again over the whole order; a box the inventory refuses on its own is written off.
    const auto requestId = state.OrderId() + ".salvage";
    std::vector<std::optional<Box>> kept;
    // The renumbering is required: each line's boxes were numbered from 0, so a second line would
    // repeat the first line's ids and places. As an example, n = 4 has column 4 % 3 = 1 and row 4
    // / 3 = 1, which puts it 0.95 m along x and 0.4 + 0.5 = 0.9 m up.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        auto& box = boxes[i];
        const auto n = static_cast<std::int32_t>(i);
        box.BoxEntityId = state.OrderId() + ".salvage." + std::to_string(n);
        box.X = handover.x + static_cast<float>(n % ReturnRowLength) * ReturnSpacing;
        box.Y = handover.y + ReturnBaseHeight + static_cast<float>(n / ReturnRowLength) * ReturnRowHeight;
        box.Z = handover.z;
        // This plan is only a trial for one box and is dropped; the plan that counts is made at
        // the end from the kept boxes. A refused box leaves its number and place empty, so the
        // boxes after it do not move up.
        if (inventory->PlanReturnPackedGoods(requestId, std::vector<std::optional<Box>>{box}).Accepted()) {
            kept.emplace_back(box);
        } else {
            lost += box.Quantity;
        }
    }
    // Counts units, not boxes: a refused box of 12 and an unknown line with 1 packed unit are
    // logged as 13.
    if (lost > 0) {
        _s.LogWarning("Curbside order " + state.OrderId() + ": " + std::to_string(lost) +
                      " packed units could not be left at the handover point and are written off.");
    }
    return inventory->PlanReturnPackedGoods(requestId, kept);
}

// Without a handover point the state keeps the carton coordinates it came with.
void CurbsideWiring::CurbsideWorld::PlaceBoxAtCar(CurbsideState& state) {
    Engine::Vec3 handover{0.0f};
    if (!Handover(handover)) {
        return;
    }
    state.BoxX = handover.x;
    state.BoxY = handover.y + BoxLift;
    state.BoxZ = handover.z;
}

bool CurbsideWiring::CurbsideWorld::CanAdvanceCar(const CurbsideState& state, std::int32_t milliseconds) {
    return _w.CanAdvanceCurbside(state, milliseconds);
}

bool CurbsideWiring::CurbsideWorld::EmployeeCanWork(std::string_view employeeId) {
    return _s.Services().PickerWorks(employeeId);
}

bool CurbsideWiring::CurbsideWorld::EmployeeNearCar(std::string_view employeeId) {
    // The caller passes no order here, so the authority's current one is used. The last argument
    // tells the two questions apart: false asks about the car, true, as in EmployeeNearBox, about
    // the carton.
    return _w._scene.Get() != nullptr && _w._authority != nullptr &&
           _s.Services().PickerAt(employeeId, _w._authority->Capture(), false);
}

bool CurbsideWiring::CurbsideWorld::EmployeeNearBox(std::string_view employeeId, const CurbsideState& order) {
    return _s.Services().PickerAt(employeeId, order, true);
}

CurbsideWiring::CurbsideWorld::Plan CurbsideWiring::CurbsideWorld::EmployeeTake(std::string_view employeeId,
                                                                                std::string_view orderId,
                                                                                const Request& request) {
    // A picker's take goes through the services and not straight to the inventory as a player's
    // does, since the work also counts towards the picker's experience.
    return _s.Services().PickerTake(employeeId, orderId, request);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
