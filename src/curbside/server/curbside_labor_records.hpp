#pragma once

// The labour records a delivered car order earns: a player's for the career, an employee's for its growth.
// The features that turn them into events set the authority's signal hooks.

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Features::Curbside::Server {

enum class CareerActionKind : std::uint8_t { OrderPack = 5, OrderDelivery = 6 };

enum class EmployeeWorkKind : std::uint8_t { OrderPack = 5, OrderDelivery = 6 };

struct CareerLaborRecord {
    std::string ActorPlayerId;
    std::optional<std::string> OutfitId;
    // "pack:<order>:<line>:<unit>" or "deliver:<order>".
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

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
