#pragma once

// The labour a stocking move is worth, handed to the career and employee
// growth hooks, which turn it into a domain event of their own feature.

#include <cstdint>
#include <string>

namespace Quorvane::Pellowick::Features::Inventory::Server {

enum class CareerActionKind : std::int32_t {
    Restock = 1,
};

enum class EmployeeWorkKind : std::int32_t {
    Restock = 3,
};

// A player's labour.
struct CareerLaborRecord {
    std::string ActorPlayerId;
    std::string OutfitId;
    std::string SourceId;
    CareerActionKind Kind = CareerActionKind::Restock;
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = true;

    friend bool operator==(const CareerLaborRecord&, const CareerLaborRecord&) = default;
};

// An employee's labour.
struct EmployeeLaborRecord {
    std::string EmployeeId;
    std::string SourceId;
    EmployeeWorkKind Kind = EmployeeWorkKind::Restock;
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = true;

    friend bool operator==(const EmployeeLaborRecord&, const EmployeeLaborRecord&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Server
