#pragma once

// The wardrobe "[Wardrobe]" against the east wall: our flat-shaded cabinet (body, two doors with handles, a mirror
// strip), a trigger volume the interaction aims at ("衣柜", "换装"), the WardrobeCabinet the store day's wardrobe
// wiring binds, and the scene's outfit art catalog: for every outfit its title, ability text and category, and a
// figure model on the players' rig (the hips and head bones) in the outfit's colours, with a hat for the outfits
// that wear one; the tycoon's gold aura. Nothing of it is solid, so it blocks no walker.

#include <memory>

#include "engine/core/component.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/personal/ui/wardrobe_scene.hpp"
#include "session/store_scene/store_scene_trigger_volume.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneWardrobe {
    static constexpr const char* TargetId = "store.wardrobe";
    // The cabinet's foot against the east wall's inner face; it faces into the store (-x).
    static constexpr Engine::Vec3 Position{10.55F, 0.0F, -4.0F};
    static constexpr float ReachMeters = 2.5F;

    Engine::SceneObject* Root = nullptr;
    Features::Personal::Client::WardrobeCabinet* Cabinet = nullptr;
    Features::Personal::Client::WardrobeVisualCatalog* Catalog = nullptr;

    static StoreSceneWardrobe Build(Engine::Scene scene);
    // The art of every outfit the store's tables hold (one entry per outfit and headwear row).
    static std::vector<Features::Personal::Client::WardrobeVisualEntry> OutfitArt();
    // The gold ring at the feet of a body that wears the tycoon's outfit.
    static std::shared_ptr<const Engine::ObjectTemplate> TycoonAura();
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
