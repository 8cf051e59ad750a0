/*
 * Builds object templates in code: each holds a function that adds components and children to a
 * fresh root object when the template is instantiated. CreatePlayerRoot hands both to a new
 * PlayerFeatureRoot but does not call Initialize, so a test supplies its own player id, bridge and
 * spawn point.
 */
#pragma once

// A PlayerFeatureRoot with the smallest local player and body templates that initialise, for the replication tests.

#include <memory>

#include "engine/physics/character_controller.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/player/avatar/avatar_for_tests.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/character_animation_presenter.hpp"
#include "features/player/client/remote_player_presenter.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Player::Replication::Testing {

namespace BodyTesting = Client::Testing;

// PlayerFeatureRoot::Initialize looks for LocalPlayerAvatar on the instantiated object itself, so
// it has to sit on the root and not on a child.
inline std::shared_ptr<const Engine::ObjectTemplate> LocalPlayerTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("LocalPlayerTemplate", [](Engine::SceneObject& root) {
        // The centre at 0.9 is half the height of 1.8, so the shape stands on the object's origin.
        root.AddComponent<Engine::Physics::CharacterController>(0.3f, 1.8f, Engine::Vec3(0, 0.9f, 0));
        root.AddComponent<Client::InputSystemPlayerInputSource>();
        root.AddComponent<Client::FirstPersonMotor>();
        root.AddComponent<Client::LocalPlayerAvatar>();
        Engine::SceneObject& view = root.CreateChild("View");
        view.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        view.AddComponent<Engine::Camera>();
    });
}

// Serves as the local player's own body and as the object of each remote player.
// RemotePlayerPresenter has to be on the root, where both creation paths look for it; the animated
// parts hang below in Model.
inline std::shared_ptr<const Engine::ObjectTemplate> PlayerBodyTemplate() {
    return std::make_shared<const Engine::ObjectTemplate>("PlayerBodyTemplate", [](Engine::SceneObject& root) {
        Engine::SceneObject& model = root.CreateChild("Model");
        auto& animator = model.AddComponent<BodyTesting::Animator>();
        animator.SetController(BodyTesting::BodyController());
        animator.SetIsHuman(true);
        Engine::SceneObject& hips = model.CreateChild("Hips");
        Engine::SceneObject& head = hips.CreateChild("Head");
        // Model and Hips get no offset here, so the head ends up 1.6 above the root, level with
        // View in the local player template.
        head.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
        animator.SetBoneTransform(BodyTesting::HumanBone::Hips, &hips);
        animator.SetBoneTransform(BodyTesting::HumanBone::Head, &head);
        auto& skin = model.CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
        skin.SetSharedMesh(BodyTesting::TwoTriangleSkin("Outfit"));
        skin.SetBones({&hips.GetTransform(), &head.GetTransform()});
        model.AddComponent<Client::CharacterAnimationPresenter>();
        root.AddComponent<Client::RemotePlayerPresenter>();
    });
}

// A root with both templates set, on a new object named `name`.
inline Client::PlayerFeatureRoot& CreatePlayerRoot(Engine::EngineInstance& engine, const char* name = "Players") {
    auto& root = engine.CreateObject(name).AddComponent<Client::PlayerFeatureRoot>();
    root.SetLocalPlayerTemplate(LocalPlayerTemplate());
    root.SetPlayerBodyTemplate(PlayerBodyTemplate());
    return root;
}

}  // namespace Quorvane::Pellowick::Features::Player::Replication::Testing
