/*
 * Builds the customers' figures, the thief, the shopping bag and the pumpkin head out of boxes and
 * a sphere, with no asset files. A figure comes from one shared rig and one list of body boxes:
 * the boxes are merged into a skinned mesh, and the template's builder makes the matching bones
 * for each instance. Bone order ties the rig, the bone weights, the bind poses and the renderer's
 * bone list together, and slot order ties the submeshes to the materials, so these must change
 * together. Meshes, materials and templates are made up front and shared by the instances; Catalog
 * gathers the results.
 */
#include "features/customers/scene/customer_character_art.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <utility>

#include "engine/animation/animator.hpp"
#include "engine/core/scene_object.hpp"
#include "features/customers/server/random_event_rules.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/customers/scene/customer_animator_states.hpp"
#include "features/customers/scene/customer_visual_catalog.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;
using Engine::Vec4;
using Engine::Animation::HumanBone;

// Made on first use and shared by every material that Colour makes.
const std::shared_ptr<Engine::Shader>& LitShader() {
    static const auto shader = std::make_shared<Engine::Shader>(std::string(CustomerCharacterArt::ShaderName));
    return shader;
}

// Makes a new material on each call. Instances of one template still share theirs, since the
// builders capture the finished materials.
std::shared_ptr<Engine::Material> Colour(std::string name, Vec4 colour) {
    auto material = std::make_shared<Engine::Material>(LitShader(), std::move(name));
    material->SetColor(Engine::Material::ColorProperty, colour);
    return material;
}

// The rig, in the order of the renderer's bone list. Positions are local to the parent, for the 1.8 m figure.
struct BoneLayout {
    const char* Name;
    // A parent must stand earlier in the list than its children, because the loops that walk the
    // rig read the parent's result as they go.
    int Parent;  // index into the list, -1 for the armature
    Vec3 Local;
    // Without a value the bone is still created and skinned, but the animator is not told of it.
    std::optional<HumanBone> Human;
};

// These values index Rig(), the rest positions, the bind poses and the bone weights, so a new bone
// needs its enumerator and its rig row at the same place. BoneCount stays last, as it sizes the
// arrays.
enum Bone : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    LeftFinger,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    RightFinger,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    BoneCount
};

const std::array<BoneLayout, BoneCount>& Rig() {
    // Left is -X (the engine is left-handed, +Z forward).
    static const std::array<BoneLayout, BoneCount> rig = {{
        {"Hips", -1, {0.0f, 0.95f, 0.0f}, HumanBone::Hips},
        {"Spine", Hips, {0.0f, 0.12f, 0.0f}, HumanBone::Spine},
        {"Chest", Spine, {0.0f, 0.22f, 0.0f}, HumanBone::Chest},
        {"Neck", Chest, {0.0f, 0.2f, 0.0f}, HumanBone::Neck},
        {"Head", Neck, {0.0f, 0.1f, 0.0f}, HumanBone::Head},
        {"LeftUpperArm", Chest, {-0.24f, 0.15f, 0.0f}, HumanBone::LeftUpperArm},
        {"LeftLowerArm", LeftUpperArm, {0.0f, -0.28f, 0.0f}, HumanBone::LeftLowerArm},
        {"LeftHand", LeftLowerArm, {0.0f, -0.26f, 0.0f}, HumanBone::LeftHand},
        {"LeftMiddleProximal", LeftHand, {0.0f, -0.07f, 0.0f}, std::nullopt},
        {"RightUpperArm", Chest, {0.24f, 0.15f, 0.0f}, HumanBone::RightUpperArm},
        {"RightLowerArm", RightUpperArm, {0.0f, -0.28f, 0.0f}, HumanBone::RightLowerArm},
        {"RightHand", RightLowerArm, {0.0f, -0.26f, 0.0f}, HumanBone::RightHand},
        {"RightMiddleProximal", RightHand, {0.0f, -0.07f, 0.0f}, HumanBone::RightMiddleProximal},
        {"LeftUpperLeg", Hips, {-0.1f, -0.05f, 0.0f}, HumanBone::LeftUpperLeg},
        {"LeftLowerLeg", LeftUpperLeg, {0.0f, -0.42f, 0.0f}, HumanBone::LeftLowerLeg},
        {"LeftFoot", LeftLowerLeg, {0.0f, -0.42f, 0.0f}, HumanBone::LeftFoot},
        {"RightUpperLeg", Hips, {0.1f, -0.05f, 0.0f}, HumanBone::RightUpperLeg},
        {"RightLowerLeg", RightUpperLeg, {0.0f, -0.42f, 0.0f}, HumanBone::RightLowerLeg},
        {"RightFoot", RightLowerLeg, {0.0f, -0.42f, 0.0f}, HumanBone::RightFoot},
    }};
    return rig;
}

