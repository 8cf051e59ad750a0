#pragma once

// One piece of labour: a player's for the career, an employee's for its growth. The features that do the
// work fill these; the career and employee-growth features turn them into events through the signal hooks
// the store-day session binds.

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Features::Labor {

enum class CareerActionKind : std::int32_t {
    Restock = 1,
    Scan = 2,
    Checkout = 3,
    Clean = 4,
    OrderPack = 5,
    OrderDelivery = 6,
    CatchThief = 7,
    Flyer = 8,
    Performance = 9,
};

enum class EmployeeWorkKind : std::int32_t {
    Scan = 1,
    Checkout = 2,
    Restock = 3,
    Clean = 4,
    OrderPack = 5,
    OrderDelivery = 6,
    CatchThief = 7,
};

struct CareerLaborRecord {
    std::string ActorPlayerId;
    std::optional<std::string> OutfitId;
    std::string SourceId;
    std::int32_t BusinessDay = 0;
    CareerActionKind Kind{};
    std::int32_t Units = 0;
    bool Natural = true;

    friend bool operator==(const CareerLaborRecord&, const CareerLaborRecord&) = default;
};

struct EmployeeLaborRecord {
    std::string EmployeeId;
    std::string SourceId;
    EmployeeWorkKind Kind{};
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = true;

    friend bool operator==(const EmployeeLaborRecord&, const EmployeeLaborRecord&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Labor
