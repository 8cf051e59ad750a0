/*
 * Turns the replicated street pedestrians into walking scene figures and decides when each figure
 * may go. Bind checks the settings, then hooks Refresh to replica changes and Tick to the frame
 * event. Refresh creates figures and copies in authoritative states, ApplyPose nudges those states
 * between revisions, and Tick predicts movement from them and writes the transforms. All of them
 * meet in the walker map, where a pedestrian missing from the replica is only marked as removed.
 * Its entry leaves through Forget, either when Tick finds the figure out of sight, when
 * TryTakeAdmittedCharacter hands it on, or when Unbind clears everything.
 */
#include "features/customers/street/client/street_population_scene_root.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

namespace Wire = Shared::StreetPopulationWire;
using Engine::Vec3;

// A point without exactly three numbers becomes the origin instead of being read out of bounds.
Vec3 ToVec(const Shared::StreetPoint& p) { return p.size() == 3 ? Vec3(p[0], p[1], p[2]) : Vec3(0.0f); }
Shared::StreetPoint ToPoint(Vec3 v) { return {v.x, v.y, v.z}; }

// NextCorner equal to the path length means the last corner is reached. A negative value turns
// into a huge unsigned number in the cast, so it also counts as not walking.
bool WalksOn(const Shared::StreetPedestrianState& state) {
    return static_cast<std::size_t>(state.NextCorner) < state.Path.size();
}

}  // namespace

// These names and kinds must match the ones SetMoving looks up, because it silently skips a
// parameter the controller lacks.
StandInStreetCharacterCatalog::StandInStreetCharacterCatalog()
    : _controller(std::make_shared<Engine::Animation::AnimatorController>("StreetLocomotion")) {
    _controller->AddParameter("MoveX", Engine::Animation::AnimatorParameterKind::Float);
    _controller->AddParameter("MoveY", Engine::Animation::AnimatorParameterKind::Float);
    _controller->AddParameter("IsMoving", Engine::Animation::AnimatorParameterKind::Bool);
}

void StandInStreetCharacterCatalog::BuildCharacter(std::uint64_t visualSeed, Engine::SceneObject& visual) {
    visual.AddComponent<Engine::Animation::Animator>();
    // The seed picks one of five heights from 1.60 to 1.80 m. Seed 7 leaves 2, so the height is
    // 1.70, the body sits at 0.68 with a vertical scale of 1.36, and the head sits at 1.53.
    const float height = 1.6f + static_cast<float>(visualSeed % 5) * 0.05f;
    auto& body = visual.CreateChild("Body");
    body.GetTransform().SetLocalPosition({0.0f, height * 0.4f, 0.0f});
    body.GetTransform().SetLocalScale({0.45f, height * 0.8f, 0.3f});
    auto& head = visual.CreateChild("Head");
    head.GetTransform().SetLocalPosition({0.0f, height * 0.9f, 0.0f});
}

StreetPopulationSceneRoot::StreetPopulationSceneRoot(Engine::SceneObject& root, StreetPopulationSceneSettings settings)
    : _root(root), _settings(std::move(settings)) {
    // Looking here makes AnyCamera and IsConcealed usable before the first Bind.
    LookForCameras();
}

// The subscriptions capture this object, so they must end before its members go.
StreetPopulationSceneRoot::~StreetPopulationSceneRoot() { Unbind(); }

void StreetPopulationSceneRoot::ValidateSettings() const {
    if (_settings.SpawnPoint == nullptr || _settings.DespawnPoint == nullptr) {
        throw Foundation::InvalidOperationError("Missing concealed street portals.");
    }
    // Route 0 and the additional routes pass the same checks through pointers, so no point list is
    // copied.
    std::vector<const std::vector<Engine::SceneObject*>*> routes{&_settings.Route};
    for (const auto& route : _settings.AdditionalRoutes) {
        routes.push_back(&route.Points);
    }
    for (const auto* route : routes) {
        if (route->size() < 2) {
            throw Foundation::InvalidOperationError("Street routes must have explicit endpoints.");
        }
        if (std::any_of(route->begin(), route->end(), [](const auto* point) { return point == nullptr; })) {
            throw Foundation::InvalidOperationError("Missing street route point.");
        }
    }
}

