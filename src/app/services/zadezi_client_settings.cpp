/*
 * Turns the packaged settings into validated kit options and names the season's leaderboard.
 * Callers that want the reason for a refusal use the two-output form; the other form wraps it and
 * keeps only the options.
 */
#include "app/services/zadezi_client_settings.hpp"

namespace Quorvane::Pellowick::App::Services {

bool ZadEziClientSettings::TryCreateRuntimeOptions(std::optional<Networking::ZadEzi::ZadEziRuntimeOptions>& options,
                                                   std::string& reason) const {
    Networking::ZadEzi::ZadEziRuntimeOptions made(ClientId, ClientToken, Region, EnableSdkLog, ScreenOrientation, false,
                                                  false, AnalyticsEnabled);
    std::string found;
    if (!made.TryValidate(found)) {
        options.reset();
        reason = std::string(IncompleteMessage);
        return false;
    }
    // Assigned only after validation, so a caller never receives options that failed it.
    options = std::move(made);
    reason.clear();
    return true;
}

std::optional<Networking::ZadEzi::ZadEziRuntimeOptions> ZadEziClientSettings::RuntimeOptions() const {
    std::optional<Networking::ZadEzi::ZadEziRuntimeOptions> options;
    std::string reason;
    // The result can be ignored because a refusal leaves `options` empty, which is already the
    // answer.
    TryCreateRuntimeOptions(options, reason);
    return options;
}

Leaderboards::BetaLeaderboardConfiguration ZadEziClientSettings::ReleaseLeaderboard() {
    using Season = Leaderboards::BetaLeaderboardConfiguration;
    return Season(std::string(Season::CurrentPeriod), std::string(ReleaseDailyBoardId), std::string(ReleaseTotalBoardId),
                  Season::ReleaseOpensAtUnixMilliseconds);
}

}  // namespace Quorvane::Pellowick::App::Services
