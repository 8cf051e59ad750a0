#pragma once

// The store's seasonal (Halloween) dressing and its day light's parts: the customers' seasonal profile (our pumpkin
// head, the translucent ghost material, GhostMaterial(), and the themed lines a pumpkin-headed customer says; the
// street's passers-by wear the same), the speech bubbles' template, the street lights along the pavement,
// the pumpkins and lanterns that grow on the pavement while the event runs (StoreDaySeasonalDecor) and the store's
// indoor bounds. StoreSceneLightingParts (on "[StoreLighting]") holds what the window's day lighting takes.

#include <memory>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/render_settings.hpp"
#include "features/customers/scene/customer_scene_ports.hpp"
#include "features/events/client/seasonal_atmosphere_profile.hpp"
#include "features/store_day/lighting/store_day_seasonal_decor.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

// What the store scene gives the day lighting: set by StoreSceneSeasonal::Build.
class StoreSceneLightingParts final : public Engine::Component {
public:
    // The street lights, faded in from 17:00.
    std::vector<Engine::ObjectRef<Engine::PointLight>> StreetLights;
    // The seasonal street decorations.
    Engine::ObjectRef<Features::StoreDay::Client::StoreDaySeasonalDecor> Decor;
    // The base room's interior (centre and half extents), for the indoor shaders.
    Engine::Bounds IndoorBounds;
};

struct StoreSceneSeasonal {
    static constexpr float LampZ = -11.2F;
    static constexpr float LampHeight = 3.2F;
    static constexpr float LampXs[3] = {-8.0F, 0.0F, 8.0F};

    // The themed lines: per feedback reason, when hit again and when getting up.
    static std::shared_ptr<const Features::SeasonalEvents::Client::SeasonalAtmosphereProfile> Lines();
    // The ghosts' look: a pale blue, mostly see-through tint of the figure's own colours with a glowing rim (the
    // desktop renderer's "Pellowick/Ghost", drawn in its translucent pass).
    static constexpr float GhostOpacity = 0.45F;
    static std::shared_ptr<Engine::Material> GhostMaterial();
    // The customers' profile over Lines().
    static std::shared_ptr<const Features::Customers::Client::CustomerSeasonalProfile> CustomerProfile();
    // The lamps, the decor and the lighting parts on a new "[StoreLighting]" object.
    static StoreSceneLightingParts& Build(Engine::Scene scene);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
