/*
 * Connects the street's pedestrians to the session. The authority steps with the customers'
 * simulation and asks StreetWorld for limits, routes, paths and concealment, which are answered
 * from the bound scene and the shop's navigation. BindScene attaches the scene's street to the
 * replica and to the presentation tick, and pose messages from the authority's player then move
 * the figures. The authority's device also sends a small pulse at intervals while poses change.
 * Scenes come and go while the authority stays, so each question has an answer for a street that
 * is not bound.
 */
#include "session/store_day/wiring/street_population/street_population_wiring.hpp"

#include <string>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/frame_loop.hpp"
#include "features/customers/scene/customer_character_art.hpp"
#include "features/customers/scene/customer_visual_catalog.hpp"
#include "features/customers/street/server/street_customer_admissions.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

namespace Wire = Features::Customers::Shared::StreetPopulationWire;
using Features::Customers::Server::CustomerWorldPoint;
using Features::Customers::Shared::StreetPoint;
using Features::Tutorial::Shared::Has;
using Features::Tutorial::Shared::TutorialMilestone;
using Networking::Protocol::EphemeralMessage;

Engine::Vec3 ToVec(const StreetPoint& point) { return {point[0], point[1], point[2]}; }
StreetPoint ToPoint(Engine::Vec3 point) { return {point.x, point.y, point.z}; }

}  // namespace

// The street authority's questions, answered from the session's scene at each call; it keeps nothing itself.
class StreetPopulationWiring::StreetWorld final : public Features::Customers::Server::IStreetPopulationWorld {
public:
    explicit StreetWorld(StreetPopulationWiring& s) : _s(s) {}

    std::string HostId() const override {
        const auto& router = _s._session.Router();
        return router ? router->AuthorityPlayerId() : std::string();
    }
    std::int32_t MaximumPedestrians() const override {
        // Comes before the begging row, so that begging alone cannot bring people onto a street
        // that is not there.
        if (_s._street == nullptr) {
            return 0;
        }
        return Begging() ? _s._session.StoreBalance().Begging.StreetMaximum : _s._street->MaximumPedestrians();
    }
    std::int32_t RouteCount() const override { return _s._street != nullptr ? _s._street->RouteCount() : 0; }
    float SpawnIntervalSeconds() const override {
        if (Begging()) {
            return _s._session.StoreBalance().Begging.StreetSpawnSeconds;
        }
        // The fallback only fills the answer: without a street the maximum above is 0.
        return _s._street != nullptr ? _s._street->SpawnIntervalSeconds() : 4.0f;
    }
    float WalkSpeed() const override { return _s._street != nullptr ? _s._street->WalkSpeed() : 1.4f; }
    bool TryBuildRoute(std::int32_t route, bool reverse, std::vector<StreetPoint>& path) override {
        return _s.TryBuildRoute(route, reverse, path);
    }
    bool TryPath(const StreetPoint& from, const StreetPoint& to, std::vector<StreetPoint>& path) override {
        return _s.TryPath(from, to, path);
    }
    bool IsConcealed(const StreetPoint& point) override { return _s.IsConcealed(point); }

private:
    // The begging row of the store balance is there exactly when begging runs.
    bool Begging() const { return _s._session.FeatureSet().IsOn(StoreDayFeature::Begging); }

    // The authority shares ownership of this object, but the wiring is only referred to and so
    // must outlive both.
    StreetPopulationWiring& _s;
};

StreetPopulationWiring::StreetPopulationWiring(StoreDayContext& session)
    : _session(session),
      _world(std::make_shared<StreetWorld>(*this)),
      _replica(std::make_shared<Features::Customers::Client::StreetPopulationReplica>()) {
    // A plain pointer to a replica that the wiring owns; the destructor takes it back.
    _session.Services().StreetReplica = _replica.get();
}

StreetPopulationWiring::~StreetPopulationWiring() {
    // Comes first, because the subscriptions it ends call back into this object.
    UnbindStreet();
    _session.Services().Pedestrians = nullptr;
    _session.Services().StreetReplica = nullptr;
}

Features::Customers::Server::IStreetPopulationWorld& StreetPopulationWiring::World() const noexcept { return *_world; }

