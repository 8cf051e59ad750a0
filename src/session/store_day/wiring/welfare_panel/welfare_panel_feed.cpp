/*
 * Turns plain facts into the texts, costs and availability flags of the coupon panel, and into the
 * dialog for one chosen benefit. The list is built in layers: base notes for the twelve benefits,
 * then the growth facts overwrite some of them, then costs are filled in by position. The dialog
 * settles the price first, since being short of coupons switches it from redeeming to earning by
 * advert, and then lets the benefit's own checks replace the note or block the action. Titles,
 * notes, costs and flags share one index, so their order must follow the numeric values of
 * CouponBenefit.
 */
#include "session/store_day/wiring/welfare_panel/welfare_panel_feed.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::RewardedAds::Shared::AdCouponRules;
using Features::RewardedAds::Shared::CouponBenefit;

namespace {

// Benefit values start at 1. A value of 0 would wrap to a huge index, so a caller that cannot rule
// it out has to check the bound, as the dialog's title lookup does.
std::size_t Index(CouponBenefit benefit) { return static_cast<std::size_t>(benefit) - 1; }

// Cents as yuan with at most two decimals and no separators ("0.##").
std::string ShortYuan(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 value defined, where a signed
    // negation would overflow.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 100);
    const auto fraction = magnitude % 100;
    if (fraction != 0) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(fraction));
        std::string decimals = digits;
        // The fraction is not zero here, so at most one trailing zero can go: 1250 cents gives
        // "12.5", while 1205 keeps both digits as "12.05".
        if (decimals.back() == '0') {
            decimals.pop_back();
        }
        text += "." + decimals;
    }
    return text;
}

// Minutes with at most two decimals ("0.##").
std::string Minutes(double seconds) {
    // Hundredths of a minute take the place of cents, so ShortYuan does the formatting. The cast
    // truncates, hence the half added away from zero: 100 s is 166.67 hundredths, becomes 167 and
    // reads "1.67"; 90 s reads "1.5".
    const auto hundredths = static_cast<std::int64_t>(seconds / 60.0 * 100.0 + (seconds >= 0 ? 0.5 : -0.5));
    return ShortYuan(hundredths);
}

}  // namespace