// The value is both the submesh number and the index into the material list in BuildCharacter,
// which therefore has to keep this order.
enum Slot : int { SkinSlot, ShirtSlot, TrousersSlot, HairSlot, ShoesSlot, SlotCount };

// One box of the body, which follows a single bone rigidly. Centre is in the figure's own frame at
// full size, not relative to the bone.
struct Part {
    Vec3 Centre;
    Vec3 Size;
    int BoneIndex;
    int Material;
};

const std::vector<Part>& Parts() {
    static const std::vector<Part> parts = {
        {{0.0f, 0.95f, 0.0f}, {0.34f, 0.18f, 0.2f}, Hips, TrousersSlot},
        {{0.0f, 1.13f, 0.0f}, {0.32f, 0.18f, 0.19f}, Spine, ShirtSlot},
        {{0.0f, 1.33f, 0.0f}, {0.38f, 0.26f, 0.22f}, Chest, ShirtSlot},
        {{0.0f, 1.52f, 0.0f}, {0.1f, 0.08f, 0.1f}, Neck, SkinSlot},
        {{0.0f, 1.67f, 0.0f}, {0.22f, 0.24f, 0.24f}, Head, SkinSlot},
        {{0.0f, 1.8f, -0.01f}, {0.24f, 0.06f, 0.26f}, Head, HairSlot},
        {{-0.24f, 1.3f, 0.0f}, {0.09f, 0.28f, 0.09f}, LeftUpperArm, ShirtSlot},
        {{-0.24f, 1.03f, 0.0f}, {0.08f, 0.26f, 0.08f}, LeftLowerArm, SkinSlot},
        {{-0.24f, 0.86f, 0.0f}, {0.08f, 0.1f, 0.05f}, LeftHand, SkinSlot},
        {{0.24f, 1.3f, 0.0f}, {0.09f, 0.28f, 0.09f}, RightUpperArm, ShirtSlot},
        {{0.24f, 1.03f, 0.0f}, {0.08f, 0.26f, 0.08f}, RightLowerArm, SkinSlot},
        {{0.24f, 0.86f, 0.0f}, {0.08f, 0.1f, 0.05f}, RightHand, SkinSlot},
        {{-0.1f, 0.69f, 0.0f}, {0.13f, 0.42f, 0.14f}, LeftUpperLeg, TrousersSlot},
        {{-0.1f, 0.27f, 0.0f}, {0.11f, 0.42f, 0.12f}, LeftLowerLeg, TrousersSlot},
        {{-0.1f, 0.04f, 0.05f}, {0.11f, 0.08f, 0.24f}, LeftFoot, ShoesSlot},
        {{0.1f, 0.69f, 0.0f}, {0.13f, 0.42f, 0.14f}, RightUpperLeg, TrousersSlot},
        {{0.1f, 0.27f, 0.0f}, {0.11f, 0.42f, 0.12f}, RightLowerLeg, TrousersSlot},
        {{0.1f, 0.04f, 0.05f}, {0.11f, 0.08f, 0.24f}, RightFoot, ShoesSlot},
    };
    return parts;
}

// The bones' positions in the figure's own frame (the rig has no rotations at rest).
std::array<Vec3, BoneCount> RestPositions(float scale) {
    // One pass adds each local offset to the parent's finished position. At scale 1 the left
    // hand's height is 0.95 + 0.12 + 0.22 + 0.15 - 0.28 - 0.26 = 0.9; at scale 0.9 it is 0.81.
    std::array<Vec3, BoneCount> positions{};
    const auto& rig = Rig();
    for (int i = 0; i < BoneCount; ++i) {
        const Vec3 local = rig[static_cast<std::size_t>(i)].Local * scale;
        const int parent = rig[static_cast<std::size_t>(i)].Parent;
        positions[static_cast<std::size_t>(i)] =
            parent < 0 ? local : positions[static_cast<std::size_t>(parent)] + local;
    }
    return positions;
}