void StreetPopulationWiring::ConfigureAuthority() {
    _authority =
        std::make_unique<Features::Customers::Server::StreetPopulationAuthority>(_session.AuthorityServer(), _world);
    _session.Services().Pedestrians = _authority.get();
    // Without a customer authority the street still runs, but no pedestrian is admitted through
    // it.
    if (auto* customers = _session.CustomerEntityAuthority()) {
        customers->BindStreetAdmissions(
            std::make_shared<Features::Customers::Server::StreetCustomerAdmissions>(_authority.get()));
        customers->NeedsTutorialFirstCustomer = [this] {
            const auto progress = _session.Services().Milestones();
            // No milestones means no tutorial customer is asked for; the same holds once the first
            // checkout is done.
            return progress && !Has(*progress, TutorialMilestone::FirstCheckout);
        };
    }
    _authority->TutorialWaitingPoint = [this] { return TutorialCustomerWaitingPoint(); };
    _authority->NeedsTutorialWaitingCustomer = [this] { return NeedsTutorialWaitingCustomer(); };
    _tick = _session.Customers()->SimulationTicked().Subscribe([this](std::int32_t milliseconds) {
        if (_authority) {
            _authority->Tick(milliseconds);
        }
    });
}

void StreetPopulationWiring::RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    _replica->Register(registry);
}

// True only while the tutorial still lacks its first customer: neither milestone reached, day 1 at
// the latest, and nobody has entered yet. One customer through the door on day 1 is enough to turn
// it false.
bool StreetPopulationWiring::NeedsTutorialWaitingCustomer() const {
    const auto progress = _session.Services().Milestones();
    if (!progress || Has(*progress, TutorialMilestone::CustomerReady) ||
        Has(*progress, TutorialMilestone::FirstCheckout)) {
        return false;
    }
    auto* storeDay = _session.StoreDayAuthority();
    return storeDay != nullptr && storeDay->CaptureSnapshot().DayNumber <= 1 &&
           _session.Customers()->Runtime().Statistics().EnteredCustomers == 0;
}

std::optional<CustomerWorldPoint> StreetPopulationWiring::TutorialCustomerWaitingPoint() const {
    auto* presentation = _presentation.Get();
    const auto& navigation = _session.Shopping().Navigation();
    if (_street == nullptr || presentation == nullptr || presentation->EntryPoint() == nullptr || !navigation) {
        return std::nullopt;
    }
    Engine::Vec3 sampled{};
    std::vector<Engine::Vec3> corners;
    // Moves the street's waiting position onto the walkable ground nearby, then checks that the
    // entry can be reached from there. The corners are not used; a point with no way into the shop
    // would leave the customer waiting for good.
    if (!navigation->SamplePosition(_street->TutorialWaitingPosition(), WaitingSampleMeters, sampled) ||
        !navigation->CalculatePath(sampled, presentation->EntryPoint()->GetTransform().Position(), corners)) {
        return std::nullopt;
    }
    return ShoppingWorld::ToMillimeters(sampled);
}

bool StreetPopulationWiring::TryPath(const StreetPoint& from, const StreetPoint& to,
                                     std::vector<StreetPoint>& path) const {
    // Cleared at the start and filled at the very end, so a failed call leaves an empty path and
    // not half of one.
    path.clear();
    const auto& navigation = _session.Shopping().Navigation();
    std::vector<Engine::Vec3> corners;
    if (!navigation || !Wire::Point(from) || !Wire::Point(to) ||
        !navigation->CalculatePath(ToVec(from), ToVec(to), corners)) {
        return false;
    }
    // Begins with the exact start asked for, not with the navigation's first corner.
    std::vector<StreetPoint> result{from};
    for (const auto& corner : corners) {
        const auto point = ToPoint(corner);
        // Measured from the last point kept. A first corner lying on the start has distance 0 and
        // is dropped, as are corners crowded closer than CornerMeters.
        if (Wire::Point(point) && Wire::Distance(point, result.back()) > CornerMeters) {
            result.push_back(point);
        }
    }
    // With every corner dropped, the target is added so that a path has at least two points.
    // TryBuildRoute relies on this when it skips the first one.
    if (result.size() == 1) {
        result.push_back(to);
    }
    // A path too long for the wire is refused as a whole; cut short, it would end somewhere other
    // than the target.
    if (result.size() > static_cast<std::size_t>(Wire::MaximumCorners)) {
        return false;
    }
    path = std::move(result);
    return true;
}

