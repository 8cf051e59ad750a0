/*
 * Builds the shared inputs for tests of the personal progress store: rules objects, an opened
 * store, and ready-made gift records and rewards. OpenStore feeds the wardrobe and career rules
 * into a store for "account-a", the same account that GiftRecord writes into its journals, so the
 * records fit that store. Each call builds fresh objects, so two stores opened on one directory
 * share what is on disk and not these rules.
 */
#pragma once

// A small wardrobe catalog, career rules and store factory for tests of the personal progress file.

#include <memory>
#include <string>

#include "content/persistence/serialization/save_payload_protection.hpp"
#include "features/personal/storage/personal_progress_store.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {

inline std::shared_ptr<const Shared::WardrobeRules> StoreWardrobe() {
    auto row = [](std::string id, std::int32_t category, bool owned, bool career) {
        DataTables::WardrobeItemData item;
        item.Id = std::move(id);
        item.Category = category;
        item.Available = true;
        item.DefaultOwned = owned;
        item.Career.Enabled = career;
        return item;
    };
    // Two items are owned from the start and "outfit-chef" is an unowned career item, so a test
    // can tell default ownership from ownership gained later.
    return std::make_shared<const Shared::WardrobeRules>(std::vector<DataTables::WardrobeItemData>{
        row(Shared::DefaultOutfit, 0, true, false), row(Shared::NoHeadwear, 2, true, false),
        row("outfit-chef", 1, false, true)});
}

// The daily labor limit of 120 lies between the first threshold, 100, and the second, 300.
inline std::shared_ptr<const DataTables::CareerProgressRuleData> StoreCareerRules() {
    auto rules = std::make_shared<DataTables::CareerProgressRuleData>();
    rules->TierExperienceThresholds = {100, 300, 600};
    rules->DailyLaborExperienceLimit = 120;
    rules->CouponDailyExchangeLimit = 3;
    return rules;
}

inline std::unique_ptr<Storage::PersonalProgressStore> OpenStore(
    const std::filesystem::path& directory,
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection,
    std::optional<std::string> player = std::nullopt, Storage::PersonalProgressStore::BeforeReplace hook = {}) {
    // The hook goes before the player here, the reverse of this helper's own parameter order.
    return std::make_unique<Storage::PersonalProgressStore>(directory, "account-a", StoreWardrobe(), StoreCareerRules(),
                                                            std::move(hook), std::move(player), std::move(protection));
}

// A journalled gift attempt of code `code` with request id "<n padded to 32 digits>".
inline Storage::AccountGiftRecord GiftRecord(int requestId, int code, std::optional<std::string> response = {},
                                             std::int64_t requestedUtc = 1'700'000'000) {
    auto id = std::to_string(requestId);
    Storage::GiftJournal journal;
    journal.RequestId = std::string(32 - id.size(), '0') + id;
    journal.PlayerId = "account-a";
    journal.StoreKey = Storage::GiftLedger::AccountGiftStoreKey();
    // Records made with the same code number share a hash even when their request ids differ,
    // which lets a test build two attempts at one code.
    journal.CodeHash = Shared::PersonalProgressWire::Hash("code-" + std::to_string(code));
    journal.Response = std::move(response);
    journal.RequestedUtc = requestedUtc;
    // An unanswered record keeps its default receive time; an answered one is received one second
    // after the request.
    if (journal.Response) journal.ReceivedUtc = requestedUtc + 1;
    Storage::AccountGiftRecord record;
    record.Journal = std::move(journal);
    return record;
}

inline Shared::GiftReward CouponReward(std::int32_t coupons, std::int64_t cashCents = 0) {
    Shared::GiftReward reward;
    // The id depends on the coupon count alone, so CouponReward(5) and CouponReward(5, 100) carry
    // the same id.
    reward.Id = Shared::PersonalProgressWire::Hash("reward-" + std::to_string(coupons));
    reward.Coupons = coupons;
    reward.StoreCashCents = cashCents;
    return reward;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Testing
