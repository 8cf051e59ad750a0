#pragma once

// The labour records that scans and checkouts earn: a player's for the career, an employee's for its growth.
// The features that turn them into events bind the signal functions of the checkout facilities.

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Features::Customers::Server {

enum class CareerActionKind : std::uint8_t { Scan = 2, Checkout = 3 };

enum class EmployeeWorkKind : std::uint8_t { Scan = 1, Checkout = 2 };

struct CareerLaborRecord {
    std::string ActorPlayerId;
    std::optional<std::string> OutfitId;
    // "scan:<customer>:<item>" or "checkout:<customer>".
    std::string SourceId;
    std::int32_t BusinessDay = 0;
    CareerActionKind Kind{};
    std::int32_t Units = 0;
    bool Natural = false;

    friend bool operator==(const CareerLaborRecord&, const CareerLaborRecord&) = default;
};

struct EmployeeLaborRecord {
    std::string EmployeeId;
    std::string SourceId;
    EmployeeWorkKind Kind{};
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = false;

    friend bool operator==(const EmployeeLaborRecord&, const EmployeeLaborRecord&) = default;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