void StreetPopulationSceneRoot::Bind(std::shared_ptr<IStreetCharacterCatalog> catalog,
                                     Foundation::Event<float>* presentationTicked,
                                     std::shared_ptr<StreetPopulationReplica> replica) {
    // Unbinding comes before the checks, so a Bind that throws leaves the scene root unbound
    // rather than on its old binding. It also drops the seasonal look, which therefore has to be
    // set again after each Bind.
    Unbind();
    ValidateSettings();
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (presentationTicked == nullptr) {
        throw Foundation::ArgumentNullError("player");
    }
    _catalog = std::move(catalog);
    _replica = std::move(replica);
    LookForCameras();
    // Without a replica the binding still ticks but shows no pedestrians.
    if (_replica) {
        // This handler only raises a flag; the next Refresh reads it for all walkers and then
        // clears it.
        _snapshotApplied = _replica->SnapshotApplied().Subscribe([this] { _snapshot = true; });
        _changed = _replica->Changed().Subscribe([this] { Refresh(); });
        // The first fill counts as a snapshot, so StatePresented reports whatever the replica
        // already holds as such.
        _snapshot = true;
        Refresh();
    }
    _ticked = presentationTicked->Subscribe([this](float seconds) { Tick(seconds); });
}

void StreetPopulationSceneRoot::LookForCameras() {
    // Any look, including one asked for from outside, restarts the count to the next regular one
    // in Tick.
    _ticksSinceCameraLook = 0;
    _cameras.clear();
    // A program with no display shows nobody a figure, whatever cameras its scene holds: it walks no scene for them.
    if (_root.GetEngine().HasDisplay()) {
        for (auto* camera : _root.GetEngine().FindComponents<Engine::Camera>()) {
            _cameras.emplace_back(camera);
        }
    }
    _anyCamera = !_cameras.empty();
}

void StreetPopulationSceneRoot::Unbind() {
    // The subscriptions end first, so no tick or replica change can bring walkers back while the
    // loop below empties the map.
    _ticked.Reset();
    _changed.Reset();
    _snapshotApplied.Reset();
    while (!_walkers.empty()) {
        // Forget erases the entry, so the loop takes a fresh begin each time instead of advancing
        // an iterator.
        Forget(_walkers.begin(), true);
    }
    _catalog.reset();
    _replica.reset();
    _snapshot = false;
    _seasonalProfile.reset();
    _seasonalActive = false;
}

void StreetPopulationSceneRoot::SetSeasonalAppearance(std::shared_ptr<const SeasonalLookAssets> profile, bool active,
                                                      int pumpkinPercent, int ghostPercent) {
    _seasonalProfile = std::move(profile);
    _seasonalActive = active;
    _pumpkinPercent = pumpkinPercent;
    _ghostPercent = ghostPercent;
    for (auto& [id, walker] : _walkers) {
        RefreshSeasonalAppearance(walker);
    }
}

