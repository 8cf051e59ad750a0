/*
 * Builds a complete player body in a test engine, so that carry and pointing code can run on a rig
 * whose bone lengths are known. BuildPlayerBody creates the nodes first, then the animator with
 * BodyController, then the bones, and last the components that work on them, and returns the
 * result as a PlayerBody. A PlayerBody holds plain pointers to engine objects, so it is usable
 * only while those objects live.
 */
#pragma once

// A small player body for tests: a root with a RemotePlayerPresenter, an animated child with a humanoid arm rig,
// the six animation parameters, the two finger layers and a carry IK, a look pivot and a carry socket.

#include "engine/animation/animator.hpp"
#include "engine/animation/animator_controller.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_carry_ik.hpp"
#include "features/player/client/remote_player_presenter.hpp"

#include <memory>
#include <string>

namespace Quorvane::Pellowick::Features::Player::Client::Testing {

using Engine::Animation::Animator;
using Engine::Animation::AnimatorController;
using Engine::Animation::AnimatorParameterKind;
using Engine::Animation::HumanBone;

inline std::shared_ptr<AnimatorController> BodyController() {
    auto controller = std::make_shared<AnimatorController>("Body");
    // RemoteCarryIk acts on the IK callback for layer 0 alone, so the pass is switched on for that
    // layer; without it no hand would be placed.
    controller->SetIkPass(0, true);
    controller->AddParameter("MoveX", AnimatorParameterKind::Float);
    controller->AddParameter("MoveY", AnimatorParameterKind::Float);
    controller->AddParameter("IsMoving", AnimatorParameterKind::Bool);
    controller->AddParameter("IsCarrying", AnimatorParameterKind::Bool);
    controller->AddParameter("ActionType", AnimatorParameterKind::Int);
    controller->AddParameter("ActionStarted", AnimatorParameterKind::Trigger);
    // The names come from RemoteCarryIk's own constants because SetGripWeight looks layers up by
    // name and quietly skips one it can't find.
    controller->AddLayer(std::string(RemoteCarryIk::LeftFingersLayer));
    controller->AddLayer(std::string(RemoteCarryIk::RightFingersLayer));
    return controller;
}

struct PlayerBody {
    Engine::SceneObject* Root = nullptr;
    Engine::SceneObject* Model = nullptr;
    Engine::SceneObject* LookPivot = nullptr;
    Engine::SceneObject* CarrySocket = nullptr;
    RemotePlayerPresenter* Presenter = nullptr;
    CharacterAnimationPresenter* Animation = nullptr;
    Animator* BodyAnimator = nullptr;
    RemoteCarryIk* Ik = nullptr;
};

// Arms hang from the shoulders at y 1.4: upper arm 0.3 m, forearm 0.25 m (reach 0.5225 m).
inline PlayerBody BuildPlayerBody(Engine::EngineInstance& engine, std::string name = "Player") {
    PlayerBody body;
    body.Root = &engine.CreateObject(std::move(name));
    body.Model = &body.Root->CreateChild("Model");
    body.LookPivot = &body.Root->CreateChild("LookPivot");
    body.LookPivot->GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    body.CarrySocket = &body.Root->CreateChild("CarrySocket");
    body.CarrySocket->GetTransform().SetLocalPosition({0.0f, 1.1f, 0.4f});

    body.BodyAnimator = &body.Model->AddComponent<Animator>();
    body.BodyAnimator->SetController(BodyController());
    body.BodyAnimator->SetIsHuman(true);
    // Each bone is placed relative to its parent and returned, so that the next one down the arm
    // can hang from it. The lambda registers the bone with body.BodyAnimator, which must already
    // be set.
    auto bone = [&](Engine::SceneObject& parent, const char* boneName, HumanBone which, Engine::Vec3 local) {
        Engine::SceneObject& node = parent.CreateChild(boneName);
        node.GetTransform().SetLocalPosition(local);
        body.BodyAnimator->SetBoneTransform(which, &node);
        return &node;
    };
    auto* leftUpper = bone(*body.Model, "LeftUpperArm", HumanBone::LeftUpperArm, {-0.2f, 1.4f, 0.0f});
    auto* leftLower = bone(*leftUpper, "LeftLowerArm", HumanBone::LeftLowerArm, {0.0f, -0.3f, 0.0f});
    // With unrotated parents the hand ends at y 1.4 - 0.3 - 0.25 = 0.85.
    bone(*leftLower, "LeftHand", HumanBone::LeftHand, {0.0f, -0.25f, 0.0f});
    auto* rightUpper = bone(*body.Model, "RightUpperArm", HumanBone::RightUpperArm, {0.2f, 1.4f, 0.0f});
    auto* rightLower = bone(*rightUpper, "RightLowerArm", HumanBone::RightLowerArm, {0.0f, -0.3f, 0.0f});
    auto* rightHand = bone(*rightLower, "RightHand", HumanBone::RightHand, {0.0f, -0.25f, 0.0f});
    // Only the right hand gets a finger bone, because the pointing gesture uses the right arm and
    // takes the finger direction from the hand to this bone, here straight down.
    bone(*rightHand, "RightMiddleProximal", HumanBone::RightMiddleProximal, {0.0f, -0.08f, 0.0f});

    body.Animation = &body.Model->AddComponent<CharacterAnimationPresenter>();
    body.Ik = &body.Model->AddComponent<RemoteCarryIk>();
    body.Presenter = &body.Root->AddComponent<RemotePlayerPresenter>();
    body.Presenter->SetLookPivot(body.LookPivot);
    body.Presenter->SetRemoteCarrySocket(body.CarrySocket);
    return body;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client::Testing
