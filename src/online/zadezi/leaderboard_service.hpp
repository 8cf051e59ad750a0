#pragma once

// The platform's leaderboards for the shell: pages of one board (all players
// or friends) and the two score submissions of the host store. One request at
// a time: loads wait for the gate, submissions never do. Every kit call is
// bounded (20 s). Loads report failures inside the page; submissions as text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

struct LeaderboardEntry {
    std::optional<std::int64_t> Rank;
    std::optional<std::int64_t> Score;
    std::string ScoreDisplay;
    std::string Name;
    bool IsMe = false;
};

struct LeaderboardPage {
    std::vector<LeaderboardEntry> Entries;
    std::optional<LeaderboardEntry> Me;
    std::optional<std::string> NextPage;
    std::optional<std::string> Period;
    std::optional<std::string> Error;
    std::optional<std::string> PersonalError;

    static LeaderboardPage Failed(std::string error) {
        LeaderboardPage page;
        page.Error = std::move(error);
        return page;
    }
};

class ZadEziLeaderboardService {
public:
    static constexpr bool IsSupported = true;
    static constexpr double KitCallSeconds = 20.0;
    static constexpr std::int32_t ExpiredLoginCode = 500102;

    // The kit must offer leaderboards (ArgumentNullError "leaderboards").
    ZadEziLeaderboardService(std::shared_ptr<ZadEziKitContext> context, ZadEziRuntimeOptions options);

    bool IsBusy() const noexcept { return _busy; }
    Foundation::Threading::Task<LeaderboardPage> LoadAsync(std::string id, bool friends,
                                                           std::optional<std::string> nextPage,
                                                           std::optional<std::string> period,
                                                           Foundation::Threading::CancellationToken cancellation,
                                                           bool allowLogin);
    // Empty when both boards confirmed the scores, else the text for the player.
    Foundation::Threading::Task<std::string> SubmitAsync(std::string ownerOpenId, std::string bestId,
                                                         std::int64_t bestYuan, std::string totalId,
                                                         std::int64_t totalYuan,
                                                         Foundation::Threading::CancellationToken cancellation);
    void Dispose() noexcept { *_disposed = true; }

    static std::string Describe(const std::exception_ptr& error);

private:
    void Check(const Foundation::Threading::CancellationToken& cancellation) const;

    std::shared_ptr<ZadEziKitContext> _context;
    ZadEziRuntimeOptions _options;
    std::shared_ptr<bool> _disposed = std::make_shared<bool>(false);
    bool _busy = false;
    AsyncGate _gate;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