// Merges the boxes into one mesh with a submesh per slot. The scale goes into the vertices and the
// bind poses, so BuildCharacter must give the bones the same scale.
std::shared_ptr<Engine::Mesh> BuildBodyMesh(const std::string& name, float scale) {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Engine::Vec2> uvs;
    std::vector<Engine::BoneWeight> weights;
    std::array<std::vector<std::uint32_t>, SlotCount> triangles;
    for (const Part& part : Parts()) {
        const auto box = Engine::Mesh::Box(part.Size * scale);
        // Each box numbers its vertices from 0, so its indices are moved past those already added:
        // with 24 vertices in the list, index 3 becomes 27.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        for (std::size_t v = 0; v < box->Vertices().size(); ++v) {
            // The box is only moved, never turned, so its normals can be taken as they are.
            vertices.push_back(box->Vertices()[v] + part.Centre * scale);
            normals.push_back(box->Normals()[v]);
            uvs.push_back(box->Uvs()[v]);
            Engine::BoneWeight weight;
            // One bone at full weight keeps the box stiff; joints bend between boxes, not inside
            // them.
            weight.BoneIndex[0] = part.BoneIndex;
            weight.Weight[0] = 1.0f;
            weights.push_back(weight);
        }
        for (const std::uint32_t index : box->GetTriangles(0)) {
            triangles[static_cast<std::size_t>(part.Material)].push_back(base + index);
        }
    }
    auto mesh = std::make_shared<Engine::Mesh>(name);
    mesh->SetVertices(std::move(vertices), std::move(normals), std::move(uvs));
    // The count is set before the loop below fills the submeshes by number.
    mesh->SetSubMeshCount(SlotCount);
    for (int slot = 0; slot < SlotCount; ++slot) {
        mesh->SetTriangles(slot, std::move(triangles[static_cast<std::size_t>(slot)]));
    }
    mesh->SetBoneWeights(std::move(weights));
    std::vector<Engine::Mat4> bindPoses;
    for (const Vec3 rest : RestPositions(scale)) {
        // The bind pose undoes the bone's rest transform, taking a vertex from the figure's frame
        // into the bone's. A translation is enough only while the rig has no rotation or scale at
        // rest. The head joint rests at 1.59, so the head box's centre at 1.67 ends up 0.08 above
        // it.
        bindPoses.push_back(glm::translate(Engine::Mat4(1.0f), -rest));
    }
    mesh->SetBindPoses(std::move(bindPoses));
    return mesh;
}

// A plain box part of a still model.
void BoxPart(Engine::SceneObject& parent, std::string name, Vec3 centre, Vec3 size,
             std::shared_ptr<Engine::Material> material) {
    auto& object = parent.CreateChild(std::move(name));
    object.GetTransform().SetLocalPosition(centre);
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    // The size goes into the mesh, so the part's transform keeps its own scale.
    renderer.SetSharedMesh(Engine::SharedBoxMesh(size));
    renderer.SetSharedMaterial(std::move(material));
}

// One body mesh per palette (its name and height), made the first time a character of it is.
std::shared_ptr<Engine::Mesh> BodyMeshOf(const CustomerCharacterPalette& palette) {
    // Colours are not in the key because the mesh holds none; they come from the materials. The
    // entries last as long as the program, so a palette gets the same mesh object each time, which
    // FemaleVoiceMeshes relies on.
    static std::map<std::pair<std::string, float>, std::shared_ptr<Engine::Mesh>> meshes;
    // A new key gets a null pointer here, which is filled in through the reference below.
    auto& mesh = meshes[{palette.Name, palette.Height}];
    if (!mesh) {
        mesh = BuildBodyMesh(palette.Name + " Body", palette.Height);
    }
    return mesh;
}

