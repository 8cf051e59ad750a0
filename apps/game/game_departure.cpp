/*
 * Walks the closing game through its stages, personal, checkpoint and network, polled from a frame
 * subscription so that frames keep running meanwhile. Start subscribes, Frame starts or polls the
 * current stage's work, and Enter moves on and logs the time spent. A stage that fails, times out
 * or throws is recorded by Fail but does not stop the later ones. Finish settles the result from
 * that record, then hands over to the Ended callback or quits the engine.
 */
#include "game_departure.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// The graceful runtime shutdown: at most this long, never more than what is left of the limit, at least a second.
constexpr double NetworkSeconds = 8.0;
constexpr double NetworkMinimumSeconds = 1.0;

void Say(const std::string& line) {
    std::printf("[Departure] %s\n", line.c_str());
    std::fflush(stdout);
}

// Cuts off fractions: 1.2345 s gives 1234.
std::string Milliseconds(double seconds) { return std::to_string(static_cast<long long>(seconds * 1000.0)); }

}  // namespace

const char* GameDepartureResultName(GameDepartureResult result) {
    switch (result) {
        case GameDepartureResult::None:
            return "None";
        case GameDepartureResult::Running:
            return "Running";
        case GameDepartureResult::Completed:
            return "Completed";
        case GameDepartureResult::Failed:
            return "Failed";
    }
    return "None";
}

GameDeparture::GameDeparture(Engine::EngineInstance& engine, GameDepartureStages stages, double limitSeconds)
    : _engine(engine), _stages(std::move(stages)), _limitSeconds(limitSeconds) {}

const char* GameDeparture::Name(Stage stage) {
    switch (stage) {
        case Stage::Personal:
            return "personal";
        case Stage::Checkpoint:
            return "checkpoint";
        case Stage::Network:
            return "network";
        case Stage::Done:
            return "done";
    }
    return "done";
}

// Seconds since Start; _deadline is kept on this same scale, not as an absolute time.
double GameDeparture::Elapsed() const { return _engine.Time().RealtimeSinceStartup() - _startedAt; }

void GameDeparture::Start() {
    // The result never returns to None, so a second call does nothing, whether the departure is
    // running or over.
    if (_result != GameDepartureResult::None) {
        return;
    }
    _result = GameDepartureResult::Running;
    _startedAt = _engine.Time().RealtimeSinceStartup();
    Say("begun limit_s=" + std::to_string(static_cast<int>(_limitSeconds)));
    Enter(Stage::Personal);
    // The work starts on the next frame, so the frame that asked to close is drawn first.
    _frame = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

void GameDeparture::Enter(Stage stage) {
    const double now = _engine.Time().RealtimeSinceStartup();
    // The old stage's duration is logged before _stage and its start time are overwritten;
    // Personal comes first and has no predecessor to close.
    if (stage != Stage::Personal) {
        Say(std::string("stage=") + Name(_stage) + " duration_ms=" + Milliseconds(now - _stageStartedAt));
    }
    _stage = stage;
    _stageStartedAt = now;
    if (stage != Stage::Done) {
        Say(std::string("stage=") + Name(stage));
    }
}

void GameDeparture::Fail(const std::string& failure) {
    // Must run before Enter changes _stage. The last failure wins: if the checkpoint times out and
    // the network then fails too, the result names the network.
    _failureStage = Name(_stage);
    Say(std::string("stage=") + Name(_stage) + " failure=" + failure);
}

// True means the stage is over, whether it succeeded, failed or ran out of time; false means ask
// again next frame. Completion is checked before the deadline, so a task that ends just as time
// runs out still counts as completed.
bool GameDeparture::Await(Foundation::Threading::Task<void>& task) {
    if (task.IsCompleted()) {
        if (!task.IsCompletedSuccessfully()) {
            Fail(task.IsCanceled() ? "canceled" : Foundation::ErrorMessage(task.Error()));
        }
        return true;
    }
    if (_engine.Time().RealtimeSinceStartup() - _startedAt < _deadline) {
        return false;
    }
    // Abandoned: it may still end later; the departure goes on without it.
    Fail("timeout after " + Milliseconds(Elapsed()) + " ms");
    return true;
}

void GameDeparture::Frame() {
    try {
        switch (_stage) {
            case Stage::Personal: {
                // An unset callback passes; a refusal is recorded and the checkpoint still
                // follows.
                if (_stages.Personal && !_stages.Personal()) {
                    Fail("personal operations are not safe");
                }
                Enter(Stage::Checkpoint);
                return;
            }
            case Stage::Checkpoint: {
                // Started once; later frames find _waiting filled and only poll it. A stage
                // without a callback or a task leaves it empty and is passed in the same frame.
                if (!_waiting) {
                    _waiting = _stages.Checkpoint ? _stages.Checkpoint() : std::nullopt;
                    // The checkpoint may use the whole limit, counted from Start.
                    _deadline = _limitSeconds;
                }
                if (_waiting && !Await(*_waiting)) {
                    return;
                }
                // Read before the reset drops the task. After a timeout or an error this is false,
                // so no saved line is printed.
                const bool written = _waiting && _waiting->IsCompletedSuccessfully();
                _waiting.reset();
                if (written && _stages.Saved) {
                    Say("stage=checkpoint saved " + _stages.Saved());
                }
                Enter(Stage::Network);
                return;
            }
            case Stage::Network: {
                if (!_waiting) {
                    const double left = _limitSeconds - Elapsed();
                    // With a limit of 20 s, 15 s elapsed leaves 5 s for the network. At 19.8 s the
                    // minimum lifts the remaining 0.2 s to 1 s, so the deadline becomes 20.8 s,
                    // past the limit.
                    const double seconds = std::max(NetworkMinimumSeconds, std::min(NetworkSeconds, left));
                    _waiting = _stages.Network ? _stages.Network(seconds) : std::nullopt;
                    _deadline = Elapsed() + seconds;
                }
                if (_waiting && !Await(*_waiting)) {
                    return;
                }
                _waiting.reset();
                Finish();
                return;
            }
            case Stage::Done:
                return;
        }
    } catch (const std::exception& error) {
        // A stage that raises is a failed stage: the departure goes on with the next one.
        _waiting.reset();
        Fail(error.what());
        // Moving on here keeps the stage that threw from being called again next frame.
        if (_stage == Stage::Personal) {
            Enter(Stage::Checkpoint);
        } else if (_stage == Stage::Checkpoint) {
            Enter(Stage::Network);
        } else {
            Finish();
        }
    }
}

void GameDeparture::Finish() {
    Enter(Stage::Done);
    _result = _failureStage.empty() ? GameDepartureResult::Completed : GameDepartureResult::Failed;
    Say(std::string("result=") + GameDepartureResultName(_result) +
        (_failureStage.empty() ? "" : " stage=" + _failureStage) + " automatic_ms=" + Milliseconds(Elapsed()));
    // Drops the frame subscription, so no further Frame calls come once the departure is done.
    _frame = {};
    if (_stages.Ended) {
        // Called through a local copy, so the callable stays alive even if it destroys this
        // object; no member is touched afterwards.
        const auto ended = _stages.Ended;
        ended();
    } else {
        _engine.App().Quit();
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
