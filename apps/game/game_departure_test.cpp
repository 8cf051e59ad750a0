// The store's departure on the frames of a headless engine: the stages in order with the quit at the end, a
// failed or overdue stage recorded (the departure goes on and ends Failed), the network stage given what is left.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "game_departure.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Foundation::Threading::Task;
using Foundation::Threading::TaskCompletionSource;

class GameDepartureTest : public Engine::Testing::EngineTest {
protected:
    // Stages that journal what ran; the checkpoint and the network end when the test says.
    GameDepartureStages Stages(bool personalSafe = true) {
        GameDepartureStages stages;
        stages.Personal = [this, personalSafe] {
            _ran.push_back("personal");
            return personalSafe;
        };
        stages.Checkpoint = [this]() -> std::optional<Task<void>> {
            _ran.push_back("checkpoint");
            return _checkpoint.GetTask();
        };
        stages.Network = [this](double seconds) -> std::optional<Task<void>> {
            _ran.push_back("network");
            _networkSeconds = seconds;
            return _network.GetTask();
        };
        return stages;
    }

    std::vector<std::string> _ran;
    TaskCompletionSource<void> _checkpoint;
    TaskCompletionSource<void> _network;
    double _networkSeconds = 0.0;
};

TEST_F(GameDepartureTest, TheStagesRunInOrderThenTheApplicationQuits) {
    GameDeparture departure(_engine, Stages());
    departure.Start();
    StepFrames(3);
    EXPECT_EQ(_ran, (std::vector<std::string>{"personal", "checkpoint"}));
    EXPECT_TRUE(_engine.App().IsPlaying());  // the checkpoint is still being written
    _checkpoint.SetResult();
    StepFrames(2);
    EXPECT_EQ(_ran, (std::vector<std::string>{"personal", "checkpoint", "network"}));
    EXPECT_EQ(departure.Result(), GameDepartureResult::Running);
    _network.SetResult();
    StepFrames(1);
    EXPECT_EQ(departure.Result(), GameDepartureResult::Completed);
    EXPECT_TRUE(departure.FailureStage().empty());
    EXPECT_FALSE(_engine.App().IsPlaying());
}

TEST_F(GameDepartureTest, FailedStagesAreRecordedAndTheDepartureGoesOnToTheNetwork) {
    struct Case {
        const char* Name;
        bool PersonalSafe;
        bool CheckpointFails;
        const char* FailureStage;
    };
    for (const Case& row : {Case{"unsafe personal", false, false, "personal"},
                            Case{"checkpoint error", true, true, "checkpoint"}}) {
        SCOPED_TRACE(row.Name);
        Engine::EngineInstance engine(Engine::Testing::TestOptions(_logSink));
        engine.Scenes().Register("Main", [](Engine::Scene) {});
        engine.Start("Main");
        _ran.clear();
        _checkpoint = {};
        _network = {};
        GameDeparture departure(engine, Stages(row.PersonalSafe));
        departure.Start();
        if (row.CheckpointFails) {
            _checkpoint.SetException(std::make_exception_ptr(std::runtime_error("disk full")));
        } else {
            _checkpoint.SetResult();
        }
        _network.SetResult();
        for (int frame = 0; frame < 5 && engine.App().IsPlaying(); ++frame) {
            engine.Step(0.1);
        }
        EXPECT_EQ(_ran, (std::vector<std::string>{"personal", "checkpoint", "network"}));
        EXPECT_EQ(departure.Result(), GameDepartureResult::Failed);
        EXPECT_EQ(departure.FailureStage(), row.FailureStage);
        EXPECT_FALSE(engine.App().IsPlaying());
    }
}

TEST_F(GameDepartureTest, AnOverdueCheckpointIsGivenUpAndTheNetworkGetsAtLeastASecond) {
    GameDeparture departure(_engine, Stages(), 20.0);
    departure.Start();
    StepFrames(2, 9.0);  // 18 s: the write still runs
    EXPECT_EQ(_ran, (std::vector<std::string>{"personal", "checkpoint"}));
    StepFrames(1, 3.0);  // 21 s: past the limit, abandoned
    EXPECT_EQ(departure.FailureStage(), "checkpoint");
    StepFrames(1);
    EXPECT_EQ(_ran.back(), "network");
    EXPECT_DOUBLE_EQ(_networkSeconds, 1.0);
    StepFrames(20);  // the network never ends either: given up after its second
    EXPECT_EQ(departure.Result(), GameDepartureResult::Failed);
    EXPECT_EQ(departure.FailureStage(), "network");
    EXPECT_FALSE(_engine.App().IsPlaying());
    _checkpoint.SetResult();  // the abandoned write ending late changes nothing
    EXPECT_EQ(departure.Result(), GameDepartureResult::Failed);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
