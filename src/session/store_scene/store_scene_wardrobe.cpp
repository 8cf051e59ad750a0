/*
 * Builds the store's wardrobe cabinet out of coloured boxes and makes the outfit art that hangs on
 * it as a catalog. Everything about an outfit starts as one row of a fixed table: its colours
 * become materials, its body boxes and optional hat become one skinned mesh, and both go into a
 * template that sets up a small rig when it is run. Build puts the cabinet, its trigger volume,
 * the catalog and the interaction target on a single root object, and the target has to come after
 * the cabinet. Slot numbers, bone order and material order must agree between the mesh and the
 * template.
 */
#include "session/store_scene/store_scene_wardrobe.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "session/store_scene/store_scene_player_rig.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;
using Engine::Vec4;
using Features::Personal::Client::WardrobeCategory;
using Features::Personal::Client::WardrobeVisualEntry;

// The outfits are made for the players' rig: a body takes one bone by bone.
using PlayerRig::HeadAt;

// The shader is a function-local static, made on the first call and shared by every material
// created here; name and colour alone tell the materials apart.
std::shared_ptr<Engine::Material> Flat(const std::string& name, Vec4 color) {
    static const auto shader = std::make_shared<Engine::Shader>(std::string("Pellowick/Lit"));
    return Engine::FlatMaterial(shader, name, color);
}

// Splits 0xRRGGBB into channels from 0 to 1 with full opacity. SkinTone 0xF2CCA6 gives 242/255,
// 204/255 and 166/255, about 0.95, 0.80 and 0.65.
Vec4 Rgb(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16U) & 0xFFU) / 255.0F, static_cast<float>((rgb >> 8U) & 0xFFU) / 255.0F,
            static_cast<float>(rgb & 0xFFU) / 255.0F, 1.0F};
}

// One outfit's look: its colours and, for some, a hat on the head.
struct OutfitLook {
    // Also the suffix of the mesh, material and template names, so it has to be unique among the
    // rows for those names to stay distinct.
    const char* Id;
    const char* Title;
    const char* Ability;  // first line the ability's title, the rest its description
    WardrobeCategory Category;
    std::uint32_t Shirt;
    std::uint32_t Trousers;
    std::uint32_t Skin;
    // When empty, the mesh has three slots and the template three materials; when set, both have
    // four.
    std::optional<std::uint32_t> Hat;
    // Used by rows that name a hat colour but no size.
    Vec3 HatSize{0.3F, 0.12F, 0.3F};
};

// Shared by all rows except the zombie's and the clown's, which bring their own skin colour.
constexpr std::uint32_t SkinTone = 0xF2CCA6;

