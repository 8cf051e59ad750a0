/*
 * Connects automatic purchasing to the runtime session, with an authority on the host and a
 * replica for client state. The authority tries to purchase when a customer simulation step starts
 * and is ticked when it has run. Its view of the store comes from CaptureWorld, which takes one
 * inventory snapshot and hands it to CaptureStock and OutsideBoxes; CaptureOrSkip keeps a failed
 * capture from reaching the authority. CaptureClientStock feeds replica data to the same
 * CaptureStock. ConfigureAuthority has to come before saving or restoring, which use the authority
 * without a check.
 */
#include "session/store_day/wiring/auto_purchase_wiring.hpp"

#include <limits>
#include <map>
#include <optional>
#include <string>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/licence_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Orders::Server::AutoPurchaseAuthority;
using Features::StoreDay::Shared::StoreDayPhase;

namespace {

// The sum is formed in 64 bits and checked before narrowing, so 2147483647 plus 1 raises
// OverflowError where a plain 32-bit addition would overflow.
std::int32_t Add32(std::int32_t a, std::int64_t b) {
    const std::int64_t sum = Foundation::CheckedAdd(static_cast<std::int64_t>(a), b);
    if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(sum);
}

// Raises instead of returning a wrapped product; result is only returned when the builtin reports
// no overflow.
std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// The cast makes the subtraction 64 bits wide. With 5 boxes ordered and 2 delivered, 3 are left.
std::int64_t Undelivered(const Features::Orders::Shared::OrderStateDto& order) {
    return static_cast<std::int64_t>(order.BoxCount) - order.DeliveredBoxes;
}

}  // namespace

AutoPurchaseWiring::AutoPurchaseWiring(StoreDayRuntimeSession& session)
    : _session(session), _replica(Features::Orders::Client::AutoPurchaseReplica::Create()) {}

AutoPurchaseWiring::~AutoPurchaseWiring() = default;

// The orders authority must exist already, because the new authority is built on a reference to
// it. The check comes first, so a failure changes nothing.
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
            // Wrapped so that a capture error costs one run and a logged warning instead of
            // raising into the authority.
            return CaptureOrSkip([this] { return CaptureWorld(); },
                                 [&session](std::string_view line) { session.LogWarning(line); });
        },
        [&session](std::string_view playerId) { return session.CanManageStoreAuthority(playerId); },
        [&session] {
            // An absent router yields an empty player id.
            return session.Router() ? std::string(session.Router()->AuthorityPlayerId()) : std::string();
        },
        coupons.AutoPurchaseLevel, coupons.AutoPurchaseReserveCents, coupons.AutoPurchaseIntervalMilliseconds,
        coupons.AutoPurchaseBacklog);
    _authority->Warning = [&session](std::string_view message) { session.LogWarning(message); };
    _authority->Register(*session.AuthorityServer());
    auto* authority = _authority.get();
    // Both handlers hold the raw pointer, not the wiring, so they must not fire once _authority is
    // gone.
    _due = session.Customers()->SimulationStarting().Subscribe([authority] { authority->TryPurchaseDue(); });
    _tick = session.Customers()->SimulationTicked().Subscribe(
        [authority](std::int32_t milliseconds) { authority->Tick(milliseconds); });
}

// Returns a default world unless both the inventory and the orders authority are there. Without a
// day authority RunningPhase keeps its default; without an economy authority the balance does.
AutoPurchaseWiring::World AutoPurchaseWiring::CaptureWorld() const {
    World world;
    auto* inventory = _session.InventoryAuthority();
    auto* orders = _session.OrdersAuthority();
    if (inventory == nullptr || orders == nullptr) {
        return world;
    }
    // One snapshot serves both the stock and the outside count further down, so the two agree
    // about which boxes exist.
    const auto view = inventory->CaptureEmployeeInventory();
    const auto pending = orders->CapturePendingOrders();
    if (auto* day = _session.StoreDayAuthority()) {
        const auto snapshot = day->CaptureSnapshot();
        world.Day = snapshot.DayNumber;
        // Preparation and Open are the two phases that count as running.
        world.RunningPhase = snapshot.Phase == StoreDayPhase::Preparation || snapshot.Phase == StoreDayPhase::Open;
    }
    world.StoreLevel = _session.Services().Level();
    if (auto* economy = _session.EconomyAuthority()) {
        world.BalanceCents = economy->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    }
    // Counts the slots for which the lookup succeeds; its output value is not used.
    for (const auto& slotId : inventory->DroneStorageSlots()) {
        std::optional<Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot> slot;
        if (inventory->TryDroneStorage(slotId, slot)) {
            world.FreeSlots = Add32(world.FreeSlots, 1);
        }
    }
    // Counts boxes, not units, and includes orders for products outside the catalogue, which
    // CaptureStock leaves out.
    for (const auto& order : pending) {
        world.IncomingBoxes = Add32(world.IncomingBoxes, Undelivered(order));
    }
    world.OutsideBoxes = OutsideBoxes(view);
    world.Products = CaptureStock(*_session.Products(), view, pending,
                                  [&services = _session.Services()](std::string_view id) { return services.MayOrder(id); });
    return world;
}

