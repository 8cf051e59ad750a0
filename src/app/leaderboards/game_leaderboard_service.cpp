/*
 * Adapts a ZadEziLeaderboardService to the game's leaderboard calls by passing loads and
 * submissions straight through, with a non-null service as the one condition it enforces itself.
 */
#include "app/leaderboards/game_leaderboard_service.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {

ZadEziGameLeaderboard::ZadEziGameLeaderboard(std::shared_ptr<Networking::ZadEzi::ZadEziLeaderboardService> service)
    : _service(std::move(service)) {
    // Tests the member, because the parameter is already empty after the move. Failing here lets
    // both methods call the service unchecked.
    if (!_service) {
        throw Foundation::ArgumentNullError("service");
    }
}

Foundation::Threading::Task<LeaderboardPage> ZadEziGameLeaderboard::LoadAsync(
    std::string boardId, bool friendsOnly, std::optional<std::string> pageToken, std::optional<std::string> period,
    Foundation::Threading::CancellationToken cancellation, bool allowLogin) {
    // The service's own task is returned, so its result or failure reaches the caller unaltered.
    return _service->LoadAsync(std::move(boardId), friendsOnly, std::move(pageToken), std::move(period),
                               std::move(cancellation), allowLogin);
}

Foundation::Threading::Task<std::string> ZadEziGameLeaderboard::SubmitAsync(
    std::string ownerOpenId, std::string dailyBoardId, std::int64_t dailyScore, std::string totalBoardId,
    std::int64_t totalScore, Foundation::Threading::CancellationToken cancellation) {
    return _service->SubmitAsync(std::move(ownerOpenId), std::move(dailyBoardId), dailyScore, std::move(totalBoardId),
                                 totalScore, std::move(cancellation));
}

}  // namespace Quorvane::Pellowick::App::Leaderboards
