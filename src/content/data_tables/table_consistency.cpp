/*
 * Checks loaded rows for fields that contradict each other and reports the first contradiction as
 * a path and a problem text. Each FindRuleViolation overload walks its rows in order and returns
 * at once on a failure, so later faults stay unreported until the first is corrected. Helpers for
 * the store's nested records return the same optional, which the store overload passes on
 * unchanged. An empty span has nothing to break and gives nullopt.
 */
#include "content/data_tables/table_consistency.hpp"

#include "content/data_tables/table_json.hpp"

#include <cstdint>

namespace Quorvane::Pellowick::DataTables {
namespace {

// Returns the optional itself, so a check can report and leave in a single return statement.
std::optional<TableRuleViolation> Violation(std::string path, std::string problem) {
    return TableRuleViolation{std::move(path), std::move(problem)};
}

// Builds the path of a list element: "store.rows[0]", "SpecialEvents" and 1 give
// "store.rows[0].SpecialEvents[1]". Indexes count from 0.
std::string Index(std::string path, std::string_view member, std::size_t index) {
    return path + "." + std::string(member) + "[" + std::to_string(index) + "]";
}

// Expects a path that already ends in ".Curbside", since its problems are reported for the record
// as a whole.
std::optional<TableRuleViolation> CheckCurbside(const CurbsideRuleData& curbside, const std::string& path) {
    // Equality fails here, unlike in the limits below: an arrival exactly at the cutoff would
    // leave no time before it, whereas a base wait equal to the maximum is allowed.
    if (curbside.FirstArrivalMilliseconds >= curbside.SpawnCutoffMilliseconds) {
        return Violation(path, "first arrival must come before the spawn cutoff");
    }
    if (curbside.BaseWaitMilliseconds > curbside.MaximumWaitMilliseconds) {
        return Violation(path, "base wait above maximum wait");
    }
    if (curbside.FirstDayMaximumOrders > curbside.DailyMaximumOrders) {
        return Violation(path, "first-day orders above daily orders");
    }
    if (curbside.FirstOrderMaximumKinds > curbside.MaximumKinds) {
        return Violation(path, "first-order kinds above order kinds");
    }
    if (curbside.FirstOrderMaximumUnits > curbside.MaximumUnits) {
        return Violation(path, "first-order units above order units");
    }
    return std::nullopt;
}

// All three amounts are measured against the same maximum and may equal it. The initial stock
// comes first, so it is the one named when a low maximum breaks several rules.
std::optional<TableRuleViolation> CheckClaw(const ClawRuleData& claw, const std::string& path) {
    if (claw.InitialStock > claw.MaximumStock) {
        return Violation(path, "initial stock above maximum stock");
    }
    if (claw.DailyRestock > claw.MaximumStock) {
        return Violation(path, "daily restock above maximum stock");
    }
    if (claw.DailyRotation > claw.MaximumStock) {
        return Violation(path, "daily rotation above maximum stock");
    }
    return std::nullopt;
}

// Takes the bare row path, because Index adds the "SpecialEvents" part for each event.
std::optional<TableRuleViolation> CheckSpecialEvents(const std::vector<SpecialEventRuleData>& events,
                                                     const std::string& path) {
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string eventPath = Index(path, "SpecialEvents", i);
        for (std::size_t j = 0; j < events[i].Effects.size(); ++j) {
            const auto& business = events[i].Effects[j].Business;
            // Effects without a business part have no thief values to compare.
            if (!business) {
                continue;
            }
            const std::string businessPath = Index(eventPath, "Effects", j) + ".Business";
            // With a maximum of 0 no window is needed, so its times are not compared.
            if (business->ThiefMaximum > 0 && business->ThiefStartMilliseconds >= business->ThiefEndMilliseconds) {
                return Violation(businessPath, "thief window must end after it starts");
            }
            // An absent or empty wave list passes. Otherwise the sum must match exactly: waves of
            // 2 and 3 need a maximum of 5, and this also holds when the maximum is 0.
            if (business->ThiefWaveSizes && !business->ThiefWaveSizes->empty()) {
                // Summing in 64 bits keeps several large 32-bit sizes from overflowing, which is
                // undefined for signed integers.
                std::int64_t total = 0;
                for (const std::int32_t size : *business->ThiefWaveSizes) {
                    total += size;
                }
                if (total != business->ThiefMaximum) {
                    return Violation(businessPath, "thief waves must add up to the thief maximum");
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<TableRuleViolation> FindRuleViolation(std::span<const StoreBalanceData> rows, std::string_view tableId) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StoreBalanceData& row = rows[i];
        const std::string path = TableJson::RowPath(tableId, i);
        if (row.SpecialEventSchedule.MinimumQuietDays > row.SpecialEventSchedule.MaximumQuietDays) {
            return Violation(path + ".SpecialEventSchedule", "maximum quiet days below minimum quiet days");
        }
        // The declaration in the condition tests the optional, so only a found violation ends the
        // search here.
        if (auto violation = CheckCurbside(row.Curbside, path + ".Curbside")) {
            return violation;
        }
        if (auto violation = CheckClaw(row.Claw, path + ".Claw")) {
            return violation;
        }
        if (auto violation = CheckSpecialEvents(row.SpecialEvents, path)) {
            return violation;
        }
        const auto& droneLevels = row.AdCoupons.DroneLevels;
        for (std::size_t k = 0; k < droneLevels.size(); ++k) {
            // Ties each level to its position: index 0 must hold 1 and index 1 must hold 2, so
            // gaps, repeats and unsorted lists all fail. An empty list passes.
            if (droneLevels[k].Level != static_cast<std::int32_t>(k + 1)) {
                return Violation(Index(path + ".AdCoupons", "DroneLevels", k), "drone levels must count up from 1");
            }
        }
    }
    return std::nullopt;
}

std::optional<TableRuleViolation> FindRuleViolation(std::span<const CleaningRuleData> rows, std::string_view tableId) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Equal delays pass and describe a fixed delay.
        if (rows[i].MinimumDelayMilliseconds > rows[i].MaximumDelayMilliseconds) {
            return Violation(TableJson::RowPath(tableId, i), "maximum delay below minimum delay");
        }
    }
    return std::nullopt;
}

std::optional<TableRuleViolation> FindRuleViolation(std::span<const RandomEventRuleData> rows,
                                                    std::string_view tableId) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A window of zero length is refused too, as start and end may not be equal.
        if (rows[i].StartMilliseconds >= rows[i].EndMilliseconds) {
            return Violation(TableJson::RowPath(tableId, i), "event window must end after it starts");
        }
    }
    return std::nullopt;
}

