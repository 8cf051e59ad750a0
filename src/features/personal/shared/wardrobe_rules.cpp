/*
 * Holds a wardrobe catalog that is checked once, at construction, and answers questions from its
 * rows. The constructor refuses rows outside the ranges, repeated ids and missing owned defaults,
 * so later methods can rely on unique ids and small weights. Lookups go through Find, with
 * IsHidden testing for retired names first. Both claw draws collect candidates in catalog order
 * and pass them to Walk, which seeds a new generator, so the result depends on seed, levels and
 * row order but on no earlier draw. The validators run the wire checks before matching ids against
 * the catalog.
 */
#include "features/personal/shared/wardrobe_rules.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

namespace {

using DataTables::WardrobeItemData;
using Foundation::ArgumentError;
using Multiplayer::Core::NetworkIdentityRules;

// Serves both as the amount added to bring negative values back up and as the divisor that scales
// a draw to a fraction.
constexpr std::int32_t Big = std::numeric_limits<std::int32_t>::max();
// Part of the seeding: another value would change the sequence of every seed.
constexpr std::int32_t SeedBase = 161'803'398;

// a - b wrapping around like the generator's 32-bit arithmetic.
std::int32_t Minus(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the subtraction runs on unsigned values, which wrap:
    // the smallest int32 minus 1 gives 2,147,483,647.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool In(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

// The rarity an outfit had before the catalog re-rated it.
std::optional<std::int32_t> FormerRarity(std::string_view id) {
    // 0 is a real rarity, so an outfit that was never re-rated must yield nullopt rather than a
    // number.
    if (id == "outfit-zombie") {
        return 2;
    }
    if (id == "outfit-clown") {
        return 1;
    }
    static constexpr std::array<std::string_view, 6> common{"outfit-fire",   "outfit-prehistoric",       "outfit-swimsuit",
                                                            "outfit-cyclist", "outfit-basketball-player", "outfit-boxer"};
    if (std::find(common.begin(), common.end(), id) != common.end()) {
        return 0;
    }
    return std::nullopt;
}

// Picks a row with a chance proportional to its DropWeight. With weights 1 and 3 the draw is 0 to
// 3: 0 falls to the first row, 1 to 3 to the second. A row of weight 0 is never picked, and
// reordering the candidates changes what a seed yields.
const WardrobeItemData& Walk(const std::vector<const WardrobeItemData*>& candidates, std::int32_t seed,
                             const char* overflow) {
    std::int64_t total = 0;
    for (const auto* row : candidates) {
        total += row->DropWeight;
    }
    SubtractiveRandom random(seed);
    // The cast can't overflow: at most 128 rows of weight 10,000 make 1,280,000.
    std::int64_t r = random.Next(static_cast<std::int32_t>(total));
    for (const auto* row : candidates) {
        r -= row->DropWeight;
        if (r < 0) {
            return *row;
        }
    }
    // Reached when the weights add up to 0, as for an empty list; otherwise r starts below the
    // total and some row takes it under zero.
    throw Foundation::InvalidOperationError(overflow);
}

}  // namespace

SubtractiveRandom::SubtractiveRandom(std::int32_t seed) {
    // The smallest int32 has no positive counterpart, so it is mapped to Big. Seeds that differ
    // just in sign give the same sequence.
    const std::int32_t subtraction = seed == std::numeric_limits<std::int32_t>::min() ? Big : (seed < 0 ? -seed : seed);
    std::int32_t mj = SeedBase - subtraction;
    _table[55] = mj;
    std::int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so i from 1 to 54 reaches each slot from 1 to 54 once: 21,
        // 42, 8 and so on. Slot 55 was set above and slot 0 stays unused.
        const int ii = (21 * i) % 55;
        _table[ii] = mk;
        mk = Minus(mj, mk);
        if (mk < 0) {
            mk += Big;
        }
        mj = _table[ii];
    }
    for (int pass = 1; pass < 5; ++pass) {
        for (int i = 1; i < 56; ++i) {
            // The passes work in place, so the order of i matters: i = 1 reads slot 32, while i =
            // 25 reads slot 1, already changed in this pass.
            _table[i] = Minus(_table[i], _table[1 + (i + 30) % 55]);
            if (_table[i] < 0) {
                _table[i] += Big;
            }
        }
    }
}

std::int32_t SubtractiveRandom::Next() {
    // Both indexes run from 1 to 55 and skip slot 0. They start 21 apart, so the first call
    // combines slots 1 and 22.
    if (++_next >= 56) {
        _next = 1;
    }
    if (++_nextPrime >= 56) {
        _nextPrime = 1;
    }
    std::int32_t value = Minus(_table[_next], _table[_nextPrime]);
    // Big would scale to about 1, and Next(bound) could then reach the bound itself.
    if (value == Big) {
        --value;
    }
    if (value < 0) {
        value += Big;
    }
    // The result replaces the slot it came from, so each call changes later ones; two users of one
    // generator would shift each other's values.
    _table[_next] = value;
    return value;
}

