#pragma once

// The personal progress profile: everything a player carries from store to store. Plain records; the JSON
// form is compact, in member order, with the packed hash arrays of `Ancestors` and `GiftReceipts`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "features/personal/shared/nested_profiles.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

// A JSON text that does not fit a personal record (the hash-array form, a member of the wrong kind).
class PersonalJsonError : public Foundation::InvalidDataError {
public:
    using Foundation::InvalidDataError::InvalidDataError;
};

struct CareerExperience {
    std::string OutfitId;        // "i"
    std::int32_t Experience = 0;  // "x"

    friend bool operator==(const CareerExperience&, const CareerExperience&) = default;
};

struct CareerStoreLedger {
    std::string Key;                       // "k": the store key, 64 hexadecimal digits
    std::int32_t Day = 0;                  // "d": the business day of `Earned`
    std::vector<CareerExperience> Earned;  // "x"

    friend bool operator==(const CareerStoreLedger&, const CareerStoreLedger&) = default;
};

struct PersonalOperationReceipt {
    std::uint64_t Sequence = 0;
    std::string RequestId;
    std::string Fingerprint;

    friend bool operator==(const PersonalOperationReceipt&, const PersonalOperationReceipt&) = default;
};

struct PersonalProgressStatistics {
    std::int64_t LaborExperience = 0;
    std::int64_t TrainingExperience = 0;
    std::int64_t DuplicateExperience = 0;
    std::int64_t TrainingCoupons = 0;

    friend bool operator==(const PersonalProgressStatistics&, const PersonalProgressStatistics&) = default;
};

inline constexpr std::uint64_t MaximumProfileRevision = 0x7FFF'FFFF'FFFF'FFFFull;

struct PersonalProgressProfile {
    std::int32_t Format = 3;
    std::string PlayerId;  // written as null while empty
    std::string Branch = "root";
    std::int32_t RecoveryPolicy = 0;       // left out of the JSON while 0
    std::optional<std::string> SessionId;  // left out of the JSON while absent
    std::vector<std::string> Ancestors;
    std::uint64_t Revision = 0;
    std::uint64_t OperationSequence = 0;
    std::optional<PersonalWardrobeProfile> Wardrobe;
    std::optional<AdCouponProfile> Coupons;
    std::vector<CareerExperience> Careers;
    std::vector<CareerStoreLedger> Stores;
    std::int32_t BoostDate = 0;
    std::int32_t BoostsToday = 0;
    bool HasManualCheckout = false;
    bool TrialHintShown = false;
    PersonalProgressStatistics Statistics;
    std::vector<PersonalOperationReceipt> Receipts;
    std::vector<std::string> GiftReceipts;
    std::string Notice;

    // Experience of the first career entry for the outfit; 0 without one.
    std::int32_t Experience(std::string_view outfitId) const;
    // Sets the revision of the profile, its wardrobe and its coupons. OverflowError above 2^63-1.
    void SetRevision(std::uint64_t revision);

    friend bool operator==(const PersonalProgressProfile&, const PersonalProgressProfile&) = default;
};

const Mapping::RecordMap<CareerExperience>& WireMapping(Mapping::Tag<CareerExperience>);
const Mapping::RecordMap<CareerStoreLedger>& WireMapping(Mapping::Tag<CareerStoreLedger>);
const Mapping::RecordMap<PersonalOperationReceipt>& WireMapping(Mapping::Tag<PersonalOperationReceipt>);
const Mapping::RecordMap<PersonalProgressStatistics>& WireMapping(Mapping::Tag<PersonalProgressStatistics>);

namespace PersonalHashArray {
inline constexpr std::size_t MaximumCount = 256;
// Packed Base64 of 32-byte digests, or a plain array when an entry has an upper-case digit.
// PersonalJsonError "Hash history is too large." or "Invalid SHA256 history.".
Json::Value Write(const std::vector<std::string>& hashes);
// PersonalJsonError "Hash history is too large.", "Invalid packed SHA256 history." or
// "Invalid packed SHA256 history length.".
std::vector<std::string> Read(const Json::Value& json);
}  // namespace PersonalHashArray

// Compact JSON text in member order. PersonalJsonError for a hash array that cannot be written.
std::string ProfileJson(const PersonalProgressProfile& profile);
void WriteProfile(const PersonalProgressProfile& profile, Json::Writer& writer);
// Missing members keep their defaults, unknown members are ignored. PersonalJsonError when the text is not
// JSON or a member does not fit.
PersonalProgressProfile ReadProfileJson(std::string_view text);
PersonalProgressProfile ReadProfileJsonValue(const Json::Value& json);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