std::string AdCountdown(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(0, seconds);
    char text[32];
    // Minutes are not carried into hours: 3725 s reads "62:05".
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::int64_t WholeSecondsUntil(std::int64_t untilMs, std::int64_t nowMs) {
    // Returning early here also guarantees that the unsigned subtraction below yields a true
    // positive distance.
    if (untilMs <= nowMs) {
        return 0;
    }
    // The difference of two clock readings fits unless one is absurd; saturate rather than wrap.
    const auto left = static_cast<std::uint64_t>(untilMs) - static_cast<std::uint64_t>(nowMs);
    // Rounding up keeps a countdown from reading 00:00 while time is left: 1 ms and 1000 ms both
    // give 1 s, 1001 ms gives 2 s.
    return static_cast<std::int64_t>(std::min<std::uint64_t>((left + 999) / 1000, INT64_MAX / 1000));
}

std::string DroneUpgradeDescription(std::int32_t nextLevel) {
    switch (nextLevel) {
        case 3: return "搬运更更快、续航更更久、充电更更快";
        case 4: return "搬运更快、无限续航";
        default: return "搬运更快、续航更久、充电更快";
    }
}

std::array<std::string, WelfareEntryCount> CouponTitles(std::int32_t droneLevel) {
    // The position decides which benefit a title belongs to. A missing string would still compile
    // and leave the last title empty, so insert or remove entries together with the enum and
    // WelfareEntryCount.
    return {"经验提升", "资金补助", droneLevel == 0 ? "激活无人机" : "无人机升级", "招聘拣货员", "收银员试用",
            "招揽顾客", "抓取续玩", "自动采购", "员工试用", "采购优惠", "员工加训", "推广订单"};
}

std::string GroupedYuan(std::int64_t cents) {
    const bool negative = cents < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string whole = std::to_string(magnitude / 100);
    // Separators go in from the right, so an insertion never shifts a position still to be
    // visited. "1234567" is split at 4 and then 1, giving "1,234,567"; "123456" stops at 0 and
    // gets no leading comma. The index is signed because it may drop below zero.
    for (auto at = static_cast<std::ptrdiff_t>(whole.size()) - 3; at > 0; at -= 3) {
        whole.insert(static_cast<std::size_t>(at), ",");
    }
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02u", static_cast<unsigned>(magnitude % 100));
    return (negative ? "-" : "") + whole + "." + fraction;
}

std::int32_t WelfareCost(const AdCouponRules* rules, CouponBenefit benefit, std::int32_t droneLevel) {
    if (rules == nullptr || benefit == CouponBenefit::EmployeeTrial || !rules->Enabled(benefit)) {
        return 0;
    }
    return rules->Cost(benefit, droneLevel);
}

WelfareEntries BuildWelfareEntries(const WelfareFeedFacts& facts) {
    const auto titles = CouponTitles(facts.DroneLevel);
    WelfareEntries entries;
    entries.Titles.assign(titles.begin(), titles.end());
    entries.Notes.assign(WelfareEntryCount, {});
    entries.Available.assign(WelfareEntryCount, true);
    entries.Costs.assign(WelfareEntryCount, 0);
    // Writes note and availability together, and a later call for the same benefit replaces the
    // earlier one. The growth section below depends on that.
    auto set = [&](CouponBenefit benefit, std::string note, bool available) {
        entries.Notes[Index(benefit)] = std::move(note);
        entries.Available[Index(benefit)] = available;
    };
    const auto* rules = facts.Rules;

    // 1 double experience
    if (!facts.ExperienceUnlocked) {
        set(CouponBenefit::Experience, "首日营业过半开放", false);
    } else if (facts.ExperienceCooldownSeconds > 0) {
        set(CouponBenefit::Experience, "生效 / 冷却 " + AdCountdown(facts.ExperienceCooldownSeconds), false);
    } else {
        set(CouponBenefit::Experience, "全店经验 ×2 · " + std::to_string(facts.ExperienceSeconds / 60) + "分钟", true);
    }
    // 2 income
    if (!facts.IncomeUnlocked) {
        set(CouponBenefit::Income, "第二日营业过半开放", false);
    } else if (facts.IncomeCooldownSeconds > 0) {
        set(CouponBenefit::Income, "冷却 " + AdCountdown(facts.IncomeCooldownSeconds), false);
    } else {
        set(CouponBenefit::Income, "立即获得 ¥" + GroupedYuan(facts.IncomeCents), true);
    }
    // 3 the first drone
    {
        std::string note = "自动把路边货箱搬到货箱架";
        // A missing quote counts as unavailable, so the quote may be dereferenced wherever this is
        // true.
        const bool available = facts.DroneQuote && facts.DroneQuote->Available();
        if (available && facts.DroneLevel > 0) {
            note += "\n" + DroneUpgradeDescription(facts.DroneQuote->NextLevel);
        } else if (!available) {
            // The top level can be recognised only with rules present. Otherwise the quote's own
            // reason is shown, and without a quote the second line stays empty.
            const bool top = rules != nullptr && facts.DroneLevel >= rules->MaximumDroneLevel();
            note += "\n" + (top ? std::string("已满级") : facts.DroneQuote ? facts.DroneQuote->BlockReason : std::string());
        }
        set(CouponBenefit::Drone, std::move(note), available);
    }
    // 4 picker
    if (!facts.PickerBlockReason.empty()) {
        set(CouponBenefit::Picker, facts.PickerBlockReason, false);
    } else if (facts.PickerWageCents) {
        set(CouponBenefit::Picker, "自动备齐汽车订单商品 · 日薪 ¥" + ShortYuan(*facts.PickerWageCents), true);
    } else {
        set(CouponBenefit::Picker, "自动备齐汽车订单商品", true);
    }
    // 5 cashier trial: withdrawn as a benefit, shown with its running trial
    if (facts.ServerUtc < facts.TrialUntilUtc) {
        set(CouponBenefit::CashierTrial, "试用中 " + AdCountdown(WholeSecondsUntil(facts.TrialUntilUtc, facts.ServerUtc)),
            false);
    } else {
        const auto seconds = rules != nullptr ? rules->Data().CashierTrialSeconds : 0;
        set(CouponBenefit::CashierTrial, "试用收银员 " + std::to_string(seconds / 60) + " 分钟", false);
    }
    // 6 extra customers
    if (!facts.DayOpen) {
        set(CouponBenefit::Customers, "营业时可招揽顾客", false);
    } else if (facts.PendingCustomers > 0) {
        set(CouponBenefit::Customers, "顾客正在陆续进店", false);
    } else if (facts.ServerUtc < facts.CustomersUntilUtc) {
        set(CouponBenefit::Customers, "冷却 " + AdCountdown(WholeSecondsUntil(facts.CustomersUntilUtc, facts.ServerUtc)),
            false);
    } else {
        const auto count = rules != nullptr ? rules->CustomerCount(facts.StoreLevel) : 0;
        set(CouponBenefit::Customers, "吸引 " + std::to_string(count) + " 名额外顾客进店", true);
    }
    // 7 claw retry: bought at the machine
    set(CouponBenefit::ClawRetry, "", false);
    // 8 automatic purchasing
    {
        const auto level = rules != nullptr ? rules->Data().AutoPurchaseLevel : 0;
        // The note names the first obstacle in this order: already unlocked, no permission, store
        // level too low. Availability tests the same three conditions, so the last text appears
        // exactly when the entry can be bought.
        std::string note = facts.AutoPurchaseUnlocked ? "已解锁"
                           : !facts.CanManage           ? "需要经营管理权限"
                           : facts.StoreLevel < level   ? "店铺 Lv." + std::to_string(level) + " 开放"
                                                        : "按库存自动订货";
        set(CouponBenefit::AutoPurchase, std::move(note),
            !facts.AutoPurchaseUnlocked && facts.CanManage && facts.StoreLevel >= level);
    }
    // 9 employee trial: offered by the trial prompt
    set(CouponBenefit::EmployeeTrial, "", false);
    // 10 procurement
    set(CouponBenefit::Procurement, "采购九折", !facts.Growth.has_value());
    // 11 employee training: requested from the employee page
    set(CouponBenefit::EmployeeTraining, "最多 +100 经验", false);
    // 12 promoted order
    set(CouponBenefit::PromotedOrder, "额外一笔汽车订单", true);

    // With growth facts present, experience and the promoted order are decided here alone; the
    // advert unlock and cooldown chosen for experience above are discarded.
    if (const auto& growth = facts.Growth) {
        const bool boosting = growth->BoostRemainingMs > 0;
        // The remaining time is passed as a deadline with "now" at 0, which reuses the rounding
        // up: 90500 ms reads "01:31". A store at its top level shows that text even while a boost
        // runs.
        std::string note = growth->AtMaximumLevel ? "店铺已满级"
                           : boosting ? "剩余 " + AdCountdown(WholeSecondsUntil(growth->BoostRemainingMs, 0))
                                      : "成交经验 +50% · 持续 10 分钟";
        set(CouponBenefit::Experience, std::move(note), growth->Ready && !boosting && !growth->AtMaximumLevel);

        // A promoted reservation counts only for its own day. On business day 5, one recorded for
        // day 4 does not block the entry, one for day 5 does, and an allowance dated day 6 is
        // turned down by the day comparison in the availability test.
        const bool reservedToday = growth->AllowanceDay == facts.BusinessDay && growth->AllowanceHasPromoted;
        const bool allowance = growth->AllowanceDay < facts.BusinessDay || !reservedToday;
        const bool available = growth->Ready && growth->HasBusinessStage && facts.DayOpen && growth->CurbsideUnlocked &&
                               growth->AllowanceDay <= facts.BusinessDay && allowance && growth->CurbsideIdle;
        std::string order = reservedToday              ? "本日已预约"
                            : !growth->HasBusinessStage ? "请先购买商品许可"
                            : !available                ? "营业中且车位空闲时可预约"
                                                        : "增加一笔汽车订单";
        set(CouponBenefit::PromotedOrder, std::move(order), available);
    }

    for (std::size_t i = 0; i < WelfareEntryCount; ++i) {
        // The inverse of Index: position 0 is benefit 1. Costs are filled in for unavailable
        // entries too.
        entries.Costs[i] = WelfareCost(rules, static_cast<CouponBenefit>(i + 1), facts.DroneLevel);
    }
    return entries;
}

std::string CustomerPromotionBlockReason(const PromotionFacts& facts) {
    if (!facts.Ready) {
        return "正在同步";
    }
    // Arriving customers and the cooldown are reported before a closed store, whereas the list
    // entry reports the closed store first. The two texts can therefore differ for the same facts.
    if (facts.PendingCustomers > 0) {
        return "顾客正在陆续进店";
    }
    if (facts.ServerUtc < facts.CustomersUntilUtc) {
        return "冷却 " + AdCountdown(WholeSecondsUntil(facts.CustomersUntilUtc, facts.ServerUtc));
    }
    if (!facts.DayOpen) {
        return "营业时可招揽顾客";
    }
    return {};
}

Features::RewardedAds::UI::CouponDialogRequest BuildCouponDialog(const CouponDialogFacts& facts) {
    const auto titles = CouponTitles(facts.DroneLevel);
    std::int32_t cost = facts.Cost;
    if (facts.Benefit == CouponBenefit::Drone && facts.DialogDroneQuote) {
        cost = facts.DialogDroneQuote->Cost;  // the price the player saw when choosing
    }
    const bool shortOf = facts.Balance < cost;
    std::string title;
    switch (facts.Benefit) {
        case CouponBenefit::ClawRetry: title = facts.ClawStage == 3 ? "今日额外抓取" : "抓取续玩"; break;
        case CouponBenefit::EmployeeTrial: title = facts.TrialRoleName + "试用"; break;
        default: {
            // The bound check also covers a benefit of 0, whose index wraps to a very large
            // number; the title is then empty.
            const auto index = Index(facts.Benefit);
            title = index < titles.size() ? titles[index] : std::string();
        }
    }
    // When coupons are short, the dialog's heading shows the shortfall, so the benefit's title
    // moves into the note. Benefits without a case below keep this starting note.
    std::string note = shortOf ? (facts.RemainingVideos > 0 ? title : std::string("明日恢复领券")) : std::string();
    bool allowed = true;
    auto refuse = [&](std::string text) {
        note = std::move(text);
        allowed = false;
    };
    switch (facts.Benefit) {
        case CouponBenefit::Customers:
            if (facts.PromotionBlockReason.empty()) {
                note = "吸引 " + std::to_string(facts.CustomerCount) + " 名额外顾客进店";
            } else {
                refuse(facts.PromotionBlockReason);
            }
            break;
        case CouponBenefit::EmployeeTrial:
            if (facts.TrialQuoteMatches) {
                note = "一级员工 · " + Minutes(facts.TrialSeconds) + " 分钟";
            } else {
                refuse("试用信息已更新，请返回重新选择");
            }
            break;
        case CouponBenefit::CashierTrial:
            note = facts.CashierDescription;
            if (!facts.CashierQuoteSame) {
                // Appended rather than passed to refuse, so the cashier's description stays
                // visible above the reason.
                note += "\n员工已变化，请返回重新选择";
                allowed = false;
            }
            break;
        case CouponBenefit::Drone: {
            const auto& fresh = facts.FreshDroneQuote;
            const auto& seen = facts.DialogDroneQuote;
            // The player must confirm the offer they saw. If the dialog opened at level 1 and the
            // drone is now at level 2, or the cost changed, the purchase is refused; with no
            // earlier quote, the fresh one is accepted.
            if (fresh.Available() && (!seen || (fresh.CurrentLevel == seen->CurrentLevel && fresh.Cost == seen->Cost))) {
                note = fresh.CurrentLevel == 0 ? std::string("自动把路边货箱搬到货箱架")
                                               : DroneUpgradeDescription(fresh.NextLevel);
            } else if (fresh.Available()) {
                refuse("无人机已变化，请返回重新选择");
            } else {
                refuse(fresh.BlockReason);
            }
            break;
        }
        case CouponBenefit::ClawRetry:
            if (facts.ClawStage == 3) {
                note += (note.empty() ? "" : "\n") + std::string("本轮失败后不能续玩");
            }
            if (!facts.ClawBlockReason.empty()) {
                // Replaces the whole note, including the line just added for stage 3.
                refuse(facts.ClawBlockReason);
            }
            break;
        case CouponBenefit::EmployeeTraining:
            if (facts.TrainingBlockReason.empty()) {
                note = "最多 +100 经验 · 不替代现金培训";
            } else {
                refuse(facts.TrainingBlockReason);
            }
            break;
        default: break;
    }

    Features::RewardedAds::UI::CouponDialogRequest request;
    const bool canEarn = facts.RemainingVideos > 0 && facts.VideoReason.empty();
    if (shortOf) {
        request.Title = "还差 " + std::to_string(static_cast<std::int64_t>(cost) - facts.Balance) + " 张券";
        request.ActionText = facts.RemainingVideos <= 0 ? "今日已领完"
                             : facts.VideoReason.empty() ? "看广告 +1券"
                                                         : "广告暂不可用";
    } else {
        request.Title = title;
        request.ActionText = std::to_string(cost) + "券 · 兑换";
    }
    request.Note = std::move(note);
    request.Earn = shortOf;
    // A refused benefit disables the button even when it would only earn a coupon. With cost 5,
    // balance 3, videos left and no video reason, an allowed benefit shows a shortfall of 2 and an
    // active advert button.
    request.ActionAvailable = allowed && (!shortOf || canEarn);
    request.Pending = facts.Busy;
    // While short, the button earns a coupon instead of spending any, so the request carries no
    // cost.
    request.CouponCost = shortOf ? 0 : cost;
    request.PendingLabel = facts.PendingLabel;
    return request;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
