/*
 * Turns a prize's rarity into materials, marks and details, and a machine's awarded result into
 * confetti. Both classes remember what they last handled, the rarity shown or the result seen, so
 * that the same state arriving again does not repaint a body needlessly or replay the burst.
 */
#include "features/claw/ui/claw_prize_visuals.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/particles/particle_system.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

int ClawPrizeVisual::Rank(std::int32_t rarity) noexcept {
    switch (rarity) {
        case 1: return 2;
        case 2: return 3;
        case 3: return 1;
        default: return 0;
    }
}

void ClawPrizeVisual::ApplyRarity(std::int32_t rarity) {
    if (rarity < 0 || rarity > 3) {
        throw Foundation::ArgumentOutOfRangeError("rarity", rarity, "A claw prize rarity lies in 0..3.");
    }
    const auto index = static_cast<std::size_t>(rarity);
    // Comparing the material as well means that a body whose material was swapped elsewhere is
    // painted again. Without a body this shortcut is not taken.
    if (_shown == rarity && Body != nullptr && !Body->SharedMaterials().empty() &&
        Body->SharedMaterials().front() == BodyMaterials[index]) {
        return;
    }
    _shown = rarity;
    if (Body != nullptr && BodyMaterials[index]) {
        Body->SetSharedMaterial(BodyMaterials[index]);
    }
    for (auto* part : BodyParts) {
        if (BodyMaterials[index]) {
            part->SetSharedMaterial(BodyMaterials[index]);
        }
    }
    for (auto* ribbon : Ribbons) {
        if (TrimMaterials[index]) {
            ribbon->SetSharedMaterial(TrimMaterials[index]);
        }
    }
    const int rank = Rank(rarity);
    for (std::size_t i = 0; i < Marks.size(); ++i) {
        const auto& shared = HasSharedMarkMaterials() ? SharedMarkMaterials[index] : nullptr;
        const auto& material = shared ? shared : TrimMaterials[index];
        if (material) {
            Marks[i]->SetSharedMaterial(material);
        }
        // Marks repeat in groups of four: rank 1 lights marks 0 and 1, and also 4 and 5 if there
        // are that many.
        Marks[i]->Object().SetActive(rank >= static_cast<int>(i % 4));
    }
    for (std::size_t i = 0; i < TierDetails.size(); ++i) {
        TierDetails[i]->SetActive(static_cast<int>(i) < rank);
    }
}

bool ClawSuccessFeedback::Observe(const Shared::ClawState& state) {
    const auto seen = std::make_tuple(state.Lease, state.Cycle, state.Result);
    const bool play = state.Phase == Shared::ClawPhase::Result && state.Result == Shared::ClawResult::Awarded &&
                      _seen.has_value() && *_seen != seen;
    // Recorded even when nothing plays, so an award that was the first thing seen stays silent
    // when it is repeated.
    _seen = seen;
    if (play) {
        ++_played;
        if (Confetti != nullptr) {
            Confetti->Play();
        }
    }
    return play;
}

void ClawSuccessFeedback::ResetFeedback() {
    _seen.reset();
    if (Confetti != nullptr) {
        Confetti->Stop(true, true);
    }
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
