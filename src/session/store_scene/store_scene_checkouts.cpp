/*
 * Keeps one checkout counter standing for each checkout building of the construction replica. Each
 * change of the replica runs Refresh, which compares the buildings with the recorded counters,
 * builds or moves those that differ and then removes those whose building is gone. The store day
 * session may come and go in between: while one is set, counters are registered with it as they
 * appear and unregistered before they move or go. The navigation is rebuilt after each such
 * change, so that it sees the counters where they now stand.
 */
#include "session/store_scene/store_scene_checkouts.hpp"

#include <set>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/scene/checkout_station_template.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_scene/store_scene.hpp"
#include "session/store_scene/store_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Features::Customers::Client::CheckoutStationTestController;

// A construction cell's side.
constexpr float CheckoutCellMetres = 0.5F;

}  // namespace

StoreSceneCheckouts::StoreSceneCheckouts(Engine::Scene scene,
                                         std::shared_ptr<Construction::Client::ConstructionReplica> construction,
                                         std::shared_ptr<Construction::Shared::BuildableCatalog> buildables,
                                         RebuildUnder rebuild)
    : _scene(scene),
      _construction(std::move(construction)),
      _buildables(std::move(buildables)),
      _rebuild(std::move(rebuild)),
      _root(&scene.CreateObject(RootName)) {
    if (_construction && _buildables) {
        _changed = _construction->Changed().Subscribe([this] { Refresh(); });
    }
    // Picks up the buildings the replica already holds, for which no change will be announced.
    // Without a replica or a catalog it returns at once and the root stays empty.
    Refresh();
}

StoreSceneCheckouts::~StoreSceneCheckouts() {
    // The subscription ends first, so that no change can build counters during the teardown. The
    // stations are unregistered while their objects still exist, and the root then takes the
    // counters with it.
    _changed = {};
    Unregister();
    if (auto* root = _root.Get(); root != nullptr && !root->IsDestroyRequested()) {
        root->Destroy();
    }
}

void StoreSceneCheckouts::Register(StoreDay::StoreDayRuntimeSession& session) {
    Unregister();
    // Kept as a plain pointer for Refresh and Remove to use later, so Unregister has to run before
    // the session ends.
    _session = &session;
    for (const auto& [id, counter] : _counters) {
        session.RegisterCheckoutStation(Station(id));
    }
}

void StoreSceneCheckouts::Unregister() {
    // The session is cleared as it is taken, so a second call, such as the destructor's after an
    // explicit one, does nothing.
    auto* session = std::exchange(_session, nullptr);
    if (session == nullptr) {
        return;
    }
    for (const auto& [id, counter] : _counters) {
        session->UnregisterCheckoutStation(Station(id));
    }
}

Engine::SceneObject* StoreSceneCheckouts::Counter(std::string_view stationId) const {
    const auto found = _counters.find(stationId);
    return found != _counters.end() ? found->second.Object.Get() : nullptr;
}

CheckoutStationTestController* StoreSceneCheckouts::Station(std::string_view stationId) const {
    auto* counter = Counter(stationId);
    return counter != nullptr ? counter->GetComponent<CheckoutStationTestController>() : nullptr;
}

// Uses the catalog unchecked: Refresh calls it only after making sure there is one. A definition
// the catalog does not know counts as no checkout.
bool StoreSceneCheckouts::IsCheckout(const std::string& definitionId) const {
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    if (!_buildables->TryGet(definitionId, definition) || !definition) {
        return false;
    }
    for (const auto& binding : definition->FeatureBindings()) {
        if (binding.FeatureType == Construction::Shared::BuildableFeatureType::Checkout) {
            return true;
        }
    }
    return false;
}

// The new counter is neither placed, recorded nor registered yet; Refresh does that next, in this
// order. The instance id goes to the layout, the interaction target and the station alike, so that
// all three name the same counter.
Engine::SceneObject& StoreSceneCheckouts::Build(const Construction::Shared::BuildableInstanceDto& building) {
    auto& counter = _root->CreateChild(building.InstanceId);
    Features::Customers::Client::CheckoutStationTemplate::Build(counter, nullptr);
    counter.AddComponent<StoreSceneCheckoutLayout>().SetStationId(building.InstanceId);
    counter.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        building.InstanceId, "收银台", "收银", &counter.GetTransform(),
        Features::Interaction::InteractionTarget::DefaultMaxDistance);
    if (auto* station = counter.GetComponent<CheckoutStationTestController>()) {
        station->ConfigureStationId(building.InstanceId);
    }
    return counter;
}

