/*
 * Binds each checkout counter of a scene to the session's replicas, figures, player and UI, and
 * takes those bindings away again. Register either makes a full binding or, while the session has
 * no customer figures, hands just the counter's layout to the shopping world; the two kinds live
 * in separate lists, and Unregister looks through both. The player and UI root given to BindHud
 * are kept, so counters registered later receive them too. Callbacks handed to stations and
 * figures reach back into this object and the session, so release has to clear them from the
 * stations.
 */
#include "session/store_day/store_day_checkout_stations.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Customers::Client::CheckoutStationAuthoring;
using Features::Player::Client::PlayerFeatureRoot;

namespace {

// Also runs on a half-bound station when Register fails midway, so it clears everything without
// asking what was set. The emptied callbacks had captured the session or the
// StoreDayCheckoutStations object, and the station may outlive both.
void ReleaseStation(StoreDayCheckoutStations::Controller& station) {
    station.UnbindRuntime();
    station.BindAvailability({});
    station.SetAutomaticCardAmount({});
    station.SetAutomaticCashChange({});
    station.BindAudio(nullptr);
    station.BindPlayer(nullptr);
    station.BindUiRoot(nullptr);
}

}  // namespace

// Falls back to default effects in two cases: no source was set, or the source has no value at the
// moment. Callers therefore need no check of their own.
CheckoutBusinessEffects StoreDayCheckoutStations::Effects() const {
    return _effects ? _effects().value_or(CheckoutBusinessEffects{}) : CheckoutBusinessEffects{};
}

// Counters already registered are skipped by Register, so a repeated call adds no second binding.
// An error from one counter ends the loop and leaves the earlier ones registered.
void StoreDayCheckoutStations::BindAll(Engine::Scene scene) {
    for (auto* station : scene.FindComponents<Controller>()) {
        Register(station);
    }
}

// A counter known by its layout alone does not count as bound. The null test matters because a
// binding whose station is gone also yields null and would otherwise match.
bool StoreDayCheckoutStations::IsBound(const Controller* station) const {
    return station != nullptr && std::any_of(_bindings.begin(), _bindings.end(),
                                             [station](const Binding& b) { return b.Station.Get() == station; });
}

void StoreDayCheckoutStations::GiveHud(Controller& station) const {
    // The references are stored as plain components. The cast holds because BindHud alone sets
    // them, and it takes the exact types.
    auto* uiRoot = static_cast<Ui::InGameUiRoot*>(_uiRoot.Get());
    if (uiRoot != nullptr) {
        station.BindAudio(uiRoot->AudioPlayback());
    }
    station.BindPlayer(static_cast<PlayerFeatureRoot*>(_player.Get()));
    station.BindUiRoot(uiRoot);
}

void StoreDayCheckoutStations::Register(Controller* station) {
    // Counted before the early returns, so even an ignored call raises it: a rise means the
    // counters may have changed, not that they did.
    ++_revision;
    auto* figures = _session.CustomerPresentation();
    if (station == nullptr || IsBound(station)) {
        return;
    }
    const std::string id = station->StationId();
    if (figures == nullptr) {
        // The host's checkout asks the shopping world whether a counter stands: a built counter does, shown or not.
        auto* layout = station->Object().GetComponent<IShoppingCheckoutLayout>();
        // Registering the same counter twice on this path must not add a second entry, and IsBound
        // cannot tell, since it searches the full bindings only.
        const bool known = std::any_of(_layoutsOnly.begin(), _layoutsOnly.end(),
                                       [station](const auto& entry) { return entry.first.Get() == station; });
        if (layout != nullptr && !known) {
            _session.Shopping().RegisterCheckout(layout);
            _layoutsOnly.emplace_back(station, id);
        }
        return;
    }
    // A binding whose station is gone does not hold its id, so a counter built later may take the
    // same one.
    for (const auto& bound : _bindings) {
        if (bound.Station.IsAlive() && bound.StationId == id) {
            throw Foundation::InvalidOperationError("Duplicate checkout station identity.");
        }
    }
    auto* counter = station->Object().GetComponent<Presentation>();
    if (counter == nullptr) {
        throw Foundation::InvalidOperationError("Checkout world presentation is missing.");
    }
    try {
        GiveHud(*station);
        // The id is captured by value because the callback outlives this call. Availability is
        // asked of the session at each call, not fixed here.
        station->BindAvailability([&session = _session, id] { return session.ReplicaFacilityOperational(id); });
        station->SetAutomaticCardAmount([this] { return Effects().AutomaticCardAmount; });
        station->SetAutomaticCashChange([this] { return Effects().AutomaticCashChange; });
        if (auto* authoring = station->Object().GetComponent<CheckoutStationAuthoring>()) {
            // Slots and continuous checkout are applied once, as they stand now, while the two
            // callbacks above read the effects anew each time they are called.
            const auto effects = Effects();
            authoring->ConfigureGrowth(effects.CheckoutSlots, effects.ContinuousCheckout);
        }
        station->BindRuntime(_session.ClientPointer(), _session.CustomerReplica(), _session.CheckoutReplica());
        counter->Bind(_session.CustomerReplica(), _session.CheckoutReplica(), figures, _session.Products(), station,
                      static_cast<PlayerFeatureRoot*>(_player.Get()));
    } catch (...) {
        ReleaseStation(*station);
        throw;
    }
    Engine::SceneObject* look = &station->Object();
    if (const auto* authoring = station->Object().GetComponent<CheckoutStationAuthoring>();
        authoring != nullptr && authoring->CashierStandPoint() != nullptr) {
        look = &authoring->CashierStandPoint()->Object();
    }
    _bindings.push_back({station, counter, look, id});
    // The layout goes in before the figures get their queue callback, because QueuePosition
    // answers from the shopping world and would find no queue for this id.
    if (auto* layout = station->Object().GetComponent<IShoppingCheckoutLayout>()) {
        _session.Shopping().RegisterCheckout(layout);
    }

    std::vector<Engine::SceneObject*> queue;
    // A missing point is kept as null so that positions in the list stay equal to queue slots: if
    // point 3 is absent, entry 3 is null and point 4 is still entry 4.
    for (std::int32_t index = 0; index < QueueTransforms; ++index) {
        auto* point = counter->QueuePoint(index);
        queue.push_back(point != nullptr ? &point->Object() : nullptr);
    }
    figures->SetCheckoutLookTarget(id, look, std::move(queue),
                                   [this, id](std::int32_t index) { return QueuePosition(id, index); });
}

