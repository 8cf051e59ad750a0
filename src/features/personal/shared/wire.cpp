/*
 * Derives store keys, checks a whole personal progress profile, credits gifts to a profile and
 * converts labour records to and from JSON. Validate starts with the profile's shape, goes on
 * through its parts and ends with its JSON size, throwing ArgumentError at the first broken rule.
 * GiftReward::Apply makes its checks before it changes the profile, then leaves the gift's Id in
 * GiftReceipts so that a second claim does nothing. LaborJson and TryReadLabor both go through
 * LaborPayload, so the two directions share one set of field names. Nothing is kept between calls
 * apart from the static field maps.
 */
#include "features/personal/shared/wire.hpp"

#include <algorithm>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/personal/shared/lineage.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using Foundation::ArgumentError;
using Multiplayer::Core::NetworkIdentityRules;

// JSON form of a CareerLaborRecord. It differs in SourceId, which is optional here: an empty
// string in the record becomes nullopt, and nullopt becomes an empty string again on reading.
struct LaborPayload {
    std::string ActorPlayerId;
    std::optional<std::string> OutfitId;
    std::optional<std::string> SourceId;
    Labor::CareerActionKind Kind{};
    std::int32_t Units = 0;
    std::int32_t BusinessDay = 0;
    bool Natural = true;
};

// The mapping code picks this overload by its Tag type. The strings are the stored names:
// WriteState puts this JSON inside pending awards, so a renamed string no longer matches saves
// already written.
const Mapping::RecordMap<LaborPayload>& WireMapping(Mapping::Tag<LaborPayload>) {
    using T = LaborPayload;
    // Built on the first call and kept for the life of the program, so returning a reference is
    // valid.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ActorPlayerId>("ActorPlayerId")
                                .Add<&T::OutfitId>("OutfitId")
                                .Add<&T::SourceId>("SourceId")
                                .Add<&T::Kind>("Kind")
                                .Add<&T::Units>("Units")
                                .Add<&T::BusinessDay>("BusinessDay")
                                .Add<&T::Natural>("Natural");
    return map;
}

bool Blank(std::string_view text) { return Foundation::Text::IsNullOrWhiteSpace(text); }
bool IsHex64(const std::string& text) { return Crypto::IsSha256Hex(text); }

// Checks the limits that need no walk through the lists. The order inside the condition matters:
// Wardrobe and Coupons are tested for presence before they are dereferenced, and the coupon
// revision is tested for being negative before the cast, which would turn -1 into a huge unsigned
// number. Profile, wardrobe and coupons must carry the same player id and the same revision, so
// code that advances one revision has to advance all three.
bool ProfileShapeValid(const PersonalProgressProfile& p) {
    if (p.Format != 3 || !NetworkIdentityRules::IsValidStableId(p.PlayerId) || p.Revision > MaximumProfileRevision ||
        !p.Wardrobe || !p.Coupons || p.Wardrobe->PlayerId != p.PlayerId || p.Coupons->PlayerId != p.PlayerId ||
        p.Wardrobe->Revision != p.Revision || p.Coupons->Revision < 0 ||
        static_cast<std::uint64_t>(p.Coupons->Revision) != p.Revision ||
        p.Careers.size() > PersonalProgressWire::MaximumCareers || p.Stores.size() > PersonalProgressWire::MaximumStores ||
        p.BoostDate < 0 || p.BoostsToday < 0 || p.BoostsToday > 100 ||
        p.Receipts.size() > PersonalProgressWire::MaximumReceipts) {
        return false;
    }
    const auto& s = p.Statistics;
    if (Foundation::Text::Utf16Length(p.Notice) > 128 || s.LaborExperience < 0 || s.TrainingExperience < 0 ||
        s.DuplicateExperience < 0 || s.TrainingCoupons < 0) {
        return false;
    }
    // The trial hint may be marked as shown only on a profile that has a manual checkout; the
    // other three combinations of the two flags pass.
    return !(p.TrialHintShown && !p.HasManualCheckout);
}

}  // namespace

std::string PersonalProgressWire::Hash(std::string_view text) { return Crypto::Sha256Hex(text); }

std::string PersonalProgressWire::StoreKey(std::string_view platform, std::string_view owner, std::string_view saveId) {
    if (Blank(platform) || Blank(owner) || Blank(saveId)) {
        throw ArgumentError("A persistent platform, store owner and save ID are required.", "platform");
    }
    std::string joined;
    // The line breaks mark where one part ends: without them "ab" + "c" and "a" + "bc" would give
    // the same key. Changing this layout changes every key, including those already held in saved
    // states.
    joined.append(platform).append("\n").append(owner).append("\n").append(saveId);
    return Hash(joined);
}

std::string PersonalProgressWire::AccountStoreKey(std::string_view account, std::string_view saveId) {
    return StoreKey(AccountPlatform, account, saveId);
}

