/*
 * Decides whether the next store expansion can be bought and, if not, which text tells the player
 * why. BlockReason tests for missing data first, then level, licence and money, and the first test
 * that fails supplies the text.
 */
#include "features/construction/shared/store_expansion_purchase.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

bool StoreExpansionPurchase::IsUnlocked(std::string_view unlockId,
                                        const std::function<bool(std::string_view)>& ownsLicense) {
    return unlockId.empty() || (ownsLicense && ownsLicense(unlockId));
}

// With every expansion open this still gives Count() + 1, since it does not look at the rules.
std::optional<std::int32_t> StoreExpansionPurchase::NextNumber(const StoreExpansionPurchaseState& state) {
    if (!state.Progress) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(state.Progress->OpenedCount) + 1);
}

std::string StoreExpansionPurchase::BlockReason(const StoreExpansionPurchaseState& state) {
    using Texts = StoreExpansionPurchaseTexts;
    if (!state.ProgressionReady) {
        return std::string(Texts::SyncingLevel);
    }
    if (!state.Progress || !state.Rules) {
        return std::string(Texts::Syncing);
    }
    const std::int64_t next = static_cast<std::int64_t>(state.Progress->OpenedCount) + 1;
    // Past the last row there is nothing left to buy; returning here also keeps the index into
    // Rows() below in range.
    if (next > state.Rules->Count() || next < 1) {
        return "";
    }
    const auto number = static_cast<std::int32_t>(next);
    if (state.MaximumExpansionSequence < number) {
        return std::string(Texts::LevelPrefix) + std::to_string(state.RequiredLevel ? state.RequiredLevel(number) : 0);
    }
    const auto& row = state.Rules->Rows()[static_cast<std::size_t>(number)];
    if (!IsUnlocked(row.UnlockId, state.OwnsLicense)) {
        return std::string(Texts::Locked);
    }
    if (state.PrimaryCents < row.PriceCents) {
        return std::string(Texts::Funds);
    }
    return "";
}

}  // namespace Quorvane::Pellowick::Construction::Shared
