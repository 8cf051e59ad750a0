#pragma once

// The checkout counters of the running store on one device: each counter's
// station controller (its cashier mode) and world presentation bound to the
// store-day client, the customer and station replicas, the local player and
// the UI root, its layout registered with the shopping world, and the
// customer figures told where its cashier stands and where its queue is.
// Owned by StoreDayRuntimeSession, which forwards its counter calls here.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "session/store_day/spine/store_day_services.hpp"

namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
}

namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayRuntimeSession;

class StoreDayCheckoutStations final {
public:
    using Controller = Features::Customers::Client::CheckoutStationTestController;
    using Presentation = Features::Customers::Client::CheckoutWorldPresentation;
    using EffectsSource = std::function<std::optional<CheckoutBusinessEffects>()>;

    // The pay point, then the authored queue points (the last repeated), eight in all.
    static constexpr std::int32_t QueueTransforms = 8;

    explicit StoreDayCheckoutStations(StoreDayRuntimeSession& session) : _session(session) {}
    StoreDayCheckoutStations(const StoreDayCheckoutStations&) = delete;
    StoreDayCheckoutStations& operator=(const StoreDayCheckoutStations&) = delete;
    ~StoreDayCheckoutStations() { ReleaseAll(); }

    // Every counter of the scene, in scene order.
    void BindAll(Engine::Scene scene);
    // Ignored for a null or bound station. While the session has no customer figures bound (a headless host)
    // only the counter's layout goes to the shopping world: customers queue and pay there as at any counter.
    // InvalidOperationError "Duplicate checkout station identity." or "Checkout world presentation is missing.";
    // the presentation's errors pass through; nothing stays bound after an error.
    void Register(Controller* station);
    // Clears the figures' entry, unregisters the layout from the shopping world and releases the counter.
    void Unregister(Controller* station);
    bool IsBound(const Controller* station) const;
    // The scene goes: every counter released without touching the figures.
    void ReleaseAll();

    // The local player root and the UI root (its audio with it), given to every bound counter and to each one
    // registered later; null takes them away. A counter leaves any cashier mode when they change.
    void BindHud(Features::Player::Client::PlayerFeatureRoot* player, Ui::InGameUiRoot* uiRoot);
    // What BindHud gave last (null once taken away or gone).
    Features::Player::Client::PlayerFeatureRoot* HudPlayer() const;
    Ui::InGameUiRoot* HudUiRoot() const;
    // The business tree's effects, read when a cashier's payment opens and when a counter is registered.
    void SetBusinessEffects(EffectsSource source) { _effects = std::move(source); }
    CheckoutBusinessEffects Effects() const;

    std::size_t Count() const noexcept { return _bindings.size(); }
    // Rises whenever a counter may have come or gone: each Register, Unregister and ReleaseAll call (counters
    // come and go through these: BindAll, and the counters the store scene builds, moves and removes). Whoever
    // keeps a list of the scene's counters lists them again when it changes.
    std::uint64_t Revision() const noexcept { return _revision; }
    // What the figures were told of a bound counter: where its cashier stands (the authoring's cashier stand
    // point, else the counter itself) and queue slot `index` (the shopping world's, in metres; any index).
    Engine::SceneObject* LookTarget(std::string_view stationId) const;
    std::optional<Engine::Vec3> QueuePosition(std::string_view stationId, std::int32_t index) const;

private:
    struct Binding {
        Engine::ObjectRef<Controller> Station;
        Engine::ObjectRef<Presentation> Counter;
        Engine::ObjectRef<Engine::SceneObject> Look;
        std::string StationId;
    };

    void GiveHud(Controller& station) const;
    static void Release(const Binding& binding);

    StoreDayRuntimeSession& _session;
    std::vector<Binding> _bindings;
    // Counters whose layout alone is in the shopping world (no figures to bind them to), with their station ids.
    std::vector<std::pair<Engine::ObjectRef<Controller>, std::string>> _layoutsOnly;
    EffectsSource _effects;
    std::uint64_t _revision = 0;
    Engine::ObjectRef<Engine::Component> _player;  // a PlayerFeatureRoot
    Engine::ObjectRef<Engine::Component> _uiRoot;  // an InGameUiRoot
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
