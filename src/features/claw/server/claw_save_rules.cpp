/*
 * Turns the live claw machines into a save and back, and refuses a save that breaks the rules.
 * `Capture` keeps rewarded machines with their prizes put back in place; `Build` validates first,
 * then refreshes rarities, swaps prizes whose unlock is blocked and rebuilds the stock from the
 * prize list. Validation and restoring read a saved machine through the same conversion, so what
 * was checked is what gets built on. Problems are thrown as `InvalidOperationError`, so a caller
 * gets a complete result or none.
 */
#include "features/claw/server/claw_save_rules.hpp"

#include <set>

#include "core/foundation/errors.hpp"
#include "features/claw/server/claw_machine_rules.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace {

using Shared::ClawSave;
using Shared::ClawSavedMachine;
using Shared::ClawState;

[[noreturn]] void Fail(const char* message) { throw Foundation::InvalidOperationError(message); }

// The UTF-16 code units of UTF-8 text (bytes of a broken sequence count as themselves).
std::vector<std::uint16_t> CodeUnits(const std::string& text) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence: 0xE6 starts three bytes. A stray
        // continuation byte such as 0x80 gives 0 and is taken as a single unit below, as is a
        // sequence cut off by the end of the text.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length <= 1 || i + length > text.size()) {
            units.push_back(lead);
            ++i;
            continue;
        }
        // Strips the length marker from the lead byte: for three bytes the mask is 0xFF >> 4 =
        // 0x0F, and each following byte adds six bits.
        std::uint32_t code = lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        // Code points past 0xFFFF become a surrogate pair: 0x1F600 leaves 0xF600, which gives
        // 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code));
        }
        i += length;
    }
    return units;
}

// Owner, phase and aim keep their defaults, so a restored machine has no operator, while a pending
// attempt is carried over. Rewards are set on because `Capture` saves no other machines.
ClawState SavedState(const ClawSavedMachine& machine) {
    ClawState state;
    state.Id = machine.Id;
    state.Day = machine.Day;
    state.Level = machine.Level;
    state.ProcessedLevel = machine.ProcessedLevel;
    state.AttemptActor = machine.PendingActor;
    state.AttemptId = machine.PendingAttemptId;
    state.Poses = machine.Poses;
    state.RewardsEnabled = true;
    for (const auto& prize : machine.Prizes) {
        state.Stock.push_back(Shared::ClawStock{prize.Id, prize.Rarity});
    }
    return state;
}

}  // namespace

// Depends on the receipt id alone, so a repeated restore asks for the replacement with the same
// seed. "A" gives 17 * 31 + 65 = 592, and an empty id gives 17. The sum is unsigned so that long
// ids wrap around; the cast can make the result negative.
std::int32_t ClawSaveRules::ReplacementSeed(const std::string& receiptId) {
    std::uint32_t seed = 17;
    for (const auto unit : CodeUnits(receiptId)) {
        seed = seed * 31U + unit;
    }
    return static_cast<std::int32_t>(seed);
}

ClawSave ClawSaveRules::Capture(const Shared::ClawSnapshot& state, const ClawContents& contents) {
    ClawSave save;
    for (const auto& machine : state.Machines) {
        if (!machine.RewardsEnabled) {
            continue;
        }
        // Prizes are recovered on a copy, so saving does not move anything on the running machine.
        auto copy = machine.Copy();
        ClawMachineRules::RecoverPrizes(copy);
        ClawSavedMachine saved{copy.Id, copy.Day, copy.Level, copy.ProcessedLevel, copy.AttemptActor,
                               copy.AttemptId, copy.Poses, {}};
        if (const auto found = contents.find(copy.Id); found != contents.end()) {
            saved.Prizes = found->second;
        }
        save.Machines.push_back(std::move(saved));
    }
    return save;
}

