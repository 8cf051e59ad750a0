#pragma once

// The store's departure when the player closes the window: stages run one after the other on the frames, under
// one shared time limit, each logged as it begins and ends, then the application quits (or the lobby returns).
//   personal    the local player's personal progress is written and its personal session ended (evidence kept);
//   checkpoint  a host's final checkpoint of the store is written;
//   network     the room's runtime is shut down gracefully (the guests lose the room as it closes, not by a drop).
// A stage that fails or runs past the limit is recorded and the departure goes on: the window is closing, so
// nothing can keep the player in the room. The result is Completed when every stage ended well, Failed otherwise;
// the last line names it: "[Departure] result=Completed automatic_ms=N" (or "result=Failed stage=S ...").
// Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The whole departure's limit, inside the engine's own limit for a deferred close.
inline constexpr double DepartureLimitSeconds = 20.0;

enum class GameDepartureResult { None, Running, Completed, Failed };

struct GameDepartureStages {
    // Writes the personal progress and ends the personal session; false when its operations are not safe.
    std::function<bool()> Personal;
    // The final checkpoint's write; none when there is nothing to save (a guest, or saving disabled).
    std::function<std::optional<Foundation::Threading::Task<void>>()> Checkpoint;
    // What a written checkpoint holds, for the stage's last line ("revision=N ..."); none: nothing added.
    std::function<std::string()> Saved;
    // The runtime's graceful shutdown, given the seconds it may take; none when no runtime runs.
    std::function<std::optional<Foundation::Threading::Task<void>>(double seconds)> Network;
    // What follows once the departure has ended (back to the lobby); none: the application quits.
    std::function<void()> Ended;
};

class GameDeparture {
public:
    GameDeparture(Engine::EngineInstance& engine, GameDepartureStages stages,
                  double limitSeconds = DepartureLimitSeconds);
    GameDeparture(const GameDeparture&) = delete;
    GameDeparture& operator=(const GameDeparture&) = delete;

    // Begins the departure (once); when it has ended the application quits, or the stages' Ended runs.
    void Start();
    GameDepartureResult Result() const noexcept { return _result; }
    // The stage of the last recorded failure, empty when none failed.
    const std::string& FailureStage() const noexcept { return _failureStage; }

private:
    enum class Stage { Personal, Checkpoint, Network, Done };
    void Frame();
    void Enter(Stage stage);
    // Waits for `task` under the limit: true once it ended (a failure recorded), false while it runs.
    bool Await(Foundation::Threading::Task<void>& task);
    void Fail(const std::string& failure);
    void Finish();
    double Elapsed() const;
    static const char* Name(Stage stage);

    Engine::EngineInstance& _engine;
    GameDepartureStages _stages;
    double _limitSeconds;
    double _startedAt = 0.0;
    double _stageStartedAt = 0.0;
    double _deadline = 0.0;  // of the task being awaited
    Stage _stage = Stage::Personal;
    std::optional<Foundation::Threading::Task<void>> _waiting;
    GameDepartureResult _result = GameDepartureResult::None;
    std::string _failureStage;
    Foundation::Subscription _frame;
};

const char* GameDepartureResultName(GameDepartureResult result);

}  // namespace Quorvane::Pellowick::Apps::Game
