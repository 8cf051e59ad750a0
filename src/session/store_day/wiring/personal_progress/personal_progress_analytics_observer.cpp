/*
 * Turns the progress facts of one actor into analytics events. Observe filters out foreign and
 * repeated facts, then either adds career experience to a running total or builds the fields and
 * sends one event at once. Flush later sends the totals with the context of the last fact that
 * passed the filter. The set and the queue of remembered keys hold the same entries, one for
 * look-up and one for age order, and have to change together.
 */
#include "session/store_day/wiring/personal_progress/personal_progress_analytics_observer.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/crypto/hashing.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

constexpr std::string_view ClawAttemptPrefix = "claw_attempt_";

std::int64_t UtcNowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Clamps at the limits, because signed overflow is undefined in C++. The tests subtract from the
// limit and so cannot overflow themselves: max - 3 plus 5 gives max.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return a + b;
}

}  // namespace

PersonalProgressAnalyticsObserver::PersonalProgressAnalyticsObserver(std::shared_ptr<Analytics::IAnalytics> analytics,
                                                                     std::string actor, UtcClock clock)
    : _analytics(std::move(analytics)),
      _actor(std::move(actor)),
      _clock(clock ? std::move(clock) : UtcClock(&UtcNowMilliseconds)) {}

std::optional<std::chrono::year_month_day> PersonalProgressAnalyticsObserver::TryDate(std::int64_t number) {
    // Lets through eight-digit numbers alone. 20240301 splits into 2024, 3 and 1; 20240230 passes
    // this test but fails ok() below, as February has no 30th day.
    if (number < 10'000'000 || number > 99'999'999) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(number / 10'000)),
                                           std::chrono::month(static_cast<unsigned>(number / 100 % 100)),
                                           std::chrono::day(static_cast<unsigned>(number % 100))};
    return date.ok() ? std::optional(date) : std::nullopt;
}

void PersonalProgressAnalyticsObserver::Observe(const Features::Personal::Shared::PersonalProgressFact* fact,
                                                const Analytics::AnalyticsFields& context) {
    // Tested before the key is recorded, so another actor's fact takes no place among the
    // remembered keys.
    if (fact == nullptr || fact->ActorPlayerId != _actor || !_analytics) {
        return;
    }
    // Revision 9, kind career_training, id op-9 and source labor give
    // "9:career_training:op-9:labor". A missing id or source leaves its part empty, but the colons
    // stay.
    const std::string key = std::to_string(fact->ProfileRevision) + ":" + fact->Kind + ":" + fact->Id.value_or("") +
                            ":" + fact->Source.value_or("");
    // A repeat does not renew the key's place in the queue, so its age counts from the first
    // sighting.
    if (!_seen.insert(key).second) {
        return;
    }
    _recent.push_back(key);
    // The 257th key pushes out the oldest one, from the set as well as the queue.
    while (_recent.size() > RememberedFacts) {
        _seen.erase(_recent.front());
        _recent.pop_front();
    }
    // Stored before the experience branch returns, since Flush is given no context of its own.
    _lastContext = context;
    if (fact->Kind == "career_experience") {
        // Any source other than "duplicate", a missing one included, counts as labor.
        auto& total = _experience[fact->Source == "duplicate" ? "duplicate" : "labor"];
        total = SaturatingAdd(total, fact->Amount);
        return;
    }

    // Starts from the caller's context; a fact field of the same name replaces the context's
    // value.
    Analytics::AnalyticsFields fields = context;
    fields.insert_or_assign("scope", std::string("player"));
    fields.insert_or_assign("progress_revision", fact->ProfileRevision);
    fields.insert_or_assign("operation_id", fact->Id.value_or(""));
    fields.insert_or_assign("source", fact->Source.value_or(""));
    fields.insert_or_assign("amount", fact->Amount);
    fields.insert_or_assign("outfit_id", fact->OutfitId.value_or(""));
    fields.insert_or_assign("experience", fact->Experience);
    fields.insert_or_assign("before_experience", fact->BeforeExperience);
    fields.insert_or_assign("after_experience", fact->AfterExperience);
    fields.insert_or_assign("opportunity_date", fact->Date);
    fields.insert_or_assign("opportunity_stage", fact->Stage);

    std::string name = fact->Kind;
    if (name == "claw_coupon_refunded") {
        name = "coupon_refunded";
    } else if (name == "claw_attempt_success" || name == "claw_attempt_missed" || name == "claw_attempt_aborted") {
        // Has to read the name before it is replaced below: "claw_attempt_missed" without its
        // 13-character prefix leaves "missed".
        fields.insert_or_assign("result", name.substr(ClawAttemptPrefix.size()));
        fields.insert_or_assign("rarity", fact->Rarity);
        fields.insert_or_assign("duplicate_experience", fact->DuplicateExperience);
        fields.insert_or_assign("duplicate_cash_cents", fact->DuplicateCashCents);
        name = "claw_attempt_result";
    }
    if (const auto& c = fact->Checkpoint) {
        fields.insert_or_assign("watched", c->Watched);
        fields.insert_or_assign("coupon_balance", c->Balance);
        fields.insert_or_assign("training_coupons", c->TrainingCoupons);
        fields.insert_or_assign("labor_xp_total", c->LaborExperience);
        fields.insert_or_assign("training_xp_total", c->TrainingExperience);
        fields.insert_or_assign("duplicate_xp_total", c->DuplicateExperience);
        fields.insert_or_assign("owned_careers", c->OwnedCareers);
        fields.insert_or_assign("maxed_careers", c->MaxedCareers);
        fields.insert_or_assign("owned_outfits", c->OwnedOutfits);
        fields.insert_or_assign("owned_headwear", c->OwnedHeadwear);
        fields.insert_or_assign("top_career_experience", c->TopCareerExperience);
        fields.insert_or_assign("second_career_experience", c->SecondCareerExperience);
        const auto first = TryDate(c->FirstVideoDate);
        const auto date = TryDate(fact->Date);
        // Without two readable dates the field is left out. 20240228 to 20240301 gives 2 days, and
        // a fact dated before the first video gives 0.
        if (first && date) {
            const auto days = (std::chrono::sys_days(*date) - std::chrono::sys_days(*first)).count();
            fields.insert_or_assign("calendar_days_since_first_video",
                                    static_cast<std::int32_t>(std::max<decltype(days)>(0, days)));
        }
    }
    if (auto* critical = Analytics::CriticalSide(_analytics.get())) {
        // The id is hashed from the key, which holds the fact's own kind and not the renamed
        // event. A fact sent again after its key was forgotten therefore carries the same id.
        critical->TrackCritical(name, Crypto::Sha256Hex(std::string_view(_actor + ":" + key)), _clock(), fields);
        return;
    }
    _analytics->Track(name, fields);
}

void PersonalProgressAnalyticsObserver::Flush() {
    if (!_analytics) {
        return;
    }
    // Loops over a copy because accepted entries are erased from _experience on the way. A refused
    // entry stays and grows with later awards until the next Flush.
    const auto pending = _experience;
    for (const auto& [source, amount] : pending) {
        Analytics::AnalyticsFields fields = _lastContext;
        fields.insert_or_assign("scope", std::string("player"));
        fields.insert_or_assign("source", source);
        fields.insert_or_assign("experience", amount);
        if (_analytics->Track("career_experience_summary", fields)) {
            _experience.erase(source);
        }
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
