#pragma once

// One personal progress file's contents. The staged operation, the gift journal and the gift ledgers are kept
// as the JSON they were stored as (null or arrays) until their owners read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "features/personal/shared/profile.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

inline constexpr std::int64_t MaximumSavedAt = 253'402'300'799'999;  // the last millisecond of 9999

struct PersonalProgressSnapshot {
    Shared::PersonalProgressProfile Profile;
    Json::Value Pending;                                    // null or an object
    Json::Value Gift;                                       // null or an object
    Json::Value Gifts = Json::Value::Array();               // array
    Json::Value FailedGiftAttempts = Json::Value::Array();  // array, left out while empty
    std::vector<std::string> DroneRefundStores;             // left out while empty
    std::int64_t SavedAt = 0;

    // Lower-case SHA-256 of the compact JSON with SavedAt 0: the copy's identity.
    std::string Hash() const;
    bool Unsettled() const;

    friend bool operator==(const PersonalProgressSnapshot&, const PersonalProgressSnapshot&) = default;
};

// The snapshot with the cloud bookkeeping stored beside it.
struct PersonalProgressContents {
    PersonalProgressSnapshot Snapshot;
    std::optional<std::string> CloudBase;  // a snapshot Hash, 64 hexadecimal digits
    bool CloudKnown = false;

    friend bool operator==(const PersonalProgressContents&, const PersonalProgressContents&) = default;
};

std::string SnapshotJson(const PersonalProgressSnapshot& snapshot);
std::string ContentsJson(const PersonalProgressContents& contents);
// Members in any order; missing ones keep their defaults. Shared::PersonalJsonError when the text does not fit.
PersonalProgressContents ReadContentsJson(const Json::Value& json);

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
