/*
 * Connects automatic purchasing to a store-day session: the host gets an authority that buys from
 * a picture of the store, and a replica tells the services whether the feature is unlocked. When
 * the authority asks for the picture, CaptureOrSkip runs CaptureWorld and turns an exception into
 * an idle store and a warning. Host and client stock pass through the same tally, which is filled
 * and then finished once. ConfigureAuthority must run once the orders authority exists and before
 * RegisterSave or RestoreBeforeActivation, which use the new authority unchecked. Dispose ends the
 * simulation subscriptions; the service hooks last until the destructor.
 */
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/progression/shared/license_rules.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Orders::Server::AutoPurchaseAuthority;
using Features::StoreDay::Shared::StoreDayPhase;

namespace {

// Adds in 64 bits and narrows only after the range check, so a 32-bit count never wraps:
// 2147483647 plus 1 gives 2147483648, which raises OverflowError.
std::int32_t Add32(std::int32_t a, std::int64_t b) {
    const std::int64_t sum = Foundation::CheckedAdd(static_cast<std::int64_t>(a), b);
    if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(sum);
}

// The builtin reports overflow through its return value, so the product is used only when it is
// exact.
std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// Widened before the subtraction, so the difference is taken in 64 bits. An order of 3 boxes with
// 1 delivered leaves 2.
std::int64_t Undelivered(const Features::Orders::Shared::OrderStateDto& order) {
    return static_cast<std::int64_t>(order.BoxCount) - order.DeliveredBoxes;
}

// One entry per catalogue product in catalogue order, found by product id through a sorted index over the
// entries' own ids; lanes, boxes and orders of other products are ignored. OverflowError when a sum does not fit.
class StockTally {
public:
    using Stock = Features::Orders::Shared::AutoPurchaseStock;