// The row order is the order of the catalog entries. The array length is written twice and must
// match the number of rows: a length left too large would add a trailing row whose text pointers
// are null. Headwear rows carry body colours too, but no model is made from them.
const std::array<OutfitLook, 16>& Looks() {
    static const std::array<OutfitLook, 16> looks{{
        {"player-beggar", "乞丐装", "朴素起步\n最初的一身行头，没有额外能力。", WardrobeCategory::MainOutfit, 0x8C7A62,
         0x5C4F40, SkinTone, std::nullopt},
        {"headwear-none", "不佩戴", "不佩戴\n不戴任何头饰。", WardrobeCategory::Headwear, 0x8C7A62, 0x5C4F40, SkinTone,
         std::nullopt},
        {"outfit-chef", "厨师装", "手脚麻利\n走路更快。", WardrobeCategory::MainOutfit, 0xF4F4F0, 0x2E2E34, SkinTone,
         0xFFFFFF, {0.28F, 0.22F, 0.28F}},
        {"outfit-prehistoric", "原始人装", "力大无穷\n搬箱子更快。", WardrobeCategory::FunOutfit, 0xB07838, 0x7A4E22,
         SkinTone, std::nullopt},
        {"outfit-cyclist", "骑行装", "健步如飞\n走路和搬运都更快。", WardrobeCategory::FunOutfit, 0x2FA84F, 0x1E1E24,
         SkinTone, 0xF2D13A, {0.3F, 0.1F, 0.34F}},
        {"outfit-swimsuit", "泳装", "轻装上阵\n走路更快。", WardrobeCategory::FunOutfit, 0x3AA6E0, 0xF2D13A, SkinTone,
         std::nullopt},
        {"outfit-fire", "消防员装", "临危不乱\n倒地后更快起身。", WardrobeCategory::FunOutfit, 0xC8342C, 0x3A3A3A,
         SkinTone, 0xE8B020, {0.32F, 0.14F, 0.34F}},
        {"outfit-basketball-player", "篮球服", "长臂猿\n够得更远。", WardrobeCategory::FunOutfit, 0xF07A1E, 0xF07A1E,
         SkinTone, std::nullopt},
        {"outfit-zombie", "僵尸装", "不知疲倦\n清理垃圾更快。", WardrobeCategory::FunOutfit, 0x5E6E4A, 0x3E3A48,
         0x9CC28A, std::nullopt},
        {"outfit-clown", "小丑装", "逗人开心\n摆摊收入更多。", WardrobeCategory::FunOutfit, 0xE23A8E, 0x3A6EE2, 0xFFFFFF,
         0xE2323A, {0.16F, 0.16F, 0.16F}},
        {"outfit-boxer", "拳击手装", "徒手制敌\n空手也能制服小偷。", WardrobeCategory::FunOutfit, 0xD8D8D8, 0xC0242C,
         SkinTone, std::nullopt},
        {"outfit-astronaut", "宇航员装", "太空漫步\n走路和搬运都更快。", WardrobeCategory::FunOutfit, 0xF0F0F4, 0xD0D4DC,
         SkinTone, 0xB8D8F0, {0.34F, 0.34F, 0.34F}},
        {"player-tycoon", "大亨装", "财大气粗\n金光闪闪。", WardrobeCategory::MainOutfit, 0x1E1E26, 0x1E1E26, SkinTone,
         0x141418, {0.24F, 0.3F, 0.24F}},
        {"headwear-cap", "鸭舌帽", "遮阳\n一顶帽子。", WardrobeCategory::Headwear, 0x8C7A62, 0x5C4F40, SkinTone, 0x2E5EA8},
        {"headwear-witch-hat", "巫师帽", "神秘\n一顶尖帽。", WardrobeCategory::Headwear, 0x8C7A62, 0x5C4F40, SkinTone,
         0x3A2050},
        {"headwear-crown", "王冠", "尊贵\n一顶王冠。", WardrobeCategory::Headwear, 0x8C7A62, 0x5C4F40, SkinTone, 0xE8C030},
    }};
    return looks;
}

// The figure's torso, legs, face, sleeves, forearms and hands as the players' figures have them (the shirt in
// slot 0 on the torso and sleeves, the trousers in 1, the skin in 2), and the hat (slot 3) on top of the head.
std::shared_ptr<Engine::Mesh> OutfitMesh(const OutfitLook& look) {
    using PlayerRig::Piece;
    std::vector<PlayerRig::SlottedBox> boxes;
    // Walks the players' own body parts, so centres, sizes and bones stay equal to theirs and only
    // the slot is chosen here. Torso and sleeves take 0, legs 1, and every other kind of piece
    // falls through to skin.
    for (const auto& part : PlayerRig::Body) {
        const int slot = part.Kind == Piece::Torso || part.Kind == Piece::Sleeve ? 0 : part.Kind == Piece::Legs ? 1 : 2;
        boxes.push_back({part.Center, part.Size, part.Bone, slot});
    }
    // Half the height is added so that the hat's underside stays 0.14 above HeadAt whatever its
    // size. The chef's hat is 0.22 high, so its centre lies 0.14 + 0.11 = 0.25 above and its
    // bottom at 0.14.
    if (look.Hat) {
        boxes.push_back({HeadAt + Vec3(0.0F, 0.14F + look.HatSize.y * 0.5F, 0.0F), look.HatSize, 1, 3});
    }
    // The slot count must cover the highest slot used above: 4 with a hat in slot 3, otherwise 3.
    return PlayerRig::SkinnedBoxMesh(std::string("Outfit.") + look.Id, boxes, look.Hat ? 4 : 3);
}

