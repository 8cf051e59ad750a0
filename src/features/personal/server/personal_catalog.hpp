#pragma once

// What the personal progress authority reads of the wardrobe rows and the career row: which outfits exist,
// which train as careers, their specialties, the maximum experience and the labour rates.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "features/labor/labor_records.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

class PersonalCatalog {
public:
    // ArgumentError "Invalid personal career rules." for thresholds that are not three increasing totals or
    // limits out of their ranges.
    PersonalCatalog(std::vector<DataTables::WardrobeItemData> rows, DataTables::CareerProgressRuleData career);

    const DataTables::WardrobeItemData* Find(std::string_view outfitId) const;
    bool Knows(std::string_view outfitId) const { return Find(outfitId) != nullptr; }
    bool Trainable(std::string_view outfitId) const;
    bool Specialty(std::string_view outfitId, Labor::CareerActionKind kind) const;
    // Experience per unit of the kind: the one configured entry, or none when missing or ambiguous.
    std::optional<std::int32_t> ExperiencePerUnit(Labor::CareerActionKind kind) const;
    const DataTables::CareerProgressRuleData& Career() const noexcept { return _career; }
    std::int32_t MaximumExperience() const noexcept { return _career.TierExperienceThresholds.back(); }

    static const char* ActionName(Labor::CareerActionKind kind) noexcept;

private:
    std::map<std::string, DataTables::WardrobeItemData, std::less<>> _rows;
    DataTables::CareerProgressRuleData _career;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Server
