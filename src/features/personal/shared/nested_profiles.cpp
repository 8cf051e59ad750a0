/*
 * Holds the rules and the serialised field names for the wardrobe and coupon parts of a personal
 * profile. The New functions create a starting value for a player, the WireMapping overloads tie
 * members to their names in the data, and the Validate functions throw when a value breaks a rule.
 * Validation only reads the profile and stops at the first failing group of checks, so the order
 * of the checks decides which message a caller sees.
 */
#include "features/personal/shared/nested_profiles.hpp"

#include <algorithm>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using Multiplayer::Core::NetworkIdentityRules;

// The size is checked first, so an overlong list is refused without looking at its ids. An empty
// list passes; a repeated id does not.
bool StableIds(const std::vector<std::string>& ids, std::size_t maximum) {
    if (ids.size() > maximum) {
        return false;
    }
    return std::all_of(ids.begin(), ids.end(), [](const auto& id) { return NetworkIdentityRules::IsValidStableId(id); }) &&
           AllDistinct(ids, [](const std::string& id) -> const std::string& { return id; });
}

bool Contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

bool WardrobeProfileValid(const PersonalWardrobeProfile& p) {
    // The order of these conditions matters: ValidLook refuses a missing look, and only after it
    // may the code dereference p.Look. The look must belong to the same player and use an outfit
    // and headwear that are both owned. NoHeadwear must be owned too, so a bare head is an
    // ordinary item here. Participation may run from 0 to 86,400,000 milliseconds, which is 24
    // hours, inclusive.
    if (!NetworkIdentityRules::IsValidStableId(p.PlayerId) || p.Owned.size() < 2 ||
        !StableIds(p.Owned, PersonalWardrobeProfile::MaximumItems) || !Contains(p.Owned, NoHeadwear) ||
        !ValidLook(p.Look) || p.Look->PlayerId != p.PlayerId || !Contains(p.Owned, p.Look->OutfitId) ||
        !Contains(p.Owned, p.Look->HeadwearId) || p.ParticipationMilliseconds < 0 ||
        p.ParticipationMilliseconds > 86'400'000 ||
        !StableIds(p.RewardReceipts, PersonalWardrobeProfile::MaximumReceipts)) {
        return false;
    }
    // A named last reward must also appear among the receipts. An unset id and an empty one both
    // mean there is nothing to look up.
    if (p.LastRewardId && !p.LastRewardId->empty() && !Contains(p.RewardReceipts, *p.LastRewardId)) {
        return false;
    }
    if (p.LastDuplicateCashCents < 0 || p.LastDuplicateExperience < 0 || p.LastDuplicateExperience > 10'000) {
        return false;
    }
    // Non-zero duplicate experience needs a reward to explain it: a non-empty reward id and a
    // valid outfit id that the player owns. With zero experience these fields may stay unset.
    if (p.LastDuplicateExperience != 0) {
        if (!p.LastRewardId || p.LastRewardId->empty() || !p.LastRewardOutfitId ||
            !NetworkIdentityRules::IsValidStableId(*p.LastRewardOutfitId) ||
            !Contains(p.Owned, *p.LastRewardOutfitId)) {
            return false;
        }
    }
    return true;
}

// Both bounds are inclusive.
bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

}  // namespace

// The player id goes into the look as well as the profile, because validation requires the two to
// match. All other fields keep their member defaults.
PersonalWardrobeProfile PersonalWardrobeProfile::New(const std::string& playerId) {
    PersonalWardrobeProfile profile;
    profile.PlayerId = playerId;
    profile.Look = WardrobeLook{.PlayerId = playerId};
    return profile;
}

bool PersonalWardrobeProfile::Owns(const std::string& itemId) const { return Contains(Owned, itemId); }

AdCouponProfile AdCouponProfile::New(const std::string& playerId) {
    AdCouponProfile profile;
    profile.PlayerId = playerId;
    return profile;
}

const Mapping::RecordMap<WardrobeLook>& WireMapping(Mapping::Tag<WardrobeLook>) {
    using T = WardrobeLook;
    // The map is built on the first call and shared by later ones. C++ makes the initialisation of
    // a function-local static thread-safe, and the returned reference stays valid because the
    // object is not rebuilt.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::OutfitId>("OutfitId")
                                .Add<&T::HeadwearId>("HeadwearId")
                                .Add<&T::Gender>("Gender");
    return map;
}

