/*
 * Turns the event and thief tables into checked lookups, refusing the whole set on the first bad
 * row. The constructor fills the event map before the thief map, because a thief row must refer to
 * an event already accepted. Lookups read those maps, and planning hands the finished rules to the
 * planner. The wave variant rebuilds rows from the maps, sends them through the same constructor
 * and then adds its wave settings, leaving the original rules as they were.
 */
#include "features/events/shared/random_event_rules.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/events/server/random_event_planner.hpp"

namespace Quorvane::Pellowick::Features::RandomEvents::Shared {
namespace {

constexpr std::int32_t DayMilliseconds = 86'400'000;

[[noreturn]] void Refuse(const char* message) { throw Foundation::ArgumentError(message, "rules"); }

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) { return low <= value && value <= high; }

// The window must start before it ends, and its end may equal 86400000 but not pass it. Only the
// thief kind is accepted, which is why the constructor can store each definition as a thief.
bool IsValidRow(const DataTables::RandomEventRuleData& row) {
    return !Foundation::Text::IsNullOrWhiteSpace(row.EventId) && Foundation::Text::IsValidUtf8(row.EventId) &&
           Foundation::Text::Utf16Length(row.EventId) <= 128 && row.Kind == DataTables::RandomEventKind::Thief &&
           InRange(row.ChanceBasisPoints, 0, RandomEventRules::ChanceScale) && row.StartMilliseconds >= 0 &&
           row.StartMilliseconds < row.EndMilliseconds && row.EndMilliseconds <= DayMilliseconds &&
           InRange(row.CooldownMilliseconds, 0, DayMilliseconds) && InRange(row.MaximumPerDay, 1, 96);
}

// Letters, digits, '-', '.', '_' (ASCII: ids are stable wire and save keys).
bool IsValidId(std::string_view id) {
    // An empty id would pass this loop, so the blank check in IsValidRow has to run first.
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The lower limit for the escape speed is the row's own walk speed, so a thief never flees more
// slowly than it walks.
bool IsValidThief(const DataTables::ThiefEventData& row) {
    return InRange(row.WalkSpeedMillimetersPerSecond, 100, 10000) &&
           InRange(row.EscapeSpeedMillimetersPerSecond, row.WalkSpeedMillimetersPerSecond, 10000) &&
           InRange(row.ObservationMilliseconds, 0, 60000) && InRange(row.TakeMilliseconds, 1, 60000) &&
           InRange(row.MaximumStolenUnits, 1, 32) && InRange(row.FirstArrivalDay, 1, 100000) &&
           InRange(row.DaysPerAdditionalUnit, 1, 100000) && InRange(row.StockPercent, 1, 100);
}

ThiefEventDefinition ToThief(const DataTables::ThiefEventData& row) {
    ThiefEventDefinition thief;
    thief.WalkSpeedMillimetersPerSecond = row.WalkSpeedMillimetersPerSecond;
    thief.EscapeSpeedMillimetersPerSecond = row.EscapeSpeedMillimetersPerSecond;
    thief.FirstArrivalDay = row.FirstArrivalDay;
    thief.ObservationMilliseconds = row.ObservationMilliseconds;
    thief.TakeMilliseconds = row.TakeMilliseconds;
    thief.MaximumStolenUnits = row.MaximumStolenUnits;
    thief.DaysPerAdditionalUnit = row.DaysPerAdditionalUnit;
    thief.StockPercent = row.StockPercent;
    return thief;
}

}  // namespace

RandomEventRules::RandomEventRules(const std::vector<DataTables::RandomEventRuleData>& events,
                                   const std::vector<DataTables::ThiefEventData>& thieves) {
    if (events.size() > MaximumRows || thieves.size() > MaximumRows) {
        Refuse("Invalid random event tables.");
    }
    std::int64_t enabledChance = 0;
    for (const auto& row : events) {
        // The duplicate test must come before the insert: emplace keeps the existing entry and
        // would drop the second row without an error.
        if (!IsValidRow(row) || _events.contains(row.EventId)) {
            Refuse("Invalid random event rule.");
        }
        if (!IsValidId(row.EventId)) {
            Refuse("Invalid random event ID.");
        }
        // Disabled events keep their chance but take no share of the total: enabled 7000 and 3000
        // pass beside a disabled 5000.
        if (row.Enabled) {
            enabledChance += row.ChanceBasisPoints;
        }
        _events.emplace(row.EventId, RandomEventDefinition{row.EventId, RandomEventKind::Thief, row.Enabled,
                                                           row.ChanceBasisPoints, row.StartMilliseconds,
                                                           row.EndMilliseconds, row.CooldownMilliseconds,
                                                           row.MaximumPerDay});
    }
    if (enabledChance > ChanceScale) {
        Refuse("Enabled arrival event probabilities must sum to at most 10000.");
    }
    for (const auto& row : thieves) {
        const auto event = _events.find(row.EventId);
        if (event == _events.end() || event->second.Kind != RandomEventKind::Thief ||
            _thieves.contains(row.EventId) || !IsValidThief(row)) {
            Refuse("Invalid thief event rule or event reference.");
        }
        _thieves.emplace(row.EventId, ToThief(row));
        // The raw row is kept beside the definition because WithThiefWave needs it to call this
        // constructor again.
        _thiefRows.emplace(row.EventId, row);
    }
    // Runs last, once the thief rows are stored. A disabled event needs its behaviour row too.
    for (const auto& [id, definition] : _events) {
        if (definition.Kind == RandomEventKind::Thief && !_thieves.contains(id)) {
            throw Foundation::ArgumentError("Thief event requires a behavior row: " + id, "rules");
        }
    }
}

std::vector<RandomEventDefinition> RandomEventRules::Definitions() const {
    std::vector<RandomEventDefinition> definitions;
    definitions.reserve(_events.size());
    for (const auto& entry : _events) {
        definitions.push_back(entry.second);
    }
    return definitions;
}

RandomEventDefinition RandomEventRules::Get(std::string_view eventId) const {
    const auto found = _events.find(eventId);
    if (found == _events.end()) {
        throw Foundation::InvalidOperationError("Unknown random event: " + std::string(eventId));
    }
    return found->second;
}

ThiefEventDefinition RandomEventRules::GetThief(std::string_view eventId) const {
    const auto found = _thieves.find(eventId);
    if (found == _thieves.end()) {
        throw Foundation::InvalidOperationError("Unknown thief event: " + std::string(eventId));
    }
    return found->second;
}

bool RandomEventRules::CanOccurOnDay(std::string_view eventId, std::int32_t businessDay) const {
    // Get comes first, so an unknown id throws here and is reported as an unknown event, not as an
    // unknown thief.
    if (Get(eventId).Kind != RandomEventKind::Thief) {
        return true;
    }
    return businessDay >= GetThief(eventId).FirstArrivalDay;
}

std::vector<std::string> RandomEventRules::Plan(std::uint64_t seed, const std::vector<std::int32_t>& opportunityTimes,
                                                std::int32_t businessDay,
                                                const std::vector<std::string>& committedEvents) const {
    return Server::RandomEventPlanner::Plan(*this, seed, opportunityTimes, businessDay, &committedEvents);
}

RandomEventRules RandomEventRules::WithThiefWave(std::int32_t maximum, std::int32_t start, std::int32_t end,
                                                 std::int32_t interval, const std::vector<std::int32_t>& waveSizes,
                                                 std::int32_t memberInterval) const {
    std::vector<DataTables::RandomEventRuleData> rows;
    for (const auto& [id, definition] : _events) {
        const bool thief = definition.Kind == RandomEventKind::Thief;
        // Thief events get the full chance of 10000 but keep their enabled flag, so two enabled
        // ones add up to 20000 and the constructor refuses them. The interval becomes the cooldown
        // and maximum the daily cap.
        rows.push_back({id, static_cast<DataTables::RandomEventKind>(definition.Kind), thief && definition.Enabled,
                        thief ? ChanceScale : 0, start, end, interval, maximum});
    }
    std::vector<DataTables::ThiefEventData> thieves;
    for (const auto& entry : _thiefRows) {
        thieves.push_back(entry.second);
    }
    // Construction comes before the wave checks, so a bad window or cap is reported as an invalid
    // rule, not as invalid waves.
    RandomEventRules rules(rows, thieves);
    // Without sizes the result has no wave settings, and memberInterval is neither checked nor
    // kept.
    if (waveSizes.empty()) {
        return rules;
    }
    std::int64_t total = 0;
    bool valid = waveSizes.size() <= 8 && interval > 0 && InRange(memberInterval, 0, 5000);
    for (const std::int32_t size : waveSizes) {
        // A wave's last member must arrive before the next wave is due: three members 5000 apart
        // span 10000, which an interval of 10000 refuses and 10001 accepts. The range test
        // short-circuits, so size - 1 is computed only for sizes 1 to 16.
        valid = valid && InRange(size, 1, 16) &&
                static_cast<std::int64_t>(memberInterval) * (size - 1) < static_cast<std::int64_t>(interval);
        total += size;
    }
    // The last member of the last wave must arrive strictly before end. Sizes 3 and 2 with
    // interval 60000, start 0 and member interval 5000 give 60000 + 0 + 5000 = 65000, so an end of
    // 70000 fits and 65000 does not.
    valid = valid && total == maximum &&
            static_cast<std::int64_t>(interval) * static_cast<std::int64_t>(waveSizes.size() - 1) + start +
                    static_cast<std::int64_t>(memberInterval) * (waveSizes.back() - 1) <
                end;
    if (!valid) {
        Refuse("Invalid thief waves.");
    }
    rules._waveSizes = waveSizes;
    rules._memberInterval = memberInterval;
    return rules;
}

}  // namespace Quorvane::Pellowick::Features::RandomEvents::Shared
