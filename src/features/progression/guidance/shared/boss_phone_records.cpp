/*
 * Checks, compares and maps the boss phone records, and decides when a store counts as stranded.
 * BossPhoneState::Validate checks the state's own ranges and cross-field rules first, then each
 * pending call and the active one, with topic ids resolved against one fixed list. The rescue test
 * and the title lookup work on the same ids. The WireMapping overloads tie each record's members
 * to their serialized names.
 */
#include "features/progression/guidance/shared/boss_phone_records.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {
namespace {

// Compared with Utf16Length, so the limit counts UTF-16 units and not the bytes of the
// std::string.
constexpr std::size_t MaximumIdCharacters = 128;

[[noreturn]] void InvalidState() { throw Foundation::ArgumentError("Invalid boss phone state.", "state"); }

// Each id must be a known topic and appear once; insert(...).second is false for a repeat. With 13
// topics, a list that passes has at most 13 entries, and the size test just ends oversized input
// early. The views in seen point into ids, which outlives the set.
bool ValidIds(const std::vector<std::string>& ids) {
    std::set<std::string_view> seen;
    return ids.size() <= 32 && std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
               return BossPhoneTopics::Valid(id) && seen.insert(id).second;
           });
}

void ValidateCall(const PhoneCall& call) {
    const bool valid = Foundation::Text::Utf16Length(call.Id) <= MaximumIdCharacters && !call.Topics.empty() &&
                       call.Topics.size() <= 16 &&
                       std::all_of(call.Topics.begin(), call.Topics.end(),
                                   [](const std::string& topic) { return BossPhoneTopics::Valid(topic); }) &&
                       call.Line >= 0 && call.Line <= 128 && call.ElapsedMilliseconds >= 0 &&
                       call.ElapsedMilliseconds <= 600'000;
    if (!valid) {
        throw Foundation::ArgumentError("Invalid phone call.", "call");
    }
}

}  // namespace

// The size in the type must match the entries. A larger size without a new entry would leave an
// empty view at the end, and Valid would then accept "".
const std::array<std::string_view, 13> BossPhoneTopics::Ids = {
    "intro",   "board",     "claw",    "cleaning", "thief",        "curbside",        "cashier",
    "restocker", "cleaner", "guard",   "rescue.first", "rescue.again", "rescue.continued"};

bool BossPhoneTopics::Valid(std::string_view id) { return std::find(Ids.begin(), Ids.end(), id) != Ids.end(); }

bool BossPhoneTopics::Rescue(const std::optional<PhoneCall>& call) { return call && Rescue(*call); }

// Goes by the prefix, so a new id starting with "rescue." counts without a change here. One such
// topic among several is enough.
bool BossPhoneTopics::Rescue(const PhoneCall& call) {
    return std::any_of(call.Topics.begin(), call.Topics.end(),
                       [](const std::string& topic) { return topic.starts_with("rescue."); });
}

std::string_view BossPhoneTopics::Title(std::string_view id) {
    // Ten rows for thirteen ids: the three rescue ids have none and reach the fallback below. A
    // new topic without a row would also be shown as begging time. The views refer to string
    // literals, so a returned title stays valid.
    static constexpr std::pair<std::string_view, std::string_view> Titles[] = {
        {"intro", "开业安排"},   {"board", "经营黑板"},    {"claw", "服装娃娃机"}, {"cleaning", "店铺卫生"},
        {"thief", "留意小偷"},   {"curbside", "汽车订单"}, {"cashier", "收银员"},  {"restocker", "补货员"},
        {"cleaner", "清洁工"},   {"guard", "保安"},
    };
    for (const auto& [topic, title] : Titles) {
        if (topic == id) {
            return title;
        }
    }
    return "乞讨时间";
}

bool RescueEligibility::IsStranded(std::int64_t cash, std::int64_t stock, std::int64_t inTransit,
                                   std::int64_t receivables, std::int64_t surplusRefund, std::int64_t restartCost) {
    // Without a positive cost there is nothing to fall short of, so even negative cash does not
    // count as stranded.
    if (restartCost < 1) {
        return false;
    }
    // Added one part at a time, so an overflow on the way ends the test even if a later negative
    // part would bring the sum back into range.
    std::int64_t total = cash;
    for (const std::int64_t part : {stock, inTransit, receivables, surplusRefund}) {
        if (__builtin_add_overflow(total, part, &total)) {
            return false;  // a sum beyond 64 bits is no reason to rescue the store
        }
    }
    // Strictly less: with a restart cost of 500, a total of 499 is stranded and 500 is not.
    return total < restartCost;
}

