/*
 * Decides whether a role can be hired or tried out, and derives the name, age and other identity
 * details shown for an employee. The hiring checks share one convention: an empty reason means
 * allowed, otherwise the text is shown as the obstacle. The cashier trial quote is built on the
 * hiring checks, while the coupon quote makes its own tests for roles the store has not unlocked.
 * Identity is not stored but computed from the role and the number in the employee ID, so the same
 * employee gets the same answers every time. All functions only read their inputs and return a
 * result.
 */
#include "features/staff/shared/employee_hiring_rules.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "content/text_moderation/local_text_moderation.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Employees::Shared {
namespace {

using Features::TextModeration::LocalTextModeration;

std::string LevelText(std::int32_t level, std::string_view tail) {
    return "商店达到 Lv." + std::to_string(level) + std::string(tail);
}

// Trims Unicode white space from both ends of UTF-8 text.
std::string_view TrimWhiteSpace(std::string_view text) {
    // Reports whether a white space character starts at byte i and sets length to its size in
    // bytes; length is meaningful only when the answer is true.
    const auto isSpaceAt = [&](std::size_t i, std::size_t& length) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            length = 1;
            return lead == ' ' || (lead >= 0x09 && lead <= 0x0D);
        }
        // The multi-byte white space characters: U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
        // U+202F, U+205F, U+3000.
        static constexpr std::string_view spaces[] = {
            "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
            "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
        for (const auto space : spaces) {
            // Near the end substr returns fewer bytes, so a cut-off character fails to match and
            // nothing past the text is read.
            if (text.substr(i, space.size()) == space) {
                length = space.size();
                return true;
            }
        }
        return false;
    };
    std::size_t length = 0;
    while (!text.empty() && isSpaceAt(0, length)) {
        text.remove_prefix(length);
    }
    bool trimmed = true;
    while (!text.empty() && trimmed) {
        trimmed = false;
        // Walks back over continuation bytes to the lead byte of the last character. Three steps
        // are enough because the longest listed space has three bytes: for a trailing U+3000 (E3
        // 80 80) the first two steps are skipped and the third finds E3.
        for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
            const std::size_t i = text.size() - back;
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
                continue;
            }
            // The match must end exactly at the end of the text; otherwise stray continuation
            // bytes after a space would make remove_suffix cut the wrong bytes.
            if (isSpaceAt(i, length) && i + length == text.size()) {
                text.remove_suffix(length);
                trimmed = true;
            }
            break;
        }
    }
    return text;
}

}  // namespace

// Separate from BlockReason, which does not look at the role, so a cash hire has to pass both.
std::string EmployeeHiringRules::CashHireBlockReason(EmployeeRole role) {
    return role == EmployeeRole::Picker ? "拣货员仅限在福利中使用广告券招聘" : "";
}

// The most employees this role may have now; 0 for input out of range or a store below the role's
// level. The first employee needs only RequiredLevel, and each reached entry of
// AdditionalHireLevels adds one. With entries 3, 6 and 10, store level 7, a maximum of 4 and 5
// slots, two entries are reached and the limit is min(3, 4, 5) = 3.
std::int32_t EmployeeHiringRules::RoleLimit(const EmployeeRuleData& rule, std::int32_t storeLevel,
                                            std::int32_t availableSlots) {
    if (availableSlots < 0 || availableSlots > EmployeeWire::MaximumProgressionSlots || storeLevel < rule.RequiredLevel ||
        rule.MaximumCount < 1 || rule.MaximumCount > 8) {
        return 0;
    }
    std::int32_t reached = 0;
    for (const std::int32_t level : rule.AdditionalHireLevels) {
        // Counting stops at the first level not reached, so the list is read as ascending.
        if (level > storeLevel) {
            break;
        }
        ++reached;
    }
    return std::min({reached + 1, rule.MaximumCount, availableSlots});
}

// roleCount is how many the role already has, and the question is whether one more fits. Checks
// run from unusable input to the most specific obstacle, so the text names the nearest thing to
// fix.
std::string EmployeeHiringRules::BlockReason(const EmployeeRuleData& rule, std::int32_t storeLevel,
                                             std::int32_t availableSlots, std::int32_t roleCount) {
    if (roleCount < 0 || availableSlots < 0 || availableSlots > EmployeeWire::MaximumProgressionSlots ||
        storeLevel <= 0 || rule.RequiredLevel <= 0 || rule.MaximumCount < 1 || rule.MaximumCount > 8) {
        return "店铺员工名额尚未就绪";
    }
    if (storeLevel < rule.RequiredLevel) {
        return LevelText(rule.RequiredLevel, " 后可招聘");
    }
    if (roleCount >= rule.MaximumCount) {
        return "该岗位名额已满";
    }
    // A short list of additional hire levels counts as reached, as RoleLimit reads it.
    if (roleCount >= 1 && static_cast<std::size_t>(roleCount - 1) < rule.AdditionalHireLevels.size()) {
        // Entry roleCount - 1 belongs to the next hire, since the first employee has no entry.
        // With entries 3, 6 and 10 and two employed, the third needs store level 6.
        const std::int32_t needed = rule.AdditionalHireLevels[static_cast<std::size_t>(roleCount - 1)];
        if (storeLevel < needed) {
            return LevelText(needed, " 后可招聘");
        }
    }
    if (roleCount < RoleLimit(rule, storeLevel, availableSlots)) {
        return {};
    }
    return "升级店铺可开放更多名额";
}

