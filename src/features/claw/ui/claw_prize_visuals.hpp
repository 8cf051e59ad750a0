#pragma once

// How a stocked prize shows its rarity (body and trim materials, rarity marks and tier details) and the
// confetti of a won prize.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Engine {
class Material;
class ParticleSystem;
class Renderer;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Lottery::Client {

class ClawPrizeVisual {
public:
    Engine::Renderer* Body = nullptr;
    std::vector<Engine::Renderer*> BodyParts;  // the rest of a body drawn in several parts: the body's material too
    std::vector<Engine::Renderer*> Ribbons;
    std::vector<Engine::Renderer*> Marks;
    std::array<std::shared_ptr<Engine::Material>, 4> BodyMaterials;
    std::array<std::shared_ptr<Engine::Material>, 4> TrimMaterials;
    std::vector<std::shared_ptr<Engine::Material>> SharedMarkMaterials;  // used when there are exactly four
    std::vector<Engine::SceneObject*> TierDetails;

    // 1 -> 2, 2 -> 3, 3 -> 1, any other -> 0.
    static int Rank(std::int32_t rarity) noexcept;
    // ArgumentOutOfRangeError ("rarity") outside 0..3.
    void ApplyRarity(std::int32_t rarity);
    bool HasSharedMarkMaterials() const noexcept { return SharedMarkMaterials.size() == 4; }
    std::optional<std::int32_t> Shown() const noexcept { return _shown; }

private:
    std::optional<std::int32_t> _shown;
};

// Plays the confetti once for each newly awarded result; a device that first sees an award does not.
class ClawSuccessFeedback {
public:
    // The confetti's particles, played from the start of their burst (none: only counted).
    Engine::ParticleSystem* Confetti = nullptr;

    // True when the confetti starts.
    bool Observe(const Shared::ClawState& state);
    // Forgets what was seen, and stops and clears the confetti.
    void ResetFeedback();
    int Played() const noexcept { return _played; }

private:
    std::optional<std::tuple<std::uint32_t, std::uint32_t, Shared::ClawResult>> _seen;
    int _played = 0;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
