/*
 * Checks special event records, finds the effect of a given kind in a rule, and computes prices in
 * whole cents. The checks nest: a state validates its forecast and its running rule, a forecast
 * validates its own rule, and the definitions check validates each row. The boolean helpers only
 * answer yes or no; the calling Validate picks the message and throws at the first failure, so the
 * order of the tests decides which message surfaces. No state is shared between calls, and ending
 * a run returns a new state instead of changing the old one.
 */
#include "features/events/shared/event_day_rules.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Shared {
namespace {

// Being noreturn, it lets the code after a failed check rely on that check, as
// SpecialEventState::Validate does when it dereferences Rules right after testing for none.
[[noreturn]] void Refuse(const char* message) { throw Foundation::ArgumentError(message, "value"); }

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) { return low <= value && value <= high; }

// Counts UTF-16 units, whereas Id counts bytes: a three-character Chinese name is 3 units here but
// 9 bytes there.
bool AtMostUnits(std::string_view text, std::size_t units) { return Foundation::Text::Utf16Length(text) <= units; }

bool ValidProducts(const std::vector<std::string>& products) {
    if (products.size() > SpecialEventWire::MaximumProducts) {
        return false;
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& product : products) {
        if (!SpecialEventWire::Id(product) || !seen.insert(product).second) {
            return false;
        }
    }
    return true;
}

// A missing record fails. The two percentages are widened before adding so that large inputs
// cannot wrap into range; 30 and 20 pass, 30 and 71 make 101 and fail. The two start hours are not
// compared with each other.
bool ValidAtmosphere(const std::optional<SpecialEventAtmosphereData>& a) {
    return a && a->ProfileId == "seasonal.halloween" && InRange(a->CustomerStartHour, 8, 20) &&
           InRange(a->StreetStartHour, 8, 20) && a->PumpkinPercent >= 0 && a->GhostPercent >= 0 &&
           static_cast<std::int64_t>(a->PumpkinPercent) + a->GhostPercent <= 100;
}

// PurchasePercent and ProductCount must be both zero or both set: 150 with 2 products passes,
// while 100 with none and 0 with one both fail. The thief window needs a start before its end only
// when ThiefMaximum is not 0.
bool ValidBusiness(const std::optional<SpecialEventBusinessData>& b) {
    return b && InRange(b->TrafficBonusPercent, 0, 100) && InRange(b->TipPercent, 0, 100) &&
           InRange(b->LitterChancePercent, 0, 100) && InRange(b->LitterIntervalMilliseconds, 0, 60000) &&
           InRange(b->ThiefMaximum, 0, 96) && b->ThiefStartMilliseconds >= 0 &&
           b->ThiefEndMilliseconds <= 86'400'000 && InRange(b->ThiefIntervalMilliseconds, 0, SpecialEventWire::MaximumThiefIntervalMilliseconds) &&
           (b->ThiefMaximum == 0 || b->ThiefStartMilliseconds < b->ThiefEndMilliseconds) &&
           (b->PurchasePercent == 0 || InRange(b->PurchasePercent, 50, 200)) && InRange(b->ProductCount, 0, 8) &&
           ((b->PurchasePercent == 0) == (b->ProductCount == 0));
}

// Requires a present, non-empty size list, because sizes.size() - 1 and sizes.back() have no
// meaning on an empty one. Validate makes sure of that, and of the member interval's range, before
// calling.
bool ValidWaves(const SpecialEventBusinessData& b) {
    const auto& sizes = *b.ThiefWaveSizes;
    if (sizes.size() > 8 || b.ThiefIntervalMilliseconds <= 0) {
        return false;
    }
    std::int64_t total = 0;
    for (const std::int32_t size : sizes) {
        // A wave's last member must appear strictly before the next wave starts: 3 members 5000
        // apart span 10000, which fits an interval of 60000 but not one of 10000.
        if (!InRange(size, 1, 16) ||
            static_cast<std::int64_t>(b.ThiefMemberIntervalMilliseconds) * (size - 1) >= b.ThiefIntervalMilliseconds) {
            return false;
        }
        total += size;
    }
    // No wave reaches into the next, so the last member of the last wave is the latest of all and
    // the only one to hold against the window. Sizes 3 and 2 from 0, every 60000 with members 5000
    // apart, give 0 + 60000 + 5000 = 65000.
    const std::int64_t last = static_cast<std::int64_t>(b.ThiefStartMilliseconds) +
                              static_cast<std::int64_t>(sizes.size() - 1) * b.ThiefIntervalMilliseconds +
                              static_cast<std::int64_t>(b.ThiefMemberIntervalMilliseconds) * (sizes.back() - 1);
    return total == b.ThiefMaximum && last < b.ThiefEndMilliseconds;
}

}  // namespace

