#pragma once

// Claw machines' wire contract: ids, geometric checks, the request (command 298), the machine state and
// snapshot (event 398, section 498), the save (section 180) and the stock rules. Positions are in the
// machine's local frame, metres, Y up; rotations and finger angles in degrees.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Shared {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

struct ClawWire {
    ClawWire() = delete;

    static constexpr std::uint16_t Command = 298;
    static constexpr std::uint16_t Event = 398;
    static constexpr std::uint16_t Snapshot = 498;
    static constexpr std::uint16_t Schema = 12;
    static constexpr std::uint16_t Save = 180;
    static constexpr std::uint16_t SaveSchema = 2;
    static constexpr std::string_view PendingStartReason = "抓取开始记录尚待核对，请返回原店确认";

    static constexpr std::size_t MaximumMachines = 2;
    static constexpr std::size_t MaximumSlots = 48;
    static constexpr float LowestHeight = 0.94F;
    static constexpr float ParkedHeight = 1.57F;
    static constexpr float PileFloor = 0.7F;

    static bool Finite(double value);
    // Both finite and within [-0.27, 0.27].
    static bool SafeAim(float x, float z);
    // 0 or 3 finite angles, each within [-25.1, 35.1].
    static bool ValidFingers(const std::vector<float>& angles);
    // The chute corner: both strictly above -0.045.
    static bool OverChute(float x, float z);
};

enum class ClawPhase : std::int32_t {
    Idle = 0,
    Aiming = 1,
    Descending = 2,
    Closing = 3,
    Lifting = 4,
    Delivering = 5,
    Releasing = 6,
    Returning = 7,
    Result = 8,
};

enum class ClawAction : std::int32_t {
    Enter = 0,
    Leave = 1,
    Aim = 2,
    Grab = 3,
    Contact = 4,
    Poses = 5,
    Frame = 6,
    Complete = 7,
    Retry = 8,
    DevelopmentUnlimited = 9,
    DevelopmentRestock = 10,
    ResolveStart = 11,
};

enum class ClawResult : std::int32_t { None = 0, Missed = 1, Awarded = 2 };

struct ClawStock {
    std::int32_t Id = 0;
    std::int32_t Rarity = 0;

    ClawStock Copy() const { return *this; }
    friend bool operator==(const ClawStock&, const ClawStock&) = default;
};

struct ClawPose {
    std::int32_t Id = 0;
    float X = 0.0F;
    float Y = 0.0F;
    float Z = 0.0F;
    float RX = 0.0F;
    float RY = 0.0F;
    float RZ = 0.0F;

    ClawPose Copy() const { return *this; }
    // Slot 0..47, finite, |X| < 0.65, -0.2 < Y < 1.8, |Z| < 1.0.
    bool Valid() const;
    bool SameValues(const ClawPose& other) const;
    friend bool operator==(const ClawPose&, const ClawPose&) = default;
};

struct ClawRequest {
    std::string SessionId;
    std::string Machine;
    ClawAction Action = ClawAction::Enter;
    bool DevelopmentEnabled = false;
    std::uint32_t Lease = 0;
    std::uint32_t Cycle = 0;
    std::uint32_t Sequence = 0;
    std::uint64_t PersonalOperationSequence = 0;
    std::uint64_t ExpectedPersonalRevision = 0;
    std::optional<std::string> PersonalRequestId;
    std::optional<std::string> RecoveryStoreKey;
    ClawPhase Phase = ClawPhase::Idle;
    std::int32_t AgeMilliseconds = 0;
    float X = 0.0F;
    float Z = 0.0F;
    float Height = 0.0F;
    std::int32_t Prize = -1;
    std::vector<float> FingerAngles;
    std::optional<std::vector<ClawPose>> Poses;

    friend bool operator==(const ClawRequest&, const ClawRequest&) = default;
};

// The request that resolves a journalled grab start (`journalled`, the JSON of its Frame) in the store of
// `storeKey`: the same request as ResolveStart with that key; none when it does not read as a request.
std::optional<std::string> ClawResolveStartPayload(std::string_view journalled, const std::string& storeKey);