    StockTally(const Features::Inventory::Shared::ProductCatalog& catalog,
               const std::function<bool(std::string_view productId)>& canOrder) {
        const auto& products = const_cast<Features::Inventory::Shared::ProductCatalog&>(catalog).Products();
        _stock.reserve(products.size());
        for (const auto& product : products) {
            Stock entry;
            entry.ProductId = product->ProductId();
            entry.UnitsPerBox = product->UnitsPerBox();
            // The price of a whole box, widened before multiplying: 250 cents a unit at 24 units a
            // box is 6000 cents.
            entry.BoxCostCents = Multiply(static_cast<std::int64_t>(product->UnitCostCents()),
                                          static_cast<std::int64_t>(product->UnitsPerBox()));
            // An empty canOrder marks every product as not orderable instead of raising
            // std::bad_function_call.
            entry.CanOrder = canOrder && canOrder(entry.ProductId);
            _stock.push_back(std::move(entry));
        }
        // Built once every entry is in place: the views point into the entries' ids. The first of equal ids wins.
        _index.reserve(_stock.size());
        for (std::size_t i = 0; i < _stock.size(); ++i) {
            _index.emplace_back(std::string_view(_stock[i].ProductId), i);
        }
        // Stability is what keeps equal ids in catalogue order, so the lower_bound in Find lands
        // on the earliest entry; a plain sort could pick either one.
        std::stable_sort(_index.begin(), _index.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // Lanes add up over all shelves: 5 of 12 and 7 of 12 for one product become 12 units with a
    // capacity of 24. Both sums are 32 bits wide and raise OverflowError beyond that.
    template <class Lane>
    void AddLane(const Lane& lane) {
        if (auto* entry = Find(lane.ProductId)) {
            entry->ShelfUnits = Add32(entry->ShelfUnits, lane.Quantity);
            entry->Capacity = Add32(entry->Capacity, lane.Capacity);
        }
    }
    template <class Box>
    void AddBox(const Box& box) {
        if (auto* entry = Find(box.ProductId)) {
            // Box units are summed in 64 bits, unlike shelf units, so this total may pass the
            // 32-bit range.
            entry->BoxUnits = Foundation::CheckedAdd(entry->BoxUnits, static_cast<std::int64_t>(box.RemainingQuantity));
        }
    }
    void AddOrder(const Features::Orders::Shared::OrderStateDto& order) {
        if (auto* entry = Find(order.ProductId)) {
            // Only what is still to come counts: 3 boxes ordered, 1 delivered and 24 units a box
            // add 48.
            entry->IncomingUnits = Foundation::CheckedAdd(
                entry->IncomingUnits, Multiply(static_cast<std::int64_t>(order.UnitsPerBox), Undelivered(order)));
        }
    }

    // Callable only on an rvalue, since it moves the entries out and leaves the index pointing at
    // ids the tally no longer owns. Totals are computed here, once, so every lane, box and order
    // must have been added before: 10 in boxes, 12 on shelves and 48 incoming make 70.
    std::vector<Stock> Finish() && {
        for (auto& entry : _stock) {
            entry.TotalUnits = Foundation::CheckedAdd(
                Foundation::CheckedAdd(entry.BoxUnits, static_cast<std::int64_t>(entry.ShelfUnits)), entry.IncomingUnits);
        }
        return std::move(_stock);
    }

private:
    // lower_bound gives the first id not below the one asked for, which may be a different
    // product, hence the equality check. Null means the product is not in the catalogue. The
    // pointer stays good because _stock does not grow after construction.
    Stock* Find(std::string_view productId) {
        const auto found = std::lower_bound(_index.begin(), _index.end(), productId,
                                            [](const auto& item, std::string_view id) { return item.first < id; });
        return found != _index.end() && found->first == productId ? &_stock[found->second] : nullptr;
    }

    std::vector<Stock> _stock;
    // Pairs an id with its position in _stock. The views borrow the strings held there, so adding
    // or reordering entries would invalidate the index.
    std::vector<std::pair<std::string_view, std::size_t>> _index;
};

// An emptied box does not count, wherever it stands; a box in a storage slot does not count
// either, however full it is.
bool IsOutside(const Features::Inventory::Shared::ProductBoxStateDto& box) {
    return box.RemainingQuantity >= 1 && box.BoxStorageSlotId.empty();
}

}  // namespace

AutoPurchaseWiring::AutoPurchaseWiring(StoreDayContext& session)
    : _session(session), _replica(Features::Orders::Client::AutoPurchaseReplica::Create()) {
    // The replica is asked at each call, so the answer follows its current state. The lambda holds
    // this, which is why the destructor must clear it.
    _session.Services().AutoPurchaseUnlocked = [this] { return _replica && _replica->State().Unlocked; };
}

// The authority stays until here (the server's handlers refer to it), and so does its unlock plan.
AutoPurchaseWiring::~AutoPurchaseWiring() {
    auto& services = _session.Services();
    services.AutoPurchaseUnlocked = {};
    services.PlanAutoPurchaseUnlock = {};
}

// Checks for the orders authority before building anything, so a failed call leaves no half-made
// authority, hook or subscription.
void AutoPurchaseWiring::ConfigureAuthority() {
    auto* orders = _session.OrdersAuthority();
    if (orders == nullptr) {
        throw Foundation::InvalidOperationError("Automatic purchasing requires the orders authority.");
    }
    const auto& coupons = _session.StoreBalance().AdCoupons;
    auto& session = _session;
    _authority = std::make_unique<AutoPurchaseAuthority>(
        *orders,
        [this, &session] {
            // The authority never sees an exception derived from std::exception from the capture:
            // it gets an idle world and the session logs the reason.
            return CaptureOrSkip([this] { return CaptureWorld(); },
                                 [&session](std::string_view line) { session.LogWarning(line); });
        },
        [&session](std::string_view playerId) { return session.CanManageStoreAuthority(playerId); },
        [&session] {
            // Without a router there is no authority player, which is passed on as an empty id.
            return session.Router() ? std::string(session.Router()->AuthorityPlayerId()) : std::string();
        },
        coupons.AutoPurchaseLevel, coupons.AutoPurchaseReserveCents, coupons.AutoPurchaseIntervalMilliseconds,
        coupons.AutoPurchaseBacklog);
    // Set before Register, so the warning sink is in place by the time the authority is registered
    // with the server.
    _authority->Warning = [&session](std::string_view message) { session.LogWarning(message); };
    _authority->Register(*session.AuthorityServer());
    // The hook and both subscriptions borrow this raw pointer. The destructor clears the hook, and
    // the subscription members are declared after _authority, so they are destroyed before it.
    auto* authority = _authority.get();
    session.Services().PlanAutoPurchaseUnlock = [authority](const std::string& actor) {
        return authority->Unlock(actor);
    };
    _due = session.Customers()->SimulationStarting().Subscribe([authority] { authority->TryPurchaseDue(); });
    _tick = session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

// Without both the inventory and the orders authority the result is a default world, whose phase
// is not running. A missing day or economy authority only leaves its own fields at their defaults.
AutoPurchaseWiring::World AutoPurchaseWiring::CaptureWorld() const {
    World world;
    auto* inventory = _session.InventoryAuthority();
    auto* orders = _session.OrdersAuthority();
    if (inventory == nullptr || orders == nullptr) {
        return world;
    }
    // Captured once and used twice below, so IncomingBoxes and each product's incoming units
    // describe the same orders.
    const auto pending = orders->CapturePendingOrders();
    if (auto* day = _session.StoreDayAuthority()) {
        const auto snapshot = day->CaptureSnapshot();
        world.Day = snapshot.DayNumber;
        world.RunningPhase = snapshot.Phase == StoreDayPhase::Preparation || snapshot.Phase == StoreDayPhase::Open;
    }
    world.StoreLevel = _session.Services().Level();
    if (auto* economy = _session.EconomyAuthority()) {
        world.BalanceCents = economy->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    }
    // Only the success of the lookup matters here; the slot it fills in is not read.
    for (const auto& slotId : inventory->DroneStorageSlots()) {
        std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
        if (inventory->TryDroneStorage(slotId, slot)) {
            world.FreeSlots = Add32(world.FreeSlots, 1);
        }
    }
    for (const auto& order : pending) {
        world.IncomingBoxes = Add32(world.IncomingBoxes, Undelivered(order));
    }
    // The shelves and boxes are read in place: no copy of the inventory for a run.
    StockTally stock(*_session.Products(),
                     [&services = _session.Services()](std::string_view id) { return services.MayOrder(id); });
    inventory->ForEachShelf([&stock](const Features::Inventory::Shared::ShelfFixtureStateDto& shelf) {
        for (const auto& lane : shelf.Lanes) {
            stock.AddLane(lane);
        }
    });
    // One pass serves both figures. The outside count includes boxes of products the catalogue
    // lacks, while the tally passes over them.
    inventory->ForEachBox([&](const Features::Inventory::Shared::ProductBoxStateDto& box) {
        stock.AddBox(box);
        if (IsOutside(box)) {
            world.OutsideBoxes = Add32(world.OutsideBoxes, 1);
        }
    });
    for (const auto& order : pending) {
        stock.AddOrder(order);
    }
    world.Products = std::move(stock).Finish();
    return world;
}

// Whatever the capture had gathered before raising is dropped with it, so a caller gets a complete
// world or a default one, never a partial one.
AutoPurchaseWiring::World AutoPurchaseWiring::CaptureOrSkip(const std::function<World()>& capture,
                                                             const std::function<void(std::string_view)>& log) {
    try {
        return capture();
    } catch (const std::exception& error) {
        // An empty log is allowed; the skip is then silent.
        if (log) {
            log(std::string("[AutoPurchase] Run skipped: ") + error.what());
        }
        return World{};
    }
}

std::vector<AutoPurchaseWiring::Stock> AutoPurchaseWiring::CaptureClientStock() const {
    const auto view = _session.Inventory()->Replica()->Capture();
    const auto orders = _session.Orders()->Capture();
    std::shared_ptr<const Features::Licenses::Shared::IProductLicenseAccess> replica;
    if (_session.IsRunning(StoreDayFeature::Licences)) {
        replica = _session.Services().ProductLicences;
    }
    // Without a running licence feature there is no replica, and every product counts as
    // orderable. The lambda shares ownership, so the replica outlives the capture.
    return CaptureStock(*_session.Products(), view, orders.Orders,
                        [replica](std::string_view id) { return replica == nullptr || replica->CanOrder(id); });
}

std::vector<AutoPurchaseWiring::Stock> AutoPurchaseWiring::CaptureStock(
    const Features::Inventory::Shared::ProductCatalog& catalog,
    const Features::Inventory::Shared::InventorySnapshotDto& view,
    std::span<const Features::Orders::Shared::OrderStateDto> orders,
    const std::function<bool(std::string_view productId)>& canOrder) {
    // The order of the three loops does not matter, because sums are only combined in Finish.
    StockTally stock(catalog, canOrder);
    for (const auto& shelf : view.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            stock.AddLane(lane);
        }
    }
    for (const auto& box : view.Boxes) {
        stock.AddBox(box);
    }
    for (const auto& order : orders) {
        stock.AddOrder(order);
    }
    return std::move(stock).Finish();
}

std::int32_t AutoPurchaseWiring::OutsideBoxes(const Features::Inventory::Shared::InventorySnapshotDto& view) {
    std::int32_t count = 0;
    for (const auto& box : view.Boxes) {
        if (IsOutside(box)) {
            count = Add32(count, 1);
        }
    }
    return count;
}

void AutoPurchaseWiring::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    _authority->RegisterSave(registry);
}

std::vector<std::uint16_t> AutoPurchaseWiring::SaveSectionTypeIds() const {
    return {StoreCheckpointSections::AutoPurchase};
}

// Goes through static authority functions only, so it needs no configured authority and changes no
// live state.
void AutoPurchaseWiring::ValidateSavedState(const StoreCheckpointState& checkpoint) {
    if (const auto* section = checkpoint.FindOptional(StoreCheckpointSections::AutoPurchase)) {
        const auto save = AutoPurchaseAuthority::ReadSave(section->SchemaVersion, section->Payload);
        AutoPurchaseAuthority::ValidateSave(&save);
    }
}

void AutoPurchaseWiring::RestoreBeforeActivation(const StoreCheckpointState& checkpoint) {
    if (const auto* section = checkpoint.FindOptional(StoreCheckpointSections::AutoPurchase)) {
        const auto save = AutoPurchaseAuthority::ReadSave(section->SchemaVersion, section->Payload);
        _authority->Restore(&save);
    } else {
        // Restoring is called even without a saved section, so the authority is told explicitly
        // that there is nothing to load.
        _authority->Restore(nullptr);
    }
}

void AutoPurchaseWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Lets go of the simulation events but keeps the authority, because server handlers still refer to
// it until destruction.
void AutoPurchaseWiring::Dispose() {
    _due = {};
    _tick = {};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
