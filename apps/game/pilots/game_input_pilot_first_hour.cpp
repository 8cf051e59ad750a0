// The input pilot's first-hour plans over a store chosen in the lobby: a new player's first store played through
// the window's input (a shelf and a counter built, a sale by each payment method), then the same store continued
// and found as it was left; and a new store's first sale, its payment item clicked where it shows.

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/selectable.hpp"
#include "features/construction/mode/construction_mode_controller.hpp"
#include "features/construction/ui/construction_ui_coordinator.hpp"
#include "features/construction/ui/construction_views.hpp"
#include "features/economy/shared/economy_types.hpp"
#include "construction/game_construction.hpp"
#include "pilots/game_input_pilot.hpp"
#include "session/store_scene/store_scene_checkouts.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// Free floor cells tried in turn for the built counter (its front to the aisle).
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> CounterCells{
    {{8, -4}, {4, -10}, {-8, -10}, {-8, -4}, {8, 2}}};

}  // namespace

std::vector<GameInputPilot::Step> GameInputPilot::FirstHourSteps() {
    auto steps = std::vector<Step>{
        {"in-the-room", 60.0, [this] { return InTheRoom(); }},
        {"ready", 60.0, [this] { return Ready(); }},
        {"answer-the-phone", 180.0, [this] { return AnswerThePhone(); }},
        {"pick-up-box", 40.0, [this] { return PickUpBox(true); }},
        {"stock-three-units", 30.0, [this] { return StockLane(ChosenLane, false); }},
        {"empty-the-box", 30.0, [this] { return StockLane(ProductLane, true); }},
        {"bin-the-box", 30.0, [this] { return BinTheBox(); }},
        {"enter-construction", 20.0, [this] { return EnterConstruction(); }},
        {"place-the-shelf", 30.0, [this] { return PlaceTheShelf(); }},
        {"place-the-counter", 60.0, [this] { return PlaceTheCounter(); }},
        {"shelf-on-the-mesh", 15.0, [this] { return ShelfOnTheMesh(); }}};
    // Then priced, opened and served as the cashier plan does it, a sale paid by each method.
    auto served = CashierSteps();
    for (auto& step : served) {
        if (step.Name != "in-the-room") steps.push_back(std::move(step));
    }
    // Then the initial counter left and the built one taken and served until a customer paid there.
    steps.push_back({"leave-the-counter", 30.0, [this] { return LeaveTheCounter(); }});
    steps.push_back({"choose-the-built-counter", 10.0, [this] { return ChooseTheBuiltCounter(); }});
    steps.push_back({"take-the-built-counter", 60.0, [this] { return TakeTheCounter(); }});
    steps.push_back({"sell-at-the-built-counter", 300.0, [this] { return SellAtTheBuiltCounter(); }});
    steps.push_back({"say-the-store", 10.0, [this] {
                         _finishedHolding = StoreHolding();
                         Say("first hour played: " + _finishedHolding);
                         return Status::Done;
                     }});
    return steps;
}

std::vector<GameInputPilot::Step> GameInputPilot::FirstSaleSteps() {
    // The sale plan's preparation and one sale at the initial counter, then where its payment item showed.
    auto steps = SaleSteps();
    steps.push_back({"say-the-payment", 10.0, [this] {
                         if (_paymentClicked.empty()) {
                             Say("the sale came about without a click on the payment item (first seen: " +
                                 _paymentFirstSeen + ")");
                             return Status::Failed;
                         }
                         Say("finished: sold once; " + _paymentClicked +
                             " clicked: on the screen, under no panel, hidden by nothing, drawn in the customer's "
                             "hand there (" + _paymentDrawn + ") (first seen: " + _paymentFirstSeen + ")");
                         return Status::Done;
                     }});
    return steps;
}

std::vector<GameInputPilot::Step> GameInputPilot::FirstHourAgainSteps() {
    return {{"in-the-room", 90.0, [this] { return InTheRoom(); }},
            {"find-the-store", 20.0, [this] { return FindTheStore(); }}};
}

std::string GameInputPilot::StoreHolding() const {
    const auto* device = _store.Device();
    // Nothing while the store is being left.
    if (device == nullptr || device->Store() == nullptr || device->Economy() == nullptr ||
        device->Construction().Replica() == nullptr) {
        return {};
    }
    const auto sales = device->Store()->CustomerReplica()->CaptureSales();
    const auto cash = device->Economy()->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    std::string shelves;
    for (const auto& [id, instance] : device->Construction().Replica()->Instances()) {
        if (instance.DefinitionId != BuiltShelf) continue;
        shelves += (shelves.empty() ? "" : ",") + id + "@" + std::to_string(instance.Pose.CellX) + "," +
                   std::to_string(instance.Pose.CellZ);
    }
    std::string counters;
    for (const auto& [id, instance] : device->Construction().Replica()->Instances()) {
        if (instance.DefinitionId == BuiltCounter) counters += (counters.empty() ? "" : ",") + id;
    }
    return "cash=" + std::to_string(cash) + " sales=" + std::to_string(sales.Transactions) +
           " takings=" + std::to_string(sales.GrossRevenueCents) + " shelves=" + (shelves.empty() ? "none" : shelves) +
           " counters=" + (counters.empty() ? "none" : counters);
}