bool SpecialEventWire::Id(std::string_view text) {
    return !Foundation::Text::IsNullOrWhiteSpace(text) && text.size() <= 128;
}

// A null rule gives none, so callers can pass "no rule" straight through. The record is returned
// by value, and changing it leaves the rule as it was.
std::optional<SpecialEventBusinessData> SpecialEventWire::Business(const SpecialEventRuleData* rule) {
    if (rule != nullptr) {
        for (const auto& effect : rule->Effects) {
            if (effect.Kind == BusinessKind) {
                return effect.Business;
            }
        }
    }
    return std::nullopt;
}

std::optional<SpecialEventAtmosphereData> SpecialEventWire::Atmosphere(const SpecialEventRuleData* rule) {
    if (rule != nullptr) {
        for (const auto& effect : rule->Effects) {
            if (effect.Kind == AtmosphereKind) {
                return effect.Atmosphere;
            }
        }
    }
    return std::nullopt;
}

void SpecialEventWire::ValidateSchedule(const SpecialEventScheduleData* s) {
    if (s == nullptr || !InRange(s->FirstDay, 2, 1000) || s->MinimumQuietDays < 1 ||
        s->MaximumQuietDays < s->MinimumQuietDays || s->MaximumQuietDays > 30 ||
        !InRange(s->RepeatPolarityWeightPercent, 1, 100)) {
        Refuse("Invalid event schedule.");
    }
}

void SpecialEventWire::Validate(const SpecialEventRuleData& rule) {
    if (!Id(rule.EventId) || !InRange(rule.Weight, 0, 1000) || !AtMostUnits(rule.DisplayName, 64) ||
        !AtMostUnits(rule.Description, 256) || rule.Effects.empty() || rule.Effects.size() > 8) {
        Refuse("Invalid special event definition.");
    }
    // Effect ids and kinds must each be unique within the rule. With only two kinds accepted, a
    // rule that passes has one or two effects, although the size check allows up to 8.
    std::set<std::string, std::less<>> effectIds;
    std::set<std::string, std::less<>> kinds;
    for (const auto& effect : rule.Effects) {
        if (!Id(effect.EffectId) || !effectIds.insert(effect.EffectId).second ||
            (effect.Kind != AtmosphereKind && effect.Kind != BusinessKind) || !kinds.insert(effect.Kind).second) {
            Refuse("Duplicate or unsupported event effect handler.");
        }
        if (effect.Kind == AtmosphereKind) {
            if (!ValidAtmosphere(effect.Atmosphere)) {
                Refuse("Invalid seasonal atmosphere effect.");
            }
            continue;
        }
        if (!ValidBusiness(effect.Business)) {
            Refuse("Invalid business event effect.");
        }
        if (!InRange(effect.Business->ThiefMemberIntervalMilliseconds, 0,
                     SpecialEventWire::MaximumThiefMemberIntervalMilliseconds)) {
            Refuse("Invalid thief member interval.");
        }
        // With no sizes or an empty list the wave checks are skipped, and ThiefMaximum need not
        // match any sum.
        if (effect.Business->ThiefWaveSizes && !effect.Business->ThiefWaveSizes->empty() &&
            !ValidWaves(*effect.Business)) {
            Refuse("Invalid thief wave schedule.");
        }
    }
}

void SpecialEventWire::ValidateDefinitions(const std::vector<SpecialEventRuleData>* rows) {
    if (rows == nullptr || rows->size() > MaximumDefinitions) {
        Refuse("Missing special events configuration.");
    }
    for (const auto& row : *rows) {
        Validate(row);
    }
    // Runs after every row has passed on its own, so a bad row's message wins over a duplicate.
    // Ids are compared exactly, case included.
    std::set<std::string, std::less<>> ids;
    for (const auto& row : *rows) {
        if (!ids.insert(row.EventId).second) {
            Refuse("Duplicate special event ID.");
        }
    }
}

void SpecialEventForecast::Validate() const {
    if (Day < 1 || !ValidProducts(Products)) {
        Refuse("Invalid event forecast.");
    }
    if (Rules) {
        SpecialEventWire::Validate(*Rules);
    }
    const auto business = SpecialEventWire::Business(Rules ? &*Rules : nullptr);
    // Without a rule or a business effect the limit is 0, so a quiet day may list no products. The
    // count is clamped before the cast because a negative value would turn into a huge unsigned
    // limit.
    if (Products.size() > static_cast<std::size_t>(business ? std::max(0, business->ProductCount) : 0)) {
        Refuse("Invalid forecast products.");
    }
}

std::string SpecialEventState::DisplayName() const {
    return Rules && !Rules->DisplayName.empty() ? Rules->DisplayName : EventId;
}

// Clears everything Validate forbids in an idle state, plus Products. The tip fields, LastEventId,
// NextEventDay, ScheduleSeed and Forecast carry over from the copy.
SpecialEventState SpecialEventState::End(std::string reason) const {
    auto next = Copy();
    next.Phase = SpecialEventPhase::Idle;
    next.EventId.clear();
    next.RunId.clear();
    next.Rules.reset();
    next.Day = 0;
    next.Products.clear();
    next.EndReason = std::move(reason);
    return next;
}

void SpecialEventState::Validate() const {
    if (Forecast) {
        Forecast->Validate();
    }
    if (!ValidProducts(Products) || NextEventDay < 0 || TipDay < 0 || TipCents < 0 || !AtMostUnits(LastEventId, 128)) {
        Refuse("Invalid event ledger.");
    }
    // An enum with a fixed underlying type can hold values that have no enumerator, such as 3, so
    // the number is checked before the phase picks a branch.
    const auto phase = static_cast<std::int32_t>(Phase);
    if (!InRange(phase, 0, 2) || !AtMostUnits(EndReason, 64)) {
        Refuse("Invalid event state.");
    }
    if (Phase != SpecialEventPhase::Idle) {
        if (!Rules) {
            Refuse("Invalid special event definition.");
        }
        SpecialEventWire::Validate(*Rules);
        // EventId needs no Id check of its own: it must equal the rule's id, which has just been
        // validated.
        if (!SpecialEventWire::Id(RunId) || EventId != Rules->EventId || Day <= 0) {
            Refuse("Invalid event instance.");
        }
    } else if (!RunId.empty() || !EventId.empty() || Day != 0 || Rules) {
        Refuse("Invalid idle event.");
    }
}

void SpecialTipFeedback::Validate() const {
    if (!SpecialEventWire::Id(StationId) || Cents < 1) {
        Refuse("Invalid tip feedback.");
    }
}

std::int64_t SpecialEventPrices::Apply(std::int64_t basis, std::int32_t percent) {
    // Percent 0 means that no event price applies, not that the item is free.
    if (percent == 0) {
        return basis;
    }
    std::int64_t product = 0;
    if (__builtin_mul_overflow(basis, static_cast<std::int64_t>(percent), &product)) {
        throw Foundation::OverflowError();
    }
    // Division truncates toward zero, so only a positive remainder needs the extra cent: 1001 at
    // 150 gives 150150, hence 1501 + 1 = 1502, while -7 at 5 gives -35 and stays 0.
    return product / 100 + (product % 100 > 0 ? 1 : 0);
}

std::int64_t SpecialEventPrices::Tip(std::int64_t net, std::int32_t percent) {
    if (net < 1) {
        return 0;
    }
    std::int64_t product = 0;
    if (__builtin_mul_overflow(net, static_cast<std::int64_t>(percent), &product)) {
        throw Foundation::OverflowError();
    }
    // Truncation already rounds a positive product down, 999 at 5 giving 4995 and so 49. The
    // correction acts only when a negative percent leaves a negative remainder.
    return product / 100 - (product % 100 < 0 ? 1 : 0);
}

std::int64_t SpecialEventPrices::Purchase(const SpecialEventRuleData* rules, const std::vector<std::string>* products,
                                          std::string_view productId, std::int64_t basis) {
    if (products == nullptr || std::find(products->begin(), products->end(), productId) == products->end()) {
        return basis;
    }
    const auto business = SpecialEventWire::Business(rules);
    // A rule without a business effect passes 0, which makes Apply return basis unchanged.
    return Apply(basis, business ? business->PurchasePercent : 0);
}

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Shared
