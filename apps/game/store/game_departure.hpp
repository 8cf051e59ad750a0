#pragma once

// Leaving the store (the window's close, SIGTERM, or 返回大厅 on the lobby road): stages one after the other on
// the frames, each shown to the player as a transition text, all of them under one time limit of automatic work.
//   personal    the local player's personal progress is written and its personal session ended for leaving;
//   checkpoint  a host's final checkpoint of the store is written;
//   network     the room's runtime is shut down gracefully (the guests lose the room as it closes, not by a drop);
//   home        the lobby follows (the closing notice first, when there is one), or the application quits.
// While personal progress or the local save is not safe the player is asked "重试" or "留在房间": retry runs the
// stage again (a retried local save gets the whole limit again), staying ends the departure Retained and the store
// goes on (what the departure froze is reopened, a window close is withdrawn). The answering time does not count.
// Once the local save stage is over the store is given up whatever happens; a departure past its limit ends in
// the recovery screen ("返回失败，请重新启动游戏。", "退出游戏" quits), and so does every later departure of this
// store. An error of the departure itself offers "重试返回". Log lines, on stdout:
//   [LobbyDeparture] generation=G stage=S                        a stage begins
//   [LobbyDeparture] generation=G stage=S duration_ms=N           the stage before the next one ended
//   [LobbyDeparture] generation=G stage=S elapsed_ms=N            an awaited step ended (N: the departure's clock)
//   [LobbyDeparture] generation=G stage=S failure=TYPE\nMESSAGE   a failure recorded
//   [LobbyDeparture] generation=G result=STATE automatic_ms=N     the departure ended
// Main thread only.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// The whole departure's limit of automatic work, inside the engine's own limit for a deferred close.
inline constexpr double DepartureLimitSeconds = 20.0;

enum class SessionDepartureState : std::int32_t {
    None = 0,              // no departure has run
    Running = 1,           // a stage is in progress
    WaitingForChoice = 2,  // a question waits for the player's answer
    SaveFailed = 3,        // a local save failed
    CleanupPending = 4,    // the departure failed after starting; the recovery or retry screen is shown
    Completed = 5,         // the home stage has been reached
    Retained = 6,          // the player chose to stay in the room
};

const char* SessionDepartureStateName(SessionDepartureState state);

// How the last departure ended.
struct SessionDepartureResult {
    SessionDepartureState State = SessionDepartureState::None;
    std::string Stage;                       // the current or last stage: personal, checkpoint, network, home
    bool PersonalEvidencePreserved = false;  // a failed personal save left every personal operation on record
    bool LocalSaved = false;                 // the local save stage ended without an unsaved store
    std::string ReturnMessage;               // the closing notice given to the player (empty: none)
    std::string FailureStage;                // the stage of the last recorded failure (empty: none)
    std::string FailureType;                 // the type name of that failure's error
};

// A departure that must end in the recovery screen (its time limit ran out).
class DepartureTimeoutError : public Foundation::TimeoutError {
public:
    DepartureTimeoutError() = default;
};

// A question to the player: `Yes` answers true, `No` (none: a single button) false.
struct GameDepartureQuestion {
    std::string Message;
    std::string Yes;
    std::optional<std::string> No;
};

struct GameDepartureStages {
    // Writes the personal progress and ends the personal session for leaving; false (or raising) when its
    // operations are not safe.
    std::function<bool()> Personal;
    // After a failed personal stage: keeps evidence of the personal operations; false (or raising) when some are
    // not on record. None: unsafe.
    std::function<bool()> PreservePersonal;
    // Undoes the personal stage so that play can go on (a retry, or the player staying).
    std::function<void()> CancelPersonal;
    // The final checkpoint's write; none when there is nothing to save (a guest, or saving disabled).
    std::function<std::optional<Foundation::Threading::Task<void>>()> Checkpoint;
    // Reopens what a failed local save froze, so that play can go on.
    std::function<void()> ResumeCheckpoint;
    // What a written checkpoint holds, for its line ("revision=N ..."); none: no line.
    std::function<std::string()> Saved;
    // The runtime's graceful shutdown, given the seconds it may take; none when no runtime runs.
    std::function<std::optional<Foundation::Threading::Task<void>>(double seconds)> Network;
    // The room connection is lost (a guest whose host is gone); none: never.
    std::function<bool()> ConnectionLost;
    // Shows the stage's text over the store while the departure works, and takes it away.
    std::function<void(const std::string& text)> ShowTransition;
    std::function<void()> CloseTransition;
    // Asks the player; `answered` later gets the button's value, or none when the question was closed unanswered
    // (it is asked again). False when nothing can be shown: the answer is then "no" (stay).
    std::function<bool(const GameDepartureQuestion& question, std::function<void(std::optional<bool>)> answered)> Ask;
};