// Catches what derives from std::exception, returns a default world in its place and logs the
// cause if a log was given. Other thrown types pass through.
AutoPurchaseWiring::World AutoPurchaseWiring::CaptureOrSkip(const std::function<World()>& capture,
                                                             const std::function<void(std::string_view)>& log) {
    try {
        return capture();
    } catch (const std::exception& error) {
        if (log) {
            log(std::string("[AutoPurchase] Run skipped: ") + error.what());
        }
        return World{};
    }
}

std::vector<AutoPurchaseWiring::Stock> AutoPurchaseWiring::CaptureClientStock() const {
    const auto view = _session.Inventory()->Replica()->Capture();
    const auto orders = _session.Orders()->Capture();
    const auto* licences = _session.Licences();
    std::shared_ptr<const Features::Licenses::Client::LicenseReplica> replica;
    // The replica is taken only while the licence feature is running; otherwise it stays null and
    // the check below lets every product be ordered.
    if (licences != nullptr && _session.IsRunning(StoreDayFeature::Licences)) {
        replica = licences->Replica();
    }
    return CaptureStock(*_session.Products(), view, orders.Orders,
                        [replica](std::string_view id) { return replica == nullptr || replica->CanOrder(id); });
}

// Builds one entry per product first, then adds lanes, boxes and orders to it, and totals last. An
// id the catalogue lacks is skipped without an error, while a sum that does not fit raises
// OverflowError.
std::vector<AutoPurchaseWiring::Stock> AutoPurchaseWiring::CaptureStock(
    const Features::Inventory::Shared::ProductCatalog& catalog,
    const Features::Inventory::Shared::InventorySnapshotDto& view,
    std::span<const Features::Orders::Shared::OrderStateDto> orders,
    const std::function<bool(std::string_view productId)>& canOrder) {
    std::vector<Stock> stock;
    // The transparent comparator lets find take a string_view without building a string for each
    // lookup. Positions are stored, not pointers, because stock may reallocate while it grows.
    std::map<std::string, std::size_t, std::less<>> index;
    for (const auto& product : const_cast<Features::Inventory::Shared::ProductCatalog&>(catalog).Products()) {
        Stock entry;
        entry.ProductId = product->ProductId();
        entry.UnitsPerBox = product->UnitsPerBox();
        entry.BoxCostCents = Multiply(static_cast<std::int64_t>(product->UnitCostCents()),
                                                         static_cast<std::int64_t>(product->UnitsPerBox()));
        // With an empty canOrder no product is orderable.
        entry.CanOrder = canOrder && canOrder(entry.ProductId);
        // Must precede the move below, which takes the id out of entry. emplace keeps an existing
        // key, so with duplicate ids the first entry collects all the stock.
        index.emplace(entry.ProductId, stock.size());
        stock.push_back(std::move(entry));
    }
    // The returned pointer is valid because stock no longer grows from here on.
    auto find = [&](std::string_view productId) -> Stock* {
        const auto found = index.find(productId);
        return found != index.end() ? &stock[found->second] : nullptr;
    };
    for (const auto& shelf : view.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            if (auto* entry = find(lane.ProductId)) {
                entry->ShelfUnits = Add32(entry->ShelfUnits, lane.Quantity);
                entry->Capacity = Add32(entry->Capacity, lane.Capacity);
            }
        }
    }
    for (const auto& box : view.Boxes) {
        if (auto* entry = find(box.ProductId)) {
            entry->BoxUnits = Foundation::CheckedAdd(entry->BoxUnits, static_cast<std::int64_t>(box.RemainingQuantity));
        }
    }
    for (const auto& order : orders) {
        if (auto* entry = find(order.ProductId)) {
            // Units still to come: 3 undelivered boxes of 12 add 36. Both the product and the
            // running sum are checked.
            entry->IncomingUnits = Foundation::CheckedAdd(
                entry->IncomingUnits,
                Multiply(static_cast<std::int64_t>(order.UnitsPerBox), Undelivered(order)));
        }
    }
    for (auto& entry : stock) {
        // Needs the finished sums, so it follows the three loops. Shelf units are widened to join
        // the 64-bit box and incoming units.
        entry.TotalUnits = Foundation::CheckedAdd(Foundation::CheckedAdd(entry.BoxUnits, static_cast<std::int64_t>(entry.ShelfUnits)),
                                                  entry.IncomingUnits);
    }
    return stock;
}

std::int32_t AutoPurchaseWiring::OutsideBoxes(const Features::Inventory::Shared::InventorySnapshotDto& view) {
    std::int32_t count = 0;
    for (const auto& box : view.Boxes) {
        // A box counts when it still holds at least one unit and has no storage slot.
        if (box.RemainingQuantity >= 1 && box.BoxStorageSlotId.empty()) {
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

// Reads and checks the section without touching _authority, so it can run before there is one. A
// checkpoint without the section passes.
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
        // A checkpoint without the section still goes through Restore, with null standing for no
        // saved state.
        _authority->Restore(nullptr);
    }
}

void AutoPurchaseWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(&registry);
}

// Replaces the two subscriptions with empty ones; the authority and the replica are left alone.
void AutoPurchaseWiring::Dispose() {
    _due = {};
    _tick = {};
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