// The continued store as its replicas hold it once it stands: its money, its built shelf and counter (standing in
// the scene) and the day's sales; the test compares them with what the first run left.
GameInputPilot::Status GameInputPilot::FindTheStore() {
    const auto* device = _store.Device();
    bool standing = false;
    bool counter = false;
    const auto* checkouts = _store.Scene().Checkouts.get();
    for (const auto& [id, instance] : device->Construction().Replica()->Instances()) {
        standing = standing || (instance.DefinitionId == BuiltShelf && _store.Scene().FindShelf(id) != nullptr);
        counter = counter || (instance.DefinitionId == BuiltCounter && checkouts != nullptr &&
                              checkouts->Counter(id) != nullptr);
    }
    standing = standing && counter;
    if (!standing && Every("shelf", 5.0)) {
        Say("the built shelf and counter do not both stand yet: " + StoreHolding());
    }
    if (!standing) return Status::Running;
    Shoot("continued");
    Say("finished: the store continued with " + StoreHolding());
    return Status::Done;
}

// The built counter's building, as the construction replica holds it, is the counter served from now on.
GameInputPilot::Status GameInputPilot::ChooseTheBuiltCounter() {
    for (const auto& [id, instance] : _store.Device()->Construction().Replica()->Instances()) {
        if (instance.DefinitionId == BuiltCounter) {
            _counterId = id;
            Say("walks to the built counter " + id);
            return Status::Done;
        }
    }
    Say("no built counter to serve at");
    return Status::Failed;
}

// Serves at the built counter until a checkout completed at its station (the building's instance id) is committed;
// each customer queued there is said.
GameInputPilot::Status GameInputPilot::SellAtTheBuiltCounter() {
    const auto customers = _store.Device()->Store()->CustomerReplica();
    if (!_builtSalesWatch.IsActive()) {
        _builtSalesWatch = customers->EntityChanged().Subscribe(
            [this](const Features::Customers::Shared::CustomerEntityCommitDto& commit) {
                if (!commit.Sales || !commit.Customer || commit.Customer->CheckoutStationId.empty() ||
                    commit.Customer->CheckoutStationId != _counterId ||
                    commit.Customer->CheckoutStage != Features::Customers::Shared::CustomerCheckoutStage::Completed ||
                    !_builtSale.empty()) {
                    return;
                }
                _builtSale = "station=" + commit.Customer->CheckoutStationId + " customer=" +
                             commit.Customer->EntityId + " method=" +
                             std::to_string(static_cast<int>(commit.Customer->PaymentMethod));
                Shoot("paid-at-the-built-counter");
            });
    }
    if (!_builtSale.empty()) {
        if (!_pendingShots.empty()) return Status::Running;
        Say("finished: sold at the built counter: " + _builtSale);
        return Status::Done;
    }
    if (Every("waiting", 20.0)) {
        std::vector<Features::Customers::Shared::CustomerEntityStateDto> queued;
        customers->CopyStationCustomers(_counterId, &queued);
        std::vector<Features::Customers::Shared::CustomerEntityStateDto> initial;
        customers->CopyStationCustomers(_store.Scene().Counter->Name(), &initial);
        Say("waiting for a sale at the built counter " + _counterId + ": " + std::to_string(queued.size()) +
            " queued there, " + std::to_string(initial.size()) + " at the initial counter, " +
            std::to_string(customers->ActiveCount()) + " customers in the store");
    }
    if (_store.Hud() != nullptr && _store.Hud()->SummaryOpen()) {
        Say("the day ended before a sale at the built counter");
        return Status::Failed;
    }
    const Status status = Serve();
    return status == Status::Failed ? Status::Failed : Status::Running;
}

// The counter's card (收银台) in the open catalog, its preview dragged onto a free cell (the next one where it
// shows red), Enter; done once the host's building stands in the scene as a counter.
GameInputPilot::Status GameInputPilot::PlaceTheCounter() {
    auto* construction = _store.Construction();
    auto& mode = construction->Controller();
    const auto& replica = *_store.Device()->Construction().Replica();
    if (_phase == 0) {
        if (mode.State() == Construction::Mode::ConstructionModeState::PreviewNew && Every("chosen", 0.5)) {
            _phase = 1;
            return Status::Running;
        }
        auto* catalog = construction->Ui().ShownCatalog();
        if (catalog == nullptr) return Status::Running;
        const auto& shown = catalog->ShownIds();
        const auto at = std::find(shown.begin(), shown.end(), BuiltCounter);
        if (at == shown.end()) {
            Say("the catalog shows no counter");
            return Status::Failed;
        }
        for (auto* button : catalog->Object().GetComponentsInChildren<Engine::Button>(false)) {
            if (button->Object().Name() == "BuildableEntry" + std::to_string(at - shown.begin())) {
                ClickWhenFree(button);
            }
        }
        return Status::Running;
    }
    if (_phase == 1) {
        if (_counterCell >= CounterCells.size()) {
            Say("the counter's preview is red on every free cell tried");
            return Status::Failed;
        }
        const auto [x, z] = CounterCells[_counterCell];
        const Construction::Shared::GridPoseDto free("store.main", x, z, mode.PreviewPose().QuarterTurns);
        if (mode.PreviewPose() == free) {
            if (!mode.PreviewValid()) {
                Say("the counter's preview is red at " + std::to_string(x) + "," + std::to_string(z));
                ++_counterCell;
                return Status::Running;
            }
            _phase = 2;
            return Status::Running;
        }
        if (Every("drag", 1.5)) {
            const auto [from, release] = PreviewDragTo(mode, mode.PoseToWorld(free));
            _input.Drag({from.X, from.Y}, {release.X, release.Y});
        }
        return Status::Running;
    }
    for (const auto& [id, instance] : replica.Instances()) {
        if (instance.DefinitionId == BuiltCounter && _store.Scene().Checkouts != nullptr &&
            _store.Scene().Checkouts->Counter(id) != nullptr) {
            Say("the counter " + id + " stands in the store");
            Shoot("counter-placed");
            return Status::Done;
        }
    }
    if (Every("place", 2.0)) _input.Tap(Engine::Key::Enter);
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
