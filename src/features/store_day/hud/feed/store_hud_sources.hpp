#pragma once

// What the store HUD feed reads besides the store-day client: the store's two
// balances and the store's level and experience. The economy replica and the
// store progression serve them through small adapters; tests use fakes.

#include <cstdint>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Store::Client {

class IStoreHudMoneySource {
public:
    virtual ~IStoreHudMoneySource() = default;
    // In cents.
    virtual std::int64_t PrimaryBalance() const = 0;
    virtual std::int64_t SecondaryBalance() const = 0;
    // After any change of either balance.
    virtual Foundation::Event<>& BalancesChanged() = 0;
};

// The store's progression: its level and the experience within that level.
class IStoreProgressionSource {
public:
    virtual ~IStoreProgressionSource() = default;
    virtual std::int32_t StoreLevel() const = 0;
    virtual std::int64_t LevelExperience() const = 0;
    // The experience the level needs; 0 or less: no next level.
    virtual std::int64_t LevelExperienceRequired() const = 0;
    virtual Foundation::Event<>& ProgressionChanged() = 0;
};

}  // namespace Quorvane::Pellowick::Features::Store::Client
