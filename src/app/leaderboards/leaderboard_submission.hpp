#pragma once

// When the host's store sends its scores: ticked every frame by the
// controller while submission is allowed. A first attempt 60 to 180 s after a
// store becomes eligible, then never sooner than the retry delay (600 to 900 s
// after a success or a first failure, 1,200 to 1,800 after a second, 2,400 to
// 3,600 after a third or more); scores already confirmed for the same store and
// season (a receipt, at most 32 kept, least recently used dropped) are not sent
// again. Failures never reach the player: they lengthen the delay and give one
// diagnostics line. Main thread; one submission at a time.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/leaderboards/game_leaderboard_service.hpp"
#include "app/leaderboards/leaderboard_configuration.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {

class LeaderboardSubmission {
public:
    static constexpr std::size_t MaxReceipts = 32;

    // Which store's scores, for which season and boards.
    struct Key {
        std::string Owner;
        std::string Period;
        std::string DailyId;
        std::string TotalId;
        std::string SaveId;
        std::int64_t CreatedAtUnixMilliseconds = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // The best scores (whole yuan) the boards confirmed for a key.
    struct Receipt {
        Key For;
        std::int64_t Daily = 0;
        std::int64_t Total = 0;
    };

    // `utcNow` (Unix milliseconds) is required (ArgumentNullError "utcNow"); no clock: a stopwatch; no random: a
    // generator seeded at random. `diagnostics` gets "result=… failures=… retrySeconds=…" per finished submission.
    LeaderboardSubmission(std::function<std::int64_t()> utcNow, std::function<void(const std::string&)> diagnostics = {},
                          std::shared_ptr<const Foundation::Scheduling::IMonotonicClock> clock = {},
                          std::function<double()> random = {});
    LeaderboardSubmission(const LeaderboardSubmission&) = delete;
    LeaderboardSubmission& operator=(const LeaderboardSubmission&) = delete;
    ~LeaderboardSubmission();

    // Offline to online, or paused to running, brings a due attempt back to 30 to 90 s later. Ignored once disposed.
    void SetNetworkAvailable(bool available);
    void SetPaused(bool paused);

    // One frame: `bestDayCents` and `totalCents` are the store's best day and total revenue, `lastDay` its last
    // completed day. Without a configuration, a ready host or an eligible store the active key is reset.
    void Tick(const BetaLeaderboardConfiguration* configuration, const Slots::StoreSlotSelection* store,
              const std::string& owner, bool hostReady, bool network, IGameLeaderboardService* service,
              std::int32_t lastDay, std::int64_t bestDayCents, std::int64_t totalCents);
    // Forgets the active key and cancels its submission; receipts, failures and the next attempt stay.
    void Reset();
    // Once: cancels a running submission (its end then changes nothing) and clears the receipts.
    void Dispose();

    const Foundation::Threading::Task<void>& Pending() const noexcept { return _pending; }
    std::int32_t Failures() const noexcept { return _state->Failures; }
    // Monotonic seconds of the next allowed attempt; NaN while none is scheduled.
    double NextAttempt() const noexcept { return _state->NextAttempt; }
    const std::vector<Receipt>& Receipts() const noexcept { return _state->Receipts; }

private:
    // What a running submission writes when it ends: shared with it, so a submission outliving this object or
    // its key changes nothing.
    struct State {
        std::function<void(const std::string&)> Diagnostics;
        std::shared_ptr<const Foundation::Scheduling::IMonotonicClock> Clock;
        std::function<double()> Random;
        std::vector<Receipt> Receipts;
        double NextAttempt = std::numeric_limits<double>::quiet_NaN();
        std::int32_t Failures = 0;
        bool Disposed = false;
    };

    static double RetryDelay(const State& state);
    static Foundation::Threading::Task<void> Submit(std::shared_ptr<State> state, Key key,
                                                    BetaLeaderboardConfiguration configuration,
                                                    Slots::StoreSlotSelection store, std::string owner,
                                                    std::int64_t now, IGameLeaderboardService* service,
                                                    std::int64_t daily, std::int64_t total,
                                                    Foundation::Threading::CancellationToken token);

    std::function<std::int64_t()> _utcNow;
    std::shared_ptr<State> _state = std::make_shared<State>();
    std::unique_ptr<Foundation::Threading::CancellationTokenSource> _cancellation;
    std::optional<Key> _active;
    bool _paused = false;
    bool _network = true;
    bool _recoveryPending = false;
    Foundation::Threading::Task<void> _pending = Foundation::Threading::CompletedTask();
};

}  // namespace Quorvane::Pellowick::App::Leaderboards
