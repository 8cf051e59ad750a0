/*
 * Validates the career rules once at construction and then answers lookups over rows that no
 * longer change. Trainable and Specialty go through Find, while ExperiencePerUnit scans the
 * configured action entries. Specialty and ExperiencePerUnit both match configured text against
 * the names from ActionName, so those spellings tie the enumeration to the data tables.
 */
#include "features/personal/server/personal_catalog.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

PersonalCatalog::PersonalCatalog(std::vector<DataTables::WardrobeItemData> rows, DataTables::CareerProgressRuleData career)
    : _career(std::move(career)) {
    // The size test comes first so that the indexing after it is never reached with fewer than
    // three totals. {100, 300, 600} passes; {100, 100, 600} does not, as the totals must strictly
    // increase. MaximumExperience relies on the list being non-empty.
    const auto& t = _career.TierExperienceThresholds;
    const bool valid = t.size() == 3 && t[0] >= 1 && t[0] < t[1] && t[1] < t[2] && t[2] <= 1'000'000 &&
                       _career.DailyLaborExperienceLimit >= 1 && _career.DailyLaborExperienceLimit <= 10'000 &&
                       _career.CouponExperience >= 1 && _career.CouponExperience <= 10'000 &&
                       _career.CouponDailyExchangeLimit >= 1 && _career.CouponDailyExchangeLimit <= 100 &&
                       _career.SpecialtyMultiplier >= 1 && _career.SpecialtyMultiplier <= 10;
    if (!valid) {
        throw Foundation::ArgumentError("Invalid personal career rules.", "career");
    }
    for (auto& row : rows) {
        // The id is copied so the stored row keeps its own Id. For duplicate ids, emplace leaves
        // the first row in place.
        auto id = row.Id;
        _rows.emplace(std::move(id), std::move(row));
    }
}

// The pointer stays valid as long as the catalog, since rows are added only in the constructor.
const DataTables::WardrobeItemData* PersonalCatalog::Find(std::string_view outfitId) const {
    const auto found = _rows.find(outfitId);
    return found == _rows.end() ? nullptr : &found->second;
}

bool PersonalCatalog::Trainable(std::string_view outfitId) const {
    const auto* row = Find(outfitId);
    return row != nullptr && row->Career.Enabled;
}

bool PersonalCatalog::Specialty(std::string_view outfitId, Labor::CareerActionKind kind) const {
    const auto* row = Find(outfitId);
    const auto* name = ActionName(kind);
    return row != nullptr && std::find(row->Career.Specialties.begin(), row->Career.Specialties.end(), name) !=
                                 row->Career.Specialties.end();
}

std::optional<std::int32_t> PersonalCatalog::ExperiencePerUnit(Labor::CareerActionKind kind) const {
    std::optional<std::int32_t> found;
    for (const auto& entry : _career.ActionExperience) {
        if (entry.Action == ActionName(kind)) {
            // A second match gives none even when both rates agree.
            if (found) {
                return std::nullopt;
            }
            found = entry.ExperiencePerUnit;
        }
    }
    return found;
}

const char* PersonalCatalog::ActionName(Labor::CareerActionKind kind) noexcept {
    switch (kind) {
        case Labor::CareerActionKind::Restock: return "Restock";
        case Labor::CareerActionKind::Scan: return "Scan";
        case Labor::CareerActionKind::Checkout: return "Checkout";
        case Labor::CareerActionKind::Clean: return "Clean";
        case Labor::CareerActionKind::OrderPack: return "OrderPack";
        case Labor::CareerActionKind::OrderDelivery: return "OrderDelivery";
        case Labor::CareerActionKind::CatchThief: return "CatchThief";
        case Labor::CareerActionKind::Flyer: return "Flyer";
        case Labor::CareerActionKind::Performance: return "Performance";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
