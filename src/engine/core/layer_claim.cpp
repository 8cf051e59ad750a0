/*
 * Looks the name up before naming anything, so repeated claims of one name return the same layer.
 */
#include "engine/core/layer_claim.hpp"

#include <string>

namespace Quorvane::Pellowick::Engine {

int ClaimLayer(LayerNames& layers, std::string_view name) {
    if (const int layer = layers.NameToLayer(name); layer >= 0) {
        return layer;
    }
    // Stops above 0, so layer 0 is not handed out even when unnamed.
    for (int layer = LayerNames::Count - 1; layer > 0; --layer) {
        if (layers.LayerToName(layer).empty()) {
            layers.SetLayerName(layer, std::string(name));
            return layer;
        }
    }
    return -1;
}

}  // namespace Quorvane::Pellowick::Engine
