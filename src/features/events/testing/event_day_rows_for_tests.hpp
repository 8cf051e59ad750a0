/*
 * Builds one-effect event rules and a schedule from a few numbers, and plays a store day whose
 * state is read from public fields on every call, so a test can open the store or change the day
 * between calls.
 */
#pragma once

// Special event rows and a scripted store day for the special event tests.

#include <string>
#include <vector>

#include "features/events/server/event_day_authority.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Testing {

// A rule whose one business effect tips (+1), litters (−1) or neither.
inline Shared::SpecialEventRuleData EventRow(const std::string& id, std::int32_t weight, std::int32_t tip,
                                             std::int32_t litter = 0) {
    Shared::SpecialEventRuleData rule;
    rule.EventId = id;
    rule.Enabled = true;
    rule.Weight = weight;
    // For id rain the name becomes rain-name and the effect rain.business.
    rule.DisplayName = id + "-name";
    DataTables::SpecialEventEffectData effect;
    effect.EffectId = id + ".business";
    effect.Kind = std::string(Shared::SpecialEventWire::BusinessKind);
    // Created first, since the two percentages are written through it.
    effect.Business = Shared::SpecialEventBusinessData{};
    effect.Business->TipPercent = tip;
    effect.Business->LitterChancePercent = litter;
    rule.Effects.push_back(effect);
    return rule;
}

inline Shared::SpecialEventScheduleData ScheduleRow(std::int32_t firstDay, std::int32_t quiet) {
    // quiet fills both middle fields, so the two are equal in every row made here.
    return {firstDay, quiet, quiet, 50};
}

class ScriptedEventDay final : public Server::ISpecialEventWorld {
public:
    bool open = false;
    bool finished = true;
    std::int32_t day = 1;
    std::string controller = "host";

    bool IsOpen() const override { return open; }
    bool IsDayFinished() const override { return finished; }
    std::int32_t Day() const override { return day; }
    bool CanControl(std::string_view player) const override { return player == controller; }
};

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Testing
