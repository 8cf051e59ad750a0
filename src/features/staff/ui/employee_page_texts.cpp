/*
 * Turns employee records, rules and server time into finished display strings, keeping no state
 * between calls. Money and durations both end in Hundredths, so they share one way of dropping
 * trailing zeros. Row and Training both tell a temporary level override from a coupon trial and
 * from normal growth, and both take their countdown from RemainingTrialTime. Callers pass
 * readiness and optional values in, and missing data becomes a syncing text, a shorter text or an
 * unlocked caption.
 */
#include "features/staff/ui/employee_page_texts.hpp"

#include <cmath>
#include <cstdio>

#include "features/staff/shared/employee_hiring_rules.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

using Shared::EmployeeRole;
using Shared::EmployeeState;

namespace {

// Hundredths as "0.##".
std::string Hundredths(std::int64_t hundredths) {
    const bool negative = hundredths < 0;
    // Negates in unsigned arithmetic, because the smallest int64 has no positive counterpart and
    // negating it as signed would overflow. An input of -5 gives value 5 and the text "-0.05".
    const auto value =
        negative ? 0ULL - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
    std::string text = (negative ? "-" : "") + std::to_string(value / 100);
    const auto fraction = value % 100;
    // Writes the tens digit even when it is 0 and the last digit only when it is not: 12340 leaves
    // 40 and gives "123.4", 5 leaves 5 and gives "0.05", 150000 leaves 0 and gives "1500".
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char>('0' + fraction % 10);
        }
    }
    return text;
}

std::string Decimal(double value) {
    // NaN and infinity have no integer value to round to, so they show as "0". A value of 1.6
    // becomes 160 and then "1.6".
    return std::isfinite(value) ? Hundredths(static_cast<std::int64_t>(std::llround(value * 100.0))) : "0";
}

std::string Lv(std::int32_t level) { return "Lv." + std::to_string(level); }

}  // namespace

std::string EmployeePageTexts::Yuan(std::int64_t cents) { return Hundredths(cents); }

std::string EmployeePageTexts::Seconds(std::int32_t milliseconds) {
    // A hundredth of a second is 10 ms. Dividing by 10.0 keeps the half for llround, which rounds
    // it away from zero: 1255 gives 125.5, then 126, then "1.26". Integer division would cut it to
    // "1.25".
    return Hundredths(static_cast<std::int64_t>(std::llround(milliseconds / 10.0)));
}

