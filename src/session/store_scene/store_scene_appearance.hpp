#pragma once

// The storefront "[Storefront]" over the entrance, facing the street: our flat-shaded fascia board in the store's
// accent colour with a trim strip, the store's name on a world-space sign in front of it, and the
// StoreAppearanceView the store's social wiring paints (the fascia and trim are its accent surfaces, the sign its
// name). Nothing of it is solid; it hangs above the door, out of every walker's way.

#include <memory>

#include "engine/core/scene.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/scene/store_appearance_view.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneAppearance {
    // The fascia's centre just outside the front wall's street face (z -10.4), above the entrance.
    static constexpr Engine::Vec3 Position{0.25F, 3.5F, -10.46F};
    static constexpr Engine::Vec3 FasciaSize{6.4F, 0.9F, 0.08F};
    // The sign: a card of 1200 x 150 canvas units drawn 0.5 cm a unit, just in front of the fascia.
    static constexpr Engine::Vec2 SignSize{1200.0F, 150.0F};
    static constexpr float SignScale = 0.005F;
    static constexpr float SignFontSize = 96.0F;
    // The card's plane stands this far in front of the root (street side), clear of the board's face.
    static constexpr float SignOffsetZ = -FasciaSize.z * 0.5F - 0.02F;

    Engine::SceneObject* Root = nullptr;
    Features::StoreManagement::Client::StoreAppearanceView* View = nullptr;
    Engine::TextLabel* Sign = nullptr;
    // The accent material the fascia shows (its authored colour is what the "green" palette shows).
    std::shared_ptr<Engine::Material> Accent;

    static StoreSceneAppearance Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
