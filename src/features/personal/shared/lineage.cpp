/*
 * Tracks which copy of a profile came from which by comparing content hashes and searching lists
 * of earlier ones. Advance and Resolve write those lists through Chain, which removes repeats and
 * limits the length; DescendsFrom reads them, and Validate checks their shape. The migration
 * functions bring older profiles and saves to the current formats, starting a migrated profile
 * with an empty list.
 */
#include "features/personal/shared/lineage.hpp"

#include <algorithm>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using Foundation::ArgumentError;

// Entries in order, repeats dropped (the first stays), the last 64 kept.
std::vector<std::string> Chain(std::vector<std::string> entries) {
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (auto& entry : entries) {
        // The set takes a copy of the string, so moving the entry into the result afterwards does
        // not disturb the lookup.
        if (seen.insert(entry).second) {
            unique.push_back(std::move(entry));
        }
    }
    // Trimming comes after the repeats are gone, so duplicates never push out a distinct ancestor.
    // With 65 unique entries the erased range is just the first one.
    if (unique.size() > PersonalProgressLineage::MaximumAncestors) {
        unique.erase(unique.begin(),
                     unique.end() - static_cast<std::ptrdiff_t>(PersonalProgressLineage::MaximumAncestors));
    }
    return unique;
}

// Accepts 1 to 64 UTF-16 units. "root" and a 32-digit hex name pass; an empty name, "a b" and
// "a_b" do not.
bool BranchValid(const std::string& branch) {
    const auto length = Foundation::Text::Utf16Length(branch);
    if (length < 1 || length > 64 || !Foundation::Text::IsValidUtf8(branch)) {
        return false;
    }
    std::size_t offset = 0;
    // The loop relies on DecodeNext moving the offset past each character it reads.
    while (offset < branch.size()) {
        const auto c = Foundation::Text::DecodeNext(branch, offset);
        if (!c) {
            return false;
        }
        const bool ascii = *c < 0x80;
        const bool alnum = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        // Outside ASCII every letter or digit of another script counts; white space and controls do not.
        if (ascii ? !(alnum || *c == '-') : (Foundation::Text::IsWhiteSpace(*c) || Foundation::Text::IsControl(*c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The ancestors are cleared on a copy, so rewriting a profile's list leaves its hash unchanged and
// earlier references to it stay valid.
std::string PersonalProgressLineage::Hash(const PersonalProgressProfile& profile) {
    auto copy = profile;
    copy.Ancestors.clear();
    return PersonalProgressWire::Hash(ProfileJson(copy));
}

bool PersonalProgressLineage::Same(const PersonalProgressProfile& a, const PersonalProgressProfile& b) {
    return Hash(a) == Hash(b);
}

// A profile counts as its own descendant. Since lists are trimmed, a forebear whose hash has
// dropped off the front is no longer recognised.
bool PersonalProgressLineage::DescendsFrom(const PersonalProgressProfile& next, const PersonalProgressProfile& previous) {
    if (next.PlayerId != previous.PlayerId) {
        return false;
    }
    const auto previousHash = Hash(previous);
    if (Hash(next) == previousHash) {
        return true;
    }
    return std::find(next.Ancestors.begin(), next.Ancestors.end(), previousHash) != next.Ancestors.end();
}

void PersonalProgressLineage::Advance(PersonalProgressProfile& next, const PersonalProgressProfile& previous) {
    if (next.PlayerId != previous.PlayerId || next.Branch != previous.Branch) {
        throw ArgumentError("Cannot advance another personal branch.", "next");
    }
    // Starts from the previous list, so anything already in next.Ancestors is replaced rather than
    // merged.
    auto entries = previous.Ancestors;
    entries.push_back(Hash(previous));
    next.Ancestors = Chain(std::move(entries));
}

PersonalProgressProfile PersonalProgressLineage::Resolve(const PersonalProgressProfile& chosen,
                                                         const PersonalProgressProfile& other) {
    if (chosen.PlayerId != other.PlayerId) {
        throw ArgumentError("Personal account differs.", "other");
    }
    auto result = chosen;
    result.Branch = Crypto::NewGuidHex();
    // Both hashes go in last, so trimming starts with the older entries. Two full lists without
    // overlap give 64 + 64 + 2 = 130 entries; the first 66 go, leaving 62 from the other side and
    // the two hashes.
    auto entries = chosen.Ancestors;
    entries.insert(entries.end(), other.Ancestors.begin(), other.Ancestors.end());
    entries.push_back(Hash(chosen));
    entries.push_back(Hash(other));
    result.Ancestors = Chain(std::move(entries));
    return result;
}

void PersonalProgressLineage::Validate(const PersonalProgressProfile& profile) {
    bool valid = BranchValid(profile.Branch) && profile.Ancestors.size() <= MaximumAncestors;
    std::set<std::string> seen;
    for (const auto& ancestor : profile.Ancestors) {
        // Once one entry fails, the short circuit skips the checks for the rest. A repeated hash
        // is as invalid as a malformed one.
        valid = valid && Crypto::IsSha256Hex(ancestor) && seen.insert(ancestor).second;
    }
    if (!valid) {
        throw ArgumentError("Invalid personal lineage.", "profile");
    }
}

PersonalProgressProfile PersonalProgressLineage::MigrateV2(const PersonalProgressProfile& old) {
    if (old.Format != 2) {
        throw ArgumentError("Expected personal format 2.", "old");
    }
    if (!old.Wardrobe || !old.Coupons) {
        throw ArgumentError("Incomplete legacy personal profile.", "old");
    }
    auto result = old;
    result.Branch = "root";
    result.Format = 3;
    result.Ancestors.clear();
    // Validation has to follow the changes, since it is the migrated form that must satisfy the
    // rules.
    PersonalProgressWire::Validate(result);
    return result;
}

std::optional<PersonalProgressSave> PersonalProgressLineage::MigrateSave(const std::optional<PersonalProgressSave>& save) {
    if (!save || save->Format == 4) {
        return save;
    }
    if ((save->Format != 2 && save->Format != 3) || !save->Progress) {
        throw Foundation::InvalidDataError("Invalid personal save format.");
    }
    PersonalProgressSave migrated{.Format = 4, .Progress = save->Progress};
    if (save->Format == 2) {
        // The loop works on a copy, so when one profile makes MigrateV2 throw, the whole migration
        // fails and the caller's save is unchanged.
        for (auto& profile : migrated.Progress->Profiles) {
            profile = MigrateV2(profile);
        }
    }
    return migrated;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
