#pragma once

// What the application asks of the platform's leaderboards, and the ZadEzi
// adapter behind it (one per call of the services bundle's factory; its owner
// disposes it).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/zadezi/leaderboard_service.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {

using LeaderboardPage = Networking::ZadEzi::LeaderboardPage;

class IGameLeaderboardService {
public:
    virtual ~IGameLeaderboardService() = default;

    // A request of this service is running (a load or a submission): the next one waits its turn.
    virtual bool IsBusy() const = 0;
    // One page of a board (all players, or friends); failures come back inside the page.
    virtual Foundation::Threading::Task<LeaderboardPage> LoadAsync(
        std::string boardId, bool friendsOnly, std::optional<std::string> pageToken, std::optional<std::string> period,
        Foundation::Threading::CancellationToken cancellation, bool allowLogin) = 0;
    // The store's two scores in whole yuan; empty when both boards confirmed them, else the failure's text.
    virtual Foundation::Threading::Task<std::string> SubmitAsync(
        std::string ownerOpenId, std::string dailyBoardId, std::int64_t dailyScore, std::string totalBoardId,
        std::int64_t totalScore, Foundation::Threading::CancellationToken cancellation) = 0;
    virtual void Dispose() noexcept = 0;
};

// Forwards to the platform's leaderboard service unchanged.
class ZadEziGameLeaderboard final : public IGameLeaderboardService {
public:
    explicit ZadEziGameLeaderboard(std::shared_ptr<Networking::ZadEzi::ZadEziLeaderboardService> service);

    bool IsBusy() const override { return _service->IsBusy(); }
    Foundation::Threading::Task<LeaderboardPage> LoadAsync(std::string boardId, bool friendsOnly,
                                                           std::optional<std::string> pageToken,
                                                           std::optional<std::string> period,
                                                           Foundation::Threading::CancellationToken cancellation,
                                                           bool allowLogin) override;
    Foundation::Threading::Task<std::string> SubmitAsync(std::string ownerOpenId, std::string dailyBoardId,
                                                         std::int64_t dailyScore, std::string totalBoardId,
                                                         std::int64_t totalScore,
                                                         Foundation::Threading::CancellationToken cancellation) override;
    void Dispose() noexcept override { _service->Dispose(); }

private:
    std::shared_ptr<Networking::ZadEzi::ZadEziLeaderboardService> _service;
};

}  // namespace Quorvane::Pellowick::App::Leaderboards
