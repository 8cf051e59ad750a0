#include "features/events/scene/knockdown_head_camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.hpp"

namespace Quorvane::Pellowick::Features::Combat::Scene {

using Engine::Quat;
using Engine::Vec3;

namespace {

// The eye point, moved out of whatever lies between the head and it (the body's own colliders aside).
Vec3 UnblockedEye(const UI::CharacterKnockdown& body, const Engine::Transform& root,
                  Engine::Physics::PhysicsWorld* physics) {
    const Vec3 eye = body.EyePosition();
    const auto* head = body.Head();
    if (physics == nullptr || head == nullptr) {
        return eye;
    }
    const Vec3 from = head->Position();
    const Vec3 towards = eye - from;
    const float distance = glm::length(towards);
    if (!(distance > 1e-5f)) {
        return eye;
    }
    // The ray reaches the cast's radius past the eye, so the view keeps that far from a surface.
    for (const auto& hit : physics->RaycastAll(from, towards / distance, distance + KnockdownHeadCamera::CastRadius)) {
        if (hit.HitCollider == nullptr || hit.HitCollider->GetTransform().IsChildOf(root)) {
            continue;
        }
        return hit.Point + hit.Normal * KnockdownHeadCamera::SurfaceOffset;
    }
    return eye;
}

// The head's rotation with its roll held within the limit; pitch and yaw as they are.
Quat ClampedRoll(Quat rotation) {
    Vec3 angles = Engine::EulerAngles(rotation);
    const float roll = angles.z > 180.0f ? angles.z - 360.0f : angles.z;
    angles.z = std::clamp(roll, -KnockdownHeadCamera::MaximumRollDegrees, KnockdownHeadCamera::MaximumRollDegrees);
    return Engine::Euler(angles);
}

}  // namespace

void KnockdownHeadCamera::Begin(Engine::Transform& view) {
    _local = view.LocalPosition();
    _rotation = view.LocalRotation();
    _begun = true;
}

void KnockdownHeadCamera::Tick(Engine::Transform& view, const UI::CharacterKnockdown& body,
                               const Engine::Transform& root, Engine::Physics::PhysicsWorld* physics,
                               float deltaSeconds) const {
    if (!_begun || !body.Active()) {
        return;
    }
    // The standing view, where the view's parent (under the body's root) has it now.
    const auto* parent = view.Parent();
    const Vec3 standing = parent != nullptr ? parent->TransformPoint(_local) : _local;
    const Quat standingRotation = parent != nullptr ? parent->Rotation() * _rotation : _rotation;
    const float blend = std::clamp(body.RecoveryBlend(), 0.0f, 1.0f);
    const Vec3 eye = UnblockedEye(body, root, physics);
    view.SetPosition(eye + (standing - eye) * blend);
    const Quat target = Engine::Slerp(ClampedRoll(body.EyeRotation()), standingRotation, blend);
    const float follow = 1.0f - std::exp(-FollowRate * std::max(0.0f, deltaSeconds));
    view.SetRotation(Engine::Slerp(view.Rotation(), target, follow));
}

void KnockdownHeadCamera::End(Engine::Transform& view) {
    if (!_begun) {
        return;
    }
    view.SetLocalPositionAndRotation(_local, _rotation);
    _begun = false;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Scene