// Works by comparing what the figure wears with what the rule chooses now, first taking off what
// no longer fits and then putting on what is lacking. Tick calls it for each living figure on
// every frame, so an unchanged look must end at the early return. The seed comes from the state,
// hence the HasState check.
void StreetPopulationSceneRoot::RefreshSeasonalAppearance(Walker& walker) {
    auto* root = walker.Root.Get();
    if (root == nullptr || !walker.HasState) {
        return;
    }
    const SeasonalLookAssets* profile = _seasonalProfile.get();
    const bool eventOn = _root.ActiveInHierarchy() && _seasonalActive && profile != nullptr && profile->EventEnabled;
    // Empty pointers that the references below can bind to when there is no profile.
    static const std::shared_ptr<Engine::Material> noMaterial;
    static const std::shared_ptr<const Engine::ObjectTemplate> noTemplate;
    const auto& ghostMaterial = profile != nullptr ? profile->GhostMaterial : noMaterial;
    const auto& headTemplate = profile != nullptr ? profile->HeadTemplate : noTemplate;
    const auto look = CustomerSeasonalLookRule::Choose(walker.State.VisualSeed, eventOn, _pumpkinPercent,
                                                       _ghostPercent, ghostMaterial != nullptr);
    // A new ghost material counts as a change even if the look stays Ghost. The old component is
    // removed and its reference cleared, so the check further down falls through and builds a new
    // one in the same call.
    if (auto* ghost = walker.Ghost.Get();
        ghost != nullptr && (look != CustomerSeasonalLook::Ghost || ghost->Template() != ghostMaterial)) {
        ghost->DisposeAppearance();
        ghost->Destroy();
        walker.Ghost.Reset();
    }
    // HeadPrefab is compared by identity. As the walker shares ownership of the template, its
    // address cannot be reused by another template and mistaken for the same one.
    if (auto* pumpkin = walker.Pumpkin.Get();
        pumpkin != nullptr && (look != CustomerSeasonalLook::PumpkinHead || walker.HeadPrefab != headTemplate)) {
        pumpkin->DisposeAppearance();
        pumpkin->Destroy();
        walker.Pumpkin.Reset();
        walker.HeadPrefab.reset();
    }
    if (look == CustomerSeasonalLook::None || (look == CustomerSeasonalLook::Ghost && walker.Ghost) ||
        (look == CustomerSeasonalLook::PumpkinHead && walker.Pumpkin)) {
        return;
    }
    const bool animate = _root.GetEngine().App().IsPlaying();  // grown or faded in while the game runs
    if (look == CustomerSeasonalLook::PumpkinHead) {
        auto& pumpkin = root->AddComponent<CustomerPumpkinHead>();
        walker.HeadPrefab = headTemplate;
        pumpkin.Initialize(headTemplate, walker.Animator.Get());
        pumpkin.SetVisible(true, animate);
        walker.Pumpkin = &pumpkin;
    } else {
        auto& ghost = root->AddComponent<CustomerGhostAppearance>();
        ghost.Initialize(ghostMaterial, walker.Animator.Get(), animate);
        walker.Ghost = &ghost;
    }
}

// The entry is erased before ViewRemoved is raised, so a listener that asks for this id no longer
// finds it. The id is copied and the root pointer read first, because erasing destroys both the
// key and the walker. With destroy false the figure lives on for its new owner.
void StreetPopulationSceneRoot::Forget(WalkerMap::iterator walker, bool destroy) {
    const std::string id = walker->first;
    auto* root = walker->second.Root.Get();
    _walkers.erase(walker);
    _viewRemoved.Raise(id);
    if (destroy && root != nullptr) {
        root->Destroy();
    }
}

