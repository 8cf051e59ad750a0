/*
 * Decides whether claw records are well formed and lists the fields under which they are read and
 * written. Validity is built in layers: a snapshot checks its machines, and a machine checks its
 * aim, fingers, poses and stock. The checks return false without changing anything, whereas the
 * stock rules throw from their constructor. The field maps at the end serve JSON conversion, which
 * the last function uses to turn a stored request into a recovery request.
 */
#include "features/claw/shared/claw_wire.hpp"

#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Shared {

namespace {

// Lengths count UTF-16 code units, as the other devices count characters.
bool Fits(const std::string& text, std::size_t characters) { return Foundation::Text::Utf16Length(text) <= characters; }

// Both ends are included; NaN and infinity are refused.
bool Within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

}  // namespace

bool ClawWire::Finite(double value) { return std::isfinite(value); }

// Aim limits are the same on both axes, so the allowed area is a square around the origin, edges
// included.
bool ClawWire::SafeAim(float x, float z) { return Within(x, -0.27F, 0.27F) && Within(z, -0.27F, 0.27F); }

bool ClawWire::ValidFingers(const std::vector<float>& angles) {
    // Either no angles are given or exactly three; one or two would leave a finger without a
    // value.
    if (!angles.empty() && angles.size() != 3) {
        return false;
    }
    for (const float angle : angles) {
        if (!Within(angle, -25.1F, 35.1F)) {
            return false;
        }
    }
    return true;
}

// The chute takes the corner where both coordinates are above -0.045. The point (0, 0) is over it,
// (0, -0.1) is not, and neither is a point exactly on the edge.
bool ClawWire::OverChute(float x, float z) { return x > -0.045F && z > -0.045F; }

