/*
 * Turns a few numbers into event rows, thief rows and the RandomEventRules built from them;
 * ErrorOf captures what a throwing action says. OneThief gives a ready pair of rows, which can be
 * edited before Build.
 */
#pragma once

// Balance rows for tests of the random-event rules and planner.

#include <functional>
#include <string>
#include <vector>

#include "content/data_tables/rows/event_rows.hpp"
#include "features/events/shared/random_event_rules.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Testing {

inline DataTables::RandomEventRuleData EventRow(std::string id, std::int32_t chance = 300, std::int32_t start = 0,
                                                std::int32_t end = 86'400'000, std::int32_t cooldown = 0,
                                                std::int32_t maximum = 96, bool enabled = true) {
    // The values follow the row's field order; every event made here is a Thief.
    return {std::move(id), DataTables::RandomEventKind::Thief, enabled, chance, start, end, cooldown, maximum};
}

inline DataTables::ThiefEventData ThiefRow(std::string id, std::int32_t firstDay = 1) {
    return {std::move(id), 1100, 3200, 4000, 2500, 6, firstDay, 5, 20};
}

struct Rows {
    std::vector<DataTables::RandomEventRuleData> Events;
    std::vector<DataTables::ThiefEventData> Thieves;

    // Each call makes new rules from the current rows, so change the lists first.
    Shared::RandomEventRules Build() const { return Shared::RandomEventRules(Events, Thieves); }
};

// "event.thief" as a lone event with the given chance, window, cooldown and cap.
inline Rows OneThief(std::int32_t chance = 300, std::int32_t start = 0, std::int32_t end = 86'400'000,
                     std::int32_t cooldown = 0, std::int32_t maximum = 96, std::int32_t firstDay = 1) {
    // Both rows get the same id.
    return {{EventRow("event.thief", chance, start, end, cooldown, maximum)}, {ThiefRow("event.thief", firstDay)}};
}

inline std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
        // Empty means nothing was thrown; only exceptions derived from std::exception are caught,
        // others pass through.
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace Quorvane::Pellowick::Features::RandomEvents::Testing
