#pragma once

// The claw machine's prizes as players see them: a plush ball of crossed blocks with ears, a badge on its front and
// up to three studs on its crown, in the colours of its rarity (the claw's prize visual applies them as the stock
// says), and the confetti that bursts over the chute when a prize is won; the decorative pile of lighter plush
// bodies dropped into the glass box, and the scratch ticket on its stand beside the machine. Part of the store
// scene's claw machine.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "features/claw/ui/claw_prize_pile.hpp"
#include "features/claw/ui/claw_prize_visuals.hpp"
#include "features/claw/ui/scratch_ticket_art.hpp"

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

// The decorative pile's frame under `machine` (its spawn volume just over the pile floor, the chute corner free)
// with one plush variant per rarity: two crossed blocks round a ball collider, cheap to draw and soon asleep.
std::unique_ptr<Features::Lottery::Client::ClawPrizePile> BuildDecorPile(Engine::SceneObject& machine,
                                                                         const Palette& palette);
// The decorative pile's prize list for `seed`: DecorCount variant indices drawn from it, the same on every device.
inline constexpr std::size_t DecorCount = 8;
std::vector<std::int32_t> DecorVariants(std::uint32_t seed, std::size_t variants);

// A scratch ticket on a stand beside `machine`'s glass (machine-local -x), facing the front: nine symbol squares,
// three prize rows with their labels and win marks on a world canvas, and the silver foil band; dressed with its
// art (the first row marked a win, the foil whole).
Features::Lottery::Client::ScratchTicketArt BuildScratchTicket(Engine::SceneObject& machine);

}  // namespace Quorvane::Pellowick::Session::StoreScene::ClawPrizes
