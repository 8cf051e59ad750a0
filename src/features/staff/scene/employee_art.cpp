/*
 * Builds the employee figures and their props from boxes, spheres and empty nodes, without loading
 * any model. CreateCatalog makes the materials and fills one catalog with body templates, animator
 * controllers, icons and the actor, carton, cart and broom templates. The template lambdas hold
 * their materials by shared pointer, so these live as long as the template does. Names tie the
 * parts together: BodyClip addresses the nodes that BuildBody creates by path, and
 * EmployeePresenter and EmployeeCarryIk look up the parameters and layers that BodyController
 * declares. Renaming a node, parameter or layer means changing both sides.
 */
#include "features/staff/scene/employee_art.hpp"

#include <string>
#include <utility>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/inventory/view/boxes/product_box_presentation.hpp"
#include "features/player/client/remote_carry_pose.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/scene/employee_cleaning_prop.hpp"
#include "features/staff/scene/employee_restock_cart_view.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

using Engine::Vec3;
using Engine::Vec4;
using Engine::Animation::AnimationClip;
using Engine::Animation::AnimatorController;
using Engine::Animation::AnimatorParameterKind;
using Engine::Animation::HumanBone;
using Shared::EmployeeRole;

namespace {

using MaterialPtr = std::shared_ptr<Engine::Material>;

// The radius goes into the mesh and not into the transform's scale, so a node put under the ball
// later is not scaled by it.
Engine::SceneObject& Ball(Engine::SceneObject& parent, std::string name, Vec3 center, float radius,
                          const MaterialPtr& material) {
    auto& part = parent.CreateChild(std::move(name));
    part.GetTransform().SetLocalPosition(center);
    auto& renderer = part.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(Engine::Mesh::Sphere(radius, 16));
    renderer.SetSharedMaterial(material);
    return part;
}

// An empty child without a mesh, used as a bone, joint or anchor. The name matters for bones,
// because the clips find them by it. The parent owns the node; callers keep just a reference.
Engine::SceneObject& Node(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& node = parent.CreateChild(std::move(name));
    node.GetTransform().SetLocalPosition(position);
    return node;
}

// Copied into the body template's lambda, where the three pointers keep the materials alive for
// later figures. Skin and trousers are the same material objects for the roles built here; the
// shirt is made per role.
struct Palette {
    MaterialPtr Shirt;
    MaterialPtr Skin;
    MaterialPtr Trousers;
};

// A limb hanging from `pivot`: upper part, lower joint and the hand or foot at its end.
void Limb(Engine::SceneObject& pivot, float length, float thickness, const MaterialPtr& upper, const MaterialPtr& lower,
          Engine::SceneObject*& joint, Engine::SceneObject*& end) {
    // The box is centred a quarter of the length below the pivot, so its top meets the pivot and
    // turning the pivot swings the limb from there. An arm of 0.6 gets an upper box 0.3 tall, from
    // 0 down to -0.3.
    Engine::AddBoxPart(pivot, "Upper", Vec3(0.0f, -length * 0.25f, 0.0f), Vec3(thickness, length * 0.5f, thickness),
                       upper, false);
    // The joint sits where the upper box ends (-0.3 for the arm), and the lower half hangs from
    // it, so bending the joint carries the lower box and the end along.
    joint = &Node(pivot, "Joint", Vec3(0.0f, -length * 0.5f, 0.0f));
    Engine::AddBoxPart(*joint, "Lower", Vec3(0.0f, -length * 0.25f, 0.0f),
                       Vec3(thickness * 0.9f, length * 0.5f, thickness * 0.9f), lower, false);
    // Relative to the joint, so it lies the full length below the pivot: -0.3 - 0.3 = -0.6 for the
    // arm. It is a bare transform for the rig; no hand or foot is drawn.
    end = &Node(*joint, "End", Vec3(0.0f, -length * 0.5f, 0.0f));
}

// The nesting is part of the contract with BodyClip: legs hang from Hips, arms and head from
// Spine, and the clip paths spell out that order.
void BuildBody(Engine::SceneObject& root, const Palette& palette) {
    using Engine::Animation::Animator;
    // BodyClip keys the hips at this same 0.9, so change both together or the figure jumps once a
    // clip plays. The legs are 0.88 long, which leaves the feet 0.02 above the root's origin.
    auto& hips = Node(root, "Hips", Vec3(0.0f, 0.9f, 0.0f));
    auto& spine = Node(hips, "Spine", Vec3(0.0f, 0.05f, 0.0f));
    // Stands on the spine's origin and reaches 0.6 above it. The head's centre at 0.8 with radius
    // 0.17 puts its lowest point at 0.63, just clear of the torso, and its top at 0.9 + 0.05 +
    // 0.97 = 1.92 above the root.
    Engine::AddBoxPart(spine, "Torso", Vec3(0.0f, 0.3f, 0.0f), Vec3(0.44f, 0.6f, 0.26f), palette.Shirt, false);
    auto& head = Ball(spine, "Head", Vec3(0.0f, 0.8f, 0.0f), 0.17f, palette.Skin);
    // Sits on the body's root because the clip paths start at "Hips", the root's direct child.
    auto& animator = root.AddComponent<Animator>();
    // EmployeeCarryIk skips animators that are not human, so without this the hands would never
    // reach for a carried object.
    animator.SetIsHuman(true);
    animator.SetBoneTransform(HumanBone::Hips, &hips);
    animator.SetBoneTransform(HumanBone::Spine, &spine);
    animator.SetBoneTransform(HumanBone::Head, &head);
    struct Side {
        const char* Prefix;
        float X;
        HumanBone UpperArm, LowerArm, Hand, UpperLeg, LowerLeg, Foot;
    };
    // The torso is 0.22 wide to each side and an arm 0.06 from its middle, so an arm at 0.29
    // starts at 0.23 and clears the shirt by 0.01.
    for (const Side side :
         {Side{"Left", -0.29f, HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand,
               HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot},
          Side{"Right", 0.29f, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand,
               HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot}}) {
        const std::string prefix = side.Prefix;
        Engine::SceneObject* joint = nullptr;
        Engine::SceneObject* end = nullptr;
        auto& arm = Node(spine, prefix + "UpperArm", Vec3(side.X, 0.56f, 0.0f));
        Limb(arm, 0.6f, 0.12f, palette.Shirt, palette.Skin, joint, end);
        // The bones must be registered before the leg is built, because the second Limb call
        // overwrites `joint` and `end`.
        animator.SetBoneTransform(side.UpperArm, &arm);
        animator.SetBoneTransform(side.LowerArm, joint);
        animator.SetBoneTransform(side.Hand, end);
        // Legs sit closer to the middle than arms: 0.29 * 0.4 = 0.116 from the centre, with an
        // inner face at 0.031, so the two do not touch.
        auto& leg = Node(hips, prefix + "UpperLeg", Vec3(side.X * 0.4f, 0.0f, 0.0f));
        Limb(leg, 0.88f, 0.17f, palette.Trousers, palette.Trousers, joint, end);
        animator.SetBoneTransform(side.UpperLeg, &leg);
        animator.SetBoneTransform(side.LowerLeg, joint);
        animator.SetBoneTransform(side.Foot, end);
    }
}

// Arms and legs swinging, or arms held out (`armPitch` < 0 is forward).
std::shared_ptr<AnimationClip> BodyClip(std::string name, float length, float legSwing, float armSwing, float armPitch,
                                        float bob) {
    auto clip = std::make_shared<AnimationClip>(std::move(name), length, true);
    const float half = length * 0.5f;
    // The signs pair each leg with the opposite arm, as in a natural walk. For "Walk" at time 0
    // the left leg is at 28 and the right arm at 22, while the right leg is at -28 and the left
    // arm at -22; half a cycle later the signs are swapped.
    for (const auto& [path, sign, swing, base] : {std::tuple{"Hips/LeftUpperLeg", 1.0f, legSwing, 0.0f},
                                                  std::tuple{"Hips/RightUpperLeg", -1.0f, legSwing, 0.0f},
                                                  std::tuple{"Hips/Spine/LeftUpperArm", -1.0f, armSwing, armPitch},
                                                  std::tuple{"Hips/Spine/RightUpperArm", 1.0f, armSwing, armPitch}}) {
        // The swing goes around `base`, so a raised arm still moves a little: "Carry" takes the
        // left arm from -72 to -68 and back. The first and last keys are equal, which lets the
        // clip repeat without a jump.
        clip->SetRotationKey(path, 0.0f, Vec3(base + sign * swing, 0.0f, 0.0f));
        clip->SetRotationKey(path, half, Vec3(base - sign * swing, 0.0f, 0.0f));
        clip->SetRotationKey(path, length, Vec3(base + sign * swing, 0.0f, 0.0f));
    }
    // The hips rise twice per cycle, once for each step. For "Walk" (0.8 s, bob 0.03) they are at
    // 0.9 at 0, 0.4 and 0.8 s and at 0.93 at 0.2 and 0.6 s, midway between the outer leg
    // positions.
    clip->SetPositionKey("Hips", 0.0f, Vec3(0.0f, 0.9f, 0.0f));
    clip->SetPositionKey("Hips", half * 0.5f, Vec3(0.0f, 0.9f + bob, 0.0f));
    clip->SetPositionKey("Hips", half, Vec3(0.0f, 0.9f, 0.0f));
    clip->SetPositionKey("Hips", half * 1.5f, Vec3(0.0f, 0.9f + bob, 0.0f));
    clip->SetPositionKey("Hips", length, Vec3(0.0f, 0.9f, 0.0f));
    return clip;
}

// The role goes into the controller's name only; states, clips and transitions are the same for
// whichever role is passed.
std::shared_ptr<AnimatorController> BodyController(EmployeeRole role) {
    auto controller = std::make_shared<AnimatorController>("Employee." + std::to_string(static_cast<int>(role)));
    // EmployeePresenter hashes these five names and sets them by hash, so the spelling must match
    // there. The transitions below test the bools, not the floats.
    controller->AddParameter("IsMoving", AnimatorParameterKind::Bool);
    controller->AddParameter("MoveX", AnimatorParameterKind::Float);
    controller->AddParameter("MoveY", AnimatorParameterKind::Float);
    controller->AddParameter("Carrying", AnimatorParameterKind::Bool);
    controller->AddParameter("Working", AnimatorParameterKind::Bool);
    // Both layers start at weight 0 and the presenter raises them while they apply.
    // EmployeeCarryIk::Initialize throws if "Carrying" is missing, and its hand placement runs on
    // this layer's IK pass.
    controller->AddLayer("Carrying", 0.0f, true);
    controller->AddLayer("Working", 0.0f);
    controller->AddState("Idle", BodyClip("Idle", 2.0f, 0.0f, 3.0f, 0.0f, 0.01f));
    controller->AddState("Walk", BodyClip("Walk", 0.8f, 28.0f, 22.0f, 0.0f, 0.03f));
    controller->AddState("Carry", BodyClip("Carry", 2.0f, 0.0f, 2.0f, -70.0f, 0.01f));
    controller->AddState("CarryWalk", BodyClip("CarryWalk", 0.8f, 26.0f, 4.0f, -70.0f, 0.03f));
    controller->AddState("Work", BodyClip("Work", 0.6f, 0.0f, 10.0f, -45.0f, 0.0f));
    const float fade = EmployeeArt::CrossFadeSeconds;
    // Listed from the narrowest condition to the widest, since several can hold at once: with
    // Carrying and IsMoving set, the conditions of "CarryWalk", "Carry" and "Walk" are all met.
    // Put a new state above those whose conditions it also meets.
    controller->AddTransition("Work", {{"Working", true}}, fade);
    controller->AddTransition("CarryWalk", {{"Carrying", true}, {"IsMoving", true}}, fade);
    controller->AddTransition("Carry", {{"Carrying", true}}, fade);
    controller->AddTransition("Walk", {{"IsMoving", true}}, fade);
    // No conditions, so it fits any parameters and serves as the fallback at the end.
    controller->AddTransition("Idle", {}, fade);
    return controller;
}

// Grip anchors at ±`halfWidth` on X (hands), elbows behind and below them.
void AddGrips(Engine::SceneObject& object, Vec3 center, float halfWidth) {
    // For the carton, with centre height 0.2 and half width 0.25, the grips land at x = -0.25 and
    // 0.25, exactly on the side faces of the 0.5 wide box.
    auto& left = Node(object, "LeftGrip", center + Vec3(-halfWidth, 0.0f, 0.0f));
    auto& right = Node(object, "RightGrip", center + Vec3(halfWidth, 0.0f, 0.0f));
    // The hints lie 0.1 further out, 0.2 lower and 0.3 behind the hands, so the arms bend outwards
    // and down. The carton's left one is at (-0.35, 0, -0.3).
    auto& leftElbow = Node(object, "LeftElbow", center + Vec3(-halfWidth - 0.1f, -0.2f, -0.3f));
    auto& rightElbow = Node(object, "RightElbow", center + Vec3(halfWidth + 0.1f, -0.2f, -0.3f));
    // The anchors are children of the object, so the hands follow when it moves. Both hands have
    // to be set, or EmployeeCarryIk::GripOf rejects the pose.
    object.AddComponent<Player::Client::RemoteCarryPose>().SetHandTargets(&left, &right, &leftElbow, &rightElbow);
}

}  // namespace