// Why a departure cannot offer to stay in the room (none of it: the player's own leave, which may ask).
struct GameDepartureForce {
    // The caller's closing notice (a play-time restriction, a lost room): the personal stage is skipped for the
    // evidence of the personal operations, and the notice ends the departure.
    std::string Notice;
    // The application closes (its shutdown, the window's close): the stages run, a failure is recorded in the
    // result and the closing notice instead of asked about, and the close is never withdrawn.
    bool Closing = false;
    bool Forced() const noexcept { return Closing || !Notice.empty(); }
};

class GameDeparture {
public:
    GameDeparture(Engine::EngineInstance& engine, GameDepartureStages stages,
                  double limitSeconds = DepartureLimitSeconds);
    GameDeparture(const GameDeparture&) = delete;
    GameDeparture& operator=(const GameDeparture&) = delete;
    ~GameDeparture();

    // Begins a departure; `ended` follows a completed one (none: the application quits); `force` says why it may
    // not ask the player. While one runs the call joins it (its arguments are dropped); after a departure that
    // could not finish it only shows the recovery screen.
    void Start(std::function<void()> ended = {}, GameDepartureForce force = {});
    bool IsRunning() const noexcept { return _running; }
    // The current or last departure's result.
    const SessionDepartureResult& Result() const noexcept { return _result; }
    // A departure could not finish: the game must be restarted.
    bool RequiresRestart() const noexcept { return _requiresRestart; }
    // The number of the current or last departure (unique in the process).
    std::int64_t Generation() const noexcept { return _generation; }

    // "Retry returning" after an error of the departure itself, and the recovery screen.
    static constexpr const char* UnfinishedText = "返回未完成，请重试。";
    static constexpr const char* RecoveryText = "返回失败，请重新启动游戏。";

private:
    // A stopwatch over real time that can pause.
    struct Clock {
        double StartedAt = 0.0;
        double Accumulated = 0.0;
        bool Running = false;
        void Restart(double now);
        void Pause(double now);
        void Resume(double now);
        void Stop(double now) { Pause(now); }
        double Elapsed(double now) const { return Accumulated + (Running ? now - StartedAt : 0.0); }
    };
    enum class Step { Idle, Personal, Checkpoint, Network, Asking };
    enum class Wait { Running, Ended, TimedOut };

    void Frame();
    void Personal();
    void Checkpoint();
    void AfterCheckpoint();
    void Network();
    void Home();
    // Enters a stage: logs the last one's duration, shows the text, the state Running.
    void Enter(const char* stage, const char* text);
    void RecordError(const std::string& stage, const std::exception_ptr& error);
    // Polls `_waiting` under the limit; a time-out ends the departure in the recovery screen.
    Wait Await();
    // Asks on the frames: `then` runs on a later frame with the answer, the clock paused meanwhile.
    void Ask(GameDepartureQuestion question, std::function<void(bool)> then);
    void PresentQuestion();
    // Keeps evidence of the personal operations (with the connection lost, or the personal stage failed).
    bool PreserveEvidence();
    void ForcedEvidence();
    bool ConnectionLost() const;
    // Ends the departure: restores the store when the player stays, logs the result, then what follows it.
    void Finish();
    void Fail(const std::exception_ptr& error);
    void PresentRecovery();
    void Say(const std::string& line) const;
    double Now() const;

    Engine::EngineInstance& _engine;
    GameDepartureStages _stages;
    double _limitSeconds;
    std::int64_t _generation = 0;
    SessionDepartureResult _result;
    std::function<void()> _ended;
    GameDepartureForce _force;  // the current or last departure's
    Clock _clock;       // the departure's automatic work
    Clock _phaseClock;  // the current stage
    Step _step = Step::Idle;
    std::optional<Foundation::Threading::Task<void>> _waiting;
    std::string _returnMessage;
    GameDepartureQuestion _question;
    std::function<void(bool)> _then;
    std::optional<bool> _answer;
    bool _askAgain = false;
    std::int64_t _startFrame = -1;  // the frame the departure began in
    bool _running = false;
    bool _forced = false;
    bool _closing = false;  // the application closes: nothing is asked, the close is never withdrawn
    bool _teardown = false;
    bool _forcedCheckpointFailure = false;
    bool _requiresRestart = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
