#pragma once

// Claw prize stock: filling free slots with drawn outfits and the once-a-day rotation of old prizes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

struct ClawPrizeDefinition {
    std::string OutfitId;
    std::int32_t Rarity = 0;
};

// The wardrobe's side of the stock.
class IClawPrizeSource {
public:
    virtual ~IClawPrizeSource() = default;
    virtual std::optional<ClawPrizeDefinition> DrawPrize(std::int32_t level, std::int32_t seed) const = 0;
    // An outfit newly unlocked by a level in (previous, level], or none.
    virtual std::optional<ClawPrizeDefinition> DrawNewPrize(std::int32_t previousLevel, std::int32_t level,
                                                            std::int32_t seed) const = 0;
    virtual bool ValidPrize(const std::string& outfitId, std::int32_t rarity) const = 0;
    // The rarity a saved prize keeps; negative when it may not be kept.
    virtual std::int32_t ResolveSavedRarity(const std::string& outfitId, std::int32_t savedRarity) const = 0;
    // The outfit may not be handed out.
    virtual bool UnlockBlocked(const std::string& outfitId) const = 0;
};

// The random source of a fill: successive int32 values in 0..2,147,483,646.
using ClawRandom = std::function<std::int32_t()>;
// Makes a prize's receipt id ("claw-" + 32 hex digits).
using ClawReceiptIds = std::function<std::string()>;

class ClawStockRules {
public:
    ClawStockRules(Shared::ClawGameRules rules, const IClawPrizeSource& source, ClawReceiptIds receipts);

    // Fills free slots (not in `previousSlots`, or the current prizes' slots when none) up to
    // min(maximum, amount + current) prizes; sets the state's stock and poses of new prizes.
    // InvalidOperationError on too few pose slots, a bad draw or exhausted slots.
    std::vector<Shared::ClawSavedPrize> Fill(Shared::ClawState& state,
                                             const std::vector<Shared::ClawSavedPrize>& current, std::int32_t amount,
                                             const std::optional<std::vector<std::int32_t>>& previousSlots,
                                             std::optional<ClawPrizeDefinition> guaranteed,
                                             const ClawRandom& random) const;

    // The new day's rotation on a state already carrying the new Day and Level. A newly unlocked outfit
    // takes a restock slot or the oldest prize's; with no room and no rotation it waits (ProcessedLevel kept).
    std::vector<Shared::ClawSavedPrize> Rotate(Shared::ClawState& state,
                                               const std::vector<Shared::ClawSavedPrize>& current,
                                               const ClawRandom& random) const;

    const Shared::ClawGameRules& Rules() const { return _rules; }

private:
    Shared::ClawGameRules _rules;
    const IClawPrizeSource& _source;
    ClawReceiptIds _receipts;
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
