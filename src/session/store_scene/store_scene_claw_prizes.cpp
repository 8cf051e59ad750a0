/*
 * Builds the small dressing of the store's claw machine out of box parts: plush prizes, win
 * confetti, a decorative pile and the scratch ticket. A palette supplies shared materials, indexed
 * by rarity, to both the prizes and the pile's templates. The builders create children under the
 * scene object they are given and hand back pointers to them, so the results hold good only while
 * that object stands. The confetti is left stopped and the pile unfilled for the caller to start,
 * while the ticket is presented with its fixed art at once.
 */
#include "session/store_scene/store_scene_claw_prizes.hpp"

#include <random>
#include <string>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigid_body.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/visual_effects/particle_burst_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes {

using Engine::Vec3;
using Engine::Vec4;

namespace {

constexpr int ConfettiPieces = 24;
constexpr double ConfettiSeconds = 1.4;

// Box parts come back as scene objects, while the prize visual and the ticket art hold renderers;
// this bridges the two.
Engine::Renderer* RendererOf(Engine::SceneObject& part) { return part.GetComponent<Engine::MeshRenderer>(); }

// A decorative plush's ball before the pile's instance scale.
constexpr float DecorRadius = 0.05F;
// The pile's frame sits so low in the machine that its spawn volume (y 1.24 to 1.29 in the frame) lies just over
// the pile floor (0.75) and the resting prizes.
constexpr float DecorFrameY = -0.3F;

// The ticket's stand beside the glass, its board's centre and size; the canvas draws 1 mm per unit.
constexpr Vec3 TicketAt{-0.7F, 1.2F, 0.3F};
// At 0.001 m per unit this is 0.3 by 0.42 m, the size of the Board box below; change the two
// together or the rows no longer fit the board.
constexpr Engine::Vec2 TicketSize{300.0F, 420.0F};
constexpr float TicketScale = 0.001F;

// A symbol picture: a disc of `colour` on the ticket's paper, 8 x 8 texels.
std::shared_ptr<Engine::Texture> Symbol(Vec4 colour) {
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const float dx = static_cast<float>(x) - 3.5F;
            const float dy = static_cast<float>(y) - 3.5F;
            // The middle of eight texels is 3.5. At (1, 2) the squared distance is 6.25 + 2.25 =
            // 8.5, inside the disc; at (0, 3) it is 12.25 + 0.25 = 12.5, paper. The outermost ring
            // of texels is therefore paper on all four sides.
            const Vec4 texel = dx * dx + dy * dy <= 9.0F ? colour : Vec4(0.98F, 0.95F, 0.85F, 1.0F);
            for (int channel = 0; channel < 4; ++channel) {
                // The cast drops the fraction (0.95 gives 242) and relies on channels between 0
                // and 1.
                texels.push_back(static_cast<std::uint8_t>(texel[channel] * 255.0F));
            }
        }
    }
    return std::make_shared<Engine::Texture2D>(8, 8, std::move(texels));
}

}  // namespace