Engine::SceneObject* StoreDayCheckoutStations::LookTarget(std::string_view stationId) const {
    const auto found = std::find_if(_bindings.begin(), _bindings.end(),
                                    [stationId](const Binding& b) { return b.StationId == stationId; });
    return found != _bindings.end() ? found->Look.Get() : nullptr;
}

// The index is passed on unchecked; the shopping world decides whether such a slot exists, and a
// refusal becomes an empty result.
std::optional<Engine::Vec3> StoreDayCheckoutStations::QueuePosition(std::string_view stationId,
                                                                    std::int32_t index) const {
    ShoppingWorld::Point point;
    return _session.Shopping().TryGetCheckoutQueuePoint(stationId, index, point)
               ? std::optional<Engine::Vec3>(ShoppingWorld::ToMeters(point))
               : std::nullopt;
}

void StoreDayCheckoutStations::Unregister(Controller* station) {
    ++_revision;
    if (const auto layout = std::find_if(_layoutsOnly.begin(), _layoutsOnly.end(),
                                         [station](const auto& entry) { return entry.first.Get() == station; });
        station != nullptr && layout != _layoutsOnly.end()) {
        // Uses the id stored at registration, so the layout is removed under the same key the list
        // recorded.
        _session.Shopping().UnregisterCheckout(layout->second);
        _layoutsOnly.erase(layout);
        return;
    }
    const auto found = std::find_if(_bindings.begin(), _bindings.end(),
                                    [station](const Binding& b) { return b.Station.Get() == station; });
    if (station == nullptr || found == _bindings.end()) {
        return;
    }
    if (auto* figures = _session.CustomerPresentation()) {
        figures->SetCheckoutLookTarget(found->StationId, nullptr);
    }
    _session.Shopping().UnregisterCheckout(found->StationId);
    // Copied first because erasing invalidates the iterator. The counter is thus out of the list
    // before its release calls run.
    const Binding binding = *found;
    _bindings.erase(found);
    Release(binding);
}

// Counter and station are checked separately, as either may already be gone. The presentation was
// bound last and with a pointer to the station, so it is unbound first.
void StoreDayCheckoutStations::Release(const Binding& binding) {
    if (auto* counter = binding.Counter.Get()) {
        counter->Unbind();
    }
    if (auto* station = binding.Station.Get()) {
        ReleaseStation(*station);
    }
}

void StoreDayCheckoutStations::ReleaseAll() {
    ++_revision;
    _layoutsOnly.clear();
    // The list is emptied before the first release, so IsBound and Count already report no
    // counters while the release calls run.
    const auto bindings = std::exchange(_bindings, {});
    for (const auto& binding : bindings) {
        Release(binding);
    }
}

PlayerFeatureRoot* StoreDayCheckoutStations::HudPlayer() const {
    return static_cast<PlayerFeatureRoot*>(_player.Get());
}

Ui::InGameUiRoot* StoreDayCheckoutStations::HudUiRoot() const { return static_cast<Ui::InGameUiRoot*>(_uiRoot.Get()); }

void StoreDayCheckoutStations::BindHud(PlayerFeatureRoot* player, Ui::InGameUiRoot* uiRoot) {
    // Compared before the new player is stored; afterwards the two would always be equal. A change
    // of UI root alone refreshes the stations without binding the presentations again.
    const bool playerChanged = _player.Get() != player;
    _player = player;
    _uiRoot = uiRoot;
    auto* figures = _session.CustomerPresentation();
    for (const auto& binding : _bindings) {
        auto* station = binding.Station.Get();
        if (station == nullptr) {
            continue;
        }
        GiveHud(*station);
        // The counter's presentation follows the player's frame tick.
        if (auto* counter = binding.Counter.Get(); counter != nullptr && playerChanged && figures != nullptr) {
            counter->Bind(_session.CustomerReplica(), _session.CheckoutReplica(), figures, _session.Products(), station,
                          player);
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
