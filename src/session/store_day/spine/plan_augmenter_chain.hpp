#pragma once

// The augmenter chain of one accepted plan (host): every wiring of the augmenter order in turn, each given the plan
// as the ones before it left it and the one PlanEventDigest of the pass, so each payload is decoded at most once
// for the whole chain. An augmenter that answers nothing leaves the plan as it came, uncopied: the plan is handed
// in, and comes back out as it went in when no augmenter changed it.

#include <exception>
#include <functional>
#include <span>

#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// The plan after every augmenter. A projection's failure (IsProjection and Augment raised) leaves the plan as the
// projection found it and goes to `projectionFailed`, which re-seeds and reports; any other augmenter's error
// propagates.
IStoreDayFeatureWiring::Plan AugmentThroughChain(
    IStoreDayFeatureWiring::Plan plan, std::span<IStoreDayFeatureWiring* const> augmenters,
    const std::function<void(IStoreDayFeatureWiring&, const std::exception&)>& projectionFailed);

}  // namespace Quorvane::Pellowick::Session::StoreDay
