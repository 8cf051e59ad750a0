#pragma once

// The personal progress wire contract: ids and limits, the hash and the store key, profile validation, gift
// rewards, the labour event and the cutting of a transfer text into upload pieces.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/command_messages.hpp"
#include "features/labor/labor_records.hpp"
#include "features/personal/shared/profile.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct PersonalProgressWire {
    static constexpr std::uint16_t Import = 710;
    static constexpr std::uint16_t Train = 711;
    static constexpr std::uint16_t Event = 712;
    static constexpr std::uint16_t Snapshot = 713;
    static constexpr std::uint16_t LaborSignal = 714;
    static constexpr std::uint16_t OperationSignal = 715;
    static constexpr std::uint16_t Chunk = 716;
    static constexpr std::uint16_t MarkTrialHint = 717;
    static constexpr std::uint16_t ClaimGift = 718;
    static constexpr std::uint16_t Save = 230;
    static constexpr std::uint16_t Schema = 4;
    static constexpr std::size_t MaximumProfiles = 8;
    static constexpr std::size_t MaximumCareers = 32;
    static constexpr std::size_t MaximumStores = 64;
    static constexpr std::size_t MaximumReceipts = 64;
    static constexpr std::size_t MaximumProfileBytes = 65'536;
    static constexpr std::size_t MaximumStoreReceipts = 4'096;
    static constexpr std::size_t MaximumPendingAwards = 256;
    static constexpr std::size_t MaximumAncestors = 64;

    // Lower-case hexadecimal SHA-256 of the text's UTF-8 bytes.
    static std::string Hash(std::string_view text);
    // Hash of platform, '\n', owner, '\n', save id. ArgumentError when a part is empty or white space.
    static std::string StoreKey(std::string_view platform, std::string_view owner, std::string_view saveId);
    // The platform part of an account's store keys (the ZadEzi platform's accounts).
    static constexpr std::string_view AccountPlatform = "zadezi";
    // The key of the store `saveId` of `account`: StoreKey(AccountPlatform, account, saveId). Every part of the
    // game that names an account's store in personal progress (rooms, single player, gift claims, the store page's
    // gift warning) takes it from here.
    static std::string AccountStoreKey(std::string_view account, std::string_view saveId);
    // The one key earlier versions gave every store of an account (StoreKey("local", "host", "store-1")): a store's
    // saved personal progress that holds it is taken under the store's own key once, as it is restored.
    static std::string EarlierSharedStoreKey();

    // ArgumentError naming the first broken rule (see the README for the order).
    static void Validate(const PersonalProgressProfile& profile);
    // ArgumentError "Invalid career experience." unless at most 32 entries, valid ids, 0..1,000,000, distinct.
    static void ValidateExperience(const std::vector<CareerExperience>& entries);

    // The labour record as internal event 714 (schema 4).
    static Networking::Protocol::DomainEventRecord Labor(const Labor::CareerLaborRecord& record);
};

// Record of the labour event's payload; the JSON of a `CareerLaborRecord`.
std::string LaborJson(const Labor::CareerLaborRecord& record);
bool TryReadLabor(std::string_view text, Labor::CareerLaborRecord& record);

struct PersonalProgressChunkLimits {
    static constexpr std::size_t MaximumCharacters = 1'024;
    static constexpr std::size_t MaximumChunks = 128;
};

// Pieces of 1,024 characters, the last one shorter; one piece per started 1,024 characters.
std::vector<std::string> SplitTransferText(std::string_view text);

struct GiftReward {
    std::string Id;
    std::int32_t Coupons = 0;
    std::int64_t StoreCashCents = 0;
    std::vector<std::string> Outfits;

    // ArgumentError "礼包内容无效".
    void Validate() const;
    // ArgumentError "礼包领取记录无效".
    static void ValidateLedger(const std::vector<std::string>& ledger);
    // Adds the coupons and outfits to the profile and records the gift; nothing for a gift already received.
    // `knownOutfit` answers whether the store's wardrobe knows an outfit id. ArgumentError with the player's
    // text; nothing changes unless every check passed.
    void Apply(PersonalProgressProfile& profile, const std::function<bool(const std::string&)>& knownOutfit) const;

    friend bool operator==(const GiftReward&, const GiftReward&) = default;
};

const Mapping::RecordMap<GiftReward>& WireMapping(Mapping::Tag<GiftReward>);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
