/*
 * Turns the replica's total experience into progress within the current level by subtracting that
 * level's threshold, and passes the replica's changes on as its own event.
 */
#include "features/progression/ui/license_progression_source.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

LicenseProgressionSource::LicenseProgressionSource(std::shared_ptr<LicenseReplica> replica)
    : _replica(std::move(replica)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    // The handler holds this, so the subscription is declared last and is destroyed before the
    // event it raises.
    _subscription = _replica->Changed().Subscribe([this] { _changed.Raise(); });
}

std::int64_t LicenseProgressionSource::LevelThreshold() const {
    const auto* rules = _replica->Rules();
    if (rules == nullptr) {
        return 0;
    }
    const auto& curve = rules->Progression();
    // The clamp keeps the curve within its levels: a mirrored level of 0 is looked up as 1.
    return curve.RequiredExperience(std::clamp(_replica->Level(), 1, curve.MaximumLevel()));
}

std::int64_t LicenseProgressionSource::LevelExperience() const {
    // Experience below the threshold shows as 0, never as a negative amount.
    return std::max<std::int64_t>(0, _replica->Experience() - LevelThreshold());
}

std::int64_t LicenseProgressionSource::LevelExperienceRequired() const {
    const auto next = _replica->NextLevelExperience();
    return next > 0 ? next - LevelThreshold() : 0;
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