// Makes the materials and the mesh now and the objects only when the template's builder runs. The
// builder captures copies and shared pointers, never the palette itself, so a temporary palette
// will do.
std::shared_ptr<const Engine::ObjectTemplate> BuildCharacter(const CustomerCharacterPalette& palette) {
    // In the order of Slot, since submesh N is drawn with material N.
    const std::vector<std::shared_ptr<Engine::Material>> materials = {
        Colour(palette.Name + " Skin", palette.Skin), Colour(palette.Name + " Shirt", palette.Shirt),
        Colour(palette.Name + " Trousers", palette.Trousers), Colour(palette.Name + " Hair", palette.Hair),
        Colour(palette.Name + " Shoes", palette.Shoes)};
    // Height is a factor on the 1.8 m figure, not a length: 0.9 gives about 1.62 m.
    const float scale = palette.Height;
    auto mesh = BodyMeshOf(palette);
    return std::make_shared<Engine::ObjectTemplate>(
        "Customer " + palette.Name, [materials, mesh, scale](Engine::SceneObject& root) {
            auto& animator = root.AddComponent<Engine::Animation::Animator>();
            animator.SetIsHuman(true);
            auto& states = root.AddComponent<CustomerAnimatorStates>();
            // The names start with their layer's name. Layer 0 holds the movement states and layer
            // 1 the payment states, so the numbers have to agree with the layers of the controller
            // the figure is given.
            for (const char* state : {"Base Layer.Idle", "Base Layer.Walk", "Base Layer.Escaping"}) {
                states.AddState(0, state);
            }
            for (const char* state : {"Payment.Idle", "Payment.Hold"}) {
                states.AddState(1, state);
            }
            auto& armature = root.CreateChild(std::string(CustomerCharacterArt::ArmatureObjectName));
            std::array<Engine::SceneObject*, BoneCount> bones{};
            const auto& rig = Rig();
            for (int i = 0; i < BoneCount; ++i) {
                const auto& layout = rig[static_cast<std::size_t>(i)];
                // The parent has already been created, as the rig lists parents first; a root bone
                // hangs from the armature object.
                auto& parent = layout.Parent < 0 ? armature : *bones[static_cast<std::size_t>(layout.Parent)];
                auto& bone = parent.CreateChild(layout.Name);
                bone.GetTransform().SetLocalPosition(layout.Local * scale);
                bones[static_cast<std::size_t>(i)] = &bone;
                if (layout.Human) {
                    animator.SetBoneTransform(*layout.Human, &bone);
                }
            }
            auto& body = root.CreateChild(std::string(CustomerCharacterArt::BodyObjectName));
            auto& skin = body.AddComponent<Engine::SkinnedMeshRenderer>();
            skin.SetSharedMesh(mesh);
            skin.SetSharedMaterials(materials);
            std::vector<Engine::Transform*> transforms;
            // The array is in rig order, the order that the mesh's bone weights and bind poses
            // count on. Leaving out or moving an entry would tie boxes to the wrong bones.
            for (auto* bone : bones) {
                transforms.push_back(&bone->GetTransform());
            }
            skin.SetBones(transforms);
            skin.SetRootBone(&bones[Hips]->GetTransform());
            // Scaled like the mesh and the bones. At full size the body reaches 0.95 below the
            // hips joint and 0.88 above it.
            skin.SetLocalBounds({Vec3(0.0f), Vec3(0.5f, 1.0f, 0.4f) * scale});
        });
}

}  // namespace

