#pragma once

// A feature's own object layer by name: the layer that already has the name, or else the highest unnamed layer,
// named so at first use (a project that names its layers at start-up keeps its choice).

#include <string_view>

#include "engine/core/layer_names.hpp"

namespace Quorvane::Pellowick::Engine {

// The layer of that name, naming the highest free one when none has it; -1 when every layer is named.
int ClaimLayer(LayerNames& layers, std::string_view name);

}  // namespace Quorvane::Pellowick::Engine
