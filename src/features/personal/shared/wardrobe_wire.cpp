/*
 * Checks the store's wardrobe state and turns a change between two states into an event and back.
 * WardrobeChangeEvent finds the players whose profile or look differs, builds a partial event for
 * them and replays it through ApplyWardrobeEvent, sending the whole state if the replay is not
 * equal to the target. Both functions must therefore agree on how entries are dropped, replaced
 * and ordered. WithPersonalProfiles swaps in a new set of profiles, derives the looks from them
 * and runs ValidateWardrobe on the result.
 */
#include "features/personal/shared/wardrobe_wire.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using Foundation::ArgumentError;
using Multiplayer::Core::NetworkIdentityRules;

bool Has(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

// Decides by name alone, so it also works for ids without a catalog row. The default outfit is
// exempt whatever its prefix.
bool WardrobeWire::IsRetiredOutfit(const std::string& outfitId) {
    return outfitId.starts_with("player-") && outfitId != DefaultOutfit;
}

// The pointer leads into Profiles and is lost when that vector is changed or the snapshot goes
// away.
const PersonalWardrobeProfile* WardrobeSnapshot::Profile(const std::string& playerId) const {
    for (const auto& profile : Profiles) {
        if (profile.PlayerId == playerId) {
            return &profile;
        }
    }
    return nullptr;
}

WardrobeLook WardrobeSnapshot::Look(const std::string& playerId) const {
    // A profile without a look does not end the search; Looks is tried next.
    if (const auto* profile = Profile(playerId); profile && profile->Look) {
        return *profile->Look;
    }
    for (const auto& look : Looks) {
        if (look.PlayerId == playerId) {
            return look;
        }
    }
    return WardrobeLook{.PlayerId = playerId};
}

const Mapping::RecordMap<WardrobeSnapshot>& WireMapping(Mapping::Tag<WardrobeSnapshot>) {
    using T = WardrobeSnapshot;
    // Built on the first call and shared afterwards. A new member of the snapshot needs its own
    // Add here to be part of the mapping.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Customers>("Customers")
                                .Add<&T::Day>("Day")
                                .Add<&T::Seen>("Seen")
                                .Add<&T::Owned>("Owned")
                                .Add<&T::Looks>("Looks")
                                .Add<&T::Profiles>("Profiles")
                                .Add<&T::Partial>("Partial", Mapping::FieldRule::OmitWhenDefault)
                                .Add<&T::Removed>("Removed", Mapping::FieldRule::OmitWhenDefault);
    return map;
}

void ValidateWardrobe(const WardrobeSnapshot& s) {
    const auto self = [](const std::string& id) -> const std::string& { return id; };
    const auto player = [](const auto& entry) -> const std::string& { return entry.PlayerId; };
    const auto stable = [](const std::string& id) { return NetworkIdentityRules::IsValidStableId(id); };
    // Removed may be filled only on a partial event, and holds at most 128 + 8 = 136 players, the
    // most that looks and profiles could name together.
    bool valid = s.Owned.size() <= WardrobeWire::MaximumItems && s.Looks.size() <= WardrobeWire::MaximumLooks &&
                 s.Profiles.size() <= WardrobeWire::MaximumProfiles && s.Day >= 0 && s.Seen >= 0 && s.Customers >= s.Seen &&
                 Has(s.Owned, NoHeadwear) && (s.Partial || s.Removed.empty()) &&
                 s.Removed.size() <= WardrobeWire::MaximumLooks + WardrobeWire::MaximumProfiles;
    // Starting with `valid &&` skips these walks over the lists once a size limit has failed.
    valid = valid && std::all_of(s.Removed.begin(), s.Removed.end(), stable) && AllDistinct(s.Removed, self) &&
            std::all_of(s.Owned.begin(), s.Owned.end(), stable) && AllDistinct(s.Owned, self) &&
            std::all_of(s.Looks.begin(), s.Looks.end(), [](const auto& look) { return ValidLook(look); }) &&
            AllDistinct(s.Looks, player) && AllDistinct(s.Profiles, player);
    if (!valid) {
        throw ArgumentError("Invalid wardrobe state", "snapshot");
    }
    for (const auto& profile : s.Profiles) {
        ValidateWardrobeProfile(profile);
    }
    for (const auto& look : s.Looks) {
        const auto* profile = s.Profile(look.PlayerId);
        // A player with a profile is judged by that profile's items alone. If the store owns an
        // outfit but the profile does not, wearing it is refused; players without a profile use
        // the store's list.
        const auto& items = profile ? profile->Owned : s.Owned;
        if (!Has(items, look.OutfitId) || !Has(items, look.HeadwearId)) {
            throw ArgumentError("Unowned wardrobe look", "snapshot");
        }
    }
}

namespace {

template <typename Entry>
const Entry* EntryOf(const std::vector<Entry>& entries, const std::string& player) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.PlayerId == player; });
    return found == entries.end() ? nullptr : &*found;
}