// Runs in two passes: the first creates or updates a walker for each replicated state, the second
// marks walkers whose id the replica no longer has.
void StreetPopulationSceneRoot::Refresh() {
    if (!_replica || !_catalog) {
        return;
    }
    auto* parent = _settings.ViewsParent != nullptr ? _settings.ViewsParent : &_root;
    // Read in place: the replica changes only when the next event is applied, never from a view.
    _replica->VisitStates([&](const Shared::StreetPedestrianState& state) {
        auto [found, created] = _walkers.try_emplace(state.Id);
        auto& walker = found->second;
        // An entry whose figure object has vanished gets a new figure under the same id.
        if (created || !walker.Root) {
            auto& view = parent->CreateChild("Pedestrian[" + state.Id + "]");
            view.GetTransform().SetPosition(ToVec(state.Position));
            auto& visual = view.CreateChild("Visual");
            visual.GetTransform().SetLocalPositionAndRotation(Vec3(0.0f), Engine::IdentityRotation());
            _catalog->BuildCharacter(state.VisualSeed, visual);
            // With its colliders off, a figure does not block the rays IsConcealed casts towards
            // it.
            for (auto* collider : visual.GetComponentsInChildren<Engine::Physics::Collider>(true)) {
                collider->SetEnabled(false);
            }
            auto* animator = visual.GetComponentInChildren<Engine::Animation::Animator>(true);
            if (animator != nullptr) {
                // Tick alone writes the position, so the animation must not move the figure as
                // well.
                animator->SetApplyRootMotion(false);
                animator->SetController(_catalog->LocomotionController());
                animator->SetCullingMode(Engine::Animation::AnimatorCullingMode::AlwaysAnimate);
            }
            walker.Root = &view;
            walker.Animator = animator;
        }
        // Tick advances the walker's own copy of the state, so copying an unchanged revision again
        // would throw the figure back to where that revision began. A snapshot overrides this and
        // resets everyone.
        if (_snapshot || !walker.HasState || walker.State.Revision != state.Revision) {
            walker.State = state;  // a deep copy, written over the last one's storage
            walker.HasState = true;
            walker.Age = 0.0f;
            walker.Offset = Vec3(0.0f);
            // A pedestrian who returns with a new revision takes up its standing figure again
            // instead of getting a second one.
            walker.Removed = false;
            // Raised after the walker is updated, so a listener calling TryGetWalker reads the new
            // state.
            _statePresented.Raise(state, walker.Root.Get(), _snapshot);
            SetMoving(walker, !state.Interrupted && WalksOn(state));
        }
    });
    // Nothing is erased here: the figure has to stay available to TryTakeAdmittedCharacter until
    // Tick finds it concealed.
    for (auto& [id, walker] : _walkers) {
        if (_replica->Find(id) == nullptr) {
            walker.Removed = true;
        }
    }
    _snapshot = false;
}

// An empty or oversized packet is dropped whole, while a bad item is skipped without affecting the
// others.
void StreetPopulationSceneRoot::ApplyPose(const Shared::StreetPopulationPose* pose) {
    if (pose == nullptr || pose->Items.empty() ||
        pose->Items.size() > static_cast<std::size_t>(Wire::MaximumPoseActors)) {
        return;
    }
    for (const auto& item : pose->Items) {
        if (!Wire::IsPedestrian(item.Id) || !Wire::Point(item.Position)) {
            continue;
        }
        const auto found = _walkers.find(item.Id);
        if (found == _walkers.end()) {
            continue;
        }
        auto& walker = found->second;
        auto* root = walker.Root.Get();
        // NextCorner is an index into the path of one revision, so a pose from another revision
        // cannot be applied. The path length itself is allowed: with 4 corners, 1 to 4 are
        // accepted, and 4 means none are left.
        if (walker.Removed || !walker.HasState || root == nullptr || walker.State.Revision != item.Revision ||
            item.NextCorner < 1 || static_cast<std::size_t>(item.NextCorner) > walker.State.Path.size()) {
            continue;
        }
        // The offset keeps the figure where it is drawn while the state jumps to the corrected
        // position. Shown at x = 10.0 with a pose at 10.6, the offset is -0.6, so state plus
        // offset is still 10.0, and Tick then shrinks the offset.
        walker.Offset = root->GetTransform().Position() - ToVec(item.Position);
        walker.State.Position = item.Position;
        walker.State.NextCorner = item.NextCorner;
        // A fresh pose renews the whole prediction allowance.
        walker.Age = 0.0f;
    }
}