Palette MakePalette(const std::shared_ptr<Engine::Shader>& shader) {
    // By rarity: 0 common, 1 rare (blue), 2 legendary-like gold, 3 green, as the claw's accents colour them.
    const std::array<Vec4, 4> body{Vec4(0.95F, 0.72F, 0.78F, 1.0F), Vec4(0.45F, 0.68F, 1.0F, 1.0F),
                                   Vec4(1.0F, 0.82F, 0.35F, 1.0F), Vec4(0.5F, 0.9F, 0.6F, 1.0F)};
    // Read with the same index as `body`, so a rarity must keep its place in both arrays.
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
    // The visual gets the whole palette, not just the common colours the parts start in, because
    // the rarity to show is chosen later.
    visual->BodyMaterials = palette.Body;
    visual->TrimMaterials = palette.Trim;
    // The blocks are 1.9 radii long and 1.4 thick, crossing at the centre. For a radius of 0.05
    // that is 0.095 by 0.07 by 0.07: the end faces stop 0.0025 short of the ball's surface, while
    // the corners reach about 1.37 radii, past it.
    const float across = 2.0F * radius * 0.95F;
    const float thin = 2.0F * radius * 0.7F;
    const auto& body = palette.Body[0];
    visual->Body = RendererOf(Engine::AddBoxPart(object, "PlushX", Vec3(0.0F), {across, thin, thin}, body, false));
    visual->BodyParts = {RendererOf(Engine::AddBoxPart(object, "PlushY", Vec3(0.0F), {thin, across, thin}, body, false)),
                         RendererOf(Engine::AddBoxPart(object, "PlushZ", Vec3(0.0F), {thin, thin, across}, body, false))};
    const auto& trim = palette.Trim[0];
    // The ears' places scale with the radius but their size is fixed in metres, like the badge's
    // and the studs', so a very different radius changes the proportions.
    for (const float side : {-1.0F, 1.0F}) {
        visual->Ribbons.push_back(RendererOf(Engine::AddBoxPart(
            object, "Ear", {side * radius * 0.5F, radius * 0.95F, 0.0F}, {0.022F, 0.025F, 0.012F}, trim, false)));
    }
    // PlushZ's front face lies at 0.95 radii. For a radius of 0.05 that is 0.0475, and the badge's
    // front at 0.051 stands proud of it.
    visual->Marks.push_back(
        RendererOf(Engine::AddBoxPart(object, "Badge", {0.0F, 0.0F, radius * 0.96F}, {0.03F, 0.03F, 0.006F}, trim, false)));
    for (int stud = 0; stud < 3; ++stud) {
        auto& detail = Engine::AddBoxPart(object, "Stud " + std::to_string(stud),
                                          {(static_cast<float>(stud) - 1.0F) * radius * 0.4F, radius * 0.72F, radius * 0.5F},
                                          Vec3(0.014F), palette.Trim[2], false);
        // Hidden at first because the common rarity shows no studs; the visual switches them on
        // for the others.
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
        // The name must start with the burst view's own prefix, which marks the piece as one of
        // its particles.
        auto& piece = root.CreateChild(VisualEffects::ParticleBurstView::ParticlePrefix + std::to_string(i));
        auto& renderer = piece.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(mesh);
        // The papers are dealt in turn, so 24 pieces give six of each colour.
        renderer.SetSharedMaterial(paper[static_cast<std::size_t>(i) % paper.size()]);
        renderer.SetShadows(Engine::ShadowMode::Off);
        piece.SetActive(false);
    }
    system.Stop(true, true);  // it began playing as it was added: nothing until a prize is won
    return system;
}

std::unique_ptr<Features::Lottery::Client::ClawPrizePile> BuildDecorPile(Engine::SceneObject& machine,
                                                                         const Palette& palette) {
    auto& frame = machine.CreateChild("DecorPile");
    // Lowers the spawn volume from 1.24 to 1.29 in the frame to 0.94 to 0.99 in the machine, about
    // 0.2 over the pile floor.
    frame.GetTransform().SetLocalPosition({0.0F, DecorFrameY, 0.0F});
    auto pile = std::make_unique<Features::Lottery::Client::ClawPrizePile>();
    pile->View = &frame;
    pile->PrizeRoot = &frame.CreateChild("Prizes");
    for (std::size_t rarity = 0; rarity < palette.Body.size(); ++rarity) {
        // Captured by value below, so each template keeps its own material alive after this
        // function and its `palette` reference are gone.
        const auto body = palette.Body[rarity];
        // A template's place in this list is its rarity. Indices from DecorVariants pick from it,
        // so draw them with this list's size as `variants`.
        pile->Variants.push_back(std::make_shared<Engine::ObjectTemplate>(
            "ClawDecorPrize " + std::to_string(rarity), [body](Engine::SceneObject& prize) {
                prize.AddComponent<Engine::Physics::RigidBody>();
                prize.AddComponent<Engine::Physics::SphereCollider>(DecorRadius);
                const float across = 2.0F * DecorRadius * 0.95F;
                const float thin = 2.0F * DecorRadius * 0.7F;
                Engine::AddBoxPart(prize, "PlushX", Vec3(0.0F), {across, thin, thin}, body, false);
                Engine::AddBoxPart(prize, "PlushY", Vec3(0.0F), {thin, across, thin}, body, false);
            }));
    }
    return pile;
}

std::vector<std::int32_t> DecorVariants(std::uint32_t seed, std::size_t variants) {
    std::mt19937 random(seed);
    std::vector<std::int32_t> indices;
    // Without variants the list comes back empty, which also keeps the remainder below from
    // dividing by zero.
    for (std::size_t i = 0; i < DecorCount && variants > 0; ++i) {
        // The C++ standard fixes mt19937's sequence but not how std::uniform_int_distribution maps
        // it, so a plain remainder keeps the list equal across libraries. With four variants a
        // draw of 10 gives index 2.
        indices.push_back(static_cast<std::int32_t>(random() % variants));
    }
    return indices;
}

