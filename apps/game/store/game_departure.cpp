/*
 * Takes the local player out of the store in stages, driven by a frame subscription taken for each
 * departure. Frame dispatches on the current step: a stage finishes at once, leaves a task for
 * later frames to poll, or opens a question whose continuation picks the next step. Departures end
 * through Finish, which restores play while the store has not been given up and runs the follow-up
 * once the result is Completed. Await and Fail end one early and then show their own screens.
 */
#include "store/game_departure.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <utility>

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// The graceful runtime shutdown: at most this long, never more than what is left of the limit, at least a second.
constexpr double NetworkSeconds = 8.0;
constexpr double NetworkMinimumSeconds = 1.0;

// Departures of every store of this process are numbered one after the other.
std::int64_t LastDepartureGeneration = 0;

// Whole milliseconds, cut off and not rounded, with negatives shown as zero: 1.2345 becomes "1234"
// and -0.5 becomes "0".
std::string DepartureMilliseconds(double seconds) {
    return std::to_string(static_cast<long long>(std::max(0.0, seconds) * 1000.0));
}

// The error's type name without its namespaces ("InvalidOperationError").
std::string DepartureErrorType(const std::exception_ptr& error) {
    if (!error) {
        return "Error";
    }
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr; typeid on the caught
        // reference then gives the dynamic type, not std::exception.
        std::rethrow_exception(error);
    } catch (const std::exception& typed) {
        const char* mangled = typeid(typed).name();
        int status = 0;
        char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
        // The text is copied into the string before the demangler's malloc buffer is freed. When
        // demangling fails, the raw name is used.
        std::string name = status == 0 && readable != nullptr ? readable : mangled;
        std::free(readable);
        const auto colon = name.rfind("::");
        return colon == std::string::npos ? name : name.substr(colon + 2);
    } catch (...) {
        return "UnknownError";
    }
}

}  // namespace

