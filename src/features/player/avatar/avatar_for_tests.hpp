#pragma once

// A local player rig for tests: an avatar object with a character controller (radius 0.3, height 1.8), the input
// source, the motor and the avatar, a "View" camera at eye height, a bindable body with a head bone and one
// skinned mesh, a recording pose bridge and a floor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "features/player/avatar/first_person_motor.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/player_body_for_tests.hpp"
#include "features/player/shared/player_pose_bridges.hpp"
#include "features/player/visibility/local_body_visibility.hpp"
#include "features/player/input/input_system_player_input_source.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Player::Client::Testing {

constexpr int HeadLayer = 9;
constexpr std::uint32_t HeadBit = 1u << HeadLayer;

class RecordingPoseBridge final : public Shared::IPlayerPoseReplicationBridge {
public:
    Foundation::Event<const Shared::RemotePlayerPoseFrame&>& RemotePoseReceived() override { return _received; }
    Foundation::Event<const std::string&>& RemotePlayerRemoved() override { return _removed; }
    bool IsReady() const override { return Ready; }
    void SubmitLocalPose(const Shared::PlayerPoseFrame& pose) override {
        if (OnSubmit) {
            OnSubmit(pose);
        }
        Poses.push_back(pose);
    }
    std::uint32_t LastLocalSequence() const override { return Poses.empty() ? 0 : Poses.back().Sequence; }

    bool Ready = true;
    std::vector<Shared::PlayerPoseFrame> Poses;
    std::function<void(const Shared::PlayerPoseFrame&)> OnSubmit;

private:
    Foundation::Event<const Shared::RemotePlayerPoseFrame&> _received;
    Foundation::Event<const std::string&> _removed;
};

struct AvatarRig {
    Engine::SceneObject* Root = nullptr;
    Engine::SceneObject* View = nullptr;
    Engine::Camera* Camera = nullptr;
    Engine::Physics::CharacterController* Controller = nullptr;
    InputSystemPlayerInputSource* Input = nullptr;
    FirstPersonMotor* Motor = nullptr;
    LocalPlayerAvatar* Avatar = nullptr;
};

inline AvatarRig BuildAvatar(Engine::EngineInstance& engine, bool withAvatar = true) {
    AvatarRig rig;
    rig.Root = &engine.CreateObject("LocalPlayer");
    rig.Controller =
        &rig.Root->AddComponent<Engine::Physics::CharacterController>(0.3f, 1.8f, Engine::Vec3(0, 0.9f, 0));
    rig.Input = &rig.Root->AddComponent<InputSystemPlayerInputSource>();
    rig.Motor = &rig.Root->AddComponent<FirstPersonMotor>();
    if (withAvatar) {
        rig.Avatar = &rig.Root->AddComponent<LocalPlayerAvatar>();
    }
    rig.View = &rig.Root->CreateChild("View");
    rig.View->GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    rig.Camera = &rig.View->AddComponent<Engine::Camera>();
    return rig;
}

// A 40 x 40 floor whose top is y = 0.
inline void BuildFloor(Engine::EngineInstance& engine) {
    Engine::SceneObject& floor = engine.CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
    floor.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(40.0f, 1.0f, 40.0f));
}

// A skinned mesh with one body and one head triangle over the bones {hips, head}.
inline std::shared_ptr<Engine::Mesh> TwoTriangleSkin(std::string name) {
    auto mesh = std::make_shared<Engine::Mesh>(std::move(name));
    mesh->SetVertices(std::vector<Engine::Vec3>(2, Engine::Vec3(0.0f)));
    Engine::BoneWeight hips;
    hips.BoneIndex[0] = 0;
    hips.Weight[0] = 1.0f;
    Engine::BoneWeight head;
    head.BoneIndex[0] = 1;
    head.Weight[0] = 1.0f;
    mesh->SetBoneWeights({hips, head});
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(0, {0, 0, 0, 0, 1, 0});
    return mesh;
}

// The test body with a hips and head bone and one skinned mesh below its animator; needs the head layer named.
inline PlayerBody BuildSplittableBody(Engine::EngineInstance& engine) {
    PlayerBody body = BuildPlayerBody(engine, "PlayerBody");
    Engine::SceneObject& hips = body.Model->CreateChild("Hips");
    Engine::SceneObject& head = hips.CreateChild("Head");
    head.GetTransform().SetLocalPosition({0.0f, 1.6f, 0.0f});
    body.BodyAnimator->SetBoneTransform(HumanBone::Hips, &hips);
    body.BodyAnimator->SetBoneTransform(HumanBone::Head, &head);
    auto& skin = body.Model->CreateChild("Skin").AddComponent<Engine::SkinnedMeshRenderer>();
    skin.SetSharedMesh(TwoTriangleSkin("Outfit"));
    skin.SetBones({&hips.GetTransform(), &head.GetTransform()});
    return body;
}

}  // namespace Quorvane::Pellowick::Features::Player::Client::Testing
