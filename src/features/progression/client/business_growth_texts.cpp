/*
 * Turns rule rows, a project's progress and the store's operating effects into the strings and
 * sort keys of the business tree page. PageError yields a raw reason, the form that DisplayError
 * and NodeStateText expect, because they compare it with the rules' own constants; text already
 * reworded for display would no longer match. DrawerDetails joins NextEffect and CurrentEffect,
 * which follow similar route and tier branches but take their numbers from the row and from the
 * store's effects respectively. Nothing is kept between calls, so each result depends on the
 * arguments alone.
 */
#include "features/progression/client/business_growth_texts.hpp"

#include <algorithm>

#include "features/progression/shared/money_text.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

using DataTables::BusinessProjectData;
using Shared::BusinessRoute;

std::string Number(std::int64_t value) { return std::to_string(value); }

// The row stores its route as a plain integer, so the enum value is cast for the comparison.
bool IsRoute(const BusinessProjectData& row, BusinessRoute route) {
    return row.Route == static_cast<std::int32_t>(route);
}

std::string ParentName(const Shared::BusinessGrowthRules& rules, const BusinessProjectData& row) {
    const auto* parent = rules.Project(row.ParentId);
    // A parent the rules do not know is shown by its raw id, so the sentence still names
    // something.
    return parent != nullptr ? parent->DisplayName : row.ParentId;
}

}  // namespace

std::string BusinessMoney(std::int64_t cents) {
    return "<sprite name=\"coin\" tint=0> " + Licenses::Shared::FormatYuanGrouped(cents);
}

std::optional<std::string> PageError(const Shared::BusinessGrowthRules& rules, const Shared::BusinessGrowthState& state,
                                     const BusinessProjectData& row, const BusinessViewer& viewer) {
    // A pending request hides every other reason, and the state is not consulted until the viewer
    // is ready.
    if (viewer.Pending) {
        return std::string("处理中…");
    }
    if (!viewer.Ready) {
        return std::string("同步中…");
    }
    if (auto reason = rules.NodeError(state, viewer.Context, &row)) {
        return reason;
    }
    // Free rows skip the permission check, so a player without it can still claim them.
    if (row.PriceCents > 0 && !viewer.CanManage) {
        return std::string("需要经营管理权限");
    }
    // Having exactly the price is enough: at 5000 cents, a balance of 4999 is blocked and 5000
    // passes.
    if (viewer.Cash < row.PriceCents) {
        return std::string("店铺余额不足");
    }
    return std::nullopt;
}

std::string DisplayError(const Shared::BusinessGrowthRules& rules, const BusinessProjectData& row,
                         std::string_view reason) {
    if (reason == Shared::BusinessGrowthRules::InProduction) {
        return "暂未开放";
    }
    if (reason == Shared::BusinessGrowthRules::TaskIncomplete) {
        return "未达成条件";
    }
    if (reason == Shared::BusinessGrowthRules::ParentLocked) {
        return "先解锁「" + ParentName(rules, row) + "」";
    }
    if (reason.starts_with("Lv.")) {
        std::string text(reason);
        // Puts a space before the word and the store prefix in front: "Lv.3解锁" becomes "店铺 Lv.3
        // 解锁". Position and length are both in bytes, so the whole multi-byte word is replaced.
        // Without the word, only the prefix is added.
        if (const auto at = text.find("解锁"); at != std::string::npos) {
            text.replace(at, std::string_view("解锁").size(), " 解锁");
        }
        return "店铺 " + text;
    }
    return std::string(reason);
}

std::string NodeStateText(const Shared::BusinessGrowthRules& rules, const BusinessProjectData& row,
                          const Shared::BusinessProjectProgress* progress, const std::optional<std::string>& reason) {
    if (progress != nullptr && progress->Completed) {
        return "";
    }
    std::string text;
    // A locked parent is shown as the row's required level, which is shorter than the sentence
    // DisplayError would give.
    if (reason && *reason == Shared::BusinessGrowthRules::ParentLocked) {
        text = "Lv." + Number(row.RequiredLevel);
    } else if (reason) {
        text = DisplayError(rules, row, *reason);
    } else {
        text = row.PriceCents < 1 ? std::string("免费领取") : BusinessMoney(row.PriceCents);
    }
    // Replaces whatever was chosen above, a blocking reason included. With progress 12 of 30 the
    // text is "12 / 30"; a task without a progress record keeps the earlier text.
    if (progress != nullptr && row.TaskKind > 0) {
        text = Number(progress->Progress) + " / " + Number(row.Target);
    }
    return text;
}