// The static vector keeps the returned reference and its views valid for the whole run. Name picks
// by position and pool size, so reordering, adding or removing entries renames existing employees
// who have no custom name. The same holds for the other two pools.
const std::vector<std::string_view>& EmployeeIdentityRules::FemaleNames() {
    static const std::vector<std::string_view> names = {"Amy",  "Lucy", "Lily", "Emma", "Anna", "Mia",
                                                        "Ella", "Eva",  "Rose", "Kate", "May",  "Jane"};
    return names;
}

const std::vector<std::string_view>& EmployeeIdentityRules::MaleNames() {
    static const std::vector<std::string_view> names = {"Tom", "Tonny", "Jack", "Bob", "Sam", "Ben",
                                                        "Leo", "Max",   "Mike", "Jim", "Joe", "Dan"};
    return names;
}

const std::vector<std::string_view>& EmployeeIdentityRules::GuardNames() {
    static const std::vector<std::string_view> names = {"旺财", "来福", "元宝", "大黄", "豆包", "土豆", "阿福", "招财"};
    return names;
}

// On success name receives the trimmed and masked text; on failure it is left untouched. The
// length limit is applied before trimming, so surrounding spaces count towards it.
bool EmployeeIdentityRules::TryName(std::string_view value, std::string& name) {
    const auto units = EmployeeText::Utf16Length(value);
    if (!units || *units > static_cast<std::size_t>(MaximumNameLength)) {
        return false;
    }
    const std::string_view trimmed = TrimWhiteSpace(value);
    if (!IsValidStoredName(trimmed)) {
        return false;
    }
    const auto masked = LocalTextModeration::TryMask(trimmed);
    // Masking can leave nothing worth showing, so the result is tested again, not just the input.
    if (!masked || !LocalTextModeration::HasVisibleContent(*masked)) {
        return false;
    }
    name = *masked;
    return true;
}

// The custom name goes through TryName again on each call, so a stored name that no longer passes
// falls back to the pool. Numbers start at 1, hence n - 1: cashier employee.14 gives 13 % 12 = 1,
// which is "Lucy". The ID is parsed only on this fallback, so a malformed one throws only then.
std::string EmployeeIdentityRules::Name(const EmployeeState& employee) {
    std::string custom;
    if (TryName(employee.CustomName, custom)) {
        return custom;
    }
    const auto& pool = employee.Role == EmployeeRole::Security ? GuardNames()
                       : (employee.Role == EmployeeRole::Restocker || employee.Role == EmployeeRole::Picker)
                           ? MaleNames()
                           : FemaleNames();
    const auto n = Number(employee.Id);
    return std::string(pool[static_cast<std::size_t>((n - 1) % static_cast<std::int64_t>(pool.size()))]);
}

// Must agree with the pools chosen in Name: the roles that draw from MaleNames get the first text,
// all others the second.
std::string_view EmployeeIdentityRules::Gender(EmployeeRole role) {
    return role == EmployeeRole::Picker || role == EmployeeRole::Restocker ? "男" : "女";
}

// Cycles through 22 to 40: employee.1 is 22, employee.19 is 40 and employee.20 is 22 again.
std::int32_t EmployeeIdentityRules::Age(const EmployeeState& employee) {
    return static_cast<std::int32_t>((Number(employee.Id) - 1) % 19) + 22;
}

std::string_view EmployeeIdentityRules::RoleName(EmployeeRole role) {
    switch (role) {
        case EmployeeRole::Cashier: return "收银员";
        case EmployeeRole::Cleaner: return "清洁工";
        case EmployeeRole::Security: return "保安";
        case EmployeeRole::Picker: return "拣货员";
        // Leaves the switch to share the return below, so an undefined role also reads as a
        // restocker instead of throwing.
        case EmployeeRole::Restocker: break;
    }
    return "补货员";
}

std::int64_t EmployeeIdentityRules::Number(std::string_view id) {
    constexpr std::string_view prefix = "employee.";
    std::int64_t number = 0;
    if (id.substr(0, prefix.size()) == prefix) {
        const std::string_view digits = id.substr(prefix.size());
        // Checked by hand because from_chars would accept a leading minus sign. Overflow is caught
        // by its error code, and zero by the number >= 1 test.
        const bool onlyDigits = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (onlyDigits) {
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error == std::errc() && end == digits.data() + digits.size() && number >= 1) {
                return number;
            }
        }
    }
    throw Foundation::ArgumentError("Expected a stable employee ID.", "id");
}

EmployeeTrialQuote EmployeeTrialRules::Blocked(std::string reason) {
    EmployeeTrialQuote quote;
    quote.BlockReason = std::move(reason);
    return quote;
}

