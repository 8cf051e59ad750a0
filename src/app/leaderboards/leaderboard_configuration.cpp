/*
 * Decides whether the season's boards can be used and whether a store's scores may go to them, and
 * words the notice about it. CanSubmit, Notice and LoadAsync each start from IsAvailable, and
 * SubmitAsync goes through CanSubmit. LoadAsync and SubmitAsync do no networking themselves: they
 * check, then hand the board ids to the caller's callable, or return a completed task with the
 * refusal. The current time is an argument, so the rules can be tried at any moment.
 */
#include "app/leaderboards/leaderboard_configuration.hpp"

#include <array>
#include <cstdio>
#include <ctime>

namespace Quorvane::Pellowick::App::Leaderboards {
namespace {

// The boards of the closed beta season; a configuration naming one of them is not this season's.
constexpr std::array<std::string_view, 4> RetiredIds = {"beta_best_day_revenue", "beta_total_revenue",
                                                        "beta20261020_best_day", "beta20261020_total"};

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// "M月d日HH:mm" of a moment in UTC+8.
std::string ChinaTime(std::int64_t unixMilliseconds) {
    std::int64_t seconds = unixMilliseconds / 1000 + 8 * 3600;
    // Integer division truncates toward zero, so -1 ms would fall in second 0; the step back
    // rounds it down to second -1.
    if (unixMilliseconds % 1000 < 0) {
        --seconds;
    }
    // The eight hours are already added, so the UTC conversion gives UTC+8 fields whatever the
    // machine's time zone.
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&moment, &parts);
    char text[32];
    std::snprintf(text, sizeof text, "%d月%d日%02d:%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                  parts.tm_min);
    return text;
}

}  // namespace

BetaLeaderboardConfiguration::BetaLeaderboardConfiguration(std::string period, std::string dailyId,
                                                           std::string totalId, std::int64_t opensAtUnixMilliseconds)
    : _period(std::move(period)),
      _opensAt(opensAtUnixMilliseconds),
      _dailyId(std::move(dailyId)),
      _totalId(std::move(totalId)) {}

bool BetaLeaderboardConfiguration::IsNewId(std::string_view id) {
    // The blank test must come first: front() and back() on an empty view are undefined.
    if (IsBlank(id) || IsSpace(id.front()) || IsSpace(id.back())) {
        return false;
    }
    for (const auto retired : RetiredIds) {
        if (id == retired) {
            return false;
        }
    }
    return true;
}

bool BetaLeaderboardConfiguration::IsAvailable() const {
    return _period == CurrentPeriod && _opensAt > 0 && IsNewId(_dailyId) && IsNewId(_totalId) && _dailyId != _totalId;
}

bool BetaLeaderboardConfiguration::CanSubmit(const Slots::StoreSlotSelection* store, std::string_view owner,
                                             std::int64_t now) const {
    // The null test comes before the store is read, and the blank test stops an empty owner from
    // matching a store without one. The time limits are inclusive.
    return IsAvailable() && store != nullptr && !IsBlank(owner) && owner == store->Owner && !IsBlank(store->SaveId) &&
           now >= _opensAt && store->CreatedAtUnixMilliseconds >= EligibleStoresCreatedAtUnixMilliseconds &&
           now >= store->CreatedAtUnixMilliseconds;
}

std::string BetaLeaderboardConfiguration::Notice(const Slots::StoreSlotSelection* store, std::int64_t now) const {
    if (!IsAvailable()) {
        return "";
    }
    const std::string opening = now < _opensAt ? ChinaTime(_opensAt) + "开始计榜" : std::string();
    std::string storeLine;
    if (store != nullptr) {
        if (store->CreatedAtUnixMilliseconds < EligibleStoresCreatedAtUnixMilliseconds) {
            storeLine = OldStoreMessage;
        } else if (store->CreatedAtUnixMilliseconds > now) {
            storeLine = FutureStoreMessage;
        }
    }
    // With one part empty, the sum is just the other part, without a stray line break.
    if (opening.empty() || storeLine.empty()) {
        return opening + storeLine;
    }
    return opening + "\n" + storeLine;
}

Foundation::Threading::Task<LeaderboardPage> BetaLeaderboardConfiguration::LoadAsync(bool total,
                                                                                    const PageLoader& loader) const {
    // The opening time is not checked here, so pages can load before the season opens. Calling an
    // empty std::function would throw, hence the second test.
    if (!IsAvailable() || !loader) {
        return Foundation::Threading::FromResult(LeaderboardPage::Failed(std::string(UnavailableMessage)));
    }
    return loader(total ? _totalId : _dailyId);
}

Foundation::Threading::Task<std::string> BetaLeaderboardConfiguration::SubmitAsync(
    const Slots::StoreSlotSelection* store, std::string_view owner, std::int64_t now, const Submitter& submit) const {
    if (!CanSubmit(store, owner, now) || !submit) {
        return Foundation::Threading::FromResult(std::string(UnavailableMessage));
    }
    return submit(_dailyId, _totalId);
}

}  // namespace Quorvane::Pellowick::App::Leaderboards
