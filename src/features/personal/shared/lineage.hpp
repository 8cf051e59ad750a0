#pragma once

// Lineage of personal profiles: content hashes chained as ancestors, so that a copy is known to descend from
// another and two diverged copies are never silently overwritten.

#include <optional>
#include <string>

#include "features/personal/shared/profile.hpp"
#include "features/personal/shared/wire_records.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct PersonalProgressLineage {
    static constexpr std::size_t MaximumAncestors = 64;

    // Hash of the profile's JSON with its ancestors emptied.
    static std::string Hash(const PersonalProgressProfile& profile);
    static bool Same(const PersonalProgressProfile& a, const PersonalProgressProfile& b);
    static bool DescendsFrom(const PersonalProgressProfile& next, const PersonalProgressProfile& previous);
    // next.Ancestors = previous.Ancestors + Hash(previous), without repeats, last 64.
    // ArgumentError "Cannot advance another personal branch." across players or branches.
    static void Advance(PersonalProgressProfile& next, const PersonalProgressProfile& previous);
    // A copy of `chosen` on a new branch descending from both sides. ArgumentError "Personal account differs.".
    static PersonalProgressProfile Resolve(const PersonalProgressProfile& chosen, const PersonalProgressProfile& other);
    // ArgumentError "Invalid personal lineage.".
    static void Validate(const PersonalProgressProfile& profile);
    // Format 2 to 3: branch "root", no ancestors, validated. ArgumentError "Expected personal format 2.".
    static PersonalProgressProfile MigrateV2(const PersonalProgressProfile& old);
    // A store's save of format 2 or 3 as format 4 (format-2 profiles through MigrateV2); format 4 and none as
    // they are. InvalidDataError "Invalid personal save format." for any other format or a save without state.
    static std::optional<PersonalProgressSave> MigrateSave(const std::optional<PersonalProgressSave>& save);
};

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
