/*
 * Folds the plan through the augmenters: `current` points at the latest version, first the
 * incoming plan and later the one held in `changed`. The incoming plan stays in place until the
 * return, since the digest works from its events throughout.
 */
#include "session/store_day/spine/plan_augmenter_chain.hpp"

#include <optional>
#include <utility>

#include "session/store_day/spine/plan_event_digest.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

IStoreDayFeatureWiring::Plan AugmentThroughChain(
    IStoreDayFeatureWiring::Plan plan, std::span<IStoreDayFeatureWiring* const> augmenters,
    const std::function<void(IStoreDayFeatureWiring&, const std::exception&)>& projectionFailed) {
    using Plan = IStoreDayFeatureWiring::Plan;
    PlanEventDigest events(plan);
    std::optional<Plan> changed;
    const Plan* current = &plan;
    for (auto* wiring : augmenters) {
        std::optional<Plan> next;
        if (!wiring->IsProjection()) {
            next = wiring->Augment(*current, events);
        } else {
            try {
                next = wiring->Augment(*current, events);
            } catch (const std::exception& error) {
                if (projectionFailed) {
                    projectionFailed(*wiring, error);
                }
                continue;
            }
        }
        // `next` is a separate object because Augment reads *current, which may live in `changed`;
        // writing there directly could destroy the plan being read.
        if (next) {
            changed = std::move(next);
            current = &*changed;
        }
    }
    return changed ? std::move(*changed) : std::move(plan);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