std::string EmployeePageTexts::RemainingTrialTime(const EmployeeState& employee, std::int64_t serverTime) {
    // A server time below 1 counts as not yet known, and no countdown is worked out from it.
    if (serverTime < 1) {
        return "同步中";
    }
    // A coupon employee runs to their own trial end; for anyone else the end of the level override
    // is used.
    const auto end = employee.CouponTrial ? employee.TrialUntilUtc : employee.TrialOverrideUntilUtc;
    // Rounds up to whole seconds, so the handover text appears only once the end is reached: 61200
    // ms left gives 62 and "01:02", and 1 ms left still gives "00:01". An end in the past is
    // clamped to 0. Minutes do not roll over into hours, so one hour reads "60:00".
    const auto seconds = std::max<std::int64_t>(0, (end - serverTime + 999) / 1000);
    if (seconds == 0) {
        return "交接中";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

EmployeeCardTexts EmployeePageTexts::Card(const Shared::EmployeeRuleData& rule, std::int32_t count, std::int32_t limit,
                                          std::int32_t storeLevel, bool ready) {
    EmployeeCardTexts texts;
    texts.Wage = "日工资  ¥" + Yuan(rule.DailyWageCents);
    const auto& extra = rule.AdditionalHireLevels;
    // Picks the store level the next hire needs: with n employed, entry n - 1 of the additional
    // levels. With none employed, or once the list is used up, the rule's basic level is shown.
    // The check for count >= 1 comes before the cast, so a negative count cannot turn into a huge
    // index.
    texts.ShownLevel = count >= 1 && static_cast<std::size_t>(count) <= extra.size()
                           ? extra[static_cast<std::size_t>(count - 1)]
                           : rule.RequiredLevel;
    texts.Level = "商店 " + Lv(texts.ShownLevel);
    if (!ready) {
        texts.Level += " · 同步中";
    } else if (storeLevel >= texts.ShownLevel) {
        texts.Level += " · 已达标";
    }
    texts.Count = "在职 " + std::to_string(count) + " / " + std::to_string(limit);
    return texts;
}

EmployeeHireCaption EmployeePageTexts::HireCaption(const Shared::EmployeeRuleData& rule, bool ready,
                                                   std::optional<std::int32_t> storeLevel) {
    // An unknown store level leaves the caption unlocked, so a role reads as locked only when the
    // level is really known to be too low. The comparison uses the basic required level, not the
    // level shown for a further hire.
    if (!ready || !storeLevel || *storeLevel >= rule.RequiredLevel) {
        return {"招聘", true};
    }
    return {"店铺 " + Lv(rule.RequiredLevel) + " 解锁", false};
}

std::string EmployeePageTexts::TrialLabel(std::int32_t couponCost, bool usedToday) {
    return usedToday ? "今日已用" : std::to_string(couponCost) + " 试用";
}

std::string EmployeePageTexts::HireBlockReason(const Shared::EmployeeRuleData& rule, std::int32_t count,
                                               std::int32_t slots, bool ready, std::int32_t storeLevel,
                                               std::optional<std::int64_t> balance) {
    // The first reason found wins: the role itself, then missing sync, then the hiring rules, then
    // money. A role that cannot be hired for cash says so even before the store data is ready.
    if (auto reason = Shared::EmployeeHiringRules::CashHireBlockReason(static_cast<EmployeeRole>(rule.Role));
        !reason.empty()) {
        return reason;
    }
    // A slot count outside 0 to 8 is treated like data that has not arrived.
    if (slots < 0 || slots > 8 || !ready) {
        return "正在同步店铺等级";
    }
    if (auto reason = Shared::EmployeeHiringRules::BlockReason(rule, storeLevel, slots, count); !reason.empty()) {
        return reason;
    }
    // An unknown balance does not block the hire, and a balance equal to the price is enough.
    if (balance && *balance < rule.HirePriceCents) {
        return "资金不足";
    }
    return {};
}

EmployeeRowTexts EmployeePageTexts::Row(const EmployeeState& employee, bool enabled,
                                        const Shared::EmployeeGrowthRules* growth, std::int64_t serverTime) {
    EmployeeRowTexts row;
    row.Name = Shared::EmployeeIdentityRules::Name(employee);
    row.Details = std::string(Shared::EmployeeIdentityRules::RoleName(employee.Role)) +
                  (employee.CouponTrial ? " · 限时试用" : " · 日工资 ¥" + Yuan(employee.DailyWageCents));
    row.Status = employee.DismissRequested ? "交接中" : employee.Reason;
    row.PauseText = employee.Paused ? "继续工作" : "暂停工作";
    row.ButtonsEnabled = enabled && !employee.DismissRequested;
    // Empty both without growth rules and when the rules give no further level. The branches below
    // test growth itself to tell the two apart, so the maximum is claimed only when the rules are
    // there.
    const auto next = growth ? growth->Next(employee) : std::nullopt;
    const bool security = employee.Role == EmployeeRole::Security;
    const bool overlay = employee.TrialOverrideLevel >= 1;
    row.GrowthShown = !security || employee.CouponTrial;
    // Security comes first because its growth line holds nothing but the trial countdown. The
    // override comes before the coupon and experience texts, and shows the employee's own level
    // beside the substitute level.
    if (security) {
        row.Growth = employee.CouponTrial ? RemainingTrialTime(employee, serverTime) : "";
    } else if (overlay) {
        row.Growth = Lv(employee.Level) + " · " + Lv(employee.TrialOverrideLevel) + "代班 " +
                     RemainingTrialTime(employee, serverTime);
    } else {
        row.Growth = Lv(employee.Level);
        if (employee.CouponTrial) {
            row.Growth += " · " + RemainingTrialTime(employee, serverTime);
        } else if (next) {
            row.Growth +=
                " · 经验 " + std::to_string(employee.Experience) + "/" + std::to_string(next->RequiredExperience);
        } else if (growth) {
            row.Growth += " · 已满级";
        } else {
            row.Growth += " · 经验 " + std::to_string(employee.Experience);
        }
    }
    row.TrainingShown = !security;
    row.TrainingEnabled = enabled && growth != nullptr && !employee.DismissRequested;
    // Without a next level to buy, the button still opens the panel, but its caption offers
    // details instead of training.
    row.TrainingCaption = !employee.CouponTrial && !overlay && next ? "培训" : "详情";
    return row;
}

std::string EmployeePageTexts::DismissQuestion(const EmployeeState& employee) {
    auto question = "解雇 " + Shared::EmployeeIdentityRules::Name(employee) + "？";
    // Holds hundredths of a cent until the division below: 1000 cents at 50 percent give 50000,
    // then 500 cents, shown as "5". One cent at 50 percent gives 50, less than a whole cent, so
    // the refund line is left out.
    const auto refund = employee.PaidCents * employee.RefundPercent;
    if (refund >= 100) {
        question += "\n退还 ¥" + Yuan(refund / 100);
    }
    return question;
}

std::string EmployeePageTexts::DailyWages(const std::vector<EmployeeState>& roster) {
    std::int64_t total = 0;
    for (const auto& employee : roster) {
        if (!employee.DismissRequested) {
            total += employee.DailyWageCents;
        }
    }
    return "日工资合计  ¥" + Yuan(total);
}

std::string EmployeePageTexts::StaffTab(std::size_t rosterSize) { return "在职 · " + std::to_string(rosterSize); }

EmployeeTrainingTexts EmployeePageTexts::Training(const EmployeeState& employee,
                                                  const Shared::EmployeeGrowthRules& growth, std::int32_t storeLevel,
                                                  bool pending, std::string_view reason, std::int64_t serverTime) {
    EmployeeTrainingTexts t;
    const auto level = Shared::EmployeeTrialRules::EffectiveLevel(employee);
    const auto current = growth.Find(employee.Role, level);
    const bool overlay = employee.TrialOverrideLevel >= 1;
    // An override or a coupon trial has no next level here, which also takes away the heading, the
    // price, the reason and the train button further down.
    const auto next = !overlay && !employee.CouponTrial ? growth.Next(employee) : std::nullopt;
    const auto remaining = RemainingTrialTime(employee, serverTime);
    t.Title = Shared::EmployeeIdentityRules::Name(employee) + " · " +
              std::string(Shared::EmployeeIdentityRules::RoleName(employee.Role));
    // Shows the effective level, which can differ from the employee's own during an override; the
    // texts below then name the own level as the one that returns.
    t.CurrentHeading = "当前  " + Lv(level);
    t.Current = Effects(employee.Role, current);
    t.NextHeading = next ? "下一等级  " + Lv(next->Level) : "";
    if (overlay) {
        t.Next = "代班结束后恢复 " + Lv(employee.Level);
        t.Requirements = "原员工 " + Lv(employee.Level) + " · 经验 " + std::to_string(employee.Experience) +
                         "\n代班中 · " + remaining;
    } else if (employee.CouponTrial) {
        t.Next = "限时试用 · " + remaining;
        t.Requirements = "限时试用 · 不参与培养";
    } else if (next) {
        t.Next = Effects(employee.Role, next);
        t.Requirements = "经验 " + std::to_string(employee.Experience) + " / " +
                         std::to_string(next->RequiredExperience) + "\n店铺等级 " + std::to_string(storeLevel) + " / " +
                         std::to_string(next->RequiredStoreLevel);
    } else {
        t.Next = "已满级";
        t.Requirements = "经验 " + std::to_string(employee.Experience);
    }
    if (pending) {
        t.Price = "正在确认…";
    } else if (next) {
        t.Price = "培训  ¥" + Yuan(next->TrainingPriceCents);
    } else {
        t.Price = overlay ? "代班中" : employee.CouponTrial ? "限时试用" : "已满级";
    }
    // The reason explains an offered training step, so it is blank when there is none or while a
    // request is pending. It does not disable the button: TrainEnabled ignores it.
    t.Reason = next && !pending ? std::string(reason) : "";
    t.TrainEnabled = !pending && next.has_value() && !employee.DismissRequested;
    return t;
}

std::string EmployeePageTexts::Effects(EmployeeRole role,
                                       const std::optional<Shared::EmployeeTrainingLevelData>& level) {
    if (!level) {
        return "正在同步培训资料";
    }
    const auto move = "移动 " + Decimal(level->WalkSpeedMillimetersPerSecond / 1000.0) + " 米/秒";
    switch (role) {
        case EmployeeRole::Cashier:
            return "扫码 " + Seconds(level->ScanMilliseconds) + " 秒/件\n付款 " + Seconds(level->PaymentMilliseconds) +
                   " 秒/步\n" + move;
        case EmployeeRole::Restocker:
            return "上架 " + Seconds(level->RestockMilliseconds) + " 秒/栏\n" + move;
        case EmployeeRole::Cleaner:
            return "清扫 " + Seconds(level->CleanMilliseconds) + " 秒/件\n" + move;
        // Uses its own speed fields, printed without the division by 1000, and leaves out the
        // shared walking line.
        case EmployeeRole::Security:
            return "巡逻 " + Decimal(level->DogWalkSpeed) + " 米/秒\n追赶 " + Decimal(level->DogRunSpeed) +
                   " 米/秒\n侦测 " + Decimal(level->DogDetectionMeters) + " 米\n吠叫前摇 " +
                   Seconds(level->DogBarkMilliseconds) + " 秒\n咬击动作 " + Seconds(level->DogAttackMilliseconds) +
                   " 秒\n巡逻停留 " + Seconds(level->DogIdleMilliseconds) + " 秒";
        case EmployeeRole::Picker:
            return "拣货 " + Seconds(level->PickMilliseconds) + " 秒/件\n" + move;
        default:
            return {};
    }
}

std::string EmployeePageTexts::ExtraTrainingLabel(std::string_view reason) {
    return reason.empty() ? "加训 +100经验" : std::string(reason);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