const Mapping::RecordMap<PersonalWardrobeProfile>& WireMapping(Mapping::Tag<PersonalWardrobeProfile>) {
    using T = PersonalWardrobeProfile;
    // The quoted names are given separately from the members, so renaming a member in C++ need not
    // change the data, while editing a string does.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Owned>("Owned")
                                .Add<&T::Look>("Look")
                                .Add<&T::GenderSelected>("GenderSelected")
                                .Add<&T::ClaimAvailable>("ClaimAvailable")
                                .Add<&T::ParticipationMilliseconds>("ParticipationMilliseconds")
                                .Add<&T::RewardReceipts>("RewardReceipts")
                                .Add<&T::LastRewardId>("LastRewardId")
                                .Add<&T::LastRewardOutfitId>("LastRewardOutfitId")
                                .Add<&T::LastDuplicateCashCents>("LastDuplicateCashCents")
                                .Add<&T::LastDuplicateExperience>("LastDuplicateExperience");
    return map;
}

const Mapping::RecordMap<AdCouponProfile>& WireMapping(Mapping::Tag<AdCouponProfile>) {
    using T = AdCouponProfile;
    // RewardClaims is the one field here with an extra field rule; the others use the default
    // handling of Add.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Balance>("Balance")
                                .Add<&T::Watched>("Watched")
                                .Add<&T::Milestones>("Milestones")
                                .Add<&T::ClaimedMilestoneIds>("ClaimedMilestoneIds")
                                .Add<&T::VideoDate>("VideoDate")
                                .Add<&T::VideosToday>("VideosToday")
                                .Add<&T::ClawDate>("ClawDate")
                                .Add<&T::ClawStage>("ClawStage")
                                .Add<&T::ClawAttemptId>("ClawAttemptId")
                                .Add<&T::ClawAttemptStore>("ClawAttemptStore")
                                .Add<&T::ClawAttemptDate>("ClawAttemptDate")
                                .Add<&T::ClawAttemptStage>("ClawAttemptStage")
                                .Add<&T::ClawPaidCost>("ClawPaidCost")
                                .Add<&T::ClawEventSequence>("ClawEventSequence")
                                .Add<&T::LastClawEvent>("LastClawEvent")
                                .Add<&T::LastClawEventId>("LastClawEventId")
                                .Add<&T::LastClawSource>("LastClawSource")
                                .Add<&T::LastClawDate>("LastClawDate")
                                .Add<&T::LastClawStage>("LastClawStage")
                                .Add<&T::LastClawAmount>("LastClawAmount")
                                .Add<&T::FirstAdDate>("FirstAdDate")
                                .Add<&T::ClosedClawAttempts>("ClosedClawAttempts")
                                .Add<&T::AdFree>("AdFree")
                                .Add<&T::LastOperation>("LastOperation")
                                .Add<&T::RewardClaims>("RewardClaims", Mapping::FieldRule::OmitWhenDefault);
    return map;
}

// A missing look is invalid, so a caller that gets true may dereference it. The check covers the
// form of the ids only; ownership is left to the wardrobe rules.
bool ValidLook(const std::optional<WardrobeLook>& look) {
    return look && NetworkIdentityRules::IsValidStableId(look->PlayerId) &&
           NetworkIdentityRules::IsValidStableId(look->OutfitId) &&
           NetworkIdentityRules::IsValidStableId(look->HeadwearId) && (look->Gender == 0 || look->Gender == 1);
}

// Folds every wardrobe rule into one error, so the message does not tell which rule failed.
void ValidateWardrobeProfile(const PersonalWardrobeProfile& profile) {
    if (!WardrobeProfileValid(profile)) {
        throw Foundation::ArgumentError("Invalid personal wardrobe profile", "profile");
    }
}

