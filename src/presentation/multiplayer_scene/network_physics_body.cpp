/*
 * Drives one replicated rigid body, either simulated on this device or frozen and moved by code.
 * Reliable state chooses the role, and role changes go through EnterRole, which also sets the
 * authority epoch and drops the old target. The device with authority captures numbered frames; an
 * observer accepts newer frames of the same epoch as its target. TickPresentation then
 * extrapolates the target, holds the result back from colliders and moves the body smoothly
 * towards it.
 */
#include "presentation/multiplayer_scene/network_physics_body.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Multiplayer::Physics {

namespace {

using Engine::Quat;
using Engine::Vec3;
using Engine::Physics::BoxCollider;
using Engine::Physics::Collider;
using Engine::Physics::RigidBody;
using Engine::Physics::RigidBodyInterpolation;
using BodyRole = NetworkPhysicsBodyRole;

constexpr float DegreesPerRadian = 57.29578f;
constexpr float MinimumRotationLength = 0.000001f;
// Compared with a squared length, so it stands for a length of 0.001. Received rotations are
// therefore held to a stricter limit than the one in Normalized.
constexpr float MinimumRotationLengthSquared = 0.000001f;
constexpr float MinimumSweepDistance = 0.00001f;
constexpr float MinimumAngularSpeed = 0.0001f;
constexpr float RotationStepDegrees = 10.0f;
constexpr int ContactPasses = 4;

Quat Identity() noexcept { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// This device's normalisation: a rotation too short to turn is the identity.
Quat Normalized(Quat rotation) noexcept {
    const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                   rotation.w * rotation.w);
    // Written as a negated comparison so that a NaN length also ends as the identity.
    if (!(length >= MinimumRotationLength)) {
        return Identity();
    }
    return Quat(rotation.w / length, rotation.x / length, rotation.y / length, rotation.z / length);
}

// An absent vector counts as zero, so a frame may leave out a velocity that is nil.
Vec3 ToVec3(const std::optional<NetworkPhysicsPositionDto>& position) noexcept {
    return position ? Vec3(position->X, position->Y, position->Z) : Vec3(0.0f);
}

Vec3 ToVec3(const std::optional<NetworkPhysicsVectorDto>& vector) noexcept {
    return vector ? Vec3(vector->X, vector->Y, vector->Z) : Vec3(0.0f);
}

// An absent rotation becomes the identity and passes the length check on received frames, unlike
// one that is present with four zeros. Quat takes w first, while the message lists it last.
Quat ToQuat(const std::optional<NetworkPhysicsRotationDto>& rotation) noexcept {
    return rotation ? Quat(rotation->W, rotation->X, rotation->Y, rotation->Z) : Identity();
}

bool IsFinite(Vec3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(Quat q) noexcept {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The lower limits keep the smoothing moving and leave it some distance to work in. An
// extrapolation limit of 0 is allowed and turns prediction off; a setting of 1 s is cut to 0.25 s.
NetworkPhysicsBodySettings Clamped(NetworkPhysicsBodySettings settings) noexcept {
    settings.PositionSharpness = std::max(settings.PositionSharpness, 0.1f);
    settings.RotationSharpness = std::max(settings.RotationSharpness, 0.1f);
    settings.SnapDistance = std::max(settings.SnapDistance, 0.1f);
    settings.MaximumExtrapolationSeconds = std::clamp(settings.MaximumExtrapolationSeconds, 0.0f, 0.25f);
    return settings;
}

}  // namespace

NetworkPhysicsBody::NetworkPhysicsBody(NetworkPhysicsSimulationMode simulationMode, NetworkPhysicsBodySettings settings)
    : _simulationMode(simulationMode), _settings(Clamped(settings)) {}

void NetworkPhysicsBody::OnCreate() { EnsureDependencies(); }

// Called at the start of the public methods that touch the body, so a reference that is still
// empty, or has become so, is looked up again. Throws when either component is absent.
void NetworkPhysicsBody::EnsureDependencies() {
    if (!_body) {
        _body = Object().GetComponent<RigidBody>();
    }
    if (!_entity) {
        _entity = Object().GetComponent<Scene::NetworkEntity>();
    }
    if (!_body || !_entity) {
        throw Foundation::InvalidOperationError("NetworkPhysicsBody requires Rigidbody and NetworkEntity components.");
    }
    // Gravity and interpolation are noted once, before the first role change. Freeze switches both
    // off, so reading them later would hand a frozen body's settings to the simulated role.
    if (!_defaultsCaptured) {
        _dynamicUsesGravity = _body->UseGravity();
        _dynamicInterpolation = _body->Interpolation();
        _defaultsCaptured = true;
    }
}

RigidBody& NetworkPhysicsBody::Body() {
    EnsureDependencies();
    return *_body;
}

Scene::NetworkEntity& NetworkPhysicsBody::Entity() {
    EnsureDependencies();
    return *_entity;
}

// An observer's body reports false here even when its target is asleep; only a body simulated on
// this device is asked.
bool NetworkPhysicsBody::IsSleeping() { return _role == BodyRole::LocalAuthorityDynamic && Body().IsSleeping(); }

bool NetworkPhysicsBody::IsSequenceNewer(std::uint64_t candidate, std::uint64_t baseline) noexcept {
    if (candidate == 0) {
        return false;
    }
    if (baseline == 0) {
        return true;
    }
    // The difference read as signed lets the counter wrap: 3 after 2^64 - 2 differs by 5 and is
    // newer, while 5 after 9 differs by -4 and is not. Zero means no sequence and was dealt with
    // above.
    return candidate != baseline && static_cast<std::int64_t>(candidate - baseline) > 0;
}

void NetworkPhysicsBody::ConfigureSimulationMode(NetworkPhysicsSimulationMode mode) {
    const auto value = static_cast<std::uint8_t>(mode);
    // An enum can hold a number outside its names, for instance after a cast, so the range is
    // checked by value.
    if (value < 1 || value > 3) {
        throw Foundation::ArgumentOutOfRangeError("simulationMode", mode, "The simulation mode must be 1 to 3.");
    }
    if (_activated || _role != BodyRole::Uninitialized) {
        throw Foundation::InvalidOperationError("Simulation mode is immutable after the body is activated.");
    }
    _simulationMode = mode;
}

// ---- Roles ----

void NetworkPhysicsBody::ApplyReliableState(const NetworkPhysicsStateDto& state, std::string_view localPeerId,
                                            bool simulationAvailable, bool forcePose) {
    EnsureDependencies();
    // Both mismatches throw before anything is changed, so a misdirected state leaves the role and
    // pose alone.
    if (state.EntityId != _entity->EntityId()) {
        throw Foundation::InvalidOperationError("Reliable physics state targets another NetworkEntity.");
    }
    if (state.SimulationMode != _simulationMode) {
        throw Foundation::InvalidOperationError("Reliable physics state has a mismatched simulation mode.");
    }
    Activate();
    const Vec3 position = ToVec3(state.Position);
    const Quat rotation = Normalized(ToQuat(state.Rotation));
    if (!simulationAvailable) {
        // Repeated states of the same epoch do not set the pose again, unless the caller forces
        // it.
        if (forcePose || _role != BodyRole::Unavailable || _authorityEpoch != state.AuthorityEpoch) {
            EnterRole(BodyRole::Unavailable, position, rotation, state.AuthorityEpoch);
        }
        return;
    }
    // Another peer's ownership makes this device an observer, and in External mode it stays one
    // whoever the owner is.
    BodyRole role = BodyRole::ObserverKinematic;
    if (_simulationMode != NetworkPhysicsSimulationMode::External) {
        // Tested before the comparison with the local peer, so an empty owner cannot match an
        // empty local id and grant authority.
        if (state.SimulationOwnerPeerId.empty()) {
            role = BodyRole::SettledKinematic;
        } else if (state.SimulationOwnerPeerId == localPeerId) {
            role = BodyRole::LocalAuthorityDynamic;
        }
    }
    // Entering a role again would stop a simulated body, or make an observer forget its target and
    // last sequence. A repeated state must therefore end here unless the pose is forced.
    if (!forcePose && role == _role && state.AuthorityEpoch == _authorityEpoch) {
        return;
    }
    EnterRole(role, position, rotation, state.AuthorityEpoch);
}

// Has no early return for a repeated call: the pose is set and the target cleared each time.
void NetworkPhysicsBody::EnterUnavailable(Vec3 position, Quat rotation, std::uint32_t epoch) {
    EnsureDependencies();
    Activate();
    EnterRole(BodyRole::Unavailable, position, Normalized(rotation), epoch);
}

// Holds the body frozen at the given pose. Frames are refused in this role, so the body stays put
// until another role is entered.
void NetworkPhysicsBody::EnterAwaitingReliableSettle(Vec3 position, Quat rotation, std::uint32_t epoch) {
    EnsureDependencies();
    Activate();
    EnterRole(BodyRole::AwaitingReliableSettle, position, Normalized(rotation), epoch);
}

// Uses _body without a check, so callers run EnsureDependencies first. That call has also saved
// the settings restored for the simulated role.
void NetworkPhysicsBody::EnterRole(NetworkPhysicsBodyRole role, Vec3 position, Quat rotation, std::uint32_t epoch) {
    RigidBody& body = *_body;
    switch (role) {
        case BodyRole::LocalAuthorityDynamic:
            body.SetIsKinematic(false);
            body.SetUseGravity(_dynamicUsesGravity);
            body.SetInterpolation(_dynamicInterpolation);
            SetPose(position, rotation);
            // The simulated body starts from rest at the agreed pose, without speed left from an
            // earlier role, and is woken so that gravity acts on it at once.
            body.SetLinearVelocity(Vec3(0.0f));
            body.SetAngularVelocity(Vec3(0.0f));
            body.WakeUp();
            break;
        case BodyRole::ObserverKinematic:
            Freeze(position, rotation);
            // Zero lets the first frame through whatever its number, since a new authority may
            // count from a lower one.
            _lastSequence = 0;
            _predictionBox = Object().GetComponent<BoxCollider>();
            // The buffers are sized on first need and kept for later. A body without a box never
            // gets them, and UsablePredictionBox takes empty buffers as no box.
            if (_predictionBox && _predictionHits.empty()) {
                _predictionHits.resize(PredictionBufferSize);
                _predictionOverlaps.resize(PredictionBufferSize);
            }
            break;
        case BodyRole::SettledKinematic:
            Freeze(position, rotation);
            _lastSequence = 0;
            break;
        default:  // Unavailable, AwaitingReliableSettle
            Freeze(position, rotation);
            break;
    }
    _role = role;
    _authorityEpoch = epoch;
    // The old target belongs to the role and epoch just left. Without it TickPresentation leaves
    // the body alone until a new frame is accepted.
    ClearTarget();
}

void NetworkPhysicsBody::Freeze(Vec3 position, Quat rotation) {
    RigidBody& body = *_body;
    // Velocities are cleared while the body is still dynamic, so this has to come before the
    // switch to kinematic.
    if (!body.IsKinematic()) {
        body.SetLinearVelocity(Vec3(0.0f));
        body.SetAngularVelocity(Vec3(0.0f));
    }
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    body.SetInterpolation(RigidBodyInterpolation::None);
    SetPose(position, rotation);
}

void NetworkPhysicsBody::SetPose(Vec3 position, Quat rotation) {
    _body->SetPosition(position);
    _body->SetRotation(Normalized(rotation));
}

// The position and rotation keep their old values; they are read only while Has is true, and an
// accepted frame overwrites them.
void NetworkPhysicsBody::ClearTarget() noexcept {
    _target.Has = false;
    _target.AgeSeconds = 0.0f;
    _target.LinearVelocity = Vec3(0.0f);
    _target.AngularVelocity = Vec3(0.0f);
    _target.Sleeping = false;
}

// ---- Frames ----

bool NetworkPhysicsBody::TryCaptureLocalFrame(std::uint64_t sequence, std::optional<NetworkPhysicsFrameDto>& frame) {
    // Emptied first, so each return of false leaves the caller without a stale frame.
    frame.reset();
    EnsureDependencies();
    // Sequence 0 stands for no frame and would be refused by the receiving side as well.
    if (_role != BodyRole::LocalAuthorityDynamic || sequence == 0 || _authorityEpoch == 0) {
        return false;
    }
    const RigidBody& body = *_body;
    const Vec3 position = body.Position();
    const Quat rotation = Normalized(body.Rotation());
    const Vec3 linear = body.LinearVelocity();
    const Vec3 angular = body.AngularVelocity();
    // A NaN or infinite value is kept on this device; an observer would turn the frame down
    // anyway.
    if (!IsFinite(position) || !IsFinite(rotation) || !IsFinite(linear) || !IsFinite(angular)) {
        return false;
    }
    NetworkPhysicsFrameDto captured;
    captured.EntityId = _entity->EntityId();
    captured.AuthorityEpoch = _authorityEpoch;
    captured.Sequence = sequence;
    captured.Position = NetworkPhysicsPositionDto{position.x, position.y, position.z};
    captured.Rotation = NetworkPhysicsRotationDto{rotation.x, rotation.y, rotation.z, rotation.w};
    captured.LinearVelocity = NetworkPhysicsVectorDto{linear.x, linear.y, linear.z};
    captured.AngularVelocity = NetworkPhysicsVectorDto{angular.x, angular.y, angular.z};
    captured.Sleeping = body.IsSleeping();
    frame = std::move(captured);
    return true;
}

bool NetworkPhysicsBody::PushObserverFrame(const std::optional<NetworkPhysicsFrameDto>& frame) {
    EnsureDependencies();
    // The epoch check drops late frames from a former authority, which could otherwise pull the
    // body back to an old course.
    if (!frame || _role != BodyRole::ObserverKinematic || frame->EntityId != _entity->EntityId() ||
        frame->AuthorityEpoch != _authorityEpoch || frame->Sequence == 0) {
        return false;
    }
    // Late and repeated frames are dropped while gaps are accepted: after 12, frames 11 and 12 are
    // refused and 14 is taken.
    if (_lastSequence != 0 && !IsSequenceNewer(frame->Sequence, _lastSequence)) {
        return false;
    }
    const Vec3 position = ToVec3(frame->Position);
    const Quat rotation = ToQuat(frame->Rotation);
    const Vec3 linear = ToVec3(frame->LinearVelocity);
    const Vec3 angular = ToVec3(frame->AngularVelocity);
    if (!IsFinite(position) || !IsFinite(rotation) || !IsFinite(linear) || !IsFinite(angular)) {
        return false;
    }
    // A rotation of all zeros is refused here, not taken as the identity.
    const float lengthSquared =
        rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w;
    if (!(lengthSquared >= MinimumRotationLengthSquared)) {
        return false;
    }
    _target.Position = position;
    _target.Rotation = Normalized(rotation);
    _target.LinearVelocity = linear;
    _target.AngularVelocity = angular;
    _target.Sleeping = frame->Sleeping;
    // The age counts from arrival on this device; no clock of the sender is involved.
    _target.AgeSeconds = 0.0f;
    _target.Has = true;
    // Stored only after the checks have passed, so a malformed frame does not use up its number.
    _lastSequence = frame->Sequence;
    return true;
}

// ---- Presentation ----

void NetworkPhysicsBody::TickPresentation(float unscaledDeltaSeconds) {
    const float dt = unscaledDeltaSeconds;
    // The negated comparison turns away zero, negative and NaN steps alike.
    if (_role != BodyRole::ObserverKinematic || !(dt > 0.0f) || !_target.Has) {
        return;
    }
    EnsureDependencies();
    RigidBody& body = *_body;
    _target.AgeSeconds += dt;
    // The limit stops a body from running on when frames cease: with 0.25 s allowed, a target 1 s
    // old is still predicted 0.25 s ahead. A sleeping target is not predicted at all.
    const float t = _target.Sleeping ? 0.0f : std::min(_target.AgeSeconds, _settings.MaximumExtrapolationSeconds);

    Vec3 predictedPosition = _target.Position + _target.LinearVelocity * t;
    if (!_target.Sleeping && t > 0.0f) {
        // The usual fall term: with gravity -9.81 on y and t = 0.2 the body drops about 0.196
        // further than its velocity alone would take it.
        predictedPosition += 0.5f * GetEngine().Physics().Gravity() * t * t;
    }
    Quat predictedRotation = _target.Rotation;
    const float angularSpeed = glm::length(_target.AngularVelocity);
    // The least speed keeps the division that makes the axis away from zero.
    if (t > 0.0f && angularSpeed > MinimumAngularSpeed) {
        // The velocity is in radians per second and the angle in degrees: 2 rad/s over 0.1 s is a
        // turn of about 11.5 degrees. Multiplying from the left turns about the world's axes.
        const Quat turn =
            Engine::AngleAxis(angularSpeed * DegreesPerRadian * t, _target.AngularVelocity / angularSpeed);
        predictedRotation = Normalized(turn * _target.Rotation);
    }

    BoxCollider* box = UsablePredictionBox();
    if (t > 0.0f && box != nullptr) {
        // The position is settled first because the rotation is then tested at that place.
        predictedPosition = ConstrainBoxPrediction(*box, predictedPosition);
        predictedRotation = ConstrainBoxRotation(*box, predictedPosition, _target.Rotation, predictedRotation);
    }

    const Vec3 current = body.Position();
    const Vec3 offset = predictedPosition - current;
    Vec3 position = predictedPosition;
    Quat rotation = predictedRotation;
    // An error of SnapDistance or more is not smoothed: the body jumps to the prediction in one
    // step.
    if (glm::dot(offset, offset) < _settings.SnapDistance * _settings.SnapDistance) {
        // The exponential makes the pace independent of the frame rate. With sharpness 10, one
        // step of 0.1 s covers 63% of the way, and two of 0.05 s leave 0.607 * 0.607 = 0.368, the
        // same 63%.
        position = current + offset * (1.0f - std::exp(-_settings.PositionSharpness * dt));
        rotation =
            Engine::Slerp(body.Rotation(), predictedRotation, 1.0f - std::exp(-_settings.RotationSharpness * dt));
    }
    // The blend lies between the old pose and the predicted one and may touch something that
    // neither does, so contacts are resolved again. A sleeping target is followed as it was
    // received.
    if (box != nullptr && !_target.Sleeping) {
        position = ResolveBoxContacts(*box, position, rotation);
    }
    body.SetPosition(position);
    body.SetRotation(rotation);
}

// Null means prediction goes on without collision, not that it stops. A box that is disabled, a
// trigger or attached to another body does not count.
BoxCollider* NetworkPhysicsBody::UsablePredictionBox() {
    BoxCollider* box = _predictionBox.Get();
    if (box == nullptr || _predictionHits.empty() || !box->IsActiveAndEnabled() || box->IsTrigger() ||
        box->AttachedRigidBody() != _body.Get()) {
        return nullptr;
    }
    return box;
}

// Decides which colliders may hold back the prediction. Those without a rigid body, such as fixed
// scenery, do; this body's own colliders and triggers do not.
bool NetworkPhysicsBody::BlocksPrediction(const Collider* collider, const BoxCollider& box) {
    if (collider == nullptr || !collider->IsAlive() || collider->IsTrigger()) {
        return false;
    }
    const RigidBody* attached = collider->AttachedRigidBody();
    if (attached == _body.Get()) {
        return false;
    }
    if (attached != nullptr && attached->Object().GetComponent<NetworkPhysicsBody>() != nullptr) {
        return false;  // other replicated bodies never block
    }
    auto& world = GetEngine().Physics();
    // Keeps to the layer and pair exceptions of the physics world, so the prediction is not
    // stopped by something the body is set to pass through.
    return !world.GetIgnoreLayerCollision(collider->Object().Layer(), Object().Layer()) &&
           !world.GetIgnoreCollision(*collider, box);
}

Vec3 NetworkPhysicsBody::HalfExtents(const BoxCollider& box) const {
    // A mirrored scale is negative while an extent must not be: size 2 at scale -1.5 gives 1.5.
    return glm::abs(box.Size() * box.GetTransform().LossyScale()) * 0.5f;
}

Vec3 NetworkPhysicsBody::BoxCentre(const BoxCollider& box, Vec3 position, Quat rotation) const {
    // The box need not sit on the body's origin. Its offset is scaled first and then turned with
    // the body, since the scale applies along the box's own axes.
    return position + rotation * (box.Center() * box.GetTransform().LossyScale());
}

Vec3 NetworkPhysicsBody::ConstrainBoxPrediction(BoxCollider& box, Vec3 desired) {
    // The received pose may already overlap something on this device, so the sweep starts from a
    // place pushed clear of it.
    const Vec3 start = ResolveBoxContacts(box, _target.Position, _target.Rotation);
    const Vec3 delta = desired - _target.Position;
    float distance = glm::length(delta);
    // Also keeps the division below away from zero, and catches a NaN distance.
    if (!(distance >= MinimumSweepDistance)) {
        return start;
    }
    const Vec3 direction = delta / distance;
    // The sweep starts at the corrected place but keeps the direction and length of the predicted
    // move, so a push at the start shifts the whole path.
    const std::size_t count = GetEngine().Physics().BoxCast(BoxCentre(box, start, _target.Rotation), HalfExtents(box),
                                                            _target.Rotation, direction, distance, _predictionHits);
    // A full buffer may have left out the nearest hit.
    if (count == _predictionHits.size()) {
        return start;  // too crowded to trust
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (BlocksPrediction(_predictionHits[i].HitCollider, box)) {
            // The minimum over all hits is taken, so their order does not matter. A hit nearer
            // than the skin gives 0 and not a move backwards.
            distance = std::min(distance, std::max(0.0f, _predictionHits[i].Distance - PredictionSkin));
        }
    }
    return start + direction * distance;
}

Quat NetworkPhysicsBody::ConstrainBoxRotation(BoxCollider& box, Vec3 position, Quat start, Quat desired) {
    // Opposite signs of a quaternion mean the same rotation, hence the absolute value; the limit
    // of 1 keeps rounding from making acos return NaN.
    const float d = std::min(1.0f, std::abs(glm::dot(start, desired)));
    const float angle = d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * DegreesPerRadian;
    // Rounded up so that no step exceeds 10 degrees: a turn of 25 degrees is tested in three steps
    // of about 8.3. Testing the end alone could miss an obstacle on the way.
    const int steps = static_cast<int>(std::ceil(angle / RotationStepDegrees));
    if (steps < 1) {
        return start;
    }
    auto& world = GetEngine().Physics();
    const Vec3 half = HalfExtents(box);
    Quat accepted = start;
    for (int i = 1; i <= steps; ++i) {
        const Quat q = Engine::Slerp(start, desired, static_cast<float>(i) / static_cast<float>(steps));
        const std::size_t count = world.OverlapBox(BoxCentre(box, position, q), half, q, _predictionOverlaps);
        if (count == _predictionOverlaps.size()) {
            return accepted;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const Collider* other = _predictionOverlaps[k];
            Vec3 direction(0.0f);
            float depth = 0.0f;
            // The overlap query only gathers candidates; the exact depth decides. Contact no
            // deeper than the skin is let through, so a box resting on a floor can still turn.
            if (BlocksPrediction(other, box) &&
                world.ComputePenetration(box, position, q, *other, other->WorldPosition(), other->WorldRotation(),
                                         direction, depth) &&
                depth > PredictionSkin) {
                // Returns the last step that was free: if the second of three is blocked, the box
                // keeps the first third of the turn.
                return accepted;
            }
        }
        accepted = q;
    }
    return accepted;
}

Vec3 NetworkPhysicsBody::ResolveBoxContacts(BoxCollider& box, Vec3 position, Quat rotation) {
    auto& world = GetEngine().Physics();
    const Vec3 half = HalfExtents(box);
    // Pushing clear of one collider may press the box into another, as in a corner, so the query
    // is repeated from the new place. After four passes the position is returned as it stands.
    for (int pass = 0; pass < ContactPasses; ++pass) {
        const std::size_t count =
            world.OverlapBox(BoxCentre(box, position, rotation), half, rotation, _predictionOverlaps);
        if (count == 0) {
            break;
        }
        bool moved = false;
        for (std::size_t k = 0; k < count; ++k) {
            const Collider* other = _predictionOverlaps[k];
            Vec3 direction(0.0f);
            float depth = 0.0f;
            if (BlocksPrediction(other, box) &&
                world.ComputePenetration(box, position, rotation, *other, other->WorldPosition(),
                                         other->WorldRotation(), direction, depth)) {
                // Applied at once, so the next collider is tested against the moved box and a
                // shared overlap is not corrected twice. The skin leaves a small gap.
                position += direction * (depth + PredictionSkin);
                moved = true;
            }
        }
        // Overlaps may remain that do not block, such as triggers; another pass would find the
        // same ones.
        if (!moved) {
            break;
        }
    }
    return position;
}

}  // namespace Quorvane::Pellowick::Multiplayer::Physics
