// The store's departure on the frames of a headless engine: the stages in order with their log lines and the
// quit at the end, the questions after a failed save (retry, stay) with the answering time left out of the limit,
// the time limit's recovery screen, a lost room, a forced departure (the application closing, a caller's notice)
// that asks nothing, and the retry offered after an error of the departure itself.

#include "store/game_departure.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;
using State = SessionDepartureState;
using Strings = std::vector<std::string>;

// Stages that journal what ran; the checkpoint and the network end when the test says, questions wait for it.
struct Journal {
    Strings Ran;
    std::vector<TaskCompletionSource<void>> Checkpoints;
    TaskCompletionSource<void> NetworkDone;
    double NetworkSeconds = 0.0;
    std::vector<bool> PersonalSafe;  // per run; safe when none is left
    bool EvidenceSafe = false;
    bool ConnectionLost = false;
    int SavedThrows = 0;
    std::optional<GameDepartureQuestion> Asked;
    std::function<void(std::optional<bool>)> Answer;
    Strings Transitions;
    int Ended = 0;

    GameDepartureStages Stages() {
        GameDepartureStages stages;
        stages.Personal = [this] {
            Ran.push_back("personal");
            if (PersonalSafe.empty()) return true;
            const bool safe = PersonalSafe.front();
            PersonalSafe.erase(PersonalSafe.begin());
            return safe;
        };
        stages.PreservePersonal = [this] { return EvidenceSafe; };
        stages.CancelPersonal = [this] { Ran.push_back("cancel personal"); };
        stages.Checkpoint = [this]() -> std::optional<Task<void>> {
            Ran.push_back("checkpoint");
            return Checkpoints.emplace_back().GetTask();
        };
        stages.Saved = [this] {
            if (SavedThrows > 0) {
                --SavedThrows;
                throw std::logic_error("no revision");
            }
            return std::string("revision=1");
        };
        stages.Network = [this](double seconds) -> std::optional<Task<void>> {
            Ran.push_back("network");
            NetworkSeconds = seconds;
            return NetworkDone.GetTask();
        };
        stages.ConnectionLost = [this] { return ConnectionLost; };
        stages.ShowTransition = [this](const std::string& text) { Transitions.push_back(text); };
        stages.CloseTransition = [this] { Transitions.push_back("closed"); };
        stages.Ask = [this](const GameDepartureQuestion& question, std::function<void(std::optional<bool>)> answer) {
            Asked = question;
            Answer = std::move(answer);
            return true;
        };
        return stages;
    }
    void Reply(std::optional<bool> value) {
        auto answer = std::exchange(Answer, {});
        Asked.reset();
        answer(value);
    }
};

class GameDepartureTest : public Engine::Testing::EngineTest {
protected:
    Journal _journal;
};

TEST_F(GameDepartureTest, TheStagesRunInOrderWithTheirLinesThenTheApplicationQuits) {
    GameDeparture departure(_engine, _journal.Stages());
    testing::internal::CaptureStdout();
    departure.Start();
    StepFrames(3);
    EXPECT_EQ(_journal.Ran, (Strings{"personal", "checkpoint"}));
    EXPECT_TRUE(_engine.App().IsPlaying());  // the checkpoint is still being written
    _journal.Checkpoints.back().SetResult();
    StepFrames(2);
    EXPECT_EQ(_journal.Ran, (Strings{"personal", "checkpoint", "network"}));
    EXPECT_DOUBLE_EQ(_journal.NetworkSeconds, 8.0);
    EXPECT_EQ(departure.Result().State, State::Running);
    _journal.NetworkDone.SetResult();
    StepFrames(1);
    const std::string out = testing::internal::GetCapturedStdout();
    const SessionDepartureResult& result = departure.Result();
    EXPECT_EQ(result.State, State::Completed);
    EXPECT_EQ(result.Stage, "home");
    EXPECT_TRUE(result.LocalSaved);
    EXPECT_TRUE(result.FailureStage.empty());
    EXPECT_FALSE(_engine.App().IsPlaying());
    EXPECT_EQ(_journal.Transitions,
              (Strings{"正在保存个人进度…", "正在保存本机进度…", "正在关闭房间…", "正在返回主菜单…", "closed"}));
    const std::string prefix = "[LobbyDeparture] generation=" + std::to_string(departure.Generation()) + " ";
    for (const std::string line : {"stage=personal\n", "stage=personal duration_ms=", "stage=checkpoint\n",
                                   "stage=checkpoint elapsed_ms=", "stage=network duration_ms=", "stage=home\n",
                                   "result=Completed automatic_ms="}) {
        EXPECT_NE(out.find(prefix + line), std::string::npos) << line << " in\n" << out;
    }
}