// Joins the route's points with walkable paths, one for each straight run. For (0,0,0), (5,0,0),
// (10,0,0), (10,0,5) the bend is found at the third point, so two paths are asked for: first to
// third, then third to fourth.
bool StreetPopulationWiring::TryBuildRoute(std::int32_t route, bool reverse, std::vector<StreetPoint>& path) const {
    path.clear();
    if (_street == nullptr) {
        return false;
    }
    const auto points = _street->CaptureRoute(route, reverse);
    const std::size_t count = points.size();
    if (count < 2) {
        return false;
    }
    std::vector<StreetPoint> result{points.front()};
    std::vector<StreetPoint> run;
    for (std::size_t j = 1; j < count;) {
        const auto start = ToVec(points[j - 1]);
        // The straight run ends where the route turns back or bends; by default at the last point.
        std::size_t end = count - 1;
        for (std::size_t k = j; k + 1 < count; ++k) {
            const Engine::Vec3 a = ToVec(points[k]) - start;
            const Engine::Vec3 s = ToVec(points[k + 1]) - ToVec(points[k]);
            const Engine::Vec3 cross = glm::cross(a, s);
            // The cross product finds bends, being near zero while the next step stays in line
            // with the run. It is also zero for a step straight back, which is why the dot product
            // is tested: after (5,0,0), a step of (-3,0,0) gives -15. Without that test the far
            // end of the route would be cut off.
            if (glm::dot(a, s) < 0.0f || glm::dot(cross, cross) > 0.000001f) {
                end = k;
                break;
            }
        }
        if (!TryPath(points[j - 1], points[end], run)) {
            return false;
        }
        // The run starts at the point the previous one was heading for, so its first point is left
        // out.
        result.insert(result.end(), run.begin() + 1, run.end());
        // The next run starts from points[j - 1], which is now the end of this one.
        j = end + 1;
    }
    // Each run kept within the limit by itself, but their sum may not.
    if (result.size() > static_cast<std::size_t>(Wire::MaximumCorners)) {
        return false;
    }
    path = std::move(result);
    return true;
}

bool StreetPopulationWiring::IsConcealed(const StreetPoint& point) const {
    if (_street == nullptr) {
        // Without a street no point counts as concealed.
        return false;
    }
    // A device without any camera (a headless host) shows nobody the street.
    if (!_street->AnyCamera()) {
        // The point must still be one the wire accepts.
        return Wire::Point(point);
    }
    return _street->IsConcealed(point);
}

// ---- every device ------------------------------------------------------------------------------------------------

void StreetPopulationWiring::BindScene(StoreDaySceneContext& scene) {
    // Lets go of the previous street first, also when the new scene turns out to have none and the
    // method returns early.
    UnbindStreet();
    auto* presentation =
        scene.GameplayScene().FindLastComponent<Features::Customers::Client::CustomerPresentationSceneRoot>();
    if (presentation == nullptr || presentation->StreetPopulation() == nullptr) {
        return;  // the street stays unbound: nobody is spawned
    }
    auto* street = presentation->StreetPopulation();
    std::shared_ptr<Features::Customers::Client::IStreetCharacterCatalog> catalog;
    if (const auto& visuals = presentation->VisualCatalog()) {
        const auto& placeholder = presentation->Configuration().PlaceholderCharacter;
        // The configured placeholder goes first and the built-in one fills in when none is set.
        catalog = std::make_shared<Features::Customers::Client::CustomerStreetCharacters>(
            visuals, placeholder ? placeholder : Features::Customers::Client::CustomerCharacterArt::Placeholder());
    } else {
        catalog = std::make_shared<Features::Customers::Client::StandInStreetCharacterCatalog>();
    }
    // The street follows the local player's presentation tick where the scene has a player root (the last one);
    // a device without one (headless) follows the engine's presentation frame.
    auto* player = scene.GameplayScene().FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    Foundation::Event<float>* ticks = &_frames.Follow(player, scene.EngineInstance());
    street->Bind(std::move(catalog), ticks, _replica);
    _street = street;
    _session.Services().StreetScene = street;
    _player = player;
    // The callbacks below ask this reference again each time and do nothing when it gives null,
    // rather than keeping the pointer found here.
    _presentation = Engine::ObjectRef(presentation);
    _engine = &scene.EngineInstance();
    _presented =
        street->StatePresented().Subscribe([this](const Features::Customers::Shared::StreetPedestrianState& state,
                                                  Engine::SceneObject* root, bool snapshot) {
            if (auto* customers = _presentation.Get()) {
                customers->PresentPedestrianFeedback(state, root, snapshot);
            }
        });
    _viewRemoved = street->ViewRemoved().Subscribe([this](const std::string& id) {
        if (auto* customers = _presentation.Get()) {
            customers->RemovePedestrianFeedback(id);
        }
    });
    // The pulse follows the same tick as the street's view, so it too pauses when presentation
    // does.
    _pulse = ticks->Subscribe([this](float seconds) { PublishStreetPulse(seconds); });
    // Without a router no poses arrive, but the street stays bound and shows what the replica
    // holds.
    if (const auto& router = _session.Router()) {
        _poses = router->AuthorityEphemeralReceived().Subscribe(
            [this](const EphemeralMessage& message) { OnStreetPose(message); });
    }
    // The new street has had no pose applied, so it takes the next one whatever its sequence.
    _floor.Reset();
    _sample = 0.0;
}