// One row per ordinary customer: skin, shirt, trousers, hair and shoes, then the height factor
// and, where given, the female voice flag. Catalog makes one character per row in this order. The
// name also goes into the object and material names and the mesh key.
const std::vector<CustomerCharacterPalette>& CustomerCharacterArt::Palettes() {
    static const std::vector<CustomerCharacterPalette> palettes = {
        {"Blue",
         {0.93f, 0.78f, 0.64f, 1.0f},
         {0.26f, 0.47f, 0.82f, 1.0f},
         {0.2f, 0.22f, 0.3f, 1.0f},
         {0.15f, 0.1f, 0.08f, 1.0f},
         {0.12f, 0.12f, 0.12f, 1.0f},
         1.0f},
        {"Red",
         {0.84f, 0.66f, 0.52f, 1.0f},
         {0.82f, 0.25f, 0.22f, 1.0f},
         {0.32f, 0.3f, 0.28f, 1.0f},
         {0.05f, 0.05f, 0.05f, 1.0f},
         {0.35f, 0.2f, 0.1f, 1.0f},
         0.95f, true},
        {"Green",
         {0.96f, 0.84f, 0.72f, 1.0f},
         {0.3f, 0.66f, 0.38f, 1.0f},
         {0.45f, 0.38f, 0.26f, 1.0f},
         {0.55f, 0.4f, 0.2f, 1.0f},
         {0.9f, 0.9f, 0.9f, 1.0f},
         1.04f},
        {"Yellow",
         {0.7f, 0.52f, 0.4f, 1.0f},
         {0.95f, 0.8f, 0.25f, 1.0f},
         {0.15f, 0.2f, 0.45f, 1.0f},
         {0.08f, 0.06f, 0.05f, 1.0f},
         {0.2f, 0.2f, 0.25f, 1.0f},
         0.9f, true},
        {"Purple",
         {0.9f, 0.74f, 0.62f, 1.0f},
         {0.56f, 0.36f, 0.72f, 1.0f},
         {0.25f, 0.25f, 0.25f, 1.0f},
         {0.6f, 0.6f, 0.62f, 1.0f},
         {0.1f, 0.1f, 0.1f, 1.0f},
         0.98f, true},
        {"White",
         {0.8f, 0.62f, 0.48f, 1.0f},
         {0.92f, 0.92f, 0.9f, 1.0f},
         {0.35f, 0.45f, 0.6f, 1.0f},
         {0.3f, 0.18f, 0.1f, 1.0f},
         {0.5f, 0.3f, 0.2f, 1.0f},
         1.06f},
    };
    return palettes;
}

// Returns the very mesh objects that the characters' renderers use, so a figure can be recognised
// by its mesh pointer. A mesh not made yet is made here, so it does not matter whether this or
// Character runs first. With the present rows these are Red, Yellow and Purple.
std::vector<std::shared_ptr<Engine::Mesh>> CustomerCharacterArt::FemaleVoiceMeshes() {
    std::vector<std::shared_ptr<Engine::Mesh>> meshes;
    for (const auto& palette : Palettes()) {
        if (palette.FemaleVoice) {
            meshes.push_back(BodyMeshOf(palette));
        }
    }
    return meshes;
}

// Each call gives a new template with its own materials; only the body mesh is reused.
std::shared_ptr<const Engine::ObjectTemplate> CustomerCharacterArt::Character(const CustomerCharacterPalette& palette) {
    return BuildCharacter(palette);
}

// Built on first use and then shared as const by the customers and the thief, whose figures have
// the same rig and state names.
std::shared_ptr<const Engine::Animation::AnimatorController> CustomerCharacterArt::LocomotionController() {
    static const auto controller = [] {
        using Kind = Engine::Animation::AnimatorParameterKind;
        auto made = std::make_shared<Engine::Animation::AnimatorController>("CustomerLocomotion");
        made->AddParameter("MoveX", Kind::Float);
        made->AddParameter("MoveY", Kind::Float);
        made->AddParameter("IsMoving", Kind::Bool);
        made->AddParameter("IsEscaping", Kind::Bool);
        made->AddParameter("PresentPayment", Kind::Bool);
        // The payment layer poses the arm holding out the payment (CustomerPaymentReach) in its IK pass.
        made->AddLayer(std::string(PaymentLayerName), 1.0f, true);
        return made;
    }();
    return controller;
}

// The origin is at the bottom of the bag: the body is 0.38 high around 0.19, so it stands from 0
// to 0.38. The handles for the closed and the open bag hang under separate children, so each set
// can be switched as a whole.
std::shared_ptr<const Engine::ObjectTemplate> CustomerCharacterArt::ShoppingBag() {
    static const auto bag = [] {
        auto paper = Colour("Shopping Bag", {0.86f, 0.74f, 0.55f, 1.0f});
        auto handle = Colour("Shopping Bag Handle", {0.55f, 0.38f, 0.22f, 1.0f});
        return std::make_shared<Engine::ObjectTemplate>("ShoppingBag", [paper, handle](Engine::SceneObject& root) {
            BoxPart(root, "Bag", {0.0f, 0.19f, 0.0f}, {0.3f, 0.38f, 0.16f}, paper);
            auto& closed = root.CreateChild("Closed");
            BoxPart(closed, "Handle", {0.0f, 0.47f, 0.0f}, {0.12f, 0.06f, 0.02f}, handle);
            auto& open = root.CreateChild("Open");
            // The open handles lie at the bag's faces: 0.07 plus half of 0.02 gives 0.08, half the
            // bag's depth.
            BoxPart(open, "Front Handle", {0.0f, 0.47f, 0.07f}, {0.12f, 0.06f, 0.02f}, handle);
            BoxPart(open, "Back Handle", {0.0f, 0.47f, -0.07f}, {0.12f, 0.06f, 0.02f}, handle);
        });
    }();
    return bag;
}