std::string PersonalProgressWire::EarlierSharedStoreKey() { return StoreKey("local", "host", "store-1"); }

void PersonalProgressWire::ValidateExperience(const std::vector<CareerExperience>& entries) {
    std::set<std::string> seen;
    bool valid = entries.size() <= MaximumCareers;
    for (const auto& entry : entries) {
        // The insert comes last, so an id is recorded only while all earlier tests hold; its
        // second is false for an id seen before. After one failure the rest of the loop tests
        // nothing more.
        valid = valid && NetworkIdentityRules::IsValidStableId(entry.OutfitId) && entry.Experience >= 0 &&
                entry.Experience <= 1'000'000 && seen.insert(entry.OutfitId).second;
    }
    if (!valid) {
        throw ArgumentError("Invalid career experience.", "entries");
    }
}

void PersonalProgressWire::Validate(const PersonalProgressProfile& p) {
    // Has to run first, since the wardrobe and coupon checks below dereference both optionals
    // without testing them again.
    if (!ProfileShapeValid(p)) {
        throw ArgumentError("Invalid personal progress profile.", "profile");
    }
    // A session id is accepted only under policy 1, while policy 1 without a session id is also
    // valid. Policy 0 with a session id fails.
    const bool sessionValid =
        (p.RecoveryPolicy == 0 || p.RecoveryPolicy == 1) &&
        (!p.SessionId || (p.RecoveryPolicy == 1 && NetworkIdentityRules::IsValidStableId(*p.SessionId)));
    if (!sessionValid) {
        throw ArgumentError("Invalid personal session.", "profile");
    }
    PersonalProgressLineage::Validate(p);
    GiftReward::ValidateLedger(p.GiftReceipts);
    ValidateWardrobeProfile(*p.Wardrobe);
    ValidateCouponProfile(*p.Coupons);
    ValidateExperience(p.Careers);
    std::set<std::string> keys;
    for (const auto& ledger : p.Stores) {
        if (!IsHex64(ledger.Key) || ledger.Day < 1) {
            throw ArgumentError("Invalid personal labor ledger.", "profile");
        }
        ValidateExperience(ledger.Earned);
    }
    // Duplicates are looked for in a second pass, so a malformed ledger anywhere in the list is
    // reported ahead of a repeated key. With keys A, A and a malformed third one, the error is the
    // invalid ledger.
    for (const auto& ledger : p.Stores) {
        if (!keys.insert(ledger.Key).second) {
            throw ArgumentError("Duplicate personal store ledger.", "profile");
        }
    }
    for (const auto& receipt : p.Receipts) {
        // Sequences run from 1 up to the profile's OperationSequence: with OperationSequence 5, a
        // receipt numbered 6 is rejected.
        if (receipt.Sequence < 1 || receipt.Sequence > p.OperationSequence ||
            !NetworkIdentityRules::IsValidStableId(receipt.RequestId) || receipt.Fingerprint.size() != 64) {
            throw ArgumentError("Invalid personal operation receipt.", "profile");
        }
    }
    std::set<std::uint64_t> sequences;
    for (const auto& receipt : p.Receipts) {
        if (!sequences.insert(receipt.Sequence).second) {
            throw ArgumentError("Duplicate personal operation sequence.", "profile");
        }
    }
    // Left to the end because it serialises the whole profile. The limit counts bytes of JSON, and
    // exactly 65,536 still passes.
    if (ProfileJson(p).size() > MaximumProfileBytes) {
        throw ArgumentError("Personal progress exceeds import budget.", "profile");
    }
}

std::string LaborJson(const Labor::CareerLaborRecord& record) {
    LaborPayload payload{.ActorPlayerId = record.ActorPlayerId,
                         .OutfitId = record.OutfitId,
                         .SourceId = record.SourceId.empty() ? std::nullopt : std::optional(record.SourceId),
                         .Kind = record.Kind,
                         .Units = record.Units,
                         .BusinessDay = record.BusinessDay,
                         .Natural = record.Natural};
    return Mapping::RecordJson::Write(payload);
}

// On failure it returns false and leaves the caller's record untouched, because the text is read
// into a local payload first.
bool TryReadLabor(std::string_view text, Labor::CareerLaborRecord& record) {
    LaborPayload payload;
    if (!Mapping::RecordJson::TryReadObject(text, payload)) {
        return false;
    }
    // Designated initialisers must follow the declaration order of CareerLaborRecord, where
    // BusinessDay comes before Kind, unlike in LaborPayload.
    record = Labor::CareerLaborRecord{.ActorPlayerId = payload.ActorPlayerId,
                                      .OutfitId = payload.OutfitId,
                                      .SourceId = payload.SourceId.value_or(std::string()),
                                      .BusinessDay = payload.BusinessDay,
                                      .Kind = payload.Kind,
                                      .Units = payload.Units,
                                      .Natural = payload.Natural};
    return true;
}

