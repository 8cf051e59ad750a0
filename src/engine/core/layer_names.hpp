#pragma once

// One engine's names of the 32 object layers. Layer 0 is "Default"; the game
// names its own layers at start-up. Names are matched ordinally.

#include <array>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Engine {

class LayerNames {
public:
    static constexpr int Count = 32;

    LayerNames();

    // The layer of that name, or -1 when no layer has it (and for an empty name).
    int NameToLayer(std::string_view name) const noexcept;
    // The layer's name, empty when unnamed or outside 0..31.
    std::string_view LayerToName(int layer) const noexcept;
    // Raises ArgumentOutOfRangeError ("layer") outside 0..31 and ArgumentError
    // ("name") for a name another layer already has. An empty name unnames it.
    void SetLayerName(int layer, std::string name);

private:
    std::array<std::string, Count> _names;
};

}  // namespace Quorvane::Pellowick::Engine
