#pragma once

// The two ledgers a personal progress profile carries: the personal wardrobe (owned outfits, the look, the
// last claw rewards) and the advert coupon profile. Records with their JSON mapping and their checks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace Mapping = Networking::Protocol::Mapping;

inline constexpr const char* DefaultOutfit = "player-beggar";
inline constexpr const char* NoHeadwear = "headwear-none";

struct WardrobeLook {
    std::string PlayerId;
    std::string OutfitId = DefaultOutfit;
    std::string HeadwearId = NoHeadwear;
    std::int32_t Gender = 0;

    friend bool operator==(const WardrobeLook&, const WardrobeLook&) = default;
};

struct PersonalWardrobeProfile {
    static constexpr std::size_t MaximumItems = 128;
    static constexpr std::size_t MaximumReceipts = 8;

    std::string PlayerId;
    std::uint64_t Revision = 0;
    std::vector<std::string> Owned{DefaultOutfit, NoHeadwear};
    std::optional<WardrobeLook> Look;
    bool GenderSelected = false;
    bool ClaimAvailable = true;
    std::int32_t ParticipationMilliseconds = 0;
    std::vector<std::string> RewardReceipts;
    std::optional<std::string> LastRewardId;
    std::optional<std::string> LastRewardOutfitId;
    std::int64_t LastDuplicateCashCents = 0;
    std::int32_t LastDuplicateExperience = 0;

    // A new wardrobe for the player: the default items owned and worn.
    static PersonalWardrobeProfile New(const std::string& playerId);
    bool Owns(const std::string& itemId) const;

    friend bool operator==(const PersonalWardrobeProfile&, const PersonalWardrobeProfile&) = default;
};

struct AdCouponProfile {
    static constexpr std::int64_t MaximumBalance = 1'000'000;
    static constexpr std::size_t MaximumRewardClaims = 512;

    std::string PlayerId;
    std::int64_t Revision = 0;
    std::int64_t Balance = 0;
    std::int64_t Watched = 0;
    std::int32_t Milestones = 0;
    std::vector<std::string> ClaimedMilestoneIds;
    std::int32_t VideoDate = 0;
    std::int32_t VideosToday = 0;
    std::int32_t ClawDate = 0;
    std::int32_t ClawStage = 0;
    std::string ClawAttemptId;
    std::string ClawAttemptStore;
    std::int32_t ClawAttemptDate = 0;
    std::int32_t ClawAttemptStage = 0;
    std::int32_t ClawPaidCost = 0;
    std::int64_t ClawEventSequence = 0;
    std::string LastClawEvent;
    std::string LastClawEventId;
    std::string LastClawSource;
    std::int32_t LastClawDate = 0;
    std::int32_t LastClawStage = 0;
    std::int32_t LastClawAmount = 0;
    std::int32_t FirstAdDate = 0;
    std::vector<std::string> ClosedClawAttempts;
    bool AdFree = false;
    std::string LastOperation;
    std::vector<std::string> RewardClaims;  // left out of the JSON while empty

    static AdCouponProfile New(const std::string& playerId);

    friend bool operator==(const AdCouponProfile&, const AdCouponProfile&) = default;
};

const Mapping::RecordMap<WardrobeLook>& WireMapping(Mapping::Tag<WardrobeLook>);
const Mapping::RecordMap<PersonalWardrobeProfile>& WireMapping(Mapping::Tag<PersonalWardrobeProfile>);
const Mapping::RecordMap<AdCouponProfile>& WireMapping(Mapping::Tag<AdCouponProfile>);

// Whether no two of `items` have equal `key(item)`. Compares the pairs in place, allocating nothing: meant for the
// short, capped lists of these records (a few hundred entries at most), whose size is checked first.
template <class Item, class Key>
bool AllDistinct(const std::vector<Item>& items, Key key) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (key(items[i]) == key(items[j])) {
                return false;
            }
        }
    }
    return true;
}

// Stable ids, gender 0 or 1.
bool ValidLook(const std::optional<WardrobeLook>& look);

// Raise ArgumentError "Invalid personal wardrobe profile" on the first breach.
void ValidateWardrobeProfile(const PersonalWardrobeProfile& profile);

// Raise ArgumentError "Invalid reward claim ledger", "Invalid personal coupon profile" or
// "Invalid personal claw opportunity." for the first group that fails.
void ValidateCouponProfile(const AdCouponProfile& profile);

// A reward-claim entry: 32 lower-case hexadecimal digits, ':', a decimal expiry above 0; 34 to 53 characters.
bool ValidRewardClaim(const std::string& entry);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
