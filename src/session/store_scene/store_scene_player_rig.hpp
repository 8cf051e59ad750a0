#pragma once

// The players' figure rig, one for the store room's player bodies and the wardrobe's outfit models: the hips, the
// head above them and the two arms from the shoulders, each bone after its parent. A body takes an outfit bone by
// bone by these names, and the skinning is relative to each bone, so the two must share this one rig.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/animator.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Session::StoreScene::PlayerRig {

inline constexpr Engine::Vec3 HipsAt{0.0F, 0.9F, 0.0F};
inline constexpr Engine::Vec3 HeadAt{0.0F, 1.6F, 0.0F};
inline constexpr float ShoulderX = 0.285F;
inline constexpr float ShoulderY = 1.36F;
inline constexpr float UpperArmLength = 0.3F;
inline constexpr float ForearmLength = 0.28F;
inline constexpr float ElbowY = ShoulderY - UpperArmLength;
inline constexpr float WristY = ElbowY - ForearmLength;

struct Bone {
    Engine::Animation::HumanBone Human;
    const char* Name;
    Engine::Vec3 At;  // in the figure's frame
    int Parent;       // index in Bones, -1 for the model
};

inline constexpr std::array<Bone, 8> Bones{{
    {Engine::Animation::HumanBone::Hips, "Hips", HipsAt, -1},
    {Engine::Animation::HumanBone::Head, "Head", HeadAt, 0},
    {Engine::Animation::HumanBone::LeftUpperArm, "LeftUpperArm", {-ShoulderX, ShoulderY, 0.0F}, 0},
    {Engine::Animation::HumanBone::LeftLowerArm, "LeftLowerArm", {-ShoulderX, ElbowY, 0.0F}, 2},
    {Engine::Animation::HumanBone::LeftHand, "LeftHand", {-ShoulderX, WristY, 0.0F}, 3},
    {Engine::Animation::HumanBone::RightUpperArm, "RightUpperArm", {ShoulderX, ShoulderY, 0.0F}, 0},
    {Engine::Animation::HumanBone::RightLowerArm, "RightLowerArm", {ShoulderX, ElbowY, 0.0F}, 5},
    {Engine::Animation::HumanBone::RightHand, "RightHand", {ShoulderX, WristY, 0.0F}, 6},
}};

// What a body box covers, for choosing its material slot.
enum class Piece : std::uint8_t { Torso, Legs, Face, Sleeve, Forearm, Hand };

struct Part {
    Piece Kind;
    Engine::Vec3 Center;  // in the figure's frame
    Engine::Vec3 Size;
    int Bone;  // index in Bones
};

inline constexpr Engine::Vec3 SleeveSize{0.1F, UpperArmLength, 0.1F};
inline constexpr Engine::Vec3 ForearmSize{0.085F, ForearmLength - 0.02F, 0.085F};
inline constexpr Engine::Vec3 HandSize{0.08F, 0.1F, 0.06F};

// The torso and legs on the hips, the face on the head, sleeves, forearms and hands on the arms.
inline constexpr std::array<Part, 9> Body{{
    {Piece::Torso, {0.0F, 1.05F, 0.0F}, {0.45F, 0.7F, 0.28F}, 0},
    {Piece::Legs, {0.0F, 0.35F, 0.0F}, {0.36F, 0.7F, 0.24F}, 0},
    {Piece::Face, HeadAt, {0.26F, 0.28F, 0.26F}, 1},
    {Piece::Sleeve, {-ShoulderX, ShoulderY - UpperArmLength * 0.5F, 0.0F}, SleeveSize, 2},
    {Piece::Forearm, {-ShoulderX, ElbowY - ForearmLength * 0.5F, 0.0F}, ForearmSize, 3},
    {Piece::Hand, {-ShoulderX, WristY - 0.04F, 0.0F}, HandSize, 4},
    {Piece::Sleeve, {ShoulderX, ShoulderY - UpperArmLength * 0.5F, 0.0F}, SleeveSize, 5},
    {Piece::Forearm, {ShoulderX, ElbowY - ForearmLength * 0.5F, 0.0F}, ForearmSize, 6},
    {Piece::Hand, {ShoulderX, WristY - 0.04F, 0.0F}, HandSize, 7},
}};

// A box of a skinned mesh, weighted wholly to one bone, drawn with the material of its slot.
struct SlottedBox {
    Engine::Vec3 Center;  // in the figure's frame
    Engine::Vec3 Size;
    int Bone;  // index in Bones
    int Slot;  // sub-mesh, 0 .. slots - 1
};

// One skinned mesh of the boxes over the rig's bind pose, with `slots` sub-meshes.
inline std::shared_ptr<Engine::Mesh> SkinnedBoxMesh(const std::string& name, const std::vector<SlottedBox>& boxes,
                                                    int slots) {
    std::vector<Engine::Vec3> vertices;
    std::vector<Engine::Vec3> normals;
    std::vector<Engine::Vec2> uvs;
    std::vector<Engine::BoneWeight> weights;
    std::vector<std::vector<std::uint32_t>> triangles(static_cast<std::size_t>(slots));
    for (const SlottedBox& part : boxes) {
        const auto box = Engine::Mesh::Box(part.Size);
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (std::size_t v = 0; v < box->Vertices().size(); ++v) {
            vertices.push_back(box->Vertices()[v] + part.Center);
            normals.push_back(box->Normals()[v]);
            uvs.push_back(box->Uvs()[v]);
            Engine::BoneWeight weight;
            weight.BoneIndex[0] = part.Bone;
            weight.Weight[0] = 1.0F;
            weights.push_back(weight);
        }
        for (const std::uint32_t index : box->GetTriangles(0)) {
            triangles.at(static_cast<std::size_t>(part.Slot)).push_back(base + index);
        }
    }
    auto mesh = std::make_shared<Engine::Mesh>(name);
    mesh->SetVertices(std::move(vertices), std::move(normals), std::move(uvs));
    mesh->SetSubMeshCount(slots);
    for (int slot = 0; slot < slots; ++slot) {
        mesh->SetTriangles(slot, std::move(triangles[static_cast<std::size_t>(slot)]));
    }
    mesh->SetBoneWeights(std::move(weights));
    std::vector<Engine::Mat4> bindPoses;
    for (const Bone& bone : Bones) {
        bindPoses.push_back(glm::translate(Engine::Mat4(1.0F), -bone.At));
    }
    mesh->SetBindPoses(std::move(bindPoses));
    return mesh;
}

// The rig's bone objects under `model`, each created under its parent at its place; in the order of Bones.
inline std::array<Engine::SceneObject*, Bones.size()> CreateBones(Engine::SceneObject& model) {
    std::array<Engine::SceneObject*, Bones.size()> created{};
    for (std::size_t i = 0; i < Bones.size(); ++i) {
        const Bone& bone = Bones[i];
        auto* parent = bone.Parent < 0 ? &model : created[static_cast<std::size_t>(bone.Parent)];
        const Engine::Vec3 parentAt =
            bone.Parent < 0 ? Engine::Vec3(0.0F) : Bones[static_cast<std::size_t>(bone.Parent)].At;
        created[i] = &parent->CreateChild(bone.Name);
        created[i]->GetTransform().SetLocalPosition(bone.At - parentAt);
    }
    return created;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene::PlayerRig