void StreetPopulationSceneRoot::Tick(float seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (!(seconds > 0.0f) || !_catalog) {
        return;
    }
    const float turn = seconds * 360.0f;
    // The exponential makes blending independent of the frame rate. At 1/60 s the exponent is
    // -0.2, so about 18% of the offset is taken each frame, and two half frames take the same
    // share as one whole frame.
    const float blend = 1.0f - std::exp(-12.0f * seconds);
    if (++_ticksSinceCameraLook >= CameraLookTicks) {
        LookForCameras();
    }
    // A device without any camera shows nobody a removed figure: it goes at once.
    const bool unseen = !_anyCamera;
    // The ids are copied (a walker may be forgotten on the way) into strings kept from the last frame.
    std::size_t count = 0;
    for (const auto& [id, walker] : _walkers) {
        if (count == _tickIds.size()) {
            _tickIds.emplace_back();
        }
        _tickIds[count++].assign(id);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& id = _tickIds[i];
        // Each id is looked up again because listeners and the look-target callback run inside
        // this loop and may remove walkers.
        const auto found = _walkers.find(id);
        if (found == _walkers.end()) {
            continue;
        }
        auto& walker = found->second;
        auto* root = walker.Root.Get();
        if (root == nullptr) {
            continue;
        }
        RefreshSeasonalAppearance(walker);
        auto& transform = root->GetTransform();
        if (walker.Removed) {
            SetMoving(walker, false);
            if (unseen || IsConcealed(ToPoint(transform.Position()))) {
                // This ends the lifetime of the walker, its iterator and its root, so nothing
                // below may touch them in this pass.
                Forget(found, true);
            }
            continue;
        }
        // An interrupted pedestrian neither walks nor ages; Refresh already set it to standing
        // when the state arrived.
        if (walker.State.Interrupted) {
            continue;
        }
        // Talking also leaves Age alone, so the remaining prediction time is still there when the
        // walk resumes.
        if (ConversationLookTarget) {
            if (const auto target = ConversationLookTarget(id)) {
                Vec3 toward = *target - transform.Position();
                toward.y = 0.0f;
                // Below about 3 cm of horizontal distance there is no usable direction, so the old
                // heading stays.
                if (toward.x * toward.x + toward.z * toward.z > 0.001f) {
                    transform.SetRotation(Engine::LookRotation(toward));
                }
                SetMoving(walker, false);
                continue;
            }
        }
        // Only the unused part of the allowance is walked. At Age 1.45 a frame of 0.1 s moves the
        // state by 0.05 s, and later frames by nothing, until a new state or pose sets Age back to
        // 0.
        const float step = std::min(seconds, std::max(0.0f, MaximumPredictionSeconds - walker.Age));
        walker.Age += seconds;
        Wire::Advance(walker.State, step);

        Vec3 correction = walker.Offset * blend;
        // Corrections are capped at half the walking speed so they do not look like sliding. At
        // 1.4 m/s and 1/60 s the cap is about 0.012 m, so an offset of 0.6 m, whose blended share
        // would be about 0.11 m, closes at 0.7 m/s at first.
        const float limit = walker.State.Speed * 0.5f * seconds;
        const float length =
            std::sqrt(correction.x * correction.x + correction.y * correction.y + correction.z * correction.z);
        // The test for a length above zero protects the division below.
        if (length > limit && length > 0.0f) {
            correction *= limit / length;
        }
        walker.Offset -= correction;
        const Vec3 before = transform.Position();
        const Vec3 shown = ToVec(walker.State.Position) + walker.Offset;
        transform.SetPosition(shown);

        Vec3 moved = shown - before;
        moved.y = 0.0f;
        // Heading follows the motion actually shown, corrections included. Under 1 mm of
        // horizontal movement the direction is mostly noise, so the figure keeps facing as it was.
        if (moved.x * moved.x + moved.z * moved.z > 1e-6f) {
            const auto current = transform.Rotation();
            const auto wanted = Engine::LookRotation(moved);
            const float angle = Engine::Angle(current, wanted);
            // Turning is limited to a full circle per second, or 6 degrees in 1/60 s. A 90 degree
            // change then interpolates by 6/90 per frame, and an angle of zero takes the first
            // branch, so it is never a divisor.
            transform.SetRotation(angle <= turn ? wanted : Engine::Slerp(current, wanted, turn / angle));
        }
        SetMoving(walker, step > 0.0f && WalksOn(walker.State));
    }
}

