/*
 * Builds the dog from coloured boxes and supplies the clips that move it. The materials and the
 * controller are made once and captured by the template's builder, so the dogs built from one
 * template share them. Clips find their nodes by path from the root, such as Model/Head, so the
 * names given in the builder and the paths in the clips must change together. The builder makes
 * the nodes first and hands their addresses to the view last.
 */
#include "features/staff/guard_dog/view/store_dog_art.hpp"

#include <string>
#include <utility>

#include "engine/animation/animator.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

using Engine::Vec3;
using Engine::Animation::AnimationClip;
using Engine::Animation::AnimatorController;

namespace {

// The position is relative to the parent, and the reference returned is to the child held by that
// parent.
Engine::SceneObject& Node(Engine::SceneObject& parent, std::string name, Vec3 position) {
    auto& node = parent.CreateChild(std::move(name));
    node.GetTransform().SetLocalPosition(position);
    return node;
}

constexpr const char* Legs[] = {"Model/FrontLeftLeg", "Model/FrontRightLeg", "Model/BackLeftLeg", "Model/BackRightLeg"};

// Legs swinging by `swing` (front and back pairs opposite), the tail wagging by `wag`, the body pitched by
// `pitch` (negative: up on the hind legs) and the head nodding by `nod`.
std::shared_ptr<AnimationClip> DogClip(std::string name, float length, float swing, float wag, float pitch, float nod) {
    auto clip = std::make_shared<AnimationClip>(std::move(name), length, true);
    const float half = length * 0.5f;
    for (int i = 0; i < 4; ++i) {
        // Legs 0 and 3, front left and back right, swing together against the other two, so the
        // order of the path list matters. In Walk leg 0 goes 25, -25, 25 while leg 1 goes -25, 25,
        // -25.
        const float sign = (i == 0 || i == 3) ? 1.0f : -1.0f;
        clip->SetRotationKey(Legs[i], 0.0f, Vec3(sign * swing, 0.0f, 0.0f));
        clip->SetRotationKey(Legs[i], half, Vec3(-sign * swing, 0.0f, 0.0f));
        // The last key repeats the first, so the clip ends in the pose it began with and can start
        // over without a jump.
        clip->SetRotationKey(Legs[i], length, Vec3(sign * swing, 0.0f, 0.0f));
    }
    clip->SetRotationKey("Model/Tail", 0.0f, Vec3(-40.0f, -wag, 0.0f));
    clip->SetRotationKey("Model/Tail", half, Vec3(-40.0f, wag, 0.0f));
    clip->SetRotationKey("Model/Tail", length, Vec3(-40.0f, -wag, 0.0f));
    // A single key, since the pitch does not vary within a clip. It is set even when it is 0, so
    // each state gives the body's angle itself.
    clip->SetRotationKey("Model", 0.0f, Vec3(pitch, 0.0f, 0.0f));
    clip->SetRotationKey("Model/Head", 0.0f, Vec3(0.0f, 0.0f, 0.0f));
    clip->SetRotationKey("Model/Head", half, Vec3(nod, 0.0f, 0.0f));
    clip->SetRotationKey("Model/Head", length, Vec3(0.0f, 0.0f, 0.0f));
    return clip;
}

// Length and swing together make the pace. A leg in Walk turns through 4 x 25 = 100 in 0.6, about
// 167 per unit of time; in Run it turns through 160 in 0.35, about 457.
std::shared_ptr<AnimatorController> DogController() {
    auto controller = std::make_shared<AnimatorController>("Store Dog");
    controller->AddState("Idle", DogClip("Idle", 1.6f, 0.0f, 10.0f, 0.0f, 4.0f));
    controller->AddState("Walk", DogClip("Walk", 0.6f, 25.0f, 15.0f, 0.0f, 3.0f));
    controller->AddState("Run", DogClip("Run", 0.35f, 40.0f, 20.0f, 4.0f, 5.0f));
    controller->AddState("Beg", DogClip("Beg", 0.8f, 0.0f, 30.0f, -35.0f, 8.0f));
    controller->AddState("Pet", DogClip("Pet", 0.5f, 0.0f, 45.0f, 0.0f, -10.0f));
    controller->AddState("Bark", DogClip("Bark", 0.4f, 5.0f, 10.0f, -5.0f, -18.0f));
    controller->AddState("Attack", DogClip("Attack", 0.3f, 30.0f, 5.0f, 8.0f, 20.0f));
    return controller;
}

}  // namespace

