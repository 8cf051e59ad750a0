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

bool WardrobeWire::IsRetiredOutfit(const std::string& outfitId) {
    return outfitId.starts_with("player-") && outfitId != DefaultOutfit;
}

const PersonalWardrobeProfile* WardrobeSnapshot::Profile(const std::string& playerId) const {
    for (const auto& profile : Profiles) {
        if (profile.PlayerId == playerId) {
            return &profile;
        }
    }
    return nullptr;
}

WardrobeLook WardrobeSnapshot::Look(const std::string& playerId) const {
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
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Customers>("Customers")
                                .Add<&T::Day>("Day")
                                .Add<&T::Seen>("Seen")
                                .Add<&T::Owned>("Owned")
                                .Add<&T::Looks>("Looks")
                                .Add<&T::Profiles>("Profiles");
    return map;
}

void ValidateWardrobe(const WardrobeSnapshot& s) {
    std::set<std::string> owned;
    std::set<std::string> lookPlayers;
    std::set<std::string> profilePlayers;
    bool valid = s.Owned.size() <= WardrobeWire::MaximumItems && s.Looks.size() <= WardrobeWire::MaximumLooks &&
                 s.Profiles.size() <= WardrobeWire::MaximumProfiles && s.Day >= 0 && s.Seen >= 0 && s.Customers >= s.Seen &&
                 Has(s.Owned, NoHeadwear);
    for (const auto& id : s.Owned) {
        valid = valid && NetworkIdentityRules::IsValidStableId(id) && owned.insert(id).second;
    }
    for (const auto& look : s.Looks) {
        valid = valid && ValidLook(look) && lookPlayers.insert(look.PlayerId).second;
    }
    for (const auto& profile : s.Profiles) {
        valid = valid && profilePlayers.insert(profile.PlayerId).second;
    }
    if (!valid) {
        throw ArgumentError("Invalid wardrobe state", "snapshot");
    }
    for (const auto& profile : s.Profiles) {
        ValidateWardrobeProfile(profile);
    }
    for (const auto& look : s.Looks) {
        const auto* profile = s.Profile(look.PlayerId);
        const auto& items = profile ? profile->Owned : s.Owned;
        if (!Has(items, look.OutfitId) || !Has(items, look.HeadwearId)) {
            throw ArgumentError("Unowned wardrobe look", "snapshot");
        }
    }
}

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
        valid = false;
    }
    if (!valid) {
        throw ArgumentError("Invalid wardrobe personal projection", "profiles");
    }
    auto next = current;
    next.Profiles = profiles;
    next.Looks.clear();
    for (const auto& profile : profiles) {
        next.Looks.push_back(*profile.Look);
    }
    ValidateWardrobe(next);
    return next;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
