#pragma once

// The leaderboard season: which boards, from when, and which stores take part
// (those created from the season's cut-off on, scored once the season opens).
// The client settings hold it; the ids of the boards come with them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/leaderboards/game_leaderboard_service.hpp"
#include "app/slots/store_slot_records.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {

class BetaLeaderboardConfiguration {
public:
    static constexpr std::string_view UnavailableMessage = "排行榜暂未开放。";
    static constexpr std::string_view CurrentPeriod = "release20261106";
    static constexpr std::int64_t ReleaseOpensAtUnixMilliseconds = 1'793'923'200'000;        // 2026-11-06 00:00 UTC
    static constexpr std::int64_t EligibleStoresCreatedAtUnixMilliseconds = 1'793'754'000'000;  // 2026-11-04 01:00 UTC
    static constexpr std::string_view OldStoreMessage = "仅11月4日09:00起新建的存档参与本榜";
    static constexpr std::string_view FutureStoreMessage = "存档创建时间晚于当前时间，暂不参与本榜";

    // The current season with no boards (unavailable until the settings name them).
    BetaLeaderboardConfiguration() = default;
    BetaLeaderboardConfiguration(std::string period, std::string dailyId, std::string totalId,
                                 std::int64_t opensAtUnixMilliseconds);

    const std::string& Period() const noexcept { return _period; }
    const std::string& DailyId() const noexcept { return _dailyId; }
    const std::string& TotalId() const noexcept { return _totalId; }
    std::int64_t OpensAtUnixMilliseconds() const noexcept { return _opensAt; }

    // Not blank, no white space around it, and none of the earlier season's boards.
    static bool IsNewId(std::string_view id);
    // This season, a positive opening time, two new and different board ids.
    bool IsAvailable() const;
    // Available; the store belongs to `owner`, has a save id, was created from the cut-off on and not after `now`;
    // the season has opened.
    bool CanSubmit(const Slots::StoreSlotSelection* store, std::string_view owner, std::int64_t now) const;
    // The notice under the panel: the opening moment (UTC+8) before the season opens, and why `store` does not
    // take part; the lines joined with '\n'; "" when unavailable.
    std::string Notice(const Slots::StoreSlotSelection* store, std::int64_t now) const;

    using PageLoader = std::function<Foundation::Threading::Task<LeaderboardPage>(const std::string& boardId)>;
    using Submitter = std::function<Foundation::Threading::Task<std::string>(const std::string& dailyId,
                                                                             const std::string& totalId)>;
    // The total or the daily board's page; a failed page with UnavailableMessage when unavailable.
    Foundation::Threading::Task<LeaderboardPage> LoadAsync(bool total, const PageLoader& loader) const;
    // submit(daily, total) when CanSubmit; else UnavailableMessage. Empty: both boards confirmed.
    Foundation::Threading::Task<std::string> SubmitAsync(const Slots::StoreSlotSelection* store, std::string_view owner,
                                                         std::int64_t now, const Submitter& submit) const;

private:
    std::string _period = std::string(CurrentPeriod);
    std::int64_t _opensAt = ReleaseOpensAtUnixMilliseconds;
    std::string _dailyId;
    std::string _totalId;
};

}  // namespace Quorvane::Pellowick::App::Leaderboards
