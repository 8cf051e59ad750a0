#pragma once

// Whether the next store expansion may be bought, asked the same way on the host and on every device: the
// host over its own state, a device over its replicas. The unlock test is one rule for both sides: an
// expansion with an unlock id opens once the store owns the licence of that id.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "features/construction/shared/store_expansion_progress.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct StoreExpansionPurchaseTexts {
    static constexpr std::string_view SyncingLevel = "正在同步店铺等级";
    static constexpr std::string_view Syncing = "同步中";
    static constexpr std::string_view LevelPrefix = "需要店铺 Lv.";
    static constexpr std::string_view Locked = "解锁条件不足";
    static constexpr std::string_view Funds = "资金不足";
    static constexpr std::string_view Connecting = "连接中，请稍后重试";
};

// What the block reason reads; every function may be empty (then the reason reads as unsynced or locked).
struct StoreExpansionPurchaseState {
    const StoreExpansionRules* Rules = nullptr;
    const StoreExpansionProgress* Progress = nullptr;  // none until the host's snapshot arrived
    bool ProgressionReady = false;
    std::int32_t MaximumExpansionSequence = 0;
    std::function<std::int32_t(std::int32_t number)> RequiredLevel;
    std::function<bool(std::string_view licenseId)> OwnsLicense;
    std::int64_t PrimaryCents = 0;
};

class StoreExpansionPurchase {
public:
    // The unlock test of an expansion row: no unlock id, or a licence of that id the store owns.
    static bool IsUnlocked(std::string_view unlockId, const std::function<bool(std::string_view)>& ownsLicense);

    // Why the next expansion cannot be bought now, "" when it can or when every expansion is open:
    // "正在同步店铺等级", "同步中", "需要店铺 Lv.<level>", "解锁条件不足", "资金不足", in that order.
    static std::string BlockReason(const StoreExpansionPurchaseState& state);

    // The number of the expansion to buy next (OpenedCount + 1), none without progress.
    static std::optional<std::int32_t> NextNumber(const StoreExpansionPurchaseState& state);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
