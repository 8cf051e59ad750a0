/*
 * Answers per-entity physics calls by looking up the scene body for the id each time and
 * forwarding to it. No body pointer is kept between calls, so a disposed binding or a failed
 * lookup gives a neutral result: Uninitialized, epoch 0, false, or no action. Poses are converted
 * here between the DTOs and the engine's vector and quaternion types.
 */
#include "features/inventory/session/scene_binding_physics_bodies.hpp"

#include "presentation/multiplayer_scene/network_physics_body.hpp"

namespace Quorvane::Pellowick::Session::Inventory {

NetworkPhysicsBodyRole SceneBindingPhysicsBodies::Role(std::string_view entityId) const {
    auto* body = Body(entityId);
    return body ? body->Role() : NetworkPhysicsBodyRole::Uninitialized;
}

std::uint32_t SceneBindingPhysicsBodies::AuthorityEpoch(std::string_view entityId) const {
    auto* body = Body(entityId);
    return body ? body->AuthorityEpoch() : 0;
}

bool SceneBindingPhysicsBodies::IsSleeping(std::string_view entityId) {
    auto* body = Body(entityId);
    return body && body->IsSleeping();
}

bool SceneBindingPhysicsBodies::TryGetPose(std::string_view entityId, NetworkPhysicsPositionDto& position,
                                           NetworkPhysicsRotationDto& rotation) {
    auto* body = Body(entityId);
    // On false the two outputs keep whatever the caller had in them, so the result must be tested
    // before they are read.
    if (!body) {
        return false;
    }
    const auto p = body->Body().Position();
    const auto r = body->Body().Rotation();
    position = {p.x, p.y, p.z};
    rotation = {r.x, r.y, r.z, r.w};
    return true;
}

bool SceneBindingPhysicsBodies::TryCaptureLocalFrame(std::string_view entityId, std::uint64_t sequence,
                                                     std::optional<NetworkPhysicsFrameDto>& frame) {
    auto* body = Body(entityId);
    return body && body->TryCaptureLocalFrame(sequence, frame);
}

bool SceneBindingPhysicsBodies::PushObserverFrame(std::string_view entityId, const NetworkPhysicsFrameDto& frame) {
    auto* body = Body(entityId);
    return body && body->PushObserverFrame(frame);
}

void SceneBindingPhysicsBodies::EnterAwaitingReliableSettle(std::string_view entityId,
                                                            const NetworkPhysicsFrameDto& frame) {
    auto* body = Body(entityId);
    if (!body) {
        return;
    }
    // A pose part the frame leaves out becomes a default-constructed DTO; the body's current pose
    // is not used to fill the gap.
    const auto position = frame.Position.value_or(NetworkPhysicsPositionDto{});
    const auto rotation = frame.Rotation.value_or(NetworkPhysicsRotationDto{});
    // Engine::Quat takes W first, while the rotation DTO lists X, Y, Z, W. Passing the values in
    // DTO order would produce a different rotation.
    body->EnterAwaitingReliableSettle(Engine::Vec3(position.X, position.Y, position.Z),
                                      Engine::Quat(rotation.W, rotation.X, rotation.Y, rotation.Z),
                                      frame.AuthorityEpoch);
}

void SceneBindingPhysicsBodies::ResumeLocalSimulation(std::string_view entityId,
                                                      const NetworkPhysicsStateDto& reliable) {
    auto* body = Body(entityId);
    // A state addressed to another entity is dropped, so its owner and epoch cannot reach this
    // body.
    if (!body || reliable.EntityId != entityId) {
        return;
    }
    // Where the body rests now, not the reliable pose it started from.
    NetworkPhysicsStateDto resting = reliable;
    const auto p = body->Body().Position();
    const auto r = body->Body().Rotation();
    resting.Position = NetworkPhysicsPositionDto{p.x, p.y, p.z};
    resting.Rotation = NetworkPhysicsRotationDto{r.x, r.y, r.z, r.w};
    // Only the pose was replaced in the copy. The remaining fields and the owner peer go through
    // as they arrived in the reliable state.
    body->ApplyReliableState(resting, reliable.SimulationOwnerPeerId, true, false);
}

}  // namespace Quorvane::Pellowick::Session::Inventory