// Prefers hiring a new trial cashier while there is room, and otherwise offers to raise an
// existing one for a time. A caller must look at BlockReason before using the other fields.
EmployeeTrialQuote EmployeeTrialRules::Quote(const EmployeeRuleData* rule, const EmployeeGrowthRules* growth,
                                             std::int32_t storeLevel, std::int32_t availableSlots,
                                             const std::vector<EmployeeState>& members) {
    if (rule == nullptr || growth == nullptr || static_cast<EmployeeRole>(rule->Role) != EmployeeRole::Cashier) {
        return Blocked("正在同步试用信息");
    }
    // A count of 0 asks only whether the role is open at all; being full is no obstacle yet,
    // because a raise needs no free place.
    if (auto reason = EmployeeHiringRules::BlockReason(*rule, storeLevel, availableSlots, 0); !reason.empty()) {
        return Blocked(std::move(reason));
    }
    // One trial at a time, counted across all members and not just cashiers.
    if (std::any_of(members.begin(), members.end(), [](const EmployeeState& e) { return e.OnTrial(); })) {
        return Blocked("已有试用员工");
    }
    const std::int32_t trialLevel = growth->TrialLevelAtHire(EmployeeRole::Cashier, storeLevel);
    std::vector<const EmployeeState*> cashiers;
    for (const auto& member : members) {
        if (member.Role == EmployeeRole::Cashier) {
            cashiers.push_back(&member);
        }
    }
    const auto count = static_cast<std::int32_t>(cashiers.size());
    auto hireReason = EmployeeHiringRules::BlockReason(*rule, storeLevel, availableSlots, count);
    if (hireReason.empty()) {
        EmployeeTrialQuote quote;
        quote.Mode = EmployeeTrialMode::Hire;
        quote.TrialLevel = trialLevel;
        return quote;
    }
    // Exactly at the limit a raise is still possible. With more cashiers than the limit allows,
    // the hiring reason is passed on; it cannot be empty here.
    if (EmployeeHiringRules::RoleLimit(*rule, storeLevel, availableSlots) < count) {
        return Blocked(std::move(hireReason));
    }
    const EmployeeState* target = nullptr;
    for (const auto* cashier : cashiers) {
        // A cashier already at or above the trial level would gain nothing from the raise.
        if (cashier->CouponTrial || cashier->Paused || cashier->DismissRequested || cashier->Level >= trialLevel) {
            continue;
        }
        // Picks the lowest level and breaks ties by ID, so the order of members does not matter.
        // IDs compare as text, so employee.10 comes before employee.9.
        if (target == nullptr || cashier->Level < target->Level ||
            (cashier->Level == target->Level && cashier->Id < target->Id)) {
            target = cashier;
        }
    }
    if (target == nullptr) {
        return Blocked("没有可提升的在岗收银员");
    }
    EmployeeTrialQuote quote;
    quote.Mode = EmployeeTrialMode::Overlay;
    quote.TargetEmployeeId = target->Id;
    // Records the level the quote was based on, next to the level it offers.
    quote.ExpectedEmployeeLevel = target->Level;
    quote.TrialLevel = trialLevel;
    return quote;
}

EmployeeCouponTrialQuote EmployeeCouponTrialRules::Quote(const EmployeeRuleData* rule, std::int32_t storeLevel,
                                                         std::int32_t businessDay, const EmployeeSnapshot* state,
                                                         bool ready) {
    EmployeeCouponTrialQuote quote;
    quote.BusinessDay = businessDay;
    // Role, cost and duration are filled in before any check, so a blocked quote still carries
    // them.
    if (rule != nullptr) {
        quote.Role = static_cast<EmployeeRole>(rule->Role);
        quote.Cost = rule->TrialCouponCost;
        quote.Seconds = rule->TrialSeconds;
    }
    // Must stay first in the chain: the later branches dereference rule and state without testing
    // them again.
    if (rule == nullptr || businessDay <= 0 || storeLevel <= 0 || state == nullptr || !ready) {
        quote.BlockReason = "正在同步试用信息";
    } else if (!Supports(quote.Role) || quote.Cost < 1 || quote.Cost > 100 || quote.Seconds < 1 ||
               quote.Seconds > 86400) {
        quote.BlockReason = "该岗位不支持试用";
    } else if (storeLevel >= rule->RequiredLevel) {
        // The reverse of a cash hire: a coupon trial is offered only while the store is still
        // below the role's required level.
        quote.BlockReason = "已解锁，请使用现金招聘";
    } else if (std::any_of(state->Employees.begin(), state->Employees.end(),
                           [&](const EmployeeState& e) { return e.Role == quote.Role; })) {
        quote.BlockReason = "该岗位已有员工";
    } else if (std::any_of(state->TrialUsage.begin(), state->TrialUsage.end(), [&](const EmployeeTrialUsage& u) {
                   // Usage on a later day blocks as well, so a day counter that went back does not
                   // open a second trial. Usage on day 5 blocks day 5 and frees day 6.
                   return u.Role == quote.Role && u.BusinessDay >= businessDay;
               })) {
        quote.BlockReason = "今日已试用";
    } else if (rule->MaximumCount < 1) {
        quote.BlockReason = "该岗位名额已满";
    }
    return quote;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Shared
