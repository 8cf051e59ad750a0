#pragma once

// The licence feature's wire contract and payload records. Every record maps to a JSON object whose members are
// the field names below, in this order, nulls included; absent members keep the defaults and unknown members are
// ignored. Read them with LicenseJson::TryRead, write them with LicenseJson::Write.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Shared {

namespace Mapping = Networking::Protocol::Mapping;
namespace LicenseJson = Networking::Protocol::Mapping::RecordJson;

struct LicenseWire {
    static constexpr std::uint16_t Command = 270;              // BuyLicenseRequest
    static constexpr std::uint16_t SetLevelCommand = 271;      // SetStoreLevelRequest; no handler
    static constexpr std::uint16_t Event = 370;                // a whole LicenseSnapshot
    static constexpr std::uint16_t AdministrativeEvent = 371;  // a whole LicenseSnapshot; never published
    static constexpr std::uint16_t Snapshot = 470;
    static constexpr std::uint16_t SaveSection = 130;
    static constexpr std::uint16_t Schema = 4;
    static constexpr std::uint16_t SetLevelSchema = 1;
    static constexpr std::size_t MaximumLicenses = 64;
    static constexpr std::size_t MaximumProducts = 256;
};

// Command 270: "RequestId" (the economy transaction id of a priced purchase), "LicenseId".
struct BuyLicenseRequest {
    std::string RequestId;
    std::string LicenseId;

    friend bool operator==(const BuyLicenseRequest&, const BuyLicenseRequest&) = default;
};

// Command 271: "RequestId", "Level".
struct SetStoreLevelRequest {
    std::string RequestId;
    std::int32_t Level = 0;

    friend bool operator==(const SetStoreLevelRequest&, const SetStoreLevelRequest&) = default;
};

// Events 370 and 371, snapshot section 470, and the in-memory state of the authority and the replica.
struct LicenseSnapshot {
    std::uint32_t Revision = 0;  // +1 per published change
    std::int32_t Level = 1;
    std::int64_t Experience = 0;
    std::vector<std::string> Owned;           // licence ids in the order acquired
    std::vector<std::string> LegacyProducts;  // products orderable without their licence
    bool ProgressTrackingInitialized = false;
    std::int32_t DayNumber = 0;              // the day whose customers are being credited
    std::int32_t CreditedCustomerCount = 0;  // paying customers of DayNumber already credited
    std::int32_t LastBonusDayNumber = 0;     // 0 for none
    std::int64_t DailyBaseExperience = 0;
    std::int64_t DailyBonusExperience = 0;
    std::int64_t DailyExtraExperience = 0;
    std::int32_t ExperiencePercentRemainder = 0;  // 0..99 hundredths carried between extra-experience steps
    std::int32_t CurveVersion = 0;

    friend bool operator==(const LicenseSnapshot&, const LicenseSnapshot&) = default;

    LicenseSnapshot Copy() const { return *this; }
};

// Save section 130: the snapshot's values in the save's own member order, "Licenses" in place of "Owned".
struct LicenseStoreSave {
    bool ProgressTrackingInitialized = false;
    std::int32_t DayNumber = 0;
    std::int32_t CreditedCustomerCount = 0;
    std::int32_t LastBonusDayNumber = 0;
    std::int64_t DailyBaseExperience = 0;
    std::int64_t DailyBonusExperience = 0;
    std::int64_t DailyExtraExperience = 0;
    std::int32_t ExperiencePercentRemainder = 0;
    std::int32_t CurveVersion = 0;
    std::uint32_t Revision = 0;
    std::int32_t Level = 1;
    std::int64_t Experience = 0;
    std::vector<std::string> Licenses;
    std::vector<std::string> LegacyProducts;

    friend bool operator==(const LicenseStoreSave&, const LicenseStoreSave&) = default;

    static LicenseStoreSave From(const LicenseSnapshot& state);
    LicenseSnapshot ToSnapshot() const;
};

const Mapping::RecordMap<BuyLicenseRequest>& WireMapping(Mapping::Tag<BuyLicenseRequest>);
const Mapping::RecordMap<SetStoreLevelRequest>& WireMapping(Mapping::Tag<SetStoreLevelRequest>);
const Mapping::RecordMap<LicenseSnapshot>& WireMapping(Mapping::Tag<LicenseSnapshot>);
const Mapping::RecordMap<LicenseStoreSave>& WireMapping(Mapping::Tag<LicenseStoreSave>);

}  // namespace Quorvane::Pellowick::Features::Licenses::Shared
