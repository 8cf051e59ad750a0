#pragma once

// Sources the running room does not compose yet, for the HUD's tests.

#include <cstdint>

#include "core/foundation/event.hpp"
#include "features/store_day/hud/feed/store_hud_sources.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The store's level and experience as a licence replica would give them.
class FakeStoreProgression final : public Features::Store::Client::IStoreProgressionSource {
public:
    FakeStoreProgression(std::int32_t level, std::int64_t experience, std::int64_t required)
        : _level(level), _experience(experience), _required(required) {}

    std::int32_t StoreLevel() const override { return _level; }
    std::int64_t LevelExperience() const override { return _experience; }
    std::int64_t LevelExperienceRequired() const override { return _required; }
    Foundation::Event<>& ProgressionChanged() override { return _changed; }

private:
    std::int32_t _level;
    std::int64_t _experience;
    std::int64_t _required;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Apps::Game
