#pragma once

// Our own simple customer art, built in code: a skinned humanoid (one mesh of
// boxes, each weighted to one bone of a humanoid rig with the bones the
// animator maps, and a left middle finger for the bag's grip), a few colour
// variants as the visual catalog, the locomotion controller with the animator
// vocabulary the presentation sets, the shopping bag (bottom at the origin,
// handle at 0.497 m, mouth at 0.38 m, "Open" and "Closed" looks), a grey
// placeholder for gaps in the content, and a pumpkin head for the seasonal
// profile. Each palette's body mesh is made once and shared by its characters,
// which is how a character's voice is told from its mesh. Materials use the lit shader by name ("Pellowick/Lit").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/mesh.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CustomerVisualCatalog;

struct CustomerCharacterPalette {
    std::string Name;
    Engine::Vec4 Skin{0.93f, 0.78f, 0.64f, 1.0f};
    Engine::Vec4 Shirt{0.3f, 0.5f, 0.8f, 1.0f};
    Engine::Vec4 Trousers{0.2f, 0.22f, 0.3f, 1.0f};
    Engine::Vec4 Hair{0.15f, 0.1f, 0.08f, 1.0f};
    Engine::Vec4 Shoes{0.12f, 0.12f, 0.12f, 1.0f};
    float Height = 1.0f;  // scale of the 1.8 m figure
    bool FemaleVoice = false;  // the character cries out with the female hit voice when knocked down
};

class CustomerCharacterArt {
public:
    static constexpr std::string_view ShaderName = "Pellowick/Lit";
    static constexpr std::string_view BodyObjectName = "Body";
    static constexpr std::string_view ArmatureObjectName = "Armature";
    static constexpr std::string_view LeftMiddleFingerName = "LeftMiddleProximal";
    // The controller's layers: "Base Layer" (0) and "Payment" (1).
    static constexpr std::string_view PaymentLayerName = "Payment";

    CustomerCharacterArt() = delete;

    static const std::vector<CustomerCharacterPalette>& Palettes();
    // The body meshes of the palettes with the female voice: every character made from such a palette (by
    // Character, Catalog or another catalog of the same palettes) renders one of them. Main thread only.
    static std::vector<std::shared_ptr<Engine::Mesh>> FemaleVoiceMeshes();
    // A humanoid character template: an Animator (humanoid, every HumanBone mapped) with its
    // CustomerAnimatorStates on the root, "Armature" with the bones, and "Body" with the skinned mesh.
    static std::shared_ptr<const Engine::ObjectTemplate> Character(const CustomerCharacterPalette& palette);
    // Floats "MoveX", "MoveY"; bools "IsMoving", "IsEscaping", "PresentPayment"; layers "Base Layer" and "Payment"
    // (with an IK pass, where CustomerPaymentReach raises the arm holding out the payment).
    static std::shared_ptr<const Engine::Animation::AnimatorController> LocomotionController();
    static std::shared_ptr<const Engine::ObjectTemplate> ShoppingBag();
    // Grey, drawn where the content has a gap.
    static std::shared_ptr<const Engine::ObjectTemplate> Placeholder();
    static std::shared_ptr<const Engine::ObjectTemplate> PumpkinHead();
    // The thief's figure: all in near-black (top, trousers, hair and shoes), so it stands out from the customers.
    static std::shared_ptr<const Engine::ObjectTemplate> Thief();
    // Every palette's character, the locomotion controller and the bag, and the event visitors' figures: the
    // thief's for the thief event ("event.thief").
    static std::shared_ptr<CustomerVisualCatalog> Catalog();
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