const char* SessionDepartureStateName(SessionDepartureState state) {
    switch (state) {
        case SessionDepartureState::None:
            return "None";
        case SessionDepartureState::Running:
            return "Running";
        case SessionDepartureState::WaitingForChoice:
            return "WaitingForChoice";
        case SessionDepartureState::SaveFailed:
            return "SaveFailed";
        case SessionDepartureState::CleanupPending:
            return "CleanupPending";
        case SessionDepartureState::Completed:
            return "Completed";
        case SessionDepartureState::Retained:
            return "Retained";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "None";
}

void GameDeparture::Clock::Restart(double now) {
    Accumulated = 0.0;
    StartedAt = now;
    Running = true;
}

// Folds the running span into Accumulated. Started at 100, paused at 105 and resumed at 130, the
// clock reads 5 + 3 = 8 at 133. A second Pause changes nothing, and neither does Resume on a
// running clock, so callers need not check first.
void GameDeparture::Clock::Pause(double now) {
    if (Running) {
        Accumulated += now - StartedAt;
        Running = false;
    }
}

void GameDeparture::Clock::Resume(double now) {
    if (!Running) {
        StartedAt = now;
        Running = true;
    }
}

GameDeparture::GameDeparture(Engine::EngineInstance& engine, GameDepartureStages stages, double limitSeconds)
    : _engine(engine), _stages(std::move(stages)), _limitSeconds(limitSeconds) {}

// A question holds the engine's close limit; destroying the departure while one is open must
// release that hold, since no answer will be handled any more.
GameDeparture::~GameDeparture() {
    if (_step == Step::Asking) {
        _engine.App().HoldCloseLimit(false);
    }
}

double GameDeparture::Now() const { return _engine.Time().RealtimeSinceStartup(); }

void GameDeparture::Say(const std::string& line) const {
    std::printf("[LobbyDeparture] generation=%lld %s\n", static_cast<long long>(_generation), line.c_str());
    std::fflush(stdout);
}

// Resets everything a previous departure left behind, then only subscribes to the frames. The
// recovery check comes before the generation is raised, so showing that screen again neither uses
// up a number nor disturbs the last result.
void GameDeparture::Start(std::function<void()> ended, GameDepartureForce force) {
    if (_running) {
        return;
    }
    if (_requiresRestart) {
        PresentRecovery();
        return;
    }
    _generation = ++LastDepartureGeneration;
    _result = {};
    _result.State = SessionDepartureState::Running;
    _ended = std::move(ended);
    _force = std::move(force);
    // Must be set before ForcedEvidence below, which appends its note to this message.
    _returnMessage = _force.Notice;
    _forced = _force.Forced();
    _closing = _force.Closing;
    _teardown = false;
    _forcedCheckpointFailure = false;
    _waiting.reset();
    _running = true;
    _clock.Restart(Now());
    // A stopped phase clock tells Enter that there is no earlier stage whose duration should be
    // logged.
    _phaseClock = {};
    if (_force.Notice.empty()) {
        Enter("personal", "正在保存个人进度…");
        _step = Step::Personal;
    } else {
        // A caller's notice: the personal operations are kept on record as evidence instead of settled.
        ForcedEvidence();
        Enter("checkpoint", "正在保存本机进度…");
        _step = Step::Checkpoint;
    }
    // The work starts on the next frame, so the transition is drawn before anything may hold the main thread.
    _startFrame = _engine.Time().FrameCount();
    _frame = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

// The old stage's duration has to be logged before Stage is overwritten. Entering the same stage
// again for a retry also logs the first try. The phase clock is not paused by a question, so
// duration_ms includes the answering time, while elapsed_ms and automatic_ms do not.
void GameDeparture::Enter(const char* stage, const char* text) {
    const double now = Now();
    if (_phaseClock.Running) {
        Say("stage=" + _result.Stage + " duration_ms=" + DepartureMilliseconds(_phaseClock.Elapsed(now)));
    }
    _phaseClock.Restart(now);
    _result.Stage = stage;
    _result.State = SessionDepartureState::Running;
    Say(std::string("stage=") + stage);
    if (_stages.ShowTransition) {
        _stages.ShowTransition(text);
    }
}

// The result keeps only the latest failure: a network error after a failed personal stage replaces
// it there, though both remain in the log.
void GameDeparture::RecordError(const std::string& stage, const std::exception_ptr& error) {
    const std::string type = DepartureErrorType(error);
    if (stage != "background_cloud") {
        _result.FailureStage = stage;
        _result.FailureType = type;
    }
    Say("stage=" + stage + " failure=" + type + "\n" + Foundation::ErrorMessage(error));
}

bool GameDeparture::ConnectionLost() const { return _stages.ConnectionLost && _stages.ConnectionLost(); }

void GameDeparture::Frame() {
    try {
        if (_step == Step::Asking) {
            if (_askAgain) {
                _askAgain = false;
                PresentQuestion();
            }
            if (!_answer) {
                return;
            }
            // Answer, continuation and step are all cleared before the continuation runs, because
            // it may set a new step or ask another question. Clearing them afterwards would wipe
            // out what it had just set.
            const bool answer = *std::exchange(_answer, std::nullopt);
            auto then = std::exchange(_then, {});
            _step = Step::Idle;
            _clock.Resume(Now());
            _engine.App().HoldCloseLimit(false);
            then(answer);
            return;
        }
        switch (_step) {
            case Step::Personal:
                if (_engine.Time().FrameCount() != _startFrame) {
                    Personal();
                }
                return;
            case Step::Checkpoint:
                if (_engine.Time().FrameCount() != _startFrame) {
                    Checkpoint();
                }
                return;
            case Step::Network:
                Network();
                return;
            case Step::Idle:
            case Step::Asking:
                return;
        }
    } catch (...) {
        // Whatever escapes a stage ends here. Errors raised by the stage callbacks that do the
        // work are caught closer to the call, where the stage can still choose how to go on.
        Fail(std::current_exception());
    }
}

// ---- Stages -----------------------------------------------------------------------------------------------------

void GameDeparture::Personal() {
    std::exception_ptr error;
    bool safe = false;
    try {
        // A missing callback counts as safe. A plain false carries no error, so one is made below
        // to give the log a type and a message.
        safe = !_stages.Personal || _stages.Personal();
    } catch (...) {
        error = std::current_exception();
    }
    if (safe) {
        Enter("checkpoint", "正在保存本机进度…");
        _step = Step::Checkpoint;
        return;
    }
    RecordError("personal", error ? error
                                  : std::make_exception_ptr(Foundation::InvalidOperationError(
                                        "The personal operations are not safe yet.")));
    const auto goOn = [this] {
        Enter("checkpoint", "正在保存本机进度…");
        _step = Step::Checkpoint;
    };
    // The order of these cases matters: a lost connection goes first because there is no room left
    // to stay in, then preserved evidence lets the departure go on without asking. The question is
    // the last resort, and a closing application never gets that far.
    if (ConnectionLost()) {
        _returnMessage = "房间连接已断开。";
        _forced = true;
        ForcedEvidence();
        goOn();
        return;
    }
    if (PreserveEvidence()) {
        _result.PersonalEvidencePreserved = true;
        _returnMessage = "个人进度已保存在本机。";
        goOn();
        return;
    }
    if (_closing) {
        // Nobody is left to answer: the personal operations wait on record for their check.
        _returnMessage = "个人操作记录需要核对。";
        _forced = true;
        ForcedEvidence();
        goOn();
        return;
    }
    Ask({"个人操作尚未安全保存，请重试。", "重试", std::string("留在房间")}, [this, goOn](bool retry) {
        // Checked again because the connection may have dropped while the question was open; the
        // answer no longer matters then.
        if (ConnectionLost()) {
            _returnMessage = "房间连接已断开，个人保存需要重试。";
            _forced = true;
            ForcedEvidence();
            goOn();
            return;
        }
        if (!retry) {
            _result.State = SessionDepartureState::Retained;
            Finish();
            return;
        }
        // The failed try is undone before the stage is entered again. The step set below is picked
        // up by the next frame, not within this call.
        if (_stages.CancelPersonal) {
            _stages.CancelPersonal();
        }
        // A retried personal stage goes on with the same clock.
        Enter("personal", "正在保存个人进度…");
        _step = Step::Personal;
    });
}

// A missing callback returns false here, so the personal stage cannot pass on evidence nobody
// kept. An error raised while preserving is recorded and counts the same.
bool GameDeparture::PreserveEvidence() {
    if (!_stages.PreservePersonal) {
        return false;
    }
    try {
        return _stages.PreservePersonal();
    } catch (...) {
        RecordError("personal_evidence", std::current_exception());
        return false;
    }
}

// Here a missing callback adds no note to the message; only an attempt that failed does.
void GameDeparture::ForcedEvidence() {
    if (_stages.PreservePersonal && !PreserveEvidence()) {
        _returnMessage += "\n部分个人操作尚待核对。";
    }
}

void GameDeparture::Checkpoint() {
    // An empty _waiting means the write has not been started. Later frames find the task there and
    // only poll it.
    if (!_waiting) {
        try {
            _waiting = _stages.Checkpoint ? _stages.Checkpoint() : std::nullopt;
        } catch (...) {
            // An error while starting becomes a failed task, so it takes the same path as a write
            // that fails later.
            _waiting = Foundation::Threading::Task<void>::FromError(std::current_exception());
        }
        // No task means there was nothing to save, which counts as saved in the result.
        if (!_waiting) {
            AfterCheckpoint();
            return;
        }
    }
    if (Await() != Wait::Ended) {
        return;
    }
    // Taken out before going on: Network uses an empty _waiting as its sign to start the shutdown,
    // and a retried checkpoint does the same for its write.
    const auto task = *std::exchange(_waiting, std::nullopt);
    if (task.IsCompletedSuccessfully()) {
        if (_stages.Saved) {
            std::printf("pellowick-game: the store was saved for leaving at %s\n", _stages.Saved().c_str());
            std::fflush(stdout);
        }
        AfterCheckpoint();
        return;
    }
    RecordError("checkpoint", task.Error());
    _result.State = SessionDepartureState::SaveFailed;
    // Read at the moment of failure, so a departure that began freely is treated as forced if the
    // connection has gone since.
    _forced = _forced || _closing || ConnectionLost();
    if (_forced) {
        // This save is given up: the room is lost, nothing can keep the player in it.
        _forcedCheckpointFailure = true;
        AfterCheckpoint();
        return;
    }
    Ask({"本机保存失败，尚未退出房间。", "重试", std::string("留在房间")}, [this](bool retry) {
        if (ConnectionLost()) {
            _forced = true;
            // Ask has replaced the state with WaitingForChoice. It must read SaveFailed again,
            // since AfterCheckpoint derives LocalSaved from it and the forced failure flag is not
            // set on this path.
            _result.State = SessionDepartureState::SaveFailed;
            _returnMessage = "连接已中断，本机保存仍需核对。";
            AfterCheckpoint();
            return;
        }
        if (!retry) {
            _result.State = SessionDepartureState::Retained;
            Finish();
            return;
        }
        if (_stages.ResumeCheckpoint) {
            _stages.ResumeCheckpoint();
        }
        // A retried save gets the whole limit again.
        _clock.Restart(Now());
        Enter("checkpoint", "正在保存本机进度…");
        _step = Step::Checkpoint;
    });
}

void GameDeparture::AfterCheckpoint() {
    if (_forcedCheckpointFailure) {
        _returnMessage += "\n本次进度未保存。";
    }
    // Has to be worked out before Enter, which sets the state back to Running and would hide a
    // failed save.
    _result.LocalSaved = !_forcedCheckpointFailure && _result.State != SessionDepartureState::SaveFailed;
    // From here on the store is given up whatever happens.
    _teardown = true;
    Enter("network", "正在关闭房间…");
    _step = Step::Network;
}

void GameDeparture::Network() {
    if (!_waiting) {
        const double left = _limitSeconds - _clock.Elapsed(Now());
        // With a limit of 20 seconds: 2 used leaves 18 and gives 8, 15 used leaves 5 and gives 5,
        // 19.6 used leaves 0.4 and gives 1.
        const double seconds = std::max(NetworkMinimumSeconds, std::min(NetworkSeconds, left));
        try {
            _waiting = _stages.Network ? _stages.Network(seconds) : std::nullopt;
        } catch (...) {
            _waiting = Foundation::Threading::Task<void>::FromError(std::current_exception());
        }
        if (!_waiting) {
            Home();
            return;
        }
    }
    if (Await() != Wait::Ended) {
        return;
    }
    const auto task = *std::exchange(_waiting, std::nullopt);
    if (!task.IsCompletedSuccessfully()) {
        // Recorded; the room is being left anyway.
        RecordError("network", task.Error());
    }
    Home();
}

void GameDeparture::Home() {
    _step = Step::Idle;
    Enter("home", "正在返回主菜单…");
    _result.ReturnMessage = _returnMessage;
    _result.State = SessionDepartureState::Completed;
    // The notice is shown only when something follows the departure. When the application is about
    // to quit, the message stays in the result alone.
    if (_ended && !_returnMessage.empty() && !_closing) {
        Ask({_returnMessage, "知道了", std::nullopt}, [this](bool) {
            // Ask left the state at WaitingForChoice, and Finish runs the follow-up only for
            // Completed. The answer is ignored, so a notice that could not be shown still ends the
            // departure.
            _result.State = SessionDepartureState::Completed;
            Finish();
        });
        return;
    }
    Finish();
}

// ---- Time limit, questions, end ---------------------------------------------------------------------------------

GameDeparture::Wait GameDeparture::Await() {
    // An operation that has ended wins even with no time left.
    if (_waiting->IsCompleted()) {
        // The time given is that of the whole departure, not of this stage.
        Say("stage=" + _result.Stage + " elapsed_ms=" + DepartureMilliseconds(_clock.Elapsed(Now())));
        return Wait::Ended;
    }
    if (_clock.Elapsed(Now()) < _limitSeconds) {
        return Wait::Running;
    }
    // Abandoned: it may still end later, and nothing waits for it then.
    _waiting.reset();
    // Set before Finish, which then neither restores play nor takes the transition away, so the
    // store stays covered under the recovery screen. Finish has already ended the departure when
    // TimedOut is returned, so the calling stage must do nothing more.
    _requiresRestart = true;
    const auto timeout = std::make_exception_ptr(DepartureTimeoutError());
    RecordError(_result.Stage.empty() ? "startup" : _result.Stage, timeout);
    _result.State = SessionDepartureState::CleanupPending;
    Finish();
    PresentRecovery();
    return Wait::TimedOut;
}

// Returns at once; the continuation runs from Frame once an answer is in. The old answer is
// cleared and the step set before the question is presented, because the callback may answer
// during that very call and is ignored unless the step is Asking.
void GameDeparture::Ask(GameDepartureQuestion question, std::function<void(bool)> then) {
    _question = std::move(question);
    _then = std::move(then);
    _answer.reset();
    _askAgain = false;
    _step = Step::Asking;
    // The player's answering time does not count, neither against the departure's limit nor the engine's.
    _clock.Pause(Now());
    _engine.App().HoldCloseLimit(true);
    _result.State = SessionDepartureState::WaitingForChoice;
    PresentQuestion();
}

void GameDeparture::PresentQuestion() {
    const std::weak_ptr<int> alive = _alive;
    const bool shown = _stages.Ask && _stages.Ask(_question, [this, alive](std::optional<bool> answer) {
        // The callback may outlive this object, so the weak pointer is tested before any member is
        // read. An answer that arrives after the question has ended is dropped.
        if (alive.expired() || _step != Step::Asking) {
            return;
        }
        if (answer) {
            _answer = *answer;
        } else {
            _askAgain = true;  // closed by another flow: asked again one step later
        }
    });
    if (!shown) {
        // Stored like a real answer and handled on a later frame. For a failed save it means
        // staying; for the closing notice it simply counts as read.
        _answer = false;
    }
}

// Ends the departure for success, staying, errors and time-outs alike. The caller must have set
// the final state already, since that alone decides whether the follow-up runs.
void GameDeparture::Finish() {
    const double now = Now();
    // Both undo callbacks run, whichever stage was reached, so they must cope with having nothing
    // to undo. After the teardown the store is no longer restored.
    if (!_teardown && !_requiresRestart) {
        // The player stays: play goes on as before the departure.
        if (_stages.CancelPersonal) {
            _stages.CancelPersonal();
        }
        if (_stages.ResumeCheckpoint) {
            _stages.ResumeCheckpoint();
        }
        // A window close that the player took back must be withdrawn, or the engine would still
        // have it pending. A departure forced by closing leaves it in place.
        if (_engine.App().IsCloseRequested() && !_closing) {
            _engine.App().WithdrawClose();
        }
    }
    _phaseClock.Stop(now);
    _clock.Pause(now);
    _step = Step::Idle;
    _running = false;
    _frame = {};
    if (!_requiresRestart && _stages.CloseTransition) {
        _stages.CloseTransition();
    }
    Say(std::string("result=") + SessionDepartureStateName(_result.State) +
        " automatic_ms=" + DepartureMilliseconds(_clock.Elapsed(now)));
    // Retained and CleanupPending stop here: the follow-up and the quit belong to a completed
    // departure.
    if (_result.State != SessionDepartureState::Completed) {
        return;
    }
    if (_ended) {
        // The copy keeps the callable alive during its own call, even if it starts another
        // departure and so replaces _ended.
        const auto ended = _ended;
        ended();
    } else {
        _engine.App().Quit();
    }
}

void GameDeparture::Fail(const std::exception_ptr& error) {
    // An error of the departure itself: recorded, the store restored when it was not given up yet, and the
    // player offered to leave again.
    RecordError("unexpected", error);
    _waiting.reset();
    // The hold is still in place if the error came while a question was open. This has to be
    // tested before Finish, which sets the step to Idle.
    if (_step == Step::Asking) {
        _engine.App().HoldCloseLimit(false);
    }
    _result.State = SessionDepartureState::CleanupPending;
    Finish();
    const std::weak_ptr<int> alive = _alive;
    const bool shown = _stages.Ask && _stages.Ask({UnfinishedText, "重试返回", std::nullopt},
                                                  [this, alive](std::optional<bool> answer) {
                                                      // Retrying starts a new departure with its own
                                                      // generation, and the same follow-up and force.
                                                      // Finish has cleared _running by now, otherwise
                                                      // Start would return without doing anything. A
                                                      // question closed without an answer starts nothing.
                                                      if (!alive.expired() && answer.value_or(false)) {
                                                          Start(_ended, _force);
                                                      }
                                                  });
    if (!shown && _teardown) {
        // Nothing can be shown and the store is given up: the game ends. (Before the teardown the player is
        // still in the room, which goes on.)
        _engine.App().Quit();
    }
}

// Closing the screen without an answer does not quit; the next call to Start shows it again,
// because _requiresRestart is never cleared.
void GameDeparture::PresentRecovery() {
    const std::weak_ptr<int> alive = _alive;
    const bool shown =
        _stages.Ask && _stages.Ask({RecoveryText, "退出游戏", std::nullopt}, [this, alive](std::optional<bool> answer) {
            if (!alive.expired() && answer.value_or(false)) {
                _engine.App().Quit();
            }
        });
    if (!shown) {
        // Nothing can be shown: the game cannot go on, so it ends.
        _engine.App().Quit();
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
