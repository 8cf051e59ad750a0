#pragma once

// The packaged ZadEzi client configuration: the kit options it makes for the platform and analytics factories,
// whether analytics go to the platform, and the leaderboard season.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/leaderboards/leaderboard_configuration.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::App::Services {

class ZadEziClientSettings {
public:
    static constexpr std::string_view IncompleteMessage =
        "ZadEzi 客户端配置不完整，请在启动场景中指定包含 Client ID 和 Client Token 的本地配置资产。";
    // The platform ids of this season's two boards, as the packaged client settings name them.
    static constexpr std::string_view ReleaseDailyBoardId = "release20261106_best_day";
    static constexpr std::string_view ReleaseTotalBoardId = "release20261106_total";

    std::string ClientId;
    std::string ClientToken;
    Networking::ZadEzi::ZadEziRuntimeRegion Region = Networking::ZadEzi::ZadEziRuntimeRegion::China;
    bool EnableSdkLog = false;
    bool AnalyticsEnabled = true;
    std::int32_t ScreenOrientation = 1;  // 0 portrait, 1 landscape
    Leaderboards::BetaLeaderboardConfiguration Leaderboard;

    // The kit options (friends not required, no friend list) when they are valid; else false, no options and
    // always IncompleteMessage as the reason, whatever the validation found.
    bool TryCreateRuntimeOptions(std::optional<Networking::ZadEzi::ZadEziRuntimeOptions>& options,
                                 std::string& reason) const;
    // The options, or none.
    std::optional<Networking::ZadEzi::ZadEziRuntimeOptions> RuntimeOptions() const;
    // The packaged client's season: the current period and opening time with the release boards (a default
    // Leaderboard names no boards and is unavailable).
    static Leaderboards::BetaLeaderboardConfiguration ReleaseLeaderboard();
};

}  // namespace Quorvane::Pellowick::App::Services