void StreetPopulationWiring::UnbindScene() { UnbindStreet(); }

Features::Player::Client::PlayerFeatureRoot* StreetPopulationWiring::StreetPlayer() const {
    return static_cast<Features::Player::Client::PlayerFeatureRoot*>(_player.Get());
}

// Runs before each bind, on unbinding, on disposal and in the destructor, so it must cope with
// nothing being bound. Messages and pulses stop before the street is unbound. The two view
// subscriptions end after it, so view removals raised while unbinding can still clear the
// pedestrians' feedback.
void StreetPopulationWiring::UnbindStreet() {
    _poses = {};
    _pulse = {};
    _frames.Reset();
    if (_street != nullptr) {
        _street->Unbind();
    }
    _presented = {};
    _viewRemoved = {};
    _street = nullptr;
    _session.Services().StreetScene = nullptr;
    _player = {};
    _presentation = {};
    _engine = nullptr;
}

void StreetPopulationWiring::Dispose() {
    // The simulation must stop stepping the authority before its street is taken away. The
    // authority itself lives on until the wiring is destroyed; only the services' pointer to it is
    // cleared.
    _tick = {};
    UnbindStreet();
    _session.Services().Pedestrians = nullptr;
}

void StreetPopulationWiring::PublishStreetPulse(double frameSeconds) {
    const auto& router = _session.Router();
    // Only the device whose local player is the authority's player sends pulses, and only while
    // the router can exchange ephemeral messages.
    if (!_authority || !router || router->AuthorityPlayerId().empty() ||
        router->LocalPlayerId() != router->AuthorityPlayerId() || !router->CanExchangeEphemeral()) {
        return;
    }
    _sample += frameSeconds;
    if (_sample < PulseSeconds) {
        return;
    }
    // Set to zero, not reduced by one interval: a single long frame covering ten intervals gives
    // one pulse, not ten in a row. It also comes before the check for changes, so a quiet street
    // is asked once per interval and not every frame.
    _sample = 0.0;
    if (!_authority->HasPoseChanges()) {
        return;  // the devices show the street as it stands
    }
    EphemeralMessage pulse;
    pulse.Sequence = ++_sequence;
    pulse.StateTypeId = Wire::Pose;
    pulse.StateSchemaVersion = Wire::Schema;
    // The pulse carries no poses of its own, just its type, schema and sequence.
    pulse.Payload = "{}";
    router->TrySetLatestClientEphemeral(pulse);
}

void StreetPopulationWiring::OnStreetPose(const EphemeralMessage& message) {
    if (const auto& router = _session.Router()) {
        ReceiveStreetPose(message, router->AuthorityPlayerId(), router->AuthorityEpoch());
    }
}

// Takes the authority's id and epoch as arguments, so that a message is judged by the values given
// here and not by the router.
void StreetPopulationWiring::ReceiveStreetPose(const EphemeralMessage& message, std::string_view authorityPlayerId,
                                               std::uint32_t authorityEpoch) {
    // Poses are accepted under the authority player's id only; another player's message of the
    // same type is ignored.
    if (message.StateTypeId != Wire::Pose || message.StateSchemaVersion != Wire::Schema ||
        message.EntityId != authorityPlayerId) {
        return;
    }
    std::optional<Features::Customers::Shared::StreetPopulationPose> pose;
    if (!Wire::TryRead(message.Payload, pose) || !pose ||
        pose->Items.size() > static_cast<std::size_t>(Wire::MaximumPoseActors)) {
        return;
    }
    // Sequences are the authority's own: a new authority or epoch starts a new floor.
    if (!_floor.TryAccept(authorityPlayerId, authorityEpoch, message.Sequence)) {
        return;
    }
    // Counts accepted poses, also those that arrive while no street is bound to show them.
    ++_posesApplied;
    if (_street != nullptr) {
        _street->ApplyPose(&*pose);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
