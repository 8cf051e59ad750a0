#pragma once

// Records kept beside the profile while a store runs: the personal command staged until the host confirms it,
// and the departure evidence of an advert coupon request that was in flight when the player left a store.

#include <cstdint>
#include <optional>
#include <string>

#include "features/personal/storage/gift_ledger.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

struct PendingPersonalOperation {
    std::uint16_t CommandTypeId = 0;
    std::string RequestId;
    std::string Payload;   // the command's JSON, at most 65,536 UTF-8 bytes
    std::string StoreKey;  // 64 hexadecimal digits
    std::uint64_t Sequence = 0;

    friend bool operator==(const PendingPersonalOperation&, const PendingPersonalOperation&) = default;
};

struct PersonalDepartureEvidence {
    std::int32_t Version = 1;
    std::string AccountId;
    std::string StoreKey;
    std::optional<std::string> Command;
    std::optional<std::string> AppliedCommand;
    std::optional<std::string> AwaitVideoRequest;
    std::optional<std::string> Ticket;
    bool VideoFinished = false;
    bool VideoVerified = false;
    std::int64_t AppliedRevision = 0;

    friend bool operator==(const PersonalDepartureEvidence&, const PersonalDepartureEvidence&) = default;
};

const Mapping::RecordMap<PendingPersonalOperation>& WireMapping(Mapping::Tag<PendingPersonalOperation>);
const Mapping::RecordMap<PersonalDepartureEvidence>& WireMapping(Mapping::Tag<PersonalDepartureEvidence>);

// ArgumentError "Invalid pending personal operation.".
void ValidatePendingOperation(const PendingPersonalOperation& operation);
// Null for none; InvalidDataError for stored JSON that is not an operation.
std::optional<PendingPersonalOperation> ReadPendingOperation(const Json::Value& json);
Json::Value PendingOperationValue(const std::optional<PendingPersonalOperation>& operation);

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