std::string NextEffect(const BusinessProjectData& row) {
    const auto e = Number(row.Effect);
    const auto s = Number(row.SecondaryEffect);
    // The id checks must stay ahead of the route checks: these rows would otherwise get the
    // generic wording of their route and tier.
    if (row.Id.starts_with("tree.cart.")) {
        return "手推车可装 " + e + " 箱";
    }
    if (row.Id == "tree.yard") {
        return "仓储区旁的空地可摆放货箱柜";
    }
    if (row.Id == "tree.flyers") {
        return "与传单架交互，向今天还没收过传单的可招揽路人发放传单";
    }
    if (row.Id == "tree.restock") {
        return "补货员每趟最多搬 " + e + " 箱";
    }
    // Route 0 is the root, which shares the purchase discount wording with the procurement route.
    if (row.Route == 0 || IsRoute(row, BusinessRoute::Procurement)) {
        return "进货价降低 " + e + "%";
    }
    if (IsRoute(row, BusinessRoute::Service)) {
        switch (row.Tier) {
            case 1:
                return "刷卡金额自动填好，确认即可收款";
            case 2:
                return "零钱自动配好，确认即可找零";
            case 3:
                return "台面可放 " + e + " 件商品，顾客放货更快";
            default:
                return "收银时，下一位顾客可提前放货";
        }
    }
    if (IsRoute(row, BusinessRoute::Storage)) {
        switch (row.Tier) {
            case 1:
                return "货架容量增加 " + e + "%";
            case 2:
                return "每个货箱柜可放 " + e + " 箱";
            case 3:
                return "补货员每趟最多搬 " + e + " 箱";
            default:
                return "货架容量增加 " + e + "%，每个货箱柜可放 " + s + " 箱";
        }
    }
    // Reached by rows of no route handled above, so the promotion wording is also the fallback for
    // an unknown route.
    if (row.Tier == 2) {
        return "顾客有 " + e + "% 概率想多买一件日用品";
    }
    if (row.Tier == 4) {
        // This tier uses both numbers: Effect 20 and SecondaryEffect 30 read as 20 more customers
        // and a 30% chance.
        return "每天多来 " + e + " 位顾客，多买一件的概率升至 " + s + "%";
    }
    return "每天多来 " + e + " 位顾客";
}

std::string CurrentEffect(const Shared::BusinessGrowthRules& rules, const BusinessProjectData& row,
                          const Shared::BusinessOperatingEffects& effects) {
    // A tier 0 row on a route names its prerequisite instead of a current value. The root is
    // exempt and goes on to show the discount.
    if (row.Tier == 0 && row.Route != 0) {
        return "前置：" + ParentName(rules, row);
    }
    if (row.Route == 0 || IsRoute(row, BusinessRoute::Procurement)) {
        return "进货价降低 " + Number(effects.ProcurementDiscountPercent) + "%";
    }
    if (IsRoute(row, BusinessRoute::Service)) {
        switch (row.Tier) {
            case 1:
                // Until the assistant is active, the text describes the manual way of working, so
                // the drawer can contrast it with the next effect.
                return effects.CardAmountAssistant ? "刷卡金额自动填好，确认即可收款" : "手动输入刷卡金额";
            case 2:
                return effects.CashChangeAssistant ? "零钱自动配好，确认即可找零" : "手动选择零钱";
            case 3:
                return "台面可放 " + Number(effects.CheckoutSlots) + " 件商品";
            default:
                return effects.ContinuousCheckout ? "收银时，下一位顾客可提前放货" : "前一位结完账，下一位才放货";
        }
    }
    // The percentage counts the base capacity as 100, so 125 is shown as an increase of 25.
    const auto shelf = Number(effects.ShelfCapacityPercent - 100);
    if (IsRoute(row, BusinessRoute::Storage)) {
        switch (row.Tier) {
            case 1:
                return "货架容量增加 " + shelf + "%";
            case 2:
                return "每个货箱柜可放 " + Number(effects.RackSlots) + " 箱";
            case 3:
                return "补货员每趟最多搬 " + Number(effects.RestockBoxLimit) + " 箱";
            default:
                return "货架容量增加 " + shelf + "%，每个货箱柜可放 " + Number(effects.RackSlots) + " 箱";
        }
    }
    if (row.Tier == 2) {
        return "顾客有 " + Number(effects.AssociatedPurchasePercent) + "% 概率想多买一件日用品";
    }
    if (row.Tier == 4) {
        return "每天多来 " + Number(effects.AdditionalCustomers) + " 位顾客，多买一件的概率为 " +
               Number(effects.AssociatedPurchasePercent) + "%";
    }
    // This is the store's total and not the share of one row, so the promotion tiers that reach
    // this line show the same number.
    return "每天多来 " + Number(effects.AdditionalCustomers) + " 位顾客";
}