std::int32_t SubtractiveRandom::Next(std::int32_t bound) {
    if (bound < 0) {
        throw Foundation::ArgumentOutOfRangeError("bound", bound, "The bound must not be negative.");
    }
    // Seed 0 first draws 1,559,595,546, a sample of about 0.726, so a bound of 4 gives 2. A bound
    // of 0 gives 0 but still uses up a draw.
    const double sample = Next() * (1.0 / Big);
    return static_cast<std::int32_t>(sample * bound);
}

bool WardrobeRules::ValidRow(const WardrobeItemData& row) {
    // A legendary row must have weight 0, which keeps it out of both claw draws, since they need
    // at least 1.
    if (!NetworkIdentityRules::IsValidStableId(row.Id) || !In(row.Category, 0, 2) || row.PriceCents < 0 ||
        !In(row.RequiredLevel, 0, 1'000) || row.RequiredCustomers < 0 || !In(row.RequiredExpansions, 0, 16) ||
        !In(row.Rarity, 0, 4) || !In(row.DropWeight, 0, row.Rarity == Legendary ? 0 : 10'000)) {
        return false;
    }
    if (!In(row.MoveSpeedBonusPercent, 0, 50) || !In(row.CarrySpeedBonusPercent, 0, 50) ||
        !In(row.ProductReachBonusPercent, 0, 100) || !In(row.RecoveryReductionPercent, 0, 90) ||
        !In(row.BeggingDirectTransferPercent, 0, 100) || !In(row.BeggingAmountBonusPercent, 0, 200) ||
        !In(row.DoubleScanChancePercent, 0, 100)) {
        return false;
    }
    // An item owned from the start has to be free, unlocked and visible.
    return !row.DefaultOwned || (row.PriceCents == 0 && !row.BetaUnlockLocked && !row.Hidden);
}

WardrobeRules::WardrobeRules(std::vector<WardrobeItemData> rows) : _rows(std::move(rows)) {
    if (_rows.empty()) {
        throw Foundation::ArgumentNullError("entries");
    }
    // Two is the minimum because the default outfit and the empty headwear need a row each.
    if (_rows.size() < 2 || _rows.size() > WardrobeWire::MaximumItems) {
        throw ArgumentError("Invalid wardrobe rules", "entries");
    }
    std::set<std::string_view> ids;
    for (const auto& row : _rows) {
        // The set holds views into the ids of _rows, which is why it is filled from the stored
        // rows and _rows must not change meanwhile.
        if (!ValidRow(row) || !ids.insert(row.Id).second) {
            throw ArgumentError("Invalid wardrobe rules", "entries");
        }
    }
    const auto defaulted = [this](std::string_view id) {
        const auto* row = Find(id);
        return row != nullptr && row->DefaultOwned;
    };
    if (!defaulted(DefaultOutfit) || !defaulted(NoHeadwear)) {
        throw ArgumentError("Missing wardrobe defaults", "entries");
    }
}

// The pointer leads into _rows, so it must not outlive this object. Null means the id is not in
// the catalog.
const WardrobeItemData* WardrobeRules::Find(std::string_view id) const {
    const auto found = std::find_if(_rows.begin(), _rows.end(), [&](const auto& row) { return row.Id == id; });
    return found == _rows.end() ? nullptr : &*found;
}

bool WardrobeRules::IsHidden(std::string_view id) const {
    // Tested before the lookup, so a retired id counts as hidden even without a row. Any other
    // unknown id is not hidden.
    if (WardrobeWire::IsRetiredOutfit(std::string(id))) {
        return true;
    }
    const auto* row = Find(id);
    return row != nullptr && row->Hidden;
}

// Null for hidden and retired items as well as unknown ones; Find still returns their rows.
const WardrobeItemData* WardrobeRules::Effects(std::string_view id) const { return IsHidden(id) ? nullptr : Find(id); }

bool WardrobeRules::IsHeadwear(std::string_view id) const {
    const auto* row = Find(id);
    return row != nullptr && row->Category == Headwear;
}

WardrobeSnapshot WardrobeRules::NewStore() const {
    WardrobeSnapshot snapshot;
    // A new snapshot already lists the two defaults, and adding the catalog's rows on top would
    // duplicate them, which ValidateWardrobe refuses.
    snapshot.Owned.clear();
    for (const auto& row : _rows) {
        if (row.DefaultOwned) {
            snapshot.Owned.push_back(row.Id);
        }
    }
    return snapshot;
}

PersonalWardrobeProfile WardrobeRules::NewProfile(const std::string& playerId) const {
    PersonalWardrobeProfile profile;
    profile.PlayerId = playerId;
    profile.Owned = NewStore().Owned;
    profile.Look = WardrobeLook{.PlayerId = playerId};
    return profile;
}

// The first matching flag decides, so a locked row reports the lock even if it is also owned by
// default. Only the level affects the text: a row for level 12 shows its level at 11 and the claw
// machine at 12.
std::string WardrobeRules::LockReason(const WardrobeItemData& row, std::int32_t level, std::int64_t /*customers*/,
                                      std::int32_t /*expansions*/) {
    if (row.BetaUnlockLocked) {
        return "二测暂未开放";
    }
    if (row.DefaultOwned) {
        return "初始服装";
    }
    if (!row.Available) {
        return "旧版服装";
    }
    if (level >= row.RequiredLevel) {
        return "娃娃机抓取";
    }
    return "商店等级 " + std::to_string(row.RequiredLevel) + " 开放";
}

std::int32_t WardrobeRules::ResolveSavedRarity(std::string_view id, std::int32_t saved) const {
    const auto* row = Find(id);
    // The range stops at 3, so a saved 4 is dropped even for a legendary row.
    if (row == nullptr || !In(saved, 0, 3) || row->Category == Headwear) {
        return -1;
    }
    if (saved == row->Rarity) {
        return saved;
    }
    const auto former = FormerRarity(id);
    // A zombie outfit saved as 2, its former rarity, takes the catalog's present value; a saved
    // value matching neither gives -1.
    return former && *former == saved ? row->Rarity : -1;
}

std::string WardrobeRules::DrawClawOutfit(std::int32_t level, std::int32_t seed) const {
    std::vector<const WardrobeItemData*> candidates;
    for (const auto& row : _rows) {
        if (row.Available && !IsHidden(row.Id) && !row.BetaUnlockLocked && row.Category != Headwear &&
            row.DropWeight >= 1 && row.RequiredLevel <= level) {
            candidates.push_back(&row);
        }
    }
    if (candidates.empty()) {
        throw Foundation::InvalidOperationError("Claw wardrobe pool is empty");
    }
    return Walk(candidates, seed, "Claw wardrobe draw overflow").Id;
}

// The window excludes previousLevel and includes level: a rise from 3 to 4 offers rows for level
// 4, a rise from 4 to 9 does not. Equal levels give an empty window and so nullopt, where
// DrawClawOutfit throws on an empty pool.
std::optional<std::string> WardrobeRules::DrawNewClawOutfit(std::int32_t previousLevel, std::int32_t level,
                                                            std::int32_t seed) const {
    if (previousLevel < 1 || level < previousLevel) {
        throw Foundation::ArgumentOutOfRangeError("previousLevel", previousLevel, "Invalid level window.");
    }
    std::vector<const WardrobeItemData*> candidates;
    for (const auto& row : _rows) {
        if (row.Available && !IsHidden(row.Id) && !row.BetaUnlockLocked && row.Category != Headwear &&
            row.Career.Enabled && row.DropWeight > 0 && previousLevel < row.RequiredLevel && row.RequiredLevel <= level) {
            candidates.push_back(&row);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return Walk(candidates, seed, "Claw new-career draw overflow").Id;
}

void WardrobeRules::ValidateProfile(const PersonalWardrobeProfile& profile) const {
    ValidateWardrobeProfile(profile);
    const bool known = std::all_of(profile.Owned.begin(), profile.Owned.end(),
                                   [this](const auto& id) { return Find(id) != nullptr; });
    const auto& look = *profile.Look;
    const auto* outfit = Find(look.OutfitId);
    // Categories 0 and 1 both fit the outfit slot, while the headwear slot takes category 2 alone.
    // An absent or empty last reward means none and passes.
    if (!known || outfit == nullptr || outfit->Category == Headwear || !IsHeadwear(look.HeadwearId) ||
        (profile.LastRewardOutfitId && !profile.LastRewardOutfitId->empty() &&
         Find(*profile.LastRewardOutfitId) == nullptr) ||
        profile.LastDuplicateCashCents < 0) {
        throw ArgumentError("Unknown personal wardrobe content or slot", "profile");
    }
}

void WardrobeRules::Validate(const WardrobeSnapshot& snapshot) const {
    ValidateWardrobe(snapshot);
    const bool known = std::all_of(snapshot.Owned.begin(), snapshot.Owned.end(),
                                   [this](const auto& id) { return Find(id) != nullptr; });
    const bool looks = std::all_of(snapshot.Looks.begin(), snapshot.Looks.end(), [this](const WardrobeLook& look) {
        const auto* outfit = Find(look.OutfitId);
        return outfit != nullptr && outfit->Category != Headwear && IsHeadwear(look.HeadwearId);
    });
    if (!known || !looks) {
        throw ArgumentError("Unknown wardrobe content or slot", "snapshot");
    }
    // Profiles come last, so an unknown id in the store's own lists is reported before one inside
    // a profile.
    for (const auto& profile : snapshot.Profiles) {
        ValidateProfile(profile);
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
