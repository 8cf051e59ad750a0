#pragma once

// The claw save (section 180, schema 2): capture from the live machines, validation, and building the
// restored machines. A restore is built whole on copies; the caller swaps it in only when it succeeded.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/claw/server/claw_stock.hpp"
#include "features/claw/shared/claw_wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

using ClawContents = std::map<std::string, std::vector<Shared::ClawSavedPrize>, std::less<>>;

struct ClawRestored {
    Shared::ClawSnapshot State;
    ClawContents Contents;
};

class ClawSaveRules {
public:
    ClawSaveRules() = delete;

    // One saved machine per prize machine, prizes recovered, its open attempt as pending.
    static Shared::ClawSave Capture(const Shared::ClawSnapshot& state, const ClawContents& contents);
    // InvalidOperationError with the save's fault ("Invalid claw save machines.", "Invalid claw save
    // contents.", "Invalid claw save state.", "Duplicate pending claw attempt.", "Unknown claw saved prize.").
    // `rules` and `source` are null for a store whose machines pay no prizes.
    static void Validate(const Shared::ClawSave& save, const Shared::ClawGameRules* rules,
                         const IClawPrizeSource* source);
    // Validates, then builds every machine; a blocked outfit is replaced by a draw seeded from its receipt
    // (InvalidOperationError "No unlocked replacement for saved claw prize." when none fits).
    static ClawRestored Build(const Shared::ClawSave& save, const Shared::ClawGameRules* rules,
                              const IClawPrizeSource* source);
    // The seed of a blocked prize's replacement: 17, then seed x 31 + each UTF-16 code unit (wrapping).
    static std::int32_t ReplacementSeed(const std::string& receiptId);
};

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
