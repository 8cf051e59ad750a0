/*
 * Keeps the names in an array indexed by layer, where an empty string means unnamed. SetLayerName
 * searches through NameToLayer before it stores, which keeps a name from being on two layers.
 */
#include "engine/core/layer_names.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

LayerNames::LayerNames() { _names[0] = "Default"; }

int LayerNames::NameToLayer(std::string_view name) const noexcept {
    // Without this check an empty name would match the first unnamed layer.
    if (name.empty()) {
        return -1;
    }
    for (int layer = 0; layer < Count; ++layer) {
        if (_names[static_cast<std::size_t>(layer)] == name) {
            return layer;
        }
    }
    return -1;
}

// The view points into the stored string, so renaming the layer can invalidate it.
std::string_view LayerNames::LayerToName(int layer) const noexcept {
    return layer >= 0 && layer < Count ? std::string_view(_names[static_cast<std::size_t>(layer)]) : std::string_view();
}

void LayerNames::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= Count) {
        throw Foundation::ArgumentOutOfRangeError("layer", layer, "A layer is 0 to 31.");
    }
    const int existing = NameToLayer(name);
    // Setting a layer's own name again is allowed. An empty name finds no layer, so many can be
    // unnamed.
    if (existing >= 0 && existing != layer) {
        throw Foundation::ArgumentError("name", "Another layer already has this name.");
    }
    _names[static_cast<std::size_t>(layer)] = std::move(name);
}

}  // namespace Quorvane::Pellowick::Engine
