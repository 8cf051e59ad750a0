/*
 * Keeps a machine's prizes stocked: Fill puts drawn outfits into unused slots, and Rotate picks
 * what leaves on a new day and then calls Fill for the replacements. The full prizes are passed in
 * and returned, while the ClawState receives only slot, rarity and pose. Rotate needs the new Day
 * and Level set beforehand, because age and unlocks are measured against them. Both take their
 * numbers from the caller's random source, so the order of draws decides the outcome.
 */
#include "features/claw/server/claw_stock.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace {

// Maps 0..2147483646 onto 0 up to but not including 1, so an angle below comes out as a whole
// number in 0..359.
double NextDouble(const ClawRandom& random) { return random() * (1.0 / 2147483647.0); }

std::int32_t NextAngle(const ClawRandom& random) { return static_cast<std::int32_t>(NextDouble(random) * 360.0); }

}  // namespace

ClawStockRules::ClawStockRules(Shared::ClawGameRules rules, const IClawPrizeSource& source, ClawReceiptIds receipts)
    : _rules(rules), _source(source), _receipts(std::move(receipts)) {}

std::vector<Shared::ClawSavedPrize> ClawStockRules::Fill(Shared::ClawState& state,
                                                         const std::vector<Shared::ClawSavedPrize>& current,
                                                         std::int32_t amount,
                                                         const std::optional<std::vector<std::int32_t>>& previousSlots,
                                                         std::optional<ClawPrizeDefinition> guaranteed,
                                                         const ClawRandom& random) const {
    const auto slots = static_cast<std::int32_t>(state.Poses.size());
    // With current stock within the maximum, a rotation needs at most the missing prizes plus
    // DailyRotation unused slots. Maximum 3 and rotation 1 therefore need 4 poses, even when fewer
    // prizes are wanted now.
    if (slots < _rules.MaximumStock() + _rules.DailyRotation()) {
        throw Foundation::InvalidOperationError("Claw scene has too few unused stable prize slots for rotation.");
    }
    std::vector<Shared::ClawSavedPrize> prizes = current;
    std::set<std::int32_t> used;
    if (previousSlots) {
        // The given list replaces the current prizes' slots, so it must contain them too;
        // otherwise two prizes could share a slot.
        used.insert(previousSlots->begin(), previousSlots->end());
    } else {
        for (const auto& prize : current) {
            used.insert(prize.Id);
        }
    }
    // The amount is added to what is there and capped: 2 prizes plus 2 with maximum 3 gives 3.
    // Current prizes above the cap stay, as the loop only adds.
    const auto target = static_cast<std::size_t>(
        std::min<std::int64_t>(_rules.MaximumStock(), static_cast<std::int64_t>(amount) + prizes.size()));
    for (std::int32_t slot = 0; slot < slots && prizes.size() < target; ++slot) {
        if (used.contains(slot)) {
            continue;
        }
        std::optional<ClawPrizeDefinition> drawn;
        if (guaranteed) {
            drawn = std::move(guaranteed);
            // A moved-from optional still holds a value, so without the reset the next slot would
            // take it again instead of drawing.
            guaranteed.reset();
        } else {
            drawn = _source.DrawPrize(state.Level, random());
        }
        if (!drawn || !_source.ValidPrize(drawn->OutfitId, drawn->Rarity)) {
            throw Foundation::InvalidOperationError("Invalid claw prize pool.");
        }
        prizes.push_back(Shared::ClawSavedPrize{slot, drawn->Rarity, state.Day, drawn->OutfitId, _receipts()});
        auto& pose = state.Poses[static_cast<std::size_t>(slot)];
        // X stays below -0.08 or so, outside the area of ClawWire::OverChute, and Y lies in
        // 1.25..1.45, under the 1.8 limit of a valid pose.
        pose.X = static_cast<float>(NextDouble(random) * 0.15 - 0.23);
        pose.Y = static_cast<float>(NextDouble(random) * 0.2 + 1.25);
        pose.Z = static_cast<float>(NextDouble(random) * 0.4 - 0.23);
        pose.RX = static_cast<float>(NextAngle(random));
        pose.RY = static_cast<float>(NextAngle(random));
        pose.RZ = static_cast<float>(NextAngle(random));
    }
    if (prizes.size() < target) {
        throw Foundation::InvalidOperationError("Claw rotation exhausted unused prize slots.");
    }
    state.Stock.clear();
    for (const auto& prize : prizes) {
        state.Stock.push_back(Shared::ClawStock{prize.Id, prize.Rarity});
    }
    return prizes;
}

std::vector<Shared::ClawSavedPrize> ClawStockRules::Rotate(Shared::ClawState& state,
                                                           const std::vector<Shared::ClawSavedPrize>& current,
                                                           const ClawRandom& random) const {
    auto guaranteed = _source.DrawNewPrize(state.ProcessedLevel, state.Level, random());

    std::vector<Shared::ClawSavedPrize> old;
    for (const auto& prize : current) {
        if (state.Day - prize.AddedDay >= _rules.MinimumStockAgeDays()) {
            old.push_back(prize);
        }
    }
    const auto byAge = [](const auto& a, const auto& b) {
        return a.AddedDay != b.AddedDay ? a.AddedDay < b.AddedDay : a.Id < b.Id;
    };
    std::sort(old.begin(), old.end(), byAge);
    // The list is sorted oldest first, ties by lower slot, so the cut keeps the prizes that have
    // waited longest.
    if (old.size() > static_cast<std::size_t>(_rules.DailyRotation())) {
        old.resize(static_cast<std::size_t>(_rules.DailyRotation()));
    }
    const auto restock = std::min<std::int64_t>(_rules.DailyRestock(),
                                                _rules.MaximumStock() - static_cast<std::int64_t>(current.size()));
    bool skipGuaranteed = false;
    if (guaranteed && restock <= 0 && old.empty()) {
        if (_rules.DailyRotation() == 0) {
            // No room today: the new outfit waits for a later day instead of failing the tick.
            guaranteed.reset();
            skipGuaranteed = true;
        } else if (!current.empty()) {
            // The oldest prize makes room even though it has not reached the minimum age.
            old.push_back(*std::min_element(current.begin(), current.end(), byAge));
        }
    }
    std::set<std::int32_t> removed;
    for (const auto& prize : old) {
        removed.insert(prize.Id);
    }
    std::vector<Shared::ClawSavedPrize> kept;
    std::vector<std::int32_t> previous;
    for (const auto& prize : current) {
        // Slots of leaving prizes are listed too, so a slot emptied today is not refilled in this
        // rotation.
        previous.push_back(prize.Id);
        if (!removed.contains(prize.Id)) {
            kept.push_back(prize);
        }
    }
    const auto added = static_cast<std::int32_t>(std::max<std::int64_t>(0, restock) + removed.size());
    auto prizes = Fill(state, kept, added, previous, std::move(guaranteed), random);
    if (!skipGuaranteed) {
        // While an outfit waits, the old level stays, so the next DrawNewPrize covers the same
        // unlocks again.
        state.ProcessedLevel = state.Level;
    }
    if (added > 0) {
        ++state.Lease;
    }
    return prizes;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