// Null `rules` or `source` skips the checks that need them; the others still run. The first
// violation throws.
void ClawSaveRules::Validate(const ClawSave& save, const Shared::ClawGameRules* rules,
                             const IClawPrizeSource* source) {
    if (save.Machines.size() > Shared::ClawWire::MaximumMachines) {
        Fail("Invalid claw save machines.");
    }
    // These sets span the whole save: a receipt or a pending actor may not occur twice, even on
    // different machines.
    std::set<std::string> ids;
    std::set<std::string> receipts;
    std::set<std::string> attempts;
    std::set<std::string> actors;
    for (const auto& machine : save.Machines) {
        // There must be a pose for every slot the rules can fill: a maximum stock of 4 with a
        // daily rotation of 2 needs at least 6 poses.
        if (machine.Id.empty() || !ids.insert(machine.Id).second ||
            machine.Prizes.size() > Shared::ClawWire::MaximumSlots ||
            (rules && (static_cast<std::int64_t>(machine.Prizes.size()) > rules->MaximumStock() ||
                       static_cast<std::int64_t>(machine.Poses.size()) < rules->MaximumStock() + rules->DailyRotation()))) {
            Fail("Invalid claw save contents.");
        }
        if (!SavedState(machine).Valid()) {
            Fail("Invalid claw save state.");
        }
        // Empty values are left out of the sets, since several machines may have no pending
        // attempt.
        if ((!machine.PendingAttemptId.empty() && !attempts.insert(machine.PendingAttemptId).second) ||
            (!machine.PendingActor.empty() && !actors.insert(machine.PendingActor).second)) {
            Fail("Duplicate pending claw attempt.");
        }
        // A prize cannot have been added after the machine's current day, and a negative rarity
        // from the source means it does not accept the outfit. The length limits count bytes.
        for (const auto& prize : machine.Prizes) {
            if (prize.OutfitId.empty() || prize.OutfitId.size() > 128 || prize.ReceiptId.empty() ||
                prize.ReceiptId.size() > 80 || !receipts.insert(prize.ReceiptId).second || prize.AddedDay < 1 ||
                prize.AddedDay > machine.Day || (source && source->ResolveSavedRarity(prize.OutfitId, prize.Rarity) < 0)) {
                Fail("Unknown claw saved prize.");
            }
        }
    }
}

ClawRestored ClawSaveRules::Build(const ClawSave& save, const Shared::ClawGameRules* rules,
                                  const IClawPrizeSource* source) {
    Validate(save, rules, source);
    ClawRestored restored;
    for (const auto& machine : save.Machines) {
        auto state = SavedState(machine);
        auto prizes = machine.Prizes;
        if (source) {
            for (auto& prize : prizes) {
                prize.Rarity = source->ResolveSavedRarity(prize.OutfitId, prize.Rarity);
                if (!source->UnlockBlocked(prize.OutfitId)) {
                    continue;
                }
                // The draw uses the machine's level. Slot, receipt id and added day of the saved
                // prize stay, and just outfit and rarity are replaced.
                const auto replacement = source->DrawPrize(state.Level, ReplacementSeed(prize.ReceiptId));
                // A replacement that is itself blocked would bring back the same problem, so the
                // whole restore fails instead of leaving the slot empty.
                if (!replacement || !source->ValidPrize(replacement->OutfitId, replacement->Rarity) ||
                    source->UnlockBlocked(replacement->OutfitId)) {
                    Fail("No unlocked replacement for saved claw prize.");
                }
                prize.OutfitId = replacement->OutfitId;
                prize.Rarity = replacement->Rarity;
            }
        }
        // The stock still has the saved rarities, so it is rebuilt from the updated prizes. This
        // comes before `RecoverPrizes`, which goes by the stock.
        state.Stock.clear();
        for (const auto& prize : prizes) {
            state.Stock.push_back(Shared::ClawStock{prize.Id, prize.Rarity});
        }
        ClawMachineRules::RecoverPrizes(state);
        // The prizes can be moved now that the stock has been read from them; the state is moved
        // last because its id is the key here.
        restored.Contents[state.Id] = std::move(prizes);
        restored.State.Machines.push_back(std::move(state));
    }
    return restored;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
