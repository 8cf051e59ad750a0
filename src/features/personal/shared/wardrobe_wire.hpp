#pragma once

// The store's wardrobe state as the wire carries it (event 510, snapshot section 610) and its checks.

#include <cstdint>
#include <string>
#include <vector>

#include "features/personal/shared/nested_profiles.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

struct WardrobeWire {
    static constexpr std::uint16_t Buy = 300;
    static constexpr std::uint16_t Equip = 301;
    static constexpr std::uint16_t UnlockAll = 302;
    static constexpr std::uint16_t ImportPersonal = 303;
    static constexpr std::uint16_t Event = 510;
    static constexpr std::uint16_t Snapshot = 610;
    static constexpr std::uint16_t Save = 160;
    static constexpr std::uint16_t Schema = 4;
    static constexpr std::uint16_t SaveSchema = 2;
    static constexpr std::size_t MaximumProfiles = 8;
    static constexpr std::size_t MaximumLooks = 128;
    static constexpr std::size_t MaximumItems = 128;

    // "player-" outfits other than the default are retired: kept for older data, counted as hidden.
    static bool IsRetiredOutfit(const std::string& outfitId);
};

struct WardrobeSnapshot {
    std::uint32_t Revision = 0;
    std::int64_t Customers = 0;
    std::int32_t Day = 0;
    std::int32_t Seen = 0;
    std::vector<std::string> Owned{DefaultOutfit, NoHeadwear};
    std::vector<WardrobeLook> Looks;
    std::vector<PersonalWardrobeProfile> Profiles;
    // Event 510 only (both left out of the JSON while unset): Looks and Profiles name just the players the change
    // touched, as they now are, and Removed the players whose profile and look it drops first; a replica keeps
    // every other player as it holds them. An event without Partial is the whole state.
    bool Partial = false;
    std::vector<std::string> Removed;

    const PersonalWardrobeProfile* Profile(const std::string& playerId) const;
    // The player's look: from the personal profile, else the store's entry, else the default look.
    WardrobeLook Look(const std::string& playerId) const;

    friend bool operator==(const WardrobeSnapshot&, const WardrobeSnapshot&) = default;
};

const Mapping::RecordMap<WardrobeSnapshot>& WireMapping(Mapping::Tag<WardrobeSnapshot>);

// ArgumentError "Invalid wardrobe state" or "Unowned wardrobe look".
void ValidateWardrobe(const WardrobeSnapshot& snapshot);
// The event 510 of a change from `current` to `next`: the store's own members and only the players whose profile
// or look changed (Partial), or the whole of `next` when a partial event would not rebuild it exactly.
WardrobeSnapshot WardrobeChangeEvent(const WardrobeSnapshot& current, const WardrobeSnapshot& next);
// `current` with an event 510 applied: a partial event replaces only the players it names (after dropping those
// in Removed), a whole one replaces everything. The result is not validated.
WardrobeSnapshot ApplyWardrobeEvent(const WardrobeSnapshot& current, const WardrobeSnapshot& event);
// A copy of `current` carrying exactly these personal wardrobes and their looks.
// ArgumentError "Invalid wardrobe personal projection".
WardrobeSnapshot WithPersonalProfiles(const WardrobeSnapshot& current, const std::vector<PersonalWardrobeProfile>& profiles,
                                      const std::vector<std::string>& imported);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
