#pragma once

// Our art for the guard dog: a box-built dog (body, head with ears and snout, four legs, tail) with an animator
// whose states "Idle", "Walk", "Run", "Beg", "Pet", "Bark" and "Attack" play short looping clips, hearts over
// its head while petted, and the StoreDogView wired to its parts.

#include <memory>

#include "engine/core/object_template.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

struct StoreDogArt {
    static constexpr Engine::Vec4 Fur{0.55f, 0.36f, 0.2f, 1.0f};

    static std::shared_ptr<const Engine::ObjectTemplate> CreateTemplate(const std::shared_ptr<Engine::Shader>& shader);
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