bool ClawPose::Valid() const {
    if (Id < 0 || Id >= static_cast<std::int32_t>(ClawWire::MaximumSlots)) {
        return false;
    }
    // The rotations are checked for being finite and nothing more, so 720 degrees passes; position
    // gets its limits below.
    for (const float v : {X, Y, Z, RX, RY, RZ}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return std::fabs(X) < 0.65F && Y > -0.2F && Y < 1.8F && std::fabs(Z) < 1.0F;
}

// Compares position and rotation exactly, without a tolerance, and leaves Id out, so poses of two
// different slots can count as the same.
bool ClawPose::SameValues(const ClawPose& other) const {
    return X == other.X && Y == other.Y && Z == other.Z && RX == other.RX && RY == other.RY && RZ == other.RZ;
}

bool ClawState::IsInStock(std::int32_t id) const {
    // Without rewards there is no stock list to consult, so the answer is yes for whatever id is
    // asked, even one without a pose.
    if (!RewardsEnabled) {
        return true;
    }
    for (const auto& entry : Stock) {
        if (entry.Id == id) {
            return true;
        }
    }
    return false;
}

bool ClawState::Valid() const {
    const auto poses = static_cast<std::int32_t>(Poses.size());
    // The enums are compared as numbers, so a value outside the accepted 0..8 for the phase or
    // 0..2 for the result is refused.
    const auto phase = static_cast<std::int32_t>(Phase);
    const auto result = static_cast<std::int32_t>(Result);
    // Prize and DeliveredPrize are either -1 or an index into Poses, so a machine without poses
    // can hold just -1. ProcessedLevel may lag behind Level but not pass it. An attempt needs both
    // its id and its actor, or neither.
    if (!ClawWire::ValidFingers(FingerAngles) || AgeMilliseconds < 0 || Id.empty() || !Fits(Id, 80) ||
        !Fits(Owner, 128) || !ClawWire::SafeAim(X, Z) || !Within(Height, ClawWire::LowestHeight, ClawWire::ParkedHeight) ||
        phase < 0 || phase > 8 || Prize < -1 || Prize >= poses || Poses.size() > ClawWire::MaximumSlots ||
        DeliveredPrize < -1 || DeliveredPrize >= poses || Stock.size() > Poses.size() || Day < 1 || Level < 1 ||
        result < 0 || result > 2 || !Fits(ResultOutfit, 128) || ResultCashCents < 0 || ProcessedLevel < 1 ||
        ProcessedLevel > Level || !Fits(OpportunityToken, 128) || !Fits(AttemptId, 80) ||
        !Fits(AttemptActor, 128) || AttemptId.empty() != AttemptActor.empty()) {
        return false;
    }
    for (std::int32_t i = 0; i < poses; ++i) {
        // The pose at index i must carry Id i. ClawStockRules::Fill depends on this when it uses a
        // slot number directly as an index into Poses.
        if (Poses[static_cast<std::size_t>(i)].Id != i || !Poses[static_cast<std::size_t>(i)].Valid()) {
            return false;
        }
    }
    std::set<std::int32_t> slots;
    for (const auto& entry : Stock) {
        // The set insert fails on a repeated slot, so one slot holds at most one prize. Stock may
        // come in whatever order, unlike the poses.
        if (entry.Id < 0 || entry.Id >= poses || entry.Rarity < 0 || entry.Rarity > 3 || !slots.insert(entry.Id).second) {
            return false;
        }
    }
    return true;
}

bool ClawSnapshot::Valid() const {
    if (Machines.size() > ClawWire::MaximumMachines) {
        return false;
    }
    std::set<std::string> ids;
    std::set<std::string> owners;
    for (const auto& machine : Machines) {
        if (!machine.Valid() || !ids.insert(machine.Id).second) {
            return false;
        }
        // An owner may hold one machine at a time. Unowned machines have an empty owner and are
        // left out of this test, so several can be free together.
        if (!machine.Owner.empty() && !owners.insert(machine.Owner).second) {
            return false;
        }
    }
    return true;
}

ClawGameRules::ClawGameRules(std::int32_t initialStock, std::int32_t maximumStock, std::int32_t dailyRestock,
                             std::int32_t dailyRotation, std::int32_t minimumStockAgeDays)
    : _initialStock(initialStock),
      _maximumStock(maximumStock),
      _dailyRestock(dailyRestock),
      _dailyRotation(dailyRotation),
      _minimumStockAgeDays(minimumStockAgeDays) {
    const auto slots = static_cast<std::int32_t>(ClawWire::MaximumSlots);
    // The order matters: rotation and maximum are bounded before they are added, so the sum is
    // taken from checked values. The bounds on the restock also force a maximum of at least 1.
    // Initial 3, maximum 4, restock 2, rotation 1 and age 2 pass if five slots are allowed.
    const bool valid = dailyRotation >= 0 && dailyRotation <= maximumStock && dailyRestock >= 1 &&
                       dailyRestock <= maximumStock && maximumStock <= slots && initialStock >= 1 &&
                       initialStock <= maximumStock && maximumStock + dailyRotation <= slots &&
                       minimumStockAgeDays >= 1;
    if (!valid) {
        // Because bad numbers throw here, code that receives a ClawGameRules, such as the
        // rotation, need not check them again.
        throw Foundation::ArgumentError("Invalid claw stock rules.", "rules");
    }
}

const Mapping::RecordMap<ClawStock>& WireMapping(Mapping::Tag<ClawStock>) {
    using T = ClawStock;
    // Built once on the first call and then shared, which is why a reference can be returned. The
    // key strings are separate from the C++ names, so renaming a member leaves the key as it is.
    // The other maps here work the same way.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Id>("Id").Add<&T::Rarity>("Rarity");
    return map;
}

const Mapping::RecordMap<ClawPose>& WireMapping(Mapping::Tag<ClawPose>) {
    using T = ClawPose;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::X>("X")
                                .Add<&T::Y>("Y")
                                .Add<&T::Z>("Z")
                                .Add<&T::RX>("RX")
                                .Add<&T::RY>("RY")
                                .Add<&T::RZ>("RZ");
    return map;
}

const Mapping::RecordMap<ClawRequest>& WireMapping(Mapping::Tag<ClawRequest>) {
    using T = ClawRequest;
    // A field missing from this list is not carried by the map, so a new member of ClawRequest
    // needs its own entry. ClawResolveStartPayload rewrites a request through this map and would
    // lose it too.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::Machine>("Machine")
                                .Add<&T::Action>("Action")
                                .Add<&T::DevelopmentEnabled>("DevelopmentEnabled")
                                .Add<&T::Lease>("Lease")
                                .Add<&T::Cycle>("Cycle")
                                .Add<&T::Sequence>("Sequence")
                                .Add<&T::PersonalOperationSequence>("PersonalOperationSequence")
                                .Add<&T::ExpectedPersonalRevision>("ExpectedPersonalRevision")
                                .Add<&T::PersonalRequestId>("PersonalRequestId")
                                .Add<&T::RecoveryStoreKey>("RecoveryStoreKey")
                                .Add<&T::Phase>("Phase")
                                .Add<&T::AgeMilliseconds>("AgeMilliseconds")
                                .Add<&T::X>("X")
                                .Add<&T::Z>("Z")
                                .Add<&T::Height>("Height")
                                .Add<&T::Prize>("Prize")
                                .Add<&T::FingerAngles>("FingerAngles")
                                .Add<&T::Poses>("Poses");
    return map;
}

const Mapping::RecordMap<ClawState>& WireMapping(Mapping::Tag<ClawState>) {
    using T = ClawState;
    // Stock goes out as slot and rarity; the outfit and receipt of a stocked prize are not among
    // these fields. ResultOutfit is the one outfit named here.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::Id>("Id")
                                .Add<&T::Owner>("Owner")
                                .Add<&T::Lease>("Lease")
                                .Add<&T::Cycle>("Cycle")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Sequence>("Sequence")
                                .Add<&T::AgeMilliseconds>("AgeMilliseconds")
                                .Add<&T::Phase>("Phase")
                                .Add<&T::X>("X")
                                .Add<&T::Z>("Z")
                                .Add<&T::Height>("Height")
                                .Add<&T::Prize>("Prize")
                                .Add<&T::FingerAngles>("FingerAngles")
                                .Add<&T::DeliveredPrize>("DeliveredPrize")
                                .Add<&T::Day>("Day")
                                .Add<&T::Level>("Level")
                                .Add<&T::ProcessedLevel>("ProcessedLevel")
                                .Add<&T::OpportunityToken>("OpportunityToken")
                                .Add<&T::AttemptId>("AttemptId")
                                .Add<&T::AttemptActor>("AttemptActor")
                                .Add<&T::RewardsEnabled>("RewardsEnabled")
                                .Add<&T::DevelopmentUnlimited>("DevelopmentUnlimited")
                                .Add<&T::Result>("Result")
                                .Add<&T::ResultOutfit>("ResultOutfit")
                                .Add<&T::ResultCashCents>("ResultCashCents")
                                .Add<&T::Stock>("Stock")
                                .Add<&T::Poses>("Poses");
    return map;
}

const Mapping::RecordMap<ClawSnapshot>& WireMapping(Mapping::Tag<ClawSnapshot>) {
    using T = ClawSnapshot;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Machines>("Machines");
    return map;
}

const Mapping::RecordMap<ClawSavedPrize>& WireMapping(Mapping::Tag<ClawSavedPrize>) {
    using T = ClawSavedPrize;
    // Here a prize has its full identity: Id is the slot, AddedDay feeds the age test of the
    // rotation, and ReceiptId seeds the replacement of a blocked outfit.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::Rarity>("Rarity")
                                .Add<&T::AddedDay>("AddedDay")
                                .Add<&T::OutfitId>("OutfitId")
                                .Add<&T::ReceiptId>("ReceiptId");
    return map;
}

const Mapping::RecordMap<ClawSavedMachine>& WireMapping(Mapping::Tag<ClawSavedMachine>) {
    using T = ClawSavedMachine;
    // Owner, phase, aim and the stock list have no place in a saved machine. Slot and rarity are
    // in Prizes, from which a stock list can be made again. PendingActor and PendingAttemptId
    // carry an open attempt across a restore.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::Day>("Day")
                                .Add<&T::Level>("Level")
                                .Add<&T::ProcessedLevel>("ProcessedLevel")
                                .Add<&T::PendingActor>("PendingActor")
                                .Add<&T::PendingAttemptId>("PendingAttemptId")
                                .Add<&T::Poses>("Poses")
                                .Add<&T::Prizes>("Prizes");
    return map;
}

const Mapping::RecordMap<ClawSave>& WireMapping(Mapping::Tag<ClawSave>) {
    using T = ClawSave;
    // The record holds the machines alone; no schema number is part of it.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Machines>("Machines");
    return map;
}

std::optional<std::string> ClawResolveStartPayload(std::string_view journalled, const std::string& storeKey) {
    ClawRequest request;
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(journalled, request)) {
        // Text that cannot be read as a request gives no payload, and the partly filled local is
        // dropped.
        return std::nullopt;
    }
    // Just the action and the store key are replaced. The other mapped fields, such as SessionId,
    // Machine and Sequence, are written back as they were read, so the result still refers to the
    // original request.
    request.Action = ClawAction::ResolveStart;
    request.RecoveryStoreKey = storeKey;
    return Networking::Protocol::Mapping::RecordJson::Write(request);
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Shared
