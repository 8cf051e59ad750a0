#pragma once

// The wardrobe catalog's rules: lookups, lock texts, re-rated rarities of saved claw prizes and the two
// seeded claw-machine outfit draws. Read-only after construction, shared by host and client.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

// Knuth's subtractive generator seeded like the common class-library random class, so a seed gives the same
// sequence on every device.
class SubtractiveRandom {
public:
    explicit SubtractiveRandom(std::int32_t seed);
    // A value in 0 to 2,147,483,646.
    std::int32_t Next();
    // ⌊sample × bound⌋ for a bound of at least 0.
    std::int32_t Next(std::int32_t bound);

private:
    std::array<std::int32_t, 56> _table{};
    int _next = 0;
    int _nextPrime = 21;
};

class WardrobeRules {
public:
    static constexpr std::int32_t Headwear = 2;
    static constexpr std::int32_t Legendary = 4;

    // ArgumentNullError ("entries") for no rows; ArgumentError "Invalid wardrobe rules" or
    // "Missing wardrobe defaults".
    explicit WardrobeRules(std::vector<DataTables::WardrobeItemData> rows);

    const std::vector<DataTables::WardrobeItemData>& Entries() const noexcept { return _rows; }
    const DataTables::WardrobeItemData* Find(std::string_view id) const;
    // A hidden row, or a retired outfit.
    bool IsHidden(std::string_view id) const;
    const DataTables::WardrobeItemData* Effects(std::string_view id) const;

    WardrobeSnapshot NewStore() const;
    PersonalWardrobeProfile NewProfile(const std::string& playerId) const;

    // The line shown for an item the player does not own.
    static std::string LockReason(const DataTables::WardrobeItemData& row, std::int32_t level, std::int64_t customers,
                                  std::int32_t expansions);
    // The rarity to keep for a claw prize read from a save, or -1 when the prize is dropped.
    std::int32_t ResolveSavedRarity(std::string_view id, std::int32_t saved) const;

    // The prize put into a claw machine. Retired outfits are never drawn. InvalidOperationError
    // "Claw wardrobe pool is empty".
    std::string DrawClawOutfit(std::int32_t level, std::int32_t seed) const;
    // A career outfit opened by a level rise from `previousLevel` to `level`, or none.
    // ArgumentOutOfRangeError ("previousLevel").
    std::optional<std::string> DrawNewClawOutfit(std::int32_t previousLevel, std::int32_t level, std::int32_t seed) const;

    // The wire checks, then ArgumentError "Unknown personal wardrobe content or slot".
    void ValidateProfile(const PersonalWardrobeProfile& profile) const;
    // The wire checks, then ArgumentError "Unknown wardrobe content or slot", then every profile.
    void Validate(const WardrobeSnapshot& snapshot) const;

    static bool ValidRow(const DataTables::WardrobeItemData& row);

private:
    bool IsHeadwear(std::string_view id) const;

    std::vector<DataTables::WardrobeItemData> _rows;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
