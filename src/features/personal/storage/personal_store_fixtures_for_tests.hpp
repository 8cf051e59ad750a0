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
    return std::make_shared<const Shared::WardrobeRules>(std::vector<DataTables::WardrobeItemData>{
        row(Shared::DefaultOutfit, 0, true, false), row(Shared::NoHeadwear, 2, true, false),
        row("outfit-chef", 1, false, true)});
}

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
    return std::make_unique<Storage::PersonalProgressStore>(directory, "account-a", StoreWardrobe(), StoreCareerRules(),
                                                            std::move(hook), std::move(player), std::move(protection));
}

}  // namespace Quorvane::Pellowick::Features::Personal::Testing