struct ClawState {
    std::string SessionId;
    std::string Id;
    std::string Owner;
    std::uint32_t Lease = 0;
    std::uint32_t Cycle = 0;
    std::uint32_t Revision = 0;
    std::uint32_t Sequence = 0;
    std::int32_t AgeMilliseconds = 0;
    ClawPhase Phase = ClawPhase::Idle;
    float X = 0.0F;
    float Z = 0.0F;
    float Height = 1.4F;
    std::int32_t Prize = -1;
    std::vector<float> FingerAngles;
    std::int32_t DeliveredPrize = -1;
    std::int32_t Day = 1;
    std::int32_t Level = 1;
    std::int32_t ProcessedLevel = 1;
    std::string OpportunityToken;
    std::string AttemptId;
    std::string AttemptActor;
    bool RewardsEnabled = false;
    bool DevelopmentUnlimited = false;
    ClawResult Result = ClawResult::None;
    std::string ResultOutfit;
    std::int32_t ResultCashCents = 0;
    std::vector<ClawStock> Stock;
    std::vector<ClawPose> Poses;

    ClawState Copy() const { return *this; }
    // Always true on a machine without prizes; otherwise some stock entry has this slot.
    bool IsInStock(std::int32_t id) const;
    bool Valid() const;
    friend bool operator==(const ClawState&, const ClawState&) = default;
};

struct ClawSnapshot {
    std::vector<ClawState> Machines;

    ClawSnapshot Copy() const { return *this; }
    // At most 2 valid machines, distinct ids, no two sharing a non-empty owner.
    bool Valid() const;
    friend bool operator==(const ClawSnapshot&, const ClawSnapshot&) = default;
};

struct ClawSavedPrize {
    std::int32_t Id = 0;
    std::int32_t Rarity = 0;
    std::int32_t AddedDay = 0;
    std::string OutfitId;
    std::string ReceiptId;

    ClawSavedPrize Copy() const { return *this; }
    friend bool operator==(const ClawSavedPrize&, const ClawSavedPrize&) = default;
};

struct ClawSavedMachine {
    std::string Id;
    std::int32_t Day = 0;
    std::int32_t Level = 0;
    std::int32_t ProcessedLevel = 0;
    std::string PendingActor;
    std::string PendingAttemptId;
    std::vector<ClawPose> Poses;
    std::vector<ClawSavedPrize> Prizes;

    friend bool operator==(const ClawSavedMachine&, const ClawSavedMachine&) = default;
};

struct ClawSave {
    std::vector<ClawSavedMachine> Machines;

    friend bool operator==(const ClawSave&, const ClawSave&) = default;
};

// Stock rules of a store's machines; ArgumentError "Invalid claw stock rules." unless
// 0 <= rotation <= maximum, 1 <= restock <= maximum, maximum <= 48, 1 <= initial <= maximum,
// maximum + rotation <= 48 and minimum age >= 1.
class ClawGameRules {
public:
    ClawGameRules(std::int32_t initialStock, std::int32_t maximumStock, std::int32_t dailyRestock,
                  std::int32_t dailyRotation, std::int32_t minimumStockAgeDays);

    std::int32_t InitialStock() const { return _initialStock; }
    std::int32_t MaximumStock() const { return _maximumStock; }
    std::int32_t DailyRestock() const { return _dailyRestock; }
    std::int32_t DailyRotation() const { return _dailyRotation; }
    std::int32_t MinimumStockAgeDays() const { return _minimumStockAgeDays; }

private:
    std::int32_t _initialStock;
    std::int32_t _maximumStock;
    std::int32_t _dailyRestock;
    std::int32_t _dailyRotation;
    std::int32_t _minimumStockAgeDays;
};

const Mapping::RecordMap<ClawStock>& WireMapping(Mapping::Tag<ClawStock>);
const Mapping::RecordMap<ClawPose>& WireMapping(Mapping::Tag<ClawPose>);
const Mapping::RecordMap<ClawRequest>& WireMapping(Mapping::Tag<ClawRequest>);
const Mapping::RecordMap<ClawState>& WireMapping(Mapping::Tag<ClawState>);
const Mapping::RecordMap<ClawSnapshot>& WireMapping(Mapping::Tag<ClawSnapshot>);
const Mapping::RecordMap<ClawSavedPrize>& WireMapping(Mapping::Tag<ClawSavedPrize>);
const Mapping::RecordMap<ClawSavedMachine>& WireMapping(Mapping::Tag<ClawSavedMachine>);
const Mapping::RecordMap<ClawSave>& WireMapping(Mapping::Tag<ClawSave>);

}  // namespace Quorvane::Pellowick::Features::Lottery::Shared
