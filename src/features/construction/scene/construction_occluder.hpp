#pragma once

// A marker on scene objects that would hide the store from the overhead camera (roofs, ceilings, upper walls):
// while construction mode is on its renderers are switched off, afterwards each gets back the flag it had.

#include <optional>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

class ConstructionOccluder final : public Engine::Component {
public:
    void SetRenderers(std::vector<Engine::Renderer*> renderers);
    // On: saves every renderer's flag once and hides them (a second activation changes nothing). Off: restores
    // the saved flags.
    void SetConstructionMode(bool active);
    bool Hiding() const noexcept { return _previous.has_value(); }

protected:
    void OnDisable() override { SetConstructionMode(false); }

private:
    std::vector<Engine::ObjectRef<Engine::Renderer>> _renderers;
    std::optional<std::vector<bool>> _previous;
};

}  // namespace Quorvane::Pellowick::Construction::Scene
