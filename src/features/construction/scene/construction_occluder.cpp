/*
 * Switches a set of renderers off and on, with the optional saved flags serving both as undo data
 * and as the sign that hiding is in effect.
 */
#include "features/construction/scene/construction_occluder.hpp"

namespace Quorvane::Pellowick::Construction::Scene {

void ConstructionOccluder::SetRenderers(std::vector<Engine::Renderer*> renderers) {
    // Flags match renderers by index, so the old list is restored before it is replaced.
    SetConstructionMode(false);
    _renderers.assign(renderers.begin(), renderers.end());
}

void ConstructionOccluder::SetConstructionMode(bool active) {
    if (active) {
        if (_previous || _renderers.empty()) {
            return;
        }
        std::vector<bool> saved;
        for (const auto& renderer : _renderers) {
            // A vanished renderer still takes a slot, keeping later indices aligned.
            saved.push_back(renderer && renderer->Enabled());
            if (renderer) {
                renderer->SetEnabled(false);
            }
        }
        _previous = std::move(saved);
        return;
    }
    if (!_previous) {
        return;
    }
    for (std::size_t i = 0; i < _renderers.size() && i < _previous->size(); ++i) {
        if (Engine::Renderer* renderer = _renderers[i].Get()) {
            renderer->SetEnabled((*_previous)[i]);
        }
    }
    _previous.reset();
}

}  // namespace Quorvane::Pellowick::Construction::Scene
