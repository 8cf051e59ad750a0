#pragma once

// The store HUD's progression as the licence replica mirrors it: the level, the experience within it and what the
// next level needs.

#include <memory>

#include "features/progression/client/license_replica.hpp"
#include "features/store_day/hud/feed/store_hud_sources.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {

class LicenseProgressionSource final : public Store::Client::IStoreProgressionSource {
public:
    // ArgumentNullError "replica".
    explicit LicenseProgressionSource(std::shared_ptr<LicenseReplica> replica);

    std::int32_t StoreLevel() const override { return _replica->Level(); }
    // The experience above the current level's threshold.
    std::int64_t LevelExperience() const override;
    // From the current level's threshold to the next one; 0 at the top level or without rules.
    std::int64_t LevelExperienceRequired() const override;
    // Raised whenever the replica changes.
    Foundation::Event<>& ProgressionChanged() override { return _changed; }

private:
    std::int64_t LevelThreshold() const;

    std::shared_ptr<LicenseReplica> _replica;
    Foundation::Event<> _changed;
    Foundation::Subscription _subscription;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