// Replacing keeps an entry's position and a new one goes to the end. Snapshots compare their lists
// in order, so this decides whether a replay equals the target.
template <typename Entry>
void Upsert(std::vector<Entry>& entries, const Entry& entry) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.PlayerId == entry.PlayerId; });
    if (found == entries.end()) {
        entries.push_back(entry);
    } else {
        *found = entry;
    }
}

}  // namespace

// Compares in both directions: `next` against `current` finds new and changed entries, `current`
// against `next` finds lost ones. Players in neither group stay out of the event.
WardrobeSnapshot WardrobeChangeEvent(const WardrobeSnapshot& current, const WardrobeSnapshot& next) {
    std::vector<std::string> touched;
    std::vector<std::string> removed;
    const auto touch = [&](const std::string& player) {
        if (!Has(touched, player)) {
            touched.push_back(player);
        }
    };
    for (const auto& profile : next.Profiles) {
        if (const auto* before = EntryOf(current.Profiles, profile.PlayerId); !before || *before != profile) {
            touch(profile.PlayerId);
        }
    }
    for (const auto& look : next.Looks) {
        if (const auto* before = EntryOf(current.Looks, look.PlayerId); !before || *before != look) {
            touch(look.PlayerId);
        }
    }
    // A player who loses a profile or a look is dropped whole; what the player keeps comes back with the event.
    const auto lose = [&](const std::string& player) {
        // The player must count as touched too, or what they keep would be filtered out of the
        // event while Removed drops it at the receiver.
        touch(player);
        if (!Has(removed, player)) {
            removed.push_back(player);
        }
    };
    for (const auto& profile : current.Profiles) {
        if (!EntryOf(next.Profiles, profile.PlayerId)) {
            lose(profile.PlayerId);
        }
    }
    for (const auto& look : current.Looks) {
        if (!EntryOf(next.Looks, look.PlayerId)) {
            lose(look.PlayerId);
        }
    }
    auto event = next;
    event.Partial = true;
    event.Removed = std::move(removed);
    // Profile and look are kept together even if one of them changed, so ValidateWardrobe can
    // judge a look in the event by its owner's items.
    std::erase_if(event.Profiles, [&](const auto& profile) { return !Has(touched, profile.PlayerId); });
    std::erase_if(event.Looks, [&](const auto& look) { return !Has(touched, look.PlayerId); });
    // Order can defeat a partial event. With profiles p1, p2, if p1 loses a look but keeps the
    // profile, the replay drops p1 and adds it back at the end, giving p2, p1; the whole state is
    // returned instead.
    if (ApplyWardrobeEvent(current, event) != next) {
        auto whole = next;
        whole.Partial = false;
        whole.Removed.clear();
        return whole;
    }
    return event;
}

WardrobeSnapshot ApplyWardrobeEvent(const WardrobeSnapshot& current, const WardrobeSnapshot& event) {
    // Starting from the event takes over the store's own members, such as Owned and Day, for
    // partial events too; just Profiles and Looks are then rebuilt from `current`.
    auto next = event;
    next.Partial = false;
    next.Removed.clear();
    if (!event.Partial) {
        return next;
    }
    next.Profiles = current.Profiles;
    next.Looks = current.Looks;
    // Dropping has to come before the upserts, or a player named in both places would lose the
    // entries the event brings back.
    std::erase_if(next.Profiles, [&](const auto& profile) { return Has(event.Removed, profile.PlayerId); });
    std::erase_if(next.Looks, [&](const auto& look) { return Has(event.Removed, look.PlayerId); });
    for (const auto& profile : event.Profiles) {
        Upsert(next.Profiles, profile);
    }
    for (const auto& look : event.Looks) {
        Upsert(next.Looks, look);
    }
    return next;
}

// Profiles alone shape the result; `imported` is checked but not stored. Its ids must be valid,
// distinct and each belong to one of the profiles.
WardrobeSnapshot WithPersonalProfiles(const WardrobeSnapshot& current, const std::vector<PersonalWardrobeProfile>& profiles,
                                      const std::vector<std::string>& imported) {
    std::set<std::string> seen;
    bool valid = profiles.size() <= WardrobeWire::MaximumProfiles && imported.size() <= WardrobeWire::MaximumProfiles;
    for (const auto& id : imported) {
        valid = valid && NetworkIdentityRules::IsValidStableId(id) && seen.insert(id).second &&
                std::any_of(profiles.begin(), profiles.end(), [&](const auto& p) { return p.PlayerId == id; });
    }
    try {
        for (const auto& profile : profiles) {
            ValidateWardrobeProfile(profile);
        }
    } catch (const ArgumentError&) {
        // Turns a profile's own error into the one message used for all bad input here; other
        // exception types pass through.
        valid = false;
    }
    if (!valid) {
        throw ArgumentError("Invalid wardrobe personal projection", "profiles");
    }
    auto next = current;
    next.Profiles = profiles;
    // Looks of players without a profile in the new set are dropped.
    next.Looks.clear();
    for (const auto& profile : profiles) {
        next.Looks.push_back(*profile.Look);
    }
    // Also catches two profiles for one player, which the loop above does not compare; that case
    // reports "Invalid wardrobe state".
    ValidateWardrobe(next);
    return next;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
