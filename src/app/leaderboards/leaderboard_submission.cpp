/*
 * Sends a store's scores at spaced, randomised times and remembers what was confirmed. Tick runs
 * through a row of gates (eligibility, key, scores, schedule, network, receipts) and starts the
 * Submit coroutine when all let it pass. Submit writes its outcome to the State it shares with the
 * object, where the next Tick finds the new attempt time and receipts. Reset and Dispose cancel
 * the token, which makes a submission still running end without writing anything.
 */
#include "app/leaderboards/leaderboard_submission.hpp"

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Leaderboards {
namespace {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::CancellationTokenSource;
using Foundation::Threading::Task;

std::function<double()> SeededRandom() {
    // std::function copies its callable, so the engine is held by pointer: copies then continue
    // one sequence instead of repeating it.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine]() { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace

LeaderboardSubmission::LeaderboardSubmission(std::function<std::int64_t()> utcNow,
                                             std::function<void(const std::string&)> diagnostics,
                                             std::shared_ptr<const Foundation::Scheduling::IMonotonicClock> clock,
                                             std::function<double()> random)
    : _utcNow(std::move(utcNow)), _cancellation(std::make_unique<CancellationTokenSource>()) {
    if (!_utcNow) {
        throw Foundation::ArgumentNullError("utcNow");
    }
    _state->Diagnostics = std::move(diagnostics);
    _state->Clock = clock ? std::move(clock) : std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>();
    _state->Random = random ? std::move(random) : SeededRandom();
}

LeaderboardSubmission::~LeaderboardSubmission() { Dispose(); }

void LeaderboardSubmission::SetNetworkAvailable(bool available) {
    if (_state->Disposed) {
        return;
    }
    // Only the change from offline to online counts. _network starts as true, so a first online
    // frame is no recovery.
    if (!_network && available) {
        _recoveryPending = true;
    }
    _network = available;
}

void LeaderboardSubmission::SetPaused(bool paused) {
    if (_state->Disposed) {
        return;
    }
    if (_paused && !paused) {
        _recoveryPending = true;
    }
    _paused = paused;
}

void LeaderboardSubmission::Reset() {
    if (_state->Disposed || !_active) {
        return;
    }
    // The key goes first, so a call back into Reset during Cancel returns at once. A cancelled
    // source stays cancelled, so the next key needs a new one.
    _active.reset();
    _cancellation->Cancel();
    _cancellation = std::make_unique<CancellationTokenSource>();
}

void LeaderboardSubmission::Dispose() {
    if (_state->Disposed) {
        return;
    }
    // Set before Cancel, so a submission resumed by the cancellation already sees it and leaves
    // the state alone.
    _state->Disposed = true;
    _cancellation->Cancel();
    _state->Receipts.clear();
}

double LeaderboardSubmission::RetryDelay(const State& state) {
    const double random = state.Random();
    // Zero failures (a success, or no result yet) and one failure share a range. A random value of
    // 0.5 gives 750, 1500 and 3000 s for the three ranges.
    if (state.Failures <= 1) {
        return 600.0 + 300.0 * random;
    }
    if (state.Failures == 2) {
        return 1200.0 + 600.0 * random;
    }
    return 2400.0 + 1200.0 * random;
}

void LeaderboardSubmission::Tick(const BetaLeaderboardConfiguration* configuration,
                                 const Slots::StoreSlotSelection* store, const std::string& owner, bool hostReady,
                                 bool network, IGameLeaderboardService* service, std::int32_t lastDay,
                                 std::int64_t bestDayCents, std::int64_t totalCents) {
    if (_state->Disposed) {
        return;
    }
    // Done ahead of the eligibility gate, so a network change is noticed even while no store
    // qualifies.
    SetNetworkAvailable(network);
    // Read once and passed on to Submit, whose own CanSubmit check then judges the same moment.
    const std::int64_t utc = _utcNow();
    if (configuration == nullptr || !hostReady || !configuration->CanSubmit(store, owner, utc)) {
        Reset();
        return;
    }
    Key key{owner,         configuration->Period(), configuration->DailyId(), configuration->TotalId(),
            store->SaveId, store->CreatedAtUnixMilliseconds};
    if (!_active || *_active != key) {
        Reset();
        _active = key;
    }
    // Needs a completed day and a total no smaller than its best day. Other figures skip the frame
    // but leave the key and a running submission in place.
    if (lastDay < 1 || bestDayCents < 0 || totalCents < bestDayCents) {
        return;
    }
    auto& state = *_state;
    const double now = state.Clock->ElapsedSeconds();
    // A comparison with NaN is false, so without this the due test below would let the first
    // attempt through at once.
    if (std::isnan(state.NextAttempt)) {
        state.NextAttempt = now + 60.0 + 120.0 * state.Random();
    }
    // Returns before the recovery flag is read, so the flag survives until the game is both online
    // and running.
    if (!_network || _paused) {
        return;
    }
    if (_recoveryPending) {
        _recoveryPending = false;
        // Only an overdue attempt is moved. One due at 220 s, with the network back at 221 s and a
        // random value of 0.5, goes to 281 s; one still ahead keeps its time.
        if (now >= state.NextAttempt) {
            state.NextAttempt = now + 30.0 + 60.0 * state.Random();
        }
    }
    // None of these changes the schedule, so a due attempt held up by a busy service is tried
    // again next frame.
    if (service == nullptr || !_pending.IsCompleted() || now < state.NextAttempt || service->IsBusy()) {
        return;
    }
    // Whole yuan, rounded down: 199 cents is 1, so growth below a full yuan is not sent.
    const std::int64_t daily = bestDayCents / 100;
    const std::int64_t total = totalCents / 100;
    const auto found = std::find_if(state.Receipts.begin(), state.Receipts.end(),
                                    [&](const Receipt& receipt) { return receipt.For == key; });
    if (found != state.Receipts.end()) {
        std::rotate(found, found + 1, state.Receipts.end());  // the most recently used goes last
        const auto& receipt = state.Receipts.back();
        // Both scores must be covered; if one has grown, both are sent. The attempt stays due on
        // return, so later growth can go out at once.
        if (receipt.Daily >= daily && receipt.Total >= total) {
            return;
        }
    }
    // Set before the start, so a submission that is cancelled and writes nothing still leaves a
    // full delay behind it.
    state.NextAttempt = now + RetryDelay(state);
    _pending = Submit(_state, key, *configuration, *store, owner, utc, service, daily, total, _cancellation->Token());
}

// Static, with its arguments by value: the coroutine can outlast the Tick call and the object, so
// it must not hold references to either.
Task<void> LeaderboardSubmission::Submit(std::shared_ptr<State> state, Key key,
                                         BetaLeaderboardConfiguration configuration, Slots::StoreSlotSelection store,
                                         std::string owner, std::int64_t now, IGameLeaderboardService* service,
                                         std::int64_t daily, std::int64_t total, CancellationToken token) {
    bool success = false;
    try {
        // Named, not temporaries of the co_await expression.
        const BetaLeaderboardConfiguration::Submitter submit = [&](const std::string& dailyId,
                                                                   const std::string& totalId) {
            return service->SubmitAsync(owner, dailyId, daily, totalId, total, token);
        };
        auto submission = configuration.SubmitAsync(&store, owner, now, submit);
        const std::string failure = co_await submission;
        success = failure.empty();
    } catch (...) {
        success = false;
    }
    // A cancelled submission leaves no receipt, failure or diagnostics line, even if the service
    // confirmed the scores.
    if (state->Disposed || token.IsCancellationRequested()) {
        co_return;
    }
    if (success) {
        auto found = std::find_if(state->Receipts.begin(), state->Receipts.end(),
                                  [&](const Receipt& receipt) { return receipt.For == key; });
        if (found == state->Receipts.end()) {
            if (state->Receipts.size() >= MaxReceipts) {
                // Use moves a receipt to the back, so the front one is the least recently used.
                state->Receipts.erase(state->Receipts.begin());
            }
            state->Receipts.push_back(Receipt{key, daily, total});
        } else {
            // Each score keeps its own maximum: a receipt of 5 and 20 followed by a confirmed 6
            // and 19 becomes 6 and 20.
            found->Daily = std::max(found->Daily, daily);
            found->Total = std::max(found->Total, total);
            std::rotate(found, found + 1, state->Receipts.end());
        }
        state->Failures = 0;
    } else {
        state->Failures = std::min(3, state->Failures + 1);
    }
    // Drawn after Failures is updated, and counted from the end of the submission; it replaces the
    // delay Tick set at the start.
    const double delay = RetryDelay(*state);
    state->NextAttempt = state->Clock->ElapsedSeconds() + delay;
    if (state->Diagnostics) {
        char line[96];
        std::snprintf(line, sizeof line, "result=%s failures=%d retrySeconds=%.0f", success ? "success" : "failed",
                      static_cast<int>(state->Failures), delay);
        try {
            state->Diagnostics(line);
        } catch (...) {
            // A failing sink must not end the submission.
        }
    }
}

}  // namespace Quorvane::Pellowick::App::Leaderboards