bool BossPhoneState::CallEquals(const std::optional<PhoneCall>& a, const std::optional<PhoneCall>& b) {
    // Once has_value agrees, an empty a means both are empty and equal; otherwise both hold a call
    // and can be dereferenced.
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool BossPhoneState::ContentEquals(const BossPhoneState* other) const {
    if (other == nullptr) {
        return false;
    }
    // Revision and the remaining time are compared too, so states that differ only in the clock
    // are unequal. A new member has to be added here by hand, while the defaulted operator== picks
    // it up by itself.
    return Revision == other->Revision && PreparedDay == other->PreparedDay &&
           LastRescueDay == other->LastRescueDay && DeclinedDay == other->DeclinedDay &&
           RemainingMilliseconds == other->RemainingMilliseconds && RescueCount == other->RescueCount &&
           IntroCompleted == other->IntroCompleted && RescueEligible == other->RescueEligible &&
           Owner == other->Owner && CallEquals(Active, other->Active) && Pending == other->Pending &&
           Introduced == other->Introduced && History == other->History;
}

void BossPhoneState::Validate() const {
    if (PreparedDay < 0 || LastRescueDay < 0 || DeclinedDay < 0 || RescueCount < 0 || RemainingMilliseconds < 0 ||
        RemainingMilliseconds > MaximumRemainingMilliseconds) {
        InvalidState();
    }
    if (Foundation::Text::Utf16Length(Owner) > MaximumIdCharacters || Pending.size() > 16 || !ValidIds(Introduced) ||
        !ValidIds(History)) {
        InvalidState();
    }
    // An owner needs an active call, but an active call may have no owner while it waits for an
    // answer. Time left needs a rescue behind it: 1 ms with RescueCount 1 and LastRescueDay 0 is
    // refused, while 0 ms passes with any non-negative count and day.
    if ((!Owner.empty() && !Active) || (RemainingMilliseconds != 0 && (RescueCount <= 0 || LastRescueDay <= 0))) {
        InvalidState();
    }
    // Calls are checked after the state's own fields, so a record that breaks both kinds of rule
    // reports the state error.
    for (const auto& call : Pending) {
        ValidateCall(call);
    }
    if (Active) {
        ValidateCall(*Active);
    }
}

const Mapping::RecordMap<PhoneRequest>& WireMapping(Mapping::Tag<PhoneRequest>) {
    using T = PhoneRequest;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The quoted names are separate from the members: renaming a member leaves the
    // serialized form alone, changing a string does not.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Action>("Action").Add<&T::Revision>("Revision").Add<&T::Topic>("Topic");
    return map;
}

const Mapping::RecordMap<PhoneCall>& WireMapping(Mapping::Tag<PhoneCall>) {
    using T = PhoneCall;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::Topics>("Topics")
                                .Add<&T::Line>("Line")
                                .Add<&T::ElapsedMilliseconds>("ElapsedMilliseconds")
                                .Add<&T::Mandatory>("Mandatory")
                                .Add<&T::Started>("Started");
    return map;
}

const Mapping::RecordMap<BossPhoneState>& WireMapping(Mapping::Tag<BossPhoneState>) {
    using T = BossPhoneState;
    // Every member is listed, and one added to the struct without an Add here would not be part of
    // the mapping.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::PreparedDay>("PreparedDay")
                                .Add<&T::LastRescueDay>("LastRescueDay")
                                .Add<&T::DeclinedDay>("DeclinedDay")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds")
                                .Add<&T::RescueCount>("RescueCount")
                                .Add<&T::IntroCompleted>("IntroCompleted")
                                .Add<&T::RescueEligible>("RescueEligible")
                                .Add<&T::Owner>("Owner")
                                .Add<&T::Active>("Active")
                                .Add<&T::Pending>("Pending")
                                .Add<&T::Introduced>("Introduced")
                                .Add<&T::History>("History");
    return map;
}

const Mapping::RecordMap<BossPhoneSave>& WireMapping(Mapping::Tag<BossPhoneSave>) {
    using T = BossPhoneSave;
    // The save holds a whole BossPhoneState under one key, so changes to that record affect saved
    // data as well as events and snapshots.
    static const auto map = Mapping::RecordMap<T>().Add<&T::State>("State");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