Networking::Protocol::DomainEventRecord PersonalProgressWire::Labor(const Labor::CareerLaborRecord& record) {
    return {.TypeId = LaborSignal, .SchemaVersion = Schema, .Payload = LaborJson(record)};
}

std::vector<std::string> SplitTransferText(std::string_view text) {
    std::vector<std::string> pieces;
    // For 2,500 characters this yields pieces of 1,024, 1,024 and 452; substr shortens the last
    // one by itself. An empty text yields no pieces at all.
    for (std::size_t at = 0; at < text.size(); at += PersonalProgressChunkLimits::MaximumCharacters) {
        pieces.emplace_back(text.substr(at, PersonalProgressChunkLimits::MaximumCharacters));
    }
    return pieces;
}

const Mapping::RecordMap<GiftReward>& WireMapping(Mapping::Tag<GiftReward>) {
    using T = GiftReward;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::Coupons>("Coupons")
                                .Add<&T::StoreCashCents>("StoreCashCents")
                                .Add<&T::Outfits>("Outfits");
    return map;
}

void GiftReward::Validate() const {
    std::set<std::string> seen;
    // At least one of coupons, store cash and outfits must be present: a gift with a single outfit
    // and zero amounts passes, one with nothing in it fails. The limits of 10,000 coupons and 16
    // outfits are inclusive.
    bool valid = IsHex64(Id) && Coupons >= 0 && Coupons <= 10'000 && Outfits.size() <= 16 && StoreCashCents >= 0 &&
                 StoreCashCents <= 16'000'000 && (!Outfits.empty() || StoreCashCents != 0 || Coupons != 0);
    for (const auto& outfit : Outfits) {
        valid = valid && !outfit.empty() && Foundation::Text::Utf16Length(outfit) <= 128 && seen.insert(outfit).second;
    }
    if (!valid) {
        throw ArgumentError("礼包内容无效", "reward");
    }
}

void GiftReward::ValidateLedger(const std::vector<std::string>& ledger) {
    std::set<std::string> seen;
    bool valid = ledger.size() <= 256;
    for (const auto& id : ledger) {
        valid = valid && IsHex64(id) && seen.insert(id).second;
    }
    if (!valid) {
        throw ArgumentError("礼包领取记录无效", "ledger");
    }
}

void GiftReward::Apply(PersonalProgressProfile& profile,
                       const std::function<bool(const std::string&)>& knownOutfit) const {
    Validate();
    ValidateLedger(profile.GiftReceipts);
    // Tested before the full-ledger check, so claiming a known gift again is a quiet no-op even
    // when 256 receipts are stored.
    if (std::find(profile.GiftReceipts.begin(), profile.GiftReceipts.end(), Id) != profile.GiftReceipts.end()) {
        return;
    }
    // One more entry would make 257, which ValidateLedger refuses on the next call.
    if (profile.GiftReceipts.size() >= 256) {
        throw ArgumentError("礼包领取记录已满", "profile");
    }
    if (!profile.Wardrobe || !profile.Coupons) {
        throw ArgumentError("Invalid personal progress profile.", "profile");
    }
    auto& coupons = *profile.Coupons;
    // The balance, the gift and ClawPaidCost must fit under the maximum together. With a gift of
    // 100 and a ClawPaidCost of 30, the balance may be at most MaximumBalance - 130.
    if (coupons.Balance > AdCouponProfile::MaximumBalance - Coupons - coupons.ClawPaidCost) {
        throw ArgumentError("广告券余额已达上限，请使用后再领取", "profile");
    }
    for (const auto& outfit : Outfits) {
        // An empty knownOutfit counts as knowing no outfit; calling it would throw
        // std::bad_function_call instead. A gift without outfits never reaches this test.
        if (!knownOutfit || !knownOutfit(outfit)) {
            throw ArgumentError("礼包含未支持的服装，请更新游戏", "reward");
        }
    }
    // Works on a copy, so that a wardrobe refused by ValidateWardrobeProfile, for example after
    // outgrowing its limits, leaves the profile as it was.
    auto wardrobe = *profile.Wardrobe;
    for (const auto& outfit : Outfits) {
        // An outfit the player already owns is skipped, with nothing given in its place.
        if (!wardrobe.Owns(outfit)) {
            wardrobe.Owned.push_back(outfit);
        }
    }
    ValidateWardrobeProfile(wardrobe);
    // The changes to the profile start here, after the last check that can refuse the gift.
    // StoreCashCents is not credited by this method, and no revision is advanced.
    coupons.Balance += Coupons;
    profile.Wardrobe = std::move(wardrobe);
    profile.GiftReceipts.push_back(Id);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
