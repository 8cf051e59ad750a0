#include "session/store_scene/store_scene_appearance.hpp"

#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

StoreSceneAppearance StoreSceneAppearance::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    StoreSceneAppearance built;
    // Authored in the "green" palette's own colour, so a fresh store looks the same painted or not.
    built.Accent = Engine::FlatMaterial(lit, "StorefrontAccent",
                                        Features::StoreManagement::Client::StoreAppearanceView::PaletteColor("green"));
    const auto frame = Engine::FlatMaterial(lit, "StorefrontFrame", {0.93F, 0.93F, 0.9F, 1.0F});

    auto& root = scene.CreateObject("[Storefront]");
    root.GetTransform().SetPosition(Position);
    auto& fascia = root.CreateChild("Fascia");
    Engine::AddBoxPart(fascia, "Board", {0.0F, 0.0F, 0.0F}, FasciaSize, built.Accent, false);
    Engine::AddBoxPart(fascia, "Trim", {0.0F, -FasciaSize.y * 0.5F - 0.05F, -0.04F},
                       {FasciaSize.x + 0.2F, 0.1F, 0.16F}, built.Accent, false);
    Engine::AddBoxPart(root, "Frame", {0.0F, 0.0F, 0.03F}, {FasciaSize.x + 0.12F, FasciaSize.y + 0.12F, 0.04F}, frame,
                       false);

    // The name faces the street (-z): the card stands just in front of the board.
    // A world canvas's rectangle owns its position: the card is placed through it, not through its transform.
    auto& plate = root.CreateChild("Sign");
    auto& canvas = Engine::UiBuild::Canvas(plate);
    canvas.SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
    auto& rect = *plate.GetComponent<Engine::RectTransform>();
    rect.SetSizeDelta(SignSize);
    rect.SetAnchoredPosition3D({0.0F, 0.0F, SignOffsetZ});
    plate.GetTransform().SetLocalScale(Engine::Vec3(SignScale));
    auto& label = Engine::UiBuild::Label(plate, "Name", "Pellowick", SignSize);
    label.SetFontSize(SignFontSize);
    label.SetColor({1.0F, 1.0F, 1.0F, 1.0F});

    auto& view = root.AddComponent<Features::StoreManagement::Client::StoreAppearanceView>();
    view.SetSurfaces({&fascia});
    view.SetAccentMaterials({built.Accent});
    view.SetSign(&label);
    built.Root = &root;
    built.View = &view;
    built.Sign = &label;
    return built;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