// An entry is 32 lowercase hex digits, a colon and a positive decimal number that fits a signed
// 64-bit integer. A number of "0" or "000" is refused, while "007" passes because leading zeros
// are not checked.
bool ValidRewardClaim(const std::string& entry) {
    // The minimum of 34 characters leaves room for one digit after the colon and makes reading
    // index 32 valid.
    if (entry.size() < 34 || entry.size() > 53 || entry[32] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < 32; ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    bool nonZero = false;
    for (std::size_t i = 33; i < entry.size(); ++i) {
        if (entry[i] < '0' || entry[i] > '9') {
            return false;
        }
        nonZero = nonZero || entry[i] != '0';
    }
    // Nineteen digits is the length of the largest signed 64-bit value. Strings of equal length
    // made only of digits sort as their numbers do, so the text comparison finds the limit without
    // parsing and without overflow: a number ending in 5807 at that limit passes, and one higher
    // is refused.
    return nonZero && entry.size() - 33 <= 19 &&
           (entry.size() - 33 < 19 || entry.compare(33, 19, "9223372036854775807") <= 0);
}

void ValidateCouponProfile(const AdCouponProfile& p) {
    std::set<std::string> tickets;
    if (p.RewardClaims.size() > AdCouponProfile::MaximumRewardClaims) {
        throw Foundation::ArgumentError("Invalid reward claim ledger", "profile");
    }
    for (const auto& claim : p.RewardClaims) {
        // Uniqueness looks at the 32 hex digits alone, so two entries that share them are refused
        // even when the numbers after the colon differ.
        if (!ValidRewardClaim(claim) || !tickets.insert(claim.substr(0, 32)).second) {
            throw Foundation::ArgumentError("Invalid reward claim ledger", "profile");
        }
    }
    // These general limits run before the claw rules, so the code further down can rely on a
    // balance and a stage that are already in range.
    if (!NetworkIdentityRules::IsValidStableId(p.PlayerId) || p.Revision < 0 ||
        !InRange(p.Balance, 0, AdCouponProfile::MaximumBalance) || !InRange(p.Watched, 0, 100'000'000) ||
        p.ClawDate < 0 || !InRange(p.ClawStage, 0, 5) || !InRange(p.Milestones, 0, 65'535) ||
        p.LastOperation.size() > 128 || p.VideoDate < 0 || !InRange(p.VideosToday, 0, 100'000'000) ||
        !StableIds(p.ClaimedMilestoneIds, 64)) {
        throw Foundation::ArgumentError("Invalid personal coupon profile", "profile");
    }
    // A non-empty attempt id is what marks an attempt as open, and it selects which of the two
    // rule sets below applies.
    const bool attemptOpen = !p.ClawAttemptId.empty();
    bool valid = (p.ClawAttemptStore.empty() || Crypto::IsSha256Hex(p.ClawAttemptStore)) &&
                 p.ClawAttemptDate >= 0 && InRange(p.ClawAttemptStage, 0, 4) && InRange(p.ClawPaidCost, 0, 100) &&
                 p.ClawEventSequence >= 0 && p.FirstAdDate >= 0 && p.LastClawDate >= 0 &&
                 InRange(p.LastClawStage, 0, 4) && InRange(p.LastClawAmount, 0, 100) &&
                 p.LastClawEvent.size() <= 32 && p.LastClawEventId.size() <= 128 && p.LastClawSource.size() <= 32 &&
                 StableIds(p.ClosedClawAttempts, 64);
    if (valid && !attemptOpen) {
        // Without an open attempt, the balance plus the paid cost must still fit under the
        // maximum: at a full balance, only a cost of 0 passes. A non-zero cost is also tied to
        // claw stage 2 or 4. The sum stays small because both parts were range-checked earlier.
        valid = p.Balance + p.ClawPaidCost <= AdCouponProfile::MaximumBalance &&
                (p.ClawPaidCost == 0 || p.ClawStage == 2 || p.ClawStage == 4);
    } else if (valid) {
        // An open attempt is judged by its own stage, not by the profile's current one. Stages 1
        // and 3 pass the range check above but are refused here, and a non-zero cost further rules
        // out stage 0. The attempt date must be at least 1 and no later than ClawDate, and the id
        // must not be among the closed attempts, so an attempt is never open and closed at once.
        valid = (p.ClawPaidCost == 0 || p.ClawAttemptStage == 2 || p.ClawAttemptStage == 4) &&
                NetworkIdentityRules::IsValidStableId(p.ClawAttemptId) && p.ClawAttemptDate >= 1 &&
                p.ClawAttemptDate <= p.ClawDate &&
                (p.ClawAttemptStage == 0 || p.ClawAttemptStage == 2 || p.ClawAttemptStage == 4) &&
                !Contains(p.ClosedClawAttempts, p.ClawAttemptId);
    }
    if (!valid) {
        throw Foundation::ArgumentError("Invalid personal claw opportunity.", "profile");
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