void StreetPopulationSceneRoot::SetMoving(Walker& walker, bool moving) {
    // The flag is kept even when there is no animator, since TryGetWalker reports it.
    walker.Moving = moving;
    auto* animator = walker.Animator.Get();
    if (animator == nullptr || !animator->HasController()) {
        return;
    }
    static const auto moveX = Engine::Animation::Animator::Hash("MoveX");
    static const auto moveY = Engine::Animation::Animator::Hash("MoveY");
    static const auto isMoving = Engine::Animation::Animator::Hash("IsMoving");
    // A catalog may supply a controller with other parameters, so each one is checked before it is
    // set.
    if (animator->HasParameter(moveX, Engine::Animation::AnimatorParameterKind::Float)) {
        animator->SetFloat(moveX, 0.0f);
    }
    if (animator->HasParameter(moveY, Engine::Animation::AnimatorParameterKind::Float)) {
        animator->SetFloat(moveY, 1.0f);
    }
    if (animator->HasParameter(isMoving, Engine::Animation::AnimatorParameterKind::Bool)) {
        animator->SetBool(isMoving, moving);
    }
}

bool StreetPopulationSceneRoot::IsConcealed(const Shared::StreetPoint& point) const {
    // Any doubt answers false, which makes Tick keep a removed figure rather than let it vanish in
    // view.
    if (!_anyCamera || !Wire::Point(point)) {
        return false;
    }
    auto& engine = _root.GetEngine();
    // The list can be up to CameraLookTicks ticks old, so its cameras may all be gone by now. That
    // is not the same as cameras that exist but take no part, which leads to true at the end.
    if (std::none_of(_cameras.begin(), _cameras.end(), [](const auto& camera) { return camera.Get() != nullptr; })) {
        return false;
    }
    const auto& screen = engine.Screen();
    // A screen without a size would divide by zero, so 16:9 is assumed.
    const float aspect = screen.Width() > 0 && screen.Height() > 0
                             ? static_cast<float>(screen.Width()) / static_cast<float>(screen.Height())
                             : 16.0f / 9.0f;
    // Bit 2 is cleared, so colliders on layer 2 do not stop these rays.
    constexpr Engine::Physics::LayerMask RayLayers = Engine::Physics::AllLayers & ~(1u << 2);
    // A hit hides the sample only if something this camera draws stands there: a renderer on the
    // collider's own object, or else the one paired with it in PortalOccluders. One material with
    // a queue below 2500 is enough. A collider with no renderer at all hides nothing.
    const auto hides = [&](const Engine::Camera& camera, const Engine::Physics::RaycastHit& hit) {
        const Engine::Renderer* renderer = hit.HitCollider->Object().GetComponent<Engine::Renderer>();
        if (renderer == nullptr) {
            for (const auto& occluder : _settings.PortalOccluders) {
                if (occluder.Collider == hit.HitCollider) {
                    renderer = occluder.Renderer;
                    break;
                }
            }
        }
        if (renderer == nullptr || !renderer->Enabled() || !renderer->Object().ActiveInHierarchy() ||
            (camera.CullingMask() & (1u << renderer->Layer())) == 0) {
            return false;
        }
        const auto& materials = renderer->SharedMaterials();
        return std::any_of(materials.begin(), materials.end(),
                           [](const auto& material) { return material && material->RenderQueue() < 2500; });
    };
    const Vec3 base = ToVec(point);
    for (const auto& look : _cameras) {
        const auto* camera = look.Get();
        // Disabled cameras, cameras of another kind and those that do not draw layer 0 are passed
        // over.
        if (camera == nullptr || !camera->IsActiveAndEnabled() || camera->Kind() != Engine::CameraKind::Game ||
            (camera->CullingMask() & 1u) == 0) {
            continue;
        }
        const auto& view = camera->Object().GetTransform();
        const Vec3 origin = view.Position();
        const Vec3 right = view.Right();
        for (const float h : {0.15f, 1.05f, 1.95f}) {
            for (const float side : {-0.4f, 0.0f, 0.4f}) {
                const Vec3 sample = base + Engine::UpAxis() * h + right * side;
                const auto viewport = camera->WorldToViewportPoint(sample, aspect);
                // The margin of 0.03 treats samples just past the screen edge as visible: x = 1.02
                // is still tested, x = 1.04 is not.
                if (!viewport || viewport->z <= camera->NearClip() || viewport->z > camera->FarClip() ||
                    viewport->x < -0.03f || viewport->x > 1.03f || viewport->y < -0.03f || viewport->y > 1.03f) {
                    continue;
                }
                const Vec3 ray = sample - origin;
                const float distance = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
                Engine::Physics::RaycastHit hit[1];
                // The ray ends at the sample, so geometry behind the pedestrian cannot count as
                // cover.
                const auto count = engine.Physics().Raycast(origin, ray / distance, distance, hit, RayLayers,
                                                            Engine::Physics::QueryTriggerInteraction::Ignore);
                // A single uncovered sample in a single camera settles the answer.
                if (count == 0 || !hides(*camera, hit[0])) {
                    return false;
                }
            }
        }
    }
    return true;  // also when no camera takes part
}

