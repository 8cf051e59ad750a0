#pragma once

// Rules between fields that the loader does not check but that the features
// divide or index by: ranges whose minimum must not pass their maximum, and
// lists whose lengths must agree. The catalogs of this area (JsonTableAsset,
// TableSetCatalog, StoreBalanceCatalog) refuse rows that break them.

#include "content/data_tables/rows/employee_rows.hpp"
#include "content/data_tables/rows/event_rows.hpp"
#include "content/data_tables/rows/progression_rows.hpp"
#include "content/data_tables/rows/service_rows.hpp"
#include "content/data_tables/rows/store_balance_rows.hpp"
#include "core/foundation/errors.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::DataTables {

struct TableRuleViolation {
    std::string Path;     // e.g. "cleaning.rows[0]"
    std::string Problem;  // e.g. "maximum delay below minimum delay"

    std::string Message() const { return Path + ": " + Problem; }
    friend bool operator==(const TableRuleViolation&, const TableRuleViolation&) = default;
};

// The first broken rule of a table's rows, or none. `tableId` starts the paths.
std::optional<TableRuleViolation> FindRuleViolation(std::span<const StoreBalanceData> rows, std::string_view tableId);
std::optional<TableRuleViolation> FindRuleViolation(std::span<const CleaningRuleData> rows, std::string_view tableId);
std::optional<TableRuleViolation> FindRuleViolation(std::span<const RandomEventRuleData> rows,
                                                    std::string_view tableId);
std::optional<TableRuleViolation> FindRuleViolation(std::span<const StoreProgressionData> rows,
                                                    std::string_view tableId);
std::optional<TableRuleViolation> FindRuleViolation(std::span<const EmployeeRuleData> rows, std::string_view tableId);

// Raises InvalidDataError with the violation's message; rows of a type without rules always pass.
template <class T>
void EnsureTableConsistency(const std::vector<T>& rows, std::string_view tableId) {
    if constexpr (requires { FindRuleViolation(std::span<const T>(rows), tableId); }) {
        if (const auto violation = FindRuleViolation(std::span<const T>(rows), tableId)) {
            throw Foundation::InvalidDataError(violation->Message());
        }
    }
}

}  // namespace Quorvane::Pellowick::DataTables
