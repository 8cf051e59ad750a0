#pragma once

// The claw machine's prizes as players see them: a plush ball of crossed blocks with ears, a badge on its front and
// up to three studs on its crown, in the colours of its rarity (the claw's prize visual applies them as the stock
// says), and the confetti that bursts over the chute when a prize is won. Part of the store scene's claw machine.

#include <array>
#include <memory>

#include "engine/core/math.hpp"
#include "features/claw/ui/claw_prize_visuals.hpp"

namespace Quorvane::Pellowick::Engine {
class Material;
class ParticleSystem;
class SceneObject;
class Shader;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes {

// The body and trim colours of the four rarities: common pink, blue, gold and green.
struct Palette {
    std::array<std::shared_ptr<Engine::Material>, 4> Body;
    std::array<std::shared_ptr<Engine::Material>, 4> Trim;
};

Palette MakePalette(const std::shared_ptr<Engine::Shader>& shader);

// Draws a plush ball of `radius` round `object`'s origin (renderers only, no colliders) in the common colours and
// returns how it shows a rarity: the blocks as its body, the ears as ribbons, the badge as its mark and the studs
// as its tier details.
std::unique_ptr<Features::Lottery::Client::ClawPrizeVisual> DrawPlush(Engine::SceneObject& object,
                                                                       const Palette& palette, float radius);

// The confetti over the chute at `local` in the machine's frame: small paper boxes in four colours flung up and
// falling for 1.4 s, played by the machine's success feedback.
Engine::ParticleSystem& BuildConfetti(Engine::SceneObject& machine, Engine::Vec3 local);

}  // namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes
