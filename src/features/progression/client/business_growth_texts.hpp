#pragma once

// The texts and choices of the business tree page, without widgets: a node's state text, the blocking reason
// for the local player and how it is shown, a node's current and next effect, the drawer's details, money, and
// the order in which the page picks a node when nothing is selected.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "features/progression/shared/business_growth_rules.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {

// "<sprite name="coin" tint=0> " + the amount as "N2": 123456 → "… 1,234.56".
std::string BusinessMoney(std::int64_t cents);

// What blocks the local player from unlocking the row, first match: a pending request "处理中…", not ready
// "同步中…", the rules' node error, a priced node without the management right "需要经营管理权限", too little
// cash "店铺余额不足".
struct BusinessViewer {
    bool Pending = false;
    bool Ready = false;
    bool CanManage = false;
    std::int64_t Cash = 0;
    Shared::BusinessContext Context;
};
std::optional<std::string> PageError(const Shared::BusinessGrowthRules& rules, const Shared::BusinessGrowthState& state,
                                     const DataTables::BusinessProjectData& row, const BusinessViewer& viewer);

// How a reason is shown: "暂未开放", "未达成条件", "先解锁「<parent>」", "店铺 Lv.N 解锁", else as it is.
std::string DisplayError(const Shared::BusinessGrowthRules& rules, const DataTables::BusinessProjectData& row,
                         std::string_view reason);

// The node's state text: "" when unlocked; "Lv.N" while its parent is locked; a shown reason; "免费领取" or the
// price; task progress "p / target" while a started task is open.
std::string NodeStateText(const Shared::BusinessGrowthRules& rules, const DataTables::BusinessProjectData& row,
                          const Shared::BusinessProjectProgress* progress, const std::optional<std::string>& reason);

// What unlocking the row gives, and what the store has now.
std::string NextEffect(const DataTables::BusinessProjectData& row);
std::string CurrentEffect(const Shared::BusinessGrowthRules& rules, const DataTables::BusinessProjectData& row,
                          const Shared::BusinessOperatingEffects& effects);

// The drawer's details text of the row; `capacityDetails` (may be empty) adds a line for storage tiers 1 and 4.
std::string DrawerDetails(const Shared::BusinessGrowthRules& rules, const DataTables::BusinessProjectData& row,
                          const Shared::BusinessProjectProgress* progress, const Shared::BusinessOperatingEffects& effects,
                          const std::function<std::string(const DataTables::BusinessProjectData&)>& capacityDetails);

// The progress ring's fill: the smallest share of the task's targets, 0 to 1.
float TaskFill(const DataTables::BusinessProjectData& row, const Shared::BusinessProjectProgress* progress);

// The default selection's sort key (lower first): free and available, priced and available, a task of an unlocked
// parent, anything else; then the route order root, procurement, service, storage, promotion; then the tier.
std::tuple<int, int, int> SelectionKey(const Shared::BusinessGrowthRules& rules, const Shared::BusinessGrowthState& state,
                                       const DataTables::BusinessProjectData& row, const BusinessViewer& viewer);

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