// The outfit on its own little rig (bones named as the players' are, so a body takes it bone by bone).
std::shared_ptr<const Engine::ObjectTemplate> OutfitModel(const OutfitLook& look) {
    // Mesh and materials are made once per template, outside the builder. The builder captures
    // shared pointers to them, so the figures it sets up share the same art and the art lives as
    // long as the template.
    auto mesh = OutfitMesh(look);
    // The position in this list is the slot number in the mesh: shirt 0, trousers 1, skin 2. The
    // hat is appended last and so lands in slot 3.
    std::vector<std::shared_ptr<Engine::Material>> materials{
        Flat(std::string("OutfitShirt.") + look.Id, Rgb(look.Shirt)),
        Flat(std::string("OutfitTrousers.") + look.Id, Rgb(look.Trousers)),
        Flat(std::string("OutfitSkin.") + look.Id, Rgb(look.Skin))};
    if (look.Hat) {
        materials.push_back(Flat(std::string("OutfitHat.") + look.Id, Rgb(*look.Hat)));
    }
    return std::make_shared<const Engine::ObjectTemplate>(
        std::string("OutfitModel.") + look.Id, [mesh, materials](Engine::SceneObject& root) {
            auto& model = root.CreateChild("Model");
            std::vector<Engine::Transform*> bones;
            // Keeps the order in which CreateBones returns the nodes, since the boxes refer to
            // their bones by index.
            for (auto* node : PlayerRig::CreateBones(model)) {
                bones.push_back(&node->GetTransform());
            }
            auto& skin = model.CreateChild("Figure").AddComponent<Engine::SkinnedMeshRenderer>();
            skin.SetSharedMesh(mesh);
            skin.SetSharedMaterials(materials);
            // Must come before the next line, which moves the vector away; front() on the
            // moved-from list would not be valid.
            skin.SetRootBone(bones.front());
            skin.SetBones(std::move(bones));
            skin.SetLocalBounds({Vec3(0.0F), Vec3(0.45F, 0.95F, 0.6F)});
        });
}

}  // namespace