void StoreSceneCheckouts::Place(Engine::SceneObject& counter,
                                const Construction::Shared::BuildableInstanceDto& building) const {
    std::shared_ptr<Construction::Shared::BuildableDefinition> definition;
    float x = 0.0F;
    float z = 0.0F;
    // Without a bound definition the offset stays zero and the counter stands at the pose's cell
    // itself.
    if (_buildables->TryGet(building.DefinitionId, definition) && definition && definition->IsBound()) {
        const auto centre = definition->FootprintCenterCells();
        x = centre[0] * CheckoutCellMetres;
        z = centre[1] * CheckoutCellMetres;
    }
    // The footprint's centre turns with the building (+90° takes +z to +x).
    const std::int32_t turns = ((building.Pose.QuarterTurns % 4) + 4) % 4;
    // The remainder is brought into 0 to 3 first, as % keeps a negative sign: -1 turns become 3.
    // Each pass is a quarter turn: a centre at cells (1.5, 0.5) is (0.75, 0.25) m and becomes
    // (0.25, -0.75) after one. At cell (4, 6) the counter then stands at x 2.25, z 2.25, turned
    // 270°.
    for (std::int32_t i = 0; i < turns; ++i) {
        const float turned = z;
        z = -x;
        x = turned;
    }
    // The template's customers stand on its +z side; a counter building's queue is on its own -z side.
    counter.GetTransform().SetPositionAndRotation(
        {static_cast<float>(building.Pose.CellX) * CheckoutCellMetres + x, 0.0F,
         static_cast<float>(building.Pose.CellZ) * CheckoutCellMetres + z},
        Engine::Quat(glm::radians(Vec3(0.0F, 90.0F * static_cast<float>(turns) + 180.0F, 0.0F))));
}

void StoreSceneCheckouts::Remove(const std::string& stationId) {
    const auto found = _counters.find(stationId);
    if (found == _counters.end()) {
        return;
    }
    if (auto* counter = found->second.Object.Get()) {
        if (_session != nullptr) {
            _session->UnregisterCheckoutStation(counter->GetComponent<CheckoutStationTestController>());
        }
        // Measured while the counter still exists. It is destroyed at once and not at a later
        // point, because the rebuild that follows must no longer find it there.
        const auto standing = StoreScene::SolidBounds(*counter);
        counter->DestroyImmediate();
        if (_rebuild) {
            _rebuild(standing);
        }
    }
    // Comes last: Refresh passes the entry's own key as stationId, which is gone after this.
    _counters.erase(found);
}

void StoreSceneCheckouts::Refresh() {
    if (_root.Get() == nullptr || !_construction || !_buildables || !_construction->HasSnapshot()) {
        return;
    }
    std::set<std::string, std::less<>> standing;
    for (const auto& [id, building] : _construction->Instances()) {
        if (!IsCheckout(building.DefinitionId)) {
            continue;
        }
        // Noted before the pose is compared, so that an unmoved counter also survives the removal
        // pass below.
        standing.insert(id);
        const auto found = _counters.find(id);
        auto* counter = found != _counters.end() ? found->second.Object.Get() : nullptr;
        // An unchanged pose costs nothing: no new registration and no navigation rebuild for
        // changes elsewhere in the store.
        if (counter != nullptr && found->second.Pose == building.Pose) {
            continue;
        }
        std::optional<Engine::Bounds> stood;
        if (counter == nullptr) {
            counter = &Build(building);
        } else if (_session != nullptr) {
            // Moved: the store day lets it go while it is carried to its new place, then takes it again.
            _session->UnregisterCheckoutStation(counter->GetComponent<CheckoutStationTestController>());
        }
        if (found != _counters.end()) {
            // Taken before Place, which moves the bounds along with the counter. For a building
            // without an entry it stays empty, and there is no old place to rebuild.
            stood = StoreScene::SolidBounds(*counter);
        }
        Place(*counter, building);
        // The recorded pose is what the next Refresh compares with.
        _counters.insert_or_assign(id, Standing{Engine::ObjectRef(counter), building.Pose});
        if (_rebuild) {
            _rebuild(stood);
            _rebuild(StoreScene::SolidBounds(*counter));
        }
        if (_session != nullptr) {
            // Registered last, so that the store day gets the station at its final place with the
            // navigation already rebuilt.
            _session->RegisterCheckoutStation(counter->GetComponent<CheckoutStationTestController>());
        }
    }
    for (auto it = _counters.begin(); it != _counters.end();) {
        // Remove erases the entry, which would leave nothing to step on from; the other iterators
        // of a map stay valid.
        const auto next = std::next(it);
        if (!standing.contains(it->first)) {
            Remove(it->first);
        }
        it = next;
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
