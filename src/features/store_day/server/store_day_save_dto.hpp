#pragma once

// The store day's save record (section 103).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/store_day/server/customer_day_services.hpp"
#include "features/store_day/shared/store_day_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Server {

struct StoreDaySaveDto {
    static constexpr std::uint16_t SectionTypeId = 103;
    // Written now; schemas MinimumReadSchemaVersion to SchemaVersion are read.
    static constexpr std::uint16_t SchemaVersion = 7;
    static constexpr std::uint16_t MinimumReadSchemaVersion = 4;

    std::uint32_t StateRevision = 0;                                   // "revision", required
    std::int32_t DayNumber = 0;                                        // "day", required
    Shared::StoreDayPhase PublishedPhase = Shared::StoreDayPhase::Preparation;  // "phase", required
    std::int32_t StoreScalePercent = 100;                              // "scale", required
    std::int32_t OpeningPlayerCount = 1;                               // "players", required
    std::int32_t VariationPercent = 0;                                 // "variation", required
    std::optional<CustomerDaySaveDto> Customers;                       // "customers", required
    std::optional<Shared::StoreDayChargesDto> Charges;                 // "charges"
    std::optional<Shared::StoreDaySettlementDto> LastSettlement;       // "settlement"
    std::optional<Shared::StoreRevenueRecord> Revenue;                 // "revenue", absent in older stores
    bool AdmissionsPaused = false;                                     // "admissionsPaused"
    bool DevelopmentEndRequested = false;                              // "developmentEndRequested"

    friend bool operator==(const StoreDaySaveDto&, const StoreDaySaveDto&) = default;
};

const Mapping::RecordMap<StoreDaySaveDto>& WireMapping(Mapping::Tag<StoreDaySaveDto>);

enum class StoreDaySaveReadStatus : std::uint8_t {
    Read = 0,
    UnsupportedSchema = 1,  // a schema version outside 4 to 7
    Invalid = 2,            // not JSON, or not a store-day save
};

struct StoreDaySaveReadResult {
    StoreDaySaveReadStatus Status = StoreDaySaveReadStatus::Invalid;
    std::optional<StoreDaySaveDto> Save;  // set exactly when Status is Read
    std::string Error;                    // for humans; empty when read

    bool Ok() const noexcept { return Status == StoreDaySaveReadStatus::Read; }
};

// Reads the payload of section 103 written with any schema from 4 to 7. Never raises.
StoreDaySaveReadResult ReadStoreDaySave(std::uint16_t schemaVersion, std::string_view payload);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Server