// Route 2 reads AdditionalRoutes[1], since 0 is the main route. A negative or too large number
// gives an empty list.
std::vector<Shared::StreetPoint> StreetPopulationSceneRoot::CaptureRoute(std::int32_t route, bool reverse) const {
    const std::vector<Engine::SceneObject*>* points = nullptr;
    if (route == 0) {
        points = &_settings.Route;
    } else if (route > 0 && static_cast<std::size_t>(route) <= _settings.AdditionalRoutes.size()) {
        points = &_settings.AdditionalRoutes[static_cast<std::size_t>(route) - 1].Points;
    } else {
        return {};
    }
    std::vector<Shared::StreetPoint> result;
    for (const auto* point : *points) {
        // This can be called before Bind has checked the settings, so missing points are skipped
        // here.
        if (point != nullptr) {
            result.push_back(ToPoint(point->GetTransform().Position()));
        }
    }
    if (reverse) {
        std::reverse(result.begin(), result.end());
    }
    return result;
}

bool StreetPopulationSceneRoot::TryGetCharacter(std::string_view id, Engine::SceneObject*& root) const {
    root = nullptr;
    const auto found = _walkers.find(id);
    // Removed figures are refused although they still stand in the scene; they are available
    // through TryTakeAdmittedCharacter.
    if (found == _walkers.end() || found->second.Removed || !found->second.Root) {
        return false;
    }
    root = found->second.Root.Get();
    return true;
}

bool StreetPopulationSceneRoot::TryTakeAdmittedCharacter(std::string_view id, std::uint64_t visualSeed,
                                                         Engine::SceneObject*& root) {
    root = nullptr;
    const auto found = _walkers.find(id);
    // The pedestrian must already have left the replica, otherwise Refresh would build a second
    // figure for the same id. The seed must match so that the customer keeps the look the
    // pedestrian had.
    if (!_replica || found == _walkers.end() || !found->second.Removed || found->second.State.Interrupted ||
        found->second.State.VisualSeed != visualSeed) {
        return false;
    }
    root = found->second.Root.Get();
    // ViewRemoved is raised here too, although the figure stays alive.
    Forget(found, false);
    return true;
}

std::optional<StreetPopulationSceneRoot::WalkerView> StreetPopulationSceneRoot::TryGetWalker(
    std::string_view id) const {
    const auto found = _walkers.find(id);
    if (found == _walkers.end()) {
        return std::nullopt;
    }
    // The state is a copy, but the pointers are plain ones that hold only as long as the figure
    // does. Unlike TryGetCharacter, this also reports removed walkers.
    const auto& walker = found->second;
    return WalkerView{walker.Root.Get(), walker.Animator.Get(), walker.State.Copy(), walker.Age,
                      walker.Offset,     walker.Removed,        walker.Moving,       walker.Pumpkin.Get(),
                      walker.Ghost.Get()};
}

std::int32_t StreetPopulationSceneRoot::ActivePedestrianCount() const noexcept {
    // Counts the replica's pedestrians, not the figures, so WalkerCount can be higher while
    // removed figures wait to leave.
    return _replica ? static_cast<std::int32_t>(_replica->Count()) : 0;
}

Vec3 StreetPopulationSceneRoot::TutorialWaitingPosition() const {
    return _root.GetTransform().TransformPoint(_settings.TutorialWaitingPosition);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