// A grey figure at full height. It is not among Palettes(), so neither Catalog nor
// FemaleVoiceMeshes includes it.
std::shared_ptr<const Engine::ObjectTemplate> CustomerCharacterArt::Placeholder() {
    static const auto placeholder = BuildCharacter({"Placeholder",
                                                    {0.6f, 0.6f, 0.6f, 1.0f},
                                                    {0.5f, 0.5f, 0.5f, 1.0f},
                                                    {0.45f, 0.45f, 0.45f, 1.0f},
                                                    {0.4f, 0.4f, 0.4f, 1.0f},
                                                    {0.35f, 0.35f, 0.35f, 1.0f},
                                                    1.0f});
    return placeholder;
}

std::shared_ptr<const Engine::ObjectTemplate> CustomerCharacterArt::PumpkinHead() {
    static const auto pumpkin = [] {
        auto rind = Colour("Pumpkin", {0.95f, 0.5f, 0.1f, 1.0f});
        auto stem = Colour("Pumpkin Stem", {0.3f, 0.45f, 0.15f, 1.0f});
        return std::make_shared<Engine::ObjectTemplate>("PumpkinHead", [rind, stem](Engine::SceneObject& root) {
            auto& ball = root.CreateChild("Pumpkin");
            ball.GetTransform().SetLocalPosition({0.0f, 0.2f, 0.0f});
            // Flattens the sphere: its half height is 0.17 * 0.9 = 0.153, so around 0.2 it spans
            // 0.047 to 0.353.
            ball.GetTransform().SetLocalScale({1.15f, 0.9f, 1.15f});
            auto& renderer = ball.AddComponent<Engine::MeshRenderer>();
            renderer.SetSharedMesh(Engine::Mesh::Sphere(0.17f));
            renderer.SetSharedMaterial(rind);
            // The stem is a child of the root, not of the ball, so the ball's scale does not
            // stretch it. Its lower end at 0.33 sinks into the ball's top at 0.353, which leaves
            // no gap.
            BoxPart(root, "Stem", {0.0f, 0.37f, 0.0f}, {0.04f, 0.08f, 0.04f}, stem);
        });
    }();
    return pumpkin;
}

// Kept out of Palettes(), so it does not come up among the ordinary characters; Catalog adds it as
// an event visitor instead. Its name gives it a body mesh of its own.
std::shared_ptr<const Engine::ObjectTemplate> CustomerCharacterArt::Thief() {
    static const auto thief = BuildCharacter({"Thief",
                                              {0.93f, 0.78f, 0.64f, 1.0f},
                                              {0.13f, 0.13f, 0.15f, 1.0f},
                                              {0.2f, 0.2f, 0.22f, 1.0f},
                                              {0.05f, 0.05f, 0.05f, 1.0f},
                                              {0.08f, 0.08f, 0.08f, 1.0f},
                                              1.0f});
    return thief;
}

// Each call makes a new catalog with new character templates, while the controller, the bag and
// the thief are the shared ones.
std::shared_ptr<CustomerVisualCatalog> CustomerCharacterArt::Catalog() {
    std::vector<std::shared_ptr<const Engine::ObjectTemplate>> characters;
    for (const auto& palette : Palettes()) {
        characters.push_back(Character(palette));
    }
    std::vector<std::optional<CustomerVisualCatalog::EventVisual>> visitors;
    // Filed under the server rules' own event id, so both sides use the same constant for the
    // thief.
    visitors.push_back(CustomerVisualCatalog::EventVisual{Server::ThiefEventId, Thief(), LocomotionController()});
    return std::make_shared<CustomerVisualCatalog>(std::move(characters), LocomotionController(), ShoppingBag(),
                                                   std::move(visitors));
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
