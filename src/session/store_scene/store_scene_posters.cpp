/*
 * Puts the promotion poster together from flat box parts, a trigger volume and an interaction
 * target, and returns the poster component, which lives on the new scene object, for the caller to
 * bind.
 */
#include "session/store_scene/store_scene_posters.hpp"

#include <memory>

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

Features::RewardedAds::UI::CustomerPromotionPoster& StoreScenePosters::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto frame = Engine::FlatMaterial(lit, "PosterFrame", {0.25F, 0.2F, 0.18F, 1.0F});
    const auto sheet = Engine::FlatMaterial(lit, "PosterSheet", {0.86F, 0.2F, 0.18F, 1.0F});
    const auto banner = Engine::FlatMaterial(lit, "PosterBanner", {1.0F, 0.82F, 0.32F, 1.0F});

    auto& object = scene.CreateObject("[PromotionPoster]");
    object.GetTransform().SetPosition(Position);
    // The board hangs on the wall and faces into the store (+z).
    Engine::AddBoxPart(object, "Frame", {0.0F, 1.45F, 0.0F}, {0.8F, 1.1F, 0.02F}, frame, false);
    // The centres step out along +z, from 0 for the frame to 0.015 and then 0.022, so the sheet
    // shows in front of the frame and the banner in front of the sheet.
    Engine::AddBoxPart(object, "Sheet", {0.0F, 1.45F, 0.015F}, {0.72F, 1.02F, 0.01F}, sheet, false);
    Engine::AddBoxPart(object, "Banner", {0.0F, 1.7F, 0.022F}, {0.6F, 0.18F, 0.01F}, banner, false);
    auto& anchor = object.CreateChild("InteractionAnchor");
    anchor.GetTransform().SetLocalPosition({0.0F, 1.4F, 0.1F});
    auto& volume = object.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.9F, 1.2F, 0.3F),
                                                                      Engine::Vec3(0.0F, 1.45F, 0.1F));
    volume.SetIsTrigger(true);
    auto& poster = object.AddComponent<Features::RewardedAds::UI::CustomerPromotionPoster>();
    // Comes after the poster component because the target's name and action text are read from it
    // here; the anchor is a child of the same object, so it goes when the poster goes.
    object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        PosterId, poster.DisplayName(), poster.ActionText(), &anchor.GetTransform(), ReachMeters);
    return poster;
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
