#pragma once

// The seasonal street decorations of the store scene. While a seasonal event
// runs (a run id is set, the component is active and enabled, and its profile
// enables the event) the next render hides the ordinary street dressing, shows
// the decorations, grows them from almost nothing one after another and starts
// the street mist. A reset (no event, another run id, disable or destroy) puts
// back every saved scale and enabled flag and stops the mist. Missing entries are
// skipped. Animations run on unscaled time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/store_day/lighting/seasonal_atmosphere_profile.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class StoreDaySeasonalDecor final : public Engine::Component {
public:
    // Scene settings.
    void SetDecorations(std::vector<Engine::ObjectRef<Engine::SceneObject>> decorations) {
        _decorations = std::move(decorations);
    }
    void SetProfile(std::shared_ptr<const SeasonalAtmosphereProfile> profile) { _profile = std::move(profile); }
    const std::shared_ptr<const SeasonalAtmosphereProfile>& Profile() const noexcept { return _profile; }
    void SetStreetMist(Engine::ParticleSystem* mist) noexcept { _streetMist = mist; }
    void SetOrdinaryVisuals(std::vector<Engine::ObjectRef<Engine::Renderer>> visuals) {
        _ordinaryVisuals = std::move(visuals);
    }

    // A run id other than the stored one, or an empty one, resets the
    // presentation; the id is then kept. The street hour is not used.
    void SetEvent(std::string_view runId, float streetHour);
    const std::string& RunId() const noexcept { return _runId; }
    bool EventActive() const noexcept;
    // The profile's aurora strength; 0 without a profile.
    float AuroraStrength() const noexcept { return _profile ? _profile->AuroraStrength : 0.0f; }
    // Called by the lighting on every render; the hour is not used.
    void Render(float hour);
    void ResetPresentation();

    // Whether the decorations are shown (scales saved for every one of them).
    bool IsPresented() const noexcept { return _savedScales.has_value(); }
    const Engine::Sequence& Growth() const noexcept { return _growth; }

protected:
    void OnDisable() override { ResetPresentation(); }
    void OnDestroy() override { ResetPresentation(); }

private:
    void StartGrowth();
    void KillGrowth();

    std::vector<Engine::ObjectRef<Engine::SceneObject>> _decorations;
    std::shared_ptr<const SeasonalAtmosphereProfile> _profile;
    Engine::ObjectRef<Engine::ParticleSystem> _streetMist;
    std::vector<Engine::ObjectRef<Engine::Renderer>> _ordinaryVisuals;

    // By list index; nullopt for an entry that was missing when saved.
    std::optional<std::vector<std::optional<Engine::Vec3>>> _savedScales;
    std::optional<std::vector<std::optional<bool>>> _savedVisualFlags;
    std::string _runId;
    Engine::Sequence _growth;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