std::optional<TableRuleViolation> FindRuleViolation(std::span<const StoreProgressionData> rows,
                                                    std::string_view tableId) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StoreProgressionData& row = rows[i];
        const std::string path = TableJson::RowPath(tableId, i);
        // An empty list means there is no previous curve and passes. Otherwise the counts must
        // match: 10 levels with 9 thresholds fail.
        if (!row.PreviousCurveThresholds.empty() && row.PreviousCurveThresholds.size() != row.Levels.size()) {
            return Violation(path + ".PreviousCurveThresholds", "one previous threshold per level required");
        }
        for (std::size_t k = 0; k < row.MigrationCurves.size(); ++k) {
            // Thresholds and target levels pair up by index, so a surplus on either side fails;
            // two empty lists pass.
            if (row.MigrationCurves[k].Thresholds.size() != row.MigrationCurves[k].TargetLevels.size()) {
                return Violation(Index(path, "MigrationCurves", k), "thresholds and target levels differ in count");
            }
        }
    }
    return std::nullopt;
}

std::optional<TableRuleViolation> FindRuleViolation(std::span<const EmployeeRuleData> rows, std::string_view tableId) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EmployeeRuleData& row = rows[i];
        const std::string path = TableJson::RowPath(tableId, i);
        // The first employee needs no entry, so a maximum of 4 asks for at least 3 levels, and
        // extra ones are accepted. The cast keeps the comparison signed: a maximum of 0 gives -1,
        // which as an unsigned number would be huge and fail an empty list.
        if (static_cast<std::int64_t>(row.AdditionalHireLevels.size()) < row.MaximumCount - 1) {
            return Violation(path + ".AdditionalHireLevels", "one level per additional hiring slot required");
        }
        for (std::size_t k = 0; k < row.TrainingLevels.size(); ++k) {
            // The path names the element by its index, so a wrong third level is reported as
            // "TrainingLevels[2]".
            if (row.TrainingLevels[k].Level != static_cast<std::int32_t>(k + 1)) {
                return Violation(Index(path, "TrainingLevels", k), "training levels must count up from 1");
            }
        }
    }
    return std::nullopt;
}

}  // namespace Quorvane::Pellowick::DataTables