std::string DrawerDetails(const Shared::BusinessGrowthRules& rules, const BusinessProjectData& row,
                          const Shared::BusinessProjectProgress* progress, const Shared::BusinessOperatingEffects& effects,
                          const std::function<std::string(const BusinessProjectData&)>& capacityDetails) {
    // A missing progress record counts as locked, and its counters are shown as 0 below. This test
    // also guarantees that the pointer is valid wherever the unlocked branch reads it.
    const bool unlocked = progress != nullptr && progress->Completed;
    std::string text = "<size=28><b>" + row.DisplayName + "</b></size>\n\n";
    if (unlocked) {
        text += "<b>" + NextEffect(row) + "</b>";
    } else {
        text += "<color=#B2BDB4>" + CurrentEffect(rules, row, effects) + "</color>\n↓\n<b>" + NextEffect(row) + "</b>";
    }
    text += "\n\n店铺 Lv." + Number(row.RequiredLevel);
    if (unlocked) {
        text += "\n\n已解锁";
        // An unlocked row with no recorded payment gets no amount.
        if (progress->PaidCents >= 1) {
            text += " · 已花费 " + BusinessMoney(progress->PaidCents);
        }
    } else {
        if (row.TaskKind > 0) {
            // Kind 1 counts goods sold and kind 3 counts orders with a minimum service score; any
            // other positive kind reads as store checkouts. The unit follows the same split:
            // pieces for kind 1, orders for the rest.
            const std::string task = row.TaskKind == 1   ? std::string("售出商品")
                                     : row.TaskKind == 3 ? "服务评分达 " + Number(row.MinimumServiceScore) + " 分的订单"
                                                         : std::string("完成店内收银");
            text += "\n\n" + task + "  " + Number(progress != nullptr ? progress->Progress : 0) + " / " +
                    Number(row.Target) + (row.TaskKind == 1 ? " 件" : " 单");
        }
        // The coverage and cash lines depend on their own targets and not on the task kind, so one
        // row can show several counters.
        if (row.CoverageCount > 0) {
            text += "\n售出种类  " + Number(progress != nullptr ? static_cast<std::int64_t>(progress->Products.size()) : 0) +
                    " / " + Number(row.CoverageCount) + " 种";
        }
        if (row.CashTarget > 0) {
            text += "\n现金收款  " + Number(progress != nullptr ? progress->CashTransactions : 0) + " / " +
                    Number(row.CashTarget) + " 单";
        }
        if (row.PriceCents > 0) {
            text += "\n\n<b><color=#E4C580>" + BusinessMoney(row.PriceCents) + "</color></b>";
        }
        // Tier 2 is left out because it changes a purchase chance, whereas the other promotion
        // tiers bring more customers per day.
        if (IsRoute(row, BusinessRoute::Promotion) && row.Tier > 0 && row.Tier != 2) {
            text += "\n下次开店生效";
        }
    }
    // Placed after the branches, so capacity details appear for locked and unlocked rows alike.
    // The callback is tested because calling an empty std::function throws.
    if (IsRoute(row, BusinessRoute::Storage) && (row.Tier == 1 || row.Tier == 4) && capacityDetails) {
        text += capacityDetails(row);
    }
    return text;
}

float TaskFill(const BusinessProjectData& row, const Shared::BusinessProjectProgress* progress) {
    const float progressed = progress != nullptr ? static_cast<float>(progress->Progress) : 0.0f;
    // A target below 1 gives 0 instead of a division by zero. The steps below can only lower the
    // value, so the ring then stays empty.
    float fill = row.Target < 1 ? 0.0f : progressed / static_cast<float>(row.Target);
    if (row.CoverageCount > 0) {
        const float products = progress != nullptr ? static_cast<float>(progress->Products.size()) : 0.0f;
        fill = std::min(fill, products / static_cast<float>(row.CoverageCount));
    }
    // The least advanced target decides: 8 of 10 gives 0.8, 2 of 4 products lowers it to 0.5, and
    // 1 of 5 cash sales lowers it to 0.2.
    if (row.CashTarget > 0) {
        const float cash = progress != nullptr ? static_cast<float>(progress->CashTransactions) : 0.0f;
        fill = std::min(fill, cash / static_cast<float>(row.CashTarget));
    }
    // Progress beyond its target would exceed 1, so the result is limited to a full ring.
    return std::clamp(fill, 0.0f, 1.0f);
}

std::tuple<int, int, int> SelectionKey(const Shared::BusinessGrowthRules& rules, const Shared::BusinessGrowthState& state,
                                       const BusinessProjectData& row, const BusinessViewer& viewer) {
    // While a request is pending or the viewer is not ready, each row has an error, so the first
    // two ranks go unused.
    const auto error = PageError(rules, state, row, viewer);
    int availability = 3;
    if (!error) {
        availability = row.PriceCents < 1 ? 0 : 1;
    } else if (rules.Prerequisite(state, row) && row.TaskKind > 0) {
        // Applies whatever the blocking reason is, as long as the prerequisite holds and the row
        // has a task. A blocked row without a task keeps rank 3.
        availability = 2;
    }
    // Indexed by route, giving its position: route 4 sorts before route 3. The range check below
    // keeps the index inside the array and puts unknown routes last, at 5.
    static constexpr int RouteOrder[] = {0, 1, 2, 4, 3};
    const int route = row.Route >= 0 && row.Route <= 4 ? RouteOrder[row.Route] : 5;
    // Tuples compare from left to right, so a free row {0, 3, 4} comes before a priced row {1, 0,
    // 0} despite its later route and higher tier.
    return {availability, route, row.Tier};
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