Features::Lottery::Client::ScratchTicketArt BuildScratchTicket(Engine::SceneObject& machine) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto paper = Engine::FlatMaterial(lit, "ScratchTicket", {1.0F, 0.93F, 0.7F, 1.0F});
    const auto foil = Engine::FlatMaterial(lit, "ScratchFoil", {0.72F, 0.74F, 0.78F, 1.0F});
    const auto white = Engine::FlatMaterial(lit, "ScratchSymbol", {1.0F, 1.0F, 1.0F, 1.0F});
    const auto stand = Engine::FlatMaterial(lit, "ScratchStand", {0.2F, 0.2F, 0.22F, 1.0F});

    auto& root = machine.CreateChild("ScratchTicket");
    root.GetTransform().SetLocalPosition(TicketAt);
    // Centred half the board's height below it, the post runs from the machine's y 0 up to the
    // board's centre, its front face just behind the board's.
    Engine::AddBoxPart(root, "Post", {0.0F, -TicketAt.y / 2.0F, -0.02F}, {0.04F, TicketAt.y, 0.04F}, stand, false);
    Engine::AddBoxPart(root, "Board", Vec3(0.0F), {0.3F, 0.42F, 0.012F}, paper, false);

    Features::Lottery::Client::ScratchTicketArt art;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Rows run downwards at y 0.15, 0.08 and 0.01, columns at x -0.075, 0 and 0.075. At z
            // 0.008 the squares' backs rest on the board's front face at 0.006.
            const Vec3 at{0.075F * static_cast<float>(column - 1), 0.15F - 0.07F * static_cast<float>(row), 0.008F};
            art.Symbols.push_back(
                RendererOf(Engine::AddBoxPart(root, "Symbol", at, {0.06F, 0.06F, 0.004F}, white, false)));
        }
    }
    art.Foil = RendererOf(Engine::AddBoxPart(root, "Foil", {0.0F, -0.17F, 0.008F}, {0.26F, 0.04F, 0.004F}, foil, false));

    // The rows' labels and marks on a world canvas turned to the machine's front (a world canvas reads from its -z).
    auto& sign = root.CreateChild("Rows");
    auto& canvas = Engine::UiBuild::Canvas(sign);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *sign.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta(TicketSize);
    rect.SetAnchoredPosition3D({0.0F, 0.0F, 0.01F});
    // The half turn also flips the canvas's x: a win mark at -115 units lands at +0.115 m in the
    // ticket's frame.
    sign.GetTransform().SetLocalEulerAngles({0.0F, 180.0F, 0.0F});
    sign.GetTransform().SetLocalScale(Vec3(TicketScale));
    for (int row = 0; row < 3; ++row) {
        // The rows sit 40, 80 and 120 mm below the centre, between the lowest symbols, which end
        // at -0.02 m, and the foil, which begins at -0.15 m.
        const float y = -40.0F - 40.0F * static_cast<float>(row);
        auto& label = Engine::UiBuild::Label(sign, "Prize", "", {220.0F, 36.0F}, {20.0F, y});
        label.SetFontSize(26.0F);
        label.SetColor({0.25F, 0.12F, 0.05F, 1.0F});
        art.Labels.push_back(&label);
        auto& mark = Engine::UiBuild::Image(sign, "Win", {18.0F, 18.0F}, {-115.0F, y});
        mark.SetColor({0.85F, 0.15F, 0.15F, 1.0F});
        // Only the mark's object is listed, so a row that did not win hides its red square and
        // keeps its label.
        art.Rows.push_back(&mark.Object());
    }

    const auto coin = Symbol({0.95F, 0.7F, 0.1F, 1.0F});
    const auto star = Symbol({0.85F, 0.2F, 0.25F, 1.0F});
    const auto bell = Symbol({0.2F, 0.45F, 0.85F, 1.0F});
    // Comes last because it dresses the parts collected above, matching them by position: nine
    // pictures row by row, then a text and a win flag for each row.
    art.Present({coin, star, bell, star, coin, bell, coin, bell, star}, {"一等奖 100元", "二等奖 20元", "三等奖 5元"},
                {true, false, false}, nullptr);
    return art;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes
