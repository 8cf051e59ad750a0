/*
 * Checks ids, states and rule values against the flyer limits without altering them. Id is the
 * base of the state check, which applies it to holders, offered ids and rack recipients, and to
 * actor and target unless they are empty. IsValid answers with a bool, while Validate and
 * ValidateRules turn a failure into an ArgumentError.
 */
#include "features/flyers/shared/flyer_wire.hpp"

#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {
namespace Text = Foundation::Text;

bool FlyerWire::Id(std::optional<std::string_view> value) noexcept {
    // The encoding is tested before white space and length, so the later steps work on well-formed
    // text.
    if (!value || !Text::IsValidUtf8(*value) || Text::IsNullOrWhiteSpace(*value) ||
        Text::Utf16Length(*value) > MaximumIdUtf16Units) {
        return false;
    }
    std::size_t offset = 0;
    while (offset < value->size()) {
        // DecodeNext advances offset past the character it returns, which is what ends the loop.
        const auto c = Text::DecodeNext(*value, offset);
        if (!c || Text::IsControl(*c)) {
            return false;
        }
    }
    return true;
}

namespace {

bool UniqueValidIds(const std::vector<std::string>& ids) {
    // The views point into ids, which outlives the set, so no text is copied; insert reports false
    // for a repeated id.
    std::set<std::string_view> seen;
    for (const auto& id : ids) {
        if (!FlyerWire::Id(id) || !seen.insert(id).second) {
            return false;
        }
    }
    return true;
}

bool EmptyOrId(const std::string& value) { return value.empty() || FlyerWire::Id(value); }

}  // namespace

bool FlyerWire::IsValid(const FlyerState& state) noexcept {
    if (state.Day < 0 || state.Used < 0 || state.Used > MaximumUsed ||
        state.Held.size() > static_cast<std::size_t>(MaximumHolders)) {
        return false;
    }
    for (const auto& [player, count] : state.Held) {
        if (!Id(player) || count < 1 || count > MaximumHeldCount) {
            return false;
        }
    }
    // With at most five holders of 1 to 20 flyers, the held part is at most 100 here, and no
    // negative count can offset a large one.
    if (state.HeldTotal() + state.Used > MaximumOutstanding) {
        return false;
    }
    // Used is known not to be negative, so the cast keeps its value.
    if (state.Offered.size() > MaximumOffered || static_cast<std::size_t>(state.Used) < state.Offered.size()) {
        return false;
    }
    // Filling the set allocates, and an exception leaving this noexcept function would end the
    // program.
    try {
        if (!UniqueValidIds(state.Offered) || (state.RackRecipients && !UniqueValidIds(*state.RackRecipients))) {
            return false;
        }
    } catch (...) {
        return false;  // out of memory while checking: not provably valid
    }
    return EmptyOrId(state.Actor) && EmptyOrId(state.Target);
}

void FlyerWire::Validate(const FlyerState& state) {
    if (!IsValid(state)) {
        throw Foundation::ArgumentError("Invalid flyer state.", "state");
    }
}

void FlyerWire::ValidateRules(const DataTables::FlyerRuleData& rules) {
    // The reaches form a chain, 0.5 <= InteractionMeters <= ServerInteractionMeters <= 10, so 3
    // with 2 is refused. The literals 200 and 20 equal MaximumUsed and MaximumHeldCount and must
    // be kept in step with them by hand.
    const bool valid = rules.DailyLimit >= 1 && rules.DailyLimit <= 200 && rules.PickupCount >= 1 &&
                       rules.PickupCount <= 20 && rules.RecruitChancePercent >= 0 &&
                       rules.RecruitChancePercent <= 100 && std::isfinite(rules.InteractionMeters) &&
                       rules.InteractionMeters >= 0.5f && rules.InteractionMeters <= 10.0f &&
                       std::isfinite(rules.ServerInteractionMeters) &&
                       rules.ServerInteractionMeters >= rules.InteractionMeters &&
                       rules.ServerInteractionMeters <= 10.0f;
    if (!valid) {
        throw Foundation::ArgumentError("Invalid flyer rules.", "rules");
    }
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