TEST_F(GameDepartureTest, AFailedSaveAsksToRetryOrToStayInTheRoom) {
    struct Case {
        const char* Name;
        bool PersonalFails;  // else the checkpoint's write fails
        bool Retry;
        const char* Question;
        Strings Ran;  // until the answer's effect
    };
    const Case cases[] = {
        {"checkpoint, retried",
         false,
         true,
         "本机保存失败，尚未退出房间。",
         {"personal", "checkpoint", "checkpoint", "network"}},
        {"checkpoint, stayed",
         false,
         false,
         "本机保存失败，尚未退出房间。",
         {"personal", "checkpoint", "cancel personal"}},
        {"personal, retried",
         true,
         true,
         "个人操作尚未安全保存，请重试。",
         {"personal", "cancel personal", "personal", "checkpoint", "network"}},
        {"personal, stayed", true, false, "个人操作尚未安全保存，请重试。", {"personal", "cancel personal"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        Engine::EngineInstance engine(Engine::Testing::TestOptions(_logSink));
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        Journal journal;
        if (row.PersonalFails) journal.PersonalSafe = {false};
        GameDeparture departure(engine, journal.Stages());
        departure.Start();
        engine.Step(0.1);
        if (!row.PersonalFails) {
            engine.Step(0.1);
            journal.Checkpoints.back().SetException(std::make_exception_ptr(std::runtime_error("disk full")));
            engine.Step(0.1);
            engine.Step(0.1);
        }
        ASSERT_TRUE(journal.Asked.has_value());
        EXPECT_EQ(journal.Asked->Message, row.Question);
        EXPECT_EQ(journal.Asked->Yes, "重试");
        EXPECT_EQ(journal.Asked->No, "留在房间");
        EXPECT_EQ(departure.Result().State, State::WaitingForChoice);
        EXPECT_EQ(departure.Result().FailureStage, row.PersonalFails ? "personal" : "checkpoint");
        journal.Reply(row.Retry);
        for (int frame = 0; frame < 4; ++frame) {
            engine.Step(0.1);
            if (!journal.Checkpoints.empty() && !journal.Checkpoints.back().GetTask().IsCompleted() &&
                journal.Checkpoints.size() == (row.PersonalFails ? 1u : 2u)) {
                journal.Checkpoints.back().SetResult();
            }
        }
        journal.NetworkDone.SetResult();
        engine.Step(0.1);
        EXPECT_EQ(journal.Ran, row.Ran);
        if (row.Retry) {
            EXPECT_EQ(departure.Result().State, State::Completed);
            EXPECT_TRUE(departure.Result().LocalSaved);
            EXPECT_FALSE(engine.App().IsPlaying());
            continue;
        }
        // Staying: the store goes on, and a later departure is a new one.
        EXPECT_EQ(departure.Result().State, State::Retained);
        EXPECT_FALSE(departure.IsRunning());
        EXPECT_TRUE(engine.App().IsPlaying());
        EXPECT_EQ(journal.Transitions.back(), "closed");
        const auto generation = departure.Generation();
        journal.Ran.clear();
        journal.PersonalSafe.clear();
        departure.Start();
        engine.Step(0.1);
        engine.Step(0.1);
        EXPECT_EQ(departure.Generation(), generation + 1);
        EXPECT_EQ(journal.Ran, (Strings{"personal", "checkpoint"}));
    }
}

TEST_F(GameDepartureTest, AnsweringTimeIsNotCountedARetriedSaveGetsTheWholeLimitAndAnOverdueOneEndsInRecovery) {
    GameDeparture departure(_engine, _journal.Stages(), 20.0);
    _engine.App().SetCloseHandler([&departure] { departure.Start(); });
    _engine.App().RequestClose();  // the window's close
    StepFrames(2, 7.0);            // 14 s: the write fails
    _journal.Checkpoints.back().SetException(std::make_exception_ptr(std::runtime_error("disk full")));
    StepFrames(1);
    ASSERT_TRUE(_journal.Asked.has_value());
    StepFrames(6, 10.0);  // a minute before the answer: neither the departure's limit nor the engine's runs out
    EXPECT_TRUE(_engine.App().IsPlaying());
    _journal.Reply(true);
    StepFrames(2);       // the write again, with the clock from zero
    StepFrames(2, 9.0);  // 18 s into the retried write: within its new limit
    EXPECT_EQ(_journal.Checkpoints.size(), 2u);
    EXPECT_EQ(departure.Result().State, State::Running);
    StepFrames(1, 3.0);  // 21 s: given up, and the game must be restarted
    const SessionDepartureResult& result = departure.Result();
    EXPECT_EQ(result.State, State::CleanupPending);
    EXPECT_EQ(result.FailureStage, "checkpoint");
    EXPECT_EQ(result.FailureType, "DepartureTimeoutError");
    EXPECT_TRUE(departure.RequiresRestart());
    ASSERT_TRUE(_journal.Asked.has_value());
    EXPECT_EQ(_journal.Asked->Message, GameDeparture::RecoveryText);
    EXPECT_EQ(_journal.Asked->Yes, "退出游戏");
    EXPECT_FALSE(_journal.Asked->No.has_value());
    _journal.Checkpoints.back().SetResult();  // the abandoned write ending late changes nothing
    StepFrames(1);
    EXPECT_EQ(_journal.Ran, (Strings{"personal", "checkpoint", "checkpoint"}));
    _journal.Asked.reset();
    departure.Start();  // any later departure only shows the recovery screen
    EXPECT_EQ(_journal.Asked->Message, GameDeparture::RecoveryText);
    EXPECT_EQ(_journal.Ran.size(), 3u);
    _journal.Reply(true);
    EXPECT_FALSE(_engine.App().IsPlaying());
}

TEST_F(GameDepartureTest, AnOperationThatEndedNeverTimesOutAndTheNetworkGetsAtLeastASecond) {
    GameDeparture departure(_engine, _journal.Stages(), 20.0);
    departure.Start();
    StepFrames(2);
    _journal.Checkpoints.back().SetResult();
    StepFrames(1, 25.0);  // past the limit, but the write has ended: it counts
    EXPECT_TRUE(departure.Result().LocalSaved);
    StepFrames(1);  // the shutdown is given its second, has not ended, and no time is left
    EXPECT_EQ(_journal.Ran.back(), "network");
    EXPECT_DOUBLE_EQ(_journal.NetworkSeconds, 1.0);
    EXPECT_EQ(departure.Result().State, State::CleanupPending);
    EXPECT_EQ(departure.Result().FailureStage, "network");
}

TEST_F(GameDepartureTest, ARoomLostDuringTheSaveGoesOnWithoutAskingAndSaysSoBeforeTheLobby) {
    GameDeparture departure(_engine, _journal.Stages());
    departure.Start([this] { ++_journal.Ended; });
    StepFrames(2);
    _journal.ConnectionLost = true;
    _journal.Checkpoints.back().SetException(std::make_exception_ptr(std::runtime_error("host gone")));
    StepFrames(2);
    EXPECT_FALSE(_journal.Asked.has_value());
    _journal.NetworkDone.SetResult();
    StepFrames(2);
    // The closing notice, a single button, before the lobby follows.
    ASSERT_TRUE(_journal.Asked.has_value());
    EXPECT_EQ(_journal.Asked->Message, "\n本次进度未保存。");
    EXPECT_FALSE(_journal.Asked->No.has_value());
    _journal.Reply(std::nullopt);  // closed by another flow: asked again
    StepFrames(1);
    ASSERT_TRUE(_journal.Asked.has_value());
    EXPECT_EQ(_journal.Ended, 0);
    _journal.Reply(true);
    StepFrames(1);
    EXPECT_EQ(_journal.Ended, 1);
    EXPECT_EQ(departure.Result().State, State::Completed);
    EXPECT_FALSE(departure.Result().LocalSaved);
    EXPECT_EQ(departure.Result().ReturnMessage, "\n本次进度未保存。");
    EXPECT_TRUE(_engine.App().IsPlaying());  // the lobby's road: no quit
}

TEST_F(GameDepartureTest, AForcedDepartureAsksNothingRunsItsStagesAndReportsWhatFailed) {
    struct Case {
        const char* Name;
        GameDepartureForce Force;
        bool PersonalSafe;
        bool CheckpointFails;
        Strings Ran;
        const char* Notice;
        bool LocalSaved;
    };
    const Case cases[] = {
        {"closing, personal unsafe", {"", true}, false, false, {"personal", "checkpoint", "network"},
         "个人操作记录需要核对。\n部分个人操作尚待核对。", true},
        {"closing, the save fails", {"", true}, true, true, {"personal", "checkpoint", "network"},
         "\n本次进度未保存。", false},
        {"a caller's notice", {"今日可玩时长已用完。", false}, true, false, {"checkpoint", "network"},
         "今日可玩时长已用完。\n部分个人操作尚待核对。", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        Engine::EngineInstance engine(Engine::Testing::TestOptions(_logSink));
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        Journal journal;
        journal.PersonalSafe = {row.PersonalSafe};
        GameDeparture departure(engine, journal.Stages());
        // The window's close began it: a forced departure never withdraws the close.
        engine.App().SetCloseHandler([&] { departure.Start([&journal] { ++journal.Ended; }, row.Force); });
        engine.App().RequestClose();
        Strings told;  // the single-button notices shown; nothing else may be asked
        for (int frame = 0; frame < 10 && journal.Ended == 0; ++frame) {
            engine.Step(0.1);
            if (journal.Asked) {
                EXPECT_FALSE(journal.Asked->No.has_value()) << "asked: " << journal.Asked->Message;
                told.push_back(journal.Asked->Message);
                journal.Reply(true);
            }
            if (!journal.Checkpoints.empty() && !journal.Checkpoints.back().GetTask().IsCompleted()) {
                if (row.CheckpointFails) {
                    journal.Checkpoints.back().SetException(std::make_exception_ptr(std::runtime_error("disk full")));
                } else {
                    journal.Checkpoints.back().SetResult();
                }
            }
            if (!journal.Ran.empty() && journal.Ran.back() == "network") journal.NetworkDone.TrySetResult();
        }
        EXPECT_EQ(journal.Ended, 1);
        // The application's close tells nobody; a caller's notice is shown before the lobby.
        EXPECT_EQ(told, row.Force.Closing ? Strings{} : Strings{row.Notice});
        EXPECT_EQ(journal.Ran, row.Ran);
        const SessionDepartureResult& result = departure.Result();
        EXPECT_EQ(result.State, State::Completed);
        EXPECT_EQ(result.ReturnMessage, row.Notice);
        EXPECT_EQ(result.LocalSaved, row.LocalSaved);
        EXPECT_TRUE(engine.App().IsCloseRequested());
        EXPECT_TRUE(engine.App().IsPlaying());  // the caller quits once the room is left
    }
}

TEST_F(GameDepartureTest, AnErrorOfTheDepartureItselfRestoresTheStoreAndOffersToLeaveAgain) {
    _journal.SavedThrows = 1;
    GameDeparture departure(_engine, _journal.Stages());
    departure.Start();
    StepFrames(2);
    _journal.Checkpoints.back().SetResult();
    StepFrames(1);
    EXPECT_EQ(departure.Result().State, State::CleanupPending);
    EXPECT_EQ(departure.Result().FailureStage, "unexpected");
    EXPECT_EQ(_journal.Ran.back(), "cancel personal");  // not given up yet: the store goes on
    ASSERT_TRUE(_journal.Asked.has_value());
    EXPECT_EQ(_journal.Asked->Message, GameDeparture::UnfinishedText);
    EXPECT_EQ(_journal.Asked->Yes, "重试返回");
    _journal.Reply(true);
    StepFrames(2);
    _journal.Checkpoints.back().SetResult();
    _journal.NetworkDone.SetResult();
    StepFrames(3);
    EXPECT_EQ(departure.Result().State, State::Completed);
    EXPECT_FALSE(_engine.App().IsPlaying());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