// Security, and a value outside the enum, gets the grey after the switch.
Vec4 EmployeeArt::RoleColour(EmployeeRole role) {
    switch (role) {
        case EmployeeRole::Cashier:
            return {0.16f, 0.42f, 0.86f, 1.0f};
        case EmployeeRole::Restocker:
            return {0.93f, 0.48f, 0.1f, 1.0f};
        case EmployeeRole::Cleaner:
            return {0.15f, 0.7f, 0.32f, 1.0f};
        case EmployeeRole::Picker:
            return {0.6f, 0.24f, 0.78f, 1.0f};
        case EmployeeRole::Security:
            break;
    }
    return {0.3f, 0.3f, 0.34f, 1.0f};
}

std::shared_ptr<EmployeeCatalog> EmployeeArt::CreateCatalog(const std::shared_ptr<Engine::Shader>& shader) {
    auto catalog = std::make_shared<EmployeeCatalog>();
    // Made once and shared by the bodies below, unlike the shirt, whose colour depends on the
    // role.
    const auto skin = Engine::FlatMaterial(shader, "Employee Skin", {0.96f, 0.78f, 0.62f, 1.0f});
    const auto trousers = Engine::FlatMaterial(shader, "Employee Trousers", {0.18f, 0.2f, 0.28f, 1.0f});
    for (const auto role :
         {EmployeeRole::Cashier, EmployeeRole::Restocker, EmployeeRole::Cleaner, EmployeeRole::Picker}) {
        const Palette palette{Engine::FlatMaterial(shader, "Employee Shirt", RoleColour(role)), skin, trousers};
        // The palette is captured by copy because the loop's own one is gone after this turn,
        // while the template is kept in the catalog.
        catalog->Visuals[role] = std::make_shared<Engine::ObjectTemplate>(
            "Employee Body", [palette](Engine::SceneObject& root) { BuildBody(root, palette); });
        catalog->Controllers[role] = BodyController(role);
    }
    catalog->DefaultController = BodyController(EmployeeRole::Cashier);
    for (const auto& [role, name] : {std::pair{EmployeeRole::Cashier, "employee.icon.cashier"},
                                     std::pair{EmployeeRole::Restocker, "employee.icon.restocker"},
                                     std::pair{EmployeeRole::Cleaner, "employee.icon.cleaner"},
                                     std::pair{EmployeeRole::Security, "employee.icon.security"},
                                     std::pair{EmployeeRole::Picker, "employee.icon.picker"}}) {
        catalog->Icons[role] = std::make_shared<Engine::Sprite>(name, Engine::Vec2(64.0f));
    }

    // The actor is the same for each role. "Visual" stays empty here; the presenter puts the
    // role's body under it.
    catalog->ActorTemplate = std::make_shared<Engine::ObjectTemplate>("Employee", [](Engine::SceneObject& root) {
        auto& visual = root.CreateChild("Visual");
        // At full size a carton reaches 0.2 back from its centre, to z = 0.22, which keeps it
        // clear of the torso's front at 0.13.
        auto& anchor = Node(root, "CarryAnchor", Vec3(0.0f, 1.0f, 0.42f));
        auto& plate = root.CreateChild("Nameplate");
        // The canvas has to be set up first: the next line dereferences the plate's RectTransform
        // without a check.
        Engine::UiBuild::Canvas(plate).SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
        auto& rect = *plate.GetComponent<Engine::RectTransform>();
        rect.SetSizeDelta({200.0f, 40.0f});
        rect.SetAnchoredPosition3D(Vec3(0.0f, 2.15f, 0.0f));
        // Brings the canvas units down to world size: 200 by 40 becomes 2 by 0.4.
        plate.GetTransform().SetLocalScale(Vec3(0.01f));
        auto& label = Engine::UiBuild::Label(plate, "Name", "", {200.0f, 40.0f});
        label.SetFontSize(28.0f);
        label.SetColor({1.0f, 1.0f, 1.0f, 1.0f});
        // Starts hidden, until EmployeeActorView::TickNameplate decides to show it for a viewer.
        plate.SetActive(false);
        root.AddComponent<EmployeeActorView>().SetParts(&visual, &anchor, &plate, &label);
    });

    const auto cardboard = Engine::FlatMaterial(shader, "Carton", {0.72f, 0.53f, 0.32f, 1.0f});
    const auto cardboardOpen = Engine::FlatMaterial(shader, "Carton Open", {0.62f, 0.44f, 0.26f, 1.0f});
    catalog->CarryBoxTemplate =
        std::make_shared<Engine::ObjectTemplate>("Carry Box", [cardboard, cardboardOpen](Engine::SceneObject& root) {
            // Both variants stand on the root's origin: 0.4 tall centred at 0.2, and 0.34 tall
            // centred at 0.17. The carton can therefore be set down on an anchor without an
            // offset, open or closed.
            auto& closed =
                Engine::AddBoxPart(root, "Closed", Vec3(0.0f, 0.2f, 0.0f), Vec3(0.5f, 0.4f, 0.4f), cardboard, false);
            auto& open = Engine::AddBoxPart(root, "Open", Vec3(0.0f, 0.17f, 0.0f), Vec3(0.5f, 0.34f, 0.4f),
                                            cardboardOpen, false);
            AddGrips(root, Vec3(0.0f, 0.2f, 0.0f), 0.25f);
            Inventory::Client::ProductBoxModelParts parts;
            parts.ClosedVisual = &closed;
            parts.OpenVisual = &open;
            root.AddComponent<Inventory::Client::ProductBoxPresentation>().SetSceneValues(std::move(parts));
        });

    const auto metal = Engine::FlatMaterial(shader, "Cart Metal", {0.55f, 0.6f, 0.66f, 1.0f});
    const auto wheel = Engine::FlatMaterial(shader, "Cart Wheel", {0.1f, 0.1f, 0.12f, 1.0f});
    catalog->CartTemplate =
        std::make_shared<Engine::ObjectTemplate>("Restock Cart", [metal, wheel](Engine::SceneObject& root) {
            // The cart's origin is where the employee stands, so the parts are modelled in front
            // of it. The deck runs from z = 0.475 to 1.425 and its top is at 0.35 + 0.03 = 0.38.
            Engine::AddBoxPart(root, "Deck", Vec3(0.0f, 0.35f, 0.95f), Vec3(0.62f, 0.06f, 0.95f), metal, false);
            Engine::AddBoxPart(root, "Handle", Vec3(0.0f, 1.0f, 0.45f), Vec3(0.62f, 0.05f, 0.05f), metal, false);
            for (const float x : {-0.28f, 0.28f}) {
                // Spans from 0.34, inside the deck, to 1.0, the middle of the handle, so the three
                // parts join without a gap.
                Engine::AddBoxPart(root, "Post", Vec3(x, 0.67f, 0.47f), Vec3(0.04f, 0.66f, 0.04f), metal, false);
                for (const float z : {0.55f, 1.35f}) {
                    // Centred at half its height, so it touches the ground at 0. The two loops
                    // give two posts and four wheels.
                    Engine::AddBoxPart(root, "Wheel", Vec3(x, 0.09f, z), Vec3(0.06f, 0.18f, 0.18f), wheel, false);
                }
            }
            // At the height of the deck's top, where a carton stands by its origin. The anchors
            // are 0.48 apart and a full-size carton is 0.4 deep, which leaves 0.08 between two of
            // them.
            auto& front = Node(root, "BoxAnchor0", Vec3(0.0f, 0.38f, 1.2f));
            auto& back = Node(root, "BoxAnchor1", Vec3(0.0f, 0.38f, 0.72f));
            root.AddComponent<EmployeeRestockCartView>().SetBoxAnchors({&front, &back});
            // The hands go on the handle, 0.24 from its middle and so inside its half width of
            // 0.31.
            AddGrips(root, Vec3(0.0f, 1.0f, 0.45f), 0.24f);
        });

    const auto wood = Engine::FlatMaterial(shader, "Broom Stick", {0.58f, 0.38f, 0.2f, 1.0f});
    const auto bristles = Engine::FlatMaterial(shader, "Broom Head", {0.95f, 0.82f, 0.3f, 1.0f});
    catalog->BroomTemplate =
        std::make_shared<Engine::ObjectTemplate>("Broom", [wood, bristles](Engine::SceneObject& root) {
            // The origin is the middle of the stick, which runs from -0.65 to 0.65. The head
            // covers -0.73 to -0.63 and so overlaps the stick's lower end slightly.
            Engine::AddBoxPart(root, "Stick", Vec3(0.0f, 0.0f, 0.0f), Vec3(0.04f, 1.3f, 0.04f), wood, false);
            Engine::AddBoxPart(root, "Head", Vec3(0.0f, -0.68f, 0.0f), Vec3(0.36f, 0.1f, 0.12f), bristles, false);
            // One hand on either face of the 0.04 wide stick, 0.2 above its middle.
            AddGrips(root, Vec3(0.0f, 0.2f, 0.0f), 0.02f);
            // SetRest just stores the pose; the broom takes it when Restore runs, and the sweep is
            // measured from it.
            root.AddComponent<EmployeeCleaningProp>().SetRest(Vec3(0.0f, 0.75f, 0.5f), Vec3(-25.0f, 0.0f, 0.0f));
        });
    return catalog;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