// Each call builds new templates, meshes and materials. Headwear entries keep their text and
// category but leave Model at its default, so a reader of the catalog must expect entries without
// a model.
std::vector<WardrobeVisualEntry> StoreSceneWardrobe::OutfitArt() {
    std::vector<WardrobeVisualEntry> entries;
    for (const auto& look : Looks()) {
        WardrobeVisualEntry entry;
        entry.Id = look.Id;
        entry.Title = look.Title;
        entry.EffectPreviewText = look.Ability;
        entry.Category = look.Category;
        // Headwear is not worn on its own model (the panel shows outfits only).
        if (look.Category != WardrobeCategory::Headwear) {
            entry.Model = OutfitModel(look);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::shared_ptr<const Engine::ObjectTemplate> StoreSceneWardrobe::TycoonAura() {
    // Static, so the builder below can use it without capturing it and every aura shares one
    // material.
    static const auto gold = Flat("TycoonAura", {1.0F, 0.82F, 0.2F, 1.0F});
    return std::make_shared<const Engine::ObjectTemplate>("PlayerTycoonGoldAura", [](Engine::SceneObject& root) {
        // A square ring of gold at the feet and a thin halo over the head.
        constexpr float Half = 0.42F;
        // Each pass lays one bar along x and one along z, first on the negative side, then on the
        // positive. The x bars are 2 * 0.42 + 0.06 = 0.90 long and reach 0.45 each way, which is
        // the outer edge of the z bars, so the corners close.
        for (const float side : {-Half, Half}) {
            Engine::AddBoxPart(root, "RingX", {0.0F, 0.02F, side}, {2.0F * Half + 0.06F, 0.03F, 0.06F}, gold, false);
            Engine::AddBoxPart(root, "RingZ", {side, 0.02F, 0.0F}, {0.06F, 0.03F, 2.0F * Half}, gold, false);
        }
        Engine::AddBoxPart(root, "Halo", {0.0F, 2.0F, 0.0F}, {0.34F, 0.025F, 0.34F}, gold, false);
    });
}

// Adds a new "[Wardrobe]" object to the scene on each call. The returned pointers do not own
// anything; they refer to the object and components created here.
StoreSceneWardrobe StoreSceneWardrobe::Build(Engine::Scene scene) {
    const auto wood = Flat("WardrobeBody", {0.55F, 0.38F, 0.26F, 1.0F});
    const auto door = Flat("WardrobeDoor", {0.66F, 0.47F, 0.32F, 1.0F});
    const auto brass = Flat("WardrobeHandle", {0.86F, 0.72F, 0.35F, 1.0F});
    const auto mirror = Flat("WardrobeMirror", {0.78F, 0.86F, 0.9F, 1.0F});

    StoreSceneWardrobe built;
    auto& root = scene.CreateObject("[Wardrobe]");
    root.GetTransform().SetPosition(Position);
    // Its front (local +z) faces into the store.
    root.GetTransform().SetLocalEulerAngles({0.0F, -90.0F, 0.0F});
    // The origin is at the foot: a height of 2 centred at 1 stands on y 0. The front face is at z
    // 0.275, and the parts below are placed against it.
    Engine::AddBoxPart(root, "Body", {0.0F, 1.0F, 0.0F}, {1.2F, 2.0F, 0.55F}, wood, false);
    // The doors span z 0.275 to 0.295, so they sit flush on the body. Multiplying x by 0.12 puts
    // the handles at -0.036 and 0.036, next to the gap where the doors meet.
    for (const float x : {-0.3F, 0.3F}) {
        Engine::AddBoxPart(root, "Door", {x, 1.05F, 0.285F}, {0.56F, 1.8F, 0.02F}, door, false);
        Engine::AddBoxPart(root, "Handle", {x * 0.12F, 1.1F, 0.305F}, {0.03F, 0.22F, 0.03F}, brass, false);
    }
    // Its face is at z 0.303, just in front of the left door's 0.295; at equal depth the two
    // surfaces would flicker.
    Engine::AddBoxPart(root, "Mirror", {-0.3F, 1.35F, 0.298F}, {0.36F, 0.9F, 0.01F}, mirror, false);
    auto& anchor = root.CreateChild("InteractionAnchor");
    anchor.GetTransform().SetLocalPosition({0.0F, 1.2F, 0.3F});
    // At 0.6 deep it reaches z 0.3, enough to enclose the body and both doors, and the anchor lies
    // on its front face.
    auto& volume = root.AddComponent<Engine::Physics::BoxCollider>(Vec3(1.2F, 2.0F, 0.6F), Vec3(0.0F, 1.0F, 0.0F));
    volume.SetIsTrigger(true);
    // Only the address is stored, so the collider has to stay on the root for as long as this
    // component is asked about it.
    root.AddComponent<StoreSceneTriggerVolume>().SetVolume(&volume);

    built.Catalog = &root.AddComponent<Features::Personal::Client::WardrobeVisualCatalog>();
    // Copied in full at build time; later changes to the table's art would not reach this catalog.
    built.Catalog->Entries = OutfitArt();
    built.Catalog->TycoonAura = TycoonAura();
    built.Cabinet = &root.AddComponent<Features::Personal::Client::WardrobeCabinet>();
    // After the cabinet, so the target takes the cabinet as its action.
    root.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        TargetId, built.Cabinet->DisplayName(), built.Cabinet->ActionText(), &anchor.GetTransform(), ReachMeters);
    built.Root = &root;
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