std::shared_ptr<const Engine::ObjectTemplate> StoreDogArt::CreateTemplate(
    const std::shared_ptr<Engine::Shader>& shader) {
    // The builder captures these shared pointers by value, so they live as long as the template
    // does.
    const auto fur = Engine::FlatMaterial(shader, "Dog Fur", Fur);
    const auto dark = Engine::FlatMaterial(shader, "Dog Dark", {0.22f, 0.14f, 0.1f, 1.0f});
    const auto heart = Engine::FlatMaterial(shader, "Dog Heart", {0.95f, 0.2f, 0.35f, 1.0f});
    const auto controller = DogController();
    return std::make_shared<Engine::ObjectTemplate>(
        "Store Dog", [fur, dark, heart, controller](Engine::SceneObject& root) {
            // The moving body has its own node below the root, so pitching it leaves the hearts
            // and the pet anchor, which hang from the root, where they are.
            auto& model = Node(root, "Model", Vec3(0.0f));
            Engine::AddBoxPart(model, "Body", Vec3(0.0f, 0.45f, 0.0f), Vec3(0.32f, 0.3f, 0.72f), fur, false);
            // Skull, snout and ears are placed relative to this node, so one nod carries them all.
            auto& head = Node(model, "Head", Vec3(0.0f, 0.66f, 0.42f));
            Engine::AddBoxPart(head, "Skull", Vec3(0.0f, 0.0f, 0.0f), Vec3(0.26f, 0.24f, 0.26f), fur, false);
            Engine::AddBoxPart(head, "Snout", Vec3(0.0f, -0.05f, 0.17f), Vec3(0.14f, 0.11f, 0.12f), dark, false);
            Engine::AddBoxPart(head, "LeftEar", Vec3(-0.1f, 0.15f, -0.04f), Vec3(0.07f, 0.1f, 0.05f), dark, false);
            Engine::AddBoxPart(head, "RightEar", Vec3(0.1f, 0.15f, -0.04f), Vec3(0.07f, 0.1f, 0.05f), dark, false);
            for (const auto& [name, x, z] :
                 {std::tuple{"FrontLeftLeg", -0.11f, 0.26f}, std::tuple{"FrontRightLeg", 0.11f, 0.26f},
                  std::tuple{"BackLeftLeg", -0.11f, -0.26f}, std::tuple{"BackRightLeg", 0.11f, -0.26f}}) {
                // The node sits at the hip, and the box hangs 0.17 below it with a height of 0.34,
                // so the leg turns about its top and the foot rests at height 0. The body's
                // underside is at 0.45 - 0.15 = 0.30, so the legs reach 0.04 into it.
                auto& leg = Node(model, name, Vec3(x, 0.34f, z));
                Engine::AddBoxPart(leg, "Leg", Vec3(0.0f, -0.17f, 0.0f), Vec3(0.08f, 0.34f, 0.08f), fur, false);
            }
            // The pivot lies on the body's rear face, half of 0.72 behind the centre. The box is
            // shifted back by half its length, so the tail wags from its root.
            auto& tail = Node(model, "Tail", Vec3(0.0f, 0.55f, -0.36f));
            Engine::AddBoxPart(tail, "Tail", Vec3(0.0f, 0.0f, -0.12f), Vec3(0.05f, 0.05f, 0.24f), dark, false);
            auto& hearts = Node(root, "Hearts", Vec3(0.0f, 1.05f, 0.4f));
            Engine::AddBoxPart(hearts, "Heart", Vec3(-0.08f, 0.0f, 0.0f), Vec3(0.1f, 0.1f, 0.03f), heart, false);
            Engine::AddBoxPart(hearts, "Heart", Vec3(0.1f, 0.12f, 0.0f), Vec3(0.08f, 0.08f, 0.03f), heart, false);
            // The hearts start hidden; the view is given their node below.
            hearts.SetActive(false);
            // Above the head's centre by 0.08 and at the same depth, but fixed to the root, so it
            // does not follow the nod.
            auto& petAnchor = Node(root, "PetAnchor", Vec3(0.0f, 0.74f, 0.42f));
            auto& animator = root.AddComponent<Engine::Animation::Animator>();
            animator.SetController(controller);
            auto& view = root.AddComponent<StoreDogView>();
            // These are plain addresses of nodes in the tree the view itself belongs to, so the
            // nodes must not be removed while the view uses them.
            view.SetParts(&model, &head, &petAnchor, &hearts, nullptr);
            view.SetAnimator(&animator);
        });
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
