#include "session/store_scene/store_scene_claw_prizes.hpp"

#include <string>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes {

using Engine::Vec3;
using Engine::Vec4;

namespace {

constexpr int ConfettiPieces = 24;
constexpr double ConfettiSeconds = 1.4;

Engine::Renderer* RendererOf(Engine::SceneObject& part) { return part.GetComponent<Engine::MeshRenderer>(); }

}  // namespace

Palette MakePalette(const std::shared_ptr<Engine::Shader>& shader) {
    // By rarity: 0 common, 1 rare (blue), 2 legendary-like gold, 3 green, as the claw's accents colour them.
    const std::array<Vec4, 4> body{Vec4(0.95F, 0.72F, 0.78F, 1.0F), Vec4(0.45F, 0.68F, 1.0F, 1.0F),
                                   Vec4(1.0F, 0.82F, 0.35F, 1.0F), Vec4(0.5F, 0.9F, 0.6F, 1.0F)};
    const std::array<Vec4, 4> trim{Vec4(0.85F, 0.45F, 0.55F, 1.0F), Vec4(0.2F, 0.4F, 0.85F, 1.0F),
                                   Vec4(0.85F, 0.55F, 0.1F, 1.0F), Vec4(0.2F, 0.65F, 0.35F, 1.0F)};
    Palette palette;
    for (std::size_t rarity = 0; rarity < body.size(); ++rarity) {
        palette.Body[rarity] = Engine::FlatMaterial(shader, "ClawPrize " + std::to_string(rarity), body[rarity]);
        palette.Trim[rarity] = Engine::FlatMaterial(shader, "ClawPrizeTrim " + std::to_string(rarity), trim[rarity]);
    }
    return palette;
}

std::unique_ptr<Features::Lottery::Client::ClawPrizeVisual> DrawPlush(Engine::SceneObject& object,
                                                                       const Palette& palette, float radius) {
    auto visual = std::make_unique<Features::Lottery::Client::ClawPrizeVisual>();
    visual->BodyMaterials = palette.Body;
    visual->TrimMaterials = palette.Trim;
    const float across = 2.0F * radius * 0.95F;
    const float thin = 2.0F * radius * 0.7F;
    const auto& body = palette.Body[0];
    visual->Body = RendererOf(Engine::AddBoxPart(object, "PlushX", Vec3(0.0F), {across, thin, thin}, body, false));
    visual->BodyParts = {RendererOf(Engine::AddBoxPart(object, "PlushY", Vec3(0.0F), {thin, across, thin}, body, false)),
                         RendererOf(Engine::AddBoxPart(object, "PlushZ", Vec3(0.0F), {thin, thin, across}, body, false))};
    const auto& trim = palette.Trim[0];
    for (const float side : {-1.0F, 1.0F}) {
        visual->Ribbons.push_back(RendererOf(Engine::AddBoxPart(
            object, "Ear", {side * radius * 0.5F, radius * 0.95F, 0.0F}, {0.022F, 0.025F, 0.012F}, trim, false)));
    }
    visual->Marks.push_back(
        RendererOf(Engine::AddBoxPart(object, "Badge", {0.0F, 0.0F, radius * 0.96F}, {0.03F, 0.03F, 0.006F}, trim, false)));
    for (int stud = 0; stud < 3; ++stud) {
        auto& detail = Engine::AddBoxPart(object, "Stud " + std::to_string(stud),
                                          {(static_cast<float>(stud) - 1.0F) * radius * 0.4F, radius * 0.72F, radius * 0.5F},
                                          Vec3(0.014F), palette.Trim[2], false);
        detail.SetActive(false);
        visual->TierDetails.push_back(&detail);
    }
    return visual;
}

Engine::ParticleSystem& BuildConfetti(Engine::SceneObject& machine, Vec3 local) {
    auto& root = machine.CreateChild("ClawConfetti");
    root.GetTransform().SetLocalPosition(local);
    auto& system = root.AddComponent<Engine::ParticleSystem>();
    system.SetDuration(ConfettiSeconds);
    system.SetLoop(false);
    system.SetPlayOnAwake(false);
    // Flung up and out over the glass, slowing and fluttering down.
    root.AddComponent<VisualEffects::ParticleBurstView>().SetShape({1.8F, 0.9F, 2.2F, 2.0F, 0.025F, 0.0F});
    const auto unlit = std::make_shared<Engine::Shader>("Pellowick/Unlit");
    const std::array<std::shared_ptr<Engine::Material>, 4> paper{
        Engine::FlatMaterial(unlit, "ClawConfetti Red", {1.0F, 0.3F, 0.35F, 1.0F}),
        Engine::FlatMaterial(unlit, "ClawConfetti Yellow", {1.0F, 0.85F, 0.2F, 1.0F}),
        Engine::FlatMaterial(unlit, "ClawConfetti Blue", {0.3F, 0.6F, 1.0F, 1.0F}),
        Engine::FlatMaterial(unlit, "ClawConfetti Green", {0.35F, 0.9F, 0.45F, 1.0F})};
    const auto mesh = Engine::Mesh::Box(Vec3(1.0F));
    for (int i = 0; i < ConfettiPieces; ++i) {
        auto& piece = root.CreateChild(VisualEffects::ParticleBurstView::ParticlePrefix + std::to_string(i));
        auto& renderer = piece.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(mesh);
        renderer.SetSharedMaterial(paper[static_cast<std::size_t>(i) % paper.size()]);
        renderer.SetShadows(Engine::ShadowMode::Off);
        piece.SetActive(false);
    }
    system.Stop(true, true);  // it began playing as it was added: nothing until a prize is won
    return system;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes
