#pragma once

// The curbside car order: its lines, the credits of packed units, the one published order state, the save body
// and the player request. Members are written under their own names in declaration order; missing members keep
// the defaults; text and list members refuse null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Shared {

namespace Mapping = Networking::Protocol::Mapping;

enum class CurbsidePhase : std::int32_t { Empty = 0, Approaching = 1, Waiting = 2, Departing = 3 };

enum class CurbsideAction : std::int32_t { Claim = 0, Pickup = 1, Drop = 2, Pack = 3, Deliver = 4 };

struct CurbsideLine {
    std::string ProductId;
    std::int32_t Required = 0;
    std::int32_t Packed = 0;
    std::int64_t UnitPriceCents = 0;
    std::int64_t UnitCostCents = 0;

    CurbsideLine Copy() const { return *this; }
    friend bool operator==(const CurbsideLine&, const CurbsideLine&) = default;
};

struct CurbsideCareerContribution {
    std::string ActorPlayerId;
    std::string OutfitId;
    std::string ProductId;
    std::int32_t BusinessDay = 0;
    std::int32_t PackedUnit = 0;

    CurbsideCareerContribution Copy() const { return *this; }
    friend bool operator==(const CurbsideCareerContribution&, const CurbsideCareerContribution&) = default;
};

struct CurbsideEmployeeContribution {
    std::string EmployeeId;
    std::string ProductId;
    std::int32_t BusinessDay = 0;
    std::int32_t PackedUnit = 0;

    CurbsideEmployeeContribution Copy() const { return *this; }
    friend bool operator==(const CurbsideEmployeeContribution&, const CurbsideEmployeeContribution&) = default;
};

struct CurbsideState {
    std::uint32_t Revision = 0;
    std::int32_t Day = 0;
    std::int32_t DailyOrders = 0;
    std::int64_t Serial = 0;
    CurbsidePhase Phase = CurbsidePhase::Empty;
    std::int32_t RemainingMilliseconds = 0;
    std::int32_t DurationMilliseconds = 0;
    std::int32_t CooldownMilliseconds = 0;
    bool FirstOrderCompleted = false;
    bool BoxIssued = false;
    std::optional<std::int32_t> FirstNaturalOrderDay;
    bool MotionPaused = false;
    bool AwaitingDeparture = false;
    std::string Carrier;
    std::string EmployeeCarrier;
    float BoxX = 0.0f;
    float BoxY = 0.0f;
    float BoxZ = 0.0f;
    std::vector<CurbsideLine> Lines;
    bool CareerNatural = false;
    bool AdPromoted = false;
    std::int64_t PromotionServiceFeeCents = 0;
    std::vector<CurbsideCareerContribution> CareerContributions;
    std::vector<CurbsideEmployeeContribution> EmployeeContributions;
    std::int64_t RewardCents = 0;
    std::int64_t DailyRevenueCents = 0;
    std::int64_t DailyCostCents = 0;
    std::int32_t DailyCompleted = 0;
    std::string Outcome;

    // "curbside." and the serial: the carton's entity id and the base of sale and return ids.
    std::string OrderId() const { return "curbside." + std::to_string(Serial); }
    // Lines exist and every line is fully packed.
    bool Complete() const;
    // A claimed carton at a waiting car, or an expired claimed order still leaving.
    bool BlocksSettlement() const { return (Phase == CurbsidePhase::Waiting && BoxIssued) || AwaitingDeparture; }
    CurbsideState Copy() const { return *this; }

    friend bool operator==(const CurbsideState&, const CurbsideState&) = default;
};

struct CurbsideSave {
    // Required on reading.
    CurbsideState Order;

    friend bool operator==(const CurbsideSave&, const CurbsideSave&) = default;
};

struct CurbsideRequest {
    std::int64_t Serial = 0;
    CurbsideAction Action = CurbsideAction::Claim;
    std::string ShelfId;
    std::string LaneId;
    std::string ProductId;
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const CurbsideRequest&, const CurbsideRequest&) = default;
};

const Mapping::RecordMap<CurbsideLine>& WireMapping(Mapping::Tag<CurbsideLine>);
const Mapping::RecordMap<CurbsideCareerContribution>& WireMapping(Mapping::Tag<CurbsideCareerContribution>);
const Mapping::RecordMap<CurbsideEmployeeContribution>& WireMapping(Mapping::Tag<CurbsideEmployeeContribution>);
const Mapping::RecordMap<CurbsideState>& WireMapping(Mapping::Tag<CurbsideState>);
const Mapping::RecordMap<CurbsideSave>& WireMapping(Mapping::Tag<CurbsideSave>);
const Mapping::RecordMap<CurbsideRequest>& WireMapping(Mapping::Tag<CurbsideRequest>);

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
